/*
 * Sets up the attributes and defaults of the DIN-rail output units and keeps a dimmer unit's
 * channels and logic groups in order. TZarnDimmerUnit::Initialise makes its collections and then
 * calls ResetToDefaults, which resets the unit-level values and fills both collections anew. A
 * change to a channel's Group attribute leads to GroupChanged, which finds the unit through the
 * channel's parent and copies values from channels on the same group. On a change of application
 * the inherited step handles the area group first, then the channel and logic group references
 * follow.
 */
#include "installation/units/output/TZarnDINRailOutputUnit.h"

#include <algorithm>

#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/ZarnCollections.h"
#include "installation/units/input/TUpdateBracket.h"
#include "kel_common/Kel_Dialogs.h"
#include "keshxml/Kel_TKeshEntityManager.h"

// Values stop at the limits and do not wrap: 300 becomes 255, where a cast to a byte would give
// 44, and -1 becomes 0.
int32_t ClampToByte(int32_t value) { return std::clamp<int32_t>(value, 0, 255); }

// --- TZarnDINRailOutputUnit

void TZarnDINRailOutputUnit::Initialise() {
  inherited::Initialise();
  LocalToggleEnable = New<TBooleanAttribute>(Attributes(), "LocalToggleEnable");
  CheckSum = New<TBooleanAttribute>(Attributes(), "CheckSum");
  LevelStoreEnable = New<TBooleanAttribute>(Attributes(), "LevelStoreEnable");
  NetworkPriority = New<TBooleanAttribute>(Attributes(), "NetworkPriority");
  DinRailUnitAddress = New<TIntegerAttribute>(Attributes(), "UnitAddress");
  DinRailUnitAddress->SetIsStreamed(false);
  RestrikeDelay = New<TIntegerAttribute>(Attributes(), "RestrikeDelay");
  InterLockingChannel = New<TIntegerAttribute>(Attributes(), "InterLockingChannel");
  NetworkAddress = New<TIntegerAttribute>(Attributes(), "NetworkAddress");
  AreaGroup = New<TObjectReferenceAttribute>(Attributes(), "AreaGroup");
}

TZarnGroup* TZarnDINRailOutputUnit::GetAreaGroup() {
  return dynamic_cast<TZarnGroup*>(AreaGroup->GetObject());
}

// LocalToggleEnable, CheckSum, LevelStoreEnable and the area group are not part of the reset and
// keep their values.
void TZarnDINRailOutputUnit::ResetToDefaults() {
  SetNetworkAddress(255);
  SetNetworkPriority(false);
  SetDinRailUnitAddress(255);
  SetRestrikeDelay(0);
  SetInterLockingChannel(0);
}

void TZarnDINRailOutputUnit::ApplicationChanged() {
  inherited::ApplicationChanged();
  TZarnApplication* application = GetApplication();
  // The area group has its own condition, MayRebindGroups, apart from the MayFollowApplication
  // test that TZarnDimmerUnit applies to its channels and logic groups.
  if (MayRebindGroups() && IsUnusedObject(application))
    SetAreaGroup(application->Groups->GetGroupByNumber(UnusedGroupNumber, true));
}

// --- TDimmerChannel

void TDimmerChannel::Initialise() {
  inherited::Initialise();
  SetName("DimmerChannel");
  MinDimmingLevel = New<TIntegerAttribute>(Attributes(), "MinDimmingLevel");
  MaxDimmingLevel = New<TIntegerAttribute>(Attributes(), "MaxDimmingLevel");
  Group = New<TObjectReferenceAttribute>(Attributes(), "Group");
  // GroupChanged writes LightLevel, PowerUpDelay and LevelStoreEnable, which are created further
  // down, so no group may be assigned before then. SetDefaults only clears the group, and
  // GroupChanged returns at once for a null group.
  Group->OnChange = [this](TKeshAttribute*) { GroupChanged(); };
  LightLevel = New<TIntegerAttribute>(Attributes(), "LightLevel");
  Restrike = New<TBooleanAttribute>(Attributes(), "Restrike");
  LogicGA13Associations = New<TBooleanAttribute>(Attributes(), "LogicGA13Associations");
  LogicGA14Associations = New<TBooleanAttribute>(Attributes(), "LogicGA14Associations");
  LogicGA15Associations = New<TBooleanAttribute>(Attributes(), "LogicGA15Associations");
  LogicGA16Associations = New<TBooleanAttribute>(Attributes(), "LogicGA16Associations");
  LogicFunction = New<TIntegerAttribute>(Attributes(), "LogicFunction");
  PowerUpDelay = New<TIntegerAttribute>(Attributes(), "PowerUpDelay");
  LevelStoreEnable = New<TBooleanAttribute>(Attributes(), "LevelStoreEnable");
  SetDefaults();
}

void TDimmerChannel::SetDefaults() {
  SetMinDimmingLevel(0);
  SetMaxDimmingLevel(255);
  SetGroup(nullptr);
  SetLightLevel(0);
  SetRestrike(false);
}

TZarnGroup* TDimmerChannel::GetGroup() { return dynamic_cast<TZarnGroup*>(Group->GetObject()); }

// The index is used unchecked and must be 0 to 3; index 2 gives LogicGA15Associations.
TBooleanAttribute* TDimmerChannel::LogicAssociation(int index) {
  TBooleanAttribute* associations[] = {LogicGA13Associations, LogicGA14Associations,
                                       LogicGA15Associations, LogicGA16Associations};
  return associations[index];
}

TZarnDimmerUnit* TDimmerChannel::GetUnit() { return dynamic_cast<TZarnDimmerUnit*>(GetParent()); }

void TDimmerChannel::GroupChanged() {
  TZarnGroup* group = GetGroup();
  TZarnDimmerUnit* unit = GetUnit();
  // Without the null test, a channel losing its group would match every other channel that has
  // none and copy their values. As it is, clearing the group leaves the channel's values alone.
  if (GetState() != fosAlive || !group || !unit) return;
  for (int i = 0; i < unit->Channels->GetCount(); ++i) {
    TDimmerChannel* other = unit->ChannelAt(i);
    // This channel is on the group too and passes the test, but copying from itself changes
    // nothing. Say channels 0 and 2 are on the group with levels 80 and 120 and channel 1 joins:
    // it takes 80, then its own 80, then 120, and ends at 120.
    if (!other || other->GetGroup() != group) continue;
    SetLightLevel(other->GetLightLevel());
    SetPowerUpDelay(other->GetPowerUpDelay());
    // The dimming limits, restrike and logic settings are not shared and stay the channel's own.
    SetLevelStoreEnable(other->GetLevelStoreEnable());
  }
}

TDimmerChannelCollection::TDimmerChannelCollection(TCollectionManager* manager, std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TDimmerChannelCollection::Construct() {
  inherited::Construct();
  TagText = "DimmerChannels";
}

TDimmerChannel* TDimmerChannelCollection::AddChannel() {
  return AddNewInOwnerWorkSpace<TDimmerChannel>(this);
}

// --- TLogicGroup

void TLogicGroup::Initialise() {
  inherited::Initialise();
  SetName("LogicGroup");
  Group = New<TObjectReferenceAttribute>(Attributes(), "Group");
  LightLevel = New<TIntegerAttribute>(Attributes(), "LightLevel");
  LogicLevelStoreEnable = New<TBooleanAttribute>(Attributes(), "LogicLevelStoreEnable");
}

TZarnGroup* TLogicGroup::GetGroup() { return dynamic_cast<TZarnGroup*>(Group->GetObject()); }

TLogicGroupCollection::TLogicGroupCollection(TCollectionManager* manager, std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TLogicGroupCollection::Construct() {
  inherited::Construct();
  TagText = "LogicGroupCollection";
}

TLogicGroup* TLogicGroupCollection::AddLogicGroup() {
  return AddNewInOwnerWorkSpace<TLogicGroup>(this);
}

// --- TZarnDimmerUnit

void TZarnDimmerUnit::Initialise() {
  inherited::Initialise();
  Channels = MakeChannels();
  LogicGroups = New<TLogicGroupCollection>(Collections(), "LogicGroups");
  // The reset is called here and not in the base Initialise because it is virtual: the override
  // uses Channels and LogicGroups, which would still be null there.
  ResetToDefaults();
}

// An override can return a collection whose AddChannel makes another kind of channel;
// ResetToDefaults fills it through that virtual method.
TDimmerChannelCollection* TZarnDimmerUnit::MakeChannels() {
  return New<TDimmerChannelCollection>(Collections(), "Channels");
}

void TZarnDimmerUnit::Finalise() {
  // Cleared first, so the handler is already gone while the base classes shut down.
  OnMissingGroups = nullptr;
  inherited::Finalise();
}

// Group assignments are lost as well, since each new channel starts without a group. Pointers to
// the old channels and logic groups must not be used afterwards.
void TZarnDimmerUnit::ResetToDefaults() {
  inherited::ResetToDefaults();
  LogicGroups->Clear();
  while (LogicGroups->GetCount() < LogicGroupCount()) LogicGroups->AddLogicGroup();
  Channels->Clear();
  while (Channels->GetCount() < ChannelCount()) Channels->AddChannel();
  // A model's override must call this method first and set its own flags afterwards; flags set
  // earlier would be wiped here.
  IsRelay = IsStandardRelay = IsMarshallingBox = IsDsi = IsProfessional = IsUniversal = IsAnalogue =
      false;
  HookConfirmMissingGroups();
}

void TZarnDimmerUnit::ApplicationChanged() {
  inherited::ApplicationChanged();
  if (MayFollowApplication()) MoveGroupsToApplication();
}

// The entries point at the live attributes, so a list is good only until the next reset.
std::vector<TObjectReferenceAttribute*> TZarnDimmerUnit::GroupReferences() {
  std::vector<TObjectReferenceAttribute*> references;
  for (int i = 0; i < Channels->GetCount(); ++i) references.push_back(ChannelAt(i)->Group);
  // Logic groups start right after the last channel: with four channels, entry 4 belongs to logic
  // group 0.
  for (int i = 0; i < LogicGroups->GetCount(); ++i) references.push_back(LogicGroupAt(i)->Group);
  return references;
}
