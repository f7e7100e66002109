/*
 * Builds the universal dimmer and keeps its dependent settings consistent through change handlers.
 * Reporting and its latch correct each other, and a change of trigger group rebuilds the list of
 * levels its action selectors may take. The private unused level is made before anything that
 * refers to it and freed after the inherited end. Channels are created through overridden
 * factories, so that the collection holds the universal channel class.
 */
#include "installation/units/output/TUniversalDimmerUnit.h"

#include "installation/units/output/TDinRailModels.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnApplication.h"
#include "kel_common/Kel_Exception.h"
#include "qaldo/QaldoUnitCodes.h"

// The names stand in the order of the enum's values, 0 and 1. A new curve needs an entry in both;
// the agent also takes its permitted range from this table.
const TEnumTypeInfo TUniversalDimmerChannelDimmingCurveInfo{{"cdcLighting", "cdcFanControl"}};

void TUniversalDimmerChannel::Initialise() {
  inherited::Initialise();
  DimmingCurve = New<TEnumeratedTypeAttribute>(Attributes(), "DimmingCurve",
                                               &TUniversalDimmerChannelDimmingCurveInfo);
  EnableKickstart = New<TBooleanAttribute>(Attributes(), "EnableKickstart");
}

void TUniversalDimmerChannelCollection::Construct() {
  inherited::Construct();
  TagText = "UniversalDimmerChannels";
}

// Overridden so that channels added through the base collection are universal ones, which the
// casts in UniversalChannelAt depend on.
TDimmerChannel* TUniversalDimmerChannelCollection::AddChannel() {
  return AddNewInOwnerWorkSpace<TUniversalDimmerChannel>(this);
}

// --- TUniversalDimmerUnit

TDimmerChannelCollection* TUniversalDimmerUnit::MakeChannels() {
  return New<TUniversalDimmerChannelCollection>(Collections(), "Channels");
}

void TUniversalDimmerUnit::Initialise() {
  // The level exists before the reset that ends the inherited start refers to it.
  UnusedLevel = New<TLevel>(TCustomKeshObject::GetWorkSpace());
  UnusedLevel->SetValue(0);
  UnusedLevel->TagName->SetAsString(UnusedText);
  UnusedLevel->Address->SetAsString("");
  inherited::Initialise();
  InstalledChannels = New<TIntegerAttribute>(Attributes(), "InstalledChannels");
  KickstartTime = New<TIntegerAttribute>(Attributes(), "KickstartTime");
  ErrorReportOn = New<TBooleanAttribute>(Attributes(), "ErrorReportOn");
  // The handlers work on the unit's other attributes, so one that fires must find those already
  // made.
  ErrorReportOn->OnChange = [this](TKeshAttribute*) { ErrorReportOnChanged(); };
  ErrorLatchReportOn = New<TBooleanAttribute>(Attributes(), "ErrorLatchReportOn");
  ErrorLatchReportOn->OnChange = [this](TKeshAttribute*) { ErrorLatchReportOnChanged(); };
  ErrorRefreshTime = New<TIntegerAttribute>(Attributes(), "ErrorRefreshTime");
  EnableErrorGroup = New<TObjectReferenceAttribute>(Attributes(), "EnableErrorGroup");
  TriggerErrorGroup = New<TObjectReferenceAttribute>(Attributes(), "TriggerErrorGroup");
  TriggerErrorGroup->OnChange = [this](TKeshAttribute*) { TriggerErrorGroupChanged(); };
  TriggerErrorAcSel = New<TObjectReferenceAttribute>(Attributes(), "TriggerErrorAcSel");
  TriggerErrorClearAcSel = New<TObjectReferenceAttribute>(Attributes(), "TriggerErrorClearAcSel");
  TriggerErrorGroupLevels =
      New<TZarnReferenceLevelManager>(Collections(), "TriggerErrorGroupLevels");
  // Rebuilt from the trigger group whenever it changes.
  TriggerErrorGroupLevels->SetIsStreamed(false);
  // The list starts as TriggerErrorGroupChanged leaves it without a group: the unused level alone.
  TriggerErrorGroupLevels->AddReference(UnusedLevel);
}

void TUniversalDimmerUnit::Finalise() {
  // The reverse of Initialise: the level still exists while the inherited end runs, since the
  // selectors and the level list may refer to it.
  inherited::Finalise();
  FreeAndNil(UnusedLevel);
}

void TUniversalDimmerUnit::ResetToDefaults() {
  inherited::ResetToDefaults();
  IsUniversal = true;
}

bool TUniversalDimmerUnit::IsSameModelAs(TZarnUnit* unit) {
  // Eight- and four-channel DIN-rail dimmers and their twins all count as the same model here.
  return HasTypeCodeIn(unit, {UnitCodes::DinRailDimmer8, UnitCodes::DinRailDimmer8Twin,
                              UnitCodes::DinRailDimmer4, UnitCodes::DinRailDimmer4Twin});
}

// Null when the channel at the index is of another class.
TUniversalDimmerChannel* TUniversalDimmerUnit::UniversalChannelAt(int index) {
  return dynamic_cast<TUniversalDimmerChannel*>(ChannelAt(index));
}

TZarnGroup* TUniversalDimmerUnit::GetEnableErrorGroup() {
  return dynamic_cast<TZarnGroup*>(EnableErrorGroup->GetObject());
}

TZarnGroup* TUniversalDimmerUnit::GetTriggerErrorGroup() {
  return dynamic_cast<TZarnGroup*>(TriggerErrorGroup->GetObject());
}

TLevel* TUniversalDimmerUnit::GetTriggerErrorAcSel() {
  return dynamic_cast<TLevel*>(TriggerErrorAcSel->GetObject());
}

void TUniversalDimmerUnit::SetTriggerErrorAcSel(TLevel* level) {
  TriggerErrorAcSel->SetObject(level);
}

TLevel* TUniversalDimmerUnit::GetTriggerErrorClearAcSel() {
  return dynamic_cast<TLevel*>(TriggerErrorClearAcSel->GetObject());
}

void TUniversalDimmerUnit::SetTriggerErrorClearAcSel(TLevel* level) {
  TriggerErrorClearAcSel->SetObject(level);
}

void TUniversalDimmerUnit::ErrorReportOnChanged() {
  // With the handler below this keeps the rule that a latch implies reporting. The pair settles at
  // once: reporting off clears the latch, whose handler then finds it off and does nothing.
  if (!GetErrorReportOn()) SetErrorLatchReportOn(false);
}

void TUniversalDimmerUnit::ErrorLatchReportOnChanged() {
  // Latch on switches reporting on, whose handler finds it on and leaves the latch alone.
  if (GetErrorLatchReportOn()) SetErrorReportOn(true);
}

void TUniversalDimmerUnit::TriggerErrorGroupChanged() {
  TZarnGroup* group = GetTriggerErrorGroup();
  // The list is rebuilt from nothing, with the unused level first, so that no level of the former
  // group stays on offer.
  TriggerErrorGroupLevels->Clear();
  TriggerErrorGroupLevels->AddReference(UnusedLevel);
  TriggerErrorGroupLevels->SetOwnerObject(group);
  // With a group set, the selectors keep what they refer to; a caller that changes the group sets
  // them afterwards, as the agent does on a read.
  if (!group) {
    SetTriggerErrorAcSel(UnusedLevel);
    SetTriggerErrorClearAcSel(UnusedLevel);
    return;
  }
  for (int i = 0; i < group->Levels->GetCount(); ++i) {
    TLevel* level = group->Levels->LevelAt(i);
    // A group's own level 255 is left out, because the unused level already stands for it in the
    // list.
    if (level->GetAddress() != UnusedGroupNumber) TriggerErrorGroupLevels->AddReference(level);
  }
}

void TUniversalDimmerUnit::ResizeChannels(int count) {
  while (Channels->GetCount() < count) Channels->AddChannel();
  // Deletes from the end, so the channels that remain keep their index and settings: going from 4
  // to 2 removes index 3, then 2. A negative count empties the collection, and the assertion below
  // then fails.
  while (Channels->GetCount() > count && Channels->GetCount() > 0)
    Channels->Delete(Channels->GetCount() - 1);
  KEL_ASSERT(Channels->GetCount() == count,
             "The universal dimmer could not take the installed channel count");
}
