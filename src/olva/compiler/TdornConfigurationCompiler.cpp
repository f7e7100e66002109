/*
 * Builds the whole configuration image in memory, section after section at fixed positions, and
 * hands it to the file in one step at the end. The driver sets the unit and the three checksums
 * first, and the words must already have their numbers, because the phrases written here store
 * them. The list of applications is gathered before anything is written, since its length goes out
 * ahead of the devices it comes from. Checks sit beside the fields they guard and raise in
 * mid-build, which leaves a partial stream in memory but no new file. Unused slots are padded to
 * full length, and size assertions between sections catch a layout that has shifted.
 */
#include "olva/compiler/TdornConfigurationCompiler.h"

#include <unordered_map>
#include <unordered_set>

#include "kel_common/Kel_CharClass.h"
#include "kel_common/rsFileVersion.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "platform/CaseFold.h"
#include "tagfacade/TZarnGroupReferenceAttribute.h"
#include "tagfacade/TagOid.h"

namespace {

constexpr int UserSlots = 8;
constexpr int UserRecordSize = 22;
constexpr int DeviceSlots = 32;
// The record sizes serve to pad the unused slots, so each must equal what its writer emits for one
// record. A phrase of 12 slots takes 24 bytes, two for each slot. A device record is 10 single
// bytes and two phrases, 10 + 24 + 24 = 58, and a zone record is 2 single bytes and one phrase, 2
// + 24 = 26.
constexpr int DeviceRecordSize = 58;
constexpr int ZoneSlots = 80;
constexpr int ZoneRecordSize = 26;
constexpr int PhraseSlots = 12;
constexpr size_t MaxApplications = 10;
constexpr size_t TextBlockSize = 256;

// The bus group the attribute refers to, found without binding it.
TKeshObject* GroupOf(TZarnGroupReferenceAttribute* attribute) {
  return PeekReference(attribute->GetGroupReference()->GetReference());
}

// A facade group is named by its tag-database OID ("N254,A56,G7"), which holds the number of
// its application and its own address.
struct TGroupNumbers {
  // 255 in both fields stands for an object whose OID does not name a group. WriteDevices refuses
  // address 255, so such a group fails the compile there.
  int32_t Application = 255;
  int32_t Address = 255;
};
// For "N254,A56,G7" this gives application 56 and address 7. An OID of another kind, or one that
// cannot be parsed, gives the defaults 255 and 255 and raises nothing, so the caller has to check.
TGroupNumbers NumbersOf(TKeshObject* group) {
  TTagOidNumbers numbers;
  if (ParseOidNumbers(group->GetOIDText(), numbers) != tokGroup) return {};
  return {numbers.Application, numbers.Group};
}

// The texts, each followed by CR LF; a joined text beyond 255 characters fails with the
// message.
std::string DetailsBlock(std::initializer_list<TStringAttribute*> lines,
                         const std::string& tooLong) {
  std::string text;
  // An empty attribute still adds its CR LF, so each text keeps its line number in the block. The
  // line ends count towards the limit: the five project lines use 10 of the 255 characters and
  // leave 245 for text, the twelve installer lines use 24 and leave 231.
  for (TStringAttribute* line : lines) text += line->GetAsString() + "\r\n";
  if (kel::CharCount(text) > TextBlockSize - 1) RaiseCompilerError(tooLong);
  return text;
}

// The unit has a fixed number of records for each kind; the count byte must not promise
// more than are written.
void CheckSlots(int count, int slots, const std::string& what) {
  // The writers pad with (slots - count) * record size, cast to size_t. Without this check a count
  // above the slots would make that negative and the cast would turn it into an enormous length.
  if (count > slots)
    RaiseCompilerError("Number of " + what + " exceeds " + std::to_string(slots) + ".");
}

std::string DeviceText(TdornFirmwareDevice* device) {
  return std::to_string(device->Number->GetValue());
}

}  // namespace

void TdornConfigurationCompiler::SaveToFile(const std::string& fileName) {
  KEL_ASSERT(Unit, "No unit to compile");
  DeleteExisting(fileName);
  // Must come before the count bytes below, which include the number of applications. The table
  // itself follows much later, in WriteApplicationTable.
  CollectApplications();
  Stream.clear();
  Stream.reserve(UnitConfigFileSize);
  WriteHeader();
  WriteModem();
  // These counts go into the stream before WriteUsers, WriteDevices and WriteApplicationTable
  // check them against their limits. That order is harmless because a failed check leaves this
  // method before SaveBytes.
  WriteByte(Unit->Users->GetCount());
  WriteByte(Unit->Devices->GetCount());
  WriteByte(static_cast<int32_t>(Applications.size()));
  WriteByte(1);
  WriteUsers();
  WriteDevices();
  WriteRepeatedByte(0, 160);
  // The zones are checked here, ahead of their count byte, and WriteSecurityZones relies on it: it
  // computes its padding without a check of its own.
  CheckSlots(Unit->SecurityZones->GetCount(), ZoneSlots, "security zones");
  WriteByte(Unit->SecurityZones->GetCount());
  WriteByte(0);
  WriteSecurityEvents();
  WriteSecurityZones();
  WriteApplicationTable();
  WriteModeSettings();
  WriteNotifications();
  WriteDialling();
  WriteDoorBellAndReserved();
  KEL_ASSERT(Stream.size() == UnitConfigFileSize, "UnitConfig.dat has the wrong size");
  SaveBytes(fileName, Stream);
}

// Devices without a group are skipped silently here, as WriteDevices raises for them with the
// device's number in the message.
void TdornConfigurationCompiler::CollectApplications() {
  Applications.clear();
  std::unordered_set<int32_t> known;
  for (int i = 0, count = Unit->Devices->GetCount(); i < count; ++i) {
    TKeshObject* group = GroupOf(Unit->Devices->Item(i)->Group);
    if (!group) continue;
    int32_t application = NumbersOf(group).Application;
    // The set drops repeats while the vector keeps the order: devices in applications 56, 48 and
    // 56 give the table 56, 48.
    if (known.insert(application).second) Applications.push_back(application);
  }
}

void TdornConfigurationCompiler::WriteHeader() {
  WriteUInt32BE(0xDEADBEEF);
  WriteUInt16BE(6);
  WriteUInt16BE(1);
  TProgramVersion version;
  // A program without version information still compiles, with a default version in the header.
  if (!GetProgramVersion(version)) version = {};
  WriteUInt16BE(version.Major);
  WriteByte(version.Minor);
  WriteByte(version.Release);
  // The three checksums are stored with the low byte first, unlike the 16-bit and 32-bit numbers
  // around them. They must be set before SaveToFile, or the header carries their initial zeros.
  WriteUInt32LE(AudioCRC);
  WriteUInt32LE(MenuCRC);
  WriteUInt32LE(TextCRC);
  WriteSwappedDateTime(CompileTime ? *CompileTime : LocalNow());
  TdornFirmwareConfiguration* configuration = Unit->GetConfigurationSettings();
  WriteStringAttribute(configuration->ZarnProjectName, 4);
  WriteStringAttribute(configuration->ConfigurationProjectName, 1);
  TdornProjectDetails* details = Unit->GetProjectDetails();
  WritePaddedString(DetailsBlock({details->Location, details->Consultant, details->Architect,
                                  details->Owner, details->Notes},
                                 "Project details too long."),
                    TextBlockSize);
  WriteStringAttribute(details->Reference, 1);
  TdornInstaller* installer = Unit->GetInstaller();
  WritePaddedString(DetailsBlock({installer->InstallerName, installer->Company, installer->Address,
                                  installer->City, installer->State, installer->PostCode,
                                  installer->Country, installer->Phone, installer->Mobile,
                                  installer->Fax, installer->Email, installer->WebSite},
                                 "Installer details too long."),
                    TextBlockSize);
  // The fields up to here have fixed widths, so a total other than 620 means one of them was
  // written with the wrong length and everything after it would be displaced.
  KEL_ASSERT(Stream.size() == 620, "UnitConfig.dat header has the wrong size");
}

void TdornConfigurationCompiler::WriteModem() {
  TdornFirmwareModem* modem = Unit->GetModemSettings();
  WriteStringAttribute(modem->CountryCode, 0);
  WriteUInt32BE(1);
  WriteUInt32BE(6);
  WriteStringAttribute(modem->PatchInfo, 0);
  // Tens of millivolts as digits, blank-padded to three characters.
  std::string threshold = std::to_string(modem->Threshold->GetValue() / 10);
  // The division drops the remainder: a threshold of 250 or 255 gives "25", which becomes "25" and
  // one blank.
  if (threshold.size() < 3) threshold.resize(3, ' ');
  WriteFixedString(threshold, 3);
  WriteByte(0);
  WriteByte(modem->VoiceGain->GetValue());
  WriteBoolean(modem->SupportBlindDialling->GetValue());
  WriteByte(modem->MinimumRingsToAnswer->GetValue());
  WriteByte(modem->MaximumRingsToAnswer->GetValue());
}

void TdornConfigurationCompiler::WriteUsers() {
  std::unordered_set<std::string> ids;
  int count = Unit->Users->GetCount();
  CheckSlots(count, UserSlots, "users");
  for (int i = 0; i < count; ++i) {
    TdornFirmwareUser* user = Unit->Users->Item(i);
    std::string id = user->ID->GetAsString();
    // IDs are compared exactly, case included. Two empty IDs also count as duplicates.
    if (!ids.insert(id).second)
      RaiseCompilerError("User ID " + id + " has been duplicated. ID's must be unique");
    if (kel::CharCount(user->Password->GetAsString()) < 4)
      RaiseCompilerError("User " + id + "'s passcode must be between 4 and 8 characters in length");
    WriteStringAttribute(user->ID, 2);
    WriteStringAttribute(user->Password, 2);
    WriteByte(user->Profile->GetValue());
    WriteByte(0);
  }
  // Fills the block to its eight records, so that the devices start at the same position whatever
  // the number of users: three users leave 5 * 22 = 110 zero bytes.
  WriteRepeatedByte(0, static_cast<size_t>((UserSlots - count) * UserRecordSize));
}

void TdornConfigurationCompiler::WriteDevices() {
  // Descriptions compared without regard to case, each with the device that used it first.
  std::unordered_map<std::string, TdornFirmwareDevice*> descriptions;
  std::unordered_set<TKeshObject*> groups;
  int count = Unit->Devices->GetCount();
  CheckSlots(count, DeviceSlots, "devices");
  for (int i = 0; i < count; ++i) {
    TdornFirmwareDevice* device = Unit->Devices->Item(i);
    std::string text = device->Description->GetPhraseText();
    if (!text.empty()) {
      // When the folded text is already there, emplace inserts nothing and returns the existing
      // entry, so the message can name the earlier device. Empty descriptions never get here and
      // cannot clash with one another.
      auto [first, isNew] = descriptions.emplace(plat::FoldCase(text), device);
      if (!isNew)
        RaiseCompilerError("Device " + DeviceText(device) +
                           " uses the same description as Device " + DeviceText(first->second));
    } else if (device->ReportStatus->GetValue() || device->AllowControl->GetValue()) {
      // A blank description is accepted for a device that neither reports its status nor allows
      // control.
      RaiseCompilerError("Device " + DeviceText(device) + " does not have a description");
    }
    TKeshObject* group = GroupOf(device->Group);
    if (!group) RaiseCompilerError("Device " + DeviceText(device) + " has no Zarn group set");
    TGroupNumbers numbers = NumbersOf(group);
    // Also catches a group whose OID could not be parsed, since NumbersOf gives address 255 for
    // it.
    if (numbers.Address == 255)
      RaiseCompilerError("Device " + DeviceText(device) +
                         " is configured to use the \"Unused\" group. This is not allowed.");
    if (!groups.insert(group).second)
      RaiseCompilerError("Device " + DeviceText(device) +
                         " uses a group already in use by another device");
    // From here the order and width of the writes are the record's layout: ten single bytes, then
    // the two phrases. A field added or removed must be matched in DeviceRecordSize.
    WriteByte(0);
    WriteByte(numbers.Application);
    WriteByte(numbers.Address);
    WriteBoolean(device->ReportStatus->GetValue());
    WriteBoolean(device->AllowControl->GetValue());
    WriteByte(device->AnnounceMode->GetValue());
    WriteByte(device->Group1Mode->GetValue());
    WriteByte(device->Group2Mode->GetValue());
    WriteByte(device->LevelReportStyle->GetValue());
    WriteByte(0);
    WritePhrase(device->Description, PhraseSlots);
    WritePhrase(device->NotifyMessage, PhraseSlots);
  }
  WriteRepeatedByte(0, static_cast<size_t>((DeviceSlots - count) * DeviceRecordSize));
}

void TdornConfigurationCompiler::WriteSecurityEvents() {
  // Record i holds the first event whose SecurityIndex is i.
  TdornFirmwareSecurityEvent* events[SecurityEventCount] = {};
  for (int i = 0, count = Unit->SecurityEvents->GetCount(); i < count; ++i) {
    TdornFirmwareSecurityEvent* event = Unit->SecurityEvents->Item(i);
    int32_t index = event->SecurityIndex->GetValue();
    // An index outside the table is left out without an error, and a second event with the same
    // index is ignored because the slot is already taken.
    if (index >= 0 && index < SecurityEventCount && !events[index]) events[index] = event;
  }
  for (TdornFirmwareSecurityEvent* event : events) {
    if (!event) {
      // A missing event takes the same four bytes and one phrase as a real one, so the records
      // after it stay at the position their index implies.
      WriteRepeatedByte(0, 4);
      WritePhrase(nullptr, PhraseSlots);
      continue;
    }
    WriteByte(event->AnnounceMode->GetValue());
    WriteByte(event->Group1Mode->GetValue());
    WriteByte(event->Group2Mode->GetValue());
    WriteByte(0);
    WritePhrase(event->Message, PhraseSlots);
  }
}

void TdornConfigurationCompiler::WriteSecurityZones() {
  int count = Unit->SecurityZones->GetCount();
  for (int i = 0; i < count; ++i) {
    TdornFirmwareSecurityZone* zone = Unit->SecurityZones->Item(i);
    // An older project file may hold a number the unit's byte cannot.
    const int32_t number = zone->ZoneNumber->GetValue();
    // Without this check a number such as 300 could not be stored in the single byte. Zones are
    // written in list order, not sorted by number.
    if (number < 0 || number > 255)
      RaiseCompilerError("Security Zone Number " + std::to_string(number) +
                         " must be between 0 and 255");
    WriteByte(number);
    WriteByte(0);
    WritePhrase(zone->Description, PhraseSlots);
  }
  WriteRepeatedByte(0, static_cast<size_t>((ZoneSlots - count) * ZoneRecordSize));
  KEL_ASSERT(Stream.size() == 5932, "UnitConfig.dat records have the wrong size");
}

void TdornConfigurationCompiler::WriteApplicationTable() {
  // Besides the message, this keeps the subtraction below from wrapping, as both sides are
  // unsigned. With three applications, three bytes and seven zeros are written.
  if (Applications.size() > MaxApplications)
    RaiseCompilerError("Number of used Zarn Applications exceeds 10.");
  for (int32_t application : Applications) WriteByte(application);
  WriteRepeatedByte(0, MaxApplications - Applications.size());
}

void TdornConfigurationCompiler::WriteModeSettings() {
  WriteByte(Unit->Mode->GetValue());
  WriteByte(Unit->RingAnswerType->GetValue());
  WriteByte(Unit->MultipleRingTimeDelay->GetValue());
  // A disabled answer mode is written as 255 in place of its ring count, so the stored count has
  // no effect on the file while the mode is off.
  WriteByte(Unit->EnableAnswerHomeMode->GetValue() ? Unit->RingsHome->GetValue() : 255);
  WriteByte(Unit->EnableAnswerAwayMode->GetValue() ? Unit->RingsAway->GetValue() : 255);
  WriteBoolean(Unit->LinkToSecurityForModeSwitch->GetValue());

  TdornFirmwareDeviceLevel* home = Unit->GetGotoHomeModeSettings();
  TdornFirmwareDeviceLevel* away = Unit->GetGotoAwayModeSettings();
  TKeshObject* homeDevice = PeekReference(home->Device->GetReference());
  TKeshObject* awayDevice = PeekReference(away->Device->GetReference());
  bool useAway = Unit->UseAwayModeEvent->GetValue();
  bool useHome = Unit->UseHomeModeEvent->GetValue();
  if (useAway && !awayDevice)
    RaiseCompilerError(
        "You have selected to use the \"Goto away mode\" option, but have not selected a device.");
  if (useHome && !homeDevice)
    RaiseCompilerError(
        "You have selected to use the \"Goto home mode\" option, but have not selected a device.");
  // Both devices are known to be set once both options are on, because the two checks above have
  // passed. The same device with two different levels is allowed; the same level for both would
  // leave the two mode changes indistinguishable.
  if (useAway && useHome && homeDevice == awayDevice &&
      home->Level->GetValue() == away->Level->GetValue())
    RaiseCompilerError(
        "Cannot use the same device and level for goto home and goto away mode change.");
  // Both settings are written even when their options are off, which keeps the positions fixed.
  // The two flags after them record which are in use.
  WriteDeviceLevel(home);
  WriteDeviceLevel(away);
  WriteBoolean(useAway);
  WriteBoolean(useHome);
}

// The device's position in the unit's Devices, 0xFF without one.
void TdornConfigurationCompiler::WriteDeviceLevel(TdornFirmwareDeviceLevel* level) {
  TKeshObject* device = PeekReference(level->Device->GetReference());
  // The position matches the record number in the device table, because WriteDevices writes the
  // devices in this same list order.
  WriteByte(device ? Unit->Devices->IndexOf(device) : -1);
  WriteByte(level->Level->GetValue());
}

void TdornConfigurationCompiler::WriteNotifications() {
  TdornFirmwareNotificationAttempt* settings = Unit->GetNotificationSettings();
  WriteByte(settings->Count->GetValue());
  WriteByte(settings->RetryDelay->GetValue());
  WriteByte(settings->CompleteFailureDelay->GetValue());
  WriteByte(settings->Mode->GetValue());
  WriteTelephoneNumbers(Unit->GetNotificationGroup1());
  WriteTelephoneNumbers(Unit->GetNotificationGroup2());
}

// The numbers move up over empty ones; the last is written even when empty.
void TdornConfigurationCompiler::WriteTelephoneNumbers(TdornFirmwareNotificationGroup* group) {
  constexpr size_t FieldSize = 22;
  int fields = 0;
  // With Phone1 empty and the other two set, Phone2 takes the first field, Phone3 the second, and
  // 22 zero bytes fill the third. Each group therefore takes 66 bytes in every case.
  for (TStringAttribute* phone : {group->Phone1, group->Phone2}) {
    std::string number = phone->GetAsString();
    if (number.empty()) continue;
    WritePaddedString(number, FieldSize);
    ++fields;
  }
  WritePaddedString(group->Phone3->GetAsString(), FieldSize);
  ++fields;
  WriteRepeatedByte(0, (3 - fields) * FieldSize);
}

void TdornConfigurationCompiler::WriteDialling() {
  WriteByte(Unit->NumericTranslationMode->GetValue());
  WriteBoolean(Unit->UseSecuritySystemIntegration->GetValue());
  WriteBoolean(Unit->CheckForAccessCode->GetValue());
  WriteByte(0);
  WriteStringAttribute(Unit->AccessCodeEscapeSequence, 2);
  WriteRepeatedByte(0, 2);
  WriteStringAttribute(Unit->DiversionSetCodeStart, 1);
  WriteStringAttribute(Unit->DiversionSetCodeEnd, 1);
  WriteStringAttribute(Unit->DiversionClearCode, 1);
  WriteStringAttribute(Unit->DiversionNumber, 2);
  WriteByte(Unit->DialMode->GetValue());
  int32_t dtmfTimeout = Unit->DTMFTimeout->GetValue();
  int32_t dialNumberTimeout = Unit->DialNumberTimeout->GetValue();
  WriteByte(dtmfTimeout);
  // Equal values fail too: with an access code timeout of 10, the dial number timeout may be at
  // most 9.
  if (dialNumberTimeout >= dtmfTimeout)
    RaiseCompilerError("The paramter \"Dial Number Timeout\", currently " +
                       std::to_string(dialNumberTimeout) +
                       ", must be less than the parameter \"Wait for Access Code Timeout\", "
                       "which is currently " +
                       std::to_string(dtmfTimeout));
  WriteByte(dialNumberTimeout);
  WriteByte(Unit->PromptResponseTimeout->GetValue());
  // The settings since the zone records come to 228 bytes: 10 for the application table, 12 for
  // the modes, 136 for the notifications and 70 for the dialling.
  KEL_ASSERT(Stream.size() == 6160, "UnitConfig.dat settings have the wrong size");
}

void TdornConfigurationCompiler::WriteDoorBellAndReserved() {
  WriteRepeatedByte(0, 2);
  TKeshObject* group = GroupOf(Unit->DoorBellGroup);
  auto* word = dynamic_cast<TdornFirmwareWord*>(PeekReference(Unit->DoorBellWord->GetReference()));
  // Both the group and the word are needed. If either is missing, or the reference leads to an
  // object that is not a word, all four bytes become 0xFF, the same length as a real entry.
  if (group && word) {
    TGroupNumbers numbers = NumbersOf(group);
    WriteByte(numbers.Application);
    WriteByte(numbers.Address);
    WriteUInt16BE(static_cast<uint16_t>(word->LibraryIndex->GetValue()));
  } else {
    WriteByte(255);
    WriteByte(255);
    WriteUInt16BE(0xFFFF);
  }
  WriteRepeatedByte(0, 2);
  // The rest is constant filler that brings the file to its full size. These ten records have the
  // shape of an empty security event, 28 bytes each.
  for (int i = 0; i < 10; ++i) {
    WriteRepeatedByte(0, 4);
    WritePhrase(nullptr, PhraseSlots);
  }
  WriteRepeatedByte(0, 2);
  // Each of these ten records takes 2 + 12 + 2 + 48 + 4 + 24 = 92 bytes.
  for (int i = 0; i < 10; ++i) {
    WriteUInt16BE(0xFFFF);
    WriteRepeatedByte(0, 12);
    WriteUInt16BE(0xFFFF);
    WriteRepeatedByte(0xFF, 48);
    WriteRepeatedByte(0xFF, 4);
    for (int j = 0; j < 12; ++j) WriteUInt16BE(0x00FF);
  }
  // 256 entries of four bytes end the file. This method writes 8 + 280 + 2 + 920 + 1024 = 2234
  // bytes, which added to the 6160 before it gives 8394, the size SaveToFile asserts.
  for (int i = 0; i < 256; ++i) {
    WriteByte(0);
    WriteRepeatedByte(0xFF, 3);
  }
}
