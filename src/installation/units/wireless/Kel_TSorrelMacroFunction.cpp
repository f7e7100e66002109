/*
 * Holds the process-wide table of key functions and keeps a key's function and its six micro
 * functions in step, in both directions. Choosing a function looks up its template and loads the
 * template's first group into the key's own group; changing a micro function searches the table
 * the other way, from the six command types to a template. The templates refer to groups of the
 * micro-function group table, so that table has to be filled before this one is registered. An
 * update on the key function stops one direction from setting off the other.
 */
#include "installation/units/wireless/Kel_TSorrelMacroFunction.h"

#include "installation/units/wireless/WirelessCatalogModules.h"
#include "installation/units/input/TUpdateBracket.h"

namespace {

// Counts the starts not yet ended; the table exists while this is above 0. After two starts the
// first end leaves 1 and the table stays, and the second end frees it.
int SorrelMacroFunctionInitCount = 0;
TSorrelMacroFunctionFactory* TheSorrelMacroFunctionFactory = nullptr;

// The rows below are filled by position, so the order of these fields is part of the table. The
// first entry of Groups is what choosing the function loads; further entries serve the search by
// micro functions.
struct TSorrelFunctionEntry {
  TSorrelMacroFunctionType Type;
  const char* Description;
  TSorrelMacroFunctionType Pair;
  std::vector<TSorrelMicroFunctionGroupType> Groups;
};

const std::vector<TSorrelFunctionEntry>& SorrelFunctionEntries() {
  using enum TSorrelMacroFunctionType;
  // The row order is the search order, so moving a row can change which function a key is read as.
  // Pairs name each other (kfOnUp has kfOffDown and the reverse), and a function without a partner
  // names kfUnused. Choosing "Timer" loads mkfgTimer_Toggle, while mkfgTimer_Retrigger is there so
  // that a key carrying those micro functions can be found as "Timer" too.
  static const std::vector<TSorrelFunctionEntry> entries = {
      {kfOn, "On", kfOff, {mkfgOn}},
      {kfOff, "Off", kfOn, {mkfgOff}},
      {kfOnOff, "On/Off", kfUnused, {mkfgOnOff}},
      {kfToggleDimUpcycle, "Toggle Dim Up Cycle", kfToggleDimDncycle, {mkfgDimmerUpcycle_Toggle}},
      {kfToggleDimDncycle, "Toggle Dim Dn Cycle", kfToggleDimUpcycle, {mkfgDimmerDncycle_Toggle}},
      {kfMemToggleDimUpcycle,
       "Mem Toggle Dim Up Cycle",
       kfMemToggleDimDncycle,
       {mkfgDimmerUpcycle_Memory}},
      {kfMemToggleDimDncycle,
       "Mem Toggle Dim Dn Cycle",
       kfMemToggleDimUpcycle,
       {mkfgDimmerDncycle_Memory}},
      {kfToggleUpDimmer, "Toggle Dim Up", kfToggleDownDimmer, {mkfgToggleUpDimmer}},
      {kfToggleDownDimmer, "Toggle Dim Dn", kfToggleUpDimmer, {mkfgToggleDownDimmer}},
      {kfDimmerUp, "Dimmer Up", kfDimmerDown, {mkfgDimmerUp}},
      {kfDimmerDown, "Dimmer Down", kfDimmerUp, {mkfgDimmerDown}},
      {kfRamp, "Ramp", kfUnused, {mkfgRamp}},
      {kfOnUp, "On Up", kfOffDown, {mkfgOnUp}},
      {kfOffDown, "Off Down", kfOnUp, {mkfgOffDown}},
      {kfTimer, "Timer", kfUnused, {mkfgTimer_Toggle, mkfgTimer_Retrigger}},
      {kfTimerFullOn, "On Timer", kfUnused, {mkfgTimer_FullOn}},
      {kfBellPress, "Bell Press", kfUnused, {mkfgBellPress}},
      {kfSoftUp, "Soft Up", kfSoftDown, {mkfgSoftUp}},
      {kfSoftDown, "Soft Down", kfSoftUp, {mkfgSoftDown}},
      {kfPreset1, "Preset 1", kfUnused, {mkfgPreset1}},
      {kfPreset2, "Preset 2", kfUnused, {mkfgPreset2}},
      {kfFullOn, "Full On", kfUnused, {mkfgFullOn}},
      {kfIncrement, "Increment", kfDecrement, {mkfgIncrement}},
      {kfDecrement, "Decrement", kfIncrement, {mkfgDecrement}},
      {kfUnused, "Unused", kfUnused, {mkfgUnused}},
      {kfSceneSet, "Scene Set", kfSceneOff, {mkfgSceneSet}},
      {kfSceneSetUp, "Scene Set Up", kfSceneOffDown, {mkfgSceneSetUp}},
      {kfSceneUp, "Scene Up", kfSceneDown, {mkfgSceneUp}},
      {kfSceneOff, "Scene Off", kfSceneSet, {mkfgSceneOff}},
      {kfSceneOffDown, "Scene Off Down", kfSceneSetUp, {mkfgSceneOffDown}},
      {kfSceneDown, "Scene Down", kfSceneUp, {mkfgSceneDown}},
      {kfSceneToggle, "Scene Toggle", kfUnused, {mkfgSceneToggle}},
      {kfSceneTrigger, "Remote Scene Trigger", kfUnused, {mkfgSceneTrigger}},
      {kfControlEnable, "Enable Control", kfUnused, {mkfgControlEnable}},
      {kfScene, "<Scene>", kfUnused, {mkfgSceneSet}},
      {kfMacro, "<Macro>", kfUnused, {mkfgMacro}},
      {kfAdvanced, "<Custom>", kfUnused, {mkfgUnused}},
  };
  return entries;
}

// None when the group table has not been started or has no group of the type; the callers cope
// with both in the same way.
TSorrelMicroFunctionGroup* TableGroup(TSorrelMicroFunctionGroupType type) {
  return SorrelMicroFunctionGroupFactory() ? SorrelMicroFunctionGroupFactory()->FindByType(type)
                                           : nullptr;
}

// Also none while the table is being filled, since the pointer is set only after the last row is
// in.
TSorrelMacroFunctionTemplate* TableTemplate(TSorrelMacroFunctionType type) {
  return TheSorrelMacroFunctionFactory ? TheSorrelMacroFunctionFactory->FindByFunctionType(type)
                                       : nullptr;
}

}  // namespace

// Follows the order of the enumeration, not that of the rows above: kfDimmerUp has ordinal 14 and
// is the fifteenth name here, though it is the tenth row of the table.
const TEnumTypeInfo TSorrelMacroFunctionTypeInfo{{"kfOn",
                                                  "kfOff",
                                                  "kfOnOff",
                                                  "kfToggleDimUpcycle",
                                                  "kfToggleDimDncycle",
                                                  "kfMemToggleDimUpcycle",
                                                  "kfMemToggleDimDncycle",
                                                  "kfToggleUpDimmer",
                                                  "kfToggleDownDimmer",
                                                  "kfOnUp",
                                                  "kfOffDown",
                                                  "kfTimer",
                                                  "kfTimerFullOn",
                                                  "kfBellPress",
                                                  "kfDimmerUp",
                                                  "kfDimmerDown",
                                                  "kfSoftUp",
                                                  "kfSoftDown",
                                                  "kfPreset1",
                                                  "kfPreset2",
                                                  "kfUnused",
                                                  "kfScene",
                                                  "kfSceneSet",
                                                  "kfSceneOff",
                                                  "kfSceneUp",
                                                  "kfSceneDown",
                                                  "kfSceneSetUp",
                                                  "kfSceneOffDown",
                                                  "kfSceneToggle",
                                                  "kfSceneTrigger",
                                                  "kfMacro",
                                                  "kfAdvanced",
                                                  "kfFullOn",
                                                  "kfRamp",
                                                  "kfIncrement",
                                                  "kfDecrement",
                                                  "kfControlEnable"}};

// --- TSorrelMacroFunctionTemplate

void TSorrelMacroFunctionTemplate::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
  Description = New<TStringAttribute>(Attributes(), "Description");
  FunctionType =
      New<TEnumeratedTypeAttribute>(Attributes(), "FunctionType", &TSorrelMacroFunctionTypeInfo);
  PairFunctionType = New<TEnumeratedTypeAttribute>(Attributes(), "PairFunctionType",
                                                   &TSorrelMacroFunctionTypeInfo);
  MicroFunctionGroups =
      New<TSorrelMicroFunctionGroupReferenceCollection>(Collections(), "MicroFunctionGroups");
}

TSorrelMicroFunctionGroup* TSorrelMacroFunctionTemplate::GetFirstMicroFunctionGroup() {
  // Without groups the result is null, which the callers hand on to AssignGroup as it is.
  return MicroFunctionGroups->GetCount() > 0 ? MicroFunctionGroups->GroupAt(0) : nullptr;
}

// --- collections

void TSorrelMacroFunctionTemplateReferenceCollection::Construct() {
  inherited::Construct();
  TagText = "SorrelMacroFunctionTemplate";
}

TSorrelMacroFunctionTemplate* TSorrelMacroFunctionTemplateReferenceCollection::AddNew() {
  // The empty fill means the template joins the list with its fields still unset, where searches
  // already see it; Register fills its templates before they are appended.
  return AddCatalogItem<TSorrelMacroFunctionTemplate>(this, [](TSorrelMacroFunctionTemplate*) {});
}

TSorrelMacroFunctionTemplate* TSorrelMacroFunctionTemplateReferenceCollection::FindByFunctionType(
    TSorrelMacroFunctionType type) {
  return FirstCatalogItem<TSorrelMacroFunctionTemplate>(
      this, [type](TSorrelMacroFunctionTemplate* item) { return item->GetFunctionType() == type; });
}

bool TSorrelMacroFunctionTemplateReferenceCollection::FindByMicroFunctions(
    const TSorrelStateTypes& types, TSorrelMacroFunctionTemplate*& templ,
    TSorrelMicroFunctionGroup*& group) {
  // Cleared first, so that a failed search leaves nothing from an earlier one in the caller's
  // variables.
  templ = nullptr;
  group = nullptr;
  for (int i = 0; i < GetCount(); ++i) {
    TSorrelMacroFunctionTemplate* item = GetTemplate(i);
    if (!item) continue;
    for (int g = 0; g < item->MicroFunctionGroups->GetCount(); ++g) {
      TSorrelMicroFunctionGroup* candidate = item->MicroFunctionGroups->GroupAt(g);
      // Only the command types of the six states are compared, not the data that goes with them.
      // For the types of mkfgTimer_Retrigger the "Timer" template fails at g = 0 and matches at g
      // = 1, so the caller gets the exact group and not just the template's first.
      if (candidate && candidate->HasStateTypes(types)) {
        templ = item;
        group = candidate;
        return true;
      }
    }
  }
  return false;
}

TSorrelMacroFunctionTemplateCollection::TSorrelMacroFunctionTemplateCollection(
    TCollectionManager* manager, std::string name)
    : TSorrelMacroFunctionTemplateReferenceCollection(manager, std::move(name)) {
  // The templates go when the table goes; the groups they refer to belong to the group table and
  // stay.
  OwnsObjects = true;
}

void TSorrelMacroFunctionFactory::Register(
    TSorrelMacroFunctionType functionType, TSorrelMacroFunctionType pairFunctionType,
    const std::string& description, const std::vector<TSorrelMicroFunctionGroupType>& groupTypes) {
  if (FindByFunctionType(functionType)) return;
  // The template is filled before it is appended, so an exception on the way frees it and leaves
  // the table as it was.
  AddCatalogItem<TSorrelMacroFunctionTemplate>(this, [&](TSorrelMacroFunctionTemplate* item) {
    TUpdateBracket update(item);
    item->FunctionType->SetValue(static_cast<int32_t>(functionType));
    item->PairFunctionType->SetValue(static_cast<int32_t>(pairFunctionType));
    item->Description->SetAsString(description);
    // A skipped type moves the later ones forward: if the group table lacked mkfgTimer_Toggle,
    // mkfgTimer_Retrigger would become the default form of "Timer".
    for (TSorrelMicroFunctionGroupType groupType : groupTypes)
      if (TSorrelMicroFunctionGroup* group = TableGroup(groupType))
        item->MicroFunctionGroups->Add(group);
  });
}

TSorrelMacroFunctionFactory* SorrelMacroFunctionFactory() { return TheSorrelMacroFunctionFactory; }

// --- TSorrelMacroFunction

void TSorrelMacroFunction::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
  Description = New<TStringAttribute>(Attributes(), "Description");
  FunctionType =
      New<TEnumeratedTypeAttribute>(Attributes(), "FunctionType", &TSorrelMacroFunctionTypeInfo);
  PairFunctionType = New<TEnumeratedTypeAttribute>(Attributes(), "PairFunctionType",
                                                   &TSorrelMacroFunctionTypeInfo);
  // Made directly in the workspace and held only by this pointer, so Finalise has to free it.
  Group = New<TSorrelMicroFunctionGroup>(TCustomKeshObject::GetWorkSpace());
}

void TSorrelMacroFunction::Finalise() {
  // Leaves Group null, so nothing that reaches through it, such as GetMicroFunction, may be called
  // from here on.
  FreeAndNil(Group);
  inherited::Finalise();
}

void TSorrelMacroFunction::SetFunctionType(TSorrelMacroFunctionType type) {
  // Stored before the group is loaded, because ApplyTemplateGroup reads the type back to find its
  // template. Description and pair function are left alone; AssignTemplate sets those as well.
  FunctionType->SetValue(static_cast<int32_t>(type));
  // AssignTemplate and DeriveFromMicroFunctions call this inside an update. The first loads the
  // group itself, and the second must keep the micro functions it has just derived the type from.
  if (!IsUpdating()) ApplyTemplateGroup();
  AcknowledgeChange();
  Changed();
}

bool TSorrelMacroFunction::ApplyTemplateGroup() {
  TSorrelMacroFunctionTemplate* templ = TableTemplate(GetFunctionType());
  // Leaves before the update begins, so the group keeps its micro functions.
  if (!templ) return false;
  TUpdateBracket update(this);
  Group->AssignGroup(templ->GetFirstMicroFunctionGroup());
  return true;
}

void TSorrelMacroFunction::AssignTemplate(TSorrelMacroFunctionTemplate* templ) {
  // Open for the whole assignment, so that SetFunctionType below does not load a group of its own.
  TUpdateBracket update(this);
  if (!templ) return;
  SetDescription(templ->GetDescription());
  SetFunctionType(templ->GetFunctionType());
  SetPairFunctionType(templ->GetPairFunctionType());
  // Taken from the given template and not looked up by type, so the result does not depend on the
  // template being in the table.
  Group->AssignGroup(templ->GetFirstMicroFunctionGroup());
}

void TSorrelMacroFunction::SetMicroFunction(int state, TSorrelMicroFunction* microFunction) {
  Group->SetMicroFunction(state, microFunction);
  // While the lock is held, type, description and pair still describe the earlier micro functions;
  // whoever holds it has to call DeriveFromMicroFunctions afterwards.
  if (!UpdateLock.IsLocked()) DeriveFromMicroFunctions(false);
}

// One matching state is enough, and states without a micro function are passed over, so this also
// works on a group that is only partly filled.
bool TSorrelMacroFunction::HasMicroFunctionWhere(bool (TSorrelMicroFunction::*test)()) {
  for (int state = 0; state < SorrelKeyPressStateCount; ++state)
    if (TSorrelMicroFunction* microFunction = Group->MicroFunctionOf(state);
        microFunction && (microFunction->*test)())
      return true;
  return false;
}

bool TSorrelMacroFunction::HasSceneMicroFunction() {
  return HasMicroFunctionWhere(&TSorrelMicroFunction::IsSceneFunction);
}

bool TSorrelMacroFunction::HasMacroMicroFunction() {
  return HasMicroFunctionWhere(&TSorrelMicroFunction::IsMacroFunction);
}

bool TSorrelMacroFunction::DeriveFromMicroFunctions(bool preferSceneTrigger) {
  // The loop below calls each state's micro function without a null check and relies on this test.
  if (!Group->HasAllMicroFunctions()) return false;
  TSorrelStateTypes types{};
  for (int state = 0; state < SorrelKeyPressStateCount; ++state)
    types[static_cast<size_t>(state)] = Group->MicroFunctionOf(state)->GetFunctionType();
  TSorrelMacroFunctionTemplate* templ = nullptr;
  TSorrelMicroFunctionGroup* matched = nullptr;
  // Without a table the search is not run and both results stay null; TableTemplate then finds
  // nothing either, and the method returns false further down with nothing changed.
  if (!TheSorrelMacroFunctionFactory ||
      !TheSorrelMacroFunctionFactory->FindByMicroFunctions(types, templ, matched)) {
    // Scene is tested before macro, so a key with a scene command on one state and a macro on
    // another becomes "<Scene>".
    const bool scene = HasSceneMicroFunction();
    templ = TableTemplate(scene                     ? TSorrelMacroFunctionType::kfScene
                          : HasMacroMicroFunction() ? TSorrelMacroFunctionType::kfMacro
                                                    : TSorrelMacroFunctionType::kfAdvanced);
    // May be none as well; the group then keeps the type it had.
    matched = TableGroup(mkfgUnused);
  }
  if (!templ) return false;
  // Keeps SetFunctionType from loading the template's first group over the six micro functions.
  TUpdateBracket update(this);
  // Replaces the template but not the matched group: a key matched as "Scene Set" gets the type
  // and description of "Remote Scene Trigger" and keeps the group type of mkfgSceneSet. The
  // preference has no effect on a key without a scene micro function.
  if (preferSceneTrigger && HasSceneMicroFunction())
    if (TSorrelMacroFunctionTemplate* trigger =
            TableTemplate(TSorrelMacroFunctionType::kfSceneTrigger))
      templ = trigger;
  SetDescription(templ->GetDescription());
  SetFunctionType(templ->GetFunctionType());
  SetPairFunctionType(templ->GetPairFunctionType());
  if (matched) Group->SetGroupType(matched->GetGroupType());
  return true;
}

void RegisterSorrelMacroFunctions() {
  // The rows are registered at the first start only; later starts just raise the count. Starting
  // before the group table would leave every template without groups, so that no set of micro
  // functions could be matched.
  StartCatalogTable(SorrelMacroFunctionInitCount, TheSorrelMacroFunctionFactory,
                    [](TSorrelMacroFunctionFactory* table) {
                      for (const TSorrelFunctionEntry& entry : SorrelFunctionEntries())
                        table->Register(entry.Type, entry.Pair, entry.Description, entry.Groups);
                    });
}

void FinaliseSorrelMacroFunctions() {
  // An end without a start does nothing. The last end also clears the pointer, so
  // SorrelMacroFunctionFactory returns null afterwards, and template pointers obtained earlier are
  // no longer valid.
  EndCatalogTable(SorrelMacroFunctionInitCount, TheSorrelMacroFunctionFactory);
}
