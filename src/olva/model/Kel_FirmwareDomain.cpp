/*
 * Supplies the identifier tables of the model's enumerations, the helpers with which model classes
 * declare their attributes, and the start and end of the module. A model object calls the Declare
 * helpers to create attributes in its own attribute manager and gets back a pointer to each. An
 * enumerated attribute is tied to one of the tables, and the captions for display are registered
 * separately against the same tables at module start. The tables must therefore agree by position
 * with both the enums in the header and the caption lists below.
 */
#include "olva/model/Kel_FirmwareDomain.h"

#include "olva/model/OlvaPreferences.h"
#include "keshxml/Kel_TKeshEntityManager.h"

// In these tables a name's position gives its ordinal, counted from 0 unless a first ordinal
// follows the list: nmAwayOnly is third, so it is 2, as in the enum. Reordering names changes what
// an ordinal means, and renaming one changes the identifier that the XML holds.
const TEnumTypeInfo TNotificationModeInfo{{"nmNone", "nmHomeOnly", "nmAwayOnly", "nmHomeAndAway"}};
const TEnumTypeInfo TUnitModeInfo{{"umHome", "umAway"}};
const TEnumTypeInfo TNotificationStyleInfo{{"nsWait", "nsInsert", "nsHangUp"}};
// The trailing 1 is the ordinal of the first name, so the four names cover 1 to 4: rsPercent is 1
// and rsPercentBefore is 1 + 3 = 4. Without it every name would sit one below its enum value, and
// the cleared ordinal 0 would read as rsPercent.
const TEnumTypeInfo TLevelReportStyleInfo{{"rsPercent", "rsValue", "rsOnOff", "rsPercentBefore"},
                                          1};
// Starts at 1 for the same reason: tmDigits is 1, tmValue is 2, and 0 stays the cleared ordinal.
const TEnumTypeInfo TNumericTranslateModeInfo{{"tmDigits", "tmValue"}, 1};
const TEnumTypeInfo TModemDialModeInfo{{"dmPulse", "dmTone"}};
const TEnumTypeInfo TUserProfileInfo{{"upMonitor", "upControl", "upSuper"}};
const TEnumTypeInfo TRingAnswerTypeInfo{{"atOnFirstDialIn", "atOnSecondDialIn"}};
// This table and the message table below get no captions in InitialiseFirmwareDomain.
const TEnumTypeInfo TdornMenuItemTypeInfo{{"mitAll", "mitSecurityOff", "mitSecurityOn"}};
// Must list the same 94 names in the same order as TDornMessageID, whose values are implicit:
// MW_WELCOME is 0, MW_GOODBYE is 5 and MW_REPROGRAMMING_ENTERED is 93. A name added or removed in
// only one of the two lists shifts every later message against its ordinal, so change both
// together, and remember that the ordinals are what the unit receives.
const TEnumTypeInfo TDornMessageIDInfo{{"MW_WELCOME",
                                        "MW_LOG_IN_USER_ID",
                                        "MW_USER_ID_INVALID",
                                        "MW_LOG_IN_PASSWORD",
                                        "MW_PASSWORD_INVALID",
                                        "MW_GOODBYE",
                                        "MW_OPTION_INVALID",
                                        "MW_MAIN_OPTIONS_SU_TEXT",
                                        "MW_MAIN_OPTIONS_SU_VOICE",
                                        "MW_MAIN_OPTIONS_CONTROL",
                                        "MW_MAIN_OPTIONS_MONITOR",
                                        "MW_MAIN_STATUS",
                                        "MW_MAIN_STATUS_SECURITY_INSTALLED",
                                        "MW_MAIN_CONTROL",
                                        "MW_MAIN_CONTROL_SECURITY_INSTALLED",
                                        "MW_ADVANCED_OPTIONS",
                                        "MW_CHANGE_CONFIG",
                                        "MW_ZARN_CONNECT",
                                        "MW_REPROGRAM_CONFIG",
                                        "MW_LIST_LIGHT_STAT",
                                        "MW_LIGHT_DEVICE_STAT",
                                        "MW_LIGHT_STAT_END",
                                        "MW_SECURITY_STAT",
                                        "MW_SECURITY_STAT_OVERALL",
                                        "MW_SECURITY_STAT_ZONE",
                                        "MW_SECURITY_STAT_END",
                                        "MW_LIGHT_CONTROL",
                                        "MW_SECURITY_CONTROL",
                                        "MW_LIGHT_CONT_DEV_NUMBER",
                                        "MW_LIGHT_CONT_CURR_LEVEL",
                                        "MW_LIGHT_CONT_NEW_LEVEL",
                                        "MW_LIGHT_ON_CONFIRM",
                                        "MW_LIGHT_OFF_CONFIRM",
                                        "MW_LIGHT_LEVEL_CONFIRM",
                                        "MW_DEV_NUMBER_INVALID",
                                        "MW_LIGHT_LEVEL_INVALID",
                                        "MW_LIST_LIGHT_DEVICES",
                                        "MW_LIGHT_DEVICE_DESCRIPTION",
                                        "MW_LIGHT_DESCR_END",
                                        "MW_SEC_ARMED_CONFIRM",
                                        "MW_ALARM_STAT_CONFIRM",
                                        "MW_ALARM_QUIET_CONFIRM",
                                        "MW_ADV_OPT_NEW_PASSW_ENTER",
                                        "MW_ADV_OPT_NEW_PASSW_RE_ENTER",
                                        "MW_ADV_OPT_NEW_PASSW_CONFIRM",
                                        "MW_ZARN_VOLTAGE_MSG",
                                        "MW_NETWORK_NUMBER_ENTER",
                                        "MW_NETWORK_NUMBER_INVALID",
                                        "MW_APPLICATION_NUMBER_ENTER",
                                        "MW_APPLICATION_NUMBER_INVALID",
                                        "MW_GROUP_ADDRESS_ENTER",
                                        "MW_GROUP_ADDRESS_INVALID",
                                        "MW_GROUP_ADDRESS_STAT",
                                        "MW_CHANGE_CONF_ACC_CODE_DIG_COUNT",
                                        "MW_COUNT_INVALID",
                                        "MW_CHANGE_CONF_ACC_CODE_ENTER",
                                        "MW_CHANGE_CONF_ACC_CODE_RE_ENTER",
                                        "MW_ACCESS_CODE_INVALID",
                                        "MW_CHANGE_CONF_ACC_CODE_CONFIRM",
                                        "MW_CHANGE_CONF_RING_COUNT_ENTER",
                                        "MW_CHANGE_CONF_RING_COUNT_INVALID",
                                        "MW_CHANGE_CONF_RING_COUNT_CONFIRM",
                                        "MW_CHANGE_CONF_USER_MENU",
                                        "MW_ADD_USER_ID_ENTER",
                                        "MW_ADD_USER_PROFILE_SET",
                                        "MW_ADD_USER_PASSW_ENTER",
                                        "MW_ADD_USER_PASSW_RE_ENTER",
                                        "MW_ADD_USER_CONFIRM",
                                        "MW_REMOVE_USER_ID_ENTER",
                                        "MW_REMOVE_USER_REMOVING_CONFIRM",
                                        "MW_REMOVE_USER_REMOVED_CONFIRM",
                                        "MW_CHANGE_USER_PASSW_ID_ENTER",
                                        "MW_CHANGE_USER_PASSW_ENTER",
                                        "MW_CHANGE_USER_PASSW_RE_ENTER",
                                        "MW_CHANGE_USER_PASSW_CONFIRM",
                                        "MW_HEAR_USER_PROFILES_LIST",
                                        "MW_HEAR_USER_PROFILES_DESCRIPTION",
                                        "MW_HEAR_USER_PROFILES_END",
                                        "MW_NOTIFY_START",
                                        "MW_NOTIFY_MSG",
                                        "MW_NOTIFY_ACKNOWLEDGE_REQUEST",
                                        "MW_NOTIFY_ACKNOWLEDGED",
                                        "MW_NOTIFY_NOT_ACKNOWLEDGED",
                                        "MW_CALL_REJECTED",
                                        "MW_MODE_CHANGE",
                                        "MW_MODE_CHANGE_CONFIRM",
                                        "MW_CHANGE_CONF_RING_COUNT_CHANGE",
                                        "MW_LIST_EMPTY",
                                        "MW_QUIET_EXIT",
                                        "MW_EXITING",
                                        "MW_OPTION_NOT_IMPLEMENTED",
                                        "MW_OPTION_DENIED",
                                        "MW_TRANSPARENT_ENTERED",
                                        "MW_REPROGRAMMING_ENTERED"}};

// With bounds 2 and 9 the starting 0 is pulled up to 2. With the default bounds 0 and 0 the
// attribute takes any integer, so a field that may hold nothing but 0 cannot be declared this way.
TIntegerAttribute* TdornFirmwareObject::DeclareInteger(const std::string& name, int32_t min,
                                                       int32_t max) {
  auto* attribute = New<TIntegerAttribute>(Attributes(), name);
  attribute->SetMin(min);
  attribute->SetMax(max);
  return attribute;
}

// The limit is set after construction, so the attribute exists before it has one.
TStringAttribute* TdornFirmwareObject::DeclareString(const std::string& name, int32_t maxLength) {
  auto* attribute = New<TStringAttribute>(Attributes(), name);
  attribute->MaxLength = maxLength;
  return attribute;
}

TBooleanAttribute* TdornFirmwareObject::DeclareBoolean(const std::string& name) {
  return New<TBooleanAttribute>(Attributes(), name);
}

// Pass the address of one of the namespace-scope tables above: they live as long as the program,
// and InitialiseFirmwareDomain registers captions against those same addresses.
TEnumeratedTypeAttribute* TdornFirmwareObject::DeclareEnumeration(const std::string& name,
                                                                  const TEnumTypeInfo* type) {
  return New<TEnumeratedTypeAttribute>(Attributes(), name, type);
}

// No target is set here; it has to be bound later, once the object referred to exists.
TObjectReferenceAttribute* TdornFirmwareObject::DeclareReference(const std::string& name) {
  return New<TObjectReferenceAttribute>(Attributes(), name);
}

// Unlike DeclareReference, this fills the attribute at once, so the caller must have made the
// child object first. Nesting such attributes is what builds the configuration tree.
TObjectAttribute* TdornFirmwareObject::DeclareOwned(const std::string& name, TKeshObject* object) {
  auto* attribute = New<TObjectAttribute>(Attributes(), name);
  attribute->SetObject(object);
  return attribute;
}

// Captions pair with identifiers by position, so each list needs as many texts as its table has
// names, in the same order.
void InitialiseFirmwareDomain() {
  SetEnumDisplayTexts(&TNotificationModeInfo, {"None", "Home Only", "Away Only", "Home and Away"});
  SetEnumDisplayTexts(&TUnitModeInfo, {"Home Mode", "Away Mode"});
  SetEnumDisplayTexts(&TNotificationStyleInfo, {"Wait", "Insert", "Hangup"});
  // The first caption belongs to the first name, not to ordinal 0: "Percent" goes with rsPercent,
  // which is 1. The cleared ordinal has no caption.
  SetEnumDisplayTexts(&TLevelReportStyleInfo, {"Percent", "Value", "On or Off", "Percent before"});
  SetEnumDisplayTexts(&TNumericTranslateModeInfo, {"Digits", "Value"});
  SetEnumDisplayTexts(&TModemDialModeInfo, {"Pulse", "Tone"});
  SetEnumDisplayTexts(&TUserProfileInfo, {"Monitor Only", "Monitor and Control", "Super"});
  SetEnumDisplayTexts(&TRingAnswerTypeInfo, {"On Each Dial In", "On Second Dial Attempt"});
  // Adds the twelve installer settings to the preference manager, which is why that manager must
  // exist before this call.
  RegisterInstallerDefaultPreferences();
}

// Drops only the module's pointers to the installer settings. The settings themselves stay in the
// preference manager, and InstallerDefaultPreference returns null from here on.
void FinaliseFirmwareDomain() { ForgetInstallerDefaultPreferences(); }
