// The scene units on the in-memory bus: the scene skeleton of each model, the controller's
// primary places following the first scene (also after a load, and whatever order scenes are
// freed in), level and percent in step, the ramp-rate and fallback conversions, the trigger
// levels of a new control group and the groups of a new application.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "AssertionMessage.h"
#include "InputBusFixture.h"
#include "support/QaldoTestSupport.h"
#include "installation/units/input/Kel_TScene.h"
#include "installation/units/input/TUpdateBracket.h"
#include "keshxml/Kel_TKeshObject.h"
#include "qaldo/QaldoUnitCodes.h"

using namespace ztest;

namespace {

// Common helpers for tests that build scene units and look into their commands. Scenes and
// commands are addressed by their zero-based position in the current list, so an index means a
// different scene once an earlier one has been deleted. Units are made through AddUnit by catalog
// code, which lets the tests check the class that a code yields as well as its behaviour.
class SceneUnitTest : public InputBusTest {
 protected:
  template <class T>
  T* AddModel(const char* code, TZarnApplication* application = nullptr) {
    // The cast gives null if the code made another model. EXPECT_NE records that but does not stop
    // the test, so a caller that goes on to use the pointer has no protection beyond the failure
    // message printed first.
    auto* unit = dynamic_cast<T*>(AddUnit(code, "1.0"));
    EXPECT_NE(unit, nullptr) << code;
    if (unit && application) unit->SetApplication(application);
    return unit;
  }
  TSceneControllerUnit5* AddController(TZarnApplication* application = nullptr) {
    return AddModel<TSceneControllerUnit5>(UnitCodes::SceneController5, application);
  }
  static TSceneCommand* Command(TCustomSceneUnit* unit, int scene, int command) {
    return unit->SceneAt(scene)->Commands->GetCommand(command);
  }
  // ASSERT_EQ leaves this helper alone, not the calling test. It is there to keep the loop from
  // asking for scenes beyond the list when the count is wrong, while the EXPECT inside the loop
  // reports each scene that has the wrong number of commands.
  static void ExpectShape(TCustomSceneUnit* unit, int scenes, int commands) {
    ASSERT_EQ(unit->Scenes->GetCount(), scenes);
    for (int s = 0; s < scenes; ++s)
      EXPECT_EQ(unit->SceneAt(s)->Commands->GetCount(), commands) << s;
  }
  // Passing true makes the group if it does not exist yet. Asking again for the same number has to
  // return the same object, because the tests compare groups by pointer.
  TZarnGroup* LightingGroup(int number) { return Lighting->Groups->GetGroupByNumber(number, true); }
};

TEST_F(SceneUnitTest, EachModelStartsWithItsScenesOfNineCommands) {
  auto* key = AddModel<TSceneKeyUnit4>(UnitCodes::SceneKey4);
  ExpectShape(key, 4, 9);
  EXPECT_EQ(key->GetName(), "TSceneKeyUnit4");
  EXPECT_FALSE(key->SupportsLearn());
  // Without an application the commands start with no group at all, unlike a unit that has been
  // given one, whose commands start on group 255.
  TSceneCommand* command = Command(key, 0, 0);
  EXPECT_EQ(command->GetGroup(), nullptr);
  EXPECT_EQ(command->GetLevel(), 0);
  // Positions count from 0 but the display text counts from 1, so the scene at 3 reads "Scene 4".
  EXPECT_EQ(key->SceneAt(3)->GetDisplayText(), "Scene 4");
  EXPECT_EQ(command->GetScene(), key->SceneAt(0));

  TSceneControllerUnit5* controller = AddController();
  ExpectShape(controller, 5, 9);
  // Saved under the classic four-key unit's element name.
  EXPECT_EQ(controller->GetName(), "TClassicKeyUnit4");
  EXPECT_TRUE(controller->SupportsLearn());
  // The controller already holds five scenes, so asking for four must fail the assertion. rfind
  // with position 0 can match at the very start only, so a result of 0 means the message begins
  // with this text, whatever follows it.
  EXPECT_EQ(AssertionOf([&] {
              controller->Scenes->AddUntilCount(4);
            }).rfind("AddUntilCount requires a new Count larger or equal to the current Count", 0),
            0u);
}

TEST_F(SceneUnitTest, TheControllersPrimaryPlacesFollowTheFirstScene) {
  TSceneControllerUnit5* unit = AddController();
  // Command 1 is a primary place: setting it in scene 0 passes the group to the same command in
  // scenes 1 to 4. Command 3, used further down, is not linked this way.
  Command(unit, 0, 1)->SetGroup(LightingGroup(20));
  for (int s = 1; s < 5; ++s) EXPECT_EQ(Command(unit, s, 1)->GetGroup(), LightingGroup(20)) << s;
  // A secondary place does not follow.
  Command(unit, 0, 3)->SetGroup(LightingGroup(21));
  EXPECT_EQ(Command(unit, 1, 3)->GetGroup(), nullptr);
  // A later scene set directly changes alone.
  Command(unit, 2, 1)->SetGroup(LightingGroup(22));
  // The link runs one way. A group set in scene 2 goes neither back to scene 0 nor on to the other
  // followers, which still hold group 20.
  EXPECT_EQ(Command(unit, 2, 1)->GetGroup(), LightingGroup(22));
  for (int s : {0, 1, 3, 4}) EXPECT_EQ(Command(unit, s, 1)->GetGroup(), LightingGroup(20)) << s;
}

// Links two commands by hand through SetMaster, to show that following does not take over the
// master's OnChange and that unlinking stops the copying.
TEST_F(SceneUnitTest, AFollowerLeavesTheMastersOwnHandlerRunning) {
  auto* unit = AddModel<TSceneKeyUnit4>(UnitCodes::SceneKey4);
  TObjectReferenceSlaveAttribute* master = Command(unit, 0, 0)->Group;
  TObjectReferenceSlaveAttribute* follower = Command(unit, 1, 0)->Group;
  int told = 0;
  // The handler is in place before the link is made, so a link that replaced it would leave the
  // counter at 0.
  master->OnChange = [&](TKeshAttribute*) { ++told; };
  follower->SetMaster(master);
  Command(unit, 0, 0)->SetGroup(LightingGroup(5));
  // More than zero is enough here: the test does not fix how many times one change is told.
  EXPECT_GT(told, 0);
  EXPECT_EQ(Command(unit, 1, 0)->GetGroup(), LightingGroup(5));
  // Unlinking leaves the follower with its last group. The master then moves to group 6 and the
  // follower stays on 5.
  follower->SetMaster(nullptr);
  const int before = told;
  Command(unit, 0, 0)->SetGroup(LightingGroup(6));
  EXPECT_GT(told, before);
  EXPECT_EQ(Command(unit, 1, 0)->GetGroup(), LightingGroup(5));
}

// A link joins two commands in different scenes, so either end can be freed first. Both orders are
// run on a new controller, each checking that later changes reach the surviving followers and no
// others.
TEST_F(SceneUnitTest, FreedScenesLeaveNoLinkBehindWhateverTheOrder) {
  for (bool firstSceneFirst : {true, false}) {
    SCOPED_TRACE(firstSceneFirst ? "master freed first" : "followers freed first");
    TSceneControllerUnit5* unit = AddController();
    if (firstSceneFirst) {
      // Deleting scene 0 frees the masters, and the old scene 1 moves to position 0. The command
      // set next is therefore a former follower.
      unit->Scenes->Delete(0);
      // The former followers are on their own now.
      Command(unit, 0, 0)->SetGroup(LightingGroup(30));
      // Null shows that the new first scene was not made master of the rest: the deletion ends the
      // links and does not build new ones.
      EXPECT_EQ(Command(unit, 1, 0)->GetGroup(), nullptr);
    } else {
      // Four scenes remain, and positions 1 to 3 are now the old scenes 2 to 4. All three must
      // still follow scene 0 after a follower in the middle of the list is gone.
      unit->Scenes->Delete(1);
      Command(unit, 0, 0)->SetGroup(LightingGroup(31));
      for (int s = 1; s < 4; ++s)
        EXPECT_EQ(Command(unit, s, 0)->GetGroup(), LightingGroup(31)) << s;
      // This takes the last follower, so positions 0 to 2 remain and the check looks at the last
      // of them.
      unit->Scenes->Delete(3);
      Command(unit, 0, 0)->SetGroup(LightingGroup(32));
      EXPECT_EQ(Command(unit, 2, 0)->GetGroup(), LightingGroup(32));
    }
    while (unit->Scenes->GetCount() > 0) unit->Scenes->Delete(unit->Scenes->GetCount() - 1);
  }
}

// Saves a controller cut down to fewer scenes and commands, loads its own text again, and expects
// the full shape back with the stored values kept.
TEST_F(SceneUnitTest, ALoadedControllerIsFilledUpToItsScenesButKeepsMore) {
  TSceneControllerUnit5* unit = AddController();
  Command(unit, 0, 0)->SetLevel(77);
  // Going from the back keeps the positions of the remaining scenes unchanged. Three scenes are
  // left, and the loop below trims each from nine commands to four.
  unit->Scenes->Delete(4);
  unit->Scenes->Delete(3);
  for (int s = 0; s < 3; ++s)
    while (unit->SceneAt(s)->Commands->GetCount() > 4)
      unit->SceneAt(s)->Commands->Delete(unit->SceneAt(s)->Commands->GetCount() - 1);
  ExpectShape(unit, 3, 4);
  // The text holds 3 scenes of 4 commands. The load has to add 2 scenes and bring each scene up to
  // 9 commands, without disturbing level 77 in the first one.
  unit->LoadFromXMLText(GetXMLText(unit));
  ExpectShape(unit, 5, 9);
  EXPECT_EQ(Command(unit, 0, 0)->GetLevel(), 77);
  // The links are made again.
  Command(unit, 0, 2)->SetGroup(LightingGroup(40));
  // Scene 4 was not in the loaded text, so its following scene 0 shows that scenes added by the
  // load are linked as well.
  EXPECT_EQ(Command(unit, 4, 2)->GetGroup(), LightingGroup(40));

  // Seven is above the model's own five. The load must treat five as a minimum and not cut the
  // list back, and the two extra scenes also have nine commands.
  unit->Scenes->AddUntilCount(7);
  unit->LoadFromXMLText(GetXMLText(unit));
  ExpectShape(unit, 7, 9);
}

TEST_F(SceneUnitTest, LevelAndPercentMoveInStep) {
  TSceneCommand* command = Command(AddModel<TSceneKeyUnit4>(UnitCodes::SceneKey4), 0, 0);
  // On a scale of 255, level 128 is 50.2 % and reads as 50. The other way, 50 % is 127.5 and is
  // stored as 127, so a percentage does not lead back to the level it came from.
  command->SetLevel(128);
  EXPECT_EQ(command->GetLevelAsPercent(), 50);
  // Level 128 already reads as 50 %. Going to 0 first makes the next call a real change.
  command->SetLevel(0);
  command->SetLevelAsPercent(50);
  EXPECT_EQ(command->GetLevel(), 127);
  // Level 1 is about 0.4 % but reads as 1, so a lamp that is barely on does not show as off.
  // Reading the percentage must not write it back: 1 % of 255 would be level 2.
  command->SetLevel(1);
  EXPECT_EQ(command->GetLevelAsPercent(), 1);
  EXPECT_EQ(command->GetLevel(), 1);
}

TEST_F(SceneUnitTest, RampRatesAndFallbacksConvertByTheirTables) {
  // Codes 0 to 5 convert to the value with the same number, 255 is a second code for four seconds,
  // and the gap starts at 6, which throws.
  for (int value = 0; value <= 5; ++value) EXPECT_EQ(ToBrenakRampRate(value), value);
  EXPECT_EQ(ToBrenakRampRate(255), brr4Seconds);
  qtest::ExpectFailure<Exception>([] { ToBrenakRampRate(6); }, "Invalid BrenakRampRate value");
  // The second argument counts for brrCustom alone, which returns it unchanged. Each fixed rate
  // ignores it, which is why the same rr120Seconds is passed throughout.
  const std::map<TBrenakRampRate, TZarnRampRate> fixed = {
      {brrNone, rrNone},           {brr4Seconds, rr4Seconds},     {brr12Seconds, rr12Seconds},
      {brr60Seconds, rr60Seconds}, {brr600Seconds, rr600Seconds}, {brrCustom, rr120Seconds}};
  for (const auto& [brenak, zarn] : fixed)
    EXPECT_EQ(BrenakRampRateToZarnRampRate(brenak, rr120Seconds), zarn);

  // 25 % and 50 % cross over.
  const std::map<int, TIndicatorFallback> fallbacks = {
      {0, ifDisabled}, {1, ifZero}, {2, ifHalf}, {3, ifQuarter}};
  for (const auto& [value, fallback] : fallbacks) {
    EXPECT_EQ(ToIndicatorFallback(value), fallback);
    EXPECT_EQ(IndicatorFallbackToInt(fallback), value);
  }
  qtest::ExpectFailure<Exception>([] { ToIndicatorFallback(4); },
                                  "Invalid IndicatorFallback index");
  // The parameter accepts a plain number, so a value outside the four fallbacks compiles and is
  // caught at run time.
  qtest::ExpectFailure<Exception>([] { IndicatorFallbackToInt(4); },
                                  "Invalid IndicatorFallback value");
}

TEST_F(SceneUnitTest, ANewControlGroupRecallsEveryScenesAtItsLevel255) {
  TSceneControllerUnit5* unit = AddController(Lighting);
  TZarnGroup* control = TriggerControl->Groups->GetGroupByNumber(3, true);
  // With false the lookup does not make the level. Null here proves that the one found after
  // SetControlAppGroup was made by that call.
  ASSERT_EQ(control->Levels->GetLevel(255, false, true), nullptr);
  unit->SetControlAppGroup(control);
  TLevel* level = control->Levels->GetLevel(255, false, true);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->GetTagName(), "Action Selector 255");
  // The scenes share one level object; they do not get one each.
  for (int s = 0; s < 5; ++s) EXPECT_EQ(unit->SceneAt(s)->GetTriggerLevel(), level) << s;
}

// Groups belong to an application, so moving the unit means finding each group's number again in
// the new one. The handler decides through its reference argument whether absent groups are made;
// one answer covers the whole move.
TEST_F(SceneUnitTest, ANewApplicationAsksOnceForMissingGroupsAndObeys) {
  for (bool create : {true, false}) {
    SCOPED_TRACE(create ? "made" : "refused");
    auto* unit = AddModel<TSceneKeyUnit4>(UnitCodes::SceneKey4, Lighting);
    // A new unit's commands land on the unused group.
    EXPECT_EQ(Command(unit, 3, 8)->GetGroup(), LightingGroup(255));
    Command(unit, 0, 0)->SetGroup(LightingGroup(12));
    Command(unit, 1, 4)->SetGroup(LightingGroup(13));
    // The refused round depends on group 12 being absent, as does the count of questions in both
    // rounds.
    ASSERT_EQ(EnableControl->Groups->GetGroupByNumber(12, false), nullptr);
    int asked = 0;
    unit->OnMissingGroup = [&](TObject*, bool& createMissing) {
      ++asked;
      createMissing = create;
    };
    unit->SetApplication(EnableControl);
    // Commands stand on groups 12 and 13 as well as 255, and still there is one question, not one
    // for each group.
    EXPECT_EQ(asked, 1);
    TZarnGroup* twelve = EnableControl->Groups->GetGroupByNumber(12, false);
    EXPECT_EQ(twelve != nullptr, create);
    // This holds in both rounds: after a refusal the lookup gives null, and the command must have
    // lost its group and not kept the one of the old application.
    EXPECT_EQ(Command(unit, 0, 0)->GetGroup(), twelve);
    if (create) {
      EXPECT_EQ(Command(unit, 2, 2)->GetGroup(),
                EnableControl->Groups->GetGroupByNumber(255, false));
    }
    // Empties the application so that the second round again starts without group 12.
    EnableControl->Groups->Clear();
  }
}

// A read moves the unit to another application without moving its groups (it sets them
// itself); a change back to the application the unit was last moved to moves them again.
TEST_F(SceneUnitTest, AChangeBackAfterAReadMovesTheGroups) {
  auto* unit = AddModel<TSceneKeyUnit4>(UnitCodes::SceneKey4, Lighting);
  unit->SetApplication(EnableControl);
  {
    // While the bracket lives, SetApplication leaves the groups alone. The inner block ends it
    // before the last change, which must count as an ordinary one.
    TUpdateBracket read(unit);
    unit->SetApplication(Lighting);
    Command(unit, 0, 0)->SetGroup(LightingGroup(12));
  }
  EXPECT_EQ(Command(unit, 0, 0)->GetGroup(), LightingGroup(12));
  // EnableControl is also where the last ordinary move went. Comparing with that alone would make
  // this look like no change and leave the command on a Lighting group.
  unit->SetApplication(EnableControl);
  // The lookup passes false, so it cannot make the group itself: group 12 must be there because of
  // the move.
  TZarnGroup* twelve = EnableControl->Groups->GetGroupByNumber(12, false);
  ASSERT_NE(twelve, nullptr);
  EXPECT_EQ(Command(unit, 0, 0)->GetGroup(), twelve);
}

}  // namespace
