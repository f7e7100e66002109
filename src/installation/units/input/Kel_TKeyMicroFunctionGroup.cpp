/*
 * Ties four micro functions, one for each press stage of a key, into a typed group and keeps the
 * catalogue of the standard groups. Module start walks a table of stage types and resolves each to
 * the shared micro function object, so the micro function module must be running first. A key's
 * own group is filled from a catalogue group by CopyFrom, and HasStageTypes compares a group with
 * four given types. Groups refer to micro functions and never make or free them.
 */
#include "installation/units/input/Kel_TKeyMicroFunctionGroup.h"

#include "installation/units/input/TUpdateBracket.h"
#include "kel_common/Kel_Exception.h"

namespace {

// Counts nested starts, so that several users can share one factory and the last end frees it.
int KeyMicroFunctionGroupInitCount = 0;
TKeyMicroFunctionGroupFactory* TheKeyMicroFunctionGroupFactory = nullptr;

// One catalogue row. In kfgDimmer_Toggle the short press does nothing, the short release toggles,
// the long press runs kmfDNCYCLE and the long release kmfENDRAMP.
struct TGroupEntry {
  TKeyMicroFunctionGroupType Type;
  const char* Description;
  // In the order short press, short release, long press, long release. The stages need not be
  // unique: kfgClockTimer and kfgAuxOnOff have the same four, so stages alone do not always tell
  // the type.
  TKeyStageTypes Stages;
};
// Custom and three of the motion-sensor types have no group: no stages stand for them.
const TGroupEntry Groups[] = {
    {kfgOn, "", {kmfONKEY, kmfIDLE, kmfIDLE, kmfIDLE}},
    {kfgOff, "", {kmfOFFKEY, kmfIDLE, kmfIDLE, kmfIDLE}},
    {kfgOnOff, "", {kmfTOGGLE, kmfIDLE, kmfIDLE, kmfIDLE}},
    {kfgDimmer_Toggle, "", {kmfIDLE, kmfTOGGLE, kmfDNCYCLE, kmfENDRAMP}},
    {kfgDimmer_Memory, "", {kmfIDLE, kmfMEMTOG2, kmfDNCYCLE, kmfENDRAMP}},
    {kfgOnUp, "", {kmfIDLE, kmfMEMTOG2, kmfUPKEY, kmfENDRAMP}},
    {kfgOffDown, "", {kmfIDLE, kmfMEMTOG2, kmfDNKEY, kmfENDRAMP}},
    {kfgTimer_Toggle, "Toggle", {kmfTOGGLE, kmfRETRIG, kmfIDLE, kmfRETRIG}},
    {kfgTimer_Retrigger, "Retrigger", {kmfONKEY, kmfRETRIG, kmfOFFKEY, kmfIDLE}},
    {kfgTimer_ScnToggle, "Toggle", {kmfIDLE, kmfRETRIG, kmfIDLE, kmfRETRIG}},
    {kfgTimer_ScnRetrigger, "Retrigger", {kmfIDLE, kmfRETRIG, kmfOFFKEY, kmfIDLE}},
    {kfgBellPress, "", {kmfONKEY, kmfOFFKEY, kmfONKEY, kmfOFFKEY}},
    {kfgDimmerUp, "", {kmfIDLE, kmfONKEY, kmfUPKEY, kmfENDRAMP}},
    {kfgDimmerDown, "", {kmfIDLE, kmfOFFKEY, kmfDNKEY, kmfENDRAMP}},
    {kfgSoftUp, "", {kmfIDLE, kmfRAMPRCL1, kmfUPKEY, kmfENDRAMP}},
    {kfgSoftDown, "", {kmfIDLE, kmfRAMPOFF, kmfDNKEY, kmfENDRAMP}},
    {kfgPreset1, "", {kmfIDLE, kmfRECALL1, kmfRAMPOFF, kmfIDLE}},
    {kfgPreset2, "", {kmfIDLE, kmfRECALL2, kmfRAMPOFF, kmfIDLE}},
    {kfgTriggerAction1, "", {kmfRECALL1, kmfIDLE, kmfIDLE, kmfIDLE}},
    {kfgTriggerAction2, "", {kmfRECALL2, kmfIDLE, kmfIDLE, kmfIDLE}},
    {kfgUnused, "", {kmfIDLE, kmfIDLE, kmfIDLE, kmfIDLE}},
    {kfgClockTimer, "", {kmfONKEY, kmfOFFKEY, kmfIDLE, kmfOFFKEY}},
    {kfgAuxOnOff, "", {kmfONKEY, kmfOFFKEY, kmfIDLE, kmfOFFKEY}},
    {kfgPIRDayMove, "", {kmfRETRIG, kmfIDLE, kmfIDLE, kmfIDLE}},
    {kfgPIRNightMove, "", {kmfONKEY, kmfRETRIG, kmfRETRIG, kmfIDLE}},
    {kfgPIRSunset, "", {kmfONKEY, kmfOFFKEY, kmfRETRIG, kmfOFFKEY}},
};

}  // namespace

// Also names the types that have no row in Groups, such as kfgCustom and kfgPIRSecurity. A group
// type can therefore have a name here while FindByGroupType finds no group for it.
const TEnumTypeInfo TKeyMicroFunctionGroupTypeInfo{{"kfgCustom",
                                                    "kfgOn",
                                                    "kfgOff",
                                                    "kfgOnOff",
                                                    "kfgDimmer_Toggle",
                                                    "kfgDimmer_Memory",
                                                    "kfgOnUp",
                                                    "kfgOffDown",
                                                    "kfgTimer_Toggle",
                                                    "kfgTimer_Retrigger",
                                                    "kfgTimer_ScnToggle",
                                                    "kfgTimer_ScnRetrigger",
                                                    "kfgBellPress",
                                                    "kfgDimmerUp",
                                                    "kfgDimmerDown",
                                                    "kfgSoftUp",
                                                    "kfgSoftDown",
                                                    "kfgPreset1",
                                                    "kfgPreset2",
                                                    "kfgTriggerAction1",
                                                    "kfgTriggerAction2",
                                                    "kfgUnused",
                                                    "kfgClockTimer",
                                                    "kfgAuxOnOff",
                                                    "kfgPIRManualOn",
                                                    "kfgPIRAutoOn",
                                                    "kfgPIRDayMove",
                                                    "kfgPIRNightMove",
                                                    "kfgPIRSunset",
                                                    "kfgPIRSecurity"}};

// These are the internal names; the texts for display are set by InitialiseKeyPressStages and must
// keep the same order.
const TEnumTypeInfo TKeyPressStageInfo{
    {"kpsShortPress", "kpsShortRelease", "kpsLongPress", "kpsLongRelease"}};

// --- TKeyMicroFunctionGroup

void TKeyMicroFunctionGroup::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
  GroupType =
      New<TEnumeratedTypeAttribute>(Attributes(), "GroupType", &TKeyMicroFunctionGroupTypeInfo);
  Description = New<TStringAttribute>(Attributes(), "Description");
  // The four stages are references, because many groups share one micro function: kmfIDLE alone
  // stands in most rows of the catalogue.
  JP = New<TObjectReferenceAttribute>(Attributes(), "JP");
  SR = New<TObjectReferenceAttribute>(Attributes(), "SR");
  LP = New<TObjectReferenceAttribute>(Attributes(), "LP");
  LR = New<TObjectReferenceAttribute>(Attributes(), "LR");
}

// The one place where a stage number becomes an attribute. GetStage and SetStage use the answer
// without a check, so the stage must be one of the four.
TObjectReferenceAttribute* TKeyMicroFunctionGroup::StageAttribute(int stage) {
  switch (stage) {
    case kpsShortPress: return JP;
    case kpsShortRelease: return SR;
    case kpsLongPress: return LP;
    case kpsLongRelease: return LR;
    default: KEL_ASSERT(false, "Unexpected Key press ... don't know what to do"); return nullptr;
  }
}

// Gives nullptr when the stage refers to nothing or to an object of another class, which
// HasAllStages and HasStageTypes take as a missing stage.
TKeyMicroFunction* TKeyMicroFunctionGroup::GetStage(int stage) {
  return dynamic_cast<TKeyMicroFunction*>(StageAttribute(stage)->GetObject());
}

void TKeyMicroFunctionGroup::SetStage(int stage, TKeyMicroFunction* microFunction) {
  TObjectReferenceAttribute* attribute = StageAttribute(stage);
  // Compares the object itself, not its function type. Setting the same micro function again
  // leaves the attribute untouched.
  if (attribute->GetObject() != microFunction) attribute->SetObject(microFunction);
}

bool TKeyMicroFunctionGroup::HasAllStages() {
  for (int stage = 0; stage < KeyPressStageCount; ++stage)
    if (!GetStage(stage)) return false;
  return true;
}

// A missing stage is a mismatch, even where kmfIDLE is asked for. The types kmfONKEY, kmfOFFKEY,
// kmfIDLE, kmfOFFKEY fit both kfgClockTimer and kfgAuxOnOff, so a search with this test depends on
// the order in which it tries the groups.
bool TKeyMicroFunctionGroup::HasStageTypes(const TKeyStageTypes& types) {
  for (int stage = 0; stage < KeyPressStageCount; ++stage) {
    TKeyMicroFunction* microFunction = GetStage(stage);
    if (!microFunction || microFunction->GetFunctionType() != types[static_cast<size_t>(stage)])
      return false;
  }
  return true;
}

void TKeyMicroFunctionGroup::CopyFrom(TKeyMicroFunctionGroup* source) {
  // No source means the unused group, with kmfIDLE at every stage, so a key is reset rather than
  // left with its old functions.
  if (!source && KeyMicroFunctionGroupFactory())
    source = KeyMicroFunctionGroupFactory()->FindByGroupType(kfgUnused);
  // Still without a source when the catalogue is not running; the group then keeps its content.
  // Copying onto itself also changes nothing.
  if (!source || source == this) return;
  // Spans the type, the description and the four stages, so the half-copied states lie within one
  // update. As a local object it also ends when a setter throws.
  TUpdateBracket update(this);
  GroupType->SetValue(source->GroupType->GetValue());
  Description->SetAsString(source->GetDescription());
  // Hands over the source's micro function objects themselves, so both groups refer to the same
  // ones afterwards.
  for (int stage = 0; stage < KeyPressStageCount; ++stage) SetStage(stage, source->GetStage(stage));
}

// --- collections

void TKeyMicroFunctionGroupReferenceCollection::Construct() {
  inherited::Construct();
  // Set after the inherited Construct, so this tag replaces whatever that step put there.
  TagText = "MicroFunctionGroup";
}

TKeyMicroFunctionGroupCollection::TKeyMicroFunctionGroupCollection(TCollectionManager* manager,
                                                                   std::string name)
    : TKeyMicroFunctionGroupReferenceCollection(manager, std::move(name)) {
  // The difference from the reference collection it derives from: this list frees its groups.
  OwnsObjects = true;
}

void TKeyMicroFunctionGroupFactory::Register(TKeyMicroFunctionGroupType groupType,
                                             const std::string& description,
                                             TKeyMicroFunctionType jp, TKeyMicroFunctionType sr,
                                             TKeyMicroFunctionType lp, TKeyMicroFunctionType lr) {
  // The first registration of a type wins, and a repeated one makes no object.
  if (FindByGroupType(groupType)) return;
  auto* group = New<TKeyMicroFunctionGroup>(KeyFunctionCatalogWorkSpace());
  // The group has no owner before Add, so a failure while filling it must free it here.
  try {
    group->SetGroupType(groupType);
    group->Description->SetAsString(description);
    // Puts the four parameters in stage order, so that the index in the loop is also the stage
    // number: lp lands at index 2, kpsLongPress.
    const TKeyStageTypes stages = {jp, sr, lp, lr};
    for (int stage = 0; stage < KeyPressStageCount; ++stage)
      group->SetStage(
          stage, KeyMicroFunctionFactory()->FindByFunctionType(stages[static_cast<size_t>(stage)]));
  } catch (...) {
    FreeObject(group);
    throw;
  }
  Add(group);
}

// Takes a plain number, so a type without a group is a valid question and gives nullptr.
TKeyMicroFunctionGroup* TKeyMicroFunctionGroupFactory::FindByGroupType(int32_t ordinal) {
  for (int i = 0; i < GetCount(); ++i)
    if (TKeyMicroFunctionGroup* group = GroupAt(i); group && group->GetGroupType() == ordinal)
      return group;
  return nullptr;
}

TKeyMicroFunctionGroupFactory* KeyMicroFunctionGroupFactory() {
  return TheKeyMicroFunctionGroupFactory;
}

// Has no start count and does not need the catalogue; each call sets the same four texts.
void InitialiseKeyPressStages() {
  SetEnumDisplayTexts(&TKeyPressStageInfo,
                      {"Short Press", "Short Release", "Long Press", "Long Release"});
}

void InitialiseKeyMicroFunctionGroups() {
  if (KeyMicroFunctionGroupInitCount++ > 0) return;
  TheKeyMicroFunctionGroupFactory = New<TKeyMicroFunctionGroupFactory>();
  // The table order becomes the order of the factory's list.
  for (const TGroupEntry& entry : Groups)
    TheKeyMicroFunctionGroupFactory->Register(entry.Type, entry.Description, entry.Stages[0],
                                              entry.Stages[1], entry.Stages[2], entry.Stages[3]);
}

void FinaliseKeyMicroFunctionGroups() {
  if (KeyMicroFunctionGroupInitCount == 0 || --KeyMicroFunctionGroupInitCount > 0) return;
  // The groups were made in the catalogue workspace and refer to its micro functions, so this end
  // belongs before FinaliseKeyMicroFunctions, which frees both.
  FreeAndNil(TheKeyMicroFunctionGroupFactory);
}
