// The key-function catalogue as the program starts it: micro functions by value, groups and
// key functions in the order every first-match lookup depends on, the subsets each unit
// family offers per application, and the lookups over them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installation/units/input/Kel_TKeyMacroFunctionSubset.h"
#include "kel_common/Kel_Exception.h"

namespace {

using TTexts = std::vector<std::string>;

// Gives a group's micro functions as text in stage order. A stage without one becomes "(none)", so
// a gap shows up at its position in the comparison instead of being dereferenced.
TTexts StageTexts(TKeyMicroFunctionGroup* group) {
  TTexts texts;
  for (int stage = 0; stage < KeyPressStageCount; ++stage)
    texts.push_back(group->GetStage(stage) ? group->GetStage(stage)->GetDescription() : "(none)");
  return texts;
}

// Takes the common base of the factories, lists and subsets, so one helper serves them. Order and
// repeats are kept, which makes each comparison a check of the sequence and not just of the
// content.
TTexts Descriptions(TKeshObjectReferenceCollection* list) {
  TTexts texts;
  for (int i = 0; i < list->GetCount(); ++i) texts.push_back(list->GetItem(i)->GetDisplayText());
  return texts;
}

// One number serves as position in the factory, stored value and function type, and both lookups
// must return the very object at that position. Toggle, for example, is the twelfth text and so
// has value 11.
TEST(KeyFunctionCatalogTest, MicroFunctionsAreNumberedAsTheUnitStoresThem) {
  const TTexts expected = {"Idle",     "Store 1",  "Downcycle",     "Memory Toggle 2",
                           "Down Key", "Up Key",   "Recall 2",      "Retrigger Timer",
                           "Start",    "Ramp Off", "Ramp Recall 1", "Toggle",
                           "Recall 1", "On Key",   "End Ramp",      "Off Key"};
  TKeyMicroFunctionFactory* factory = KeyMicroFunctionFactory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(Descriptions(factory), expected);
  for (int value = 0; value < 16; ++value) {
    TKeyMicroFunction* item = factory->MicroFunctionAt(value);
    EXPECT_EQ(item->GetZarnValue(), value);
    EXPECT_EQ(item->GetFunctionType(), value);
    EXPECT_EQ(factory->FindByValue(value), item);
    EXPECT_EQ(factory->FindByFunctionType(value), item);
  }
  // 16 is the first value past the table; the lookup answers null for it and does not fail.
  EXPECT_EQ(factory->FindByValue(16), nullptr);
  EXPECT_EQ(factory->MicroFunctionAt(15)->GetName(), "TKeyMicroFunction");
}

TEST(KeyFunctionCatalogTest, TimerExpiryCommandsComeInTheirOfferedOrder) {
  TOwned<TKeyMicroFunctionManager> list = MakeOwned<TKeyMicroFunctionManager>();
  // A Start entry is put in beforehand to show that filling replaces what the list held: Start is
  // missing from the result.
  list->Add(KeyMicroFunctionFactory()->FindByFunctionType(kmfSTART));
  // The offered order is fixed by the fill and does not follow the stored values: Off Key, value
  // 15, comes ahead of Down Key, value 4.
  KeyMicroFunctionFactory()->FillTimerExpiryCommands(list.get());
  EXPECT_EQ(Descriptions(list.get()), (TTexts{"Idle", "Off Key", "Down Key", "Ramp Off", "Recall 1",
                                              "Recall 2", "Ramp Recall 1"}));
  // The items belong to the micro function factory and are shared. A list that owned them would
  // free them when it is reset, and the lookup after the reset would reach a dead object.
  EXPECT_FALSE(list->GetOwnsObjects());
  list.reset();
  // The list did not own them.
  EXPECT_EQ(KeyMicroFunctionFactory()->FindByFunctionType(kmfIDLE)->GetDescription(), "Idle");
}

// The place of a row is the expected place of its group in the factory, so a group added or moved
// there needs the same change here.
TEST(KeyFunctionCatalogTest, GroupsHoldTheirStagesInAscendingTypeOrder) {
  // The four stages are short press, short release, long press and long release. With
  // kfgDimmer_Toggle a short press does nothing by itself, its release toggles, a long press
  // starts Downcycle and the long release ends the ramp.
  struct {
    TKeyMicroFunctionGroupType Type;
    const char* Description;
    TTexts Stages;
  } const rows[] = {
      {kfgOn, "", {"On Key", "Idle", "Idle", "Idle"}},
      {kfgOff, "", {"Off Key", "Idle", "Idle", "Idle"}},
      {kfgOnOff, "", {"Toggle", "Idle", "Idle", "Idle"}},
      {kfgDimmer_Toggle, "", {"Idle", "Toggle", "Downcycle", "End Ramp"}},
      {kfgDimmer_Memory, "", {"Idle", "Memory Toggle 2", "Downcycle", "End Ramp"}},
      {kfgOnUp, "", {"Idle", "Memory Toggle 2", "Up Key", "End Ramp"}},
      {kfgOffDown, "", {"Idle", "Memory Toggle 2", "Down Key", "End Ramp"}},
      {kfgTimer_Toggle, "Toggle", {"Toggle", "Retrigger Timer", "Idle", "Retrigger Timer"}},
      {kfgTimer_Retrigger, "Retrigger", {"On Key", "Retrigger Timer", "Off Key", "Idle"}},
      {kfgTimer_ScnToggle, "Toggle", {"Idle", "Retrigger Timer", "Idle", "Retrigger Timer"}},
      {kfgTimer_ScnRetrigger, "Retrigger", {"Idle", "Retrigger Timer", "Off Key", "Idle"}},
      {kfgBellPress, "", {"On Key", "Off Key", "On Key", "Off Key"}},
      {kfgDimmerUp, "", {"Idle", "On Key", "Up Key", "End Ramp"}},
      {kfgDimmerDown, "", {"Idle", "Off Key", "Down Key", "End Ramp"}},
      {kfgSoftUp, "", {"Idle", "Ramp Recall 1", "Up Key", "End Ramp"}},
      {kfgSoftDown, "", {"Idle", "Ramp Off", "Down Key", "End Ramp"}},
      {kfgPreset1, "", {"Idle", "Recall 1", "Ramp Off", "Idle"}},
      {kfgPreset2, "", {"Idle", "Recall 2", "Ramp Off", "Idle"}},
      {kfgTriggerAction1, "", {"Recall 1", "Idle", "Idle", "Idle"}},
      {kfgTriggerAction2, "", {"Recall 2", "Idle", "Idle", "Idle"}},
      {kfgUnused, "", {"Idle", "Idle", "Idle", "Idle"}},
      {kfgClockTimer, "", {"On Key", "Off Key", "Idle", "Off Key"}},
      {kfgAuxOnOff, "", {"On Key", "Off Key", "Idle", "Off Key"}},
      {kfgPIRDayMove, "", {"Retrigger Timer", "Idle", "Idle", "Idle"}},
      {kfgPIRNightMove, "", {"On Key", "Retrigger Timer", "Retrigger Timer", "Idle"}},
      {kfgPIRSunset, "", {"On Key", "Off Key", "Retrigger Timer", "Off Key"}},
  };
  TKeyMicroFunctionGroupFactory* factory = KeyMicroFunctionGroupFactory();
  ASSERT_NE(factory, nullptr);
  // Stops the test on a wrong count, because the loop below takes one group by position for each
  // of the 26 rows.
  ASSERT_EQ(factory->GetCount(), 26);
  int index = 0;
  for (const auto& row : rows) {
    TKeyMicroFunctionGroup* group = factory->GroupAt(index++);
    // The type's identifier names the failing row, as most descriptions are empty and "Toggle" and
    // "Retrigger" each occur twice.
    SCOPED_TRACE(TKeyMicroFunctionGroupTypeInfo.IdentifierOf(row.Type));
    EXPECT_EQ(group->GetGroupType(), row.Type);
    EXPECT_EQ(group->GetDescription(), row.Description);
    EXPECT_EQ(StageTexts(group), row.Stages);
    // Compares pointers: the lookup by type has to end at the object in this position, not at
    // another with equal stages such as kfgClockTimer and kfgAuxOnOff have.
    EXPECT_EQ(factory->FindByGroupType(row.Type), group);
  }
  // These types exist in the enumeration but have no group registered, so callers of the lookup
  // have to expect null.
  for (TKeyMicroFunctionGroupType absent :
       {kfgCustom, kfgPIRManualOn, kfgPIRAutoOn, kfgPIRSecurity})
    EXPECT_EQ(factory->FindByGroupType(absent), nullptr) << int(absent);
}

// Registration order is part of the behaviour here, because the lookup by stages returns the first
// function that fits and several functions share a group.
TEST(KeyFunctionCatalogTest, KeyFunctionsComeInTheOrderTheirLookupsDependOn) {
  // Pair names the opposite function and points back, as On and Off do; kfUnused means there is
  // none. Description is no key: kfPIRDayMove and kfPIRManualOn both show "PIR Day Move" and hold
  // the same group, so just the type tells them apart.
  struct {
    TKeyMacroFunctionType Type;
    TKeyMacroFunctionType Pair;
    const char* Description;
    std::vector<TKeyMicroFunctionGroupType> Groups;
  } const rows[] = {
      {TKeyMacroFunctionType::kfUnused, TKeyMacroFunctionType::kfUnused, "Unused", {kfgUnused}},
      {TKeyMacroFunctionType::kfOn, TKeyMacroFunctionType::kfOff, "On", {kfgOn}},
      {TKeyMacroFunctionType::kfOff, TKeyMacroFunctionType::kfOn, "Off", {kfgOff}},
      {TKeyMacroFunctionType::kfOnOff, TKeyMacroFunctionType::kfUnused, "On/Off", {kfgOnOff}},
      {TKeyMacroFunctionType::kfDimmer,
       TKeyMacroFunctionType::kfUnused,
       "Dimmer",
       {kfgDimmer_Toggle, kfgDimmer_Memory}},
      {TKeyMacroFunctionType::kfOnUp, TKeyMacroFunctionType::kfOffDown, "On Up", {kfgOnUp}},
      {TKeyMacroFunctionType::kfOffDown, TKeyMacroFunctionType::kfOnUp, "Off Down", {kfgOffDown}},
      {TKeyMacroFunctionType::kfTimer,
       TKeyMacroFunctionType::kfUnused,
       "Timer",
       {kfgTimer_Toggle, kfgTimer_Retrigger, kfgTimer_ScnToggle, kfgTimer_ScnRetrigger}},
      {TKeyMacroFunctionType::kfBellPress,
       TKeyMacroFunctionType::kfUnused,
       "Bell Press",
       {kfgBellPress}},
      {TKeyMacroFunctionType::kfDimmerUp,
       TKeyMacroFunctionType::kfDimmerDown,
       "Dimmer Up",
       {kfgDimmerUp}},
      {TKeyMacroFunctionType::kfDimmerDown,
       TKeyMacroFunctionType::kfDimmerUp,
       "Dimmer Down",
       {kfgDimmerDown}},
      {TKeyMacroFunctionType::kfSoftUp, TKeyMacroFunctionType::kfSoftDown, "Soft Up", {kfgSoftUp}},
      {TKeyMacroFunctionType::kfSoftDown,
       TKeyMacroFunctionType::kfSoftUp,
       "Soft Down",
       {kfgSoftDown}},
      {TKeyMacroFunctionType::kfPreset1, TKeyMacroFunctionType::kfUnused, "Preset 1", {kfgPreset1}},
      {TKeyMacroFunctionType::kfPreset2, TKeyMacroFunctionType::kfUnused, "Preset 2", {kfgPreset2}},
      {TKeyMacroFunctionType::kfTrigger1,
       TKeyMacroFunctionType::kfUnused,
       "Trigger 1",
       {kfgTriggerAction1}},
      {TKeyMacroFunctionType::kfTrigger2,
       TKeyMacroFunctionType::kfUnused,
       "Trigger 2",
       {kfgTriggerAction2}},
      {TKeyMacroFunctionType::kfScene, TKeyMacroFunctionType::kfUnused, "<Scene>", {kfgUnused}},
      {TKeyMacroFunctionType::kfSceneModify,
       TKeyMacroFunctionType::kfUnused,
       "<Scene Modify>",
       {kfgUnused}},
      {TKeyMacroFunctionType::kfAdvanced, TKeyMacroFunctionType::kfUnused, "<Custom>", {kfgUnused}},
      {TKeyMacroFunctionType::kfClockTimer,
       TKeyMacroFunctionType::kfUnused,
       "Clock Timer",
       {kfgClockTimer}},
      {TKeyMacroFunctionType::kfAuxOnOff,
       TKeyMacroFunctionType::kfUnused,
       "Aux On/Off",
       {kfgAuxOnOff}},
      {TKeyMacroFunctionType::kfPIRDayMove,
       TKeyMacroFunctionType::kfUnused,
       "PIR Day Move",
       {kfgPIRDayMove}},
      {TKeyMacroFunctionType::kfPIRNightMove,
       TKeyMacroFunctionType::kfUnused,
       "PIR Night Move",
       {kfgPIRNightMove}},
      {TKeyMacroFunctionType::kfPIRSunset,
       TKeyMacroFunctionType::kfUnused,
       "PIR Sunset",
       {kfgPIRSunset}},
      {TKeyMacroFunctionType::kfPIRManualOn,
       TKeyMacroFunctionType::kfUnused,
       "PIR Day Move",
       {kfgPIRDayMove}},
      {TKeyMacroFunctionType::kfPIRAutoOn,
       TKeyMacroFunctionType::kfUnused,
       "PIR Night Move",
       {kfgPIRNightMove}},
      {TKeyMacroFunctionType::kfPIRSecurity,
       TKeyMacroFunctionType::kfUnused,
       "PIR Security",
       {kfgClockTimer}},
  };
  TKeyMacroFunctionFactory* factory = KeyMacroFunctionFactory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->GetName(), "KeyMacroFunctionFactory");
  ASSERT_EQ(factory->GetCount(), 28);
  int index = 0;
  for (const auto& row : rows) {
    TKeyMacroFunctionTemplate* item = factory->TemplateAt(index++);
    SCOPED_TRACE(row.Description);
    EXPECT_EQ(item->GetFunctionType(), row.Type);
    EXPECT_EQ(item->GetPairFunctionType(), row.Pair);
    EXPECT_EQ(item->GetDisplayText(), row.Description);
    // Collected in the function's own order, so the comparison covers sequence and count: Dimmer
    // must hold its toggle group before its memory group.
    std::vector<TKeyMicroFunctionGroupType> groups;
    for (int g = 0; g < item->MicroFunctionGroups->GetCount(); ++g)
      groups.push_back(item->MicroFunctionGroups->GroupAt(g)->GetGroupType());
    EXPECT_EQ(groups, row.Groups);
    // The first listed group is also the one FirstGroup gives, and it is the object of the group
    // factory itself, not a copy of it.
    EXPECT_EQ(item->FirstGroup(),
              KeyMicroFunctionGroupFactory()->FindByGroupType(row.Groups.front()));
    EXPECT_EQ(factory->FindByFunctionType(row.Type), item);
  }
  // The first group with the stages wins, with its function: all-idle stages are "Unused".
  struct {
    // Four idle stages fit Unused, Scene, Scene Modify and Custom, and Unused stands first. The
    // second row fits Clock Timer at position 20, Aux On/Off at 21 and PIR Security at 27, so
    // Clock Timer wins. The third fits kfPIRDayMove before kfPIRManualOn. The last is found in
    // Dimmer's second group, so the search goes through each function's groups and not just the
    // first.
    TKeyStageTypes Stages;
    const char* Function;
    TKeyMicroFunctionGroupType Group;
  } const matches[] = {
      {{kmfIDLE, kmfIDLE, kmfIDLE, kmfIDLE}, "Unused", kfgUnused},
      {{kmfONKEY, kmfOFFKEY, kmfIDLE, kmfOFFKEY}, "Clock Timer", kfgClockTimer},
      {{kmfRETRIG, kmfIDLE, kmfIDLE, kmfIDLE}, "PIR Day Move", kfgPIRDayMove},
      {{kmfIDLE, kmfMEMTOG2, kmfDNCYCLE, kmfENDRAMP}, "Dimmer", kfgDimmer_Memory},
  };
  for (const auto& match : matches) {
    TKeyFunctionMatch found = factory->FindByMicroFunctions(match.Stages);
    // Has to be an ASSERT, as the next checks go through the template.
    ASSERT_NE(found.Template, nullptr) << match.Function;
    EXPECT_EQ(found.Template->GetDescription(), match.Function);
    EXPECT_EQ(found.Group->GetGroupType(), match.Group) << match.Function;
  }
  // No group has Start in its stages. The match then comes back with a null Template; the lookup
  // does not fall back to the "<Custom>" function, so callers must test for it.
  EXPECT_EQ(factory->FindByMicroFunctions({kmfSTART, kmfSTART, kmfSTART, kmfSTART}).Template,
            nullptr);
}

// The first registration of a key stands. The factories are shared by the tests of this program,
// so a second registration that took effect would also spoil the tables the other tests compare.
TEST(KeyFunctionCatalogTest, ARepeatedRegistrationChangesNothing) {
  // Value 0 already belongs to Idle. The calls that follow likewise reuse a registered type, with
  // other stages, another pair and another group, so that any overwriting would show.
  KeyMicroFunctionFactory()->Register(0, "Nothing", kmfSTART);
  KeyMicroFunctionGroupFactory()->Register(kfgOn, "Again", kmfOFFKEY, kmfOFFKEY, kmfOFFKEY,
                                           kmfOFFKEY);
  KeyMacroFunctionFactory()->Register(TKeyMacroFunctionType::kfOn, TKeyMacroFunctionType::kfUnused,
                                      "Again", {kfgOff});
  EXPECT_EQ(KeyMicroFunctionFactory()->GetCount(), 16);
  EXPECT_EQ(KeyMicroFunctionFactory()->FindByValue(0)->GetDescription(), "Idle");
  EXPECT_EQ(KeyMicroFunctionGroupFactory()->GetCount(), 26);
  // The count alone would not reveal an entry replaced in place, so the old stages are read back
  // as well; the key function On is checked the same way below.
  EXPECT_EQ(StageTexts(KeyMicroFunctionGroupFactory()->FindByGroupType(kfgOn)),
            (TTexts{"On Key", "Idle", "Idle", "Idle"}));
  EXPECT_EQ(KeyMacroFunctionFactory()->GetCount(), 28);
  TKeyMacroFunctionTemplate* on =
      KeyMacroFunctionFactory()->FindByFunctionType(TKeyMacroFunctionType::kfOn);
  EXPECT_EQ(on->GetDescription(), "On");
  EXPECT_EQ(on->FirstGroup()->GetGroupType(), kfgOn);
}

// The rows stand in the order the subsets were registered, and the functions of a row in the order
// they are offered. Both are compared exactly.
TEST(KeyFunctionCatalogTest, EachFamilyOffersItsFunctionsPerApplication) {
  // The fifteen functions common to the families on applications 0 and 202; the rows below add
  // what differs.
  const TTexts run = {"Unused",      "On",       "Off",       "On/Off",     "Dimmer",
                      "On Up",       "Off Down", "Timer",     "Bell Press", "Dimmer Up",
                      "Dimmer Down", "Soft Up",  "Soft Down", "Preset 1",   "Preset 2"};
  // The head is taken by value, so appending to it leaves the shared run unchanged for the next
  // row.
  auto with = [](TTexts head, const TTexts& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // Clock Timer goes in second place: Unused, Clock Timer, then the run from On onwards, sixteen
  // functions in all.
  const TTexts clockRun = with({"Unused", "Clock Timer"}, TTexts(run.begin() + 1, run.end()));
  // Application 0 is the family's default. 202 adds the two trigger functions, and 255 leaves just
  // Unused, with Clock Timer ahead of it for CLK. The place of the additions differs by family:
  // PIRSENSOR lists its motion functions before the triggers, MULTISENSOR after them.
  struct {
    const char* Family;
    int Application;
    TTexts Functions;
  } const rows[] = {
      {"KEY", 0, with(run, {"<Custom>"})},
      {"KEY", 202, with(run, {"Trigger 1", "Trigger 2", "<Custom>"})},
      {"KEY", 255, {"Unused"}},
      {"TEV", 0, with(run, {"<Scene>", "<Custom>"})},
      {"TEV", 202, with(run, {"Trigger 1", "Trigger 2", "<Scene>", "<Custom>"})},
      {"TEV", 255, {"Unused"}},
      {"TEVPRO", 0, with(run, {"<Scene>", "<Scene Modify>", "<Custom>"})},
      {"TEVPRO", 202,
       with(run, {"Trigger 1", "Trigger 2", "<Scene>", "<Scene Modify>", "<Custom>"})},
      {"TEVPRO", 255, {"Unused"}},
      {"TEVPRO_S", 0, with(run, {"<Custom>"})},
      {"TEVPRO_S", 202, with(run, {"Trigger 1", "Trigger 2", "<Custom>"})},
      {"TEVPRO_S", 255, {"Unused"}},
      {"LBX", 0, with(run, {"<Scene>", "<Scene Modify>", "<Custom>"})},
      {"LBX", 202, with(run, {"Trigger 1", "Trigger 2", "<Scene>", "<Scene Modify>", "<Custom>"})},
      {"LBX", 255, {"Unused"}},
      {"LBX_S", 0, with(run, {"<Custom>"})},
      {"LBX_S", 202, with(run, {"Trigger 1", "Trigger 2", "<Custom>"})},
      {"LBX_S", 255, {"Unused"}},
      {"CLK", 0, with(clockRun, {"<Custom>"})},
      {"CLK", 202, with(clockRun, {"Trigger 1", "Trigger 2", "<Custom>"})},
      {"CLK", 255, {"Clock Timer", "Unused"}},
      {"MULTISENSOR", 0,
       with(run, {"PIR Night Move", "PIR Day Move", "PIR Sunset", "<Scene>", "<Custom>"})},
      {"MULTISENSOR", 202,
       with(run, {"Trigger 1", "Trigger 2", "PIR Night Move", "PIR Day Move", "PIR Sunset",
                  "<Scene>", "<Custom>"})},
      {"MULTISENSOR", 255, {"Unused"}},
      {"MULTISENSOR_B", 0, with(run, {"<Scene>", "<Custom>"})},
      {"MULTISENSOR_B", 202, with(run, {"Trigger 1", "Trigger 2", "<Scene>", "<Custom>"})},
      {"MULTISENSOR_B", 255, {"Unused"}},
      {"PIRSENSOR", 0,
       with(run, {"PIR Day Move", "PIR Night Move", "PIR Sunset", "PIR Security", "<Scene>",
                  "<Custom>"})},
      {"PIRSENSOR", 202,
       with(run, {"PIR Day Move", "PIR Night Move", "PIR Sunset", "PIR Security", "Trigger 1",
                  "Trigger 2", "<Scene>", "<Custom>"})},
      {"PIRSENSOR", 255, {"Unused"}},
      {"AUX", 0, with(run, {"Aux On/Off", "<Custom>"})},
      {"AUX", 202, with(run, {"Aux On/Off", "Trigger 1", "Trigger 2", "<Custom>"})},
      {"AUX", 255, {"Unused"}},
  };
  TKeyMacroFunctionSubsetFactory* factory = KeyMacroFunctionSubsetFactory();
  ASSERT_NE(factory, nullptr);
  // Eleven families with three applications each make 33 subsets; the loop takes them by position.
  ASSERT_EQ(factory->SubsetCount(), 33);
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.Family) + " " + std::to_string(row.Application));
    TKeyMacroFunctionTemplateSubset* subset = factory->SubsetAt(index++);
    EXPECT_EQ(subset->FamilyKey, row.Family);
    EXPECT_EQ(subset->Application, row.Application);
    // Compares display texts, which cannot tell apart functions of equal name. That is why the
    // multisensor is checked by type after the loop.
    EXPECT_EQ(Descriptions(subset), row.Functions);
  }
  // The multisensor offers its own motion functions, not the PIR sensor's of equal names.
  TKeyMacroFunctionTemplateSubset* multisensor = factory->FindSubset("MULTISENSOR", 0, true);
  // kfPIRManualOn shows as "PIR Day Move", so a mix-up with kfPIRDayMove would pass the comparison
  // of texts above.
  EXPECT_TRUE(multisensor->Holds(
      KeyMacroFunctionFactory()->FindByFunctionType(TKeyMacroFunctionType::kfPIRManualOn)));
  EXPECT_FALSE(multisensor->Holds(
      KeyMacroFunctionFactory()->FindByFunctionType(TKeyMacroFunctionType::kfPIRDayMove)));
}

// The last argument of FindSubset asks for an exact match. With false, an application without its
// own subset gets the one the family has for application 0.
TEST(KeyFunctionCatalogTest, AnApplicationWithoutSubsetTakesTheFamilyDefault) {
  TKeyMacroFunctionSubsetFactory* factory = KeyMacroFunctionSubsetFactory();
  TKeyMacroFunctionTemplateSubset* keyDefault = factory->FindSubset("KEY", 0, true);
  // KEY has no subset for 56, so the default answers; the family key is matched without regard to
  // case. The exact search that follows gives null for the same pair.
  EXPECT_EQ(factory->FindSubset("key", 56, false), keyDefault);
  EXPECT_EQ(factory->FindSubset("KEY", 56, true), nullptr);
  EXPECT_EQ(factory->FindSubset("Key", 202, false), factory->FindSubset("KEY", 202, true));
  // An unknown family has no default to fall back on, so even the wide search ends in null.
  EXPECT_EQ(factory->FindSubset("NOFAMILY", 56, false), nullptr);

  auto templ = [](TKeyMacroFunctionType type) {
    return KeyMacroFunctionFactory()->FindByFunctionType(type);
  };
  // The permission follows the same fallback: KEY on 56 is judged by the default, which has Dimmer
  // but no trigger function, while 202 has a subset of its own with both triggers.
  EXPECT_TRUE(factory->IsFunctionAllowed("key", 56, templ(TKeyMacroFunctionType::kfDimmer)));
  EXPECT_FALSE(factory->IsFunctionAllowed("KEY", 56, templ(TKeyMacroFunctionType::kfTrigger1)));
  EXPECT_TRUE(factory->IsFunctionAllowed("KEY", 202, templ(TKeyMacroFunctionType::kfTrigger1)));
  // 255 has its own subset, and that one is final: On is refused although the family's default
  // offers it.
  EXPECT_FALSE(factory->IsFunctionAllowed("KEY", 255, templ(TKeyMacroFunctionType::kfOn)));
  // Without a subset nothing is allowed, not even Unused, and a null function is refused as well
  // rather than dereferenced.
  EXPECT_FALSE(factory->IsFunctionAllowed("NOFAMILY", 56, templ(TKeyMacroFunctionType::kfUnused)));
  EXPECT_FALSE(factory->IsFunctionAllowed("KEY", 56, nullptr));
  // No classic key unit offers a scene, on any application.
  for (int application = 0; application <= 255; ++application)
    EXPECT_FALSE(
        factory->IsFunctionAllowed("KEY", application, templ(TKeyMacroFunctionType::kfScene)))
        << application;
}

// A subset of no family serves its application for every family without a subset there; a
// family's default goes first.
TEST(KeyFunctionCatalogTest, SubsetsAreMadeOnDemandAndTheFamilyDefaultGoesFirst) {
  // Uses a factory of its own, as the subsets made here would otherwise add to the 33 of the
  // shared one.
  TOwned<TKeyMacroFunctionSubsetFactory> factory = MakeOwned<TKeyMacroFunctionSubsetFactory>();
  factory->RegisterSubset("", 77, {TKeyMacroFunctionType::kfOn});
  factory->RegisterSubset("SOLO", 0, {});
  // The lower-case key reaches the SOLO subset instead of making another, so two subsets remain.
  // Functions are not checked for repeats: registered twice, Off is offered twice.
  factory->RegisterFunctionInSubset("solo", 0, TKeyMacroFunctionType::kfOff);
  factory->RegisterFunctionInSubset("SOLO", 0, TKeyMacroFunctionType::kfOff);
  ASSERT_EQ(factory->SubsetCount(), 2);
  EXPECT_EQ(Descriptions(factory->SubsetAt(1)), (TTexts{"Off", "Off"}));
  // OTHER has neither a subset for 77 nor a default, so the one without a family answers, but not
  // when an exact match is asked for.
  EXPECT_EQ(factory->FindSubset("OTHER", 77, false), factory->SubsetAt(0));
  EXPECT_EQ(factory->FindSubset("OTHER", 77, true), nullptr);
  // Two subsets could serve SOLO on 77, its default for application 0 and the one without a
  // family; the default is preferred.
  EXPECT_EQ(factory->FindSubset("SOLO", 77, false), factory->SubsetAt(1));
  // Unlike FindSubset this does not settle for a fallback: SOLO has nothing registered for 77
  // itself, so a third subset is appended. From then on the search for 77 finds it ahead of the
  // default.
  TKeyMacroFunctionTemplateSubset* made = factory->GetOrCreateSubset("SOLO", 77);
  ASSERT_EQ(factory->SubsetCount(), 3);
  EXPECT_EQ(made, factory->SubsetAt(2));
  EXPECT_EQ(made->FamilyKey, "SOLO");
  EXPECT_EQ(made->Application, 77);
  EXPECT_EQ(factory->FindSubset("SOLO", 77, false), made);

  try {
    // 28 equals the count of registered key functions and is the type of none of them, so the
    // registration has to throw.
    factory->RegisterFunctionInSubset("SOLO", 0, static_cast<TKeyMacroFunctionType>(28));
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message,
              "TKeyMacroFunctionSubsetFactory.RegisterKeyMacroFunctionInSubset : macrofunction not "
              "registered.");
  }
  // The refused registration left the subset as it was, with its two entries.
  EXPECT_EQ(factory->SubsetAt(1)->GetCount(), 2);
}

// Valid stages run from 0 to 3. The values just outside on both sides must raise the assertion and
// not read past the stages.
TEST(KeyFunctionCatalogTest, AStageBeyondTheFourFailsItsAssertion) {
  TKeyMicroFunctionGroup* group = KeyMicroFunctionGroupFactory()->FindByGroupType(kfgOn);
  for (int stage : {-1, 4}) {
    try {
      group->GetStage(stage);
      ADD_FAILURE() << "no assertion for " << stage;
    } catch (const EAssertionFailed& e) {
      // rfind with start position 0 can match at the beginning only, so this is a prefix test;
      // what the message holds after the file name is left open.
      EXPECT_EQ(
          e.Message.rfind(
              "Unexpected Key press ... don't know what to do (Kel_TKeyMicroFunctionGroup.cpp", 0),
          0u)
          << e.Message;
    }
  }
}

// The order of these names gives the meaning of the stage numbers 0 to 3 in the group tables
// above.
TEST(KeyFunctionCatalogTest, PressStagesShowTheirNames) {
  TEnumeratedValues* values = EnumeratedControllerRepository()->ValuesFor(&TKeyPressStageInfo);
  TTexts texts;
  for (int i = 0; i < values->GetCount(); ++i) texts.push_back(values->GetItem(i)->DisplayText);
  EXPECT_EQ(texts, (TTexts{"Short Press", "Short Release", "Long Press", "Long Release"}));
}

}  // namespace
