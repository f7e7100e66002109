// The agent of the audio amplifier interfaces: after the computer interface's parameters,
// the zone, synchronisation, sound levels, key codes and the alternate application with its
// groups. Every read also takes the live zone and the amplifier's own firmware version from
// the unit; a write to the unit sends the new levels at once to the zone's groups in
// application 205. Requests of its own read and write single parameters in a session.
#pragma once

#include <array>
#include <cstdint>

#include "installation/units/interface/TAudioAmplifierUnit.h"
#include "installation/units/interface/TZarnComputerInterfaceQaldoAgent.h"
#include "qaldo/commands/TqdcPP.h"

// The quick-sync refusal of a unit the server does not find is the psync one.
using EQaldoErrorQSyncUnitNotFound = EQaldoErrorPSyncUnitNotFound;

class TZarnAudioAmplifierQaldoAgent : public TZarnComputerInterfaceQaldoAgent {
  KEL_CLASS(TZarnAudioAmplifierQaldoAgent, TZarnComputerInterfaceQaldoAgent)
 public:
  using inherited::inherited;
  // The application whose groups carry each zone's live levels.
  static constexpr int32_t ZoneApplicationNumber = 205;
  static constexpr uint32_t LiveReadTimeOut = 5000;
  static constexpr uint32_t ZoneSyncTimeOut = 10000;

  TIntegerQaldoAttribute* ZoneNumber = nullptr;
  TBooleanQaldoAttribute* AudioSyncEnable = nullptr;
  TBooleanQaldoAttribute* LabelSyncEnable = nullptr;
  TIntegerQaldoAttribute* UsePnP = nullptr;
  TIntegerQaldoAttribute* MasterSlave = nullptr;  // 255 master, 0 slave
  TIntegerQaldoAttribute* LEDControl = nullptr;   // 255 on, 254 off
  TIntegerQaldoAttribute* Volume = nullptr;
  TIntegerQaldoAttribute* Balance = nullptr;
  TIntegerQaldoAttribute* Bass = nullptr;
  TIntegerQaldoAttribute* Treble = nullptr;
  TIntegerQaldoAttribute* MuteLevel = nullptr;
  TIntegerQaldoAttribute* PUPMute = nullptr;  // 0 clears the mute at power-up
  TBooleanQaldoAttribute* HighPriority = nullptr;
  TBooleanQaldoAttribute* SpeakersOn = nullptr;
  TIntArrayQaldoAttribute* IRKeyCodes = nullptr;
  TIntegerQaldoAttribute* IRManufacturerCode = nullptr;
  TIntegerQaldoAttribute* AlternateApplication = nullptr;
  std::array<TIntegerQaldoAttribute*, TAudioAmplifierUnit::AlternateGroupCount> AlternateGroups{};

  // The agent's object; an assertion naming TAudioAmplifierUnit fails for any other.
  TAudioAmplifierUnit* GetAudioUnit();
  // 255 for an alternate application or group that is not set.
  void CopyEntityToGatewayAttributes() override;
  // Key codes missing from "IRKeyCodes" read as 255 (no key).
  void CopyGatewayAttributesToEntity() override;
  void LoadWith(const TRequestList& requests) override;
  void SaveWith(const TRequestList& requests) override;
  // "ramp <network>/205/<group> <level> 0s force".
  void SendRamp(int32_t group, int32_t level);
  void ReadZone();
  void ReadAmplifierFirmwareVersion();

 protected:
  void Initialise() override;

 private:
  // A live get of the unit; false when the unit or its value was not found or did not answer.
  bool GetLive(const std::string& name, std::string& value, bool& notFound);
  void ReadActiveZone();
  void SendZoneRamps();
  // Runs body in the unit's live session, opened (under the network's lock) and ended around
  // it when the unit holds none.
  template <class Body>
  void InSession(Body&& body);
};

// Module start: the agent bound to both models in the gateway client's agent factory, which
// must exist. The end takes the bindings out again.
void InitialiseAudioAmplifierAgents();
void FinaliseAudioAmplifierAgents();
