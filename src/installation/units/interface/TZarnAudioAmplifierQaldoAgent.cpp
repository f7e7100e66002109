/*
 * Carries an audio amplifier unit's settings between the entity model and the gateway's
 * programming parameters, on top of what the computer interface agent already carries. Initialise
 * makes one attribute per parameter, and the two copy methods translate between the raw 0 to 255
 * codes and the model's flags, levels and references. A full read ends with live reads of the zone
 * and the amplifier's firmware version, so copying into the entity also talks to the network.
 * LoadWith and SaveWith answer requests for single parameters or ramps. A save of programming
 * parameters that leaves out the database is followed by ramps that bring the zone's groups to the
 * same levels.
 */
#include "installation/units/interface/TZarnAudioAmplifierQaldoAgent.h"

#include <string>

#include "installation/units/UnitRegistrations.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/ZarnAgentCommands.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/TqdcGet.h"
#include "installation/entity/ZarnCollections.h"

using namespace zarn_agent;

namespace {

// A "never programmed" unit reads the volume at 248 or above with the other three at 255.
constexpr int32_t UnprogrammedVolume = 248;
constexpr int32_t UnprogrammedLevel = 255;
constexpr int32_t MiddleLevel = 128;

constexpr int32_t MasterValue = 255;
constexpr int32_t LedOnValue = 255;
constexpr int32_t LedOffValue = 254;
constexpr int32_t MutedValue = 255;

// The alternate application and its groups share this, so an unset reference is written as the
// same number in both places.
int32_t NumberOr255(TQaldoObject* object) { return WrittenNumber(object, UnusedGroupNumber); }

}  // namespace

void TZarnAudioAmplifierQaldoAgent::Initialise() {
  inherited::Initialise();
  // Parameters are found by these names. LoadWith and SaveWith spell "UsePnP", "ZoneNumber" and
  // "MasterSlave" again as plain strings, so a changed name has to change there as well.
  auto integer = [&](const char* name) {
    return New<TIntegerQaldoAttribute>(Attributes(), name, "", true);
  };
  auto boolean = [&](const char* name) {
    return New<TBooleanQaldoAttribute>(Attributes(), name, "", true);
  };
  ZoneNumber = integer("ZoneNumber");
  AudioSyncEnable = boolean("AudioSyncEnable");
  LabelSyncEnable = boolean("LabelSyncEnable");
  UsePnP = integer("UsePnP");
  MasterSlave = integer("MasterSlave");
  LEDControl = integer("LEDControl");
  Volume = integer("Volume");
  Balance = integer("Balance");
  Bass = integer("Bass");
  Treble = integer("Treble");
  MuteLevel = integer("MuteLevel");
  PUPMute = integer("PUPMute");
  HighPriority = boolean("HighPriority");
  SpeakersOn = boolean("SpeakersOn");
  IRKeyCodes = New<TIntArrayQaldoAttribute>(Attributes(), "IRKeyCodes", "", true);
  IRManufacturerCode = integer("IRManufacturerCode");
  AlternateApplication = integer("AlternateApplication");
  // The position in this list is the link to the model: both copy methods pair entry i with the
  // unit's alternate group i. Reordering the names would swap groups without any error, for
  // example bass with treble.
  const char* groups[TAudioAmplifierUnit::AlternateGroupCount] = {
      "AlternateVolumeControlGroup", "AlternateBassControlGroup", "AlternateTrebleControlGroup",
      "AlternateNextSourceGroup",    "AlternatePrevSourceGroup",  "AlternateButtonAGroup",
      "AlternateButtonBGroup",       "AlternateLanguageGroup",    "AlternateAbsoluteSourceGroup"};
  for (int i = 0; i < TAudioAmplifierUnit::AlternateGroupCount; ++i)
    AlternateGroups[i] = integer(groups[i]);
}

TAudioAmplifierUnit* TZarnAudioAmplifierQaldoAgent::GetAudioUnit() {
  auto* unit = dynamic_cast<TAudioAmplifierUnit*>(Target);
  KEL_ASSERT(unit, "The agent's object is not a TAudioAmplifierUnit");
  return unit;
}

// The inherited copy runs first, then the raw codes are turned into model values, and the live
// reads come last. Several codes lose detail on the way in: a MasterSlave other than 255 becomes
// slave and an LEDControl other than 255 becomes off, so a later write sends 0 or 254 whatever was
// read.
void TZarnAudioAmplifierQaldoAgent::CopyGatewayAttributesToEntity() {
  TAudioAmplifierUnit* unit = GetAudioUnit();
  inherited::CopyGatewayAttributesToEntity();
  unit->PrepareAudioUnit();
  unit->ProgrammedZoneNumber->SetValue(ZoneNumber->GetValue());
  unit->AudioSyncEnable->SetValue(AudioSyncEnable->GetValue());
  unit->LabelSyncEnable->SetValue(LabelSyncEnable->GetValue());
  unit->UsePnP->SetValue(UsePnP->GetValue() > 0);
  unit->SetMasterSlave(MasterSlave->GetValue() == MasterValue ? msMaster : msSlave);
  unit->LEDControl->SetValue(LEDControl->GetValue() == LedOnValue);
  // All four conditions must hold. Volume 250 with balance, bass and treble at 255 becomes volume
  // 0 and 128 for the rest, while 250, 255, 100, 255 counts as programmed and is copied unchanged.
  // Without this a new unit would show its blank values as real, nearly full levels.
  if (Volume->GetValue() >= UnprogrammedVolume && Balance->GetValue() == UnprogrammedLevel &&
      Bass->GetValue() == UnprogrammedLevel && Treble->GetValue() == UnprogrammedLevel) {
    unit->Volume->SetValue(0);
    for (TIntegerAttribute* level : {unit->Balance, unit->Bass, unit->Treble})
      level->SetValue(MiddleLevel);
  } else {
    unit->Volume->SetValue(Volume->GetValue());
    unit->Balance->SetValue(Balance->GetValue());
    unit->Bass->SetValue(Bass->GetValue());
    unit->Treble->SetValue(Treble->GetValue());
  }
  // A stored 255 is shown as 1 and other values pass unchanged. The write direction has no reverse
  // step, so a unit read at 255 is written back as 1.
  unit->MuteLevel->SetValue(MuteLevel->GetValue() == MutedValue ? 1 : MuteLevel->GetValue());
  // The sense is inverted: the parameter's 0 means the mute is cleared, and any other value means
  // it is kept. The write uses 0 and 255 for the two cases.
  unit->PUPClearMute->SetValue(PUPMute->GetValue() == 0);
  unit->HighPriority->SetValue(HighPriority->GetValue());
  unit->SpeakersOn->SetValue(SpeakersOn->GetValue());
  // The model's key count drives the loop, so a short list is filled up with the no-key code and
  // surplus items are ignored.
  for (int i = 0; i < unit->IRKeyCodes->GetCount(); ++i)
    unit->IRKeyCodes->CodeAt(i)->SetKeyCode(IRKeyCodes->GetItem(i, audio::NoKey));
  unit->IRManufacturerCode->SetValue(IRManufacturerCode->GetValue());
  TZarnApplication* alternate = FindApplicationByAddress(unit, AlternateApplication);
  unit->AlternateApplication->SetObject(alternate);
  for (int i = 0; i < TAudioAmplifierUnit::AlternateGroupCount; ++i)
    unit->AlternateGroups[i]->SetObject(alternate->Groups->GetGroup(
        zarn_agent::BusAddress(AlternateGroups[i]->GetName(), AlternateGroups[i]->GetValue()),
        true));
  ReadActiveZone();
  ReadAmplifierFirmwareVersion();
}

// Zone 0 stands for no known zone: it is set when the unit is neither flagged physical nor found
// present, and when the synchronisation reports the unit as not found. Other exceptions leave this
// method and stop the read.
void TZarnAudioAmplifierQaldoAgent::ReadActiveZone() {
  TAudioAmplifierUnit* unit = GetAudioUnit();
  if (!unit->Physical && !unit->IsPhysicalUnitPresent()) {
    unit->SetActiveZoneNumber(0);
    return;
  }
  try {
    // The synchronisation is asked for before the zone, and both sit in one try block, so a unit
    // the server cannot find skips the zone request and ends with zone 0.
    unit->LoadWith({"ParameterSync", "TimeOut=" + std::to_string(ZoneSyncTimeOut)});
    unit->LoadWith({"Zone"});
  } catch (const EQaldoErrorQSyncUnitNotFound&) {
    unit->SetActiveZoneNumber(0);
  }
}

void TZarnAudioAmplifierQaldoAgent::CopyEntityToGatewayAttributes() {
  TAudioAmplifierUnit* unit = GetAudioUnit();
  inherited::CopyEntityToGatewayAttributes();
  ZoneNumber->SetValue(unit->ProgrammedZoneNumber->GetValue());
  AudioSyncEnable->SetValue(unit->AudioSyncEnable->GetValue());
  LabelSyncEnable->SetValue(unit->LabelSyncEnable->GetValue());
  UsePnP->SetValue(unit->UsePnP->GetValue() ? 1 : 0);
  MasterSlave->SetValue(unit->GetMasterSlave() == msMaster ? MasterValue : 0);
  LEDControl->SetValue(unit->LEDControl->GetValue() ? LedOnValue : LedOffValue);
  Volume->SetValue(unit->Volume->GetValue());
  Balance->SetValue(unit->Balance->GetValue());
  Bass->SetValue(unit->Bass->GetValue());
  Treble->SetValue(unit->Treble->GetValue());
  MuteLevel->SetValue(unit->MuteLevel->GetValue());
  PUPMute->SetValue(unit->PUPClearMute->GetValue() ? 0 : MutedValue);
  HighPriority->SetValue(unit->HighPriority->GetValue());
  SpeakersOn->SetValue(unit->SpeakersOn->GetValue());
  // The codes travel as one text with a space after each number: 5, 9 and 255 become "5 9 255 ".
  // Order matters, because the read assigns them back by position.
  std::string codes;
  for (int i = 0; i < unit->IRKeyCodes->GetCount(); ++i)
    codes += std::to_string(unit->IRKeyCodes->CodeAt(i)->GetKeyCode()) + " ";
  IRKeyCodes->SetAsString(codes);
  IRManufacturerCode->SetValue(unit->IRManufacturerCode->GetValue());
  AlternateApplication->SetValue(NumberOr255(unit->GetAlternateApplication()));
  for (int i = 0; i < TAudioAmplifierUnit::AlternateGroupCount; ++i)
    AlternateGroups[i]->SetValue(NumberOr255(unit->GetAlternateGroup(i)));
}

bool TZarnAudioAmplifierQaldoAgent::GetLive(const std::string& name, std::string& value,
                                            bool& notFound) {
  // The unit is addressed by its project-relative address while it has only a placeholder OID, and
  // by its object path otherwise.
  TAudioAmplifierUnit* unit = GetAudioUnit();
  const std::string target =
      unit->HasPlaceholderOid() ? unit->GetProjectRelativeAddress() : unit->GetObjectPath();
  try {
    return ReadLiveValue(target, name, value, LiveReadTimeOut, &notFound);
  } catch (const EQaldoCommandError&) {
    // The zone and the amplifier's firmware are read where the gateway can give them: refused
    // or unanswered, the value read before stands and the rest of the read goes on.
    notFound = false;
    // False together with a cleared notFound tells the caller that nothing was learnt, as opposed
    // to the value being absent. ReadAmplifierFirmwareVersion depends on that difference.
    return false;
  }
}

void TZarnAudioAmplifierQaldoAgent::ReadZone() {
  TAudioAmplifierUnit* unit = GetAudioUnit();
  std::string value;
  bool notFound = false;
  if (!GetLive("Zone", value, notFound)) return;
  unit->SetActiveZoneNumber(zarn_agent::ReadParameterNumber("Zone", value));
  unit->Changed();
}

void TZarnAudioAmplifierQaldoAgent::ReadAmplifierFirmwareVersion() {
  TAudioAmplifierUnit* unit = GetAudioUnit();
  std::string value;
  bool notFound = false;
  // There are three outcomes: a value is stored, a value reported as not found empties the
  // version, and a refused or unanswered read returns before Changed, leaving the earlier version
  // in place.
  if (GetLive("FirmwareVersion", value, notFound))
    unit->SetVersion2(value);
  else if (notFound)
    unit->SetVersion2("");
  else
    return;
  unit->Changed();
}

// A session the unit holds is used and left open; one opened here is ended again.
template <class Body>
void TZarnAudioAmplifierQaldoAgent::InSession(Body&& body) {
  WithProgramming(*this, {.Load = true}, body);
}

// The checks are independent, so one call may carry several requests. The zone and firmware
// version are read live without a session here, while the parameter reads each run inside
// InSession.
void TZarnAudioAmplifierQaldoAgent::LoadWith(const TRequestList& requests) {
  inherited::LoadWith(requests);
  TAudioAmplifierUnit* unit = GetAudioUnit();
  auto Number = [this](const char* name) {
    return zarn_agent::ReadParameterNumber(name, ReadParameter(false, name));
  };
  if (HasRequest("Zone", requests)) ReadZone();
  if (HasRequest("VeskFirmwareVersion", requests)) ReadAmplifierFirmwareVersion();
  if (HasRequest("MasterSlave", requests))
    InSession(
        [&] { unit->SetMasterSlave(Number("MasterSlave") == MasterValue ? msMaster : msSlave); });
  if (HasRequest("LoadPnPAndZone", requests))
    InSession([&] {
      unit->UsePnP->SetValue(Number("UsePnP") == 1);
      unit->ProgrammedZoneNumber->SetValue(Number("ZoneNumber"));
    });
}

void TZarnAudioAmplifierQaldoAgent::SaveWith(const TRequestList& requests) {
  TAudioAmplifierUnit* unit = GetAudioUnit();
  // A ramp request is handled alone: the method returns before the inherited save, so other
  // requests in the same list are ignored. The UsePnP branch below works the same way.
  if (HasRequest("CommandRamp", requests)) {
    auto value = [&](const char* name) {
      std::string text;
      // A missing request value counts as 0, so a ramp request without "LevelValue" sends its
      // group to level 0.
      return GetRequestValue(name, requests, text) ? StrToInt(Trim(text)) : 0;
    };
    SendRamp(value("RampingGroupAddress"), value("LevelValue"));
    return;
  }
  if (HasRequest("UsePnP", requests)) {
    InSession([&] {
      SetParameter(false, "UsePnP", unit->UsePnP->GetValue() ? "1" : "0");
      SetParameter(false, "ZoneNumber", std::to_string(unit->ProgrammedZoneNumber->GetValue()));
    });
    return;
  }
  inherited::SaveWith(requests);
  // Writing parameters does not go through the zone's groups, so the levels are ramped afterwards.
  // A save that also names the database sends no ramps.
  if (HasRequest("ProgrammingParameters", requests) && !HasRequest("Database", requests))
    AfterSaveStood(false, [&] { SendZoneRamps(); });
}

void TZarnAudioAmplifierQaldoAgent::SendRamp(int32_t group, int32_t level) {
  auto command = MakeCommand<TqdcRamp>(GetCommunicator());
  // The group address has three parts: for network 254 and group 9 it is "254/205/9". Ramp time 0
  // makes the change immediate.
  command->Group = std::to_string(GetNetwork()->GetNetworkNumber()) + "/" +
                   std::to_string(ZoneApplicationNumber) + "/" + std::to_string(group);
  command->Level = level;
  command->RampSeconds = 0;
  command->Force = true;
  command->Execute();
}

// The four groups directly above the zone's base carry the levels in a fixed order. With a base of
// 8, volume goes to group 9, balance to 10, bass to 11 and treble to 12.
void TZarnAudioAmplifierQaldoAgent::SendZoneRamps() {
  TAudioAmplifierUnit* unit = GetAudioUnit();
  const int32_t base = unit->ZoneGroupBase();
  SendRamp(base + 1, unit->Volume->GetValue());
  SendRamp(base + 2, unit->Balance->GetValue());
  SendRamp(base + 3, unit->Bass->GetValue());
  SendRamp(base + 4, unit->Treble->GetValue());
}

void InitialiseAudioAmplifierAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The gateway client's agent factory has not been made");
  for (TClass unitClass :
       {TAudioAmplifierUnitModel1::StaticClass(), TAudioAmplifierUnitModel2::StaticClass()})
    factory->RegisterAgent(unitClass, TZarnAudioAmplifierQaldoAgent::StaticClass());
}

// Matching by base class also removes a binding for any further model derived from
// TAudioAmplifierUnit, not just the two registered above.
void FinaliseAudioAmplifierAgents() {
  FreeRegistrationsWhere(QaldoAgentFactory(), [](TKeshAgentRegistration* registration) {
    return registration->ObjectClass->InheritsFrom(TAudioAmplifierUnit::StaticClass());
  });
}
