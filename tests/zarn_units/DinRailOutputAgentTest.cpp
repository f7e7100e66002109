// The DIN-rail output agents against the simulator: the lists with twelve channel places and
// the logic groups after them, the twelve-channel relay's short "MaxDimmingLevel", the
// inverted learn flags, the universal dimmer's fitted channels, curves and error groups, the
// marshalling boxes' layouts, and the long wait of a DIN-rail read.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DinRailOutputFixture.h"
#include "FamilyAgentTest.h"
#include "ListText.h"
#include "installation/units/output/TMarshallingBoxUnit.h"
#include "installation/units/output/TUniversalDimmerUnit.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "kel_common/Kel_Look.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "qaldo/QaldoExceptions.h"

namespace {

using ztest::Times;

using Lines = std::vector<std::string>;

// Each test reads a unit of the fixture through its agent, and most then write it back and compare
// the parameter texts, so a layout is pinned in both directions. A read that no Write follows is
// ended by loading "ProgrammingUnlock", also when the read failed.
class DinRailOutputAgentTest : public ztest::FamilyAgentTest {
 protected:
  std::string FixtureText() override { return ztest::DinRailOutputFixture(); }
  // A unit of another type is reported with its address and returned as null, unread, so callers
  // need their own ASSERT_NE before using the result.
  template <class T = TZarnDimmerUnit>
  T* Read(int32_t address) {
    auto* unit = dynamic_cast<T*>(Unit(address));
    EXPECT_NE(unit, nullptr) << address;
    if (unit) unit->LoadWith({"ProgrammingParameters"});
    return unit;
  }
  // Groups are compared by pointer: a match means the very object of application 56, not just an
  // equal number.
  TZarnGroup* LightingGroup(int32_t number) {
    return Main->Applications->Find(56)->Groups->GetGroupByNumber(number, false);
  }
  // Written lists carry a blank after every entry, the last one too, so words are counted and not
  // separators.
  static int Count(const std::string& list) {
    return static_cast<int>(zarn_agent::SplitWords(list).size());
  }
};

TEST_F(DinRailOutputAgentTest, ADimmerWritesTwelveChannelPlacesThenItsLogicGroups) {
  TZarnDimmerUnit* unit = Read(20);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->ChannelAt(0)->GetGroup(), LightingGroup(1));
  EXPECT_EQ(unit->ChannelAt(2)->GetGroup(), LightingGroup(3));
  EXPECT_EQ(unit->ChannelAt(1)->GetLightLevel(), 128);
  EXPECT_TRUE(unit->ChannelAt(2)->GetLevelStoreEnable());
  // Past a short list: level 0, group 255, flags false.
  TDimmerChannel* last = unit->ChannelAt(3);
  EXPECT_EQ(last->GetLightLevel(), 0);
  EXPECT_EQ(last->GetGroup(), LightingGroup(255));
  EXPECT_FALSE(last->GetLevelStoreEnable());
  EXPECT_FALSE(last->GetRestrike());
  EXPECT_EQ(unit->LogicGroupAt(3)->GetGroup(), LightingGroup(255));
  // The learn flags travel inverted; no area group reads as group 255.
  EXPECT_TRUE(unit->GetLearnMode());
  EXPECT_FALSE(unit->GetLearnAnyApplication());
  EXPECT_FALSE(unit->GetLearnedFlag());
  EXPECT_EQ(unit->GetAreaGroup(), LightingGroup(255));

  // A read gives group 255 where there is none; a null group must be written as 255 as well.
  last->SetGroup(nullptr);
  unit->SetAreaGroup(nullptr);
  for (int i = 0; i < 4; ++i) unit->ChannelAt(i)->SetMaxDimmingLevel(200 + i);
  const auto written = Write(unit);
  // Sixteen entries: twelve channel places, then four logic groups. After groups 1 2 3 come the
  // cleared channel 3, eight places without a channel and four logic groups, 1 + 8 + 4 = 13 times
  // 255.
  EXPECT_EQ(written.at("GroupAddress"), "1 2 3 " + Times(13, "255"));
  EXPECT_EQ(written.at("LightLevel"), "0 128 255 " + Times(13, "0"));
  // Only the group and level lists are padded to twelve places; the flag lists have one entry per
  // channel or per logic group.
  EXPECT_EQ(written.at("LevelStoreEnable"), "1 0 1 0 ");
  EXPECT_EQ(written.at("MaxDimmingLevel"), "200 201 202 203 ");
  EXPECT_EQ(written.at("LogicLevelStoreEnable"), "0 0 0 0 ");
  EXPECT_EQ(written.at("LearnMode"), "0");
  EXPECT_EQ(written.at("LearnAnyApplication"), "1");
  EXPECT_EQ(written.at("AreaGroupAddress"), "255");
}

TEST_F(DinRailOutputAgentTest, EightAndTwelveChannelUnitsFillTheirPlaces) {
  TZarnDimmerUnit* eight = Read(21);
  ASSERT_NE(eight, nullptr);
  auto written = Write(eight);
  const Lines groups = zarn_agent::SplitWords(written.at("GroupAddress"));
  const Lines levels = zarn_agent::SplitWords(written.at("LightLevel"));
  ASSERT_EQ(groups.size(), 16u);
  ASSERT_EQ(levels.size(), 16u);
  // Places 8 to 11 have no channel on this unit but must still be filled, because the logic groups
  // start at place 12.
  for (int place = 8; place < 12; ++place) {
    EXPECT_EQ(groups[place], "255");
    EXPECT_EQ(levels[place], "0");
  }
  for (const char* list :
       {"LevelStoreEnable", "LogicFunction", "RestrikeChannel", "MinDimmingLevel", "PowerUpDelay",
        "MaxDimmingLevel", "LogicGA16Associations"})
    EXPECT_EQ(Count(written.at(list)), 8) << list;

  TZarnDimmerUnit* relay = Read(22);
  ASSERT_NE(relay, nullptr);
  EXPECT_EQ(relay->ChannelAt(5)->GetMaxDimmingLevel(), 15);
  written = Write(relay);
  // This list is written with four entries although the relay has twelve channels. Channel 5, read
  // above as 15, therefore comes back as 0 after the write.
  EXPECT_EQ(written.at("MaxDimmingLevel"), "10 11 12 13 ");
  EXPECT_EQ(Count(written.at("RestrikeChannel")), 12);
  relay = Read(22);
  EXPECT_EQ(relay->ChannelAt(3)->GetMaxDimmingLevel(), 13);
  for (int i = 4; i < 12; ++i) EXPECT_EQ(relay->ChannelAt(i)->GetMaxDimmingLevel(), 0) << i;
  relay->LoadWith({"ProgrammingUnlock"});
}

TEST_F(DinRailOutputAgentTest, AReadWaitsUpToOneHundredSeconds) {
  // The clock takes its time from the simulator's reply delays, so the 99 seconds pass as exactly
  // 99000 ms on it.
  ztest::TReplyClock clock(Server->Sim());
  plat::TScopedClock scoped(clock);
  Server->Fault("delay 99000 for \"pp get\" times 1");
  TZarnDimmerUnit* unit = Read(20);
  EXPECT_EQ(clock.NowMs(), 99000);
  EXPECT_EQ(unit->ChannelAt(1)->GetLightLevel(), 128);
  unit->LoadWith({"ProgrammingUnlock"});

  // The limit is bracketed from both sides: 99 seconds are waited out, 101 seconds raise the
  // timeout.
  Server->Fault("delay 101000 for \"pp get\" times 1");
  EXPECT_THROW(unit->LoadWith({"ProgrammingParameters"}), EQaldoUnitParameterLoadTimeout);
  unit->LoadWith({"ProgrammingUnlock"});
}

TEST_F(DinRailOutputAgentTest, TheUniversalDimmerFollowsItsFittedChannels) {
  auto* unit = Read<TUniversalDimmerUnit>(23);
  ASSERT_NE(unit, nullptr);
  ASSERT_EQ(unit->Channels->GetCount(), 2);
  EXPECT_EQ(unit->GetInstalledChannels(), 2);
  EXPECT_EQ(unit->UniversalChannelAt(0)->GetDimmingCurve(), cdcLighting);
  EXPECT_EQ(unit->UniversalChannelAt(1)->GetDimmingCurve(), cdcFanControl);
  EXPECT_EQ(unit->ChannelAt(0)->GetMaxDimmingLevel(), 200);
  EXPECT_TRUE(unit->UniversalChannelAt(0)->GetEnableKickstart());
  EXPECT_EQ(unit->GetKickstartTime(), 30);
  EXPECT_TRUE(unit->GetErrorReportOn());
  EXPECT_TRUE(unit->GetErrorLatchReportOn());
  EXPECT_EQ(unit->GetEnableErrorGroup()->GetApplication()->GetNumber(), 203);
  EXPECT_EQ(unit->GetEnableErrorGroup()->GetAddress(), 4);
  // No trigger group: both selectors are the placeholder, whatever the unit says.
  EXPECT_EQ(unit->GetTriggerErrorAcSel(), unit->GetUnusedLevel());
  EXPECT_EQ(unit->GetTriggerErrorClearAcSel(), unit->GetUnusedLevel());

  unit->SetErrorLatchReportOn(false);
  const auto written = Write(unit);
  EXPECT_EQ(written.at("InterLockingChannel"), "4");
  // The curve is split over two lists with one bit per channel: lighting is 0 and 0, fan control
  // is 0 in the first and 1 in the second.
  EXPECT_EQ(written.at("DimmingCurveBit1"), "0 0 ");
  EXPECT_EQ(written.at("DimmingCurveBit2"), "0 1 ");
  // This model sends its maximum dimming levels under "PowerUpDelay": the 200 read as channel 0's
  // maximum is the first entry, and "MaxDimmingLevel" must not be written at all.
  EXPECT_EQ(written.at("PowerUpDelay"), "200 100 ");
  EXPECT_EQ(written.at("RestrikeChannel"), "1 0 ");
  EXPECT_EQ(written.count("MaxDimmingLevel"), 0u);
  // The kickstart settings travel under restrike names too: the time of 30 here, and channel 0's
  // enable flag as the leading 1 of "RestrikeChannel".
  EXPECT_EQ(written.at("RestrikeDelay"), "30");
  EXPECT_EQ(written.at("ErrorMode"), "1");
  EXPECT_EQ(written.at("EnableErrorGroup"), "4");
  for (const char* name : {"TriggerErrorGroup", "TriggerErrorAcSel", "TriggerErrorClearAcSel"})
    EXPECT_EQ(written.at(name), "255") << name;
}

TEST_F(DinRailOutputAgentTest, TheUniversalDimmerSelectsItsTriggerLevelsAndRefusesAnUnknownCurve) {
  auto* unit = Read<TUniversalDimmerUnit>(27);
  ASSERT_NE(unit, nullptr);
  TZarnGroup* trigger = unit->GetTriggerErrorGroup();
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(trigger->GetApplication()->GetNumber(), 202);
  EXPECT_EQ(trigger->GetAddress(), 5);
  // A selector is a level of the trigger group, so the number 3 is resolved inside group 5; 255
  // gives the unused placeholder and is written back as 255.
  TLevel* selector = unit->GetTriggerErrorAcSel();
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(selector->GetGroup(), trigger);
  EXPECT_EQ(selector->GetTagName(), "Action Selector 3");
  EXPECT_EQ(unit->GetTriggerErrorClearAcSel(), unit->GetUnusedLevel());
  const auto written = Write(unit);
  EXPECT_EQ(written.at("TriggerErrorGroup"), "5");
  EXPECT_EQ(written.at("TriggerErrorAcSel"), "3");
  EXPECT_EQ(written.at("TriggerErrorClearAcSel"), "255");

  TZarnUnit* wrong = Unit(28);
  // The text is checked as well as the type, hence the catch: it must name the parameter, the
  // value and the allowed range.
  try {
    wrong->LoadWith({"ProgrammingParameters"});
    ADD_FAILURE() << "both curve bits were read";
  } catch (const EQaldoUnitParameterFormatError& e) {
    EXPECT_EQ(std::string(e.what()),
              "DimmingCurveBit2 read as \"2\": the unit holds a number from 0 to 1");
  }
  wrong->LoadWith({"ProgrammingUnlock"});
}

TEST_F(DinRailOutputAgentTest, TheRelayBoxKeepsItsAreaGroupAmongTheChannels) {
  auto* box = Read<TMarshallingBoxUnit>(24);
  ASSERT_NE(box, nullptr);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(box->ChannelAt(i)->GetGroup(), LightingGroup(10 + i)) << i;
  EXPECT_EQ(box->GetEmergencyLightingGroup(), LightingGroup(18));
  EXPECT_EQ(box->GetAreaGroup(), LightingGroup(7));
  // "MaxDimmingLevel" keeps one entry per channel in order.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(box->ChannelAt(i)->GetMaxDimmingLevel(), i + 1) << i;

  auto written = Write(box);
  // Place 0 holds the area group, places 1 to 4 channels 0 to 3, places 7 to 10 channels 4 to 7,
  // and place 11 channel 8, the emergency group. Places 5 and 6 stay at 255, and the area group's
  // own parameter is 255 because the list carries it.
  EXPECT_EQ(written.at("GroupAddress"), "7 10 11 12 13 255 255 14 15 16 17 18 255 255 255 255 ");
  EXPECT_EQ(written.at("AreaGroupAddress"), "255");
  EXPECT_EQ(written.at("MaxDimmingLevel"), "1 2 3 4 5 6 7 8 9 ");
  EXPECT_EQ(Count(written.at("LightLevel")), 16);
  EXPECT_EQ(Count(written.at("LogicFunction")), 12);
  box = Read<TMarshallingBoxUnit>(24);
  EXPECT_EQ(box->GetEmergencyLightingGroup(), LightingGroup(18));
  EXPECT_EQ(box->GetAreaGroup(), LightingGroup(7));
  EXPECT_EQ(box->ChannelAt(4)->GetGroup(), LightingGroup(14));
  box->LoadWith({"ProgrammingUnlock"});
}

TEST_F(DinRailOutputAgentTest, TheDsiBoxAndThePositionRelayPlaceTheirGroups) {
  auto* box = Read<TMarshallingBoxUnit>(25);
  ASSERT_NE(box, nullptr);
  TZarnApplication* lighting = Main->Applications->Find(56);
  box->SetAreaGroup(lighting->Groups->GetGroupByNumber(7, true));
  box->SetEmergencyLightingGroup(lighting->Groups->GetGroupByNumber(18, true));
  auto written = Write(box);
  Lines groups = zarn_agent::SplitWords(written.at("GroupAddress"));
  ASSERT_EQ(groups.size(), 16u);
  // The DSI box has another layout: the emergency group is at place 8, straight after channels 0
  // to 7, and the area group follows at place 9.
  EXPECT_EQ(groups[8], "18");
  EXPECT_EQ(groups[9], "7");
  EXPECT_EQ(written.at("AreaGroupAddress"), "255");
  box = Read<TMarshallingBoxUnit>(25);
  EXPECT_EQ(box->GetEmergencyLightingGroup(), LightingGroup(18));
  EXPECT_EQ(box->GetAreaGroup(), LightingGroup(7));
  box->LoadWith({"ProgrammingUnlock"});

  TZarnDimmerUnit* relay = Read(26);
  ASSERT_NE(relay, nullptr);
  for (int i = 0; i < 8; ++i)
    relay->ChannelAt(i)->SetGroup(lighting->Groups->GetGroupByNumber(20 + i, true));
  written = Write(relay);
  // Channels skip places 0, 5 and 6 as on the relay box, so channel 4 with group 24 is at place 7.
  // Place 0 stays at 255 here, since this relay keeps its area group in "AreaGroupAddress".
  EXPECT_EQ(written.at("GroupAddress"),
            "255 20 21 22 23 255 255 24 25 26 27 255 " + Times(4, "255"));
  EXPECT_EQ(written.at("AreaGroupAddress"), "7");
  EXPECT_EQ(written.at("LightLevel"), Times(16, "0"));
  EXPECT_EQ(Count(written.at("MinDimmingLevel")), 11);
  relay = Read(26);
  EXPECT_EQ(relay->ChannelAt(4)->GetGroup(), LightingGroup(24));
  EXPECT_EQ(relay->GetAreaGroup(), LightingGroup(7));
  relay->LoadWith({"ProgrammingUnlock"});
}

// Error groups read as 0 are groups the gateway holds at 0: a save after a read, the installer
// having changed nothing, gives the unit its groups back as it held them.
TEST_F(DinRailOutputAgentTest, AUniversalDimmerSavedAfterItsReadKeepsItsErrorGroups) {
  for (const bool look : {false, true}) {
    SCOPED_TRACE(look ? "read inside a look" : "read");
    auto* dimmer = dynamic_cast<TUniversalDimmerUnit*>(Unit(27));
    ASSERT_NE(dimmer, nullptr);
    {
      // The optional ends the look with this block, so only the read happens inside it and the
      // write runs outside in both rounds.
      std::optional<TLook> looking;
      if (look) looking.emplace("a dialog opened");
      dimmer->LoadWith({"ProgrammingParameters"});
    }
    const auto written = Write(dimmer);
    // 0 is a real group number; only 255 means none, so a 0 must not be turned into 255 on the
    // way.
    EXPECT_EQ(written.at("EnableErrorGroup"), "0");
    EXPECT_EQ(written.at("TriggerErrorGroup"), "5");
    EXPECT_EQ(written.at("AreaGroupAddress"), "0");
  }
}

}  // namespace
