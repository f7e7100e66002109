// Selecting the demonstration project, as the program does against scripts/run's simulator:
// its networks are loaded and the telephone interface unit becomes a fourth-generation
// computer interface whose clock and burden settings are read from the unit; every unit it
// shows is of a type the program's catalogue knows and a model of its own reads.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/QaldoTestSupport.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/units/interface/TComputerInterfaceUnit.h"
#include "kel_common/Kel_Dialogs.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "qaldo/TQaldoWorkSpace.h"

namespace {

class DemonstrationProjectTest : public qtest::QaldoTest {};

std::string DemoFileText(const std::string& fileName) {
  std::ifstream file(fileName);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST_F(DemonstrationProjectTest, EveryUnitIsOfACatalogueTypeWithAModelOfItsOwn) {
  qtest::TSimServer server(sim::ServerConfig{}, DemoFileText(QALDO_DEMO_FIXTURE));
  TOwned<TQaldoWorkSpace> ws = MakeOwned<TQaldoWorkSpace>();
  UnitTypeFactory()->WorkSpace = ws.get();
  ws->Communicator->SetHost("127.0.0.1");
  ws->Communicator->Port = server.Port();
  ASSERT_EQ(ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
  std::string catalogFile = QALDO_DEMO_FIXTURE;
  catalogFile.replace(catalogFile.rfind('/') + 1, std::string::npos, "UnitCatalog.xml");
  auto* installation = dynamic_cast<TZarnInstallation*>(ws->Installation);
  installation->GetUnitCatalog()->LoadFromXMLText(DemoFileText(catalogFile));
  // The units on the buses, in the database or not.
  std::vector<std::pair<std::string, std::string>> types;
  {
    std::lock_guard lock(server.Sim().State().Mutex);
    for (auto& [number, network] : server.Sim().State().Db.FindProject("DEMO")->Live)
      for (const sim::LiveUnit& unit : network.Units) types.emplace_back(unit.Type, unit.Version);
  }
  ASSERT_GE(types.size(), 5u);
  for (const auto& [type, firmware] : types) {
    TUnitType* known = FindUnitTypeByCode(installation->GetUnitCatalog()->Units, type);
    ASSERT_NE(known, nullptr) << type;
    EXPECT_FALSE(known->Description->GetAsString().empty()) << type;
    TOwned<TZarnUnit> unit(UnitTypeFactory()->CreateUnit(type, firmware));
    EXPECT_NE(unit->ClassType(), TZarnUnit::StaticClass()) << type;
    EXPECT_NE(unit->ClassType(), TZarnUnitGeneric::StaticClass()) << type;
  }
  // A dimmer's programming reads the application the gateway gives it.
  TProject* project = installation->Projects->CreateProject();
  project->Address->SetAsString("DEMO");
  project->TagName->SetAsString("DEMO");
  project->LoadWith({"Networks"});
  TZarnUnit* dimmer = project->Networks->FindByNumber(254)->Units->FindByAddress(12);
  ASSERT_NE(dimmer, nullptr);
  dimmer->LoadWith({"ProgrammingParameters"});
  dimmer->LoadWith({"ProgrammingUnlock"});
  ASSERT_NE(dimmer->GetApplication(), nullptr);
  EXPECT_EQ(dimmer->GetApplication()->GetNumber(), 56);
  UnitTypeFactory()->WorkSpace = nullptr;
}

TEST_F(DemonstrationProjectTest, TheTelephoneInterfaceUnitIsBuiltAsAFourthGenerationInterface) {
  std::stringstream demo;
  demo << DemoFileText(QALDO_DEMO_FIXTURE);
  qtest::TSimServer server(sim::ServerConfig{}, demo.str());
  TOwned<TQaldoWorkSpace> ws = MakeOwned<TQaldoWorkSpace>();
  ws->Communicator->SetHost("127.0.0.1");
  ws->Communicator->Port = server.Port();
  ASSERT_EQ(ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
  TProject* project = dynamic_cast<TZarnInstallation*>(ws->Installation)->Projects->CreateProject();
  project->Address->SetAsString("DEMO");
  project->TagName->SetAsString("DEMO");
  project->LoadWith({"Networks"});
  TZarnNetwork* network = project->Networks->FindByNumber(254);
  ASSERT_NE(network, nullptr);

  TZarnUnit* unit = nullptr;
  for (int i = 0; i < network->Units->GetCount(); ++i)
    if (network->Units->UnitAt(i)->GetUnitType() == UnitCodes::TelephoneInterface)
      unit = network->Units->UnitAt(i);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->ClassName(), "TComputerInterfaceUnit4");
  // The demonstration's other interface is one too, of the first generation.
  EXPECT_EQ(network->Units->FindByAddress(2)->ClassName(), "TComputerInterfaceUnit3");

  unit->LoadWith({"ProgrammingParameters"});
  unit->LoadWith({"ProgrammingUnlock"});
  EXPECT_TRUE(unit->GetClockGenEnable());
  EXPECT_TRUE(unit->GetBurden());
  EXPECT_TRUE(static_cast<TComputerInterfaceUnit*>(unit)->UpdateBurdenOption());
}

}  // namespace
