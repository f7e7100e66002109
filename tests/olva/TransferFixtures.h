// The transfer engine against the simulated unit on a pseudo-terminal, under the fake clock,
// with the window messages it posts and a program folder of its own for the files it sends.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PromptAnswer.h"
#include "dorn-sim/DornSim.h"
#include "support/KeyStoreFolder.h"
#include "olva/comms/Kel_CommsMessages.h"
#include "olva/transfer/Kel_FirmwareDownload.h"
#include "platform/Clock.h"

// A configuration record as the compiler writes it, with texts that need the conversion from
// the unit's single-byte characters.
inline TByteBuffer MakeRecord() {
  TByteBuffer r(ConfigurationRecordSize + 120, 0x00);
  const auto put = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), r.begin() + static_cast<std::ptrdiff_t>(at));
  };
  const auto text = [&](size_t at, const std::string& s) {
    std::copy(s.begin(), s.end(), r.begin() + at);
  };
  put(0, {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x06, 0x00, 0x01, 0x00, 0x02, 0x07, 0x09});
  put(12,
      {0x78, 0x56, 0x34, 0x12, 0x01, 0x00, 0x00, 0x80, 0xEF, 0xBE, 0xAD, 0xDE});  // little-endian
  // 45356.5 (5 March 2024, noon) as the little-endian double 00 00 00 00 90 25 E6 40, pairs swapped
  put(24, {0x00, 0x00, 0x00, 0x00, 0x25, 0x90, 0x40, 0xE6});
  text(32, "Haus");
  text(44, std::string("Caf\xE9 \x80 ") + "Nord");
  text(76, "Level 3\r\nNotes\r\n");
  text(332, "REF-7");
  text(364, "Ana\r\n");
  put(622, {0xAB, 0xCD, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06});
  return r;
}

// The details MakeRecord wrote, as read back.
inline void ExpectMadeRecord(const TConfigurationRecordDetails& r) {
  EXPECT_EQ(r.Marker, ConfigurationRecordMarker);
  EXPECT_EQ(r.Format, 6);
  EXPECT_EQ(r.FormatRevision, 1);
  EXPECT_EQ(r.AudioCRC, 0x12345678u);
  EXPECT_EQ(r.MenuCRC, 0x80000001u);
  EXPECT_EQ(r.TextCRC, 0xDEADBEEFu);
  EXPECT_DOUBLE_EQ(r.TransferTime, 45356.5);
  EXPECT_EQ(r.ZarnProjectName, "Haus");
  EXPECT_EQ(r.ConfigurationProjectName, "Caf\u00e9 \u20ac Nord");
  EXPECT_EQ(r.ProjectDetails, "Level 3\r\nNotes\r\n");
  EXPECT_EQ(r.Reference, "REF-7");
  EXPECT_EQ(r.InstallerDetails, "Ana\r\n");
  EXPECT_EQ(r.PatchVersionMajor, 1);  // the low half of the u32
  EXPECT_EQ(r.PatchVersionMinor, 6);
}

struct TPosted {
  uint32_t Msg;
  plat::WPARAM W;
  plat::LPARAM L;
  std::string Caption;  // the plan's caption when the message arrived
  int PlanPercent;
};

class TTransferTest : public TKeyStoreFolderTest {
 protected:
  void SetUp() override {
    TKeyStoreFolderTest::SetUp();
    Window = plat::RegisterTarget([this](const plat::TMessage& m) {
      Posted.push_back({m.Msg, m.WParam, m.LParam, Engine->PlanCaption(), Engine->PlanPercent()});
    });
    SetTransferWindow(Window);
    Engine = MakeOwned<TdornFirmwareDownloader>();
    Engine->Port().ShortTimeoutMs = PromptAnswerMs;
    Engine->ProgramFolder = Dir + "/";
  }
  void TearDown() override {
    Engine.reset();
    Unit.reset();
    SetTransferWindow(0);
    plat::UnregisterTarget(Window);
    TKeyStoreFolderTest::TearDown();
  }

  // A unit that is back in its application as soon as it is reset.
  static sim::TUnitOptions FastBoot() {
    sim::TUnitOptions o;
    o.BootMs = 0;
    o.LoaderMs = 0;
    return o;
  }
  // The firmware this program's transfer is made for: 6.3, build 0x00C0FFEE.
  static sim::TUnitOptions CurrentFirmware() {
    sim::TUnitOptions o = FastBoot();
    o.FirmwareMajor = 6;
    o.FirmwareMinor = 3;
    o.FirmwareBuild = 0x00C0FFEE;
    return o;
  }
  void StartUnit(const sim::TUnitOptions& options = FastBoot()) {
    Unit = std::make_unique<sim::TDornSim>(options);
    Unit->Start();
    Engine->PortSettings.SetPortName(Unit->DevicePath());
    Engine->SetConnected(true);
  }
  TProtocol* Protocol() { return &Engine->Protocol(); }

  void WriteFile(const std::string& name, const TByteBuffer& bytes) {
    std::ofstream(Dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  void WriteLines(const std::string& name, const std::vector<std::string>& lines) {
    std::ofstream out(Dir + "/" + name, std::ios::binary);
    for (const std::string& l : lines) out << l << "\r\n";
  }
  static TByteBuffer Pattern(size_t n, uint8_t seed) {
    TByteBuffer b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + 7 * i + i / 251);
    return b;
  }
  // S2 records of 32 bytes from the address, and an end record.
  static std::vector<std::string> SRecords(uint32_t address, const TByteBuffer& bytes) {
    std::vector<std::string> lines;
    char hex[3];
    for (size_t at = 0; at < bytes.size(); at += 32) {
      const size_t n = std::min<size_t>(32, bytes.size() - at);
      const uint32_t a = address + static_cast<uint32_t>(at);
      TByteBuffer rec = {static_cast<uint8_t>(n + 4), uint8_t(a >> 16), uint8_t(a >> 8),
                         uint8_t(a)};
      rec.insert(rec.end(), bytes.begin() + at, bytes.begin() + at + n);
      unsigned sum = 0;
      for (uint8_t b : rec) sum += b;
      rec.push_back(static_cast<uint8_t>(~sum));
      std::string line = "S2";
      for (uint8_t b : rec) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
      }
      lines.push_back(line);
    }
    lines.push_back("S804000000FB");
    return lines;
  }

  // The codes the unit took off the line, with runs written as "CODE*n".
  std::string CodeRuns() const {
    std::string out;
    const std::vector<sim::TReceived> got = Unit->Received();
    for (size_t i = 0; i < got.size();) {
      size_t j = i;
      while (j < got.size() && got[j].Code == got[i].Code) ++j;
      char text[16];
      std::snprintf(text, sizeof text, j - i > 1 ? "%04X*%zu" : "%04X", got[i].Code, j - i);
      if (!out.empty()) out += ' ';
      out += text;
      i = j;
    }
    return out;
  }
  std::vector<sim::TReceived> ReceivedWith(uint16_t code) const {
    std::vector<sim::TReceived> out;
    for (const sim::TReceived& r : Unit->Received())
      if (r.Code == code) out.push_back(r);
    return out;
  }
  // The percents posted for one progress id, in order.
  std::vector<plat::LPARAM> Progress(int id) const {
    std::vector<plat::LPARAM> out;
    for (const TPosted& p : Posted)
      if (p.Msg == WM_DORN_PROGRESS && p.W == static_cast<plat::WPARAM>(id)) out.push_back(p.L);
    return out;
  }
  std::vector<const TPosted*> Messages(uint32_t msg) const {
    std::vector<const TPosted*> out;
    for (const TPosted& p : Posted)
      if (p.Msg == msg) out.push_back(&p);
    return out;
  }

  plat::TFakeClock Clock;
  plat::TScopedClock ClockScope{Clock};
  plat::HWND Window = 0;
  std::vector<TPosted> Posted;
  std::unique_ptr<sim::TDornSim> Unit;
  TOwned<TdornFirmwareDownloader> Engine;
};
