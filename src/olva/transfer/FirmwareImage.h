// The unit's application firmware, read from its Motorola S-record file into a memory image
// of the unit's firmware area, so that the transfer can send the written window in blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kel_common/Kel_Exception.h"

// A firmware file that cannot be sent as it stands; the message names the file and line.
KEL_EXCEPTION(EFirmwareImageError, Exception)

constexpr uint32_t FirmwareImageSize = 0x60000;  // addresses 0x00000 to 0x5FFFF
constexpr uint32_t HighAreaFirst = 0xFFB000;     // accepted, kept apart, never transferred
constexpr uint32_t HighAreaLast = 0xFFFFFF;
// The loader's own six bytes, always part of what is sent.
constexpr uint32_t LoaderWindowFirst = 0x20004;
constexpr uint32_t LoaderWindowLast = 0x20009;

class TFirmwareImage {
 public:
  TFirmwareImage();

  // All bytes 0xFF, nothing written; the high area emptied too.
  void Reset();
  // Reads an S-record file into the image. Answers true when every line was good and an
  // end record was seen; otherwise Problem() tells the first thing that was wrong. Bad lines
  // are skipped; an address outside both areas stops the reading after its record.
  bool LoadSRecordFile(const std::string& fileName);
  const std::string& Problem() const { return FProblem; }

  uint8_t Byte(uint32_t address) const { return FBytes[address]; }
  bool Written(uint32_t address) const { return FWritten[address]; }
  int32_t Lowest() const { return FLowest; }    // FirmwareImageSize while nothing is written
  int32_t Highest() const { return FHighest; }  // -1 while nothing is written
  int32_t HighAreaLowest() const { return FHighLowest; }
  int32_t HighAreaHighest() const { return FHighHighest; }

  // Widens the written window to cover the loader's six bytes.
  void CoverLoaderWindow();
  // The bytes from the lowest to the highest written address, both included.
  std::vector<uint8_t> WindowBytes() const;

 private:
  void Store(uint32_t address, uint8_t value);
  void NoteProblem(int line, const std::string& what);

  std::vector<uint8_t> FBytes;
  std::vector<bool> FWritten;
  int32_t FLowest = 0;
  int32_t FHighest = 0;
  std::vector<uint8_t> FHighArea;
  int32_t FHighLowest = 0;
  int32_t FHighHighest = 0;
  std::string FProblem;
};

// Loads the firmware file, puts the window of written bytes into out and answers its first
// address, where the transfer's first block goes. A file that does not load cleanly (a bad
// line or checksum, an address outside both areas, no end record) raises EFirmwareImageError,
// so that a damaged image never reaches the unit.
uint32_t LoadFirmwareImage(const std::string& fileName, std::vector<uint8_t>& out);
