// The DIN-rail output models on the in-memory bus: new channels and logic groups, the clamping
// setters, channels that share a group, the move to another application with its missing-
// groups question, the model table with its codes, slots, compatibility and agents, the
// universal dimmer's error settings and the marshalling box's emergency channel.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "MissingGroupsFixture.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/units/output/TDinRailModels.h"
#include "installation/units/output/TMarshallingBoxUnit.h"
#include "installation/units/output/TUniversalDimmerUnit.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Look.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TQaldoWorkSpace.h"

using namespace ztest;

namespace {

// The base fixture supplies the applications, records the missing-groups questions in Questions
// and the saved groups in GroupSaveLog, and replies with Answer. The tests move units between
// applications and check where their groups end up.
class DinRailOutputUnitTest : public MissingGroupsTest {
 protected:
  // A model of another type fails the test with its code and yields null; the tests use the result
  // unchecked, so T must fit the code.
  template <class T = TZarnDimmerUnit>
  T* Add(const char* code) {
    auto* unit = dynamic_cast<T*>(AddModel(code));
    EXPECT_NE(unit, nullptr) << code;
    return unit;
  }
  // A four-channel dimmer on lighting, its channels on groups 1, 2 and 255, logic group 1 on
  // group 1; the others landed on 255 when the unit joined lighting.
  TZarnDimmerUnit* AddGroupedDimmer() {
    TZarnDimmerUnit* unit = Add(UnitCodes::DinRailDimmer4);
    // Called for its effect alone: lighting must have its group 255 before the unit joins, so that
    // the empty slots can land there without a question. The check on Questions below holds this
    // setup to that.
    Group(Lighting, 255);
    unit->SetApplication(Lighting);
    unit->ChannelAt(0)->SetGroup(Group(Lighting, 1));
    unit->ChannelAt(1)->SetGroup(Group(Lighting, 2));
    unit->ChannelAt(2)->SetGroup(Group(Lighting, 255));
    unit->LogicGroupAt(0)->SetGroup(Group(Lighting, 1));
    EXPECT_TRUE(Questions.empty());
    ClearRequests();
    return unit;
  }
};

TEST_F(DinRailOutputUnitTest, ANewDimmerHasDefaultChannelsAndClampsItsLevels) {
  TZarnDimmerUnit* unit = Add(UnitCodes::DinRailDimmer4);
  EXPECT_EQ(unit->ClassName(), "TDinRailDimmerUnit4");
  ASSERT_EQ(unit->Channels->GetCount(), 4);
  ASSERT_EQ(unit->LogicGroups->GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    TDimmerChannel* channel = unit->ChannelAt(i);
    EXPECT_EQ(channel->GetMinDimmingLevel(), 0);
    EXPECT_EQ(channel->GetMaxDimmingLevel(), 255);
    EXPECT_EQ(channel->GetLightLevel(), 0);
    EXPECT_FALSE(channel->GetRestrike());
    // A new channel has no group at all, which is not the same as group 255; it gets 255 only when
    // the unit joins an application.
    EXPECT_EQ(channel->GetGroup(), nullptr);
    EXPECT_EQ(unit->LogicGroupAt(i)->GetGroup(), nullptr);
  }
  EXPECT_TRUE(unit->SupportsLearn());
  EXPECT_EQ(unit->GetNetworkAddress(), 255);
  EXPECT_EQ(unit->GetDinRailUnitAddress(), 255);

  TDimmerChannel* channel = unit->ChannelAt(0);
  // The cases run in this order on the same channel. After -1 both limits are 0, and the next
  // round sets the minimum to 128 while the maximum is still 0. It must be stored as 128, so the
  // setters hold a value to 0 to 255 but do not hold the minimum against the maximum.
  struct {
    int32_t set, stored;
  } cases[] = {{300, 255}, {-1, 0}, {128, 128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    channel->SetLightLevel(c.set);
    channel->SetMinDimmingLevel(c.set);
    channel->SetMaxDimmingLevel(c.set);
    unit->SetNetworkAddress(c.set);
    EXPECT_EQ(channel->GetLightLevel(), c.stored);
    EXPECT_EQ(channel->GetMinDimmingLevel(), c.stored);
    EXPECT_EQ(channel->GetMaxDimmingLevel(), c.stored);
    EXPECT_EQ(unit->GetNetworkAddress(), c.stored);
  }
  // A logic group's level is not held to a byte.
  unit->LogicGroupAt(0)->SetLightLevel(300);
  EXPECT_EQ(unit->LogicGroupAt(0)->GetLightLevel(), 300);
}

TEST_F(DinRailOutputUnitTest, AChannelJoiningAGroupTakesTheValuesUsedOnIt) {
  TZarnDimmerUnit* unit = Add(UnitCodes::DinRailDimmer4);
  TZarnGroup* five = Group(Lighting, 5);
  // These are the three values a channel takes over when it joins a group that other channels
  // already use.
  auto setValues = [](TDimmerChannel* channel, int32_t level, int32_t delay, bool store) {
    channel->SetLightLevel(level);
    channel->SetPowerUpDelay(delay);
    channel->SetLevelStoreEnable(store);
  };
  unit->ChannelAt(0)->SetGroup(five);
  setValues(unit->ChannelAt(0), 10, 3, true);
  unit->ChannelAt(2)->SetGroup(five);
  EXPECT_EQ(unit->ChannelAt(2)->GetLightLevel(), 10);
  setValues(unit->ChannelAt(2), 20, 4, false);
  // Channel 1 gets values that differ from both channels on the group, so that taking over shows.
  // On joining it finds channel 0 with 10, 3, true and channel 2 with 20, 4, false, and ends with
  // those of channel 2.
  setValues(unit->ChannelAt(1), 99, 9, true);
  unit->ChannelAt(1)->SetGroup(five);
  // The last other channel on the group in collection order wins.
  EXPECT_EQ(unit->ChannelAt(1)->GetLightLevel(), 20);
  EXPECT_EQ(unit->ChannelAt(1)->GetPowerUpDelay(), 4);
  EXPECT_FALSE(unit->ChannelAt(1)->GetLevelStoreEnable());
  // Alone on its group a channel keeps its own.
  setValues(unit->ChannelAt(3), 77, 7, true);
  // Group 6 has no other channel, so there is nothing to take over and the 77 set before joining
  // stays.
  unit->ChannelAt(3)->SetGroup(Group(Lighting, 6));
  EXPECT_EQ(unit->ChannelAt(3)->GetLightLevel(), 77);
}

TEST_F(DinRailOutputUnitTest, MovingAskedOnceCreatesTheMissingGroupsOnYes) {
  TZarnDimmerUnit* unit = AddGroupedDimmer();
  // Application 57 has groups 1 and 255 but lacks 2, so channel 1 is the one slot whose group is
  // missing.
  TZarnApplication* target = GroupApplication(57, {1, 255});
  ClearRequests();
  unit->SetApplication(target);
  EXPECT_EQ(Questions, std::vector<int32_t>{MissingGroupsMessage});
  // The numbers are the four channels followed by the four logic groups. Group 2 was made in the
  // target, and it is the only one saved, as "57/2": the groups that were there are used as they
  // are.
  EXPECT_EQ(GroupNumbers(unit, target), (std::vector<int32_t>{1, 2, 255, 255, 1, 255, 255, 255}));
  EXPECT_EQ(GroupSaveLog, std::vector<std::string>{"57/2"});
  EXPECT_TRUE(unit->MissingGroupsAnswered);

  // Answered Yes: the next move makes what is missing without asking.
  TZarnApplication* next = GroupApplication(58, {255});
  unit->SetApplication(next);
  EXPECT_EQ(Questions.size(), 1u);
  EXPECT_EQ(GroupNumbers(unit, next), (std::vector<int32_t>{1, 2, 255, 255, 1, 255, 255, 255}));
  // Until the unit is reset.
  unit->ResetToDefaults();
  EXPECT_FALSE(unit->MissingGroupsAnswered);
}

TEST_F(DinRailOutputUnitTest, AnsweringNoLeavesTheMissingWithoutGroupAndAsksAgain) {
  // 2 is the answer No. It has to be set before the move, since the question is answered while
  // SetApplication runs.
  Answer = 2;
  TZarnDimmerUnit* unit = AddGroupedDimmer();
  TZarnApplication* target = GroupApplication(57, {1, 255});
  unit->SetApplication(target);
  // Only channel 1 loses its group, shown as -1; slots whose group exists in the target move as
  // usual. A No is not remembered, unlike a Yes.
  EXPECT_EQ(GroupNumbers(unit, target), (std::vector<int32_t>{1, -1, 255, 255, 1, 255, 255, 255}));
  EXPECT_TRUE(GroupSaveLog.empty());
  EXPECT_FALSE(unit->MissingGroupsAnswered);
  // Channel 1 has no group left to miss, but application 59 lacks group 1 of channel 0 and of the
  // first logic group, so the question comes again.
  unit->SetApplication(GroupApplication(59, {255}));
  EXPECT_EQ(Questions, (std::vector<int32_t>{MissingGroupsMessage, MissingGroupsMessage}));
}

// Read while the units are only shown, a dimmer that names an application the project lacks,
// or one that lacks its groups, keeps its groups by their numbers: nothing is asked (an answer
// No would empty the unit's slots, a Yes could make nothing) and nothing is made.
TEST_F(DinRailOutputUnitTest, ReadInALookKeepsItsGroupsByNumberUnasked) {
  // With No as the answer a question asked by mistake would also show in the slots, as -1 in place
  // of 1 and 2.
  Answer = 2;
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "an application the project lacks" : "an application lacking the groups");
    Questions.clear();
    TZarnDimmerUnit* unit = AddGroupedDimmer();
    TZarnApplication* target = held ? nullptr : GroupApplication(58, {255});
    {
      // The look covers the lookup and the move. ApplicationOrHeld is called inside it and
      // supplies an application 57 although the project has none; the other round uses a real
      // application 58 that has group 255 alone.
      TLook look("the units shown");
      if (held) target = Network->ApplicationOrHeld(57);
      unit->SetApplication(target);
    }
    EXPECT_TRUE(Questions.empty());
    std::vector<int32_t> numbers;
    TMissingGroupsFollower* follower = unit;
    // The numbers are taken straight from the unit's group references, channels first and then
    // logic groups, with -1 for a slot without a group.
    for (TObjectReferenceAttribute* reference : follower->GroupReferences()) {
      auto* group = dynamic_cast<TZarnGroup*>(reference->GetObject());
      numbers.push_back(group ? group->GetAddress() : -1);
    }
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 255, 255, 1, 255, 255, 255}));
    EXPECT_TRUE(GroupSaveLog.empty()) << ::testing::PrintToString(GroupSaveLog);
    // The installer's own move asks as before.
    EXPECT_FALSE(unit->MissingGroupsAnswered);
  }
}

TEST_F(DinRailOutputUnitTest, AnApplicationWithoutUserGroupsPutsEverythingOnGroup255) {
  // Groups 1 and 2 are missing in both applications, yet there is no question and nothing is made:
  // channels and logic groups all go to 255. The area group differs: with 208 it stays lighting's
  // group 7, with 255 it becomes that application's own group 255.
  for (int32_t number : {208, 255}) {
    SCOPED_TRACE(number);
    TZarnDimmerUnit* unit = AddGroupedDimmer();
    TZarnGroup* area = Group(Lighting, 7);
    unit->SetAreaGroup(area);
    TZarnApplication* target = Network->Applications->GetApplication(number, true);
    unit->SetApplication(target);
    EXPECT_TRUE(Questions.empty());
    EXPECT_EQ(GroupNumbers(unit, target), std::vector<int32_t>(8, 255));
    // Only the unused application takes the area group along.
    EXPECT_EQ(unit->GetAreaGroup(),
              number == 255 ? target->Groups->GetGroupByNumber(255, false) : area);
  }
}

TEST_F(DinRailOutputUnitTest, NoGroupMovesWhileAReadFillsTheUnit) {
  TZarnDimmerUnit* unit = AddGroupedDimmer();
  TZarnApplication* target = GroupApplication(57, {});
  // Between BeginUpdate and EndUpdate a change of application leaves the groups alone, as a read
  // sets them itself. EndUpdate does not make up for the skipped move: the slots still point to
  // lighting's groups, and the passage through the unused application has not given the unit an
  // area group.
  unit->BeginUpdate();
  unit->SetApplication(Unused);
  unit->SetApplication(target);
  unit->EndUpdate();
  EXPECT_TRUE(Questions.empty());
  EXPECT_EQ(GroupNumbers(unit, Lighting), (std::vector<int32_t>{1, 2, 255, 255, 1, 255, 255, 255}));
  EXPECT_EQ(unit->GetAreaGroup(), nullptr);
  EXPECT_EQ(target->Groups->GetCount(), 0);
  EXPECT_TRUE(GroupSaveLog.empty());

  // A read that set the groups in another application: moving back takes them back.
  unit->BeginUpdate();
  unit->SetApplication(target);
  unit->ChannelAt(0)->SetGroup(Group(target, 1));
  unit->EndUpdate();
  unit->SetApplication(Lighting);
  EXPECT_EQ(unit->ChannelAt(0)->GetGroup(), Group(Lighting, 1));
}

// The unit's address is TZarnUnit's: the model's own value of that name never replaces it.
TEST_F(DinRailOutputUnitTest, TheUnitKeepsItsAddressThroughItsXml) {
  struct {
    const char* code;
    int channels;
  } cases[] = {{UnitCodes::DinRailRelay12, 12}, {UnitCodes::UniversalDimmer4, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    TZarnDimmerUnit* unit = Add(c.code);
    unit->SetUnitAddress(13);
    unit->ChannelAt(1)->SetLightLevel(40);
    const std::string xml = unit->GetXML();
    // The copy already has its full set of channels when the XML is loaded. The count below shows
    // that loading fills them and does not add a second set, which would give 24 for the
    // twelve-channel relay.
    TZarnDimmerUnit* copy = Add(c.code);
    copy->LoadFromXMLText(xml);
    EXPECT_EQ(copy->GetUnitAddress(), 13);
    ASSERT_EQ(copy->Channels->GetCount(), c.channels);
    EXPECT_EQ(copy->ChannelAt(1)->GetLightLevel(), 40);
  }
}

// One row is what a model must report about itself; the class test and the compatibility test both
// run over the table, so a new model needs a row here.
struct TModelRow {
  const char* code;
  const char* className;
  // The letters must stand in the order in which FlagsOf appends them, R S M D P U A, because the
  // texts are compared whole: a DSI marshalling box is "MD" and never "DM".
  int channels;
  // R relay, S standard relay, M marshalling box, D DSI, P professional, U universal, A analogue.
  const char* flags;
  bool standardChannels;
  const char* agent;
};

const TModelRow DinRailModels[] = {
    {UnitCodes::UniversalDimmer4, "TUniversalDimmerUnit4", 4, "U", true,
     "TUniversalDimmerQaldoAgent"},
    {UnitCodes::DinRailDimmer4, "TDinRailDimmerUnit4", 4, "", true, "TDinRailOutputQaldoAgent"},
    {UnitCodes::DinRailDimmer4Twin, "TDinRailDimmerUnit4Twin", 4, "", true,
     "TDinRailOutputQaldoAgent"},
    {UnitCodes::DinRailDimmer8, "TDinRailDimmerUnit8", 8, "", true, "TDinRailOutputQaldoAgent"},
    {UnitCodes::DinRailDimmer8Twin, "TDinRailDimmerUnit8Twin", 8, "", true,
     "TDinRailOutputQaldoAgent"},
    {UnitCodes::DinRailAnalogue4, "TDinRailAnalogueUnit4", 4, "A", false,
     "TDinRailOutputQaldoAgent"},
    {UnitCodes::DinRailDsiDimmer8, "TDinRailDsiDimmerUnit8", 8, "D", true,
     "TDinRailOutputQaldoAgent"},
    {UnitCodes::ProfessionalDimmer1, "TProfessionalDimmerUnit1", 1, "P", true,
     "TDinRailOutputQaldoAgent"},
    {UnitCodes::ProfessionalDimmer2, "TProfessionalDimmerUnit2", 2, "P", true,
     "TDinRailOutputQaldoAgent"},
    {UnitCodes::ProfessionalDimmer4, "TProfessionalDimmerUnit4", 4, "P", true,
     "TDinRailOutputQaldoAgent"},
    {UnitCodes::DinRailRelay4, "TDinRailRelayUnit4", 4, "RS", true, "TDinRailOutputQaldoAgent"},
    {UnitCodes::DinRailRelay8, "TDinRailRelayUnit8", 8, "RS", true, "TMarshallingBoxQaldoAgent"},
    {UnitCodes::DinRailRelay8Extra, "TDinRailRelayUnit8Extra", 9, "RS", true,
     "TMarshallingBoxQaldoAgent"},
    {UnitCodes::DinRailRelay8Linear, "TDinRailRelayUnit8Linear", 8, "RS", true,
     "TDinRailOutputQaldoAgent"},
    {UnitCodes::DinRailRelay12, "TDinRailRelayUnit12", 12, "RS", true, "TDinRailOutputQaldoAgent"},
    {UnitCodes::DinRailRelay4Variant, "TDinRailRelayUnit4Variant", 4, "R", true,
     "TDinRailOutputQaldoAgent"},
    {UnitCodes::MarshallingBoxAnalogue, "TMarshallingBoxAnalogueUnit", 9, "M", false,
     "TMarshallingBoxQaldoAgent"},
    {UnitCodes::MarshallingBoxAnalogueB, "TMarshallingBoxAnalogueUnit", 9, "M", false,
     "TMarshallingBoxQaldoAgent"},
    {UnitCodes::MarshallingBoxDsi, "TMarshallingBoxDsiUnit", 9, "MD", false,
     "TMarshallingBoxQaldoAgent"},
    {UnitCodes::MarshallingBoxDsiB, "TMarshallingBoxDsiUnit", 9, "MD", false,
     "TMarshallingBoxQaldoAgent"},
    {UnitCodes::MarshallingBoxRelay, "TMarshallingBoxRelayUnit", 9, "RM", false,
     "TMarshallingBoxQaldoAgent"},
};

std::string FlagsOf(TZarnDimmerUnit* unit) {
  std::string flags;
  // Only the first pair spells out its type, and the bare braces after it take the same one. The
  // order of the pairs fixes the order of the letters in the table.
  for (auto [flag, letter] : {std::pair{unit->IsRelay, 'R'},
                              {unit->IsStandardRelay, 'S'},
                              {unit->IsMarshallingBox, 'M'},
                              {unit->IsDsi, 'D'},
                              {unit->IsProfessional, 'P'},
                              {unit->IsUniversal, 'U'},
                              {unit->IsAnalogue, 'A'}})
    if (flag) flags += letter;
  return flags;
}

std::set<int> SlotsOf(TZarnDimmerUnit* unit) {
  std::set<int> slots;
  // Slot 16 is included, one past the places 0 to 15, because the models with channel positions
  // report it as used; a loop ending at 15 would miss it.
  for (int slot = 0; slot <= 16; ++slot)
    if (unit->IsGroupSlotUsed(slot)) slots.insert(slot);
  return slots;
}

// Both ends belong to the range: Range(0, 7) gives eight slots.
std::set<int> Range(int from, int to) {
  std::set<int> slots;
  for (int slot = from; slot <= to; ++slot) slots.insert(slot);
  return slots;
}

TEST_F(DinRailOutputUnitTest, EveryModelIsBuiltUnderItsCodeForAnyFirmware) {
  for (const TModelRow& row : DinRailModels) {
    SCOPED_TRACE(row.code);
    // The factory must choose the class by the code alone, so a low, a high and an ordinary
    // firmware text all have to give the same one.
    for (const char* firmware : {"0", "9"}) {
      auto* unit = dynamic_cast<TZarnDimmerUnit*>(AddUnit(row.code, firmware));
      ASSERT_NE(unit, nullptr);
      EXPECT_EQ(unit->ClassName(), row.className);
    }
    auto* unit = dynamic_cast<TZarnDimmerUnit*>(AddUnit(row.code, "1.0"));
    EXPECT_EQ(unit->ChannelCount(), row.channels);
    EXPECT_EQ(unit->Channels->GetCount(), row.channels);
    EXPECT_EQ(unit->LogicGroupCount(), 4);
    EXPECT_EQ(FlagsOf(unit), row.flags);
    EXPECT_EQ(unit->HasStandardChannels(), row.standardChannels);
    // The agent is found through the unit's class, so two codes that share a class also share an
    // agent. The test owns the agent created here.
    TOwned<TKeshAgent> agent(QaldoAgentFactory()->CreateAgentFor(unit->ClassType()));
    ASSERT_NE(agent.get(), nullptr);
    EXPECT_EQ(agent->ClassName(), row.agent);
    // The flags are the model's after every reset.
    unit->ResetToDefaults();
    EXPECT_EQ(FlagsOf(unit), row.flags);
  }
}

TEST_F(DinRailOutputUnitTest, TheModelsUseTheirGroupSlots) {
  // Channels 0 to 3 use slots 1 to 4 and channels 4 to 7 use slots 7 to 10, with 0, 5 and 6 left
  // out; a ninth channel adds slot 11. These are the places the agent uses in "GroupAddress".
  std::set<int> positions = {1, 2, 3, 4, 7, 8, 9, 10, 16};
  std::set<int> positionsNine = positions;
  positionsNine.insert(11);
  struct {
    const char* code;
    std::set<int> slots;
  } cases[] = {
      {UnitCodes::DinRailRelay8, positions},
      {UnitCodes::DinRailRelay8Extra, positionsNine},
      {UnitCodes::MarshallingBoxRelay, positionsNine},
      {UnitCodes::DinRailRelay8Linear, Range(0, 7)},
      {UnitCodes::DinRailRelay12, Range(0, 11)},
      {UnitCodes::ProfessionalDimmer1, {0}},
      {UnitCodes::DinRailDimmer4, Range(0, 3)},
      {UnitCodes::MarshallingBoxDsi, Range(0, 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(SlotsOf(Add(c.code)), c.slots);
  }
}

TEST_F(DinRailOutputUnitTest, CompatibleModelsAreThoseTheirTableNames) {
  std::map<std::string, TZarnUnit*> units;
  for (const TModelRow& row : DinRailModels) units[row.code] = AddModel(row.code);
  // Collects the other codes that the given unit accepts. The relation has a direction, the asking
  // unit's table deciding, so it is only read from units[code] towards the others; the unit itself
  // is left out.
  auto compatible = [&](const std::string& code) {
    std::set<std::string> codes;
    for (auto& [otherCode, other] : units)
      if (otherCode != code && units[code]->IsSameModelAs(other)) codes.insert(otherCode);
    return codes;
  };
  using namespace UnitCodes;
  struct {
    const char* code;
    std::set<std::string> others;
  } cases[] = {
      {DinRailRelay4, {DinRailRelay8, DinRailRelay8Extra, DinRailRelay8Linear, DinRailRelay12}},
      {DinRailRelay8Extra, {DinRailRelay4, DinRailRelay8, DinRailRelay12, DinRailRelay8Linear}},
      {UniversalDimmer4, {DinRailDimmer8, DinRailDimmer8Twin, DinRailDimmer4, DinRailDimmer4Twin}},
      {DinRailDimmer4Twin, {DinRailDimmer8, DinRailDimmer8Twin, UniversalDimmer4}},
      {DinRailDimmer8, {DinRailDimmer4, DinRailDimmer4Twin, UniversalDimmer4, DinRailDimmer8Twin}},
      {DinRailRelay4Variant, {}},
      {DinRailAnalogue4, {}},
      // The analogue box has two codes: the inherited rule takes the exact type only.
      {MarshallingBoxAnalogue, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(compatible(c.code), c.others);
  }
  // Nothing counts the variant relay as its own model.
  for (auto& [code, unit] : units)
    EXPECT_FALSE(code != DinRailRelay4Variant && unit->IsSameModelAs(units[DinRailRelay4Variant]))
        << code;
}

TEST_F(DinRailOutputUnitTest, UniversalDimmerErrorReportingAndItsTriggerGroup) {
  auto* unit = Add<TUniversalDimmerUnit>(UnitCodes::UniversalDimmer4);
  EXPECT_EQ(unit->Channels->ClassName(), "TUniversalDimmerChannelCollection");
  ASSERT_NE(unit->UniversalChannelAt(0), nullptr);
  EXPECT_EQ(unit->UniversalChannelAt(0)->GetDimmingCurve(), cdcLighting);
  // Latching implies reporting; reporting off clears the latch.
  unit->SetErrorLatchReportOn(true);
  EXPECT_TRUE(unit->GetErrorReportOn());
  unit->SetErrorReportOn(false);
  EXPECT_FALSE(unit->GetErrorLatchReportOn());

  TZarnGroup* trigger = Group(TriggerControl, 9);
  // The group gets one level, 4, before it is chosen. The list of selectable levels is then the
  // placeholder at index 0 and this level at index 1, so its count is 2.
  TLevel* selector = trigger->Levels->GetLevel(4, true, true);
  unit->SetTriggerErrorGroup(trigger);
  ASSERT_EQ(unit->TriggerErrorGroupLevels->GetCount(), 2);
  EXPECT_EQ(unit->TriggerErrorGroupLevels->GetItem(0), unit->GetUnusedLevel());
  EXPECT_EQ(unit->TriggerErrorGroupLevels->GetItem(1), selector);
  EXPECT_EQ(unit->GetUnusedLevel()->GetTagName(), "<Unused>");
  EXPECT_EQ(unit->GetUnusedLevel()->GetAddress(), 255);
  // A real selector is chosen first, so that its return to the placeholder is a change that
  // clearing the group has to make.
  unit->SetTriggerErrorAcSel(selector);
  // Cleared to none, the list and both selectors keep the placeholder alone.
  unit->SetTriggerErrorGroup(nullptr);
  EXPECT_EQ(unit->TriggerErrorGroupLevels->GetCount(), 1);
  EXPECT_EQ(unit->GetTriggerErrorAcSel(), unit->GetUnusedLevel());
  EXPECT_EQ(unit->GetTriggerErrorClearAcSel(), unit->GetUnusedLevel());

  unit->ResizeChannels(2);
  EXPECT_EQ(unit->Channels->GetCount(), 2);
  // Growing past the model's own four channels is allowed, and the added ones must be universal
  // channels too, or UniversalChannelAt would give null.
  unit->ResizeChannels(5);
  EXPECT_NE(unit->UniversalChannelAt(4), nullptr);
}

TEST_F(DinRailOutputUnitTest, TheEmergencyLightingGroupMovesChannelNine) {
  for (const char* code : {UnitCodes::MarshallingBoxRelay, UnitCodes::MarshallingBoxAnalogue}) {
    SCOPED_TRACE(code);
    auto* box = Add<TMarshallingBoxUnit>(code);
    TZarnGroup* emergency = Group(Lighting, 18);
    box->SetEmergencyLightingGroup(emergency);
    // Channel nine is index 8. The emergency group is that channel's group and not a separate
    // value, and the neighbour at index 7 must stay without one.
    EXPECT_EQ(box->ChannelAt(8)->GetGroup(), emergency);
    EXPECT_EQ(box->ChannelAt(7)->GetGroup(), nullptr);
  }
}

}  // namespace
