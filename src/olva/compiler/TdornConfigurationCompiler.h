// UnitConfig.dat: the unit's configuration, 8394 bytes, whose first 700 bytes are the
// configuration information record that the application reads back from the unit. Written
// with the checks that keep a project the unit cannot take from reaching it.
#pragma once

#include <optional>
#include <vector>

#include "olva/compiler/Kel_TCustomCompiler.h"

class TdornFirmwareDevice;
class TdornFirmwareDeviceLevel;
class TdornFirmwareNotificationGroup;
class TdornFirmwareWord;

inline constexpr size_t UnitConfigFileSize = 8394;

class TdornConfigurationCompiler : public TdornPartCompiler {
  KEL_CLASS(TdornConfigurationCompiler, TdornPartCompiler)
 public:
  // Set by the driver: the checksums of AudioData.dat, MenuConfig.dat and TextData.dat.
  uint32_t AudioCRC = 0;
  uint32_t MenuCRC = 0;
  uint32_t TextCRC = 0;
  // The compile time of the header; the local time when the header is written if unset.
  std::optional<TDateTime> CompileTime;

  // The distinct bus applications of the devices' groups, in order of first use.
  const std::vector<int32_t>& GetApplications() const { return Applications; }

  // Deletes the old file, builds the new one with its checks and saves it whole; a check
  // that fails raises EOlvaCompilerException and saves nothing.
  void SaveToFile(const std::string& fileName) override;

 private:
  void CollectApplications();
  void WriteHeader();
  void WriteModem();
  void WriteUsers();
  void WriteDevices();
  void WriteSecurityEvents();
  void WriteSecurityZones();
  void WriteApplicationTable();
  void WriteModeSettings();
  void WriteNotifications();
  void WriteDialling();
  void WriteDoorBellAndReserved();

  void WriteDeviceLevel(TdornFirmwareDeviceLevel* level);
  void WriteTelephoneNumbers(TdornFirmwareNotificationGroup* group);

  std::vector<int32_t> Applications;
};
