// Every family's unit against the numbers the gateway holds for what it names. A read inside a
// look (a unit dialog opened or cancelled, the Units node shown) of a unit that names
// applications, groups or levels the project lacks (the fixtures' project holds only
// application 56 with its groups and the unused application) writes nothing to the gateway
// and adds nothing to the project or the gateway's database. A write carries only numbers the
// gateway holds: what was read goes back as read, the <Unused> group as 255, and a group held
// without its address, which has no number, stops the write before anything is sent.
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "AgentCopy.h"
#include "AudioAmplifierFixture.h"
#include "ClassicKeyFixture.h"
#include "DaliGatewayFixture.h"
#include "DinRailOutputFixture.h"
#include "DmxOutputFixture.h"
#include "DynamicLabelFixture.h"
#include "FamilyAgentTest.h"
#include "InterfaceUnitFixture.h"
#include "MeasurementFixture.h"
#include "SensorFixture.h"
#include "TevKeyFixture.h"
#include "WirelessGatewayFixture.h"
#include "WirelessInputFixture.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/ZarnCollections.h"
#include "kel_common/Kel_Look.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "sim/Database.h"
#include "support/GatewayWrites.h"

namespace {

struct TFixture {
  const char* Name;
  std::function<std::string()> Text;
};

const TFixture Fixtures[] = {
    {"AudioAmplifier", ztest::AudioAmplifierFixture},
    {"ClassicKeyAndScene", ztest::ClassicKeyFixture},
    {"DaliGateway", ztest::DaliGatewayFixture},
    {"DinRailOutput", ztest::DinRailOutputFixture},
    {"DmxOutput", ztest::DmxOutputFixture},
    {"DynamicLabel", ztest::DynamicLabelFixture},
    {"InterfaceUnits", ztest::InterfaceUnitFixture},
    {"Measurement", ztest::MeasurementFixture},
    {"Sensor", ztest::SensorFixture},
    {"TevKey", ztest::TevKeyFixture},
    {"WirelessGateway", ztest::WirelessGatewayFixture},
    {"WirelessInput", ztest::WirelessInputFixture},
};

class HeldReferenceTest : public ztest::FamilyAgentTest,
                          public ::testing::WithParamInterface<const TFixture*> {
 protected:
  std::string FixtureText() override { return GetParam()->Text(); }
  // The project's applications, groups and levels: "202", "202/3", "202/3/7".
  std::vector<std::string> ProjectObjects() {
    std::vector<std::string> objects;
    for (int a = 0; a < Main->Applications->GetCount(); ++a) {
      TZarnApplication* application = Main->Applications->ApplicationAt(a);
      const std::string number = std::to_string(application->GetNumber());
      objects.push_back(number);
      for (int g = 0; g < application->Groups->GetCount(); ++g) {
        TZarnGroup* group = application->Groups->GroupAt(g);
        const std::string path = number + "/" + std::to_string(group->GetAddress());
        objects.push_back(path);
        for (int l = 0; l < group->Levels->GetCount(); ++l)
          objects.push_back(path + "/" + std::to_string(group->Levels->LevelAt(l)->GetValue()));
      }
    }
    return objects;
  }
  // The gateway's database of the network, "Application 56", "Group 7", ... in its order.
  std::vector<std::string> GatewayObjects() {
    std::lock_guard lock(Server->Sim().State().Mutex);
    std::vector<std::string> objects;
    std::function<void(const sim::DbObject&)> walk = [&](const sim::DbObject& object) {
      if (object.Kind != "Unit")
        objects.push_back(object.Kind + " " + std::to_string(object.Address().value_or(-1)));
      for (const auto& child : object.Children) walk(*child);
    };
    walk(*Server->Sim().State().Db.FindProject("HOME")->FindNetwork(254));
    return objects;
  }
};

TEST_P(HeldReferenceTest, AReadInsideALookMakesNothing) {
  const std::vector<std::string> project = ProjectObjects();
  const std::vector<std::string> gateway = GatewayObjects();
  ASSERT_GT(Main->Units->GetCount(), 0);
  for (int i = 0; i < Main->Units->GetCount(); ++i) {
    TZarnUnit* unit = Main->Units->UnitAt(i);
    SCOPED_TRACE(unit->GetUnitType() + " " + unit->GetAddressDecimal());
    Sent();
    // A fixture's unit may hold a value its read refuses on purpose: what the read took
    // still stands, and the question here is only what it wrote.
    try {
      TLook look("a dialog opened");
      unit->LoadWith({"ProgrammingParameters"});
    } catch (const std::exception&) {
    }
    EXPECT_EQ(qtest::GatewayWrites(Sent()), std::vector<std::string>());
    EXPECT_EQ(ProjectObjects(), project);
    EXPECT_EQ(GatewayObjects(), gateway);
  }
}

// Every reference to a group in the unit's model and in the objects it owns (keys, channels,
// scenes, commands ...).
void CollectGroupReferences(TKeshObject* object, std::vector<TObjectReferenceAttribute*>& found) {
  for (int i = 0; i < object->Attributes()->GetCount(); ++i) {
    TKelAttribute* attribute = object->Attributes()->GetAttribute(i);
    if (auto* reference = dynamic_cast<TObjectReferenceAttribute*>(attribute)) {
      if (dynamic_cast<TZarnGroup*>(reference->GetObject())) found.push_back(reference);
    } else if (auto* owned = dynamic_cast<TObjectAttribute*>(attribute)) {
      if (TKeshObject* inner = owned->GetObject()) CollectGroupReferences(inner, found);
    }
  }
  TCollectionManager* collections = object->Collections();
  for (int c = 0; c < collections->GetCount(); ++c)
    if (auto* owning = dynamic_cast<TKeshObjectCollection*>(collections->GetCollection(c)))
      for (int i = 0; i < owning->GetCount(); ++i)
        if (TKeshObject* item = owning->GetItem(i); item && !dynamic_cast<TQaldoObject*>(item))
          CollectGroupReferences(item, found);
}

TEST_P(HeldReferenceTest, AWriteCarriesOnlyNumbersTheGatewayHolds) {
  TZarnApplication* lighting = Main->Applications->Find(56);
  ASSERT_NE(lighting, nullptr);
  TZarnGroup* half = lighting->Groups->CreateGroup();
  half->TagName->SetAsString("Half");
  ASSERT_TRUE(HeldWithoutAddress(half));
  TZarnApplication* halfApplication = Main->Applications->CreateApplication();
  halfApplication->TagName->SetAsString("Half App");
  ASSERT_TRUE(HeldWithoutAddress(halfApplication));
  int refused = 0;
  for (int i = 0; i < Main->Units->GetCount(); ++i) {
    TZarnUnit* unit = Main->Units->UnitAt(i);
    SCOPED_TRACE(unit->GetUnitType() + " " + unit->GetAddressDecimal());
    try {
      unit->LoadWith({"ProgrammingParameters"});
      unit->LoadWith({"ProgrammingUnlock"});
    } catch (const std::exception&) {
      continue;  // a unit its fixture spoils on purpose: no write follows its refused read
    }
    std::vector<TObjectReferenceAttribute*> references;
    CollectGroupReferences(unit, references);
    std::vector<TKeshObject*> bindings;
    for (TObjectReferenceAttribute* reference : references)
      bindings.push_back(reference->GetObject());
    // Binding one may move others (a key's group its block's): each case starts from the read.
    auto rebind = [&] {
      for (size_t r = 0; r < references.size(); ++r) references[r]->SetObject(bindings[r]);
    };
    // Nothing reaches the gateway, and the installer is told which unit and which object.
    auto expectRefused = [&](const std::string& object) {
      Sent();
      try {
        unit->SaveWith({"ProgrammingParameters"});
        ADD_FAILURE() << object << " was written as a number";
      } catch (const EHeldWithoutNumber& e) {
        ++refused;
        EXPECT_NE(e.Message.find("Unit " + unit->GetAddressDecimal()), std::string::npos)
            << e.Message;
        EXPECT_NE(e.Message.find(object), std::string::npos) << e.Message;
      }
      EXPECT_EQ(qtest::GatewayWrites(Sent()), std::vector<std::string>());
    };
    for (size_t r = 0; r < references.size(); ++r) {
      TObjectReferenceAttribute* reference = references[r];
      auto* group = dynamic_cast<TZarnGroup*>(bindings[r]);
      SCOPED_TRACE(reference->GetName() + " bound to " + group->GetTagName());
      TZarnGroup* unused =
          group->GetApplication()->Groups->GetGroupByNumber(UnusedGroupNumber, true);
      // A group the gateway holds and the <Unused> one are written; whether the write carries
      // the binding shows in what the <Unused> one changes.
      ztest::TParameterTexts bound, withUnused;
      EXPECT_NO_THROW(bound = ztest::ParametersWritten(unit));
      reference->SetObject(unused);
      const bool took = reference->GetObject() == unused;
      if (took) {
        EXPECT_NO_THROW(withUnused = ztest::ParametersWritten(unit));
      }
      rebind();
      // A group without its address has no number: a write that carries it is refused whole.
      reference->SetObject(half);
      if (took && reference->GetObject() == half && withUnused != bound)
        expectRefused("Group \"Half\"");
      rebind();
    }

    // The unit moved to an application without its address: nothing is made on it, and the
    // write is refused by the application's name.
    TZarnApplication* own = unit->GetApplication();
    Sent();
    unit->SetApplication(halfApplication);
    EXPECT_EQ(qtest::GatewayWrites(Sent()), std::vector<std::string>());
    EXPECT_EQ(halfApplication->Groups->GetCount(), 0);
    expectRefused("Application \"Half App\"");
    unit->SetApplication(own);
    rebind();
  }
  // Every unit names its application.
  EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Families, HeldReferenceTest, ::testing::ValuesIn([] {
                           std::vector<const TFixture*> all;
                           for (const TFixture& fixture : Fixtures) all.push_back(&fixture);
                           return all;
                         }()),
                         [](const ::testing::TestParamInfo<const TFixture*>& info) {
                           return std::string(info.param->Name);
                         });

}  // namespace
