// The switch range: eight blocks, an extension on every key and indicator that survives a
// save and load, scene trigger levels bound to the control group, the scene-table limits, and
// a scene-modify key that runs the function its extension names.
#include <gtest/gtest.h>

#include "KeyUnitFixture.h"
#include "keshxml/Kel_TKeshObject.h"

using namespace ztest;

namespace {

// These tests drive the unit model directly: a test builds a unit, changes it through its keys,
// blocks, scenes or control group, and reads the effect back from the same objects. No bus
// parameters take part. The failure texts are compared as prefixes, because what follows the
// source file name in them is left open.
class TevInputUnitTest : public KeyUnitTest {
 protected:
  // An ASSERT in here returns from this helper alone, so the calling test still runs on after a
  // failure. FindExtension is asked before GetExtension because the latter fails its assertion on
  // a key that has none.
  static void ExpectExtensionsOnEveryKey(TTestTevUnit* unit) {
    ASSERT_EQ(unit->InputKeys->GetCount(), 6);
    for (int i = 0; i < unit->InputKeys->GetCount(); ++i) {
      SCOPED_TRACE(i);
      TInputKey* key = unit->KeyAt(i);
      ASSERT_NE(key->FindExtension(), nullptr);
      // The extension must point back at the key it was reached from; after a load this shows that
      // it was bound to its own key and not to another one.
      EXPECT_EQ(key->GetExtension()->Key, key);
      EXPECT_NE(key->GetIndicator()->FindExtension(), nullptr);
    }
  }
  // The commands get neither group nor level, which is enough for the count limits. A count of 0
  // leaves the scene empty, and the slot test relies on that.
  static void AddCommands(TTevScene* scene, int count) {
    for (int i = 0; i < count; ++i) scene->Commands->AddCommand();
  }
};

TEST_F(TevInputUnitTest, EveryKeyAndIndicatorHasItsExtensionAlsoAfterSaveAndLoad) {
  TTestTevUnit* unit = AddTevUnit(Lighting);
  EXPECT_EQ(unit->Blocks->GetCount(), 8);
  ExpectExtensionsOnEveryKey(unit);
  // Key 4 and block 7 lie past the four keys and four blocks of the classic unit below, so values
  // lost from the range's additional items would show here.
  unit->KeyAt(4)->GetExtension()->SetLabelFlavourNumber(3);
  unit->KeyAt(4)->GetExtension()->SetSceneRampRate(rr20Seconds);
  unit->BlockAt(7)->SetLightLevel(77);
  unit->KeyAt(0)->SetFunction(TKeyMacroFunctionType::kfOn);
  unit->KeyAt(0)->SetPrimaryGroup(LightingGroup(10));
  unit->KeyAt(1)->SetFunction(TKeyMacroFunctionType::kfSceneModify);
  unit->KeyAt(1)->GetExtension()->SetSceneRampTemplate(
      KeyMacroFunctionFactory()->FindByFunctionType(TKeyMacroFunctionType::kfTimer));
  // The first scene added gets number 1, under which it is looked up again after the load.
  TTevSceneCommand* command = unit->Scenes->AddScene()->Commands->AddCommand();
  command->SetGroup(LightingGroup(12));
  command->SetLevel(128);

  // The text goes back into the unit that wrote it, so the load has to replace and not add:
  // appending would give two scenes instead of one. Keys, blocks and scenes are fetched anew
  // afterwards instead of being kept across the load.
  const std::string xml = GetXMLText(unit);
  unit->LoadFromXMLText(xml);

  EXPECT_EQ(unit->Blocks->GetCount(), 8);
  EXPECT_EQ(unit->BlockAt(7)->GetLightLevel(), 77);
  ExpectExtensionsOnEveryKey(unit);
  EXPECT_EQ(unit->KeyAt(4)->GetExtension()->GetLabelFlavourNumber(), 3);
  EXPECT_EQ(unit->KeyAt(4)->GetExtension()->GetSceneRampRate(), rr20Seconds);
  // Keys keep their blocks and groups, and their own functions follow what was chosen.
  TInputKey* on = unit->KeyAt(0);
  EXPECT_EQ(on->GetPrimaryGroup(), LightingGroup(10));
  ASSERT_EQ(on->BlockCount(), 1);
  EXPECT_EQ(on->FirstBlock(), unit->BlockAt(0));
  EXPECT_EQ(on->GetMacroFunction()->GetDescription(), "On");
  // The two getters differ on purpose: the template stays what the user chose, scene modify, while
  // the macro function is the one the key runs, here the timer named by its extension.
  EXPECT_EQ(unit->KeyAt(1)->GetMacroFunction()->GetGroupType(), kfgTimer_ScnToggle);
  EXPECT_EQ(unit->KeyAt(1)->GetTemplate()->GetFunctionType(), TKeyMacroFunctionType::kfSceneModify);
  // Scenes come back with their commands.
  ASSERT_EQ(unit->Scenes->GetCount(), 1);
  TTevScene* scene = unit->Scenes->SceneByNumber(1);
  ASSERT_NE(scene->Commands->FindCommandByGroupNumber(12), nullptr);
  EXPECT_EQ(scene->Commands->FindCommandByGroupNumber(12)->GetLevel(), 128);
  EXPECT_EQ(unit->GetSceneManager()->CountScenesInUse(), 1);

  // A classic key unit has none, and asking for one fails its assertion.
  TTestKeyUnit* classic = AddKeyUnit(Lighting);
  EXPECT_EQ(classic->Blocks->GetCount(), 4);
  EXPECT_EQ(classic->KeyAt(0)->FindExtension(), nullptr);
  // rfind with position 0 returns 0 when the message starts with this text and npos otherwise, so
  // comparing with 0u is a prefix test.
  EXPECT_EQ(AssertionOf([&] {
              classic->KeyAt(0)->GetExtension();
            }).rfind("Assertion failure (Kel_TInputKey.cpp", 0),
            0u);
  classic->LoadFromXMLText(GetXMLText(classic));
  EXPECT_EQ(classic->InputKeys->GetCount(), 4);
  EXPECT_EQ(classic->KeyAt(0)->FindExtension(), nullptr);
}

TEST_F(TevInputUnitTest, AnySwitchRangeUnitIsTheSameModelAsAnother) {
  TTestTevUnit* tev = AddTevUnit(nullptr);
  EXPECT_TRUE(tev->IsSameModelAs(AddTevUnit(nullptr)));
  EXPECT_FALSE(tev->IsSameModelAs(AddKeyUnit(nullptr)));
  EXPECT_FALSE(tev->IsSameModelAs(nullptr));
  // Slots count from 0, so with eight blocks slot 7 is the last and slot 8 is one past the end.
  EXPECT_TRUE(tev->IsGroupSlotUsed(7));
  EXPECT_FALSE(tev->IsGroupSlotUsed(8));
  EXPECT_EQ(tev->SubsetFamilyKey(), "TEV");
}

TEST_F(TevInputUnitTest, ANewControlGroupKeepsOnlyItsOwnTriggerLevels) {
  TTestTevUnit* unit = AddTevUnit(Lighting);
  TZarnGroup* oldGroup = TriggerControl->Groups->GetGroupByNumber(1, true);
  TZarnGroup* newGroup = TriggerControl->Groups->GetGroupByNumber(2, true);
  TLevel* oldLevel = oldGroup->Levels->GetLevel(5, true, false);
  TLevel* newLevel = newGroup->Levels->GetLevel(6, true, false);
  unit->SetControlAppGroup(oldGroup);
  // Key 1 gets a level of group 2 while group 1 is still the control group. The setter takes it as
  // it is; the sorting out happens when the control group changes.
  unit->KeyAt(0)->GetExtension()->SetSceneTriggerLevel(oldLevel);
  unit->KeyAt(1)->GetExtension()->SetSceneTriggerLevel(newLevel);

  unit->SetControlAppGroup(newGroup);
  // Level 5 belongs to group 1 and is dropped, level 6 belongs to group 2 and stays. With no
  // control group at all no level can belong to it, so key 1 loses its level too.
  EXPECT_EQ(unit->KeyAt(0)->GetExtension()->GetSceneTriggerLevel(), nullptr);
  EXPECT_EQ(unit->KeyAt(1)->GetExtension()->GetSceneTriggerLevel(), newLevel);

  unit->SetControlAppGroup(nullptr);
  EXPECT_EQ(unit->KeyAt(1)->GetExtension()->GetSceneTriggerLevel(), nullptr);
}

// Two limits hold at once, scenes in use and commands per scene, and empty scenes count for
// neither. Six scenes of 10, 0, 10, 10, 0 and 10 commands fit, as four are in use. Five scenes of
// one command do not fit although they hold just five commands, and neither does a single scene of
// eleven.
TEST_F(TevInputUnitTest, FixedSceneSlotsHoldFourScenesOfTenCommands) {
  struct {
    const char* layout;
    std::vector<int> commands;  // per scene
    bool fits;
    int inUse;
  } cases[] = {
      {"no scenes", {}, true, 0},
      {"four of ten and empty ones", {10, 0, 10, 10, 0, 10}, true, 4},
      {"five in use", {1, 1, 1, 1, 1}, false, 5},
      {"eleven commands", {11}, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    TTestTevUnit* unit = AddTevUnit(nullptr);
    for (int count : c.commands) AddCommands(unit->Scenes->AddScene(), count);
    EXPECT_EQ(unit->ScenesFitFixedSlots(), c.fits);
    EXPECT_EQ(unit->GetSceneManager()->CountScenesInUse(), c.inUse);
    EXPECT_EQ(unit->GetSceneManager()->NumScenesInUse->GetValue(), c.inUse);
  }
}

TEST_F(TevInputUnitTest, ASceneHoldsFortyCommands) {
  TTestTevUnit* unit = AddTevUnit(nullptr);
  TTevScene* scene = unit->Scenes->AddScene();
  AddCommands(scene, 40);
  EXPECT_EQ(scene->Commands->GetCount(), 40);
  // The forty-first command is refused before anything is added: the count still reads 40
  // afterwards.
  EXPECT_EQ(AssertionOf([&] {
              scene->Commands->AddCommand();
            }).rfind("Maximum command count exceeded (Kel_TInputKeyExtensionTev.cpp", 0),
            0u);
  EXPECT_EQ(scene->Commands->GetCount(), 40);
  EXPECT_EQ(scene->GetDisplayText(), "Scene 1");
  EXPECT_EQ(unit->Scenes->SceneByNumber(1), scene);
  // A missing scene number fails an assertion, whereas a missing group number among the commands
  // gives null, so callers have to treat the two lookups differently.
  EXPECT_EQ(AssertionOf([&] {
              unit->Scenes->SceneByNumber(2);
            }).rfind("Assertion failure (Kel_TInputKeyExtensionTev.cpp", 0),
            0u);

  // The command sits fourth in the list, so the search has to pass three commands that were never
  // given a group here.
  scene->Commands->CommandAt(3)->SetGroup(LightingGroup(9));
  scene->Commands->CommandAt(3)->SetLevel(128);
  EXPECT_EQ(scene->Commands->FindCommandByGroupNumber(9), scene->Commands->CommandAt(3));
  EXPECT_EQ(scene->Commands->FindCommandByGroupNumber(8), nullptr);
  EXPECT_EQ(scene->Commands->CommandAt(3)->GetScene(), scene);
}

TEST_F(TevInputUnitTest, IndicatorEncodingsOfTheRange) {
  EXPECT_EQ(Tev3IndicatorFunctionFromValue(1), isN3AlwaysOn);
  EXPECT_EQ(Tev3IndicatorFunctionFromValue(7), isN3StatusAndTimer);
  EXPECT_EQ(Tev4IndicatorFunctionFromValue(3), isN4DualStatusAndTimer);
  // Value 3 is the last of this encoding and 4 the first beyond it, which fails instead of falling
  // back to some function.
  EXPECT_EQ(AssertionOf([] {
              Tev4IndicatorFunctionFromValue(4);
            }).rfind("Tev4IndicatorFunction : invalid range (Kel_TInputKeyExtensionTev.cpp", 0),
            0u);
  EXPECT_EQ(TevIndicatorColorFromValue(1), icOrange);
  EXPECT_EQ(AssertionOf([] {
              TevIndicatorColorFromValue(2);
            }).rfind("TevIndicatorColor : invalid range (Kel_TInputKeyExtensionTev.cpp", 0),
            0u);
  EXPECT_EQ(Tev4IndicatorFunctionToValue(isN4DualStatusAndTimer), 3);

  // Reading a bank is lenient, as the unknown value 7 becomes AB, but writing one is strict: 3
  // throws. The exception is caught by hand because its message is compared too.
  EXPECT_EQ(TevInfraredBankFromValue(7), irNBankAB);
  EXPECT_EQ(TevInfraredBankFromValue(2), irNBankNone);
  EXPECT_EQ(TevInfraredBankToValue(1), 1);
  try {
    TevInfraredBankToValue(3);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Invalid TZarnTevInfraredBank value");
  }
}

TEST_F(TevInputUnitTest, ASceneModifyKeyRunsTheFunctionItsExtensionNames) {
  TTestTevUnit* unit = AddTevUnit(Lighting);
  TInputKey* key = unit->KeyAt(1);
  key->SetFunction(TKeyMacroFunctionType::kfSceneModify);
  TInputKeyExtensionTev* extension = key->GetExtension();
  ASSERT_NE(extension->GetSceneRampTemplate(), nullptr);
  // Choosing scene modify without naming a function gives the dimmer, so the extension has a
  // template from the start.
  EXPECT_EQ(extension->GetSceneRampTemplate()->GetFunctionType(), TKeyMacroFunctionType::kfDimmer);
  // The scene key holds its own block on the unused group.
  ASSERT_EQ(key->BlockCount(), 1);
  EXPECT_EQ(key->FirstBlock(), unit->BlockAt(1));

  // Naming another function takes effect on the key at once, without a second SetFunction call.
  extension->SetSceneRampTemplate(
      KeyMacroFunctionFactory()->FindByFunctionType(TKeyMacroFunctionType::kfTimer));
  EXPECT_EQ(key->GetMacroFunction()->GetFunctionType(), TKeyMacroFunctionType::kfTimer);
  EXPECT_EQ(key->GetMacroFunction()->GetGroupType(), kfgTimer_ScnToggle);
  EXPECT_EQ(key->GetTemplate()->GetFunctionType(), TKeyMacroFunctionType::kfSceneModify);

  // A "<Scene>" key starts on the first label flavour.
  TInputKey* scene = unit->KeyAt(2);
  // The label is moved to 4 first so that the return to 1 can be seen.
  scene->GetExtension()->SetLabelFlavourNumber(4);
  scene->SetFunction(TKeyMacroFunctionType::kfScene);
  EXPECT_EQ(scene->GetExtension()->GetLabelFlavourNumber(), 1);
}

TEST_F(TevInputUnitTest, AKeyOnTheUnusedGroupSwitchesItsRangeIndicatorsOff) {
  TTestTevUnit* unit = AddTevUnit(Lighting);
  TInputKey* key = unit->KeyAt(0);
  key->SetFunction(TKeyMacroFunctionType::kfOn);
  key->SetPrimaryGroup(LightingGroup(10));
  TInputIndicatorExtensionTev* indicator = key->GetIndicator()->GetExtension();
  EXPECT_EQ(indicator->GetTev3Function(), isN3StatusAndTimer);
  EXPECT_EQ(indicator->GetTev4Function(), isN4StatusAndTimer);
  // A setting made by hand does not survive either: the move to group 255, the unused group,
  // overwrites it in both encodings and in the indicator's own LED function.
  indicator->SetTev4Function(isN4DualStatusAndTimer);
  key->SetPrimaryGroup(LightingGroup(255));
  EXPECT_EQ(indicator->GetTev3Function(), isN3AlwaysOff);
  EXPECT_EQ(indicator->GetTev4Function(), isN4AlwaysOff);
  EXPECT_EQ(key->GetIndicator()->GetLEDFunction(), isAlwaysOff);
}

}  // namespace
