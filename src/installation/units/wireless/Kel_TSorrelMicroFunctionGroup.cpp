/*
 * Builds and compares groups that give each of the six key-press states one micro function. A
 * static table lists command types per state, and registration turns each type into a micro
 * function through SorrelMicroFunctionFactory(), so the micro-function table must be initialised
 * first. A state number serves both as index into TSorrelStateTypes and as selector of the
 * attribute that holds the reference, and the loops over states rely on that. Groups refer to
 * shared micro functions and create none of their own.
 */
#include "installation/units/wireless/Kel_TSorrelMicroFunctionGroup.h"

#include "installation/units/wireless/WirelessCatalogModules.h"
#include "installation/units/input/TUpdateBracket.h"
#include "kel_common/Kel_Exception.h"

namespace {

int SorrelMicroFunctionGroupInitCount = 0;
// Also read by AssignGroup, which takes its default group from here when it is given no source.
TSorrelMicroFunctionGroupFactory* TheSorrelMicroFunctionGroupFactory = nullptr;

// One row of the static table. States is indexed by state number, so the order of the six entries
// carries meaning: for mkfgTimer_Retrigger, short press is cmdONKEY, short release cmdRETRIG and
// long press cmdOFFKEY, and the remaining three are idle.
struct TSorrelGroupEntry {
  TSorrelMicroFunctionGroupType Type;
  const char* Description;
  TSorrelStateTypes States;  // JP SR LP LR DC XR
};
// DC and XR are idle in every group. mkfgCustom has none.
const TSorrelGroupEntry SorrelGroups[] = {
    {mkfgOn, "On", {cmdONKEY, cmdIdle, cmdIdle, cmdIdle, cmdIdle, cmdIdle}},
    {mkfgOff, "Off", {cmdOFFKEY, cmdIdle, cmdIdle, cmdIdle, cmdIdle, cmdIdle}},
    {mkfgOnOff, "On/Off", {cmdTOGGLE, cmdIdle, cmdIdle, cmdIdle, cmdIdle, cmdIdle}},
    {mkfgDimmerUpcycle_Toggle, "", {cmdIdle, cmdTOGGLE, cmdUPCYC, cmdENDRAMP, cmdIdle, cmdIdle}},
    {mkfgDimmerUpcycle_Memory, "", {cmdIdle, cmdMEMTOG2, cmdUPCYC, cmdENDRAMP, cmdIdle, cmdIdle}},
    {mkfgDimmerDncycle_Toggle, "", {cmdIdle, cmdTOGGLE, cmdDNCYC, cmdENDRAMP, cmdIdle, cmdIdle}},
    {mkfgDimmerDncycle_Memory, "", {cmdIdle, cmdMEMTOG2, cmdDNCYC, cmdENDRAMP, cmdIdle, cmdIdle}},
    {mkfgToggleUpDimmer, "", {cmdIdle, cmdTOGGLE, cmdUPKEY, cmdENDRAMP, cmdIdle, cmdIdle}},
    {mkfgToggleDownDimmer, "", {cmdIdle, cmdTOGGLE, cmdDNKEY, cmdENDRAMP, cmdIdle, cmdIdle}},
    {mkfgOnUp, "", {cmdIdle, cmdMEMTOG2, cmdUPKEY, cmdENDRAMP, cmdIdle, cmdIdle}},
    {mkfgOffDown, "", {cmdIdle, cmdMEMTOG2, cmdDNKEY, cmdENDRAMP, cmdIdle, cmdIdle}},
    {mkfgTimer_Toggle, "Toggle", {cmdTOGGLE, cmdRETRIG, cmdIdle, cmdRETRIG, cmdIdle, cmdIdle}},
    {mkfgTimer_Retrigger, "Retrigger", {cmdONKEY, cmdRETRIG, cmdOFFKEY, cmdIdle, cmdIdle, cmdIdle}},
    {mkfgTimer_FullOn, "Full On", {cmdFULLON, cmdRETRIG, cmdIdle, cmdRETRIG, cmdIdle, cmdIdle}},
    {mkfgBellPress, "", {cmdONKEY, cmdOFFKEY, cmdONKEY, cmdOFFKEY, cmdIdle, cmdIdle}},
    {mkfgDimmerUp, "", {cmdIdle, cmdONKEY, cmdUPKEY, cmdENDRAMP, cmdIdle, cmdIdle}},
    {mkfgDimmerDown, "", {cmdIdle, cmdOFFKEY, cmdDNKEY, cmdENDRAMP, cmdIdle, cmdIdle}},
    {mkfgSoftUp, "", {cmdENDRAMP, cmdRAMPRCL1, cmdUPKEY, cmdENDRAMP, cmdIdle, cmdIdle}},
    {mkfgSoftDown, "", {cmdENDRAMP, cmdRAMPOFF, cmdDNKEY, cmdENDRAMP, cmdIdle, cmdIdle}},
    {mkfgPreset1, "", {cmdIdle, cmdRECALL1, cmdRAMPOFF, cmdIdle, cmdIdle, cmdIdle}},
    {mkfgPreset2, "", {cmdIdle, cmdRECALL2, cmdRAMPOFF, cmdIdle, cmdIdle, cmdIdle}},
    {mkfgRamp, "", {cmdIdle, cmdRAMP, cmdIdle, cmdIdle, cmdIdle, cmdIdle}},
    {mkfgFullOn, "", {cmdIdle, cmdFULLON, cmdIdle, cmdIdle, cmdIdle, cmdIdle}},
    {mkfgIncrement, "", {cmdIdle, cmdINCREMENT, cmdIdle, cmdIdle, cmdIdle, cmdIdle}},
    {mkfgDecrement, "", {cmdIdle, cmdDECREMENT, cmdIdle, cmdIdle, cmdIdle, cmdIdle}},
    {mkfgSceneSet, "", {cmdSceneSet, cmdIdle, cmdIdle, cmdIdle, cmdIdle, cmdIdle}},
    {mkfgSceneSetUp, "", {cmdIdle, cmdSceneSet, cmdSceneUp, cmdSceneStop, cmdIdle, cmdIdle}},
    {mkfgSceneUp, "", {cmdSceneUp, cmdSceneStop, cmdIdle, cmdSceneStop, cmdIdle, cmdIdle}},
    {mkfgSceneOff, "", {cmdSceneOff, cmdIdle, cmdIdle, cmdIdle, cmdIdle, cmdIdle}},
    {mkfgSceneOffDown, "", {cmdIdle, cmdSceneOff, cmdSceneDown, cmdSceneStop, cmdIdle, cmdIdle}},
    {mkfgSceneDown, "", {cmdSceneDown, cmdSceneStop, cmdIdle, cmdSceneStop, cmdIdle, cmdIdle}},
    {mkfgSceneToggle, "", {cmdIdle, cmdSceneToggle, cmdIdle, cmdIdle, cmdIdle, cmdIdle}},
    {mkfgSceneTrigger, "", {cmdSceneSet, cmdIdle, cmdIdle, cmdIdle, cmdIdle, cmdIdle}},
    {mkfgControlEnable, "", {cmdCtrlEnable, cmdIdle, cmdIdle, cmdIdle, cmdIdle, cmdIdle}},
    {mkfgMacro, "", {cmdIdle, cmdMacro, cmdIdle, cmdIdle, cmdIdle, cmdIdle}},
    {mkfgUnused, "", {cmdIdle, cmdIdle, cmdIdle, cmdIdle, cmdIdle, cmdIdle}},
};

}  // namespace

// The names stand in the order of the enum, from mkfgCustom at 0 to mkfgUnused at 36, and a new
// type has to be inserted at the same place in both. SorrelGroups may keep an order of its own,
// because its rows are found by type: it lists the upcycle groups before the downcycle ones, the
// enum the other way round.
const TEnumTypeInfo TSorrelMicroFunctionGroupTypeInfo{{"mkfgCustom",
                                                       "mkfgOn",
                                                       "mkfgOff",
                                                       "mkfgOnOff",
                                                       "mkfgDimmerDncycle_Toggle",
                                                       "mkfgDimmerDncycle_Memory",
                                                       "mkfgDimmerUpcycle_Toggle",
                                                       "mkfgDimmerUpcycle_Memory",
                                                       "mkfgToggleUpDimmer",
                                                       "mkfgToggleDownDimmer",
                                                       "mkfgOnUp",
                                                       "mkfgOffDown",
                                                       "mkfgTimer_Toggle",
                                                       "mkfgTimer_Retrigger",
                                                       "mkfgTimer_FullOn",
                                                       "mkfgBellPress",
                                                       "mkfgDimmerUp",
                                                       "mkfgDimmerDown",
                                                       "mkfgSoftUp",
                                                       "mkfgSoftDown",
                                                       "mkfgPreset1",
                                                       "mkfgPreset2",
                                                       "mkfgFullOn",
                                                       "mkfgRamp",
                                                       "mkfgIncrement",
                                                       "mkfgDecrement",
                                                       "mkfgSceneSet",
                                                       "mkfgSceneSetUp",
                                                       "mkfgSceneUp",
                                                       "mkfgSceneOff",
                                                       "mkfgSceneToggle",
                                                       "mkfgSceneOffDown",
                                                       "mkfgSceneDown",
                                                       "mkfgSceneTrigger",
                                                       "mkfgControlEnable",
                                                       "mkfgMacro",
                                                       "mkfgUnused"}};

// --- TSorrelMicroFunctionGroup

void TSorrelMicroFunctionGroup::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
  // Type, description and the six state references are created here, and the accessors use them
  // unchecked, so none may be called before this has run.
  GroupType =
      New<TEnumeratedTypeAttribute>(Attributes(), "GroupType", &TSorrelMicroFunctionGroupTypeInfo);
  Description = New<TStringAttribute>(Attributes(), "Description");
  JP = New<TObjectReferenceAttribute>(Attributes(), "JP");
  SR = New<TObjectReferenceAttribute>(Attributes(), "SR");
  LP = New<TObjectReferenceAttribute>(Attributes(), "LP");
  LR = New<TObjectReferenceAttribute>(Attributes(), "LR");
  DC = New<TObjectReferenceAttribute>(Attributes(), "DC");
  XR = New<TObjectReferenceAttribute>(Attributes(), "XR");
}

TObjectReferenceAttribute* TSorrelMicroFunctionGroup::StateAttribute(int state) {
  // The one place that ties a state number to its attribute. The getters, setters, comparisons and
  // copies all come through here, so a new state needs a case here as well as a column in every
  // row of SorrelGroups.
  switch (state) {
    case mkpsShortPress: return JP;
    case mkpsShortRelease: return SR;
    case mkpsLongPress: return LP;
    case mkpsLongRelease: return LR;
    case mkpsDoubleClick: return DC;
    case mkpsExclusiveRelease: return XR;
    default: KEL_ASSERT(false, "Unexpected Key press..."); return nullptr;
  }
}

TSorrelMicroFunction* TSorrelMicroFunctionGroup::MicroFunctionOf(int state) {
  // The cast gives null for an empty state and also for a referenced object of another class, so
  // callers see both as having no micro function.
  return dynamic_cast<TSorrelMicroFunction*>(StateAttribute(state)->GetObject());
}

void TSorrelMicroFunctionGroup::SetMicroFunction(int state, TSorrelMicroFunction* microFunction) {
  TObjectReferenceAttribute* attribute = StateAttribute(state);
  // SetObject is called only for a real change, so assigning the same micro function again does
  // not touch the attribute. Passing null to a filled state clears it.
  if (attribute->GetObject() != microFunction) attribute->SetObject(microFunction);
}

bool TSorrelMicroFunctionGroup::HasAllMicroFunctions() {
  // Idle counts as filled, since it is a micro function of its own; only a state without a
  // reference fails.
  for (int state = 0; state < SorrelKeyPressStateCount; ++state)
    if (!MicroFunctionOf(state)) return false;
  return true;
}

bool TSorrelMicroFunctionGroup::HasStateTypes(const TSorrelStateTypes& types) {
  for (int state = 0; state < SorrelKeyPressStateCount; ++state) {
    TSorrelMicroFunction* microFunction = MicroFunctionOf(state);
    // An empty state does not match even when cmdIdle is asked for. A full match does not identify
    // the group type either: mkfgSceneSet and mkfgSceneTrigger both have cmdSceneSet on short
    // press and idle elsewhere, so the type has to be read from GetGroupType().
    if (!microFunction || microFunction->GetFunctionType() != types[static_cast<size_t>(state)])
      return false;
  }
  return true;
}

void TSorrelMicroFunctionGroup::AssignGroup(TSorrelMicroFunctionGroup* source) {
  // A null source becomes the mkfgUnused group, which sets all six states to idle. This needs the
  // table and its mkfgUnused row; without either, the source stays null and the group is left as
  // it was.
  if (!source && TheSorrelMicroFunctionGroupFactory)
    source = TheSorrelMicroFunctionGroupFactory->FindByType(mkfgUnused);
  if (!source || source == this) return;
  // Declared ahead of the first setter and alive until the method returns, so the type, the
  // description and all six states change within one bracket.
  TUpdateBracket update(this);
  SetGroupType(source->GetGroupType());
  SetDescription(source->GetDescription());
  // The references are passed on as they are, so both groups then point to the same micro
  // functions. An empty state in the source empties the state here too.
  for (int state = 0; state < SorrelKeyPressStateCount; ++state)
    SetMicroFunction(state, source->MicroFunctionOf(state));
}

// --- collections

void TSorrelMicroFunctionGroupReferenceCollection::Construct() {
  inherited::Construct();
  // Set after the inherited call, so that nothing done there can replace it.
  TagText = "SorrelMicroFunctionGroup";
}

TSorrelMicroFunctionGroup* TSorrelMicroFunctionGroupReferenceCollection::AddNew() {
  // The callback is empty, so type, description and states are left for the caller to set;
  // Register fills them in its own callback.
  return AddCatalogItem<TSorrelMicroFunctionGroup>(this, [](TSorrelMicroFunctionGroup*) {});
}

TSorrelMicroFunctionGroup* TSorrelMicroFunctionGroupReferenceCollection::FindByType(
    int32_t ordinal) {
  // The table has no row for mkfgCustom, so searching the freshly filled table for that type gives
  // none.
  return FirstCatalogItem<TSorrelMicroFunctionGroup>(
      this,
      [ordinal](TSorrelMicroFunctionGroup* group) { return group->GetGroupType() == ordinal; });
}

TSorrelMicroFunctionGroupCollection::TSorrelMicroFunctionGroupCollection(
    TCollectionManager* manager, std::string name)
    : TSorrelMicroFunctionGroupReferenceCollection(manager, std::move(name)) {
  // This is what sets the class apart from its base, which leaves the flag alone. The groups are
  // owned, but the micro functions they refer to belong to the micro-function table.
  OwnsObjects = true;
}

void TSorrelMicroFunctionGroupCollection::Register(TSorrelMicroFunctionGroupType groupType,
                                                   const std::string& description,
                                                   const TSorrelStateTypes& states) {
  // The type alone decides: a second registration with another description or other states is
  // dropped and does not update the first.
  if (FindByType(groupType)) return;
  TSorrelMicroFunctionFactory* microFunctions = SorrelMicroFunctionFactory();
  AddCatalogItem<TSorrelMicroFunctionGroup>(this, [&](TSorrelMicroFunctionGroup* group) {
    group->SetGroupType(groupType);
    group->SetDescription(description);
    // For mkfgOn, state 0 looks up cmdONKEY and gets "On Key", and the other five get "Idle".
    // Without the micro-function table the group is still added, but with empty states, and
    // registering its type again later does not fill them because of the check above.
    for (int state = 0; state < SorrelKeyPressStateCount; ++state)
      group->SetMicroFunction(
          state, microFunctions ? microFunctions->FindByType(states[static_cast<size_t>(state)])
                                : nullptr);
  });
}

TSorrelMicroFunctionGroupFactory* SorrelMicroFunctionGroupFactory() {
  return TheSorrelMicroFunctionGroupFactory;
}

void InitialiseSorrelMicroFunctionGroups() {
  StartCatalogTable(SorrelMicroFunctionGroupInitCount, TheSorrelMicroFunctionGroupFactory,
                    [](TSorrelMicroFunctionGroupFactory* table) {
                      // Each type occurs in one row only, so no row is dropped as a duplicate when
                      // the table starts empty.
                      for (const TSorrelGroupEntry& entry : SorrelGroups)
                        table->Register(entry.Type, entry.Description, entry.States);
                    });
}

void FinaliseSorrelMicroFunctionGroups() {
  // Takes the same count and pointer as the initialiser, so the two calls belong in pairs. Groups
  // obtained from the table must not be used once it is gone.
  EndCatalogTable(SorrelMicroFunctionGroupInitCount, TheSorrelMicroFunctionGroupFactory);
}
