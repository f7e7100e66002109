// The switch-range scene keys' trigger levels against the simulator: they join the unit's level
// list once, read in a session of their own for a unit on the bus and by quick-get for a unit
// of the database.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "FamilyAgentTest.h"
#include "TevKeyFixture.h"
#include "installation/units/input/TTevKeyInputQaldoAgent.h"

namespace {

class TevActionSelectorTest : public ztest::FamilyAgentTest {
 protected:
  std::string FixtureText() override { return ztest::TevKeyFixture(); }
  static int Count(const ztest::Lines& lines, const std::string& start) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.rfind(start, 0) == 0;
    }));
  }
};

TEST_F(TevActionSelectorTest, ABusUnitJoinsItsTriggerLevelsOnceInASessionOfItsOwn) {
  auto* unit = dynamic_cast<TZarnTevInputUnit*>(Unit(50));
  ASSERT_NE(unit, nullptr);
  unit->SetPhysical(true);
  Sent();
  unit->LoadWith({TCoreTevInputQaldoAgent::ActionSelectorsVerb});
  const ztest::Lines sent = Sent();
  EXPECT_EQ(Count(sent, "pp start ActSelSession"), 1);
  EXPECT_EQ(Count(sent, "pp end ActSelSession"), 1);
  EXPECT_EQ(Count(sent, "pp unlock"), 1);
  ASSERT_EQ(unit->Levels->GetCount(), 1);
  auto* level = dynamic_cast<TLevel*>(unit->Levels->GetItem(0));
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->GetValue(), 0x5A);
  ASSERT_NE(unit->GetControlAppGroup(), nullptr);
  EXPECT_EQ(unit->GetControlAppGroup()->GetAddress(), 7);
  EXPECT_TRUE(unit->LiveSessionName.empty());

  unit->LoadWith({TCoreTevInputQaldoAgent::ActionSelectorsVerb});
  EXPECT_EQ(Count(Sent(), "pp"), 0);
  EXPECT_EQ(unit->Levels->GetCount(), 1);
}

// The unit answers the read with an error: the failure reaches the caller, the session and
// the programming lock are let go all the same, and the read is not taken as done.
TEST_F(TevActionSelectorTest, AFailedReadStillEndsItsSessionAndLetsTheLockGo) {
  auto* unit = dynamic_cast<TZarnTevInputUnit*>(Unit(50));
  ASSERT_NE(unit, nullptr);
  unit->SetPhysical(true);
  Sent();
  Server->Fault(qtest::Answer("pp get", "408 Operation failed: Read failed"));
  EXPECT_ANY_THROW(unit->LoadWith({TCoreTevInputQaldoAgent::ActionSelectorsVerb}));
  const ztest::Lines sent = Sent();
  EXPECT_EQ(Count(sent, "pp start ActSelSession"), 1);
  EXPECT_EQ(Count(sent, "pp end ActSelSession"), 1);
  EXPECT_EQ(Count(sent, "pp unlock"), 1);
  EXPECT_TRUE(unit->LiveSessionName.empty());
  EXPECT_EQ(unit->Levels->GetCount(), 0);

  // Nothing was read, so the next request reads the unit again.
  unit->LoadWith({TCoreTevInputQaldoAgent::ActionSelectorsVerb});
  EXPECT_EQ(Count(Sent(), "pp start ActSelSession"), 1);
  ASSERT_EQ(unit->Levels->GetCount(), 1);
  EXPECT_EQ(dynamic_cast<TLevel*>(unit->Levels->GetItem(0))->GetValue(), 0x5A);
}

TEST_F(TevActionSelectorTest, TheSelectorsSessionGoesAgainWhenItsStartOrLoadFails) {
  auto* unit = dynamic_cast<TZarnTevInputUnit*>(Unit(50));
  ASSERT_NE(unit, nullptr);
  unit->SetPhysical(true);
  const std::vector<ztest::TStepFault> faults = ztest::FaultsAt({"pp start", "pp load"});
  ExpectGivenBackAfterEveryFault(
      unit, faults, [&] { unit->LoadWith({TCoreTevInputQaldoAgent::ActionSelectorsVerb}); });
}

TEST_F(TevActionSelectorTest, ADatabaseUnitIsReadByQuickGet) {
  auto* unit = dynamic_cast<TZarnTevInputUnit*>(Unit(50));
  ASSERT_NE(unit, nullptr);
  unit->SetPhysical(false);
  Sent();
  unit->LoadWith({TCoreTevInputQaldoAgent::ActionSelectorsVerb});
  const ztest::Lines sent = Sent();
  EXPECT_EQ(Count(sent, "pp start"), 0);
  ASSERT_EQ(unit->Levels->GetCount(), 1);
  EXPECT_EQ(dynamic_cast<TLevel*>(unit->Levels->GetItem(0))->GetValue(), 0x5A);
}

}  // namespace
