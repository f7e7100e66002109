/*
 * Compiles unit projects into UnitConfig.dat and compares the bytes with tables written by hand,
 * which pins down offsets, field widths and byte orders. A test changes the Unit of the base
 * fixture, Compile saves it under fixed checksums and time and reads the file back, and
 * ExpectLayout compares the slices a table names. The small byte builders at the top make those
 * expected slices. The project checks start from the passing project that MakeValid builds; a case
 * then changes it, and the failure message and the presence of the file are what counts.
 */
#include <filesystem>

#include "CompilerFixtures.h"
#include "kel_common/Kel_Files.h"
#include "olva/compiler/TdornConfigurationCompiler.h"
#include "platform/Environment.h"
#include "tagfacade/TZarnGroupReferenceAttribute.h"

namespace {

// 2023-07-14 02:57:46.7: every byte of the double differs, so a wrong pair order shows.
constexpr TDateTime CompileTime = 45123.123456789;

TByteArray Repeat(const TByteArray& bytes, size_t times) {
  TByteArray out;
  for (size_t i = 0; i < times; ++i) out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}
TByteArray Zeros(size_t n) { return TByteArray(n, 0); }
// The text's bytes followed by zeros up to the width.
TByteArray Text(const std::string& text, size_t width) {
  TByteArray out(text.begin(), text.end());
  // Resizing pads a short text but also cuts a long one without notice, so an expected text must
  // fit its width or the table loses its end.
  out.resize(width, 0);
  return out;
}
// Stands for fields left empty: in the details blocks an empty field still contributes its line
// end, so five empty fields give ten bytes.
std::string CrLf(size_t lines) {
  std::string text;
  for (size_t i = 0; i < lines; ++i) text += "\r\n";
  return text;
}
// Lengths are not checked here. A part that is one byte short shifts the parts behind it, and the
// comparison then fails from that point on.
TByteArray Join(std::initializer_list<TByteArray> parts) {
  TByteArray out;
  for (const TByteArray& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
// A phrase of 12 slots holding these word indices.
TByteArray Phrase12(const std::vector<uint16_t>& indices) { return PhraseBytes(12, indices); }

// One row of a layout table. The size of Bytes also decides how much of the file is compared, so
// bytes that no row covers go unchecked.
struct TExpected {
  size_t Offset;
  TByteArray Bytes;
  const char* What;
};

class ConfigurationCompilerTest : public TCompilerTest {
 public:
  // Runs once per case in the table of checks as well as once per test, so the words are made
  // afresh for the project of the moment. The numbers 35, 36 and 150 are the indices that reappear
  // in the compiled phrases and in the door bell setting.
  void SetUp() override {
    TCompilerTest::SetUp();
    Home = LibraryWord("home", 35, "home");
    Away = LibraryWord("away", 36, "away");
    Bell = LibraryWord("bell", 150, "door");
  }
  // UnitConfig.dat of the unit, with fixed checksums and compile time.
  TByteArray Compile() {
    TOwned<TdornConfigurationCompiler> compiler = MakeOwned<TdornConfigurationCompiler>();
    compiler->SetUnit(Unit);
    // The bytes of the three checksums all differ, so a swapped byte order or a mixed-up pair of
    // checksums shows: 0x11223344 has to appear as 44 33 22 11.
    compiler->AudioCRC = 0x11223344;
    compiler->MenuCRC = 0x55667788;
    compiler->TextCRC = 0x99AABBCC;
    compiler->CompileTime = CompileTime;
    // The unit, checksums and time have to be set before this call, because saving is what runs
    // the checks and writes the file. A failed check leaves through here, and the read below is
    // not reached.
    compiler->SaveToFile(File("UnitConfig.dat"));
    return Bytes("UnitConfig.dat");
  }
  void ExpectLayout(const TByteArray& file, const std::vector<TExpected>& table) {
    // A wrong size ends the comparison at once, which keeps the slices below from reaching past
    // the end of a short file. It leaves this method only; the calling test goes on.
    ASSERT_EQ(file.size(), 8394u);
    for (const TExpected& e : table)
      EXPECT_EQ(Hex(Slice(file, e.Offset, e.Bytes.size())), Hex(e.Bytes))
          << e.What << " at " << e.Offset;
  }
  // Two users and two devices that pass every check.
  void MakeValid() {
    User("1234", "5678");
    User("4321", "8765");
    TdornFirmwareDevice* first = Device(56, 7, {Home});
    // The first device reports its status and so needs the description it was given; without
    // status or control an empty description would pass too.
    first->ReportStatus->SetValue(true);
    Device(48, 9, {Away});
  }

  // Set again by SetUp, so code that runs TearDown and SetUp itself must take the words from here
  // afterwards and not keep earlier pointers.
  TdornFirmwareWord* Home = nullptr;
  TdornFirmwareWord* Away = nullptr;
  TdornFirmwareWord* Bell = nullptr;
};

// The reserved tail from offset 6160 on, which no setting changes but the door bell.
TByteArray ReservedTail(const TByteArray& doorBell) {
  // One reserved record: 2 + 12 + 2 + 48 + 4 + 24 = 92 bytes.
  TByteArray reserved92 = Join({{0xFF, 0xFF},
                                Zeros(12),
                                {0xFF, 0xFF},
                                TByteArray(48, 0xFF),
                                {0xFF, 0xFF, 0xFF, 0xFF},
                                Repeat({0x00, 0xFF}, 12)});
  // An EXPECT, since the ASSERT macros of GoogleTest return without a value and cannot be used in
  // a function that returns one.
  EXPECT_EQ(reserved92.size(), 92u);
  // The parts add up to 2 + 4 + 2 + 10 * 28 + 2 + 10 * 92 + 4 * 256 = 2234 bytes, which takes the
  // file from 6160 exactly to its end at 8394. An empty phrase of 12 slots takes 24 of the 28
  // bytes in a repeated record.
  return Join({Zeros(2), doorBell, Zeros(2), Repeat(Join({Zeros(4), Phrase12({})}), 10), Zeros(2),
               Repeat(reserved92, 10), Repeat({0x00, 0xFF, 0xFF, 0xFF}, 256)});
}

TEST_F(ConfigurationCompilerTest, ANewProjectGivesTheFullFileWithEmptyRecords) {
  // Fixed before compiling, because the file carries the version of the running program. The first
  // three parts, 3, 2 and 1, come out as 00 03 02 01 at offset 8.
  SetFixedFileVersion(plat::ExecutablePath(), {3, 2, 1, 0, 0});
  TByteArray file = Compile();
  // The rows join without a gap from offset 0 to 8394, so this table covers the whole file, and a
  // change of any field width has to be carried through the offsets behind it. The compile time is
  // a little-endian double with the two bytes of each pair exchanged: E7 A6 5B F3 63 08 E6 40
  // becomes A6 E7 F3 5B 08 63 40 E6.
  ExpectLayout(
      file,
      {
          {0, {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x06, 0x00, 0x01}, "marker, format, revision"},
          {8, {0x00, 0x03, 0x02, 0x01}, "program version"},
          {12,
           {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 0xCC, 0xBB, 0xAA, 0x99},
           "checksums, little-endian"},
          {24, {0xA6, 0xE7, 0xF3, 0x5B, 0x08, 0x63, 0x40, 0xE6}, "compile time, pairs swapped"},
          {32, Zeros(12 + 32), "project names"},
          {76, Text(CrLf(5), 256), "project details"},
          {332, Zeros(32), "reference"},
          {364, Text(CrLf(12), 256), "installer details"},
          {620, Join({Zeros(2), {0, 0, 0, 1, 0, 0, 0, 6}, Zeros(64)}), "modem patch"},
          {694, {0x36, 0x30, 0x20, 0x00, 150, 0, 2, 9}, "threshold 600, gain, rings"},
          {702, {0, 0, 0, 1}, "counts"},
          {706, Zeros(176 + 1856 + 160), "users, devices, reserved"},
          {2898, {0, 0}, "zone count"},
          {2900, Repeat(Join({Zeros(4), Phrase12({})}), 34), "events without messages"},
          {3852, Zeros(2080 + 10), "zones, application table"},
          {5942, {0, 0, 60, 0xFF, 0xFF, 0}, "mode and rings"},
          {5948, {0xFF, 0, 0xFF, 0, 0, 0}, "mode change"},
          {5954, Join({{0, 0, 0, 0}, Zeros(132)}), "notifications"},
          {6090, Join({{1, 0, 0, 0}, Zeros(6), Zeros(2), Zeros(10 + 6 + 16 + 22)}),
           "translation, access and diversion codes"},
          {6156, {0, 5, 1, 15}, "dial mode and time-outs"},
          {6160, ReservedTail({0xFF, 0xFF, 0xFF, 0xFF}), "door bell and reserved"},
      });
}

TEST_F(ConfigurationCompilerTest, EverySettingLandsAtItsOffset) {
  TdornFirmwareConfiguration* configuration = Unit->GetConfigurationSettings();
  configuration->ZarnProjectName->SetAsString("HOMEPROJ");
  configuration->ConfigurationProjectName->SetAsString("Villa");
  TdornProjectDetails* details = Unit->GetProjectDetails();
  // Each detail takes a line in a fixed order, with the notes last. The detail between location
  // and architect is left unset here and shows as an empty line, and the line break inside the
  // notes is kept as it is.
  details->Location->SetAsString("Hill");
  details->Architect->SetAsString("A");
  details->Owner->SetAsString("O");
  details->Notes->SetAsString("n1\r\nn2");
  details->Reference->SetAsString("R-7");
  TdornInstaller* installer = Unit->GetInstaller();
  // A new installer starts with the stored defaults. Clearing the fields makes sure that the name
  // on the first line and the web site on the last have ten empty lines between them.
  for (TStringAttribute* field : installer->Fields) field->SetAsString("");
  installer->InstallerName->SetAsString("Ann");
  installer->WebSite->SetAsString("w.x");
  TdornFirmwareModem* modem = Unit->GetModemSettings();
  modem->CountryCode->SetAsString("ZZ");
  // Three characters of different UTF-8 length, which become the three bytes 70 80 FC in the file.
  modem->PatchInfo->SetAsString("p\u20AC\u00FC");
  modem->VoiceGain->SetValue(100);
  // Written as text in tens: 1200 gives "120" and a zero byte, while the 600 of a new project
  // gives "60", a space and a zero byte.
  modem->Threshold->SetValue(1200);
  modem->SupportBlindDialling->SetValue(true);

  // A user record has 22 bytes: ten for the ID, ten for the passcode and two for the profile, low
  // byte first, so upControl gives 1, 0 and upSuper 2, 0.
  User("1234", "5678")->Profile->SetValue(upControl);
  User("12345678", "0000")->Profile->SetValue(upSuper);

  TdornFirmwareDevice* first = Device(56, 7, {Home});
  first->ReportStatus->SetValue(true);
  first->AllowControl->SetValue(true);
  // The three notify modes get different values, so exchanged fields show: the record holds 3, 1,
  // 2 for announcement, group 1 and group 2, followed by 2 for the level style.
  first->AnnounceMode->SetValue(nmHomeAndAway);
  first->Group1Mode->SetValue(nmHomeOnly);
  first->Group2Mode->SetValue(nmAwayOnly);
  first->LevelReportStyle->SetValue(rsValue);
  Say(first->NotifyMessage, {Away, Home});
  TdornFirmwareDevice* second = Device(48, 9, {Away});
  // A description of 14 words keeps its first 11.
  for (int i = 0; i < 13; ++i) second->Description->Add(Home);

  TdornFirmwareSecurityZone* zone = Unit->SecurityZones->AddItem();
  zone->ZoneNumber->SetValue(3);
  Say(zone->Description, {Home, Away});

  // Record i comes from the first event of index i; an index without event is empty.
  TdornFirmwareSecurityEvent* five = Unit->SecurityEvents->Item(5);
  five->AnnounceMode->SetValue(nmHomeOnly);
  Say(five->Message, {Home});
  // Appended behind the existing events with the same index 5. Its nmAwayOnly must not reach the
  // file: record 5 starts with 1, the nmHomeOnly of the earlier event.
  TdornFirmwareSecurityEvent* later = Unit->SecurityEvents->AddItem();
  later->SecurityIndex->SetValue(5);
  later->AnnounceMode->SetValue(nmAwayOnly);
  TdornFirmwareSecurityEvent* seven = Unit->SecurityEvents->Item(7);
  seven->AnnounceMode->SetValue(nmHomeAndAway);
  // Leaves record 7 without an event. Index 40 itself lies beyond the 34 records, numbered 0 to
  // 33, so this event is not written at another place either.
  seven->SecurityIndex->SetValue(40);

  Unit->Mode->SetValue(umAway);
  Unit->RingAnswerType->SetValue(atOnSecondDialIn);
  Unit->MultipleRingTimeDelay->SetValue(90);
  // Answering is switched on for home mode but not for away mode. Both ring counts are 3, yet the
  // file holds 3 for home and 0xFF for away.
  Unit->EnableAnswerHomeMode->SetValue(true);
  Unit->RingsHome->SetValue(3);
  Unit->RingsAway->SetValue(3);
  Unit->LinkToSecurityForModeSwitch->SetValue(true);
  // Devices are written as their position in the list: 1 for the second device here and 0 for the
  // first one below. A setting without a device gives 0xFF, as in a new project.
  Unit->GetGotoHomeModeSettings()->Device->SetObject(second);
  Unit->GetGotoHomeModeSettings()->Level->SetValue(200);
  Unit->UseHomeModeEvent->SetValue(true);
  // The away event stays switched off, yet its device is still written; the flag bytes 0, 1 tell
  // which of the two changes is in use.
  Unit->GetGotoAwayModeSettings()->Device->SetObject(first);

  TdornFirmwareNotificationAttempt* notification = Unit->GetNotificationSettings();
  notification->Count->SetValue(3);
  notification->RetryDelay->SetValue(5);
  notification->CompleteFailureDelay->SetValue(60);
  notification->Mode->SetValue(nsHangUp);
  // The first number is left empty, so "111" and "222" move up into the first two of the three
  // slots, 22 bytes each. The second group starts after 66 bytes whether or not the first is full.
  Unit->GetNotificationGroup1()->Phone2->SetAsString("111");
  Unit->GetNotificationGroup1()->Phone3->SetAsString("222");
  Unit->GetNotificationGroup2()->Phone1->SetAsString("9");

  Unit->NumericTranslationMode->SetValue(tmValue);
  Unit->UseSecuritySystemIntegration->SetValue(true);
  Unit->CheckForAccessCode->SetValue(true);
  Unit->AccessCodeEscapeSequence->SetAsString("12#*");
  Unit->DiversionSetCodeStart->SetAsString("*21*");
  Unit->DiversionSetCodeEnd->SetAsString("#");
  Unit->DiversionClearCode->SetAsString("#21#");
  Unit->DiversionNumber->SetAsString("0123456789");
  Unit->DialMode->SetValue(dmTone);
  // The dial number time-out below has to stay under this value, or the project fails its checks
  // and no file is written; 19 against 20 is the closest pair that passes.
  Unit->DTMFTimeout->SetValue(20);
  Unit->DialNumberTimeout->SetValue(19);
  Unit->PromptResponseTimeout->SetValue(40);

  // Puts the group into the bus project before the door bell refers to it. For a device, a group
  // the bus project lacks counts as no group at all.
  Group("N254,A56,G3");
  Unit->DoorBellGroup->SetAddresses(254, 56, 3);
  Unit->DoorBellWord->SetObject(Bell);

  // Covers the areas the settings above reach and leaves out the header, which the test of a new
  // project compares. The two devices use applications 56 and 48, listed in that order, which is
  // why the third count is 2.
  ExpectLayout(
      Compile(),
      {
          {32, Join({Text("HOMEPROJ", 12), Text("Villa", 32)}), "project names"},
          {76, Text("Hill\r\n\r\nA\r\nO\r\nn1\r\nn2\r\n", 256), "project details"},
          {332, Text("R-7", 32), "reference"},
          {364, Text("Ann\r\n" + CrLf(10) + "w.x\r\n", 256), "installer details"},
          {620, Join({{'Z', 'Z', 0, 0, 0, 1, 0, 0, 0, 6}, Text("p\x80\xFC", 64)}), "modem patch"},
          {694, {'1', '2', '0', 0, 100, 1, 2, 9}, "threshold 1200, gain, blind dialling, rings"},
          {702, {2, 2, 2, 1}, "counts: users, devices, applications"},
          {706,
           Join({Text("1234", 10),
                 Text("5678", 10),
                 {1, 0},
                 Text("12345678", 10),
                 Text("0000", 10),
                 {2, 0},
                 Zeros(6 * 22)}),
           "user records"},
          {882,
           Join({{0, 56, 7, 1, 1, 3, 1, 2, 2, 0},
                 Phrase12({35}),
                 Phrase12({36, 35}),
                 {0, 48, 9, 0, 0, 0, 0, 0, 1, 0},
                 Phrase12({36, 35, 35, 35, 35, 35, 35, 35, 35, 35, 35}),
                 Phrase12({}),
                 Zeros(30 * 58)}),
           "device records"},
          {2898, {1, 0}, "zone count"},
          {2900 + 5 * 28, Join({{1, 0, 0, 0}, Phrase12({35})}), "event 5, the first of index 5"},
          {2900 + 7 * 28, Join({Zeros(4), Phrase12({})}), "event 7, which no event has"},
          {3852, Join({{3, 0}, Phrase12({35, 36}), Zeros(79 * 26)}), "zone records"},
          {5932, Join({{56, 48}, Zeros(8)}), "applications in order of first use"},
          {5942, {1, 1, 90, 3, 0xFF, 1}, "mode and rings"},
          {5948, {1, 200, 0, 0, 0, 1}, "mode change: device positions, levels, flags"},
          {5954,
           Join({{3, 5, 60, 2},
                 Text("111", 22),
                 Text("222", 22),
                 Zeros(22),
                 Text("9", 22),
                 Zeros(44)}),
           "notifications, numbers moved up over empty ones"},
          {6090,
           Join({{2, 1, 1, 0},
                 Text("12#*", 6),
                 Zeros(2),
                 Text("*21*", 10),
                 Text("#", 6),
                 Text("#21#", 16),
                 Text("0123456789", 22)}),
           "translation, access and diversion codes"},
          {6156, {1, 20, 19, 40}, "dial mode and time-outs"},
          {6160, ReservedTail({56, 3, 0x00, 150}), "door bell and reserved"},
      });
}

TEST_F(ConfigurationCompilerTest, TextsReachTheUnitInWindows1252) {
  TdornInstaller* installer = Unit->GetInstaller();
  for (TStringAttribute* field : installer->Fields) field->SetAsString("");
  installer->InstallerName->SetAsString("5\u20AC Zo\u00EB");
  // Three bytes per character in UTF-8 but one in the file: 92, 96 and 85. The field widths
  // therefore count characters of the unit's code page, not bytes of the project text.
  installer->Company->SetAsString("\u2019\u2013\u2026");
  // Only a character that Windows-1252 lacks becomes "?".
  installer->Address->SetAsString("\u03A9\u4E2D");
  Unit->GetConfigurationSettings()->ConfigurationProjectName->SetAsString("Caf\u00E9 \u0152");
  ExpectLayout(
      Compile(),
      {
          {32 + 12, Text("Caf\xE9 \x8C", 32), "project name"},
          {364,
           Text(std::string("5\x80 Zo\xEB\r\n") + "\x92\x96\x85\r\n" + "??\r\n" + CrLf(9), 256),
           "installer details"},
      });
}

// Each case rebuilds the project, applies its change and compares the message. Limits are tested
// from both sides, with the largest value that passes and the smallest that fails, and some cases
// break two rules to fix which check comes first.
TEST_F(ConfigurationCompilerTest, EachCheckStopsTheCompileWithItsMessage) {
  struct TCase {
    const char* Name;
    // Takes the fixture as a parameter because the table is built before the loop replaces the
    // project; a captured Unit or word would belong to the project before.
    std::function<void(ConfigurationCompilerTest&)> Change;
    std::string Failure;  // empty: the project passes
  };
  const std::vector<TCase> cases = {
      {"valid", [](auto&) {}, ""},
      {"project details of 255 characters",
       [](auto& t) {
         // The line ends count: 100 + 100 + 45 characters and five line ends of two bytes make
         // 255, one less than the 256 bytes of the field.
         t.Unit->GetProjectDetails()->Location->SetAsString(std::string(100, 'l'));
         t.Unit->GetProjectDetails()->Owner->SetAsString(std::string(100, 'o'));
         t.Unit->GetProjectDetails()->Notes->SetAsString(std::string(45, 'n'));
       },
       ""},
      {"project details of 256 characters",
       [](auto& t) {
         t.Unit->GetProjectDetails()->Location->SetAsString(std::string(100, 'l'));
         t.Unit->GetProjectDetails()->Owner->SetAsString(std::string(100, 'o'));
         // One character more gives 256, which would fill the field and leave no zero behind the
         // text.
         t.Unit->GetProjectDetails()->Notes->SetAsString(std::string(46, 'n'));
       },
       "Project details too long."},
      {"installer details of 255 characters",
       [](auto& t) {
         // With twelve line ends the sum is 100 + 100 + 31 + 24 = 255.
         t.Unit->GetInstaller()->InstallerName->SetAsString(std::string(100, 'i'));
         t.Unit->GetInstaller()->Company->SetAsString(std::string(100, 'c'));
         t.Unit->GetInstaller()->Email->SetAsString(std::string(31, 'e'));
       },
       ""},
      {"installer details of 256 characters",
       [](auto& t) {
         t.Unit->GetInstaller()->InstallerName->SetAsString(std::string(100, 'i'));
         t.Unit->GetInstaller()->Company->SetAsString(std::string(100, 'c'));
         t.Unit->GetInstaller()->Email->SetAsString(std::string(32, 'e'));
       },
       "Installer details too long."},
      {"duplicated user ID, checked before the passcode", [](auto& t) { t.User("1234", "1"); },
       "User ID 1234 has been duplicated. ID's must be unique"},
      {"passcode of 3 characters", [](auto& t) { t.User("77", "123"); },
       "User 77's passcode must be between 4 and 8 characters in length"},
      {"description repeated in other letter case",
       [](auto& t) { t.Device(56, 8, {t.LibraryWord("HOME", 37, "home")}); },
       "Device 2 uses the same description as Device 0"},
      {"empty description without status or control", [](auto& t) { t.Device(56, 8, {}); }, ""},
      {"empty description with control",
       [](auto& t) { t.Device(56, 8, {})->AllowControl->SetValue(true); },
       "Device 2 does not have a description"},
      {"no group", [](auto& t) { t.Unit->Devices->AddItem(); }, "Device 2 has no Zarn group set"},
      {"a group the bus project does not have",
       [](auto& t) { t.Unit->Devices->AddItem()->Group->SetAddresses(254, 56, 99); },
       "Device 2 has no Zarn group set"},
      {"the unused group", [](auto& t) { t.Device(56, 255, {}); },
       "Device 2 is configured to use the \"Unused\" group. This is not allowed."},
      {"a group already in use", [](auto& t) { t.Device(56, 7, {}); },
       "Device 2 uses a group already in use by another device"},
      {"the same group address in another application", [](auto& t) { t.Device(57, 7, {}); }, ""},
      {"ten applications",
       [](auto& t) {
         // Applications 1 to 8 join the 56 and 48 of the valid project, which makes ten.
         for (int a = 1; a <= 8; ++a) t.Device(a, 1, {});
       },
       ""},
      {"eleven applications",
       [](auto& t) {
         for (int a = 1; a <= 9; ++a) t.Device(a, 1, {});
       },
       "Number of used Zarn Applications exceeds 10."},
      {"eight users, the unit's slots",
       [](auto& t) {
         // Starts at 3 because the valid project already has two users; six more fill the eight
         // slots.
         for (int i = 3; i <= 8; ++i) t.User(std::to_string(i), "1111");
       },
       ""},
      {"nine users, checked before any user",
       [](auto& t) {
         // The ninth user also has a passcode that is too short. The message about the number of
         // users shows that the count is tested before the single users.
         for (int i = 3; i <= 9; ++i) t.User(std::to_string(i), i < 9 ? "1111" : "1");
       },
       "Number of users exceeds 8."},
      {"thirty-two devices",
       [](auto& t) {
         // One application with a different group for each device, so neither the limit of ten
         // applications nor the check for groups in use gets in the way of the 2 + 30 devices.
         for (int i = 0; i < 30; ++i) t.Device(57, i, {});
       },
       ""},
      {"thirty-three devices",
       [](auto& t) {
         for (int i = 0; i < 31; ++i) t.Device(57, i, {});
       },
       "Number of devices exceeds 32."},
      {"eighty zones",
       [](auto& t) {
         // The valid project has no zones, so these 80 are the whole list.
         for (int i = 0; i < 80; ++i) t.Unit->SecurityZones->AddItem();
       },
       ""},
      {"eighty-one zones",
       [](auto& t) {
         for (int i = 0; i < 81; ++i) t.Unit->SecurityZones->AddItem();
       },
       "Number of security zones exceeds 80."},
      {"zone number 255",
       [](auto& t) { t.Unit->SecurityZones->AddItem()->ZoneNumber->SetValue(255); }, ""},
      {"zone number 300 of an older project file",
       [](auto& t) { t.Unit->SecurityZones->AddItem()->ZoneNumber->SetXMLValue("300"); },
       "Security Zone Number 300 must be between 0 and 255"},
      {"goto away mode without device", [](auto& t) { t.Unit->UseAwayModeEvent->SetValue(true); },
       "You have selected to use the \"Goto away mode\" option, but have not selected a device."},
      {"goto home mode without device", [](auto& t) { t.Unit->UseHomeModeEvent->SetValue(true); },
       "You have selected to use the \"Goto home mode\" option, but have not selected a device."},
      {"the same device and level for both modes",
       [](auto& t) {
         for (TdornFirmwareDeviceLevel* level :
              {t.Unit->GetGotoHomeModeSettings(), t.Unit->GetGotoAwayModeSettings()}) {
           // The device is set as well, because a switched-on mode change without one would give a
           // different message.
           level->Device->SetObject(t.Unit->Devices->Item(1));
           level->Level->SetValue(100);
         }
         // The checks of the mode changes depend on these switches: the valid project has no
         // device for either mode and passes with both off.
         t.Unit->UseAwayModeEvent->SetValue(true);
         t.Unit->UseHomeModeEvent->SetValue(true);
       },
       "Cannot use the same device and level for goto home and goto away mode change."},
      {"the same device at two levels",
       [](auto& t) {
         t.Unit->GetGotoHomeModeSettings()->Device->SetObject(t.Unit->Devices->Item(1));
         t.Unit->GetGotoAwayModeSettings()->Device->SetObject(t.Unit->Devices->Item(1));
         // The home level keeps its initial 0, so the two settings differ by the level alone.
         t.Unit->GetGotoAwayModeSettings()->Level->SetValue(1);
         t.Unit->UseAwayModeEvent->SetValue(true);
         t.Unit->UseHomeModeEvent->SetValue(true);
       },
       ""},
      {"dial number time-out equal to the access code time-out",
       [](auto& t) {
         t.Unit->DTMFTimeout->SetValue(20);
         t.Unit->DialNumberTimeout->SetValue(20);
       },
       "The paramter \"Dial Number Timeout\", currently 20, must be less than the parameter "
       "\"Wait for Access Code Timeout\", which is currently 20"},
      {"dial number time-out one less",
       [](auto& t) {
         t.Unit->DTMFTimeout->SetValue(20);
         t.Unit->DialNumberTimeout->SetValue(19);
       },
       ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // GoogleTest has already run SetUp once for the test. Tearing down first keeps the calls
    // paired, and the last project is torn down by GoogleTest itself.
    TearDown();
    SetUp();
    MakeValid();
    c.Change(*this);
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before the compile starts.
    std::ofstream(File("UnitConfig.dat")) << "previous";
    // An empty text means that the compile went through, which is how the passing cases are
    // written in the table.
    EXPECT_EQ(CompileFailure([&] { Compile(); }), c.Failure);
    // A failed compile leaves no UnitConfig.dat a transfer could send, not even the previous one.
    EXPECT_EQ(std::filesystem::exists(File("UnitConfig.dat")), c.Failure.empty());
  }
}

// Looks at the last record of each list, where an error in a limit or a record size would show
// first.
TEST_F(ConfigurationCompilerTest, EverySlotFilledIsCountedAndWritten) {
  for (int i = 1; i <= 8; ++i) User(std::to_string(i), "1111");
  for (int i = 0; i < 32; ++i) Device(56, i, {});
  // Numbers run from 1, so the last zone holds 80 and cannot be mistaken for an unused record of
  // zeros.
  for (int i = 0; i < 80; ++i) Unit->SecurityZones->AddItem()->ZoneNumber->SetValue(i + 1);
  TByteArray file = Compile();
  EXPECT_EQ(Hex(Slice(file, 702, 2)), Hex({8, 32}));
  EXPECT_EQ(Hex(Slice(file, 2898, 1)), Hex({80}));
  EXPECT_EQ(Hex(Slice(file, 706 + 7 * 22, 22)),
            Hex(Join({Text("8", 10), Text("1111", 10), {0, 0}})));
  // Position 31 starts at 882 + 31 * 58 = 2680 and ends at 2738, right where the reserved bytes in
  // front of the zone count begin.
  EXPECT_EQ(Hex(Slice(file, 882 + 31 * 58, 3)), Hex({0, 56, 31}));
  EXPECT_EQ(Hex(Slice(file, 3852 + 79 * 26, 2)), Hex({80, 0}));
}

}  // namespace
