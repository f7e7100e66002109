// The wireless catalogue tables as the program starts them, checked row by row against a
// transcription of their own (the same tables decode the command codes a unit stores), the
// order in which they start and end, and the code conversions of the key commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installation/units/wireless/Kel_TKeyCommand.h"
#include "installation/units/wireless/Kel_TSorrelMacrofunctionSubset.h"
#include "installation/units/wireless/WirelessCatalogModules.h"
#include "kel_common/Kel_Exception.h"

namespace {

using TTexts = std::vector<std::string>;

// Turns an enum value into its identifier through the given type information, so the expected
// tables can hold enums as text and a failed row prints a name instead of a number. The value is
// cast to int32_t before the lookup, so nothing ties E to the enum that info describes; the caller
// has to pass a matching pair.
template <class E>
std::string Id(const TEnumTypeInfo& info, E value) {
  return info.IdentifierOf(static_cast<int32_t>(value));
}

// Gives a null pointer a text of its own, so a state without a micro function shows up as a
// mismatch in the compared lists instead of a crash.
std::string Text(TSorrelMicroFunction* microFunction) {
  return microFunction ? microFunction->GetDescription() : "(none)";
}

// Reduces a template list to the identifiers of its function types, in list order. Comparing the
// result checks length, order and content at once, but not whether the templates are the
// catalogue's own objects; the subset test checks that separately, by pointer.
TTexts FunctionTypes(TSorrelMacroFunctionTemplateReferenceCollection* list) {
  TTexts texts;
  for (int i = 0; i < list->GetCount(); ++i)
    texts.push_back(Id(TSorrelMacroFunctionTypeInfo, list->GetTemplate(i)->GetFunctionType()));
  return texts;
}

// Compares by index, so a row that is moved fails just as one that is changed. A new command has
// to be entered here at the same position as in the table.
TEST(WirelessCatalogTest, KeyCommandTableHoldsItsRowsInOrder) {
  struct {
    // The command code is the key of a row. The rows run in ascending order with gaps: 0 to 20,
    // then 128, 192 to 197 and 255.
    int32_t Address;
    const char* Description;
    const char* Type;
    const char* Parameter1;
    const char* Parameter2;
  } const rows[] = {
      {0, "Idle", "cmdIdle", "prmNone", "prmNone"},
      {1, "Store 1", "cmdSTORE1", "prmNone", "prmNone"},
      {2, "Dimmer Downcycle", "cmdDNCYC", "prmRampRate", "prmNone"},
      {3, "Memory Toggle 2", "cmdMEMTOG2", "prmNone", "prmNone"},
      {4, "Down Key", "cmdDNKEY", "prmRampRate", "prmNone"},
      {5, "Up Key", "cmdUPKEY", "prmRampRate", "prmNone"},
      {6, "Recall 2", "cmdRECALL2", "prmNone", "prmNone"},
      {7, "Retrigger Timer", "cmdRETRIG", "prmTimeLow", "prmTimeHigh"},
      {8, "Start", "cmdSTART", "prmTimeLow", "prmTimeHigh"},
      {9, "Ramp Off", "cmdRAMPOFF", "prmRampRate", "prmNone"},
      {10, "Ramp Recall 1", "cmdRAMPRCL1", "prmRampRate", "prmNone"},
      {11, "Toggle", "cmdTOGGLE", "prmNone", "prmNone"},
      {12, "Recall 1", "cmdRECALL1", "prmNone", "prmNone"},
      {13, "On Key", "cmdONKEY", "prmNone", "prmNone"},
      {14, "End Ramp", "cmdENDRAMP", "prmNone", "prmNone"},
      {15, "Off Key", "cmdOFFKEY", "prmNone", "prmNone"},
      {16, "Ramp", "cmdRAMP", "prmTargetLevel", "prmRampRate"},
      {17, "Full On", "cmdFULLON", "prmNone", "prmNone"},
      {18, "Increment", "cmdINCREMENT", "prmLevelDelta", "prmRampRate"},
      {19, "Decrement", "cmdDECREMENT", "prmLevelDelta", "prmRampRate"},
      {20, "Dimmer Upcycle", "cmdUPCYC", "prmRampRate", "prmNone"},
      {128, "Control Enable", "cmdCtrlEnable", "prmNWVariable", "prmNWVarValue"},
      {192, "Scene Set", "cmdSceneSet", "prmSceneCtrlBlk", "prmNone"},
      {193, "Scene Down", "cmdSceneDown", "prmSceneCtrlBlk", "prmNone"},
      {194, "Scene Up", "cmdSceneUp", "prmSceneCtrlBlk", "prmNone"},
      {195, "Scene Stop", "cmdSceneStop", "prmSceneCtrlBlk", "prmNone"},
      {196, "Scene Off", "cmdSceneOff", "prmSceneCtrlBlk", "prmNone"},
      {197, "Scene Toggle", "cmdSceneToggle", "prmSceneCtrlBlk", "prmNone"},
      {255, "<Macro>", "cmdMacro", "prmMacroOffset", "prmNone"},
  };
  // The pointer is asserted, not just expected, because every later line dereferences it.
  TKeyCommandFactory* table = KeyCommandFactory();
  ASSERT_NE(table, nullptr);
  // The count has to be asserted before the loop: the loop runs to the table's count but indexes
  // rows, so a longer table would read past the end of the array.
  ASSERT_EQ(table->GetCount(), static_cast<int>(std::size(rows)));
  for (int i = 0; i < table->GetCount(); ++i) {
    const auto& row = rows[i];
    TKeyCommand* command = table->CommandAt(i);
    // Adds the row's description to any failure below, since the loop index does not appear in the
    // message.
    SCOPED_TRACE(row.Description);
    EXPECT_EQ(command->GetAddress(), row.Address);
    EXPECT_EQ(command->GetDisplayText(), row.Description);
    EXPECT_EQ(Id(TKeyCommandTypeInfo, command->GetCommandType()), row.Type);
    EXPECT_EQ(Id(TKeyParameterTypeInfo, command->GetParameter1Type()), row.Parameter1);
    EXPECT_EQ(Id(TKeyParameterTypeInfo, command->GetParameter2Type()), row.Parameter2);
    // The expected flag comes from the address range, so it is checked on every row: true for the
    // six scene rows 192 to 197, false for neighbours such as 128 and 255.
    EXPECT_EQ(command->IsSceneCommand(), row.Address >= 192 && row.Address <= 197);
    EXPECT_EQ(command->IsControlEnableCommand(), row.Address == 128);
  }
}

// These rows share their command types with the key command table but are not a copy of it. Some
// texts differ, such as "Dncycle" against "Dimmer Downcycle" and "Enable Control" against "Control
// Enable", and the macro has the value 224 here and 255 there.
TEST(WirelessCatalogTest, MicroFunctionTableAndStateTextsHoldTheirRowsInOrder) {
  struct {
    int32_t Value;
    const char* Description;
    const char* Type;
  } const rows[] = {
      {0, "Idle", "cmdIdle"},
      {1, "Store 1", "cmdSTORE1"},
      {2, "Dncycle", "cmdDNCYC"},
      {3, "Memory Toggle 2", "cmdMEMTOG2"},
      {4, "Down Key", "cmdDNKEY"},
      {5, "Up Key", "cmdUPKEY"},
      {6, "Recall 2", "cmdRECALL2"},
      {7, "Retrigger Timer", "cmdRETRIG"},
      {8, "Start", "cmdSTART"},
      {9, "Ramp Off", "cmdRAMPOFF"},
      {10, "Ramp Recall 1", "cmdRAMPRCL1"},
      {11, "Toggle", "cmdTOGGLE"},
      {12, "Recall 1", "cmdRECALL1"},
      {13, "On Key", "cmdONKEY"},
      {14, "End Ramp", "cmdENDRAMP"},
      {15, "Off Key", "cmdOFFKEY"},
      {16, "Ramp", "cmdRAMP"},
      {17, "Full On", "cmdFULLON"},
      {18, "Increment", "cmdINCREMENT"},
      {19, "Decrement", "cmdDECREMENT"},
      {20, "Upcycle", "cmdUPCYC"},
      {128, "Enable Control", "cmdCtrlEnable"},
      {192, "Scene Set", "cmdSceneSet"},
      {193, "Scene Down", "cmdSceneDown"},
      {194, "Scene Up", "cmdSceneUp"},
      {195, "Scene Stop", "cmdSceneStop"},
      {196, "Scene Off", "cmdSceneOff"},
      {197, "Scene Toggle", "cmdSceneToggle"},
      {224, "Macro", "cmdMacro"},
  };
  TSorrelMicroFunctionFactory* table = SorrelMicroFunctionFactory();
  ASSERT_NE(table, nullptr);
  // As with the key commands, equal counts are what keep rows[i] within the array in the loop
  // below.
  ASSERT_EQ(table->GetCount(), static_cast<int>(std::size(rows)));
  for (int i = 0; i < table->GetCount(); ++i) {
    const auto& row = rows[i];
    TSorrelMicroFunction* item = table->MicroFunctionAt(i);
    SCOPED_TRACE(row.Description);
    EXPECT_EQ(item->GetZarnValue(), row.Value);
    EXPECT_EQ(item->GetDisplayText(), row.Description);
    EXPECT_EQ(Id(TKeyCommandTypeInfo, item->GetFunctionType()), row.Type);
    // Both flags are derived from the value column. Value 197 is the last scene function, and 224
    // is the one row expected to be a macro, so no row has both flags set.
    EXPECT_EQ(item->IsSceneFunction(), row.Value >= 192 && row.Value <= 197);
    EXPECT_EQ(item->IsMacroFunction(), row.Value == 224);
  }

  // The state texts come from the enumerated controller repository, not from the micro function
  // table. Comparing them as one list also fails on an additional or missing state. Their six
  // positions are the states that the group table gives a micro function for.
  TEnumeratedValues* states =
      EnumeratedControllerRepository()->ValuesFor(&TSorrelKeyPressStateInfo);
  TTexts texts;
  for (int i = 0; i < states->GetCount(); ++i) texts.push_back(states->GetItem(i)->DisplayText);
  EXPECT_EQ(texts, (TTexts{"Short Press", "Short Release", "Long Press", "Long Release",
                           "Double Click", "Exclusive Release"}));
}

// Each row names its micro functions by description, so this test relies on the texts checked in
// the micro function test: renaming one there means changing it here too.
TEST(WirelessCatalogTest, GroupTableHoldsSixStatesPerGroupInOrder) {
  // JP SR LP LR by micro-function description, "" for "Idle"; DC and XR are "Idle" in every group.
  struct {
    const char* Type;
    // Empty for most groups. Only the on, off, on/off and timer groups carry a text, and the empty
    // ones are compared as well, so adding a description to a group fails its row.
    const char* Description;
    // Holds only the first four states; the loop below completes the list to six before comparing.
    TTexts States;
  } const rows[] = {
      {"mkfgOn", "On", {"On Key", "", "", ""}},
      {"mkfgOff", "Off", {"Off Key", "", "", ""}},
      {"mkfgOnOff", "On/Off", {"Toggle", "", "", ""}},
      {"mkfgDimmerUpcycle_Toggle", "", {"", "Toggle", "Upcycle", "End Ramp"}},
      {"mkfgDimmerUpcycle_Memory", "", {"", "Memory Toggle 2", "Upcycle", "End Ramp"}},
      {"mkfgDimmerDncycle_Toggle", "", {"", "Toggle", "Dncycle", "End Ramp"}},
      {"mkfgDimmerDncycle_Memory", "", {"", "Memory Toggle 2", "Dncycle", "End Ramp"}},
      {"mkfgToggleUpDimmer", "", {"", "Toggle", "Up Key", "End Ramp"}},
      {"mkfgToggleDownDimmer", "", {"", "Toggle", "Down Key", "End Ramp"}},
      {"mkfgOnUp", "", {"", "Memory Toggle 2", "Up Key", "End Ramp"}},
      {"mkfgOffDown", "", {"", "Memory Toggle 2", "Down Key", "End Ramp"}},
      {"mkfgTimer_Toggle", "Toggle", {"Toggle", "Retrigger Timer", "", "Retrigger Timer"}},
      {"mkfgTimer_Retrigger", "Retrigger", {"On Key", "Retrigger Timer", "Off Key", ""}},
      {"mkfgTimer_FullOn", "Full On", {"Full On", "Retrigger Timer", "", "Retrigger Timer"}},
      {"mkfgBellPress", "", {"On Key", "Off Key", "On Key", "Off Key"}},
      {"mkfgDimmerUp", "", {"", "On Key", "Up Key", "End Ramp"}},
      {"mkfgDimmerDown", "", {"", "Off Key", "Down Key", "End Ramp"}},
      {"mkfgSoftUp", "", {"End Ramp", "Ramp Recall 1", "Up Key", "End Ramp"}},
      {"mkfgSoftDown", "", {"End Ramp", "Ramp Off", "Down Key", "End Ramp"}},
      {"mkfgPreset1", "", {"", "Recall 1", "Ramp Off", ""}},
      {"mkfgPreset2", "", {"", "Recall 2", "Ramp Off", ""}},
      {"mkfgRamp", "", {"", "Ramp", "", ""}},
      {"mkfgFullOn", "", {"", "Full On", "", ""}},
      {"mkfgIncrement", "", {"", "Increment", "", ""}},
      {"mkfgDecrement", "", {"", "Decrement", "", ""}},
      {"mkfgSceneSet", "", {"Scene Set", "", "", ""}},
      {"mkfgSceneSetUp", "", {"", "Scene Set", "Scene Up", "Scene Stop"}},
      {"mkfgSceneUp", "", {"Scene Up", "Scene Stop", "", "Scene Stop"}},
      {"mkfgSceneOff", "", {"Scene Off", "", "", ""}},
      {"mkfgSceneOffDown", "", {"", "Scene Off", "Scene Down", "Scene Stop"}},
      {"mkfgSceneDown", "", {"Scene Down", "Scene Stop", "", "Scene Stop"}},
      {"mkfgSceneToggle", "", {"", "Scene Toggle", "", ""}},
      {"mkfgSceneTrigger", "", {"Scene Set", "", "", ""}},
      {"mkfgControlEnable", "", {"Enable Control", "", "", ""}},
      {"mkfgMacro", "", {"", "Macro", "", ""}},
      {"mkfgUnused", "", {"", "", "", ""}},
  };
  TSorrelMicroFunctionGroupFactory* table = SorrelMicroFunctionGroupFactory();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->GetCount(), static_cast<int>(std::size(rows)));
  for (int i = 0; i < table->GetCount(); ++i) {
    const auto& row = rows[i];
    TSorrelMicroFunctionGroup* group = table->GroupAt(i);
    SCOPED_TRACE(row.Type);
    EXPECT_EQ(Id(TSorrelMicroFunctionGroupTypeInfo, group->GetGroupType()), row.Type);
    EXPECT_EQ(group->GetDescription(), row.Description);
    // Builds the full expected list from the short row. For mkfgOn, {"On Key", "", "", ""} becomes
    // "On Key" and three times "Idle", and the two fixed entries for the last states bring it to
    // six.
    TTexts states;
    for (const std::string& text : row.States) states.push_back(text.empty() ? "Idle" : text);
    states.insert(states.end(), {"Idle", "Idle"});
    TTexts actual;
    // The loop runs over the program's own state count, so if a state were added the actual list
    // would be longer than the six expected entries and every row would fail.
    for (int state = 0; state < SorrelKeyPressStateCount; ++state)
      actual.push_back(Text(group->MicroFunctionOf(state)));
    EXPECT_EQ(actual, states);
  }
  // The custom group type has no row, and looking it up gives null, not a substitute such as the
  // unused group. Callers that search by type have to allow for that.
  EXPECT_EQ(table->FindByType(mkfgCustom), nullptr);
}

// Row order matters because a group does not always identify one function: kfSceneSet and kfScene
// both use mkfgSceneSet, and kfUnused and kfAdvanced both use mkfgUnused. In both cases the plain
// function is expected before the one whose description is in angle brackets.
TEST(WirelessCatalogTest, KeyFunctionTableHoldsItsTemplatesInSearchOrder) {
  struct {
    const char* Type;
    const char* Description;
    // The function for the opposite key. Real pairs point at each other, as kfOn and kfOff do, and
    // a function without a partner names kfUnused. When a pair is changed, both of its rows have
    // to change.
    const char* Pair;
    // A list because a function may have several groups. Only kfTimer does, with the toggle group
    // before the retrigger group; every other row has exactly one.
    TTexts Groups;
  } const rows[] = {
      {"kfOn", "On", "kfOff", {"mkfgOn"}},
      {"kfOff", "Off", "kfOn", {"mkfgOff"}},
      {"kfOnOff", "On/Off", "kfUnused", {"mkfgOnOff"}},
      {"kfToggleDimUpcycle",
       "Toggle Dim Up Cycle",
       "kfToggleDimDncycle",
       {"mkfgDimmerUpcycle_Toggle"}},
      {"kfToggleDimDncycle",
       "Toggle Dim Dn Cycle",
       "kfToggleDimUpcycle",
       {"mkfgDimmerDncycle_Toggle"}},
      {"kfMemToggleDimUpcycle",
       "Mem Toggle Dim Up Cycle",
       "kfMemToggleDimDncycle",
       {"mkfgDimmerUpcycle_Memory"}},
      {"kfMemToggleDimDncycle",
       "Mem Toggle Dim Dn Cycle",
       "kfMemToggleDimUpcycle",
       {"mkfgDimmerDncycle_Memory"}},
      {"kfToggleUpDimmer", "Toggle Dim Up", "kfToggleDownDimmer", {"mkfgToggleUpDimmer"}},
      {"kfToggleDownDimmer", "Toggle Dim Dn", "kfToggleUpDimmer", {"mkfgToggleDownDimmer"}},
      {"kfDimmerUp", "Dimmer Up", "kfDimmerDown", {"mkfgDimmerUp"}},
      {"kfDimmerDown", "Dimmer Down", "kfDimmerUp", {"mkfgDimmerDown"}},
      {"kfRamp", "Ramp", "kfUnused", {"mkfgRamp"}},
      {"kfOnUp", "On Up", "kfOffDown", {"mkfgOnUp"}},
      {"kfOffDown", "Off Down", "kfOnUp", {"mkfgOffDown"}},
      {"kfTimer", "Timer", "kfUnused", {"mkfgTimer_Toggle", "mkfgTimer_Retrigger"}},
      {"kfTimerFullOn", "On Timer", "kfUnused", {"mkfgTimer_FullOn"}},
      {"kfBellPress", "Bell Press", "kfUnused", {"mkfgBellPress"}},
      {"kfSoftUp", "Soft Up", "kfSoftDown", {"mkfgSoftUp"}},
      {"kfSoftDown", "Soft Down", "kfSoftUp", {"mkfgSoftDown"}},
      {"kfPreset1", "Preset 1", "kfUnused", {"mkfgPreset1"}},
      {"kfPreset2", "Preset 2", "kfUnused", {"mkfgPreset2"}},
      {"kfFullOn", "Full On", "kfUnused", {"mkfgFullOn"}},
      {"kfIncrement", "Increment", "kfDecrement", {"mkfgIncrement"}},
      {"kfDecrement", "Decrement", "kfIncrement", {"mkfgDecrement"}},
      {"kfUnused", "Unused", "kfUnused", {"mkfgUnused"}},
      {"kfSceneSet", "Scene Set", "kfSceneOff", {"mkfgSceneSet"}},
      {"kfSceneSetUp", "Scene Set Up", "kfSceneOffDown", {"mkfgSceneSetUp"}},
      {"kfSceneUp", "Scene Up", "kfSceneDown", {"mkfgSceneUp"}},
      {"kfSceneOff", "Scene Off", "kfSceneSet", {"mkfgSceneOff"}},
      {"kfSceneOffDown", "Scene Off Down", "kfSceneSetUp", {"mkfgSceneOffDown"}},
      {"kfSceneDown", "Scene Down", "kfSceneUp", {"mkfgSceneDown"}},
      {"kfSceneToggle", "Scene Toggle", "kfUnused", {"mkfgSceneToggle"}},
      {"kfSceneTrigger", "Remote Scene Trigger", "kfUnused", {"mkfgSceneTrigger"}},
      {"kfControlEnable", "Enable Control", "kfUnused", {"mkfgControlEnable"}},
      {"kfScene", "<Scene>", "kfUnused", {"mkfgSceneSet"}},
      {"kfMacro", "<Macro>", "kfUnused", {"mkfgMacro"}},
      {"kfAdvanced", "<Custom>", "kfUnused", {"mkfgUnused"}},
  };
  TSorrelMacroFunctionFactory* table = SorrelMacroFunctionFactory();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetName(), "SorrelMacroFunctionFactory");
  ASSERT_EQ(table->GetCount(), static_cast<int>(std::size(rows)));
  for (int i = 0; i < table->GetCount(); ++i) {
    const auto& row = rows[i];
    TSorrelMacroFunctionTemplate* templ = table->GetTemplate(i);
    SCOPED_TRACE(row.Type);
    EXPECT_EQ(Id(TSorrelMacroFunctionTypeInfo, templ->GetFunctionType()), row.Type);
    EXPECT_EQ(templ->GetDisplayText(), row.Description);
    EXPECT_EQ(Id(TSorrelMacroFunctionTypeInfo, templ->GetPairFunctionType()), row.Pair);
    // Collects the types of all the template's groups in order, so an additional group fails the
    // row as well as a wrong one.
    TTexts groups;
    for (int g = 0; g < templ->MicroFunctionGroups->GetCount(); ++g)
      groups.push_back(Id(TSorrelMicroFunctionGroupTypeInfo,
                          templ->MicroFunctionGroups->GroupAt(g)->GetGroupType()));
    EXPECT_EQ(groups, row.Groups);
    // The templates refer to the table's own groups.
    EXPECT_EQ(templ->GetFirstMicroFunctionGroup(),
              SorrelMicroFunctionGroupFactory()->FindByType(
                  templ->GetFirstMicroFunctionGroup()->GetGroupType()));
  }
}

// The first two lists are nearly the whole catalogue, and the third holds a single entry. Their
// order is their own and does not follow the key function table.
TEST(WirelessCatalogTest, SubsetRegistryHoldsThreeListsInOrder) {
  // Has 34 of the catalogue's 37 functions: kfSceneToggle, kfScene and kfMacro are left out. The
  // order differs in one place, as kfDimmerUp and kfDimmerDown come before the toggle dimmers here
  // and after them in the catalogue.
  const TTexts withoutToggle = {"kfOn",
                                "kfOff",
                                "kfOnOff",
                                "kfToggleDimUpcycle",
                                "kfToggleDimDncycle",
                                "kfMemToggleDimUpcycle",
                                "kfMemToggleDimDncycle",
                                "kfDimmerUp",
                                "kfDimmerDown",
                                "kfToggleUpDimmer",
                                "kfToggleDownDimmer",
                                "kfRamp",
                                "kfOnUp",
                                "kfOffDown",
                                "kfTimer",
                                "kfTimerFullOn",
                                "kfBellPress",
                                "kfSoftUp",
                                "kfSoftDown",
                                "kfPreset1",
                                "kfPreset2",
                                "kfFullOn",
                                "kfIncrement",
                                "kfDecrement",
                                "kfUnused",
                                "kfSceneSet",
                                "kfSceneSetUp",
                                "kfSceneUp",
                                "kfSceneOff",
                                "kfSceneOffDown",
                                "kfSceneDown",
                                "kfSceneTrigger",
                                "kfControlEnable",
                                "kfAdvanced"};
  TTexts withToggle = withoutToggle;
  // Index 31 lies just after kfSceneDown, at index 30, and pushes kfSceneTrigger to 32. The offset
  // counts entries of the list above, so adding or removing one before it means adjusting the
  // number.
  withToggle.insert(withToggle.begin() + 31, "kfSceneToggle");
  TSorrelMacroFunctionSubsetFactory* registry = SorrelMacroFunctionSubsetFactory();
  ASSERT_NE(registry, nullptr);
  // Must hold before the loop, which asks the registry for exactly three subsets.
  ASSERT_EQ(registry->SubsetCount(), 3);
  struct {
    const char* Name;
    // Needed besides the name, since two lists are called "KAV": key 0 has the long list and key
    // 255 only kfUnused.
    int32_t Key;
    TTexts Types;
  } const rows[] = {
      {"KAV_NOSCENETOGGLE", 0, withoutToggle},
      {"KAV", 0, withToggle},
      {"KAV", 255, {"kfUnused"}},
  };
  for (int i = 0; i < 3; ++i) {
    TSorrelMacroFunctionTemplateSubset* subset = registry->SubsetAt(i);
    SCOPED_TRACE(rows[i].Name);
    EXPECT_EQ(subset->Name, rows[i].Name);
    EXPECT_EQ(subset->Key, rows[i].Key);
    EXPECT_EQ(FunctionTypes(subset), rows[i].Types);
    // The lists refer to the catalogue's templates and do not own them.
    EXPECT_FALSE(subset->GetOwnsObjects());
    // Compares pointers, which the type comparison above cannot replace: a copied template would
    // have the same type but would not be the object found in the catalogue. Only the first entry
    // of each list is checked this way.
    EXPECT_EQ(subset->GetTemplate(0), SorrelMacroFunctionFactory()->FindByFunctionType(
                                          subset->GetTemplate(0)->GetFunctionType()));
  }
  // Checks the transcription itself: 34 entries plus the inserted kfSceneToggle.
  EXPECT_EQ(withToggle.size(), 35u);
}

// Works on the global tables that the other tests in this program use too, so it has to start them
// again before it ends, whatever it checks in between.
TEST(WirelessCatalogTest, ModulesEndInReverseAndStartAgainInOrder) {
  // After this call each accessor returns null, not an empty table, so code that runs after the
  // end has to test the pointer before using it.
  FinaliseWirelessCatalog();
  EXPECT_EQ(KeyCommandFactory(), nullptr);
  EXPECT_EQ(SorrelMicroFunctionFactory(), nullptr);
  EXPECT_EQ(SorrelMicroFunctionGroupFactory(), nullptr);
  EXPECT_EQ(SorrelMacroFunctionFactory(), nullptr);
  EXPECT_EQ(SorrelMacroFunctionSubsetFactory(), nullptr);
  EXPECT_EQ(WirelessCatalogWorkSpace(), nullptr);

  // A second start has to give the full tables again. The counts below are the row counts of the
  // tests above: 29 commands, 29 micro functions, 36 groups, 37 key functions and 3 subsets. A
  // larger number would mean that rows of the first start had survived.
  InitialiseWirelessCatalog();
  EXPECT_EQ(KeyCommandFactory()->GetCount(), 29);
  EXPECT_EQ(SorrelMicroFunctionFactory()->GetCount(), 29);
  EXPECT_EQ(SorrelMicroFunctionGroupFactory()->GetCount(), 36);
  EXPECT_EQ(SorrelMacroFunctionFactory()->GetCount(), 37);
  EXPECT_EQ(SorrelMacroFunctionSubsetFactory()->SubsetCount(), 3);
  // The groups refer to the new micro functions, the templates to the new groups.
  EXPECT_EQ(SorrelMacroFunctionFactory()
                ->FindByFunctionType(TSorrelMacroFunctionType::kfOn)
                ->GetFirstMicroFunctionGroup()
                ->GetJP(),
            SorrelMicroFunctionFactory()->FindByValue(13));
}

// Shows the order the modules depend on: a subset refers to key function templates that must
// already be registered, so starting the subsets alone has to fail.
TEST(WirelessCatalogTest, SubsetsNeedTheKeyFunctionsFirst) {
  // The subsets end first because their lists point to templates of the key function table. The
  // micro functions and groups keep running, which is why only two modules need starting again
  // below.
  FinaliseSorrelMacroFunctionSubsets();
  FinaliseSorrelMacroFunctions();
  try {
    // Caught by hand instead of with a throw assertion because the message is compared too. If
    // nothing is thrown, the next line records the failure and the test goes on to restore the
    // tables.
    InitialiseSorrelMacroFunctionSubsets();
    ADD_FAILURE() << "the subsets started without key functions";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message,
              "TSorrelMacroFunctionSubsetFactory.RegisterSorrelMacroFunctionSubsetItem : "
              "macrofunction not registered.");
  }
  // A failed start must not leave a half-filled registry behind; the accessor stays null, so the
  // start can be repeated.
  EXPECT_EQ(SorrelMacroFunctionSubsetFactory(), nullptr);
  // Puts the tables back for the tests that follow, key functions before subsets. This is also the
  // check that a start succeeds after the earlier failure, once the missing functions are there.
  RegisterSorrelMacroFunctions();
  InitialiseSorrelMacroFunctionSubsets();
  ASSERT_NE(SorrelMacroFunctionSubsetFactory(), nullptr);
  EXPECT_EQ(SorrelMacroFunctionSubsetFactory()->SubsetCount(), 3);
}

// Registers a row under an existing key in each of the four tables, with every other value
// different. The first registration wins and no error is raised. Since nothing changes, the shared
// tables need no restoring afterwards.
TEST(WirelessCatalogTest, RegisteringAnExistingRowChangesNothing) {
  // Address 7 is "Retrigger Timer" with cmdRETRIG. Both the text and the type are read back, so a
  // partial overwrite would be noticed as well.
  KeyCommandFactory()->Register(7, "Other", cmdTOGGLE, prmNone, prmNone);
  EXPECT_EQ(KeyCommandFactory()->GetCount(), 29);
  EXPECT_EQ(KeyCommandFactory()->FindByAddress(7)->GetDescription(), "Retrigger Timer");
  EXPECT_EQ(KeyCommandFactory()->FindByAddress(7)->GetCommandType(), cmdRETRIG);

  SorrelMicroFunctionFactory()->Register(13, "Other", cmdTOGGLE);
  EXPECT_EQ(SorrelMicroFunctionFactory()->GetCount(), 29);
  EXPECT_EQ(SorrelMicroFunctionFactory()->FindByValue(13)->GetDescription(), "On Key");

  // The list gives one command type per key press state, starting with JP. Had the row been
  // replaced, GetJP would return "Toggle" instead of "On Key".
  SorrelMicroFunctionGroupFactory()->Register(
      mkfgOn, "Other", {cmdTOGGLE, cmdIdle, cmdIdle, cmdIdle, cmdIdle, cmdIdle});
  EXPECT_EQ(SorrelMicroFunctionGroupFactory()->GetCount(), 36);
  EXPECT_EQ(SorrelMicroFunctionGroupFactory()->FindByType(mkfgOn)->GetJP()->GetDescription(),
            "On Key");

  // The arguments are the function, its pair, the description and the groups. The pair has to stay
  // kfOff, and a group count of 1 shows that mkfgOnOff was not appended to the existing template.
  SorrelMacroFunctionFactory()->Register(TSorrelMacroFunctionType::kfOn,
                                         TSorrelMacroFunctionType::kfUnused, "Other", {mkfgOnOff});
  EXPECT_EQ(SorrelMacroFunctionFactory()->GetCount(), 37);
  TSorrelMacroFunctionTemplate* on =
      SorrelMacroFunctionFactory()->FindByFunctionType(TSorrelMacroFunctionType::kfOn);
  EXPECT_EQ(on->GetDescription(), "On");
  EXPECT_EQ(on->GetPairFunctionType(), TSorrelMacroFunctionType::kfOff);
  EXPECT_EQ(on->MicroFunctionGroups->GetCount(), 1);
}

// Codes arrive as plain numbers, so the conversion has to give a result for any of them: whatever
// names no command becomes cmdIdle instead of raising an error.
TEST(WirelessCatalogTest, CommandCodesConvertOnlyWhatTheTableNames) {
  // The codes are chosen at the edges: 20 and 21, 127 to 129, 191 and 192, 197 and 198, and both
  // 256 and -1 outside a byte. The macro covers more than one code, as 224, 240 and 255 all give
  // cmdMacro while 223 and 256 do not.
  struct {
    int32_t Code;
    const char* Type;
  } const codes[] = {
      {0, "cmdIdle"},          {1, "cmdSTORE1"},  {20, "cmdUPCYC"}, {21, "cmdIdle"},
      {28, "cmdIdle"},         {32, "cmdIdle"},   {100, "cmdIdle"}, {127, "cmdIdle"},
      {128, "cmdCtrlEnable"},  {129, "cmdIdle"},  {191, "cmdIdle"}, {192, "cmdSceneSet"},
      {197, "cmdSceneToggle"}, {198, "cmdIdle"},  {223, "cmdIdle"}, {224, "cmdMacro"},
      {240, "cmdMacro"},       {255, "cmdMacro"}, {256, "cmdIdle"}, {-1, "cmdIdle"},
  };
  for (const auto& row : codes)
    EXPECT_EQ(Id(TKeyCommandTypeInfo, CodeToKeyCommandType(row.Code)), row.Type) << row.Code;

  // Every type goes to its code and back; the table's own rows give the codes but the macro's.
  for (int ordinal = cmdIdle; ordinal <= cmdMacro; ++ordinal) {
    const auto type = static_cast<TKeyCommandType>(ordinal);
    const int32_t code = KeyCommandTypeToCode(type);
    // For cmdSceneSet the code is 192, which converts back to cmdSceneSet and is also the address
    // of its row. The way back from a code is not always exact: 240 gives cmdMacro, whose code is
    // 224.
    EXPECT_EQ(CodeToKeyCommandType(code), type) << ordinal;
    // The macro is left out because its row has the address 255, while the conversion gives 224.
    if (type != cmdMacro) {
      EXPECT_EQ(KeyCommandFactory()->FindByType(type)->GetAddress(), code) << ordinal;
    }
  }
  EXPECT_EQ(KeyCommandTypeToCode(cmdMacro), 224);
  // 29 is one of the values the loop does not reach. It gets code 0, the same as cmdIdle, so a
  // result of 0 does not prove that the type was cmdIdle.
  EXPECT_EQ(KeyCommandTypeToCode(static_cast<TKeyCommandType>(29)), 0);

  // The two tables disagree on the macro: key commands have it at 255 and nothing at 224, micro
  // functions at 224 and nothing at 255. A code therefore cannot be taken from one table to look
  // up a row in the other.
  EXPECT_EQ(KeyCommandFactory()->FindByAddress(224), nullptr);
  EXPECT_EQ(KeyCommandFactory()->FindByAddress(255)->GetDescription(), "<Macro>");
  EXPECT_EQ(KeyCommandFactory()->FindByType(cmdMacro)->GetDescription(), "<Macro>");
  EXPECT_EQ(SorrelMicroFunctionFactory()->FindByValue(224)->GetDescription(), "Macro");
  EXPECT_EQ(SorrelMicroFunctionFactory()->FindByValue(255), nullptr);
  // A search by type falls back to "Idle" for an unknown type, whereas a search by value returns
  // null. Only the latter needs a null check for a missing row.
  EXPECT_EQ(SorrelMicroFunctionFactory()->FindByType(29)->GetDescription(), "Idle");
  EXPECT_EQ(SorrelMicroFunctionFactory()->FindByType(cmdSceneStop)->GetZarnValue(), 195);
}

}  // namespace
