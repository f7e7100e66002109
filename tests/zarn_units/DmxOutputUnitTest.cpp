// The generic output channels and the DMX dimmer family on the in-memory bus: the parameter
// texts of channels and logic groups, the DMX channel settings and their packed texts, the
// scene presets that follow a channel's group, the recall group and level, the two firmware
// tiers, and the move to another application with its missing-groups question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MissingGroupsFixture.h"
#include "ListText.h"
#include "installation/units/output/TDimoraTwelveChannelUnit.h"
#include "kel_common/Kel_Exception.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TQaldoWorkSpace.h"

using namespace ztest;

// A channel that counts the runs of its group hook.
class TCountingOutputChannel : public TOutputChannel {
  KEL_CLASS(TCountingOutputChannel, TOutputChannel)
 public:
  using inherited::inherited;
  // Starts at 0 and is never reset, so the tests compare running totals.
  int Runs = 0;

 protected:
  // The inherited hook is not called, so a group change on this channel has no effect here beyond
  // the count.
  void GroupChanged() override { ++Runs; }
};

namespace {

// The tests build units in memory and work on them directly, without reading a unit. The helpers
// give a unit that is already reset, because a fresh one has no channels or scenes to index.
class DmxOutputUnitTest : public MissingGroupsTest {
 protected:
  // A DMX unit of the tier the firmware selects, reset: channels and scenes made.
  template <class T = TDimoraTwelveChannelUnit>
  T* AddDmx(const char* firmware = "1.9.02") {
    // The firmware decides which class is made, so a T that does not fit it gives null here and a
    // failed expectation.
    auto* unit = dynamic_cast<T*>(AddModel(UnitCodes::DmxDimmer12, firmware));
    EXPECT_NE(unit, nullptr) << firmware;
    if (unit) unit->ResetToDefaults();
    return unit;
  }
  // 1.9.03 is the lowest firmware in these tests that gives the logic model; 1.9.02 still gives
  // the plain one.
  TDimoraTwelveChannelLogicUnit* AddLogicDmx() {
    return AddDmx<TDimoraTwelveChannelLogicUnit>("1.9.03");
  }
  // The arguments come in the member order of TPresets, so a set and the expectation that checks
  // it read alike.
  static void SetPresets(TDimoraSceneOnOffChannel* entry, bool on, int32_t onLevel, bool off,
                         int32_t offLevel) {
    entry->SetPresetOnChannel(on);
    entry->SetPresetOnChannelLevel(onLevel);
    entry->SetPresetOffChannel(off);
    entry->SetPresetOffChannelLevel(offLevel);
  }
  // One channel's presets in one scene, as a value that can be compared whole. The member order
  // matters, since the expected values are written as plain lists.
  struct TPresets {
    bool on;
    int32_t onLevel;
    bool off;
    int32_t offLevel;
    bool operator==(const TPresets&) const = default;
  };
  static TPresets PresetsOf(TDimoraSceneOnOffChannel* entry) {
    return {entry->GetPresetOnChannel(), entry->GetPresetOnChannelLevel(),
            entry->GetPresetOffChannel(), entry->GetPresetOffChannelLevel()};
  }
};

TEST_F(DmxOutputUnitTest, GenericChannelAndLogicGroupTexts) {
  TDimoraTwelveChannelLogicUnit* unit = AddLogicDmx();
  TGOCLogicGroupCollection* logicGroups = unit->LogicGroups;
  ASSERT_EQ(logicGroups->GetCount(), 1);
  EXPECT_EQ(logicGroups->LogicGroupAt(0)->LogicAttributes->GetCount(), 12);
  // After the reset the single logic group is on 255; the three places without a group are 0.
  EXPECT_EQ(logicGroups->GetLogicGroupAddressText(), "255 0 0 0 ");
  logicGroups->LogicGroupAt(0)->SetGroup(Group(Lighting, 9));
  EXPECT_EQ(logicGroups->GetLogicGroupAddressText(), "9 0 0 0 ");

  // Three attributes instead of twelve: the attribute text follows the number asked for, with no
  // padding.
  TGOCLogicGroup* three = logicGroups->AddLogicGroup(3);
  const bool flags[][2] = {{true, false}, {true, true}, {false, false}};
  for (int i = 0; i < 3; ++i) {
    three->LogicAttributes->AttributeAt(i)->SetUseLogic(flags[i][0]);
    three->LogicAttributes->AttributeAt(i)->SetLogicOR(flags[i][1]);
  }
  // Using logic counts 1 and OR counts 128, so the three flag pairs give 1, 1 + 128 = 129 and 0.
  EXPECT_EQ(three->LogicAttributes->GetLogicAttributesText(), "1 129 0 ");
  logicGroups->Clear();
  // Even with no logic group left the text keeps its four places, unlike the channel texts below,
  // which become empty.
  EXPECT_EQ(logicGroups->GetLogicGroupAddressText(), "0 0 0 0 ");

  EXPECT_EQ(unit->Channels->GetGroupAddressText(), Times(12, "255"));
  TGOCChannel* channel = unit->ChannelAt(0);
  // Levels are held to 0 to 255: 256 becomes 255 and -3 becomes 0. The pair with 40 has to stay
  // last, because the power-up text further down expects 40 for channel 0.
  for (auto [set, stored] : {std::pair{256, 255}, {-3, 0}, {40, 40}}) {
    channel->SetLightLevelOnPowerUp(set);
    EXPECT_EQ(channel->GetLightLevelOnPowerUp(), stored) << set;
  }
  channel->SetGroup(Group(Lighting, 7));
  EXPECT_EQ(unit->Channels->GetGroupAddressText(), "7 " + Times(11, "255"));
  EXPECT_EQ(unit->Channels->GetLightLevelOnPowerUpText(), "40 " + Times(11, "0"));
  unit->Channels->Clear();
  EXPECT_EQ(unit->Channels->GetGroupAddressText(), "");
  EXPECT_EQ(unit->Channels->GetLightLevelOnPowerUpText(), "");
}

TEST_F(DmxOutputUnitTest, AGroupChangeRunsTheChannelHookOnce) {
  TDimoraTwelveChannelUnit* unit = AddDmx();
  // This channel stands alone, outside the unit's list, and borrows only the unit's workspace.
  // Naming TCustomKeshObject picks that class's GetWorkSpace, whatever the unit's own classes
  // declare under the name.
  TOwned<TCountingOutputChannel> channel(
      New<TCountingOutputChannel>(unit->TCustomKeshObject::GetWorkSpace()));
  channel->SetGroup(Group(Lighting, 3));
  EXPECT_EQ(channel->Runs, 1);
  channel->SetGroup(Group(Lighting, 4));
  EXPECT_EQ(channel->Runs, 2);
}

TEST_F(DmxOutputUnitTest, ChannelSettingsAndTheirTexts) {
  TDimoraTwelveChannelUnit* unit = AddDmx();
  TDimoraChannel* channel = unit->ChannelAt(0);
  EXPECT_EQ(channel->GetMaxChannelVoltage(), 255);
  EXPECT_EQ(channel->GetChannelDimmerCurve(), bdcLite1);
  // Zero is not kept as a maximum: the channel still reads 255 afterwards.
  channel->SetMaxChannelVoltage(0);
  EXPECT_EQ(channel->GetMaxChannelVoltage(), 255);
  channel->SetMaxChannelVoltage(100);
  EXPECT_EQ(unit->Channels->GetMaxVoltageText(), "100 " + Times(11, "255"));
  channel->SetDMXPatchInfo(513);
  // Two bytes for each channel, high byte first: 513 is 2 * 256 + 1, and the other eleven channels
  // give 22 zeros.
  EXPECT_EQ(unit->Channels->GetPatchText(), "2 1 " + Times(22, "0"));
  // The curves are numbered 0 to 5, so 6 is the first value refused, and by an exception, not by
  // clamping.
  EXPECT_THROW(channel->SetChannelDimmerCurve(6), Exception);

  channel->SetChannelDimmerCurve(bdcNonDim);
  unit->ChannelAt(1)->SetChannelDimmerCurve(bdcLite2);
  unit->ChannelAt(11)->SetZarnDMXSwitchOverFadeTime(bft17min);
  // A byte holds two channels, the odd one in the high half. Channel 0 with curve 3 and channel 1
  // with curve 1 give $13.
  EXPECT_EQ(unit->Channels->GetDimmerCurveText(), "$13 $00 $00 $00 $00 $00 ");
  // Channel 11 is odd, so its fade of 17 min, number 15, fills the high half of the last byte:
  // $F0.
  EXPECT_EQ(unit->Channels->GetZarnToDmxFadeText(), "$00 $00 $00 $00 $00 $F0 ");
  // An odd last channel is not written.
  unit->Channels->Delete(11);
  // Eleven channels make five full pairs, 0 to 9. Channel 10 has lost its partner, so the sixth
  // byte is gone.
  EXPECT_EQ(unit->Channels->GetZarnToDmxFadeText(), "$00 $00 $00 $00 $00 ");

  EXPECT_EQ(channel->ChannelDimmerCurve->GetAsString(), "Non Dim");
  const std::vector<std::string> curves = {"Lite 1",  "Lite 2",  "Lite 3",
                                           "Non Dim", "Lin RMS", "1:1"};
  // The place in the list is the stored curve number, so the order of the names is part of what is
  // checked.
  for (int i = 0; i < static_cast<int>(curves.size()); ++i) {
    channel->SetChannelDimmerCurve(i);
    EXPECT_EQ(channel->ChannelDimmerCurve->GetAsString(), curves[i]);
  }
  const std::vector<std::string> fades = {
      "Instantaneous", "4 s",   "8 s",   "12 s",  "20 s",  "30 s",   "40 s",   "1 min",
      "1.5 min",       "2 min", "3 min", "5 min", "7 min", "10 min", "15 min", "17 min"};
  // Sixteen fade times, numbered 0 to 15, are just what half a byte can hold in the packed fade
  // text.
  for (int i = 0; i < static_cast<int>(fades.size()); ++i) {
    channel->SetDMXZarnSwitchOverFadeTime(i);
    EXPECT_EQ(channel->DMXZarnSwitchOverFadeTime->GetAsString(), fades[i]);
  }
}

TEST_F(DmxOutputUnitTest, ChannelsOnOneGroupShareTheirScenePresets) {
  TDimoraTwelveChannelUnit* unit = AddDmx();
  ASSERT_EQ(unit->Scenes->GetCount(), 33);
  // Channel 2 takes its group before the presets are set, so that its own group change cannot
  // alter them.
  unit->ChannelAt(2)->SetGroup(Group(Lighting, 12));
  for (int s = 0; s < 33; ++s) {
    // The values differ from scene to scene, so presets taken from the wrong scene would show.
    SetPresets(unit->SceneAt(s)->EntryAt(1), true, s + 1, s % 2 == 0, 2 * s);
    SetPresets(unit->SceneAt(s)->EntryAt(2), false, 200, true, 99);
  }
  unit->ChannelAt(1)->SetGroup(Group(Lighting, 12));
  for (int s = 0; s < 33; ++s)
    EXPECT_EQ(PresetsOf(unit->SceneAt(s)->EntryAt(2)), PresetsOf(unit->SceneAt(s)->EntryAt(1)))
        << s;
  // The loop shows that the two channels agree; this shows whose presets won. In scene 4 channel 1
  // was given on level 4 + 1 = 5 and off level 2 * 4 = 8, and channel 2 now has these in place of
  // its 200 and 99.
  EXPECT_EQ(PresetsOf(unit->SceneAt(4)->EntryAt(2)), (TPresets{true, 5, true, 8}));
  // Group 255 shares nothing.
  SetPresets(unit->SceneAt(0)->EntryAt(5), true, 70, false, 0);
  // Channel 5 was on no group in use before, so this is no going out of use and its on flag stays
  // set.
  unit->ChannelAt(5)->SetGroup(Group(Lighting, 255));
  unit->ChannelAt(6)->SetGroup(Group(Lighting, 255));
  EXPECT_EQ(PresetsOf(unit->SceneAt(0)->EntryAt(5)), (TPresets{true, 70, false, 0}));
}

TEST_F(DmxOutputUnitTest, AChannelComingIntoOrGoingOutOfUseSwitchesItsPresets) {
  TDimoraTwelveChannelUnit* unit = AddDmx();
  TDimoraChannel* channel = unit->ChannelAt(3);
  // Puts the channel out of use before the presets are set, so that the change to group 4 below is
  // a coming into use.
  channel->SetGroup(Group(Lighting, 255));
  TDimoraScene* withOff = unit->SceneAt(0);
  TDimoraScene* withoutOff = unit->SceneAt(1);
  withOff->SetScenePresetMode(true);
  SetPresets(withOff->EntryAt(3), false, 100, false, 0);
  SetPresets(withoutOff->EntryAt(3), false, 0, true, 50);
  channel->SetGroup(Group(Lighting, 4));
  // Coming into use switches on the presets that have a level: on level 100 sets the on flag,
  // while off level 0 leaves the off flag clear although this scene uses off presets.
  EXPECT_EQ(PresetsOf(withOff->EntryAt(3)), (TPresets{true, 100, false, 0}));
  // No on level, and off presets unused: nothing changes.
  EXPECT_EQ(PresetsOf(withoutOff->EntryAt(3)), (TPresets{false, 0, true, 50}));

  withOff->EntryAt(3)->SetPresetOffChannel(true);
  channel->SetGroup(Group(Lighting, 255));
  // Going out of use clears both flags but keeps the levels, so the on level of 100 is there when
  // the channel is used again.
  EXPECT_EQ(PresetsOf(withOff->EntryAt(3)), (TPresets{false, 100, false, 0}));
  // This scene does not use off presets, so its off flag survives the change.
  EXPECT_EQ(PresetsOf(withoutOff->EntryAt(3)), (TPresets{false, 0, true, 50}));
  // From one group in use to another: nothing changes.
  channel->SetGroup(Group(Lighting, 5));
  // Coming into use on group 5 has set the on flag again because of its level of 100. It is
  // cleared by hand so that the move to group 6 would show if it set the flag once more.
  withOff->EntryAt(3)->SetPresetOnChannel(false);
  channel->SetGroup(Group(Lighting, 6));
  EXPECT_FALSE(withOff->EntryAt(3)->GetPresetOnChannel());
}

TEST_F(DmxOutputUnitTest, ScenesOfferTheTriggerGroupsAndARecallGroupChangeClearsTheLevel) {
  // Both trigger groups are made before the unit, so they are already there when the reset makes
  // the scenes.
  TZarnGroup* two = Group(TriggerControl, 2);
  TZarnGroup* nine = Group(TriggerControl, 9);
  TDimoraTwelveChannelUnit* unit = AddDmx();
  TDimoraScene* scene = unit->SceneAt(32);
  EXPECT_EQ(scene->SceneIndex, 32);
  ASSERT_EQ(scene->SceneOnOffChannels->GetCount(), 12);
  ASSERT_EQ(scene->ZarnRecallGroups->GetCount(), 2);
  EXPECT_EQ(scene->ZarnRecallGroups->GetItem(0), two);
  EXPECT_EQ(scene->ZarnRecallGroups->GetItem(1), nine);
  scene->SetZarnRecallGroup(two);
  scene->SetZarnRecallLevel(two->Levels->GetLevel(4, true, true));
  // The level belongs to group 2 and would mean nothing under group 9, so changing the group drops
  // it.
  scene->SetZarnRecallGroup(nine);
  EXPECT_EQ(scene->GetZarnRecallLevel(), nullptr);
}

TEST_F(DmxOutputUnitTest, TheFirmwareChoosesTheTier) {
  struct {
    const char* firmware;
    const char* className;
    bool logic;
  } cases[] = {{"0", "TDimoraTwelveChannelUnit", false},
               {"1.9.02", "TDimoraTwelveChannelUnit", false},
               {"1.9.03", "TDimoraTwelveChannelLogicUnit", true},
               {"9", "TDimoraTwelveChannelLogicUnit", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firmware);
    // AddDmx is not used here because it resets the unit, and the state before the first reset is
    // checked too. TDimoraUnit serves as the type for both models.
    auto* unit = dynamic_cast<TDimoraUnit*>(AddModel(UnitCodes::DmxDimmer12, c.firmware));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->ClassName(), c.className);
    // Nothing before the first reset.
    EXPECT_EQ(unit->Channels->GetCount(), 0);
    EXPECT_EQ(unit->GetNetworkAddress(), 255);
    EXPECT_EQ(unit->GetGOCUnitAddress(), 255);
    EXPECT_TRUE(unit->SupportsLearn());
    unit->ResetToDefaults();
    EXPECT_EQ(unit->Channels->GetCount(), 12);
    EXPECT_EQ(unit->Scenes->GetCount(), 33);
    EXPECT_EQ(unit->GetLogicGroups() != nullptr, c.logic);
    // The agent is chosen by the unit's class, so the tier picked from the firmware also decides
    // the agent. The test owns the agent and frees it at the end of each case.
    TOwned<TKeshAgent> agent(QaldoAgentFactory()->CreateAgentFor(unit->ClassType()));
    ASSERT_NE(agent.get(), nullptr);
    EXPECT_EQ(agent->ClassName(),
              c.logic ? "TDimoraTwelveChannelLogicQaldoAgent" : "TDimoraTwelveChannelQaldoAgent");
  }
}

// The unit's address and burden are TZarnUnit's: the model's own values of those names never
// replace them.
TEST_F(DmxOutputUnitTest, TheUnitKeepsItsAddressAndBurdenThroughItsXml) {
  TDimoraTwelveChannelLogicUnit* unit = AddLogicDmx();
  unit->SetUnitAddress(13);
  unit->SetBurden(true);
  unit->ChannelAt(1)->SetDMXPatchInfo(300);
  unit->SceneAt(3)->EntryAt(2)->SetPresetOnChannelLevel(77);
  unit->LogicGroups->LogicGroupAt(0)->LogicAttributes->AttributeAt(5)->SetLogicOR(true);
  TZarnGroup* recall = Group(TriggerControl, 6);
  TLevel* level = recall->Levels->GetLevel(3, true, true);
  // The group has to be set before the level, because changing the recall group clears the level.
  unit->SceneAt(3)->SetZarnRecallGroup(recall);
  unit->SceneAt(3)->SetZarnRecallLevel(level);
  const std::string xml = unit->GetXML();
  auto* copy =
      dynamic_cast<TDimoraTwelveChannelLogicUnit*>(AddModel(UnitCodes::DmxDimmer12, "1.9.03"));
  ASSERT_NE(copy, nullptr);
  // The copy was never reset, so the channels, scenes and logic group counted below come from the
  // XML.
  copy->LoadFromXMLText(xml);
  EXPECT_EQ(copy->GetUnitAddress(), 13);
  EXPECT_TRUE(copy->GetBurden());
  ASSERT_EQ(copy->Channels->GetCount(), 12);
  EXPECT_EQ(copy->ChannelAt(1)->GetDMXPatchInfo(), 300);
  ASSERT_EQ(copy->Scenes->GetCount(), 33);
  ASSERT_EQ(copy->SceneAt(3)->SceneOnOffChannels->GetCount(), 12);
  EXPECT_EQ(copy->SceneAt(3)->EntryAt(2)->GetPresetOnChannelLevel(), 77);
  // Pointers are compared: the loaded scene must refer to the project's own group and level, not
  // to new ones with the same numbers.
  EXPECT_EQ(copy->SceneAt(3)->GetZarnRecallGroup(), recall);
  EXPECT_EQ(copy->SceneAt(3)->GetZarnRecallLevel(), level);
  ASSERT_EQ(copy->LogicGroups->GetCount(), 1);
  ASSERT_EQ(copy->LogicGroups->LogicGroupAt(0)->LogicAttributes->GetCount(), 12);
  EXPECT_TRUE(copy->LogicGroups->LogicGroupAt(0)->LogicAttributes->AttributeAt(5)->GetLogicOR());
}

// A logic unit on lighting, channel 0 on group 1, channel 1 on 2, the others and the logic
// group on 255 (where joining lighting put them).
TEST_F(DmxOutputUnitTest, MovingAsksOnceAndCreatesTheMissingGroupsOnYes) {
  TDimoraTwelveChannelLogicUnit* unit = AddLogicDmx();
  // Lighting needs its group 255 before the unit joins, since the unit's groups are put there; no
  // question may come up at this stage.
  Group(Lighting, 255);
  unit->SetApplication(Lighting);
  unit->ChannelAt(0)->SetGroup(Group(Lighting, 1));
  unit->ChannelAt(1)->SetGroup(Group(Lighting, 2));
  EXPECT_TRUE(Questions.empty());
  // Thirteen numbers: the twelve channels and the logic group.
  std::vector<int32_t> expected(13, 255);
  expected[0] = 1;
  expected[1] = 2;
  EXPECT_EQ(GroupNumbers(unit, Lighting), expected);

  // The target has groups 1 and 255 but lacks 2, so channel 1 is what brings up the question.
  TZarnApplication* target = GroupApplication(57, {1, 255});
  unit->SetApplication(target);
  EXPECT_EQ(Questions, std::vector<int32_t>{MissingGroupsMessage});
  EXPECT_EQ(GroupNumbers(unit, target), expected);
  EXPECT_TRUE(unit->MissingGroupsAnswered);
  // This application lacks both 1 and 2, but the earlier yes still holds, so the number of
  // questions stays at one. The reset below forgets that answer.
  unit->SetApplication(GroupApplication(58, {255}));
  EXPECT_EQ(Questions.size(), 1u);
  unit->ResetToDefaults();
  EXPECT_FALSE(unit->MissingGroupsAnswered);
}

TEST_F(DmxOutputUnitTest, AnsweringNoLeavesTheMissingWithoutGroupAndAsksAgain) {
  // Answers no to the missing-groups question.
  Answer = 2;
  TDimoraTwelveChannelLogicUnit* unit = AddLogicDmx();
  Group(Lighting, 255);
  unit->SetApplication(Lighting);
  unit->ChannelAt(0)->SetGroup(Group(Lighting, 1));
  unit->ChannelAt(1)->SetGroup(Group(Lighting, 2));
  TZarnApplication* target = GroupApplication(57, {1, 255});
  unit->SetApplication(target);
  std::vector<int32_t> expected(13, 255);
  expected[0] = 1;
  // Group 2 was not created, so channel 1 is left without a group, which is listed as -1.
  expected[1] = -1;
  EXPECT_EQ(GroupNumbers(unit, target), expected);
  EXPECT_FALSE(unit->MissingGroupsAnswered);
  // A no is not remembered: group 1 of channel 0 is missing here, so the question comes a second
  // time.
  unit->SetApplication(GroupApplication(59, {255}));
  EXPECT_EQ(Questions, (std::vector<int32_t>{MissingGroupsMessage, MissingGroupsMessage}));

  // The unused application puts every group on its 255 without a question, the area group
  // untouched.
  unit->SetApplication(Unused);
  EXPECT_EQ(Questions.size(), 2u);
  EXPECT_EQ(GroupNumbers(unit, Unused), std::vector<int32_t>(13, 255));
  EXPECT_EQ(unit->GetAreaGroup(), nullptr);
}

TEST_F(DmxOutputUnitTest, NoGroupMovesWhileAReadFillsTheUnit) {
  TDimoraTwelveChannelLogicUnit* unit = AddLogicDmx();
  Group(Lighting, 255);
  unit->SetApplication(Lighting);
  unit->ChannelAt(0)->SetGroup(Group(Lighting, 1));
  ASSERT_TRUE(Questions.empty());
  // The target has no groups at all, so outside an update a move there would have to ask.
  TZarnApplication* target = GroupApplication(57, {});
  unit->BeginUpdate();
  // Between BeginUpdate and EndUpdate neither move may touch the groups: not the one that would
  // put them on 255, nor the one that would ask.
  unit->SetApplication(Unused);
  unit->SetApplication(target);
  unit->EndUpdate();
  EXPECT_TRUE(Questions.empty());
  // Checked after EndUpdate, so this also shows that the held-back moves are not made up for at
  // the end: channel 0 is still on the lighting group.
  EXPECT_EQ(unit->ChannelAt(0)->GetGroup(), Group(Lighting, 1));
  EXPECT_EQ(target->Groups->GetCount(), 0);
}

}  // namespace
