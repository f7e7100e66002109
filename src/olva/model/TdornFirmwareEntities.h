// The objects the unit owns besides its words, libraries and voice-menu messages: lighting
// devices, mode-switch events, users, security zones and events, modem, notification and
// configuration settings, installer and project details.
#pragma once

#include <string>

#include "olva/model/TdornFirmwareWord.h"

class TZarnGroupReferenceAttribute;

// A bus lighting group that the unit announces, reports and lets callers control.
class TdornFirmwareDevice : public TdornFirmwarePhrasedEntity {
  KEL_CLASS(TdornFirmwareDevice, TdornFirmwarePhrasedEntity)
 public:
  using inherited::inherited;

  TBooleanAttribute* ReportStatus = nullptr;
  TBooleanAttribute* AllowControl = nullptr;
  TObjectReferenceAttribute* FirmwareUnit = nullptr;
  TEnumeratedTypeAttribute* Group1Mode = nullptr;        // TNotificationMode
  TEnumeratedTypeAttribute* Group2Mode = nullptr;        // TNotificationMode
  TEnumeratedTypeAttribute* LevelReportStyle = nullptr;  // TLevelReportStyle
  TEnumeratedTypeAttribute* AnnounceMode = nullptr;      // TNotificationMode
  TZarnGroupReferenceAttribute* Group = nullptr;
  // The device's position in the unit's Devices; not streamed.
  TIntegerAttribute* Number = nullptr;
  TdornFirmwareWordRefCollection* Description = nullptr;
  TdornFirmwareWordRefCollection* NotifyMessage = nullptr;

  // Without status reports the device is neither announced, notified nor controlled.
  void ReportStatusChanged(TKeshAttribute* sender);

  // The Description phrase, or "<No Description>".
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
};

// The devices keep their Number equal to their position.
class TdornFirmwareDeviceCollection : public TdornFirmwareCollection<TdornFirmwareDevice> {
  KEL_CLASS(TdornFirmwareDeviceCollection, TdornFirmwareCollection<TdornFirmwareDevice>)
 public:
  explicit TdornFirmwareDeviceCollection(TCollectionManager* manager = nullptr,
                                         std::string name = {})
      : TdornFirmwareCollection(manager, std::move(name), "Device") {}

  void RenumberDevices();
  void Changed() override;
};

// A bus event (a device reaching a level) that switches the unit's mode.
class TdornFirmwareDeviceLevel : public TdornFirmwareObject {
  KEL_CLASS(TdornFirmwareDeviceLevel, TdornFirmwareObject)
 public:
  using inherited::inherited;

  TIntegerAttribute* Level = nullptr;
  TObjectReferenceAttribute* Device = nullptr;

  std::string DoGetDisplayText() override { return "Device Level"; }

 protected:
  void Initialise() override;
};

// A dial-in user.
class TdornFirmwareUser : public TdornFirmwareObject {
  KEL_CLASS(TdornFirmwareUser, TdornFirmwareObject)
 public:
  using inherited::inherited;

  TStringAttribute* UserName = nullptr;
  TStringAttribute* ID = nullptr;               // digits, checked by the page and the compiler
  TStringAttribute* Password = nullptr;         // digits, checked by the page and the compiler
  TEnumeratedTypeAttribute* Profile = nullptr;  // TUserProfile

  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
};

class TdornFirmwareUserCollection : public TdornFirmwareCollection<TdornFirmwareUser> {
  KEL_CLASS(TdornFirmwareUserCollection, TdornFirmwareCollection<TdornFirmwareUser>)
 public:
  explicit TdornFirmwareUserCollection(TCollectionManager* manager = nullptr, std::string name = {})
      : TdornFirmwareCollection(manager, std::move(name), "User") {}
};

class TdornZoneNumberAttribute : public TIntegerAttribute {
  KEL_CLASS(TdornZoneNumberAttribute, TIntegerAttribute)
 public:
  using inherited::inherited;
  void SetXMLValue(const std::string& text) override;
};

class TdornFirmwareSecurityZone : public TdornFirmwareObject {
  KEL_CLASS(TdornFirmwareSecurityZone, TdornFirmwareObject)
 public:
  using inherited::inherited;

  TIntegerAttribute* ZoneNumber = nullptr;
  TObjectReferenceAttribute* FirmwareUnit = nullptr;
  TdornFirmwareWordRefCollection* Description = nullptr;

  // The Description phrase, or "<No Description>".
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
};

class TdornFirmwareSecurityZoneCollection
    : public TdornFirmwareCollection<TdornFirmwareSecurityZone> {
  KEL_CLASS(TdornFirmwareSecurityZoneCollection, TdornFirmwareCollection<TdornFirmwareSecurityZone>)
 public:
  explicit TdornFirmwareSecurityZoneCollection(TCollectionManager* manager = nullptr,
                                               std::string name = {})
      : TdornFirmwareCollection(manager, std::move(name), "Security Zone") {}
};

// One of the 34 fixed events of the security system.
class TdornFirmwareSecurityEvent : public TdornFirmwarePhrasedEntity {
  KEL_CLASS(TdornFirmwareSecurityEvent, TdornFirmwarePhrasedEntity)
 public:
  using inherited::inherited;

  TObjectReferenceAttribute* FirmwareUnit = nullptr;
  TStringAttribute* EventDescription = nullptr;
  TEnumeratedTypeAttribute* Group1Mode = nullptr;    // TNotificationMode
  TEnumeratedTypeAttribute* Group2Mode = nullptr;    // TNotificationMode
  TEnumeratedTypeAttribute* AnnounceMode = nullptr;  // TNotificationMode
  TIntegerAttribute* SecurityIndex = nullptr;
  TdornFirmwareWordRefCollection* Message = nullptr;

  // The Message phrase, or "<No Message>".
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
};

class TdornFirmwareSecurityEventCollection
    : public TdornFirmwareCollection<TdornFirmwareSecurityEvent> {
  KEL_CLASS(TdornFirmwareSecurityEventCollection,
            TdornFirmwareCollection<TdornFirmwareSecurityEvent>)
 public:
  explicit TdornFirmwareSecurityEventCollection(TCollectionManager* manager = nullptr,
                                                std::string name = {})
      : TdornFirmwareCollection(manager, std::move(name), "SecurityEvent") {}
};

// The number of fixed security events and the EventDescription of each.
constexpr int SecurityEventCount = 34;
std::string SecurityEventDescription(int index);

// Line, dialling and modem patch settings.
class TdornFirmwareModem : public TdornFirmwareObject {
  KEL_CLASS(TdornFirmwareModem, TdornFirmwareObject)
 public:
  using inherited::inherited;

  TStringAttribute* PatchCRC = nullptr;
  TStringAttribute* PatchInfo = nullptr;
  TIntegerAttribute* VoiceGain = nullptr;
  // Millivolts, a multiple of 10.
  TIntegerAttribute* Threshold = nullptr;
  TBooleanAttribute* SupportBlindDialling = nullptr;
  // The country's ring limits; not streamed.
  TIntegerAttribute* MinimumRingsToAnswer = nullptr;
  TIntegerAttribute* MaximumRingsToAnswer = nullptr;
  // The country's modem code in hexadecimal.
  TStringAttribute* CountryCode = nullptr;

  // The ring limits, and the unit's ring counts, follow the country.
  void CountryCodeChanged(TKeshAttribute* sender);
  // An offered threshold is rounded down to a multiple of 10.
  static void RoundThreshold(TKeshAttribute* sender, const int32_t& oldValue, int32_t& newValue,
                             bool& allow);

  std::string DoGetDisplayText() override { return "Modem Settings"; }

 protected:
  void Initialise() override;
};

// Notification retries.
class TdornFirmwareNotificationAttempt : public TdornFirmwareObject {
  KEL_CLASS(TdornFirmwareNotificationAttempt, TdornFirmwareObject)
 public:
  using inherited::inherited;

  TIntegerAttribute* Count = nullptr;
  TIntegerAttribute* RetryDelay = nullptr;            // minutes
  TIntegerAttribute* CompleteFailureDelay = nullptr;  // minutes
  TEnumeratedTypeAttribute* Mode = nullptr;           // TNotificationStyle

  std::string DoGetDisplayText() override { return "Notification Settings"; }

 protected:
  void Initialise() override;
};

// One contact list of three phone numbers.
class TdornFirmwareNotificationGroup : public TdornFirmwareObject {
  KEL_CLASS(TdornFirmwareNotificationGroup, TdornFirmwareObject)
 public:
  using inherited::inherited;

  TStringAttribute* Phone1 = nullptr;
  TStringAttribute* Phone2 = nullptr;
  TStringAttribute* Phone3 = nullptr;

  std::string DoGetDisplayText() override { return "Notification Group"; }

 protected:
  void Initialise() override;
};

// Project identification written into the unit by the compiler.
class TdornFirmwareConfiguration : public TdornFirmwareObject {
  KEL_CLASS(TdornFirmwareConfiguration, TdornFirmwareObject)
 public:
  using inherited::inherited;

  TStringAttribute* ZarnProjectName = nullptr;
  TStringAttribute* ConfigurationProjectName = nullptr;
  TStringAttribute* InstallerReference = nullptr;
  TStringAttribute* InstallerData = nullptr;
  TStringAttribute* ConfigurationProjectData = nullptr;

  std::string DoGetDisplayText() override { return "Configuration"; }

 protected:
  void Initialise() override;
};

// The installer's details; a new one is filled from the installer default preferences.
class TdornInstaller : public TdornFirmwareObject {
  KEL_CLASS(TdornInstaller, TdornFirmwareObject)
 public:
  using inherited::inherited;

  static constexpr int FieldCount = 12;
  // The twelve attributes in the order of the installer default preferences.
  TStringAttribute* Fields[FieldCount] = {};
  TStringAttribute*& InstallerName = Fields[0];
  TStringAttribute*& Company = Fields[1];
  TStringAttribute*& Address = Fields[2];
  TStringAttribute*& City = Fields[3];
  TStringAttribute*& State = Fields[4];
  TStringAttribute*& PostCode = Fields[5];
  TStringAttribute*& Country = Fields[6];
  TStringAttribute*& Phone = Fields[7];
  TStringAttribute*& Mobile = Fields[8];
  TStringAttribute*& Fax = Fields[9];
  TStringAttribute*& Email = Fields[10];
  TStringAttribute*& WebSite = Fields[11];

  // The installer default preferences into the attributes.
  void LoadDefaults();
  // The attributes into the installer default preferences.
  void SaveAsDefaults();

 protected:
  void Initialise() override;
};

class TdornProjectDetails : public TdornFirmwareObject {
  KEL_CLASS(TdornProjectDetails, TdornFirmwareObject)
 public:
  using inherited::inherited;

  TStringAttribute* Reference = nullptr;
  TStringAttribute* Location = nullptr;
  TStringAttribute* Consultant = nullptr;
  TStringAttribute* Architect = nullptr;
  TStringAttribute* Owner = nullptr;
  TStringAttribute* Notes = nullptr;  // multi-line

 protected:
  void Initialise() override;
};
