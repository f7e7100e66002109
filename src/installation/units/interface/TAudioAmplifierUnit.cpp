/*
 * Models an audio amplifier unit: its sound settings, its active zone, its infrared key codes, and
 * the applications and groups that may control it. PrepareAudioUnit must run after Initialise; it
 * fills the code lists, then gathers the selectable applications from the network. The current key
 * codes and the remote type drive each other through change hooks: an edited code re-detects the
 * type, and a newly chosen type overwrites the codes from its table. Registration at module start
 * ties two unit codes to the amplifier classes.
 */
#include "installation/units/interface/TAudioAmplifierUnit.h"

#include <algorithm>

#include "installation/units/UnitRegistrations.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnNetwork.h"
#include "qaldo/QaldoUnitCodes.h"

// Position is meaning here: BuildIRCodeTables stores a code's index as its KeyFunction, so index 0
// is rkfVolumeUp and index 15 is rkfTurnAmpOff. The display texts set at module start must keep
// the same order.
const TEnumTypeInfo TAudioRemoteKeyFunctionsInfo{
    {"rkfVolumeUp", "rkfVolumeDown", "rkfPreviousSource", "rkfNextSource", "rkfAmpOnOffToggle",
     "rkfMuteToggle", "rkfBalanceRight", "rkfBalanceLeft", "rkfBassUp", "rkfBassDown",
     "rkfTrebleUp", "rkfTrebleDown", "rkfOptionButton1", "rkfrkfOptionButton2", "rkfTurnAmpOnIfOff",
     "rkfTurnAmpOff"}};
const TEnumTypeInfo TIRRemoteTypeInfo{{"rtMarnit", "rtAmpIRRemote", "rtOther"}};
const TEnumTypeInfo TMasterSlaveInfo{{"msMaster", "msSlave"}};

namespace {

// The applications through which an amplifier may be controlled.
bool MayBeAlternate(int32_t number) {
  // The ranges include both ends: 95 passes by range, while 96 passes only if it equals one of the
  // two named constants.
  return number == UnusedApplicationNumber || (number >= 1 && number <= 15) ||
         (number >= 48 && number <= 95) || (number >= 112 && number <= 114) ||
         number == HeatingApplicationNumber;
}

}  // namespace

// --- key codes

void TIRKeyCode::Initialise() {
  inherited::Initialise();
  SetName("IRKeyCode");
  KeyFunction =
      New<TEnumeratedTypeAttribute>(Attributes(), "KeyFunction", &TAudioRemoteKeyFunctionsInfo);
  KeyCode = New<TIntegerAttribute>(Attributes(), "KeyCode");
  KeyCodeStr = New<TStringAttribute>(Attributes(), "KeyCodeStr");
  for (TKeshAttribute* attribute :
       {static_cast<TKeshAttribute*>(KeyCode), static_cast<TKeshAttribute*>(KeyCodeStr)})
    attribute->OnChange = [this](TKeshAttribute*) {
      // Codes is null until AddCode sets it, and only the unit's IRKeyCodes list gets a handler in
      // Initialise, so filling the two reference lists triggers no detection.
      if (Codes && Codes->OnCodeChanged) Codes->OnCodeChanged();
    };
}

void TIRKeyCode::SetKeyCode(int32_t code) {
  // Writing KeyCode can run DetectRemoteType and then RemoteTypeChanged, which calls back into
  // this method for the same code. The flag makes that inner call return without writing.
  if (SettingCode) return;
  SettingCode = true;
  try {
    KeyCode->SetValue(code);
    KeyCodeStr->SetAsString(code == audio::NoKey ? std::string(UnusedText) : std::to_string(code));
  } catch (...) {
    // Without this reset, a failed write would leave the flag set and every later call on this
    // code would be ignored.
    SettingCode = false;
    throw;
  }
  SettingCode = false;
}

TIRCodesCollection::TIRCodesCollection(TCollectionManager* manager, std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

// Grows by appending fresh codes and shrinks from the end, so the codes that remain keep their
// index and thus their key function.
void TIRCodesCollection::SetCount(int count) {
  while (GetCount() < count) AddCode();
  while (GetCount() > count) Delete(GetCount() - 1);
  KEL_ASSERT(GetCount() == count, "The key code list did not reach its count");
}

TIRKeyCode* TIRCodesCollection::AddCode() {
  auto* code = AddNewInOwnerWorkSpace<TIRKeyCode>(this);
  code->Codes = this;
  return code;
}

TIRKeyCode* TIRCodesCollection::CodeAt(int index) {
  return dynamic_cast<TIRKeyCode*>(GetItem(index));
}

bool TIRCodesCollection::Holds(TIRCodesCollection* other) {
  // A list that is empty or still being filled matches nothing, so detection gives no false match
  // before all codes exist.
  if (GetCount() != audio::KeyCount || other->GetCount() != audio::KeyCount) return false;
  for (int i = 0; i < audio::KeyCount; ++i)
    if (CodeAt(i)->GetKeyCode() != other->CodeAt(i)->GetKeyCode()) return false;
  return true;
}

// --- the unit

void TAudioAmplifierUnit::Initialise() {
  inherited::Initialise();
  ProgrammedZoneNumber = New<TIntegerAttribute>(Attributes(), "ProgrammedZoneNumber");
  ActiveZoneNumber = New<TIntegerAttribute>(Attributes(), "ActiveZoneNumber");
  AudioSyncEnable = New<TBooleanAttribute>(Attributes(), "AudioSyncEnable");
  LabelSyncEnable = New<TBooleanAttribute>(Attributes(), "LabelSyncEnable");
  UsePnP = New<TBooleanAttribute>(Attributes(), "UsePnP");
  MasterSlave = New<TEnumeratedTypeAttribute>(Attributes(), "MasterSlave", &TMasterSlaveInfo);
  LEDControl = New<TBooleanAttribute>(Attributes(), "LEDControl");
  Volume = New<TIntegerAttribute>(Attributes(), "Volume");
  Balance = New<TIntegerAttribute>(Attributes(), "Balance");
  Bass = New<TIntegerAttribute>(Attributes(), "Bass");
  Treble = New<TIntegerAttribute>(Attributes(), "Treble");
  MuteLevel = New<TIntegerAttribute>(Attributes(), "MuteLevel");
  HighPriority = New<TBooleanAttribute>(Attributes(), "HighPriority");
  SpeakersOn = New<TBooleanAttribute>(Attributes(), "SpeakersOn");
  IRKeyCodes = New<TIRCodesCollection>(Collections(), "IRKeyCodes");
  IRKeyCodes->OnCodeChanged = [this] { DetectRemoteType(); };
  PUPClearMute = New<TBooleanAttribute>(Attributes(), "PUPClearMute");
  IRManufacturerCode = New<TIntegerAttribute>(Attributes(), "IRManufacturerCode");
  IRRemoteType = New<TEnumeratedTypeAttribute>(Attributes(), "IRRemoteType", &TIRRemoteTypeInfo);
  IRRemoteType->OnChange = [this](TKeshAttribute*) { RemoteTypeChanged(); };
  IRRemoteMarnitKeyCodes = New<TIRCodesCollection>(Collections(), "IRRemoteMarnitKeyCodes");
  IRRemoteAmpIRRemoteKeyCodes =
      New<TIRCodesCollection>(Collections(), "IRRemoteAmpIRRemoteKeyCodes");
  AlternateApplication = New<TObjectReferenceAttribute>(Attributes(), "AlternateApplication");
  const char* groups[AlternateGroupCount] = {
      "AlternateVolumeControlGroup", "AlternateBassControlGroup", "AlternateTrebleControlGroup",
      "AlternateNextSourceGroup",    "AlternatePrevSourceGroup",  "AlternateButtonAGroup",
      "AlternateButtonBGroup",       "AlternateLanguageGroup",    "AlternateAbsoluteSourceGroup"};
  // The order of the names fixes the index that GetAlternateGroup takes: 0 is the volume control
  // group, 8 the absolute source group. A larger AlternateGroupCount needs a name for each added
  // entry.
  for (int i = 0; i < AlternateGroupCount; ++i)
    AlternateGroups[i] = New<TObjectReferenceAttribute>(Attributes(), groups[i]);
  Applications = New<TZarnReferenceApplicationManager>(Collections(), "Applications");
  Applications->SetSortStyle(fcsAscending);
}

void TAudioAmplifierUnit::Finalise() {
  // The codes' changes must not reach a unit that is going.
  if (IRKeyCodes) IRKeyCodes->OnCodeChanged = nullptr;
  if (IRRemoteType) IRRemoteType->OnChange = nullptr;
  inherited::Finalise();
}

int32_t TAudioAmplifierUnit::GetActiveZoneNumber() {
  // Clamped on reading as well as in the setter, because the attribute can also be written
  // directly; the zone arithmetic below relies on the range.
  return std::clamp(ActiveZoneNumber->GetValue(), 0, audio::HighestZone);
}

void TAudioAmplifierUnit::SetActiveZoneNumber(int32_t zone) {
  ActiveZoneNumber->SetValue(std::clamp(zone, 0, audio::HighestZone));
}

int32_t TAudioAmplifierUnit::ZoneBank() {
  const int32_t zone = GetActiveZoneNumber();
  // Zones 0 to 7 give bank 0, 8 to 15 bank 1, and everything higher bank 2.
  return zone < 8 ? 0 : zone <= 15 ? 1 : 2;
}

int32_t TAudioAmplifierUnit::ZoneIndex() {
  const int32_t zone = GetActiveZoneNumber();
  // Bank 2 has no upper limit of its own, so the cap keeps the index within 0 to 7 even for a zone
  // past 23.
  return std::min(zone - ZoneBank() * 8, 7);
}

// Each bank spans 64 numbers and each zone 8 of them. Zone 10 is bank 1, index 2, which gives 64 +
// 16 = 80; the highest possible result is 128 + 56 = 184.
int32_t TAudioAmplifierUnit::ZoneGroupBase() { return ZoneBank() * 64 + ZoneIndex() * 8; }

TZarnApplication* TAudioAmplifierUnit::GetAlternateApplication() {
  return dynamic_cast<TZarnApplication*>(AlternateApplication->GetObject());
}

TZarnGroup* TAudioAmplifierUnit::GetAlternateGroup(int index) {
  return dynamic_cast<TZarnGroup*>(AlternateGroups.at(index)->GetObject());
}

void TAudioAmplifierUnit::PrepareAudioUnit() {
  BuildIRCodeTables();
  RebuildAlternateApplications();
  Applications->SetOwnerObject(GetNetwork());
}

// Discards the unit's current key codes: the new entries get only their key function. KeyFunction
// has no change hook, so the remote type is not re-detected while the lists are built.
void TAudioAmplifierUnit::BuildIRCodeTables() {
  IRKeyCodes->Clear();
  for (int i = 0; i < audio::KeyCount; ++i) IRKeyCodes->AddCode()->KeyFunction->SetValue(i);
  for (auto [codes, table] : {std::pair{IRRemoteMarnitKeyCodes, &audio::MarnitKeyCodes},
                              std::pair{IRRemoteAmpIRRemoteKeyCodes, &audio::AmplifierKeyCodes}}) {
    codes->Clear();
    for (int i = 0; i < audio::KeyCount; ++i) {
      TIRKeyCode* code = codes->AddCode();
      code->KeyFunction->SetValue(i);
      code->SetKeyCode((*table)[i]);
    }
  }
}

void TAudioAmplifierUnit::RebuildAlternateApplications() {
  TZarnApplication* current = GetAlternateApplication();
  // The number is taken before the list is cleared, so that the selection can be found again among
  // the new references; -1 stands for no selection.
  const int32_t remembered = current ? current->GetNumber() : -1;
  Applications->Clear();
  if (TZarnNetwork* network = GetNetwork())
    for (int i = 0; i < network->Applications->GetCount(); ++i) {
      TZarnApplication* application = network->Applications->ApplicationAt(i);
      const int32_t number = application->GetNumber();
      // When the network holds several applications with one number, the first is listed and the
      // rest are skipped.
      if (MayBeAlternate(number) && !Applications->GetApplication(number, false))
        Applications->AddReference(application);
    }
  if (remembered >= 0)
    AlternateApplication->SetObject(Applications->GetApplication(remembered, false));
  // Reached when nothing was selected or the earlier number is no longer listed. The selection
  // falls back to the unused application, provided the network has one.
  if (!GetAlternateApplication())
    AlternateApplication->SetObject(Applications->GetApplication(UnusedApplicationNumber, false));
}

void TAudioAmplifierUnit::DetectRemoteType() {
  if (IRKeyCodes->Holds(IRRemoteMarnitKeyCodes)) {
    SetIRRemoteType(rtMarnit);
    IRManufacturerCode->SetValue(0);
  } else if (IRKeyCodes->Holds(IRRemoteAmpIRRemoteKeyCodes)) {
    SetIRRemoteType(rtAmpIRRemote);
    IRManufacturerCode->SetValue(0);
  } else {
    // The manufacturer code is left as it is here; only a match with a known table resets it to 0.
    SetIRRemoteType(rtOther);
  }
}

void TAudioAmplifierUnit::RemoteTypeChanged() {
  const TIRRemoteType type = GetIRRemoteType();
  // rtOther has no table, so the codes stay as they are. This also ends the chain when
  // DetectRemoteType sets rtOther after a single code was edited.
  if (type == rtOther) return;
  const audio::TKeyTable& table =
      type == rtMarnit ? audio::MarnitKeyCodes : audio::AmplifierKeyCodes;
  // Each write can re-detect the type. Going from the amplifier table to the Marnit one, a
  // half-copied list matches neither and the type passes through rtOther, until the last differing
  // code makes it rtMarnit. The table was chosen before the loop, so the copy still runs to its
  // end.
  for (int i = 0; i < IRKeyCodes->GetCount() && i < audio::KeyCount; ++i)
    IRKeyCodes->CodeAt(i)->SetKeyCode(table[i]);
  IRManufacturerCode->SetValue(0);
}

// --- registrations

void InitialiseAudioAmplifierUnits() {
  SetEnumDisplayTexts(
      &TAudioRemoteKeyFunctionsInfo,
      {"Volume Up", "Volume Down", "Previous Source", "Next Source", "Power Toggle", "Mute Toggle",
       "Balance Right", "Balance Left", "Bass Up", "Bass Down", "Treble Up", "Treble Down",
       "Dynamic Button #1", "Dynamic Button #2", "Power On", "Power Off"});
  SetEnumDisplayTexts(&TIRRemoteTypeInfo, {"MarnitTX", "Amplifier IR Remote", "<Other>"});
  SetEnumDisplayTexts(&TMasterSlaveInfo, {"Master", "Slave"});
  // The factory must exist before UnitTypeFactory() is used below.
  EnsureUnitTypeFactory();
  TUnitTypeFactory* factory = UnitTypeFactory();
  factory->RegisterUnitType<TAudioAmplifierUnitModel1>(UnitCodes::AudioAmplifier, LowestFirmware,
                                                       HighestFirmware);
  factory->RegisterUnitType<TAudioAmplifierUnitModel2>(UnitCodes::AudioAmplifierPlus,
                                                       LowestFirmware, HighestFirmware);
}

void FinaliseAudioAmplifierUnits() {
  // Selects by ancestry rather than by unit code, so a further model derived from
  // TAudioAmplifierUnit is removed without a change here.
  FreeRegistrationsWhere(UnitTypeFactory(), [](TUnitTypeRegistration* registration) {
    return registration->UnitClass->InheritsFrom(TAudioAmplifierUnit::StaticClass());
  });
}
