// The twelve-channel DMX agents against the simulator: the tier by firmware, the lists,
// packed lists, swapped bit arrays and scene records read and written back as the unit gave
// them, the recall and enable-control groups a read makes, the logic tier's two parameters,
// the event port around live requests, and the read's wait and hints.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "AssertionMessage.h"
#include "DmxOutputFixture.h"
#include "FamilyAgentTest.h"
#include "ListText.h"
#include "support/QaldoTestSupport.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/units/output/TDimoraTwelveChannelUnit.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoCommunicator.h"

namespace {

using ztest::DmxLevels;
using ztest::Lines;
using ztest::Times;

// Unit 30 of the fixture text is the plain model, 31 the logic model, and 32 has a ZarnDisable
// text of the wrong length. Parameter texts are compared character by character, so a trailing
// blank counts.
class DmxOutputAgentTest : public ztest::FamilyAgentTest {
 protected:
  std::string FixtureText() override { return ztest::DmxOutputFixture(); }
  // Loads the unit's parameters into a T. A unit of another class gives null and a failed
  // expectation, which does not stop the test, so callers assert on the result before they use it.
  template <class T = TDimoraTwelveChannelUnit>
  T* Read(int32_t address) {
    auto* unit = dynamic_cast<T*>(Unit(address));
    EXPECT_NE(unit, nullptr) << address;
    if (unit) unit->LoadWith({"ProgrammingParameters"});
    return unit;
  }
  TZarnApplication* Application(int32_t number) { return Main->Applications->Find(number); }
  // An application missing from the project gives null instead of a crash, so a test that needs
  // the group to exist has to assert that as well.
  TZarnGroup* GroupOf(int32_t application, int32_t number) {
    TZarnApplication* found = Application(application);
    return found ? found->Groups->GetGroupByNumber(number, false) : nullptr;
  }
};

TEST_F(DmxOutputAgentTest, TheFirmwareChoosesTheModelAndItsParameters) {
  TZarnUnit* plain = Unit(30);
  TZarnUnit* logic = Unit(31);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(logic, nullptr);
  EXPECT_EQ(plain->ClassName(), "TDimoraTwelveChannelUnit");
  EXPECT_EQ(logic->ClassName(), "TDimoraTwelveChannelLogicUnit");
  const Lines plainNames = ParameterNames(plain);
  const Lines logicNames = ParameterNames(logic);
  for (const char* name : {"LogicGroupAddress", "LogicAttributes"})
    EXPECT_EQ(std::count(plainNames.begin(), plainNames.end(), name), 0) << name;
  // This has to be fatal: the next check steps back two entries from the end, and the size shows
  // that they are there.
  ASSERT_EQ(logicNames.size(), plainNames.size() + 2);
  EXPECT_EQ(Lines(logicNames.end() - 2, logicNames.end()),
            (Lines{"LogicGroupAddress", "LogicAttributes"}));
  EXPECT_EQ(std::count(plainNames.begin(), plainNames.end(), "PresetRec00"), 1);
  EXPECT_EQ(plainNames.back(), "PresetRec32");
}

TEST_F(DmxOutputAgentTest, AReadGivesTheUnitItsOwnProgrammingBack) {
  TDimoraTwelveChannelUnit* unit = Read(30);
  ASSERT_NE(unit, nullptr);
  ASSERT_EQ(unit->Channels->GetCount(), 12);
  EXPECT_EQ(unit->ChannelAt(0)->GetGroup(), GroupOf(56, 1));
  EXPECT_EQ(unit->ChannelAt(2)->GetGroup(), GroupOf(56, 255));
  // A patch number travels as two bytes, the high one first: 513 is 2 * 256 + 1 and goes back
  // below as "2 1 ".
  EXPECT_EQ(unit->ChannelAt(0)->GetDMXPatchInfo(), 513);
  EXPECT_EQ(unit->ChannelAt(0)->GetChannelDimmerCurve(), bdcNonDim);
  EXPECT_EQ(unit->ChannelAt(1)->GetChannelDimmerCurve(), bdcLite2);
  EXPECT_EQ(unit->ChannelAt(3)->GetMaxChannelVoltage(), 255);
  for (int n = 0; n < 12; ++n) {
    EXPECT_EQ(unit->ChannelAt(n)->GetZarnDisable(), n == 0 || n == 9) << n;
    EXPECT_FALSE(unit->ChannelAt(n)->GetDMXZarnSwitchOverAction()) << n;
  }
  EXPECT_TRUE(unit->GetRestoreMode());
  EXPECT_EQ(unit->GetDMXZarnSwitchAddress(), nullptr);
  EXPECT_EQ(unit->GetZarnDisableGroupAddress(), GroupOf(EnableControlApplicationNumber, 4));
  // Two nulls would also compare equal in the line above, so the group's existence is asserted
  // separately.
  ASSERT_NE(unit->GetZarnDisableGroupAddress(), nullptr);

  TDimoraScene* scene = unit->SceneAt(0);
  EXPECT_TRUE(scene->GetScenePresetMode());
  // The project lacked recall group 9 and its level 4: the read made both, and the group is
  // among the scene's choices.
  TZarnGroup* recall = GroupOf(TriggerControlApplicationNumber, 9);
  ASSERT_NE(recall, nullptr);
  EXPECT_EQ(scene->GetZarnRecallGroup(), recall);
  EXPECT_GE(scene->ZarnRecallGroups->IndexOf(recall), 0);
  ASSERT_NE(scene->GetZarnRecallLevel(), nullptr);
  EXPECT_EQ(scene->GetZarnRecallLevel()->GetAddress(), 4);
  EXPECT_EQ(scene->GetZarnLinkGroup(), 5);
  EXPECT_EQ(scene->GetRampRateOn(), bft8s);
  EXPECT_EQ(scene->GetRampRateOff(), bft8s);
  for (int n = 0; n < 12; ++n) {
    EXPECT_EQ(scene->EntryAt(n)->GetPresetOnChannel(), n == 0 || n == 11) << n;
    EXPECT_EQ(scene->EntryAt(n)->GetPresetOffChannel(), n == 1) << n;
    EXPECT_EQ(scene->EntryAt(n)->GetPresetOnChannelLevel(), 100 + n);
    EXPECT_EQ(scene->EntryAt(n)->GetPresetOffChannelLevel(), 200 + n);
  }
  // Without off presets the off flags are still read.
  EXPECT_FALSE(unit->SceneAt(1)->GetScenePresetMode());
  EXPECT_TRUE(unit->SceneAt(1)->EntryAt(2)->GetPresetOffChannel());

  const auto written = Write(unit);
  // The text puts bits 8 to 15 ahead of bits 0 to 7. Counting places from zero, channel 9
  // therefore stands at place 1 and channel 0 at place 8; the four bits beyond channel 11 stay 0.
  EXPECT_EQ(written.at("ZarnDisable"), "0 1 0 0 0 0 0 0 1 0 0 0 0 0 0 0 ");
  // Restore mode shares this array with the twelve channel flags as bit 15, which the swapped
  // order puts at place 7.
  EXPECT_EQ(written.at("DMXZarnSwitchOverActionAndRestoreMode"),
            "0 0 0 0 0 0 0 1 0 0 0 0 0 0 0 0 ");
  // The record holds preset mode, recall group, recall level, link group, the on mask as two
  // bytes, twelve on levels, then the off mask and twelve off levels. A mask's top four bits are
  // the ramp rate: 8 s is rate 2, so 2 * 16 plus 8 for channel 11 gives 40, and channel 0 gives
  // the low byte 1. The off mask is 32 for the rate and 2 for channel 1.
  EXPECT_EQ(written.at("PresetRec00"), "1 9 4 5 40 1" + DmxLevels(100) + " 32 2" + DmxLevels(200));
  // Channel 2's off flag was read as set, yet the off mask goes out as 0 0 because this scene does
  // not use off presets. The off levels are written all the same.
  EXPECT_EQ(written.at("PresetRec01"), "0 0 0 0 16 0" + DmxLevels(1) + " 0 0" + DmxLevels(21));
  // 32 entries without trailing blank.
  EXPECT_EQ(written.at("PresetRec32"), Times(31, "0") + "0");
  EXPECT_EQ(written.at("GroupAddress"), "1 2 " + Times(10, "255"));
  EXPECT_EQ(written.at("DMXPatchInfo"), "2 1 " + Times(22, "0"));
  // Two channels share a byte, the even one in the low half: channel 0 has curve 3 and channel 1
  // curve 1, which makes $13.
  EXPECT_EQ(written.at("ChannelDimmerCurve"), "$13 " + Times(5, "$00"));
  EXPECT_EQ(written.at("MaxChannelVoltage"), Times(12, "255"));
  EXPECT_EQ(written.at("ZarnDisableGroupAddress"), "4");
  // No switch group goes out as 0, not as 255.
  EXPECT_EQ(written.at("DMXZarnSwitchAddress"), "0");
  EXPECT_EQ(written.at("AreaGroupAddress"), "255");
  EXPECT_EQ(written.at("LearnMode"), "1");
}

// A unit made from the project and never read has no channels yet: its bits go out as 0.
TEST_F(DmxOutputAgentTest, AUnitNeverReadWritesItsBitArraysWhole) {
  TZarnUnit* unit = Unit(30);
  ASSERT_NE(unit, nullptr);
  const auto written = Write(unit);
  EXPECT_EQ(written.at("ZarnDisable"), Times(16, "0"));
  EXPECT_EQ(written.at("DMXZarnSwitchOverActionAndRestoreMode"), Times(16, "0"));
  // This text has one entry for each existing channel, so without channels it is empty, while the
  // bit arrays keep their fixed sixteen places.
  EXPECT_EQ(written.at("GroupAddress"), "");
}

TEST_F(DmxOutputAgentTest, SceneMasksCarryTheRampRatesAndOnlyUsedOffPresets) {
  TDimoraTwelveChannelUnit* unit = Read(30);
  ASSERT_NE(unit, nullptr);
  TDimoraScene* scene = unit->SceneAt(0);
  // Channel 1 keeps its off flag in the scene, but with off presets unused the flag drops out of
  // the mask: the low byte goes from 2 to 0.
  scene->SetScenePresetMode(false);
  // The off ramp rate is written even when off presets are unused: 4 s is rate 1, so the high byte
  // becomes 1 * 16 = 16.
  scene->SetRampRateOff(bft4s);
  unit->SetRestoreMode(false);
  unit->ChannelAt(11)->SetDMXZarnSwitchOverAction(true);
  const auto written = Write(unit);
  // On mask 10241: channels 0 and 11 and ramp rate 2; the off mask the ramp rate alone.
  EXPECT_EQ(written.at("PresetRec00"), "0 9 4 5 40 1" + DmxLevels(100) + " 16 0" + DmxLevels(200));
  // Place 7 is cleared with restore mode, and channel 11 appears at place 3, since bits 8 to 15
  // come first.
  EXPECT_EQ(written.at("DMXZarnSwitchOverActionAndRestoreMode"),
            "0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 ");
}

TEST_F(DmxOutputAgentTest, TheLogicModelWritesItsLogicGroupAndAttributes) {
  auto* unit = Read<TDimoraTwelveChannelLogicUnit>(31);
  ASSERT_NE(unit, nullptr);
  TGOCLogicGroup* logicGroup = unit->LogicGroups->LogicGroupAt(0);
  EXPECT_EQ(logicGroup->GetGroup(), GroupOf(56, 9));
  TGOCLogicAttributesCollection* attributes = logicGroup->LogicAttributes;
  ASSERT_EQ(attributes->GetCount(), 12);
  EXPECT_TRUE(attributes->AttributeAt(0)->GetUseLogic());
  EXPECT_FALSE(attributes->AttributeAt(0)->GetLogicOR());
  EXPECT_TRUE(attributes->AttributeAt(1)->GetLogicOR());
  EXPECT_FALSE(attributes->AttributeAt(3)->GetUseLogic());
  EXPECT_TRUE(attributes->AttributeAt(3)->GetLogicOR());
  // An enable group 0 is none and goes back as 0.
  EXPECT_EQ(unit->GetZarnDisableGroupAddress(), nullptr);
  const auto written = Write(unit);
  // The text has four places whatever the number of logic groups; the places without a group are
  // 0.
  EXPECT_EQ(written.at("LogicGroupAddress"), "9 0 0 0 ");
  // An attribute is 1 for using logic plus 128 for OR. Channel 1 has both and gives 129; channel 3
  // has OR without logic in use, and its 128 is still kept.
  EXPECT_EQ(written.at("LogicAttributes"), "1 129 0 128 " + Times(8, "0"));
  EXPECT_EQ(written.at("ZarnDisableGroupAddress"), "0");
}

TEST_F(DmxOutputAgentTest, ABitArrayOfAnotherLengthStopsTheRead) {
  TZarnUnit* unit = Unit(32);
  ASSERT_NE(unit, nullptr);
  // The exception is caught by hand, not with EXPECT_THROW, because the test checks its message.
  try {
    unit->LoadWith({"ProgrammingParameters"});
    ADD_FAILURE() << "no failure";
  } catch (const std::exception& e) {
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(std::string(e.what()).rfind("ZarnDisable read as \"", 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find("the unit holds sixteen bits"), std::string::npos)
        << e.what();
  }
  unit->LoadWith({"ProgrammingUnlock"});
}

TEST_F(DmxOutputAgentTest, NoFaultAtAnyStepLeavesTheUnitLockedOut) {
  TZarnUnit* unit = Unit(30);
  ASSERT_NE(unit, nullptr);
  ExpectGivenBackAfterEveryFault(unit, ztest::FaultsAt({"pp start", "pp load", "pp get", "pp end"}),
                                 [&] {
                                   unit->LoadWith({"ProgrammingParameters", "ReadOnly"});
                                 });
  // A save brings two steps of its own, set and save, so those are the ones made to fail here.
  ExpectGivenBackAfterEveryFault(unit, ztest::FaultsAt({"pp set", "pp save"}),
                                 [&] { unit->SaveWith({"ProgrammingParameters"}); });
}

TEST_F(DmxOutputAgentTest, TheEventPortIsDownWhileTheLiveUnitIsReadOrWritten) {
  TZarnUnit* unit = Unit(30);
  ASSERT_NE(unit, nullptr);
  // An entry is a label, an action and the port states expected from it: {false, true} means down
  // and then up again, an empty list means the port is not touched. The order matters at the end,
  // where the unlock follows the failed load.
  ExpectEventPortStates(
      unit, {{"load", [&] { unit->LoadWith({"ProgrammingParameters"}); }, {false, true}},
             {"save", [&] { unit->SaveWith({"ProgrammingParameters"}); }, {false, true}},
             {"unlock", [&] { unit->LoadWith({"ProgrammingUnlock"}); }, {}},
             {"database load",
              [&] {
                // With Database the parameters do not come from the live unit, so the event port
                // stays as it is.
                unit->LoadWith({"ProgrammingParameters", "Database"});
              },
              {}},
             {"database unlock",
              [&] {
                unit->LoadWith({"ProgrammingUnlock", "Database"});
              },
              {}},
             {"failed load",
              [&] {
                // The load throws, yet the port must come up again. EXPECT_THROW keeps the
                // exception inside the action, so the entries after it still run.
                Server->Fault(qtest::Answer("pp load", "408 Operation failed: Read failed"));
                EXPECT_THROW(unit->LoadWith({"ProgrammingParameters"}),
                             EQaldoUnitParameterLoadFailed);
              },
              {false, true}},
             {"unlock after failure", [&] { unit->LoadWith({"ProgrammingUnlock"}); }, {}}});
}

TEST_F(DmxOutputAgentTest, AReadWaitsUpToThirtySecondsAndAFailureAsksWhetherTheUnitIsPowered) {
  // Declared before the scope object that takes it, so it is destroyed after it.
  ztest::TReplyClock clock(Server->Sim());
  plat::TScopedClock scoped(clock);
  TDimoraTwelveChannelUnit* unit = dynamic_cast<TDimoraTwelveChannelUnit*>(Unit(30));
  ASSERT_NE(unit, nullptr);
  // One second under the limit of thirty. The delay applies to a single reply, which is why the
  // clock stands at exactly 29000 afterwards.
  Server->Fault("delay 29000 for \"pp get\" times 1");
  unit->LoadWith({"ProgrammingParameters"});
  EXPECT_EQ(clock.NowMs(), 29000);
  EXPECT_EQ(unit->ChannelAt(0)->GetDMXPatchInfo(), 513);
  unit->LoadWith({"ProgrammingUnlock"});
  // One second over the limit: the load now fails with the timeout exception, a different class
  // from the one for a refused load below.
  Server->Fault("delay 31000 for \"pp get\" times 1");
  EXPECT_THROW(unit->LoadWith({"ProgrammingParameters"}), EQaldoUnitParameterLoadTimeout);
  unit->LoadWith({"ProgrammingUnlock"});

  Server->Fault(qtest::Answer("pp load", "408 Operation failed: Read failed"));
  qtest::ExpectFailure<EQaldoUnitParameterLoadFailed>(
      [&] { unit->LoadWith({"ProgrammingParameters"}); },
      "Is unit connected to Zarn?|Is unit powered?|");
  unit->LoadWith({"ProgrammingUnlock"});
}

}  // namespace
