// Selecting the demonstration project, as the program does against scripts/run's simulator:
// its networks are loaded and the telephone interface unit becomes a fourth-generation
// computer interface whose clock and burden settings are read from the unit.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/QaldoTestSupport.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/units/interface/TComputerInterfaceUnit.h"
#include "kel_common/Kel_Dialogs.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TQaldoWorkSpace.h"

namespace {

class DemonstrationProjectTest : public qtest::QaldoTest {
 protected:
  void TearDown() override {
    QaldoTest::TearDown();
    // What the suite's main started, the client fixture ended: it is started again.
    InitialiseKelDialogs();
    InitialiseQaldoCommunicator();
  }
};

TEST_F(DemonstrationProjectTest, TheTelephoneInterfaceUnitIsBuiltAsAFourthGenerationInterface) {
  std::ifstream file(QALDO_DEMO_FIXTURE);
  std::stringstream demo;
  demo << file.rdbuf();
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
