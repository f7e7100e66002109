/*
 * Models a gateway between the bus and two DALI channels, with one map from groups to DALI codes
 * and one from DALI codes back to groups. Both channels share one code range, channel B's codes
 * being channel A's moved up by ChannelBOffset. A change of a channel's mapping mode runs
 * MappingChanged, which derives that channel's part of DaliToZarn from ZarnToDali or empties it.
 * SetMapEntry keeps a target from standing twice in the same map, NoTarget excepted.
 */
#include "installation/units/interface/TDaliGatewayUnit.h"

#include "installation/units/UnitRegistrations.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoUnitCodes.h"

const TEnumTypeInfo TDaliToZarnMappingInfo{{"dcDisabled", "dcOneToOne"}};

namespace dali {

namespace {

// Channel A's part of a code of either channel.
int32_t ChannelACode(int32_t code) {
  // NoTarget lies above the offset but belongs to neither channel, so it is returned unreduced.
  return code >= ChannelBOffset && code < NoTarget ? code - ChannelBOffset : code;
}

}  // namespace

std::string ActionName(int32_t code) {
  if (code == NoTarget) return "Unused";
  if (code < 0 || code > NoTarget) return {};
  const std::string channel = code >= ChannelBOffset ? "DALI B " : "DALI A ";
  const int32_t a = ChannelACode(code);
  // Units count from 0, groups and scenes from 1: code 63 is Unit 63, 64 is Group 1, 79 is Group
  // 16, 80 is Scene 1 and 95 is Scene 16. Codes after 96 other than the "off" code have no name
  // and give an empty text.
  if (a <= 63) return channel + "Unit " + std::to_string(a);
  if (a <= 79) return channel + "Group " + std::to_string(a - 63);
  if (a <= 95) return channel + "Scene " + std::to_string(a - 79);
  if (a == 96) return channel + "Broadcast";
  if (a == OffCode) return channel + "Off";
  return {};
}

bool IsSceneCode(int32_t code) {
  const int32_t a = ChannelACode(code);
  // The same range that ActionName calls scenes, tested after channel B's offset is removed, so it
  // holds for both channels.
  return code != NoTarget && a >= 80 && a <= 95;
}

}  // namespace dali

TDaliActionManager::TDaliActionManager(TCollectionManager* manager, std::string name)
    : TKelCollection(manager, std::move(name)) {}

TDaliAction* TDaliActionManager::ActionAt(int index) {
  return dynamic_cast<TDaliAction*>(GetItem(index));
}

void TDaliGatewayUnit::Initialise() {
  inherited::Initialise();
  SetName(UnitCodes::DaliGateway);
  DaliMonitorRate = New<TIntegerAttribute>(Attributes(), "DaliMonitorRate");
  for (TChannel channel : {ChannelA, ChannelB}) {
    const std::string p = channel == ChannelA ? "DaliA" : "DaliB";
    TDaliChannel& c = Channels[channel];
    c.RampMatching = New<TBooleanAttribute>(Attributes(), p + "RampMatching");
    c.ErrorReportingStatus = New<TBooleanAttribute>(Attributes(), p + "ErrorReportingStatus");
    c.EnableErrorRefreshTime =
        New<TBooleanAttribute>(Attributes(), "Enable" + p + "ErrorRefreshTime");
    c.ErrorRefreshTime = New<TIntegerAttribute>(Attributes(), p + "ErrorRefreshTime");
    c.EnableErrorGroup = New<TObjectReferenceAttribute>(Attributes(), p + "EnableErrorGroup");
    c.EnableErrorLevel = New<TObjectReferenceAttribute>(Attributes(), p + "EnableErrorLevel");
    c.DisableErrorGroup = New<TObjectReferenceAttribute>(Attributes(), p + "DisableErrorGroup");
    c.DisableErrorLevel = New<TObjectReferenceAttribute>(Attributes(), p + "DisableErrorLevel");
    c.TriggerErrorGroup = New<TObjectReferenceAttribute>(Attributes(), p + "TriggerErrorGroup");
    c.TriggerErrorAcSel = New<TObjectReferenceAttribute>(Attributes(), p + "TriggerErrorAcSel");
  }
  for (TChannel channel : {ChannelA, ChannelB}) {
    const std::string p = channel == ChannelA ? "DaliA" : "DaliB";
    TDaliChannel& c = Channels[channel];
    c.EnableErrorGroupLevels =
        New<TZarnReferenceLevelManager>(Collections(), p + "EnableErrorGroupLevels");
    c.DisableErrorGroupLevels =
        New<TZarnReferenceLevelManager>(Collections(), p + "DisableErrorGroupLevels");
    c.TriggerErrorGroupLevels =
        New<TZarnReferenceLevelManager>(Collections(), p + "TriggerErrorGroupLevels");
  }
  for (TChannel channel : {ChannelA, ChannelB}) {
    TEnumeratedTypeAttribute*& mapping = Channels[channel].ToZarnMapping;
    mapping = New<TEnumeratedTypeAttribute>(
        Attributes(), channel == ChannelA ? "DaliAToZarnMapping" : "DaliBToZarnMapping",
        &TDaliToZarnMappingInfo);
    // The channel is captured by value because the hook outlives the loop. The hook works on the
    // two maps, which are created further down, so the mapping must not change before they exist.
    mapping->OnChange = [this, channel](TKeshAttribute*) { MappingChanged(channel); };
  }
  for (int i = 0; i < dali::MapSize; ++i)
    ZarnToDali[i] = New<TIntegerAttribute>(Attributes(), "ZarnToDali" + std::to_string(i));
  for (int i = 0; i < dali::MapSize; ++i)
    DaliToZarn[i] = New<TIntegerAttribute>(Attributes(), "DaliToZarn" + std::to_string(i));
  for (size_t i = 0; i < DaliUnitPresent.size(); ++i)
    DaliUnitPresent[i] =
        New<TIntegerAttribute>(Attributes(), "DaliUnitPresent" + std::to_string(i));
  DaliActions = New<TDaliActionManager>(Collections(), "DaliActions");
  // Made in the workspace and not in one of the unit's collections, so the unit has to free it
  // itself in Finalise.
  PlaceholderLevel = New<TLevel>(TCustomKeshObject::GetWorkSpace());
  PlaceholderLevel->SetValue(0);
  PlaceholderLevel->TagName->SetAsString(UnusedText);
}

void TDaliGatewayUnit::Finalise() {
  // The hooks are cut first, so that no mapping change during the teardown reaches the maps. The
  // null test covers a unit whose Initialise did not get as far as the mappings.
  for (TDaliChannel& channel : Channels)
    if (channel.ToZarnMapping) channel.ToZarnMapping->OnChange = nullptr;
  inherited::Finalise();
  FreeAndNil(PlaceholderLevel);
}

void TDaliGatewayUnitWithRestore::Initialise() {
  inherited::Initialise();
  // These fields sit in the shared TDaliChannel, but TDaliGatewayUnit::Initialise does not create
  // them; code that also handles the plain gateway must not count on them.
  for (TChannel channel : {ChannelA, ChannelB})
    Channels[channel].StatusCorrection = New<TBooleanAttribute>(
        Attributes(), channel == ChannelA ? "DaliAStatusCorrection" : "DaliBStatusCorrection");
  for (TChannel channel : {ChannelA, ChannelB})
    Channels[channel].RestoreLevel = New<TIntegerAttribute>(
        Attributes(), channel == ChannelA ? "DaliARestoreLevel" : "DaliBRestoreLevel");
}

std::string TDaliGatewayUnit::GetApplication2Name() {
  TZarnApplication* application = GetApplication2();
  return application ? application->GetTagName() : std::string();
}

bool TDaliGatewayUnit::IsSameModelAs(TZarnUnit* unit) {
  // The counterpart of TComputerInterfaceUnit4Dali::IsSameModelAs, which accepts the gateway types
  // in turn. No unit matches nothing.
  return unit && UpperCase(unit->GetUnitType()) == UnitCodes::PcDali;
}

void TDaliGatewayUnit::Application2Changed() {
  // Listeners hear only of a real application on a live unit; changes while the unit is being set
  // up or taken down, and the clearing of the application, pass silently.
  if (GetState() == fosAlive && GetApplication2() && OnApplication2Changed)
    OnApplication2Changed(this);
}

TDaliToZarnMapping TDaliGatewayUnit::GetToZarnMapping(TChannel channel) {
  return static_cast<TDaliToZarnMapping>(Channels.at(channel).ToZarnMapping->GetValue());
}

void TDaliGatewayUnit::SetToZarnMapping(TChannel channel, TDaliToZarnMapping mapping) {
  Channels.at(channel).ToZarnMapping->SetValue(mapping);
}

void TDaliGatewayUnit::SetMapEntry(std::array<TIntegerAttribute*, dali::MapSize>& map, int index,
                                   int32_t value) {
  // Written before the guard is tested, so a nested call still stores its value and only skips the
  // search for duplicates. The guard is shared by both maps.
  map.at(index)->SetValue(value);
  if (SettingMap) return;
  SettingMap = true;
  try {
    // If entry 3 holds 10 and entry 5 is set to 10, entry 3 becomes NoTarget. NoTarget itself may
    // stand in many entries.
    if (value != dali::NoTarget)
      for (int i = 0; i < dali::MapSize; ++i)
        if (i != index && map[i]->GetValue() == value) map[i]->SetValue(dali::NoTarget);
  } catch (...) {
    // Left set, the flag would make every later call skip the search, and duplicates would stay in
    // the maps.
    SettingMap = false;
    throw;
  }
  SettingMap = false;
}

void TDaliGatewayUnit::MappingChanged(TChannel channel) {
  // While this is set, a new mapping mode leaves DaliToZarn as it is.
  if (SuppressMappingHooks) return;
  // Channel B's codes end with its "off"; 255 is no target of either channel, so no group is
  // ever made to report to it.
  const int32_t first = channel == ChannelA ? 0 : dali::ChannelBOffset;
  const int32_t off = first + dali::OffCode;
  const int32_t last = channel == ChannelA ? dali::ChannelBOffset - 1 : dali::NoTarget;
  const int32_t lastMapped = channel == ChannelA ? last : off;
  if (GetToZarnMapping(channel) == dcOneToOne) {
    for (int32_t group = 0; group < dali::MapSize; ++group) {
      // Turns the map round: if group 12 points to code 5, code 5 now reports to group 12, and
      // SetMapEntry removes 12 from any other code. Codes that no group points to keep their
      // entry.
      const int32_t code = GetZarnToDali(group);
      if (code >= first && code <= lastMapped) SetDaliToZarn(code, group);
    }
  } else {
    for (int32_t code = first; code <= last; ++code) SetDaliToZarn(code, dali::NoTarget);
  }
  // Done in both modes, because the loop above may just have entered a group that points to "off".
  SetDaliToZarn(off, dali::NoTarget);
  // The one-to-one loop for channel B stops at "off" and does not reach this last entry, so it is
  // emptied here.
  if (channel == ChannelB) SetDaliToZarn(dali::NoTarget, dali::NoTarget);
}

void InitialiseDaliGatewayUnits() {
  // The texts go by position and must keep the order of the names in TDaliToZarnMappingInfo.
  SetEnumDisplayTexts(&TDaliToZarnMappingInfo, {"Disabled", "1:1 Mapping"});
  EnsureUnitTypeFactory();
  TUnitTypeFactory* factory = UnitTypeFactory();
  factory->RegisterUnitType<TDaliGatewayUnit>(UnitCodes::DaliGateway, LowestFirmware,
                                              HighestFirmware);
  factory->RegisterUnitType<TDaliGatewayUnitWithRestore>(UnitCodes::DaliGatewayPlus, LowestFirmware,
                                                         HighestFirmware);
}

void FinaliseDaliGatewayUnits() {
  FreeRegistrationsWhere(UnitTypeFactory(), [](TUnitTypeRegistration* registration) {
    // Goes by class and not by type code, so a further gateway class derived from TDaliGatewayUnit
    // is taken out without a change here.
    return registration->UnitClass->InheritsFrom(TDaliGatewayUnit::StaticClass());
  });
}
