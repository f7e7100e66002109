/*
 * Keeps a key's named function and the micro functions of its press stages in step, in both
 * directions. Choosing a function copies the first stage group of its catalogue template into the
 * key; changing a stage or the group searches the catalogue for a function that fits. Update
 * brackets stop one direction from setting off the other. The catalogue is a shared, counted
 * object built from a fixed table, and the micro function groups must exist before it is built,
 * because templates refer to them.
 */
#include "installation/units/input/Kel_TKeyMacroFunction.h"

#include "installation/units/input/TUpdateBracket.h"

namespace {

int KeyMacroFunctionInitCount = 0;
TKeyMacroFunctionFactory* TheKeyMacroFunctionFactory = nullptr;

// Pair is the counterpart function, such as kfOff for kfOn, with kfUnused where there is none. The
// first of Groups is what a key receives when the function is chosen by type; the others serve to
// recognise the function from its stages.
struct TKeyFunctionEntry {
  TKeyMacroFunctionType Type;
  TKeyMacroFunctionType Pair;
  const char* Description;
  std::vector<TKeyMicroFunctionGroupType> Groups;
};

// The order decides every lookup: all-idle stages are "Unused" before the scene and custom
// functions, and the motion-sensor functions that share their groups with others come after
// them, so that only the kind of key can choose them (ResolveAmbiguousFunction).
const std::vector<TKeyFunctionEntry>& Entries() {
  using enum TKeyMacroFunctionType;
  // Built on the first call and kept, so the catalogue can be freed and built again from the same
  // table.
  static const std::vector<TKeyFunctionEntry> entries = {
      {kfUnused, kfUnused, "Unused", {kfgUnused}},
      {kfOn, kfOff, "On", {kfgOn}},
      {kfOff, kfOn, "Off", {kfgOff}},
      {kfOnOff, kfUnused, "On/Off", {kfgOnOff}},
      {kfDimmer, kfUnused, "Dimmer", {kfgDimmer_Toggle, kfgDimmer_Memory}},
      {kfOnUp, kfOffDown, "On Up", {kfgOnUp}},
      {kfOffDown, kfOnUp, "Off Down", {kfgOffDown}},
      {kfTimer,
       kfUnused,
       "Timer",
       {kfgTimer_Toggle, kfgTimer_Retrigger, kfgTimer_ScnToggle, kfgTimer_ScnRetrigger}},
      {kfBellPress, kfUnused, "Bell Press", {kfgBellPress}},
      {kfDimmerUp, kfDimmerDown, "Dimmer Up", {kfgDimmerUp}},
      {kfDimmerDown, kfDimmerUp, "Dimmer Down", {kfgDimmerDown}},
      {kfSoftUp, kfSoftDown, "Soft Up", {kfgSoftUp}},
      {kfSoftDown, kfSoftUp, "Soft Down", {kfgSoftDown}},
      {kfPreset1, kfUnused, "Preset 1", {kfgPreset1}},
      {kfPreset2, kfUnused, "Preset 2", {kfgPreset2}},
      {kfTrigger1, kfUnused, "Trigger 1", {kfgTriggerAction1}},
      {kfTrigger2, kfUnused, "Trigger 2", {kfgTriggerAction2}},
      {kfScene, kfUnused, "<Scene>", {kfgUnused}},
      {kfSceneModify, kfUnused, "<Scene Modify>", {kfgUnused}},
      {kfAdvanced, kfUnused, "<Custom>", {kfgUnused}},
      {kfClockTimer, kfUnused, "Clock Timer", {kfgClockTimer}},
      {kfAuxOnOff, kfUnused, "Aux On/Off", {kfgAuxOnOff}},
      {kfPIRDayMove, kfUnused, "PIR Day Move", {kfgPIRDayMove}},
      {kfPIRNightMove, kfUnused, "PIR Night Move", {kfgPIRNightMove}},
      {kfPIRSunset, kfUnused, "PIR Sunset", {kfgPIRSunset}},
      {kfPIRManualOn, kfUnused, "PIR Day Move", {kfgPIRDayMove}},
      {kfPIRAutoOn, kfUnused, "PIR Night Move", {kfgPIRNightMove}},
      {kfPIRSecurity, kfUnused, "PIR Security", {kfgClockTimer}},
  };
  return entries;
}

// Null when the group catalogue does not exist, so callers must be ready for a missing group.
TKeyMicroFunctionGroup* CatalogGroup(TKeyMicroFunctionGroupType type) {
  return KeyMicroFunctionGroupFactory() ? KeyMicroFunctionGroupFactory()->FindByGroupType(type)
                                        : nullptr;
}

}  // namespace

// These names go by the ordinals of TKeyMacroFunctionType, which the attributes store as integers.
// The order is unrelated to the lookup order of Entries(): kfUnused is first there and seventeenth
// here.
const TEnumTypeInfo TKeyMacroFunctionTypeInfo{
    {"kfOn",           "kfOff",       "kfOnOff",       "kfDimmer",      "kfOnUp",
     "kfOffDown",      "kfTimer",     "kfBellPress",   "kfDimmerUp",    "kfDimmerDown",
     "kfSoftUp",       "kfSoftDown",  "kfPreset1",     "kfPreset2",     "kfTrigger1",
     "kfTrigger2",     "kfUnused",    "kfScene",       "kfSceneModify", "kfAdvanced",
     "kfClockTimer",   "kfAuxOnOff",  "kfPIRManualOn", "kfPIRAutoOn",   "kfPIRDayMove",
     "kfPIRNightMove", "kfPIRSunset", "kfPIRSecurity"}};

// --- TKeyMacroFunctionTemplate

void TKeyMacroFunctionTemplate::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
  Description = New<TStringAttribute>(Attributes(), "Description");
  FunctionType =
      New<TEnumeratedTypeAttribute>(Attributes(), "FunctionType", &TKeyMacroFunctionTypeInfo);
  PairFunctionType =
      New<TEnumeratedTypeAttribute>(Attributes(), "PairFunctionType", &TKeyMacroFunctionTypeInfo);
  // Holds references to the catalogue's groups, so several templates can list the same one, as
  // kfClockTimer and kfPIRSecurity do.
  MicroFunctionGroups =
      New<TKeyMicroFunctionGroupReferenceCollection>(Collections(), "MicroFunctionGroups");
}

// The template's default stages, or null when it lists no group.
TKeyMicroFunctionGroup* TKeyMacroFunctionTemplate::FirstGroup() {
  return MicroFunctionGroups->GetCount() > 0 ? MicroFunctionGroups->GroupAt(0) : nullptr;
}

// --- collections

void TKeyMacroFunctionTemplateReferenceCollection::Construct() {
  inherited::Construct();
  TagText = "MacroFunctionTemplate";
}

TKeyMacroFunctionTemplate* TKeyMacroFunctionTemplateReferenceCollection::FindByFunctionType(
    TKeyMacroFunctionType type) {
  for (int i = 0; i < GetCount(); ++i)
    if (TKeyMacroFunctionTemplate* item = TemplateAt(i); item && item->GetFunctionType() == type)
      return item;
  return nullptr;
}

TKeyMacroFunctionTemplateCollection::TKeyMacroFunctionTemplateCollection(
    TCollectionManager* manager, std::string name)
    : TKeyMacroFunctionTemplateReferenceCollection(manager, std::move(name)) {
  // Here the collection owns its templates, where the base class merely refers to them.
  OwnsObjects = true;
}

void TKeyMacroFunctionFactory::Register(TKeyMacroFunctionType functionType,
                                        TKeyMacroFunctionType pairFunctionType,
                                        const std::string& description,
                                        const std::vector<TKeyMicroFunctionGroupType>& groupTypes) {
  // The first registration of a type wins, and a repeated one is ignored, so a lookup by type has
  // one possible answer.
  if (FindByFunctionType(functionType)) return;
  auto* item = New<TKeyMacroFunctionTemplate>(KeyFunctionCatalogWorkSpace());
  // Until Add is reached nothing else holds the item, so a failure must free it here. The bracket
  // sits inside the try block so that it is closed before the item is freed.
  try {
    TUpdateBracket update(item);
    item->Description->SetAsString(description);
    item->FunctionType->SetValue(static_cast<int32_t>(functionType));
    item->PairFunctionType->SetValue(static_cast<int32_t>(pairFunctionType));
    // A group type the catalogue does not know is skipped, leaving the template with fewer groups
    // to be recognised by.
    for (TKeyMicroFunctionGroupType groupType : groupTypes)
      if (TKeyMicroFunctionGroup* group = CatalogGroup(groupType))
        item->MicroFunctionGroups->Add(group);
  } catch (...) {
    FreeObject(item);
    throw;
  }
  Add(item);
}

// Returns the first template with a fitting group, together with that group, because the template
// alone does not tell which one matched: a timer may have matched on kfgTimer_Retrigger, its
// second group. With no fit, both are null.
TKeyFunctionMatch TKeyMacroFunctionFactory::FindByMicroFunctions(const TKeyStageTypes& types) {
  for (int i = 0; i < GetCount(); ++i) {
    TKeyMacroFunctionTemplate* item = TemplateAt(i);
    if (!item) continue;
    for (int g = 0; g < item->MicroFunctionGroups->GetCount(); ++g)
      if (TKeyMicroFunctionGroup* group = item->MicroFunctionGroups->GroupAt(g);
          group && group->HasStageTypes(types))
        return {item, group};
  }
  return {};
}

TKeyMacroFunctionFactory* KeyMacroFunctionFactory() { return TheKeyMacroFunctionFactory; }

// Null before the module is started and after its last finalise, as well as for a type that was
// not registered.
TKeyMacroFunctionTemplate* CatalogTemplate(TKeyMacroFunctionType type) {
  return TheKeyMacroFunctionFactory ? TheKeyMacroFunctionFactory->FindByFunctionType(type)
                                    : nullptr;
}

// --- TKeyMacroFunction

void TKeyMacroFunction::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
  Description = New<TStringAttribute>(Attributes(), "Description");
  FunctionType =
      New<TEnumeratedTypeAttribute>(Attributes(), "FunctionType", &TKeyMacroFunctionTypeInfo);
  PairFunctionType =
      New<TEnumeratedTypeAttribute>(Attributes(), "PairFunctionType", &TKeyMacroFunctionTypeInfo);
  MicroFunctionGroup = New<TObjectAttribute>(Attributes(), "MicroFunctionGroup");
  // Each function gets a group of its own, and catalogue groups are copied into it, so changing a
  // key's stage does not alter the shared catalogue. Other methods use this group without a null
  // test, so it must stay set.
  MicroFunctionGroup->SetObject(New<TKeyMicroFunctionGroup>(TCustomKeshObject::GetWorkSpace()));
}

TKeyMicroFunctionGroup* TKeyMacroFunction::GetGroup() {
  return dynamic_cast<TKeyMicroFunctionGroup*>(MicroFunctionGroup->GetObject());
}

void TKeyMacroFunction::Announce() {
  AcknowledgeChange();
  Changed();
}

// Takes over the description and both types but leaves the stages alone, which lets Derive rename
// a function without touching what the key does. A null template changes nothing.
void TKeyMacroFunction::CopyTemplateFields(TKeyMacroFunctionTemplate* templ) {
  if (!templ) return;
  // Inside the update the new function type does not bring its template's group along.
  TUpdateBracket update(this);
  Description->SetAsString(templ->GetDescription());
  SetFunctionType(templ->GetFunctionType());
  SetPairFunctionType(templ->GetPairFunctionType());
}

void TKeyMacroFunction::CopyTemplateGroup(TKeyMacroFunctionTemplate* templ) {
  if (templ) GetGroup()->CopyFrom(templ->FirstGroup());
}

void TKeyMacroFunction::AssignTemplate(TKeyMacroFunctionTemplate* templ) {
  if (!templ) return;
  // One bracket spans both copies, so the fields and the stages change within a single update.
  TUpdateBracket update(this);
  CopyTemplateFields(templ);
  CopyTemplateGroup(templ);
}

void TKeyMacroFunction::SetFunctionType(TKeyMacroFunctionType type) {
  FunctionType->SetValue(static_cast<int32_t>(type));
  // Outside an update the new type also brings its stages: choosing kfTimer gives the key
  // kfgTimer_Toggle, the first group in its entry. Inside one, the caller is responsible for the
  // stages.
  if (!IsUpdating()) ApplyFunctionTypeTemplate();
  Announce();
}

void TKeyMacroFunction::SetPairFunctionType(TKeyMacroFunctionType type) {
  PairFunctionType->SetValue(static_cast<int32_t>(type));
  Announce();
}

// Copies only the stages; AssignTemplate is the call that also brings the description and the
// pair. Returns false, with the stages unchanged, when the catalogue has no template for the
// current type.
bool TKeyMacroFunction::ApplyFunctionTypeTemplate() {
  TKeyMacroFunctionTemplate* templ = CatalogTemplate(GetFunctionType());
  if (!templ) return false;
  TUpdateBracket update(this);
  CopyTemplateGroup(templ);
  return true;
}

void TKeyMacroFunction::SetGroupType(TKeyMicroFunctionGroupType groupType) {
  GetGroup()->CopyFrom(CatalogGroup(groupType));
  // The group asked for must survive the derivation, so only the function fields are worked out
  // from it. Asking for kfgTimer_ScnRetrigger, for example, must not end in another group that
  // happens to match first.
  if (!IsUpdating()) DeriveFunctionKeepGroup();
  Announce();
}

void TKeyMacroFunction::SetMicroFunction(int stage, TKeyMicroFunction* microFunction) {
  GetGroup()->SetStage(stage, microFunction);
  // It is the lock, not an open update, that holds back the derivation here. A caller replacing
  // several stages can hold it and call DeriveFunction once at the end, so that half-changed
  // stages are not matched.
  if (!Lock.IsLocked()) DeriveFunction();
}

bool TKeyMacroFunction::DeriveFunction() { return Derive(false); }

bool TKeyMacroFunction::DeriveFunctionKeepGroup() { return Derive(true); }

// The common path of both derive methods. Returns false and changes nothing while a stage is
// missing; otherwise returns true, even if the stages fit no named function.
bool TKeyMacroFunction::Derive(bool keepGroup) {
  TKeyMicroFunctionGroup* own = GetGroup();
  if (!own->HasAllStages()) return false;
  TKeyStageTypes types{};
  // Only the function types of the stages are compared, in stage order.
  for (int stage = 0; stage < KeyPressStageCount; ++stage)
    types[static_cast<size_t>(stage)] = own->GetStage(stage)->GetFunctionType();
  TKeyFunctionMatch match = TheKeyMacroFunctionFactory
                                ? TheKeyMacroFunctionFactory->FindByMicroFunctions(types)
                                : TKeyFunctionMatch{};
  if (match.Template) ResolveAmbiguousFunction(match);
  // Stages that fit nothing become "<Custom>" with the group type kfgUnused.
  if (!match.Template)
    match = {CatalogTemplate(TKeyMacroFunctionType::kfAdvanced), CatalogGroup(kfgUnused)};
  // CopyTemplateFields sets the function type, which outside an update would replace the stages
  // just examined with the template's first group.
  TUpdateBracket update(this);
  CopyTemplateFields(match.Template);
  // The type is set on the group itself; going through this class's own SetGroupType would copy
  // catalogue stages over the key's and derive again.
  if (!keepGroup && match.Group) own->SetGroupType(match.Group->GetGroupType());
  return true;
}

// Chooses between functions whose stages look alike by the kind of key. Stages found as
// kfClockTimer become kfPIRSecurity on a multisensor or PIR key and kfAuxOnOff on an auxiliary
// key, and stay kfClockTimer on others. The flags are tested in that order, so the multisensor
// wins if several are set. The match passed in must have a template.
void TKeyMacroFunction::ResolveAmbiguousFunction(TKeyFunctionMatch& match) {
  // Replaces template and group together so that they stay a pair. The template can turn out null,
  // which the last test below and Derive both allow for.
  auto become = [&match](TKeyMacroFunctionType type, TKeyMicroFunctionGroupType group) {
    match = {CatalogTemplate(type), CatalogGroup(group)};
  };
  // Read once up front, because become overwrites the match.
  const TKeyMacroFunctionType found = match.Template->GetFunctionType();
  if (MultisensorKey) {
    if (found == TKeyMacroFunctionType::kfClockTimer)
      become(TKeyMacroFunctionType::kfPIRSecurity, kfgClockTimer);
    else if (found == TKeyMacroFunctionType::kfPIRDayMove)
      become(TKeyMacroFunctionType::kfPIRManualOn, kfgPIRDayMove);
    else if (found == TKeyMacroFunctionType::kfPIRNightMove)
      become(TKeyMacroFunctionType::kfPIRAutoOn, kfgPIRNightMove);
  } else if (PirSensorKey) {
    if (found == TKeyMacroFunctionType::kfClockTimer)
      become(TKeyMacroFunctionType::kfPIRSecurity, kfgClockTimer);
  } else if (AuxiliaryKey) {
    if (found == TKeyMacroFunctionType::kfClockTimer)
      become(TKeyMacroFunctionType::kfAuxOnOff, kfgAuxOnOff);
  }
  // Only a PIR sensor runs a day-move key; the multisensor's own form was taken above.
  if (!PirSensorKey && match.Template &&
      match.Template->GetFunctionType() == TKeyMacroFunctionType::kfPIRDayMove)
    become(TKeyMacroFunctionType::kfAdvanced, kfgUnused);
}

void InitialiseKeyMacroFunctions() {
  // Only the first start builds the catalogue; later ones just raise the count. Registration
  // follows the table's order, which the stage lookup depends on.
  if (KeyMacroFunctionInitCount++ > 0) return;
  TheKeyMacroFunctionFactory = New<TKeyMacroFunctionFactory>();
  for (const TKeyFunctionEntry& entry : Entries())
    TheKeyMacroFunctionFactory->Register(entry.Type, entry.Pair, entry.Description, entry.Groups);
}

void FinaliseKeyMacroFunctions() {
  // Each start needs its own finalise, and only the last one frees the catalogue. A call at zero
  // does nothing, and the pointer is cleared so that later lookups return null.
  if (KeyMacroFunctionInitCount == 0 || --KeyMacroFunctionInitCount > 0) return;
  FreeAndNil(TheKeyMacroFunctionFactory);
}
