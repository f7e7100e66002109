// The first-generation output units on the in-memory bus: the five models with their codes,
// channels, group slots and agent, the clamping and even values of a channel, and the move of
// the logic groups to another application with its missing-groups question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MissingGroupsFixture.h"
#include "installation/units/output/TZarn1RelayUnit.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TQaldoWorkSpace.h"

using namespace ztest;

namespace {

// Brings first-generation units to a known state for the tests on moving between applications. The
// base fixture records the questions asked and the groups saved, and gives the reply set in
// Answer, so a test moves a unit and then compares those records with the group numbers left in
// its logic groups.
class FirstGenOutputUnitTest : public MissingGroupsTest {
 protected:
  // The code has to name a model derived from TZarn1RelayUnit. For another one the expectation
  // records a failure with the code and null is returned, as EXPECT_NE does not end the test.
  TZarn1RelayUnit* Add(const char* code) {
    auto* unit = dynamic_cast<TZarn1RelayUnit*>(AddModel(code));
    EXPECT_NE(unit, nullptr) << code;
    return unit;
  }
  // A four-channel relay on lighting, logic groups 0 and 1 on groups 1 and 2, the others on
  // 255 (where joining lighting put them).
  TZarn1RelayUnit* AddGroupedRelay() {
    TZarn1RelayUnit* unit = Add(UnitCodes::FirstGenRelay4);
    // Group 255 has to exist before the unit joins lighting: the logic groups land on it, and with
    // nothing missing no question is asked.
    Group(Lighting, 255);
    unit->SetApplication(Lighting);
    unit->LogicGroupAt(0)->SetRelayLogicGroup(Group(Lighting, 1));
    unit->LogicGroupAt(1)->SetRelayLogicGroup(Group(Lighting, 2));
    EXPECT_TRUE(Questions.empty());
    // Drops what the setup recorded, so that GroupSaveLog shows just the saves of the move under
    // test.
    ClearRequests();
    return unit;
  }
};

TEST_F(FirstGenOutputUnitTest, EveryModelIsBuiltUnderItsCodeForAnyFirmware) {
  struct {
    const char* code;
    const char* className;
    int channels;
  } cases[] = {{UnitCodes::FirstGenRelay1, "TFirstGenRelayUnit1", 1},
               {UnitCodes::FirstGenRelay2, "TFirstGenRelayUnit2", 2},
               {UnitCodes::FirstGenRelay4, "TFirstGenRelayUnit4", 4},
               {UnitCodes::FirstGenDimmer4, "TFirstGenDimmerUnit4", 4},
               {UnitCodes::FirstGenAnalogueOutput4, "TFirstGenAnalogueOutputUnit4", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // Two firmware versions far apart must give the same class: the code alone decides.
    for (const char* firmware : {"0", "9"}) {
      TZarnUnit* unit = AddUnit(c.code, firmware);
      ASSERT_NE(unit, nullptr);
      EXPECT_EQ(unit->ClassName(), c.className);
    }
    TZarn1RelayUnit* unit = Add(c.code);
    ASSERT_EQ(unit->Channels->GetCount(), c.channels);
    EXPECT_EQ(unit->RelayLogicGroups->GetCount(), 6);
    // Slots 0 to 5 are used and 6 to 15 are not, whatever the channel count: a one-channel relay
    // has its six logic groups too.
    for (int slot = 0; slot < 16; ++slot) EXPECT_EQ(unit->IsGroupSlotUsed(slot), slot < 6) << slot;
    // The agent is found by the unit's class; the five model classes share one agent class.
    TOwned<TKeshAgent> agent(QaldoAgentFactory()->CreateAgentFor(unit->ClassType()));
    ASSERT_NE(agent.get(), nullptr);
    EXPECT_EQ(agent->ClassName(), "TZarn1RelayQaldoAgent");
  }
}

TEST_F(FirstGenOutputUnitTest, ChannelValuesAreHeldToTheirRange) {
  TZarn1RelayUnit* unit = Add(UnitCodes::FirstGenDimmer4);
  TZarn1RelayChannel* channel = unit->ChannelAt(0);
  EXPECT_EQ(channel->GetMinLevelTurnOn(), 255);
  EXPECT_EQ(unit->GetLightLevel(), 0);
  // 300 is cut to 255 and -1 raised to 0 instead of wrapping round; 128 passes unchanged.
  for (auto [set, stored] : {std::pair{300, 255}, {-1, 0}, {128, 128}}) {
    channel->SetMinLevelTurnOn(set);
    unit->SetLightLevel(set);
    EXPECT_EQ(channel->GetMinLevelTurnOn(), stored) << set;
    EXPECT_EQ(unit->GetLightLevel(), stored) << set;
  }
  // Bit 0 of the unit's byte is the logic function.
  channel->SetPowerUpDelay(7);
  // 7 is binary 111; without bit 0 it is 110, so 6 is read back.
  EXPECT_EQ(channel->GetPowerUpDelay(), 6);
}

TEST_F(FirstGenOutputUnitTest, TheUnusedApplicationTakesTheAreaAndLogicGroupsToItsGroup255) {
  TZarn1RelayUnit* unit = AddGroupedRelay();
  unit->SetAreaGroup(Group(Lighting, 7));
  // Unlike a move to a normal application, this one does not keep the numbers 1 and 2 and asks
  // nothing.
  unit->SetApplication(Unused);
  EXPECT_TRUE(Questions.empty());
  EXPECT_EQ(GroupNumbers(unit, Unused), std::vector<int32_t>(6, 255));
  EXPECT_EQ(unit->GetAreaGroup(), Unused->Groups->GetGroupByNumber(255, false));
}

TEST_F(FirstGenOutputUnitTest, MovingAsksOnceAndCreatesTheMissingGroupsOnYes) {
  TZarn1RelayUnit* unit = AddGroupedRelay();
  TZarnGroup* area = Group(Lighting, 7);
  unit->SetAreaGroup(area);
  // Number 2 is the one logic group number the target lacks. It lacks 7 as well, but the area
  // group stays on lighting and is neither moved nor created.
  TZarnApplication* target = GroupApplication(57, {1, 255});
  unit->SetApplication(target);
  EXPECT_EQ(Questions, std::vector<int32_t>{MissingGroupsMessage});
  EXPECT_EQ(GroupNumbers(unit, target), (std::vector<int32_t>{1, 2, 255, 255, 255, 255}));
  EXPECT_EQ(GroupSaveLog, std::vector<std::string>{"57/2"});
  EXPECT_EQ(unit->GetAreaGroup(), area);
  // Application 58 lacks 1 and 2, yet no second question comes: the unit remembers the yes in
  // MissingGroupsAnswered until BuildChannels clears it.
  unit->SetApplication(GroupApplication(58, {255}));
  EXPECT_EQ(Questions.size(), 1u);
  unit->BuildChannels();
  EXPECT_FALSE(unit->MissingGroupsAnswered);
}

TEST_F(FirstGenOutputUnitTest, AnsweringNoLeavesTheMissingWithoutGroupAndAsksAgain) {
  Answer = 2;
  TZarn1RelayUnit* unit = AddGroupedRelay();
  TZarnApplication* target = GroupApplication(57, {1, 255});
  unit->SetApplication(target);
  // -1 stands for a logic group left without a group; the numbers the target does hold are still
  // taken over.
  EXPECT_EQ(GroupNumbers(unit, target), (std::vector<int32_t>{1, -1, 255, 255, 255, 255}));
  EXPECT_TRUE(GroupSaveLog.empty());
  // A no is not remembered. Application 59 lacks number 1, so the question comes again.
  unit->SetApplication(GroupApplication(59, {255}));
  EXPECT_EQ(Questions, (std::vector<int32_t>{MissingGroupsMessage, MissingGroupsMessage}));
}

TEST_F(FirstGenOutputUnitTest, NoGroupMovesWhileAReadFillsTheUnit) {
  TZarn1RelayUnit* unit = AddGroupedRelay();
  TZarnApplication* target = GroupApplication(57, {});
  // Outside an update the first move would put the logic groups on 255 and the second would look
  // for them in an empty application. EndUpdate does not make up for the moves either.
  unit->BeginUpdate();
  unit->SetApplication(Unused);
  unit->SetApplication(target);
  unit->EndUpdate();
  EXPECT_TRUE(Questions.empty());
  EXPECT_EQ(GroupNumbers(unit, Lighting), (std::vector<int32_t>{1, 2, 255, 255, 255, 255}));
  EXPECT_EQ(unit->GetAreaGroup(), nullptr);
  EXPECT_EQ(target->Groups->GetCount(), 0);
}

}  // namespace
