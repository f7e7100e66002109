// The audio amplifier interface: an amplifier with numbered zones on the bus. It keeps the
// zone, synchronisation, the four sound levels, the infrared key codes the amplifier answers
// to (one of two built-in remotes, or codes entered by hand) and an alternate application
// with nine groups through which the amplifier can also be controlled. The live zone picks
// the block of groups in application 205 that carries the live levels.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "installation/units/interface/TComputerInterfaceUnit.h"
#include "installation/entity/TZarnApplication.h"
#include "keshxml/Kel_TEnumeratedTypeAttribute.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TStringAttribute.h"

enum TAudioRemoteKeyFunctions : uint8_t {
  rkfVolumeUp,
  rkfVolumeDown,
  rkfPreviousSource,
  rkfNextSource,
  rkfAmpOnOffToggle,
  rkfMuteToggle,
  rkfBalanceRight,
  rkfBalanceLeft,
  rkfBassUp,
  rkfBassDown,
  rkfTrebleUp,
  rkfTrebleDown,
  rkfOptionButton1,
  rkfrkfOptionButton2,
  rkfTurnAmpOnIfOff,
  rkfTurnAmpOff
};
enum TIRRemoteType : uint8_t { rtMarnit, rtAmpIRRemote, rtOther };
enum TMasterSlave : uint8_t { msMaster, msSlave };
extern const TEnumTypeInfo TAudioRemoteKeyFunctionsInfo;
extern const TEnumTypeInfo TIRRemoteTypeInfo;
extern const TEnumTypeInfo TMasterSlaveInfo;

namespace audio {
inline constexpr int KeyCount = 16;
inline constexpr int32_t NoKey = 255;  // the remote has no such key
using TKeyTable = std::array<int32_t, KeyCount>;
// The built-in remotes' codes, by key function.
inline constexpr TKeyTable MarnitKeyCodes = {161, 97,  129, 1,   225, 33,  255, 255,
                                             255, 255, 255, 255, 65,  193, 255, 255};
inline constexpr TKeyTable AmplifierKeyCodes = {9,  137, 73,  201, 249, 57,  25,  153,
                                                41, 233, 169, 105, 89,  217, 185, 121};
inline constexpr int32_t HighestZone = 23;
}  // namespace audio

class TIRCodesCollection;

class TIRKeyCode : public TZarnNonPersistantObject {
  KEL_CLASS(TIRKeyCode, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TEnumeratedTypeAttribute* KeyFunction = nullptr;
  TIntegerAttribute* KeyCode = nullptr;
  TStringAttribute* KeyCodeStr = nullptr;  // "<Unused>" for 255
  TIRCodesCollection* Codes = nullptr;     // the collection told of changes; not owned

  int32_t GetKeyCode() { return KeyCode->GetValue(); }
  // The code and its text together; a nested call does nothing.
  void SetKeyCode(int32_t code);

 protected:
  void Initialise() override;

 private:
  bool SettingCode = false;
};

class TIRCodesCollection : public TKeshObjectCollection {
  KEL_CLASS(TIRCodesCollection, TKeshObjectCollection)
 public:
  explicit TIRCodesCollection(TCollectionManager* manager = nullptr,
                              std::string name = "IRCodesCollection");
  // Runs on every change of a code's number or text.
  std::function<void()> OnCodeChanged;

  // Codes added or the last ones deleted until there are count.
  virtual void SetCount(int count);
  virtual TIRKeyCode* AddCode();
  TKeshObject* AddNew() override { return AddCode(); }
  TIRKeyCode* CodeAt(int index);
  // Both hold 16 codes with the same numbers in the same order.
  bool Holds(TIRCodesCollection* other);
};

class TAudioAmplifierUnit : public TComputerInterfaceUnit4 {
  KEL_CLASS(TAudioAmplifierUnit, TComputerInterfaceUnit4)
 public:
  using inherited::inherited;
  static constexpr int AlternateGroupCount = 9;

  TIntegerAttribute* ProgrammedZoneNumber = nullptr;
  TIntegerAttribute* ActiveZoneNumber = nullptr;
  TBooleanAttribute* AudioSyncEnable = nullptr;
  TBooleanAttribute* LabelSyncEnable = nullptr;
  TBooleanAttribute* UsePnP = nullptr;
  TEnumeratedTypeAttribute* MasterSlave = nullptr;
  TBooleanAttribute* LEDControl = nullptr;
  TIntegerAttribute* Volume = nullptr;
  TIntegerAttribute* Balance = nullptr;
  TIntegerAttribute* Bass = nullptr;
  TIntegerAttribute* Treble = nullptr;
  TIntegerAttribute* MuteLevel = nullptr;
  TBooleanAttribute* HighPriority = nullptr;
  TBooleanAttribute* SpeakersOn = nullptr;
  TIRCodesCollection* IRKeyCodes = nullptr;
  TBooleanAttribute* PUPClearMute = nullptr;
  TIntegerAttribute* IRManufacturerCode = nullptr;
  TEnumeratedTypeAttribute* IRRemoteType = nullptr;
  TIRCodesCollection* IRRemoteMarnitKeyCodes = nullptr;
  TIRCodesCollection* IRRemoteAmpIRRemoteKeyCodes = nullptr;
  TObjectReferenceAttribute* AlternateApplication = nullptr;
  // Volume, bass, treble, next source, previous source, button A, button B, language and
  // absolute source, in this order.
  std::array<TObjectReferenceAttribute*, AlternateGroupCount> AlternateGroups{};
  TZarnReferenceApplicationManager* Applications = nullptr;

  std::string GetFirmwareVersionCaption() override { return "PCI Firmware Version"; }
  std::string GetVersion2Caption() override { return "Vesk Firmware Version"; }
  bool HasSecondFirmware() override { return true; }
  bool RequiresExactTypeMatch() override { return true; }
  virtual bool VariantFlag() { return true; }

  // Both give at most 23; a zone below 0 is 0.
  int32_t GetActiveZoneNumber();
  void SetActiveZoneNumber(int32_t zone);
  int32_t ZoneBank();
  int32_t ZoneIndex();
  // The group before the zone's volume, balance, bass and treble groups in application 205.
  int32_t ZoneGroupBase();
  TIRRemoteType GetIRRemoteType() { return static_cast<TIRRemoteType>(IRRemoteType->GetValue()); }
  void SetIRRemoteType(TIRRemoteType type) { IRRemoteType->SetValue(type); }
  TMasterSlave GetMasterSlave() { return static_cast<TMasterSlave>(MasterSlave->GetValue()); }
  void SetMasterSlave(TMasterSlave value) { MasterSlave->SetValue(value); }
  TZarnApplication* GetAlternateApplication();
  TZarnGroup* GetAlternateGroup(int index);

  // The key-code tables, then the alternate applications; new applications of the list then
  // belong to the unit's network. Every read starts with it.
  void PrepareAudioUnit();
  void BuildIRCodeTables();
  // The network's applications that may serve as the alternate one; the alternate application
  // stays when it is still listed, else it becomes 255 when that is listed.
  void RebuildAlternateApplications();
  void DetectRemoteType();
  void RemoteTypeChanged();

 protected:
  void Initialise() override;
  void Finalise() override;
};

class TAudioAmplifierUnitModel1 : public TAudioAmplifierUnit {
  KEL_CLASS(TAudioAmplifierUnitModel1, TAudioAmplifierUnit)
 public:
  using inherited::inherited;
};

class TAudioAmplifierUnitModel2 : public TAudioAmplifierUnit {
  KEL_CLASS(TAudioAmplifierUnitModel2, TAudioAmplifierUnit)
 public:
  using inherited::inherited;
  bool VariantFlag() override { return false; }
};

// Module start: the enumerations' display texts and the two models under the two amplifier
// codes in the unit-type factory (made first when missing). The end takes them out again.
void InitialiseAudioAmplifierUnits();
void FinaliseAudioAmplifierUnits();
