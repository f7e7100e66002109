// What a wireless key carries: a key event's level following its group, a micro-function
// group's states, and the key function that follows the six micro functions (derived from
// them) or brings them (chosen by type or template).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installation/entity/TZarnApplication.h"
#include "installation/units/wireless/Kel_TKeyEvent.h"
#include "installation/units/wireless/Kel_TSorrelMacroFunction.h"
#include "kel_common/Kel_Exception.h"

namespace {

using TTexts = std::vector<std::string>;

// Returns the factory's own table entry, not a new object, so its results can be compared by
// pointer and are shared by all who ask for the type.
TSorrelMicroFunction* Micro(int32_t type) { return SorrelMicroFunctionFactory()->FindByType(type); }

// Lists the six states in index order. A state without a micro function reads "(none)", which
// keeps it apart from one that is set to "Idle".
TTexts StateTexts(TSorrelMicroFunctionGroup* group) {
  TTexts texts;
  for (int state = 0; state < SorrelKeyPressStateCount; ++state)
    texts.push_back(group->MicroFunctionOf(state) ? group->MicroFunctionOf(state)->GetDescription()
                                                  : "(none)");
  return texts;
}

// Runs the callable and returns the message of the assertion it raises. "no assertion" can't be
// mistaken for an expected message, and an exception of another type passes through and fails the
// test.
template <class F>
std::string AssertionOf(F&& f) {
  try {
    f();
  } catch (const EAssertionFailed& e) {
    return e.Message;
  }
  return "no assertion";
}

class WirelessKeyFunctionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Ws = MakeOwned<TKeshMemoryWorkSpace>(false);
    Function = MakeOwned<TSorrelMacroFunction>(Ws.get());
  }
  // The group is owned by the fixture's Groups vector, so the returned pointer stays good for the
  // whole test. Growth of the vector moves the owners, not the groups they point to.
  TZarnGroup* MakeGroup(std::vector<int32_t> levels) {
    auto* group = New<TZarnGroup>(Ws.get());
    Groups.emplace_back(group);
    for (int32_t value : levels) group->Levels->CreateLevel()->SetValue(value);
    return group;
  }
  // The six micro functions as an agent sets them: under the lock, then one derivation.
  bool SetStates(const TSorrelStateTypes& types, bool preferSceneTrigger) {
    {
      // The inner block ends the lock before the derivation is called. While the lock is held, a
      // changed state doesn't rederive the function by itself, so the half-set combinations in
      // between are never evaluated.
      TLockHolder hold(Function->UpdateLock);
      for (int state = 0; state < SorrelKeyPressStateCount; ++state)
        Function->SetMicroFunction(state, Micro(types[static_cast<size_t>(state)]));
    }
    return Function->DeriveFromMicroFunctions(preferSceneTrigger);
  }
  // Types are compared by identifier, so a failing row shows readable names in place of numbers.
  std::string GroupTypeId() {
    return TSorrelMicroFunctionGroupTypeInfo.IdentifierOf(
        Function->GetMicroFunctionGroup()->GetGroupType());
  }
  std::string FunctionTypeId() {
    return TSorrelMacroFunctionTypeInfo.IdentifierOf(
        static_cast<int32_t>(Function->GetFunctionType()));
  }

  // Declared first and therefore destroyed last: the function and the groups are made in this
  // workspace and have to go before it.
  TOwned<TKeshMemoryWorkSpace> Ws;
  TOwned<TSorrelMacroFunction> Function;
  std::vector<TOwned<TZarnGroup>> Groups;
};

TEST_F(WirelessKeyFunctionTest, EventLevelFollowsItsGroup) {
  TZarnGroup* a = MakeGroup({20, 50});
  TZarnGroup* b = MakeGroup({50});
  TZarnGroup* c = MakeGroup({20});
  // Finds the existing level 50 without making one; the counts checked further down depend on
  // that.
  TLevel* a50 = a->Levels->GetLevel(50, false, false);
  TOwned<TKeyEvent> event = MakeOwned<TKeyEvent>(Ws.get());
  event->SetDataGroup(a);
  event->SetDataGroupLevel(a50);

  // Changing the group exchanges the level for the one with the same value in the new group, so a
  // level of 50 in a becomes b's own 50, a different object.
  event->SetDataGroup(b);
  EXPECT_EQ(event->GetDataGroupLevel(), b->Levels->GetLevel(50, false, false));
  EXPECT_EQ(b->Levels->GetCount(), 1);

  event->SetDataGroup(a);
  EXPECT_EQ(event->GetDataGroupLevel(), a50);
  // Group c has no level 50, so the event is left without a level.
  event->SetDataGroup(c);
  EXPECT_EQ(event->GetDataGroupLevel(), nullptr);
  EXPECT_EQ(c->Levels->GetCount(), 1);  // looked up, never made

  // The level was lost with group c and doesn't come back with group a, so it has to be set again
  // before the next case.
  event->SetDataGroup(a);
  event->SetDataGroupLevel(a50);
  // Taking the group away doesn't touch the level. Only a change to a real group leads to a new
  // lookup.
  event->SetDataGroup(nullptr);
  EXPECT_EQ(event->GetDataGroupLevel(), a50);
}

TEST_F(WirelessKeyFunctionTest, EventShowsItsCommand) {
  TOwned<TKeyEvent> event = MakeOwned<TKeyEvent>(Ws.get());
  // A new event has no command and shows an empty text, the same as after its command is set back
  // to null.
  EXPECT_EQ(event->GetDisplayText(), "");
  EXPECT_EQ(event->GetEventType(), ketJustPressed);
  EXPECT_EQ(event->GetDataRampRate(), 0);
  event->SetCommand(KeyCommandFactory()->FindByAddress(196));
  EXPECT_EQ(event->GetDisplayText(), "Scene Off");
  event->SetCommand(nullptr);
  EXPECT_EQ(event->GetDisplayText(), "");
}

TEST_F(WirelessKeyFunctionTest, GroupStatesShareTableMicroFunctions) {
  TSorrelMicroFunctionGroup* bell = SorrelMicroFunctionGroupFactory()->FindByType(mkfgBellPress);
  // Compares pointers: both states refer to one table entry, which is also what a lookup by value
  // returns. Altering that entry would therefore change both states at once.
  EXPECT_EQ(bell->GetSR(), bell->GetLR());
  EXPECT_EQ(bell->GetSR(), SorrelMicroFunctionFactory()->FindByValue(15));
  EXPECT_EQ(bell->GetSR()->GetDescription(), "Off Key");

  TOwned<TSorrelMicroFunctionGroup> group = MakeOwned<TSorrelMicroFunctionGroup>(Ws.get());
  group->AssignGroup(bell);
  EXPECT_EQ(StateTexts(group.get()), StateTexts(bell));
  EXPECT_EQ(group->GetGroupType(), mkfgBellPress);
  // Assigning null is a reset and not a no-op: all six states become "Idle" and the type becomes
  // mkfgUnused.
  group->AssignGroup(nullptr);
  EXPECT_EQ(StateTexts(group.get()), TTexts(6, "Idle"));
  EXPECT_EQ(group->GetGroupType(), mkfgUnused);
  // The group now has the content of the unused table group but keeps an identity of its own, so
  // assigning copies the content and not the object's id.
  EXPECT_NE(group->GetOIDText(),
            SorrelMicroFunctionGroupFactory()->FindByType(mkfgUnused)->GetOIDText());
}

TEST_F(WirelessKeyFunctionTest, StatesOutsideTheSixFailAndChangeNothing) {
  TOwned<TSorrelMicroFunctionGroup> group = MakeOwned<TSorrelMicroFunctionGroup>(Ws.get());
  group->AssignGroup(nullptr);
  // The two values just outside the valid range 0 to 5. Reading and writing must both fail; rfind
  // with position 0 matches only at the start of the message.
  for (int state : {-1, 6}) {
    EXPECT_EQ(
        AssertionOf([&] { group->MicroFunctionOf(state); }).rfind("Unexpected Key press...", 0), 0u)
        << state;
    EXPECT_EQ(AssertionOf([&] {
                group->SetMicroFunction(state, Micro(cmdONKEY));
              }).rfind("Unexpected Key press...", 0),
              0u);
  }
  // The rejected writes tried to store an on key, so a state other than "Idle" would show here.
  EXPECT_EQ(StateTexts(group.get()), TTexts(6, "Idle"));
}

TEST_F(WirelessKeyFunctionTest, DerivationFindsTheFunctionOfSixMicroFunctions) {
  struct {
    const char* Case;
    // The states stand in index order, 0 to 5, and all six take part in the match: in "double
    // click counts" only the fifth keeps the row from being a plain on function.
    TSorrelStateTypes States;
    // Has an effect on scene functions only. The "neither" row passes true and still ends as
    // kfAdvanced.
    bool PreferSceneTrigger;
    // A scene in any state wins over a macro, as "scene beside a macro" shows.
    const char* Type;
    const char* Description;
    // The group is found separately from the function. Without a table match it is mkfgUnused even
    // where the function is kfScene or kfMacro, so that value doesn't mean all states are idle.
    // The reverse holds as well: with the trigger preferred, the matched scene keeps mkfgSceneUp.
    const char* GroupType;
  } const rows[] = {
      {"scene set group",
       {cmdSceneSet, cmdIdle, cmdIdle, cmdIdle, cmdIdle, cmdIdle},
       false,
       "kfSceneSet",
       "Scene Set",
       "mkfgSceneSet"},
      {"unmatched scene",
       {cmdSceneOff, cmdSceneOff, cmdIdle, cmdIdle, cmdIdle, cmdIdle},
       false,
       "kfScene",
       "<Scene>",
       "mkfgUnused"},
      {"unmatched scene as trigger",
       {cmdSceneOff, cmdSceneOff, cmdIdle, cmdIdle, cmdIdle, cmdIdle},
       true,
       "kfSceneTrigger",
       "Remote Scene Trigger",
       "mkfgUnused"},
      {"scene beside a macro",
       {cmdMacro, cmdSceneUp, cmdIdle, cmdIdle, cmdIdle, cmdIdle},
       false,
       "kfScene",
       "<Scene>",
       "mkfgUnused"},
      {"unmatched macro",
       {cmdMacro, cmdIdle, cmdIdle, cmdIdle, cmdIdle, cmdIdle},
       false,
       "kfMacro",
       "<Macro>",
       "mkfgUnused"},
      {"macro group",
       {cmdIdle, cmdMacro, cmdIdle, cmdIdle, cmdIdle, cmdIdle},
       false,
       "kfMacro",
       "<Macro>",
       "mkfgMacro"},
      {"neither",
       {cmdONKEY, cmdONKEY, cmdIdle, cmdIdle, cmdIdle, cmdIdle},
       true,
       "kfAdvanced",
       "<Custom>",
       "mkfgUnused"},
      {"matched scene as trigger",
       {cmdSceneUp, cmdSceneStop, cmdIdle, cmdSceneStop, cmdIdle, cmdIdle},
       true,
       "kfSceneTrigger",
       "Remote Scene Trigger",
       "mkfgSceneUp"},
      {"timer toggle",
       {cmdTOGGLE, cmdRETRIG, cmdIdle, cmdRETRIG, cmdIdle, cmdIdle},
       false,
       "kfTimer",
       "Timer",
       "mkfgTimer_Toggle"},
      {"timer retrigger",
       {cmdONKEY, cmdRETRIG, cmdOFFKEY, cmdIdle, cmdIdle, cmdIdle},
       false,
       "kfTimer",
       "Timer",
       "mkfgTimer_Retrigger"},
      {"all idle",
       {cmdIdle, cmdIdle, cmdIdle, cmdIdle, cmdIdle, cmdIdle},
       false,
       "kfUnused",
       "Unused",
       "mkfgUnused"},
      {"double click counts",
       {cmdONKEY, cmdIdle, cmdIdle, cmdIdle, cmdOFFKEY, cmdIdle},
       false,
       "kfAdvanced",
       "<Custom>",
       "mkfgUnused"},
      {"dim up cycle",
       {cmdIdle, cmdTOGGLE, cmdUPCYC, cmdENDRAMP, cmdIdle, cmdIdle},
       false,
       "kfToggleDimUpcycle",
       "Toggle Dim Up Cycle",
       "mkfgDimmerUpcycle_Toggle"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Case);
    // Each row starts from bell press, a type no row expects, so a derivation that changes nothing
    // can't pass on leftovers from the row before.
    Function->AssignTemplate(
        SorrelMacroFunctionFactory()->FindByFunctionType(TSorrelMacroFunctionType::kfBellPress));
    // True even for kfAdvanced: the result says that the derivation was carried out, not that a
    // table function was matched.
    EXPECT_TRUE(SetStates(row.States, row.PreferSceneTrigger));
    EXPECT_EQ(FunctionTypeId(), row.Type);
    EXPECT_EQ(Function->GetDescription(), row.Description);
    EXPECT_EQ(GroupTypeId(), row.GroupType);
    // The micro functions stay as they were set.
    for (int state = 0; state < SorrelKeyPressStateCount; ++state)
      EXPECT_EQ(Function->GetMicroFunction(state)->GetFunctionType(),
                row.States[static_cast<size_t>(state)]);
  }
}

TEST_F(WirelessKeyFunctionTest, MissingMicroFunctionLeavesTheHeader) {
  Function->AssignTemplate(
      SorrelMacroFunctionFactory()->FindByFunctionType(TSorrelMacroFunctionType::kfOn));
  {
    TLockHolder hold(Function->UpdateLock);
    // One null state is enough to stop the derivation. The scene set in the short press would
    // otherwise change the type, so the unchanged values below prove that nothing was derived.
    Function->SetMicroFunction(mkpsDoubleClick, nullptr);
    Function->SetMicroFunction(mkpsShortPress, Micro(cmdSceneSet));
  }
  EXPECT_FALSE(Function->DeriveFromMicroFunctions(true));
  EXPECT_EQ(Function->GetDescription(), "On");
  EXPECT_EQ(Function->GetFunctionType(), TSorrelMacroFunctionType::kfOn);
  EXPECT_EQ(Function->GetPairFunctionType(), TSorrelMacroFunctionType::kfOff);
  EXPECT_EQ(Function->GetMicroFunctionGroup()->GetGroupType(), mkfgOn);
}

TEST_F(WirelessKeyFunctionTest, SingleMicroFunctionRederivesUnlessLocked) {
  Function->AssignTemplate(
      SorrelMacroFunctionFactory()->FindByFunctionType(TSorrelMacroFunctionType::kfUnused));
  {
    // Under the lock the new state is stored but the description still reads "Unused".
    TLockHolder hold(Function->UpdateLock);
    Function->SetMicroFunction(mkpsShortPress, Micro(cmdONKEY));
    EXPECT_EQ(Function->GetDescription(), "Unused");
  }
  // Without the lock a single change rederives at once and sets the pair as well: off is paired
  // with on.
  Function->SetMicroFunction(mkpsShortPress, Micro(cmdOFFKEY));
  EXPECT_EQ(Function->GetDescription(), "Off");
  EXPECT_EQ(Function->GetPairFunctionType(), TSorrelMacroFunctionType::kfOn);
  // A scene set is never taken for a trigger by a single state.
  Function->SetMicroFunction(mkpsShortPress, Micro(cmdSceneSet));
  EXPECT_EQ(Function->GetFunctionType(), TSorrelMacroFunctionType::kfSceneSet);
}

TEST_F(WirelessKeyFunctionTest, ChosenFunctionBringsItsMicroFunctions) {
  // Outside an update, choosing a type also brings the six micro functions and the group type of
  // its template.
  Function->SetFunctionType(TSorrelMacroFunctionType::kfBellPress);
  EXPECT_EQ(StateTexts(Function->GetMicroFunctionGroup()),
            (TTexts{"On Key", "Off Key", "On Key", "Off Key", "Idle", "Idle"}));
  EXPECT_EQ(Function->GetMicroFunctionGroup()->GetGroupType(), mkfgBellPress);

  // Between BeginUpdate and EndUpdate only the type changes. EndUpdate doesn't catch up on the
  // micro functions, so the bell press group stays until ApplyTemplateGroup() is called.
  Function->BeginUpdate();
  Function->SetFunctionType(TSorrelMacroFunctionType::kfSoftUp);
  Function->EndUpdate();
  EXPECT_EQ(Function->GetFunctionType(), TSorrelMacroFunctionType::kfSoftUp);
  EXPECT_EQ(Function->GetMicroFunctionGroup()->GetGroupType(), mkfgBellPress);
  EXPECT_TRUE(Function->ApplyTemplateGroup());
  EXPECT_EQ(StateTexts(Function->GetMicroFunctionGroup()),
            (TTexts{"End Ramp", "Ramp Recall 1", "Up Key", "End Ramp", "Idle", "Idle"}));

  // Two groups derive to kfTimer, toggle and retrigger; the template brings the toggle one. A
  // timer has no counterpart, so its pair is kfUnused.
  Function->AssignTemplate(
      SorrelMacroFunctionFactory()->FindByFunctionType(TSorrelMacroFunctionType::kfTimer));
  EXPECT_EQ(Function->GetDescription(), "Timer");
  EXPECT_EQ(Function->GetPairFunctionType(), TSorrelMacroFunctionType::kfUnused);
  EXPECT_EQ(Function->GetMicroFunctionGroup()->GetGroupType(), mkfgTimer_Toggle);
  EXPECT_EQ(Function->GetDisplayText(), "Timer");

  // Unlike a null group, a null template doesn't reset anything here: the description stays.
  Function->AssignTemplate(nullptr);
  EXPECT_EQ(Function->GetDescription(), "Timer");
}

}  // namespace
