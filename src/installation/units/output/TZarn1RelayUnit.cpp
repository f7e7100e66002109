/*
 * Builds the attributes, channels and logic groups of the first-generation output units and
 * registers their five models. A unit's Initialise creates its collections and attributes, then
 * BuildChannels fills them to the size given by the model's ChannelCount. When the unit changes
 * application, ApplicationChanged deals with the area group itself and leaves the logic groups,
 * whose references GroupReferences lists, to MoveGroupsToApplication. The two functions at the end
 * add the models to the unit-type factory and take them out again.
 */
#include "installation/units/output/TZarn1RelayUnit.h"

#include <algorithm>

#include "installation/units/output/TZarnDINRailOutputUnit.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/ZarnCollections.h"
#include "installation/units/UnitRegistrations.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TQaldoObject.h"

// --- channels and logic groups

void TZarn1RelayChannel::Initialise() {
  inherited::Initialise();
  SetName("RelayChannel");
  MinLevelTurnOn = New<TIntegerAttribute>(Attributes(), "MinLevelTurnOn");
  LogicGA0Associations = New<TBooleanAttribute>(Attributes(), "LogicGA0Associations");
  LogicGA1Associations = New<TBooleanAttribute>(Attributes(), "LogicGA1Associations");
  LogicGA2Associations = New<TBooleanAttribute>(Attributes(), "LogicGA2Associations");
  LogicGA3Associations = New<TBooleanAttribute>(Attributes(), "LogicGA3Associations");
  LogicGA4Associations = New<TBooleanAttribute>(Attributes(), "LogicGA4Associations");
  LogicGA5Associations = New<TBooleanAttribute>(Attributes(), "LogicGA5Associations");
  LogicFunction = New<TBooleanAttribute>(Attributes(), "LogicFunction");
  PowerUpDelay = New<TIntegerAttribute>(Attributes(), "PowerUpDelay");
  // The setter writes through MinLevelTurnOn, so this has to follow its creation above. 255 is the
  // highest value the setter lets through.
  SetMinLevelTurnOn(255);
}

// Out-of-range values are moved to the nearest limit, not refused: 300 is stored as 255 and -5 as
// 0.
void TZarn1RelayChannel::SetMinLevelTurnOn(int32_t value) {
  MinLevelTurnOn->SetValue(ClampToByte(value));
}

// The index goes straight into the six-entry table, so callers must keep it within 0 to 5. Index 2
// gives LogicGA2Associations.
TBooleanAttribute* TZarn1RelayChannel::LogicAssociation(int index) {
  TBooleanAttribute* associations[] = {LogicGA0Associations, LogicGA1Associations,
                                       LogicGA2Associations, LogicGA3Associations,
                                       LogicGA4Associations, LogicGA5Associations};
  return associations[index];
}

TZarn1RelayChannelCollection::TZarn1RelayChannelCollection(TCollectionManager* manager,
                                                           std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TZarn1RelayChannelCollection::Construct() {
  inherited::Construct();
  TagText = "RelayChannels";
}

void TRelayLogicGroup::Initialise() {
  inherited::Initialise();
  SetName("LogicGroup");
  RelayLogicGroup = New<TObjectReferenceAttribute>(Attributes(), "RelayLogicGroup");
}

TRelayLogicGroupCollection::TRelayLogicGroupCollection(TCollectionManager* manager,
                                                       std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TRelayLogicGroupCollection::Construct() {
  inherited::Construct();
  TagText = "LogicGroupCollection";
}

// --- TZarn1RelayUnit

void TZarn1RelayUnit::Initialise() {
  inherited::Initialise();
  Channels = New<TZarn1RelayChannelCollection>(Collections(), "Channels");
  RelayLogicGroups = New<TRelayLogicGroupCollection>(Collections(), "RelayLogicGroups");
  LightLevel = New<TIntegerAttribute>(Attributes(), "LightLevel");
  AreaGroup = New<TObjectReferenceAttribute>(Attributes(), "AreaGroup");
  CheckSum = New<TBooleanAttribute>(Attributes(), "CheckSum");
  RestoreToPresetLevel = New<TBooleanAttribute>(Attributes(), "RestoreToPresetLevel");
  InputUnitsReissueLevel = New<TBooleanAttribute>(Attributes(), "InputUnitsReissueLevel");
  // Has to come last: BuildChannels clears both collections and sets LightLevel, so all three must
  // exist by now.
  BuildChannels();
}

void TZarn1RelayUnit::Finalise() {
  // Dropped before the inherited teardown, so that nothing running during it finds the handler
  // still set.
  OnMissingGroups = nullptr;
  inherited::Finalise();
}

void TZarn1RelayUnit::SetLightLevel(int32_t value) { LightLevel->SetValue(ClampToByte(value)); }

// Can be run again at any time, because both collections are emptied before they are filled. A
// two-channel model ends with two channels and six logic groups however many it held before.
// Pointers obtained earlier from ChannelAt or LogicGroupAt no longer refer to the unit's current
// items.
void TZarn1RelayUnit::BuildChannels() {
  Channels->Clear();
  while (Channels->GetCount() < ChannelCount()) Channels->AddChannel();
  RelayLogicGroups->Clear();
  while (RelayLogicGroups->GetCount() < RelayLogicGroupCount) RelayLogicGroups->AddLogicGroup();
  SetLightLevel(0);
  HookConfirmMissingGroups();
}

bool TZarn1RelayUnit::IsGroupSlotUsed(int slot) {
  // With four channels the limit is max(4, 6) = 6, so slot 5 is in use and slot 6 is not. The
  // channel count would decide only for a model with more than six channels.
  return slot < std::max(ChannelCount(), RelayLogicGroupCount);
}

// The entries are the logic groups' own attributes, not copies, so a list must not be kept across
// BuildChannels. The area group is left out because ApplicationChanged sets it separately.
std::vector<TObjectReferenceAttribute*> TZarn1RelayUnit::GroupReferences() {
  std::vector<TObjectReferenceAttribute*> references;
  for (int i = 0; i < RelayLogicGroups->GetCount(); ++i)
    references.push_back(LogicGroupAt(i)->RelayLogicGroup);
  return references;
}

void TZarn1RelayUnit::ApplicationChanged() {
  inherited::ApplicationChanged();
  // This one check guards both the area group and the logic groups.
  if (!MayFollowApplication()) return;
  TZarnApplication* application = GetApplication();
  // On any other application the area group is not touched here.
  if (IsUnusedObject(application))
    SetAreaGroup(application->Groups->GetGroupByNumber(UnusedGroupNumber, true));
  MoveGroupsToApplication();
}

// --- registrations

void InitialiseFirstGenerationOutputUnits() {
  // Must precede the UnitTypeFactory() call below, which fetches the pointer used for all the
  // registrations.
  EnsureUnitTypeFactory();
  TUnitTypeFactory* factory = UnitTypeFactory();
  factory->RegisterUnitType<TFirstGenRelayUnit1>(UnitCodes::FirstGenRelay1, LowestFirmware,
                                                 HighestFirmware);
  factory->RegisterUnitType<TFirstGenRelayUnit2>(UnitCodes::FirstGenRelay2, LowestFirmware,
                                                 HighestFirmware);
  // This model, the dimmer and the analogue output all have four channels; only their class and
  // unit code tell them apart.
  factory->RegisterUnitType<TFirstGenRelayUnit4>(UnitCodes::FirstGenRelay4, LowestFirmware,
                                                 HighestFirmware);
  factory->RegisterUnitType<TFirstGenDimmerUnit4>(UnitCodes::FirstGenDimmer4, LowestFirmware,
                                                  HighestFirmware);
  factory->RegisterUnitType<TFirstGenAnalogueOutputUnit4>(UnitCodes::FirstGenAnalogueOutput4,
                                                          LowestFirmware, HighestFirmware);
}

void FinaliseFirstGenerationOutputUnits() {
  FreeRegistrationsWhere(UnitTypeFactory(), [](TUnitTypeRegistration* registration) {
    // Matches by ancestry and not by unit code, so a further model derived from TZarn1RelayUnit is
    // removed without a change here.
    return registration->UnitClass->InheritsFrom(TZarn1RelayUnit::StaticClass());
  });
}
