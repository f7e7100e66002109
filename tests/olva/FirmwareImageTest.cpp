// The firmware loader on S-record files that objcopy makes from known bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "olva/transfer/FirmwareImage.h"
#include "support/TempFolder.h"

namespace {

using TBytes = std::vector<uint8_t>;
using TLines = std::vector<std::string>;

// Byte i is seed + 7 * i modulo 256, so neighbouring bytes differ and a shifted one shows in a
// comparison. Seed 1 gives 1, 8, 15; as 7 is odd, the values repeat after 256 bytes and not
// sooner.
TBytes Pattern(size_t n, uint8_t seed) {
  TBytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + 7 * i);
  return b;
}

// Makes real S-record text for the tests: SRecords turns bytes into lines, a test cuts, joins or
// damages those lines, and Write stores them for the loader. The files lie in Dir under fixed
// names, so a second call overwrites the file of the first.
class FirmwareImage : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    if (std::system("objcopy --version >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "objcopy (binutils) missing";
  }

  // The lines objcopy writes for the bytes placed at the address: a header, the data
  // records and an end record.
  TLines SRecords(const TBytes& bytes, uint32_t address) {
    const std::string bin = Dir + "/in.bin", mot = Dir + "/out.mot";
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // objcopy starts.
    std::ofstream(bin, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::ostringstream cmd;
    cmd << "objcopy -I binary -O srec --change-addresses 0x" << std::hex << address << " '" << bin
        << "' '" << mot << "'";
    EXPECT_EQ(std::system(cmd.str().c_str()), 0);
    TLines lines;
    std::ifstream in(mot);
    for (std::string l; std::getline(in, l);) lines.push_back(l);  // CR LF kept as written
    return lines;
  }
  // Keeps the S1, S2 and S3 records, which carry data, so that they can be put between the header
  // and the end record of another file. A line must not be empty, as its second character is read.
  static TLines DataOf(const TLines& lines) {
    TLines data;
    for (const std::string& l : lines)
      if (l[1] >= '1' && l[1] <= '3') data.push_back(l);
    return data;
  }
  std::string Write(const TLines& lines) {
    const std::string path = Dir + "/dorn_app.mot";
    std::ofstream out(path, std::ios::binary);
    for (const std::string& l : lines) out << l << '\n';
    return path;
  }
  // The bytes the loader must answer: 0xFF wherever the records wrote nothing.
  static TBytes Expected(uint32_t first, size_t size, uint32_t at, const TBytes& bytes) {
    TBytes e(size, 0xFF);
    // The index is the address less the start of the window: with at 0x20005 and first 0x20004,
    // four bytes land on 1 to 4, and 0 and 5 stay 0xFF. The bytes must fit the window.
    for (size_t i = 0; i < bytes.size(); ++i) e[at + i - first] = bytes[i];
    return e;
  }
};

TEST_F(FirmwareImage, WindowRunsFromTheLowestToTheHighestAddressAndCoversTheLoaderBytes) {
  struct Case {
    uint32_t at;
    size_t count;
    uint32_t first;
    size_t size;
  };
  // The loader bytes lie at 0x20004 to 0x20009. In the first case 0x2000 + 0x1E00A is 0x2000A, one
  // past the last of them; in the second the window starts at 0x20004 and ends with the data at
  // 0x30063.
  const Case cases[] = {
      {0x2000, 16, 0x2000, 0x1E00A},                     // reaches up to the loader bytes
      {0x30000, 100, 0x20004, 0x30000 + 100 - 0x20004},  // reaches down to them
      {0x20005, 4, 0x20004, 6},                          // inside them: the others stay 0xFF
      {0x10000, 0x20000, 0x10000, 0x20000},              // over them: as written
  };
  for (const Case& c : cases) {
    const TBytes bytes = Pattern(c.count, static_cast<uint8_t>(c.at));
    TBytes out;
    EXPECT_EQ(LoadFirmwareImage(Write(SRecords(bytes, c.at)), out), c.first) << std::hex << c.at;
    EXPECT_EQ(out.size(), c.size) << std::hex << c.at;
    EXPECT_TRUE(out == Expected(c.first, c.size, c.at, bytes)) << std::hex << c.at;
  }
}

TEST_F(FirmwareImage, HighAreaIsKeptApartAndNeverTransferred) {
  const TBytes low = Pattern(64, 1), high = Pattern(40, 99);
  TLines lines = SRecords(low, 0x20000);
  const std::string end = lines.back();
  lines.pop_back();
  for (const std::string& l : DataOf(SRecords(high, 0xFFB100))) lines.push_back(l);  // S2 records
  lines.push_back(end);
  const std::string path = Write(lines);

  TBytes out;
  EXPECT_EQ(LoadFirmwareImage(path, out), 0x20000u);
  // The data from 0x20000 to 0x2003F already covers the loader bytes, so the window gains no
  // filler and equals low.
  EXPECT_EQ(out, low);

  TFirmwareImage image;
  EXPECT_TRUE(image.LoadSRecordFile(path));
  EXPECT_EQ(image.HighAreaLowest(), 0xFFB100);
  // The highest address is inclusive: 40 bytes from 0xFFB100 end at 0xFFB127, and 64 from 0x20000
  // end at 0x2003F.
  EXPECT_EQ(image.HighAreaHighest(), 0xFFB127);
  EXPECT_EQ(image.Highest(), 0x2003F);

  // A high area alone leaves the image untouched.
  TFirmwareImage only;
  EXPECT_TRUE(only.LoadSRecordFile(Write(SRecords(high, 0xFFB100))));
  // With nothing written, the highest address is -1 and the lowest is the image size, so lowest
  // above highest means empty.
  EXPECT_EQ(only.Highest(), -1);
  EXPECT_EQ(only.Lowest(), static_cast<int32_t>(FirmwareImageSize));
}

TEST_F(FirmwareImage, DamagedLinesAreSkippedByTheReaderAndRefusedForTransfer) {
  const TBytes bytes = Pattern(48, 3);  // three records of 16 bytes at 0x1000, 0x1010, 0x1020
  const TLines good = SRecords(bytes, 0x1000);
  ASSERT_EQ(good.size(), 5u);  // header, three data records, end record
  const std::string second = good[2];

  struct Case {
    const char* name;
    std::string line;  // replaces the second data record (file line 3)
    const char* problem;
  };
  std::string countTooLarge = second;
  // Hexadecimal 13 counts 19 bytes: 2 of address, 16 of data and 1 checksum. With 14 the line is
  // one byte short, which is reported as a bad line, not as a checksum error.
  countTooLarge[3] = static_cast<char>(countTooLarge[3] + 1);  // "13" becomes "14"
  std::string wrongSum = second;
  wrongSum[10] = wrongSum[10] == '0' ? '1' : '0';
  std::string notHex = second;
  notHex[12] = 'G';
  std::string s4 = second;
  // The checksum does not cover the record type, so it still holds here and the type is the one
  // thing wrong.
  s4[1] = '4';
  const Case cases[] = {
      {"eight characters", second.substr(0, 8), "Not an S-record line\r\nLine 3"},
      {"count one too large", countTooLarge, "Bad S-record line\r\nLine 3"},
      {"one character too many", second.substr(0, second.size() - 1) + "0\r",
       "Bad S-record line\r\nLine 3"},
      {"checksum", wrongSum, "S-record checksum error\r\nLine 3"},
      {"not a hexadecimal digit", notHex, "Bad S-record line\r\nLine 3"},
      {"record type 4", s4, "Bad S-record line\r\nLine 3"},
  };
  for (const Case& c : cases) {
    TLines lines = good;
    lines[2] = c.line;
    const std::string path = Write(lines);

    TFirmwareImage image;
    EXPECT_FALSE(image.LoadSRecordFile(path)) << c.name;
    EXPECT_EQ(image.Problem(), c.problem) << c.name;
    EXPECT_TRUE(image.Written(0x1000) && image.Written(0x102F)) << c.name;  // the good lines
    EXPECT_FALSE(image.Written(0x1010)) << c.name;                          // the bad one skipped

    TBytes out;
    try {
      LoadFirmwareImage(path, out);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const EFirmwareImageError& e) {
      EXPECT_NE(e.Message.find(c.problem), std::string::npos) << c.name << ": " << e.Message;
      EXPECT_NE(e.Message.find(path), std::string::npos) << c.name;
    }
  }

  TLines unended = good;
  unended.pop_back();
  TFirmwareImage image;
  EXPECT_FALSE(image.LoadSRecordFile(Write(unended)));
  TBytes out;
  EXPECT_THROW(LoadFirmwareImage(Write(unended), out), EFirmwareImageError);
}

TEST_F(FirmwareImage, AddressOutsideBothAreasStopsTheReading) {
  TLines lines = SRecords(Pattern(16, 5), 0x2000);
  const std::string end = lines.back();
  lines.pop_back();  // lines 1, 2
  for (const std::string& l : DataOf(SRecords(Pattern(16, 6), 0x700000)))
    lines.push_back(l);  // line 3
  for (const std::string& l : DataOf(SRecords(Pattern(16, 7), 0x100)))
    lines.push_back(l);  // line 4
  lines.push_back(end);
  const std::string path = Write(lines);

  TFirmwareImage image;
  EXPECT_FALSE(image.LoadSRecordFile(path));
  EXPECT_EQ(image.Problem(), "[load_S_file_to_buf] Invalid address\r\nLine 3");
  EXPECT_TRUE(image.Written(0x2000));  // read before it
  EXPECT_FALSE(image.Written(0x100));  // never read

  TBytes out;
  try {
    LoadFirmwareImage(path, out);
    FAIL();
  } catch (const EFirmwareImageError& e) {
    EXPECT_NE(e.Message.find("[load_S_file_to_buf] Invalid address\r\nLine 3"), std::string::npos);
  }
}

}  // namespace
