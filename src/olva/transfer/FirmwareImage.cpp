/*
 * Turns a Motorola S-record file into the contiguous block of bytes that the transfer sends.
 * LoadSRecordFile checks the lines and puts their data through Store, which also moves the lowest
 * and highest written address. WindowBytes cuts its block from those two bounds, so
 * CoverLoaderWindow has to run before it, as it does in LoadFirmwareImage. Loading does not reset:
 * a second load into the same object adds to the first and keeps its problem text.
 */
#include "olva/transfer/FirmwareImage.h"

#include <charconv>
#include <fstream>

namespace {

// The bytes of a record line after "S" and its type: count, address, data, checksum.
bool DecodeHex(const std::string& line, std::vector<uint8_t>& bytes) {
  bytes.clear();
  for (size_t i = 2; i + 1 < line.size(); i += 2) {
    uint8_t b = 0;
    const char* pair = line.data() + i;
    // The parse stops at the first character that is no hex digit: "4G" yields 4 but ends one
    // character short, so the line is refused.
    if (std::from_chars(pair, pair + 2, b, 16).ptr != pair + 2) return false;
    bytes.push_back(b);
  }
  return true;
}

}  // namespace

TFirmwareImage::TFirmwareImage()
    : FBytes(FirmwareImageSize),
      FWritten(FirmwareImageSize),
      FHighArea(HighAreaLast - HighAreaFirst + 1) {
  Reset();
}

void TFirmwareImage::Reset() {
  std::fill(FBytes.begin(), FBytes.end(), 0xFF);
  std::fill(FWritten.begin(), FWritten.end(), false);
  // The bounds start crossed, so the first stored byte sets both, and WindowBytes can tell an
  // empty image by highest < lowest.
  FLowest = FirmwareImageSize;
  FHighest = -1;
  std::fill(FHighArea.begin(), FHighArea.end(), 0xFF);
  FHighLowest = HighAreaLast + 1;
  FHighHighest = -1;
  FProblem.clear();
}

void TFirmwareImage::NoteProblem(int line, const std::string& what) {
  if (FProblem.empty()) FProblem = line > 0 ? what + "\r\nLine " + std::to_string(line) : what;
}

// The address must be below FirmwareImageSize; the caller checks it, not this method. The bounds
// are signed because the highest is -1 while the image is empty.
void TFirmwareImage::Store(uint32_t address, uint8_t value) {
  const auto a = static_cast<int32_t>(address);
  FBytes[address] = value;
  FWritten[address] = true;
  if (a < FLowest) FLowest = a;
  if (a > FHighest) FHighest = a;
}

bool TFirmwareImage::LoadSRecordFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    NoteProblem(0, "Cannot open " + fileName);
    return false;
  }
  bool clean = true;
  bool endSeen = false;
  bool invalidAddress = false;
  std::string line;
  std::vector<uint8_t> bytes;
  for (int number = 1; !invalidAddress && std::getline(in, line); ++number) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    auto bad = [&](const char* why) {
      clean = false;
      NoteProblem(number, why);
    };
    // The count counts the bytes after it: address, data and checksum, two digits each.
    if (line.size() < 10 || line[0] != 'S' || line[1] < '0' || line[1] > '9') {
      bad("Not an S-record line");
      continue;
    }
    // "S10500100A20C0" has 14 characters, so (14 - 4) / 2 = 5 bytes must follow the count, which
    // is 05. An odd last digit is dropped by DecodeHex, hence the separate parity test.
    if (!DecodeHex(line, bytes) || line.size() % 2 != 0 || bytes[0] != (line.size() - 4) / 2) {
      bad("Bad S-record line");
      continue;
    }
    const char type = line[1];
    if (type == '0' || type == '5') continue;
    if (type == '7' || type == '8' || type == '9') {
      endSeen = true;
      continue;
    }
    if (type != '1' && type != '2' && type != '3') {
      bad("Bad S-record line");
      continue;
    }
    // Count, address, data and checksum add up to 0xFF.
    unsigned sum = 0;
    for (uint8_t b : bytes) sum += b;
    if ((sum & 0xFF) != 0xFF) {
      bad("S-record checksum error");
      continue;
    }
    const size_t addressBytes = static_cast<size_t>(type - '0') + 1;  // S1: 2, S2: 3, S3: 4
    // Without this test a short S3 record would make the address loop read past the end of bytes.
    if (bytes[0] < addressBytes + 1) {
      bad("Bad S-record line");
      continue;
    }
    // 64 bits wide, so that a record running past 0xFFFFFFFF does not wrap round to address 0 and
    // into the firmware area.
    uint64_t address = 0;
    for (size_t i = 0; i < addressBytes; ++i) address = address << 8 | bytes[1 + i];
    const size_t dataEnd = bytes.size() - 1;  // the checksum is no data
    for (size_t i = 1 + addressBytes; i < dataEnd; ++i, ++address) {
      if (address >= HighAreaFirst && address <= HighAreaLast) {
        FHighArea[address - HighAreaFirst] = bytes[i];
        FHighLowest = std::min<int32_t>(FHighLowest, static_cast<int32_t>(address));
        FHighHighest = std::max<int32_t>(FHighHighest, static_cast<int32_t>(address));
      } else if (address < FirmwareImageSize) {
        Store(static_cast<uint32_t>(address), bytes[i]);
      } else if (!invalidAddress) {
        // The rest of this record is still taken; no further line is read.
        invalidAddress = true;
        clean = false;
        NoteProblem(number, "[load_S_file_to_buf] Invalid address");
      }
    }
  }
  // After an invalid address the reading stopped early, so a missing end record means nothing
  // then.
  if (!endSeen && !invalidAddress) NoteProblem(0, "No end record in " + fileName);
  return clean && endSeen;
}

// An image written from 0x00000 to 0x1FFFF grows to 0x20009. The byte values are left alone: what
// the file did not write stays 0xFF.
void TFirmwareImage::CoverLoaderWindow() {
  if (FHighest < static_cast<int32_t>(LoaderWindowLast)) FHighest = LoaderWindowLast;
  if (FLowest > static_cast<int32_t>(LoaderWindowFirst)) FLowest = LoaderWindowFirst;
  for (uint32_t a = LoaderWindowFirst; a <= LoaderWindowLast; ++a) FWritten[a] = true;
}

std::vector<uint8_t> TFirmwareImage::WindowBytes() const {
  if (FHighest < FLowest) return {};
  // Gaps between records inside the window are included, with the 0xFF that Reset put there.
  return std::vector<uint8_t>(FBytes.begin() + FLowest, FBytes.begin() + FHighest + 1);
}

uint32_t LoadFirmwareImage(const std::string& fileName, std::vector<uint8_t>& out) {
  TFirmwareImage image;
  if (!image.LoadSRecordFile(fileName))
    throw EFirmwareImageError("The firmware image \"" + fileName + "\" cannot be transferred:\r\n" +
                              image.Problem());
  image.CoverLoaderWindow();
  out = image.WindowBytes();
  return static_cast<uint32_t>(image.Lowest());
}
