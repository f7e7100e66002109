// The wizards that talk to the unit, against the simulated unit on a pseudo-terminal, under
// the fake clock, in a program folder holding the template and made-up firmware, base
// configuration and modem patch files (never a real unit's).
#pragma once

#include <QPushButton>

#include "OlvaGuiFixtures.h"
#include "dorn-sim/DornSim.h"
#include "olva/TransferFixtures.h"
#include "olva/model/OlvaPreferences.h"
#include "platform/Clock.h"

// The made-up files that come with the program.
struct TProgramFiles : TTransferTest {
  using TTransferTest::Pattern;
  using TTransferTest::SRecords;
};

class TUnitWizardTest : public TOlvaGuiTest {
 protected:
  void SetUp() override {
    TOlvaGuiTest::SetUp();
    // The word libraries the template's project speaks with.
    const std::string programData =
        plat::ExecutablePath().substr(0, plat::ExecutablePath().find_last_of('/'));
    for (const char* library : {"English Female.vlf", "English Male.vlf", "DoorBell.lib"})
      std::filesystem::create_symlink(programData + "/" + library, PathOf(library));
    WriteLines(FirmwareImageFileName, TProgramFiles::SRecords(0x20000, Firmware));
    WriteBytes(BaseConfigurationFileName, TByteBuffer(200, 0x00));
    WriteLines(ModemPatchStartFileName, {"PATCH-START-1", "PATCH-START-2"});
    WriteLines(ModemPatchFileName, {"S1130000A", "S1130010B", "S9030000FC"});
  }
  void TearDown() override {
    const TOlvaPreferences& p = OlvaPreferences();
    for (TBooleanPreference* b :
         {p.AlwaysTransferModemPatch, p.DontDetectDisconnect, p.AllowEditingDownloadPlan,
          p.ForceTransferOfCompleteAudioLibrary})
      b->Value = false;
    p.SerialCommunicationPort->SetValue("");
    p.SerialCommunicationSpeed->Value = 0;
    Drive = nullptr;
    Sim.reset();
    TOlvaGuiTest::TearDown();
  }

  // The unit on its pseudo-terminal, the port stored as the one used last.
  void StartUnit(const sim::TUnitOptions& options = CurrentFirmware(3)) {
    Sim.reset();
    Sim = std::make_unique<sim::TDornSim>(options);
    Sim->Start();
    OlvaPreferences().SerialCommunicationPort->SetValue(Sim->DevicePath());
  }
  // Firmware 6.3, build 0x00C0FFEE, back in its application as soon as it is reset.
  static sim::TUnitOptions CurrentFirmware(uint16_t minor) {
    sim::TUnitOptions o;
    o.BootMs = 0;
    o.LoaderMs = 0;
    o.FirmwareMajor = 6;
    o.FirmwareMinor = minor;
    o.FirmwareBuild = 0x00C0FFEE;
    return o;
  }
  std::vector<uint16_t> CodesReceived() const {
    std::vector<uint16_t> codes;
    for (const sim::TReceived& r : Sim->Received()) codes.push_back(r.Code);
    return codes;
  }
  size_t Count(uint16_t code) const {
    const std::vector<uint16_t> codes = CodesReceived();
    return static_cast<size_t>(std::count(codes.begin(), codes.end(), code));
  }
  static void Click(QPushButton* button) {
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    button->click();
  }
  // The texts shown in boxes that contain the text.
  bool WasShown(const std::string& text) const {
    for (const std::string& s : Shown)
      if (s.find(text) != std::string::npos) return true;
    return false;
  }

  const TByteBuffer Firmware = TProgramFiles::Pattern(64, 1);
  plat::TFakeClock Clock;
  plat::TScopedClock ClockScope{Clock};
  std::unique_ptr<sim::TDornSim> Sim;

 private:
  void WriteBytes(const std::string& name, const TByteBuffer& bytes) {
    std::ofstream(PathOf(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  void WriteLines(const std::string& name, const std::vector<std::string>& lines) {
    std::ofstream out(PathOf(name), std::ios::binary);
    for (const std::string& l : lines) out << l << "\r\n";
  }
};
