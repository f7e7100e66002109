/*
 * Translates between the gateway's parameters and a first-generation output unit, one agent class
 * serving five unit models. A read runs the inherited copy, rebuilds the channels and then takes
 * entry i of each per-channel list for channel i. A write empties the lists and appends entries in
 * the same order, so both directions must agree on position. One parameter packs two channel
 * settings into a byte, and restoring the previous level is the opposite of the unit's preset
 * setting.
 */
#include "installation/units/output/TZarn1RelayQaldoAgent.h"

#include <fmt/format.h>

#include "installation/units/output/TZarnDINRailOutputUnit.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/units/UnitRegistrations.h"
#include "installation/units/interface/TBridge.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "installation/entity/ZarnCollections.h"

namespace {

constexpr const char* NoAreaGroupText = "0xFF";

// Each entry ends in a blank, the last one too: "1" and then "0" make "1 0 ". The list has to be
// emptied before the first entry of a write.
void Append(TQaldoAttribute* list, const std::string& text) {
  list->SetAsString(list->GetAsString() + text + " ");
}

// The default stands in for an entry the list lacks, so a short list does not stop a read.
int32_t Entry(TQaldoAttribute* list, int n, int32_t def) {
  return zarn_agent::ParameterItem(list, n, def);
}

}  // namespace

void TZarn1RelayQaldoAgent::Initialise() {
  inherited::Initialise();
  EEPROMCheckSumActive =
      New<TBooleanQaldoAttribute>(Attributes(), "EEPROMCheckSumActive", "", true);
  RestoreToPreviousLevel =
      New<TBooleanQaldoAttribute>(Attributes(), "RestoreToPreviousLevel", "", true);
  InputUnitsReissueLevel =
      New<TBooleanQaldoAttribute>(Attributes(), "InputUnitsReissueLevel", "", true);
  AreaGroupAddress = New<TQaldoAttribute>(Attributes(), "AreaGroupAddress", "", true);
  LightLevel = New<TQaldoAttribute>(Attributes(), "LightLevel", "", true);
  // Emptied so that a repeated start does not leave earlier pointers in front; the position in the
  // vector is the association number k.
  LogicAssociations.clear();
  for (int k = 0; k < TZarn1RelayChannel::LogicGroupAssociations; ++k)
    LogicAssociations.push_back(
        New<TQaldoAttribute>(Attributes(), fmt::format("LogicGA{}Associations", k), "", true));
  LogicFunctionAndPowerUpDelay =
      New<TQaldoAttribute>(Attributes(), "LogicFunctionAndPowerUpDelay", "", true);
  GroupAddress = New<TQaldoAttribute>(Attributes(), "GroupAddress", "", true);
  MinLevelTurnOn = New<TQaldoAttribute>(Attributes(), "MinLevelTurnOn", "", true);
  // A byte per channel; the unit's levels are held to a byte.
  SetParameterRanges(zarn_agent::UnitByte, AreaGroupAddress, LogicFunctionAndPowerUpDelay,
                     GroupAddress);
  // The associations sit in a vector, so their range is set one by one.
  for (TQaldoAttribute* associations : LogicAssociations)
    SetParameterRange(associations, zarn_agent::UnitByte);
  SetParameterRanges(zarn_agent::ClampedByte, LightLevel, MinLevelTurnOn);
}

TZarn1RelayUnit* TZarn1RelayQaldoAgent::GetRelayUnit() {
  auto* unit = dynamic_cast<TZarn1RelayUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TZarn1RelayUnit");
  return unit;
}

// One light level list, six association lists and three more make the ten. AreaGroupAddress is
// missing because a write replaces its text as a whole instead of appending to it.
std::vector<TQaldoAttribute*> TZarn1RelayQaldoAgent::Lists() {
  std::vector<TQaldoAttribute*> lists = {LightLevel};
  lists.insert(lists.end(), LogicAssociations.begin(), LogicAssociations.end());
  lists.insert(lists.end(), {LogicFunctionAndPowerUpDelay, GroupAddress, MinLevelTurnOn});
  return lists;
}

void TZarn1RelayQaldoAgent::CopyGatewayAttributesToEntity() {
  TZarn1RelayUnit* unit = GetRelayUnit();
  inherited::CopyGatewayAttributesToEntity();
  // Must come before the loops below, which take their bounds from the unit's channels and logic
  // groups.
  unit->BuildChannels();
  unit->SetAreaGroup(FindPrimaryApplicationGroup(
      unit, {AreaGroupAddress, zarn_agent::ParameterItem(AreaGroupAddress, 0, 0)}));
  // The gateway says "previous level" where the unit says "preset level", so the flag is inverted
  // here and again on the write.
  unit->SetRestoreToPresetLevel(!RestoreToPreviousLevel->GetValue());
  unit->SetInputUnitsReissueLevel(InputUnitsReissueLevel->GetValue());
  unit->SetCheckSum(EEPROMCheckSumActive->GetValue());
  // The unit has one level, so the first entry is enough; the other copies are not read.
  unit->SetLightLevel(Entry(LightLevel, 0, 0));
  for (int i = 0; i < unit->Channels->GetCount(); ++i) {
    TZarn1RelayChannel* channel = unit->ChannelAt(i);
    for (int k = 0; k < TZarn1RelayChannel::LogicGroupAssociations; ++k)
      channel->LogicAssociation(k)->SetValue(
          Entry(LogicAssociations[static_cast<size_t>(k)], i, 0) != 0);
    // Two settings share the byte: bit 0 is the logic function, the upper seven bits are the
    // delay. 37 gives logic function on and delay 36; 36 gives it off with the same delay.
    const int32_t value = Entry(LogicFunctionAndPowerUpDelay, i, 0);
    channel->SetLogicFunction((value & 1) != 0);
    channel->SetPowerUpDelay(value & 0xFE);
    channel->SetMinLevelTurnOn(Entry(MinLevelTurnOn, i, 0));
  }
  // A missing entry counts as 255, and entries beyond the unit's logic groups are not read.
  for (int i = 0; i < unit->RelayLogicGroups->GetCount(); ++i)
    unit->LogicGroupAt(i)->SetRelayLogicGroup(FindPrimaryApplicationGroup(
        unit, {GroupAddress, Entry(GroupAddress, i, UnusedGroupNumber)}));
}

void TZarn1RelayQaldoAgent::CopyEntityToGatewayAttributes() {
  TZarn1RelayUnit* unit = GetRelayUnit();
  inherited::CopyEntityToGatewayAttributes();
  // Append only adds, so old entries would shift the new ones away from their channels.
  for (TQaldoAttribute* list : Lists()) list->SetAsString("");
  for (int i = 0; i < unit->Channels->GetCount(); ++i) {
    TZarn1RelayChannel* channel = unit->ChannelAt(i);
    for (int k = 0; k < TZarn1RelayChannel::LogicGroupAssociations; ++k)
      Append(LogicAssociations[static_cast<size_t>(k)],
             channel->LogicAssociation(k)->GetValue() ? "1" : "0");
    // Adding 1 sets bit 0 only because the delay is even, as a read leaves it: 36 with the logic
    // function on goes out as 37. A delay set elsewhere must keep that bit clear.
    Append(LogicFunctionAndPowerUpDelay,
           std::to_string(channel->GetPowerUpDelay() + (channel->GetLogicFunction() ? 1 : 0)));
    Append(MinLevelTurnOn, std::to_string(channel->GetMinLevelTurnOn()));
  }
  // The counter runs on from the first loop into the second, which fills the list up to sixteen
  // entries: six logic groups are followed by ten times 255.
  int entries = 0;
  for (; entries < unit->RelayLogicGroups->GetCount(); ++entries)
    Append(GroupAddress, GroupAddressText(unit->LogicGroupAt(entries)->GetRelayLogicGroup()));
  for (; entries < GroupAddressEntries; ++entries)
    Append(GroupAddress, std::to_string(UnusedGroupNumber));
  EEPROMCheckSumActive->SetValue(unit->GetCheckSum());
  TZarnGroup* area = unit->GetAreaGroup();
  // Without an area group the fixed text goes out in place of a decimal number, which is why this
  // parameter is held as text.
  AreaGroupAddress->SetAsString(area ? std::to_string(WrittenNumber(area)) : NoAreaGroupText);
  RestoreToPreviousLevel->SetValue(!unit->GetRestoreToPresetLevel());
  InputUnitsReissueLevel->SetValue(unit->GetInputUnitsReissueLevel());
  // Appends to the list emptied above, so exactly seven equal entries are sent.
  for (int copy = 0; copy < LightLevelCopies; ++copy)
    Append(LightLevel, std::to_string(unit->GetLightLevel()));
}

void InitialiseFirstGenerationOutputAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The gateway client's agent factory has not been made");
  // A further model that uses this agent is added to this list; the end below needs no change, as
  // it matches on the agent class.
  for (TClass unitClass : {TFirstGenRelayUnit1::StaticClass(), TFirstGenRelayUnit2::StaticClass(),
                           TFirstGenRelayUnit4::StaticClass(), TFirstGenDimmerUnit4::StaticClass(),
                           TFirstGenAnalogueOutputUnit4::StaticClass()})
    factory->RegisterAgent(unitClass, TZarn1RelayQaldoAgent::StaticClass());
}

void FinaliseFirstGenerationOutputAgents() {
  // Takes out every registration bound to this agent class and leaves those of other agents in the
  // factory.
  FreeRegistrationsWhere(QaldoAgentFactory(), [](TKeshAgentRegistration* registration) {
    return registration->AgentClass == TZarn1RelayQaldoAgent::StaticClass();
  });
}
