/*
 * Gives each of the unit's smaller objects its attributes: Initialise declares them with their
 * length or number limits, sets the start values that matter and hooks up the handlers. From then
 * on the attributes hold all the state, and a few changes spread from one to another. Clearing
 * ReportStatus resets a device's other switches, a new CountryCode moves ring limits into the
 * modem and its parent unit, and a changed device list renumbers its devices. Display texts are
 * put together on request from phrases or IDs, with a fixed text for an empty one. Installer
 * details also travel to and from the default preferences, matched by index alone.
 */
#include "olva/model/TdornFirmwareEntities.h"

#include "olva/model/OlvaPreferences.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "kel_common/Kel_ScopeEnd.h"
#include "kel_common/Kel_Strings.h"
#include "tagfacade/TZarnGroupReferenceAttribute.h"

// A number typed in must fit the unit's byte. One read from a project file is kept as it
// stands: an older project with another number still opens, and the compiler names the zone.
void TdornZoneNumberAttribute::SetXMLValue(const std::string& text) {
  // Both limits are set to 0 for the length of the read, which the inherited method takes as no
  // range. With a maximum of 255, a 300 in the file is therefore kept, while the same 300 typed in
  // still meets the limit.
  const int32_t min = Min;
  const int32_t max = Max;
  Min = Max = 0;
  // Restoring at scope end also covers an exception thrown by the inherited read; without it a
  // failed read would leave the zone number unlimited. The lambda holds references to min and max,
  // so both must be declared before it.
  TScopeEnd restore([&] {
    Min = min;
    Max = max;
  });
  TIntegerAttribute::SetXMLValue(text);
}

namespace {

// The fallback is for display only: the phrase itself stays empty. The phrase pointer is used
// unchecked, so the owner's Initialise must have run.
std::string PhraseOr(TdornFirmwareWordRefCollection* phrase, const char* empty) {
  std::string text = phrase->GetPhraseText();
  return text.empty() ? empty : text;
}

TdornFirmwareWordRefCollection* DeclarePhrase(TCustomKeshObject* owner, const std::string& name) {
  return New<TdornFirmwareWordRefCollection>(owner->Collections(), name);
}

struct TSecurityEventText {
  const char* Caption;
  // The spaces between caption and identifier, stored for each row and not worked out from the
  // caption's length.
  int Blanks;
  const char* Identifier;
};

// A row's place is the index SecurityEventDescription takes, so moving a row changes the text of
// that index. The array has a fixed size: a row too few would still compile and leave null
// pointers at the end.
const TSecurityEventText SecurityEventTexts[SecurityEventCount] = {
    {"Security System Fully Armed", 12, "[ce_sec_fully_armed]"},
    {"Security System Partially Armed", 8, "[ce_sec_partially_armed]"},
    {"Security System Custom Armed", 11, "[ce_sec_armed_custom]"},
    {"Security System Disarmed", 15, "[ce_sec_disarmed]"},
    {"Security System Tamper Off", 13, "[ce_sec_tamper_off]"},
    {"Security System Tamper Active", 10, "[ce_sec_tamper_active]"},
    {"Security System Panic Off", 14, "[ce_sec_panic_off]"},
    {"Security System Panic Active", 11, "[ce_sec_panic_active]"},
    {"Security System Alarm Off", 14, "[ce_sec_alarm_off]"},
    {"Security System Alarm Active", 11, "[ce_sec_alarm_active]"},
    {"Security System Exit Delay", 13, "[ce_sec_exit_delay]"},
    {"Security System Entry Delay", 12, "[ce_sec_entry_delay]"},
    {"Security System Battery Charging Start", 1, "[ce_sec_battery_charging_start]"},
    {"Security System Battery Charging Stop", 2, "[ce_sec_battery_charging_stop]"},
    {"Security System Battery Low", 12, "[ce_sec_battery_low]"},
    {"Security System Battery OK", 13, "[ce_sec_battery_ok]"},
    {"Security System Mains Failure", 10, "[ce_sec_mains_failure]"},
    {"Security System Mains Restored", 9, "[ce_sec_mains_restored]"},
    {"Security System Line Cut Raised", 9, "[ce_sec_alarm_line_cut_raised]"},
    {"Security System Line Cut Cleared", 8, "[ce_sec_alarm_line_cut_cleared]"},
    {"Security System Failed to Arm", 11, "[ce_sec_arm_failed_raised]"},
    {"Security System Arm Failure Cleared", 5, "[ce_sec_arm_failed_cleared]"},
    {"Security System Fire Alarm Raised", 5, "[ce_sec_alarm_fire_raised]"},
    {"Security System Fire Alarm Cleared", 5, "[ce_sec_alarm_fire_cleared]"},
    {"Security System Gas Alarm Raised", 5, "[ce_sec_alarm_gas_raised]"},
    {"Security System Gas Alarm Cleared", 5, "[ce_sec_alarm_gas_cleared]"},
    {"Security System Unknown Alarm Raised", 3, "[ce_sec_alarm_other_raised]"},
    {"Security System Unknown Alarm Cleared", 2, "[ce_sec_alarm_other_cleared]"},
    {"Security System Password Succeeded", 5, "[ce_sec_password_succeeded]"},
    {"Security System Password Failed", 8, "[ce_sec_password_failed]"},
    {"Security System Password Disabled", 6, "[ce_sec_password_dissabled]"},
    {"Security System Password Enabled", 7, "[ce_sec_password_enabled]"},
    {"Security System Security Zone", 10, "[ce_sec_zone]"},
    {"Security System Arm Failed", 13, "[ce_sec_zone_arm_fail]"},
};

}  // namespace

// Index 12, for example, gives "Security System Battery Charging Start", one blank and
// "[ce_sec_battery_charging_start]".
std::string SecurityEventDescription(int index) {
  // Valid indexes run from 0 to 33. The -1 that a new security event starts with is outside them.
  KEL_ASSERT(index >= 0 && index < SecurityEventCount, "Invalid security event index");
  const TSecurityEventText& text = SecurityEventTexts[index];
  return std::string(text.Caption) + std::string(static_cast<size_t>(text.Blanks), ' ') +
         text.Identifier;
}

// --- TdornFirmwareDevice

void TdornFirmwareDevice::Initialise() {
  inherited::Initialise();
  SetName("FirmwareDevice");
  ReportStatus = DeclareBoolean("ReportStatus");
  // The handler writes to attributes that are declared further down, so ReportStatus must not
  // change before they exist.
  ReportStatus->OnChange = [this](TKeshAttribute* sender) { ReportStatusChanged(sender); };
  AllowControl = DeclareBoolean("AllowControl");
  FirmwareUnit = DeclareReference("FirmwareUnit");
  Group1Mode = DeclareEnumeration("Group1Mode", &TNotificationModeInfo);
  Group2Mode = DeclareEnumeration("Group2Mode", &TNotificationModeInfo);
  LevelReportStyle = DeclareEnumeration("LevelReportStyle", &TLevelReportStyleInfo);
  AnnounceMode = DeclareEnumeration("AnnounceMode", &TNotificationModeInfo);
  Group = New<TZarnGroupReferenceAttribute>(Attributes(), "Group", "", false, false);
  Number = DeclareInteger("Number");
  // RenumberDevices derives the number from the device's position, so a stored copy could only
  // disagree with it.
  Number->SetIsStreamed(false);
  Description = DeclarePhrase(this, "Description");
  NotifyMessage = DeclarePhrase(this, "NotifyMessage");
}

// This works one way: switching reports on again does not bring back the earlier modes or
// AllowControl.
void TdornFirmwareDevice::ReportStatusChanged(TKeshAttribute*) {
  if (ReportStatus->GetValue()) return;
  AnnounceMode->SetValue(nmNone);
  Group1Mode->SetValue(nmNone);
  Group2Mode->SetValue(nmNone);
  AllowControl->SetValue(false);
}

std::string TdornFirmwareDevice::DoGetDisplayText() {
  return PhraseOr(Description, "<No Description>");
}

// --- TdornFirmwareDeviceCollection

void TdornFirmwareDeviceCollection::RenumberDevices() {
  // A reference whose target is not a device is skipped but still uses up its position: with
  // devices at 0 and 2 only, they get the numbers 0 and 2.
  for (int i = 0; i < static_cast<int>(Items.size()); ++i)
    if (auto* device = dynamic_cast<TdornFirmwareDevice*>(Reference(i)->GetTarget()))
      device->Number->SetValue(i);
}

void TdornFirmwareDeviceCollection::Changed() {
  // Whatever the inherited call runs still sees the old numbers. After the first of three devices
  // is removed, the other two go from 1 and 2 to 0 and 1 in the next step.
  inherited::Changed();
  RenumberDevices();
}

// --- TdornFirmwareDeviceLevel

void TdornFirmwareDeviceLevel::Initialise() {
  inherited::Initialise();
  SetName("FirmwareDeviceLevel");
  Level = DeclareInteger("Level", 0, 255);
  Device = DeclareReference("Device");
}

// --- TdornFirmwareUser

void TdornFirmwareUser::Initialise() {
  inherited::Initialise();
  SetName("FirmwareUser");
  UserName = DeclareString("UserName", 255);
  // Only the length is limited here, for the ID and the password alike; a letter is not refused at
  // this point.
  ID = DeclareString("ID", 8);
  Password = DeclareString("Password", 8);
  Profile = DeclareEnumeration("Profile", &TUserProfileInfo);
}

std::string TdornFirmwareUser::DoGetDisplayText() {
  // UserName plays no part: a user with a name but no ID is shown as "User ID: <Unknown User>".
  std::string id = ID->GetAsString();
  return "User ID: " + (id.empty() ? std::string("<Unknown User>") : id);
}

// --- TdornFirmwareSecurityZone

void TdornFirmwareSecurityZone::Initialise() {
  inherited::Initialise();
  SetName("SecurityZone");
  // The unit keeps a zone number in one byte.
  ZoneNumber = New<TdornZoneNumberAttribute>(Attributes(), "ZoneNumber");
  // This is the limit that TdornZoneNumberAttribute::SetXMLValue lifts while it reads a project
  // file.
  ZoneNumber->SetMax(255);
  FirmwareUnit = DeclareReference("FirmwareUnit");
  Description = DeclarePhrase(this, "Description");
}

std::string TdornFirmwareSecurityZone::DoGetDisplayText() {
  return PhraseOr(Description, "<No Description>");
}

// --- TdornFirmwareSecurityEvent

void TdornFirmwareSecurityEvent::Initialise() {
  inherited::Initialise();
  SetName("FirmwareSecurityEvent");
  FirmwareUnit = DeclareReference("FirmwareUnit");
  EventDescription = DeclareString("EventDescription");
  Group1Mode = DeclareEnumeration("Group1Mode", &TNotificationModeInfo);
  Group2Mode = DeclareEnumeration("Group2Mode", &TNotificationModeInfo);
  AnnounceMode = DeclareEnumeration("AnnounceMode", &TNotificationModeInfo);
  SecurityIndex = DeclareInteger("SecurityIndex");
  // 0 is the index of the first event, so it could not tell an event without an index from that
  // one.
  SecurityIndex->SetValue(-1);
  Message = DeclarePhrase(this, "Message");
}

std::string TdornFirmwareSecurityEvent::DoGetDisplayText() {
  return PhraseOr(Message, "<No Message>");
}

// --- TdornFirmwareModem

void TdornFirmwareModem::Initialise() {
  inherited::Initialise();
  SetName("FirmwareModem");
  PatchCRC = DeclareString("PatchCRC", 8);
  PatchInfo = DeclareString("PatchInfo", 64);
  VoiceGain = DeclareInteger("VoiceGain", 75, 200);
  VoiceGain->SetValue(150);
  Threshold = DeclareInteger("Threshold", 400, 1200);
  Threshold->SetValue(600);
  // Both ends of the range are multiples of 10, so rounding down never takes an allowed value
  // below 400.
  Threshold->OnChanging = RoundThreshold;
  SupportBlindDialling = DeclareBoolean("SupportBlindDialling");
  MinimumRingsToAnswer = DeclareInteger("MinimumRingsToAnswer", 2, 9);
  // Neither ring limit is streamed, as CountryCodeChanged looks both up again from the country
  // code.
  MinimumRingsToAnswer->SetIsStreamed(false);
  MaximumRingsToAnswer = DeclareInteger("MaximumRingsToAnswer", 2, 9);
  MaximumRingsToAnswer->SetValue(9);
  MaximumRingsToAnswer->SetIsStreamed(false);
  CountryCode = DeclareString("CountryCode", 2);
  // Hooked up last, because the handler writes to the two ring attributes declared above.
  CountryCode->OnChange = [this](TKeshAttribute* sender) { CountryCodeChanged(sender); };
}

// Integer division drops the last digit, so 647 becomes 640. The result goes back through
// newValue, and the change is never refused here.
void TdornFirmwareModem::RoundThreshold(TKeshAttribute*, const int32_t&, int32_t& newValue, bool&) {
  newValue = newValue / 10 * 10;
}

// The new limits are set on the ring counts only after the counts were moved into them, while
// the old limits still hold; every country allows 2 rings, so the two ranges always overlap.
void TdornFirmwareModem::CountryCodeChanged(TKeshAttribute*) {
  // The same pair that GetCountryRingLimits gives for an unknown code, so an empty or unlisted
  // code means 2 to 9 rings.
  int32_t minRings = 2, maxRings = 9;
  GetCountryRingLimits(CountryCode->GetAsString(), minRings, maxRings);
  MinimumRingsToAnswer->SetValue(minRings);
  MaximumRingsToAnswer->SetValue(maxRings);
  // A modem whose parent is not a unit updates only its own two limits.
  auto* unit = dynamic_cast<TdornFirmwareUnit*>(GetParent());
  if (!unit) return;
  // With new limits of 2 to 5, a count of 7 becomes 5 and a count of 3 stays. A later change to a
  // country that allows 9 does not bring the 7 back.
  for (TIntegerAttribute* rings : {unit->RingsAway, unit->RingsHome}) {
    if (rings->GetValue() < minRings) rings->SetValue(minRings);
    if (rings->GetValue() > maxRings) rings->SetValue(maxRings);
  }
  for (TIntegerAttribute* rings : {unit->RingsAway, unit->RingsHome}) {
    rings->SetMin(minRings);
    rings->SetMax(maxRings);
  }
}

// --- TdornFirmwareNotificationAttempt

void TdornFirmwareNotificationAttempt::Initialise() {
  inherited::Initialise();
  SetName("FirmwareNotificationAttempt");
  Count = DeclareInteger("Count", 0, 10);
  RetryDelay = DeclareInteger("RetryDelay", 0, 60);
  CompleteFailureDelay = DeclareInteger("CompleteFailureDelay", 0, 60);
  Mode = DeclareEnumeration("Mode", &TNotificationStyleInfo);
}

// --- TdornFirmwareNotificationGroup

void TdornFirmwareNotificationGroup::Initialise() {
  inherited::Initialise();
  SetName("FirmwareNotificationGroup");
  Phone1 = DeclareString("Phone1", 20);
  Phone2 = DeclareString("Phone2", 20);
  Phone3 = DeclareString("Phone3", 20);
}

// --- TdornFirmwareConfiguration

void TdornFirmwareConfiguration::Initialise() {
  inherited::Initialise();
  SetName("FirmwareConfiguration");
  ZarnProjectName = DeclareString("ZarnProjectName", 8);
  ConfigurationProjectName = DeclareString("ConfigurationProjectName", 31);
  InstallerReference = DeclareString("InstallerReference", 31);
  InstallerData = DeclareString("InstallerData", 255);
  ConfigurationProjectData = DeclareString("ConfigurationProjectData", 255);
}

// --- TdornInstaller

void TdornInstaller::Initialise() {
  inherited::Initialise();
  SetName("Installer");
  // The order must match the named references into Fields and the installer default preferences.
  // Two names swapped here would put one detail's text under the other's name.
  static const char* const names[FieldCount] = {"InstallerName", "Company",  "Address", "City",
                                                "State",         "PostCode", "Country", "Phone",
                                                "Mobile",        "Fax",      "Email",   "WebSite"};
  for (int i = 0; i < FieldCount; ++i) Fields[i] = DeclareString(names[i], 100);
  // Must follow the loop above, since it writes through the Fields pointers and reads their
  // MaxLength.
  LoadDefaults();
}

// A default longer than an attribute allows (an edited registry) is cut rather than
// refused, so that a new project can still be made.
void TdornInstaller::LoadDefaults() {
  // While the defaults are not registered there is no preference for an index, and the attribute
  // keeps its value. The shared index needs FieldCount to stay equal to InstallerDefaultCount.
  for (int i = 0; i < FieldCount; ++i)
    if (TStringPreference* preference = InstallerDefaultPreference(i))
      Fields[i]->SetAsString(LeftStr(preference->Value(), Fields[i]->MaxLength));
}

void TdornInstaller::SaveAsDefaults() {
  // Empty attributes are written too, so clearing a detail and saving also clears its default.
  for (int i = 0; i < FieldCount; ++i)
    if (TStringPreference* preference = InstallerDefaultPreference(i))
      preference->SetValue(Fields[i]->GetAsString());
}

// --- TdornProjectDetails

void TdornProjectDetails::Initialise() {
  inherited::Initialise();
  SetName("ProjectDetails");
  Reference = DeclareString("Reference", 31);
  Location = DeclareString("Location", 100);
  Consultant = DeclareString("Consultant", 100);
  Architect = DeclareString("Architect", 100);
  Owner = DeclareString("Owner", 100);
  Notes = DeclareString("Notes", 200);
  Notes->SetMultiLine(true);
}
