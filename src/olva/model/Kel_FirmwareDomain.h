// The configuration model of the telephone interface unit: a tree of framework objects owned
// by one TdornFirmwareUnit in the "DORN" workspace. This module holds what every model class
// shares: the base classes, the enumerations with their display captions, and the module
// start that registers the captions.
#pragma once

#include <cstdint>
#include <string>

#include "keshxml/Kel_TBooleanAttribute.h"
#include "keshxml/Kel_TEnumeratedTypeAttribute.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "keshxml/Kel_TStringAttribute.h"

class TdornFirmwareUnit;

// --- Enumerations. The ordinals are what the compiler writes to the unit; the XML holds the
// identifiers; the captions are what combo boxes show.

enum TNotificationMode : int32_t { nmNone = 0, nmHomeOnly = 1, nmAwayOnly = 2, nmHomeAndAway = 3 };
enum TUnitMode : int32_t { umHome = 0, umAway = 1 };
enum TNotificationStyle : int32_t { nsWait = 0, nsInsert = 1, nsHangUp = 2 };
// rsUnused is the cleared ordinal, not a value of the type.
enum TLevelReportStyle : int32_t {
  rsUnused = 0,
  rsPercent = 1,
  rsValue = 2,
  rsOnOff = 3,
  rsPercentBefore = 4
};
// tmUnused is the cleared ordinal, not a value of the type.
enum TNumericTranslateMode : int32_t { tmUnused = 0, tmDigits = 1, tmValue = 2 };
enum TModemDialMode : int32_t { dmPulse = 0, dmTone = 1 };
enum TUserProfile : int32_t { upMonitor = 0, upControl = 1, upSuper = 2 };
enum TRingAnswerType : int32_t { atOnFirstDialIn = 0, atOnSecondDialIn = 1 };
enum TdornMenuItemType : int32_t { mitAll = 0, mitSecurityOff = 1, mitSecurityOn = 2 };

// The 94 voice-menu messages of the unit.
enum TDornMessageID : int32_t {
  MW_WELCOME,
  MW_LOG_IN_USER_ID,
  MW_USER_ID_INVALID,
  MW_LOG_IN_PASSWORD,
  MW_PASSWORD_INVALID,
  MW_GOODBYE,
  MW_OPTION_INVALID,
  MW_MAIN_OPTIONS_SU_TEXT,
  MW_MAIN_OPTIONS_SU_VOICE,
  MW_MAIN_OPTIONS_CONTROL,
  MW_MAIN_OPTIONS_MONITOR,
  MW_MAIN_STATUS,
  MW_MAIN_STATUS_SECURITY_INSTALLED,
  MW_MAIN_CONTROL,
  MW_MAIN_CONTROL_SECURITY_INSTALLED,
  MW_ADVANCED_OPTIONS,
  MW_CHANGE_CONFIG,
  MW_ZARN_CONNECT,
  MW_REPROGRAM_CONFIG,
  MW_LIST_LIGHT_STAT,
  MW_LIGHT_DEVICE_STAT,
  MW_LIGHT_STAT_END,
  MW_SECURITY_STAT,
  MW_SECURITY_STAT_OVERALL,
  MW_SECURITY_STAT_ZONE,
  MW_SECURITY_STAT_END,
  MW_LIGHT_CONTROL,
  MW_SECURITY_CONTROL,
  MW_LIGHT_CONT_DEV_NUMBER,
  MW_LIGHT_CONT_CURR_LEVEL,
  MW_LIGHT_CONT_NEW_LEVEL,
  MW_LIGHT_ON_CONFIRM,
  MW_LIGHT_OFF_CONFIRM,
  MW_LIGHT_LEVEL_CONFIRM,
  MW_DEV_NUMBER_INVALID,
  MW_LIGHT_LEVEL_INVALID,
  MW_LIST_LIGHT_DEVICES,
  MW_LIGHT_DEVICE_DESCRIPTION,
  MW_LIGHT_DESCR_END,
  MW_SEC_ARMED_CONFIRM,
  MW_ALARM_STAT_CONFIRM,
  MW_ALARM_QUIET_CONFIRM,
  MW_ADV_OPT_NEW_PASSW_ENTER,
  MW_ADV_OPT_NEW_PASSW_RE_ENTER,
  MW_ADV_OPT_NEW_PASSW_CONFIRM,
  MW_ZARN_VOLTAGE_MSG,
  MW_NETWORK_NUMBER_ENTER,
  MW_NETWORK_NUMBER_INVALID,
  MW_APPLICATION_NUMBER_ENTER,
  MW_APPLICATION_NUMBER_INVALID,
  MW_GROUP_ADDRESS_ENTER,
  MW_GROUP_ADDRESS_INVALID,
  MW_GROUP_ADDRESS_STAT,
  MW_CHANGE_CONF_ACC_CODE_DIG_COUNT,
  MW_COUNT_INVALID,
  MW_CHANGE_CONF_ACC_CODE_ENTER,
  MW_CHANGE_CONF_ACC_CODE_RE_ENTER,
  MW_ACCESS_CODE_INVALID,
  MW_CHANGE_CONF_ACC_CODE_CONFIRM,
  MW_CHANGE_CONF_RING_COUNT_ENTER,
  MW_CHANGE_CONF_RING_COUNT_INVALID,
  MW_CHANGE_CONF_RING_COUNT_CONFIRM,
  MW_CHANGE_CONF_USER_MENU,
  MW_ADD_USER_ID_ENTER,
  MW_ADD_USER_PROFILE_SET,
  MW_ADD_USER_PASSW_ENTER,
  MW_ADD_USER_PASSW_RE_ENTER,
  MW_ADD_USER_CONFIRM,
  MW_REMOVE_USER_ID_ENTER,
  MW_REMOVE_USER_REMOVING_CONFIRM,
  MW_REMOVE_USER_REMOVED_CONFIRM,
  MW_CHANGE_USER_PASSW_ID_ENTER,
  MW_CHANGE_USER_PASSW_ENTER,
  MW_CHANGE_USER_PASSW_RE_ENTER,
  MW_CHANGE_USER_PASSW_CONFIRM,
  MW_HEAR_USER_PROFILES_LIST,
  MW_HEAR_USER_PROFILES_DESCRIPTION,
  MW_HEAR_USER_PROFILES_END,
  MW_NOTIFY_START,
  MW_NOTIFY_MSG,
  MW_NOTIFY_ACKNOWLEDGE_REQUEST,
  MW_NOTIFY_ACKNOWLEDGED,
  MW_NOTIFY_NOT_ACKNOWLEDGED,
  MW_CALL_REJECTED,
  MW_MODE_CHANGE,
  MW_MODE_CHANGE_CONFIRM,
  MW_CHANGE_CONF_RING_COUNT_CHANGE,
  MW_LIST_EMPTY,
  MW_QUIET_EXIT,
  MW_EXITING,
  MW_OPTION_NOT_IMPLEMENTED,
  MW_OPTION_DENIED,
  MW_TRANSPARENT_ENTERED,
  MW_REPROGRAMMING_ENTERED
};

extern const TEnumTypeInfo TNotificationModeInfo;
extern const TEnumTypeInfo TUnitModeInfo;
extern const TEnumTypeInfo TNotificationStyleInfo;
extern const TEnumTypeInfo TLevelReportStyleInfo;
extern const TEnumTypeInfo TNumericTranslateModeInfo;
extern const TEnumTypeInfo TModemDialModeInfo;
extern const TEnumTypeInfo TUserProfileInfo;
extern const TEnumTypeInfo TRingAnswerTypeInfo;
extern const TEnumTypeInfo TdornMenuItemTypeInfo;
extern const TEnumTypeInfo TDornMessageIDInfo;

// --- Base classes

// Every model class; the class that the "DORN" workspace accepts. Persisted only as XML
// inside the project file, never through agents.
class TdornFirmwareObject : public TIdentifiableObject {
  KEL_CLASS(TdornFirmwareObject, TIdentifiableObject)
 public:
  using inherited::inherited;

  TKeshWorkSpace* WorkSpace() const { return TCustomKeshObject::GetWorkSpace(); }

 protected:
  // Declarations in the object's attribute manager, in the order they are made. An integer
  // starts at 0 and is pulled into min..max; equal bounds leave it unbounded.
  TIntegerAttribute* DeclareInteger(const std::string& name, int32_t min = 0, int32_t max = 0);
  // A maximum length of 0 is none.
  TStringAttribute* DeclareString(const std::string& name, int32_t maxLength = 0);
  TBooleanAttribute* DeclareBoolean(const std::string& name);
  TEnumeratedTypeAttribute* DeclareEnumeration(const std::string& name, const TEnumTypeInfo* type);
  TObjectReferenceAttribute* DeclareReference(const std::string& name);
  TObjectAttribute* DeclareOwned(const std::string& name, TKeshObject* object);
};

// The entities that carry an announcement phrase: devices and security events.
class TdornFirmwarePhrasedEntity : public TdornFirmwareObject {
  KEL_CLASS(TdornFirmwarePhrasedEntity, TdornFirmwareObject)
 public:
  using inherited::inherited;
};

// An owning collection of one item class: items are made in the owner's workspace.
template <class TItem>
class TdornFirmwareCollection : public TKelCollection {
 public:
  explicit TdornFirmwareCollection(TCollectionManager* manager = nullptr, std::string name = {},
                                   std::string itemCaption = {})
      : TKelCollection(manager, std::move(name)) {
    TagText = std::move(itemCaption);
    CascadeActivate = true;
  }

  TItem* Item(int index) { return static_cast<TItem*>(GetItem(index)); }
  // A new item, appended; the change is signalled once.
  TItem* AddItem() { return Joined(NewItem()); }
  TKeshObject* AddNew() override { return AddItem(); }
  // An item read from XML starts from the cleared values, as the unit it belongs to does: an
  // element missing from the file must not leave a new item's initial value. It is cleared
  // before it joins, so that what the collection sets on its items stays.
  TKeshObject* AddNewForElement(const std::string&) override {
    TItem* item = NewItem();
    item->ClearContent();
    return Joined(item);
  }

 private:
  TItem* NewItem() { return New<TItem>(GetKeshObject()->TCustomKeshObject::GetWorkSpace()); }
  TItem* Joined(TItem* item) {
    Add(item);
    return item;
  }
};

// Module start: the display captions of the enumerations and the installer default
// preferences. Needs the enumerated-value repository (InitialiseKeshAttributeKinds) and the
// preference manager.
void InitialiseFirmwareDomain();
void FinaliseFirmwareDomain();
