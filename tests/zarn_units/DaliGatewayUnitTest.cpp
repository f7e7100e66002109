// The DALI gateway models: the maps keep each action code and bus group once, the channel
// mapping switches fill or clear the report-back map, and the models' place among the
// computer interfaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UnitModelTest.h"
#include "installation/units/interface/TDaliGatewayUnit.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "qaldo/QaldoUnitCodes.h"

namespace {

class DaliGatewayUnitTest : public ztest::UnitModelTest {
 protected:
  void SetUp() override {
    UnitModelTest::SetUp();
    Gateway = dynamic_cast<TDaliGatewayUnit*>(Make(UnitCodes::DaliGateway));
    ASSERT_NE(Gateway, nullptr);
    // Every entry without target, as a read of empty maps leaves them.
    for (int i = 0; i < 256; ++i) {
      Gateway->SetZarnToDali(i, 255);
      Gateway->SetDaliToZarn(i, 255);
    }
  }
  // The entries of the report-back map that name a group.
  std::vector<std::pair<int, int>> Reporting() {
    std::vector<std::pair<int, int>> set;
    for (int i = 0; i < 256; ++i)
      if (Gateway->GetDaliToZarn(i) != 255) set.emplace_back(i, Gateway->GetDaliToZarn(i));
    return set;
  }

  TDaliGatewayUnit* Gateway = nullptr;
};

using Entries = std::vector<std::pair<int, int>>;

TEST_F(DaliGatewayUnitTest, AnActionCodeOrBusGroupStaysInItsMapOnce) {
  Gateway->SetZarnToDali(10, 64);
  Gateway->SetZarnToDali(3, 64);
  EXPECT_EQ(Gateway->GetZarnToDali(3), 64);
  EXPECT_EQ(Gateway->GetZarnToDali(10), 255);
  // No target may stand in many places.
  Gateway->SetZarnToDali(4, 255);
  Gateway->SetZarnToDali(3, 255);
  EXPECT_EQ(Gateway->GetZarnToDali(4), 255);
  EXPECT_EQ(Gateway->GetZarnToDali(3), 255);

  Gateway->SetDaliToZarn(20, 9);
  Gateway->SetDaliToZarn(21, 9);
  EXPECT_EQ(Reporting(), (Entries{{21, 9}}));
  // The two maps are apart: the same number in the other map stays.
  Gateway->SetZarnToDali(0, 9);
  EXPECT_EQ(Reporting(), (Entries{{21, 9}}));
}

TEST_F(DaliGatewayUnitTest, SwitchingAChannelsMappingFillsOrClearsOnlyItsHalfOfTheReportBackMap) {
  Gateway->SetZarnToDali(5, 70);
  Gateway->SetZarnToDali(6, 97);   // channel A off never reports
  Gateway->SetZarnToDali(7, 130);  // channel B
  Gateway->SetToZarnMapping(TDaliGatewayUnit::ChannelA, dcOneToOne);
  EXPECT_EQ(Reporting(), (Entries{{70, 5}}));

  Gateway->SetDaliToZarn(140, 2);
  Gateway->SetToZarnMapping(TDaliGatewayUnit::ChannelA, dcDisabled);
  EXPECT_EQ(Reporting(), (Entries{{140, 2}}));

  // Groups without a target do not report to "no target"; channel B's off never reports.
  Gateway->SetZarnToDali(8, 225);
  Gateway->SetToZarnMapping(TDaliGatewayUnit::ChannelB, dcOneToOne);
  EXPECT_EQ(Reporting(), (Entries{{130, 7}, {140, 2}}));
  Gateway->SetToZarnMapping(TDaliGatewayUnit::ChannelB, dcDisabled);
  EXPECT_EQ(Reporting(), Entries{});

  // While the agent copies parameters in, the switch leaves the maps alone.
  Gateway->SuppressMappingHooks = true;
  Gateway->SetToZarnMapping(TDaliGatewayUnit::ChannelA, dcOneToOne);
  EXPECT_EQ(Reporting(), Entries{});
}

TEST_F(DaliGatewayUnitTest, BothModelsAreInterfacesWithoutStatusThatMatchOnlyTheDaliInterface) {
  auto* restore = dynamic_cast<TDaliGatewayUnitWithRestore*>(Make(UnitCodes::DaliGatewayPlus));
  ASSERT_NE(restore, nullptr);
  TZarnUnit* daliInterface = Make(UnitCodes::PcDali);
  TZarnUnit* telephone = Make(UnitCodes::TelephoneInterface);
  for (TDaliGatewayUnit* unit : {Gateway, static_cast<TDaliGatewayUnit*>(restore)}) {
    SCOPED_TRACE(unit->ClassName());
    EXPECT_FALSE(unit->ShowsUnitStatus());
    EXPECT_TRUE(unit->BurdenAtAnyAddress());
    EXPECT_TRUE(unit->IsSameModelAs(daliInterface));
    EXPECT_FALSE(unit->IsSameModelAs(telephone));
    EXPECT_FALSE(unit->IsSameModelAs(Gateway));
    EXPECT_EQ(unit->GetName(), UnitCodes::DaliGateway);
  }
  // The restore model's own attributes come after all inherited ones.
  const int count = restore->Attributes()->GetCount();
  std::vector<std::string> last;
  for (int i = count - 4; i < count; ++i)
    last.push_back(restore->Attributes()->GetAttribute(i)->GetName());
  EXPECT_EQ(last, (std::vector<std::string>{"DaliAStatusCorrection", "DaliBStatusCorrection",
                                            "DaliARestoreLevel", "DaliBRestoreLevel"}));
  EXPECT_EQ(count, Gateway->Attributes()->GetCount() + 4);
}

}  // namespace
