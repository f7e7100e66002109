// Every family's read, inside a look (a unit dialog opened or cancelled, the Units node shown),
// of a unit that names applications, groups or levels the project lacks (the fixtures' project
// holds only application 56 with its groups and the unused application): the read writes
// nothing to the gateway and adds nothing to the project or the gateway's database.
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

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
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "kel_common/Kel_Look.h"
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

INSTANTIATE_TEST_SUITE_P(Families, HeldReferenceTest, ::testing::ValuesIn([] {
                           std::vector<const TFixture*> all;
                           for (const TFixture& fixture : Fixtures) all.push_back(&fixture);
                           return all;
                         }()),
                         [](const ::testing::TestParamInfo<const TFixture*>& info) {
                           return std::string(info.param->Name);
                         });

}  // namespace
