/*
 * Carries the parameters of a DIN-rail output unit between the gateway's attributes and the
 * TZarnDimmerUnit that is the agent's target. Single values map one to one, while per-channel
 * values travel as space-separated lists in which an entry's position says whose it is. Channels
 * come first; in the group and level lists the logic groups follow from entry ChannelPlaces on,
 * with fillers closing the gap on smaller units. Reading resets the unit and then picks entries by
 * position; writing empties the lists and appends in that same order, so the two directions must
 * change together.
 */
#include "installation/units/output/TDinRailOutputQaldoAgent.h"

#include "installation/units/output/TDinRailModels.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/units/UnitRegistrations.h"
#include "installation/units/interface/TBridge.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "qaldo/TQaldoWorkSpace.h"

void TDinRailOutputQaldoAgent::Initialise() {
  inherited::Initialise();
  // Values the unit has once get a boolean or integer attribute; those with an entry per channel
  // or logic group are plain TQaldoAttribute, whose text Append extends.
  CheckSum = New<TBooleanQaldoAttribute>(Attributes(), "CheckSum", "", true);
  Burden = New<TBooleanQaldoAttribute>(Attributes(), "Burden", "", true);
  LocalToggleEnable = New<TBooleanQaldoAttribute>(Attributes(), "LocalToggleEnable", "", true);
  ClockGenEnable = New<TBooleanQaldoAttribute>(Attributes(), "ClockGenEnable", "", true);
  LearnMode = New<TBooleanQaldoAttribute>(Attributes(), "LearnMode", "", true);
  LearnAnyApplication = New<TBooleanQaldoAttribute>(Attributes(), "LearnAnyApplication", "", true);
  LearnedFlag = New<TBooleanQaldoAttribute>(Attributes(), "LearnedFlag", "", true);
  AreaGroupAddress = New<TIntegerQaldoAttribute>(Attributes(), "AreaGroupAddress", "", true);
  InterLockingChannel = New<TIntegerQaldoAttribute>(Attributes(), "InterLockingChannel", "", true);
  RestrikeChannel = New<TQaldoAttribute>(Attributes(), "RestrikeChannel", "", true);
  PowerUpDelay = New<TQaldoAttribute>(Attributes(), "PowerUpDelay", "", true);
  RestrikeDelay = New<TIntegerQaldoAttribute>(Attributes(), "RestrikeDelay", "", true);
  NetworkPriority = New<TBooleanQaldoAttribute>(Attributes(), "NetworkPriority", "", true);
  LightLevel = New<TQaldoAttribute>(Attributes(), "LightLevel", "", true);
  LogicGA13Associations = New<TQaldoAttribute>(Attributes(), "LogicGA13Associations", "", true);
  LogicGA14Associations = New<TQaldoAttribute>(Attributes(), "LogicGA14Associations", "", true);
  LogicGA15Associations = New<TQaldoAttribute>(Attributes(), "LogicGA15Associations", "", true);
  LogicGA16Associations = New<TQaldoAttribute>(Attributes(), "LogicGA16Associations", "", true);
  LogicFunction = New<TQaldoAttribute>(Attributes(), "LogicFunction", "", true);
  GroupAddress = New<TQaldoAttribute>(Attributes(), "GroupAddress", "", true);
  MinDimmingLevel = New<TQaldoAttribute>(Attributes(), "MinDimmingLevel", "", true);
  MaxDimmingLevel = New<TQaldoAttribute>(Attributes(), "MaxDimmingLevel", "", true);
  LevelStoreEnable = New<TQaldoAttribute>(Attributes(), "LevelStoreEnable", "", true);
  LogicLevelStoreEnable = New<TQaldoAttribute>(Attributes(), "LogicLevelStoreEnable", "", true);
  // A byte per channel and logic group; the channels hold their levels to a byte.
  SetParameterRanges(zarn_agent::UnitByte, RestrikeChannel, PowerUpDelay, LogicGA13Associations,
                     LogicGA14Associations, LogicGA15Associations, LogicGA16Associations,
                     LogicFunction, GroupAddress, LevelStoreEnable, LogicLevelStoreEnable);
  // These pointers must exist by now, so a new list is created above before it is given a range.
  SetParameterRanges(zarn_agent::ClampedByte, LightLevel, MinDimmingLevel, MaxDimmingLevel);
}

// A null target fails the assertion as well as one of another class, since the cast gives null for
// both.
TZarnDimmerUnit* TDinRailOutputQaldoAgent::GetDimmerUnit() {
  auto* unit = dynamic_cast<TZarnDimmerUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TZarnDimmerUnit");
  return unit;
}

int32_t TDinRailOutputQaldoAgent::Entry(TQaldoAttribute* list, int n, int32_t def) {
  return zarn_agent::ParameterItem(list, n, def);
}

// Each entry ends in a space, so 255 and then 0 give "255 0 ". Text already there is kept, which
// is why a list must be emptied before a new write.
void TDinRailOutputQaldoAgent::Append(TQaldoAttribute* list, const std::string& text) {
  list->SetAsString(list->GetAsString() + text + " ");
}

void TDinRailOutputQaldoAgent::Append(TQaldoAttribute* list, int32_t value) {
  Append(list, std::to_string(value));
}

std::array<TQaldoAttribute*, 4> TDinRailOutputQaldoAgent::AssociationLists() {
  return {LogicGA13Associations, LogicGA14Associations, LogicGA15Associations,
          LogicGA16Associations};
}

// The lists WriteChannel extends by one entry per channel. A list added there belongs here too, or
// it is not emptied before a write and a full filler skips it, shifting later entries.
// MaxDimmingLevel and LogicLevelStoreEnable stay out because their positions follow other rules.
std::vector<TQaldoAttribute*> TDinRailOutputQaldoAgent::PlacedLists() {
  return {LightLevel,
          LevelStoreEnable,
          LogicGA13Associations,
          LogicGA14Associations,
          LogicGA15Associations,
          LogicGA16Associations,
          LogicFunction,
          RestrikeChannel,
          GroupAddress,
          MinDimmingLevel,
          PowerUpDelay};
}

// The maximum level has a place of its own because its list need not follow the layout of the
// others; this agent passes the same number for both.
void TDinRailOutputQaldoAgent::ReadChannel(TDimmerChannel* channel, int place, int maxPlace) {
  TZarnDimmerUnit* unit = GetDimmerUnit();
  channel->SetLightLevel(Entry(LightLevel, place));
  channel->SetLevelStoreEnable(Entry(LevelStoreEnable, place) != 0);
  const std::array<TQaldoAttribute*, 4> associations = AssociationLists();
  for (int i = 0; i < 4; ++i)
    channel->LogicAssociation(i)->SetValue(Entry(associations[i], place) != 0);
  channel->SetLogicFunction(Entry(LogicFunction, place));
  channel->SetRestrike(Entry(RestrikeChannel, place) != 0);
  // The default is the unused group number, not the one the other entries use, as a plain number
  // could be taken for a real group.
  channel->SetGroup(FindPrimaryApplicationGroup(
      unit, {GroupAddress, Entry(GroupAddress, place, UnusedGroupNumber)}));
  channel->SetMinDimmingLevel(Entry(MinDimmingLevel, place));
  channel->SetPowerUpDelay(Entry(PowerUpDelay, place));
  channel->SetMaxDimmingLevel(Entry(MaxDimmingLevel, maxPlace));
}

void TDinRailOutputQaldoAgent::CopyGatewayAttributesToEntity() {
  TZarnDimmerUnit* unit = GetDimmerUnit();
  inherited::CopyGatewayAttributesToEntity();
  // Must precede the setters and loops below: a later reset would put defaults over the values
  // read, and the loops take their counts from the unit's own channels and logic groups.
  unit->ResetToDefaults();
  unit->SetAreaGroup(FindPrimaryApplicationGroup(unit, AreaGroupAddress));
  unit->SetInterLockingChannel(InterLockingChannel->GetValue());
  unit->SetCheckSum(CheckSum->GetValue());
  unit->SetBurden(Burden->GetValue());
  unit->SetLocalToggleEnable(LocalToggleEnable->GetValue());
  unit->SetClockGenEnable(ClockGenEnable->GetValue());
  unit->SetNetworkPriority(NetworkPriority->GetValue());
  // The three learn flags are held inverted on the gateway side; the write negates them again, so
  // a round trip keeps their values.
  unit->SetLearnMode(!LearnMode->GetValue());
  unit->SetLearnAnyApplication(!LearnAnyApplication->GetValue());
  unit->SetLearnedFlag(!LearnedFlag->GetValue());
  for (int n = 0; n < unit->Channels->GetCount(); ++n) ReadChannel(unit->ChannelAt(n), n, n);
  unit->SetRestrikeDelay(RestrikeDelay->GetValue());
  for (int n = 0; n < unit->LogicGroups->GetCount(); ++n) {
    TLogicGroup* logicGroup = unit->LogicGroupAt(n);
    // Logic group n shares the group and level lists with the channels, at entry n + ChannelPlaces
    // however many channels the unit has. Its store flag is in a list of its own and so sits at
    // entry n.
    logicGroup->SetGroup(FindPrimaryApplicationGroup(
        unit, {GroupAddress, Entry(GroupAddress, n + ChannelPlaces, UnusedGroupNumber)}));
    logicGroup->SetLightLevel(Entry(LightLevel, n + ChannelPlaces));
    logicGroup->SetLogicLevelStoreEnable(Entry(LogicLevelStoreEnable, n) != 0);
  }
}

void TDinRailOutputQaldoAgent::WriteChannel(TDimmerChannel* channel) {
  Append(LightLevel, channel->GetLightLevel());
  // The flag goes through the integer overload and is written as 1 or 0, which the read compares
  // with 0.
  Append(LevelStoreEnable, channel->GetLevelStoreEnable());
  const std::array<TQaldoAttribute*, 4> associations = AssociationLists();
  for (int i = 0; i < 4; ++i) Append(associations[i], channel->LogicAssociation(i)->GetValue());
  Append(LogicFunction, channel->GetLogicFunction());
  Append(RestrikeChannel, channel->GetRestrike());
  Append(GroupAddress, GroupAddressText(channel->GetGroup()));
  Append(MinDimmingLevel, channel->GetMinDimmingLevel());
  Append(PowerUpDelay, channel->GetPowerUpDelay());
}

// With true, only the two lists that carry logic groups after the channels are padded; with false,
// every placed list gets an entry. The group entry is the unused number, and the others are 0.
void TDinRailOutputQaldoAgent::WriteFiller(bool groupAndLevelOnly) {
  if (groupAndLevelOnly) {
    Append(GroupAddress, UnusedGroupNumber);
    Append(LightLevel, 0);
    return;
  }
  for (TQaldoAttribute* list : PlacedLists())
    Append(list, list == GroupAddress ? UnusedGroupNumber : 0);
}

void TDinRailOutputQaldoAgent::WriteLogicGroupPlaces(TZarnDimmerUnit* unit) {
  for (int n = 0; n < unit->LogicGroups->GetCount(); ++n) {
    TLogicGroup* logicGroup = unit->LogicGroupAt(n);
    Append(GroupAddress, GroupAddressText(logicGroup->GetGroup()));
    Append(LightLevel, logicGroup->GetLightLevel());
  }
}

void TDinRailOutputQaldoAgent::CopyEntityToGatewayAttributes() {
  TZarnDimmerUnit* unit = GetDimmerUnit();
  inherited::CopyEntityToGatewayAttributes();
  // Append only adds, so without this a second write would follow the first one's entries and the
  // read would still find the old values.
  for (TQaldoAttribute* list : PlacedLists()) list->SetAsString("");
  MaxDimmingLevel->SetAsString("");
  LogicLevelStoreEnable->SetAsString("");
  RestrikeDelay->SetValue(0);
  InterLockingChannel->SetValue(0);
  const int count = unit->Channels->GetCount();
  for (int n = 0; n < count; ++n) {
    WriteChannel(unit->ChannelAt(n));
    // A unit that fills all the channel places writes maximum levels for its first
    // TwelveChannelMaxLevels channels only; a smaller one writes one for each channel.
    if (count != ChannelPlaces || n < TwelveChannelMaxLevels)
      Append(MaxDimmingLevel, unit->ChannelAt(n)->GetMaxDimmingLevel());
  }
  // Moves the logic groups to their fixed place: a unit with 4 channels has entries 0 to 3 and
  // gets ChannelPlaces - 4 fillers. A unit with all places taken gets none.
  for (int n = count; n < ChannelPlaces; ++n) WriteFiller(true);
  WriteLogicGroupPlaces(unit);
  for (int n = 0; n < unit->LogicGroups->GetCount(); ++n)
    Append(LogicLevelStoreEnable, unit->LogicGroupAt(n)->GetLogicLevelStoreEnable());
  Burden->SetValue(unit->GetBurden());
  LocalToggleEnable->SetValue(unit->GetLocalToggleEnable());
  CheckSum->SetValue(unit->GetCheckSum());
  NetworkPriority->SetValue(unit->GetNetworkPriority());
  ClockGenEnable->SetValue(unit->GetClockGenEnable());
  LearnMode->SetValue(!unit->GetLearnMode());
  LearnAnyApplication->SetValue(!unit->GetLearnAnyApplication());
  LearnedFlag->SetValue(!unit->GetLearnedFlag());
  AreaGroupAddress->SetValue(GroupAddressOrUnused(unit->GetAreaGroup()));
  RestrikeDelay->SetValue(unit->GetRestrikeDelay());
  InterLockingChannel->SetValue(unit->GetInterLockingChannel());
}

// The agent factory must have been made before this runs. TDinRailRelayUnit8 and
// TDinRailRelayUnit8Extra are left out: their slot layout has gaps between channels, whereas this
// agent writes channel n at entry n.
void InitialiseDinRailOutputAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The gateway client's agent factory has not been made");
  for (TClass unitClass :
       {TDinRailDimmerUnit4::StaticClass(), TDinRailDimmerUnit4Twin::StaticClass(),
        TDinRailDimmerUnit8::StaticClass(), TDinRailDimmerUnit8Twin::StaticClass(),
        TDinRailAnalogueUnit4::StaticClass(), TDinRailDsiDimmerUnit8::StaticClass(),
        TProfessionalDimmerUnit1::StaticClass(), TProfessionalDimmerUnit2::StaticClass(),
        TProfessionalDimmerUnit4::StaticClass(), TDinRailRelayUnit4::StaticClass(),
        TDinRailRelayUnit8Linear::StaticClass(), TDinRailRelayUnit12::StaticClass(),
        TDinRailRelayUnit4Variant::StaticClass()})
    factory->RegisterAgent(unitClass, TDinRailOutputQaldoAgent::StaticClass());
}

void FinaliseDinRailOutputAgents() {
  // Selects by agent class, so a unit class added to the list above needs no change here.
  FreeRegistrationsWhere(QaldoAgentFactory(), [](TKeshAgentRegistration* registration) {
    return registration->AgentClass == TDinRailOutputQaldoAgent::StaticClass();
  });
}
