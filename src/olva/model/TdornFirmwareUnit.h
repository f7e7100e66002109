// The unit object that owns the whole configuration of one telephone interface unit, and
// the "DORN" workspace whose body it is.
#pragma once

#include <string>
#include <vector>

#include "olva/model/TdornFirmwareEntities.h"
#include "olva/model/TdornFirmwareLibrary.h"

class TTagDataBaseWorkSpace;
class TZarnGroupReferenceAttribute;

class TdornFirmwareUnit : public TdornFirmwareObject {
  KEL_CLASS(TdornFirmwareUnit, TdornFirmwareObject)
 public:
  using inherited::inherited;

  // Attributes, in the order of the project file.
  TObjectAttribute* ModemSettings = nullptr;
  TObjectAttribute* ConfigurationSettings = nullptr;
  TObjectAttribute* NotificationSettings = nullptr;
  TObjectAttribute* NotificationGroup1 = nullptr;
  TObjectAttribute* NotificationGroup2 = nullptr;
  TObjectAttribute* GotoHomeModeSettings = nullptr;
  TObjectAttribute* GotoAwayModeSettings = nullptr;
  TIntegerAttribute* RingsHome = nullptr;
  TIntegerAttribute* RingsAway = nullptr;
  TBooleanAttribute* LinkToSecurityForModeSwitch = nullptr;
  TBooleanAttribute* UseHomeModeEvent = nullptr;
  TBooleanAttribute* UseAwayModeEvent = nullptr;
  TBooleanAttribute* UseSecuritySystemIntegration = nullptr;
  TStringAttribute* AccessCodeEscapeSequence = nullptr;
  TStringAttribute* DiversionClearCode = nullptr;
  TStringAttribute* DiversionNumber = nullptr;
  TObjectReferenceAttribute* ShortSilenceWord = nullptr;  // not streamed
  TObjectReferenceAttribute* LongSilenceWord = nullptr;   // not streamed
  TIntegerAttribute* ShortSilenceLength = nullptr;
  TIntegerAttribute* LongSilenceLength = nullptr;
  TIntegerAttribute* DTMFTimeout = nullptr;
  TStringAttribute* DiversionSetCodeStart = nullptr;
  TStringAttribute* DiversionSetCodeEnd = nullptr;
  TEnumeratedTypeAttribute* NumericTranslationMode = nullptr;  // TNumericTranslateMode
  TEnumeratedTypeAttribute* Mode = nullptr;                    // TUnitMode
  TEnumeratedTypeAttribute* DialMode = nullptr;                // TModemDialMode
  TBooleanAttribute* EnableAnswerAwayMode = nullptr;
  TBooleanAttribute* EnableAnswerHomeMode = nullptr;
  TObjectAttribute* WordLibrary = nullptr;
  TObjectAttribute* DoorBellAudioLibrary = nullptr;  // not streamed
  TObjectAttribute* DoorBellLibrary = nullptr;       // not streamed
  TObjectAttribute* Installer = nullptr;
  TObjectAttribute* ProjectDetails = nullptr;
  TObjectReferenceAttribute* CurrentNetwork = nullptr;
  TZarnGroupReferenceAttribute* DoorBellGroup = nullptr;
  TObjectReferenceAttribute* DoorBellWord = nullptr;
  TIntegerAttribute* PromptResponseTimeout = nullptr;
  TIntegerAttribute* DialNumberTimeout = nullptr;
  TBooleanAttribute* CheckForAccessCode = nullptr;
  TEnumeratedTypeAttribute* RingAnswerType = nullptr;  // TRingAnswerType
  TIntegerAttribute* MultipleRingTimeDelay = nullptr;

  // Collections, in the order of the project file.
  TdornFirmwareUserCollection* Users = nullptr;
  TdornFirmwareSecurityZoneCollection* SecurityZones = nullptr;
  TdornFirmwareDeviceCollection* Devices = nullptr;
  TdornFirmwareSecurityEventCollection* SecurityEvents = nullptr;
  TdornFirmwareMenuItemCollection* MenuItems = nullptr;
  TdornFirmwareWordCollection* CustomWords = nullptr;

  TdornFirmwareModem* GetModemSettings();
  TdornFirmwareConfiguration* GetConfigurationSettings();
  TdornFirmwareNotificationAttempt* GetNotificationSettings();
  TdornFirmwareNotificationGroup* GetNotificationGroup1();
  TdornFirmwareNotificationGroup* GetNotificationGroup2();
  TdornFirmwareDeviceLevel* GetGotoHomeModeSettings();
  TdornFirmwareDeviceLevel* GetGotoAwayModeSettings();
  TdornFirmwareLibrary* GetWordLibrary();
  TdornFirmwareAudioLibrary* GetDoorBellAudioLibrary();
  TdornFirmwareLibrary* GetDoorBellLibrary();
  TdornInstaller* GetInstaller();
  TdornProjectDetails* GetProjectDetails();
  TdornFirmwareWord* GetShortSilenceWord();
  TdornFirmwareWord* GetLongSilenceWord();
  TdornFirmwareWord* GetDoorBellWord();
  // The bus network of the unit, a facade object of the tag database, or none.
  TKeshObject* GetCurrentNetwork();
  // The bus group whose event rings the door bell, or none.
  TKeshObject* GetDoorBellGroup();

  // Every device's group, in order, then the door-bell group.
  std::vector<TZarnGroupReferenceAttribute*> GroupReferences();

  // SecurityEvents afresh: the 34 fixed events.
  void CreateSecurityEvents();
  // Moves every device's group, and the door-bell group, to the unit's network; those that
  // name no application get the network alone.
  void CurrentNetworkChanged(TKeshAttribute* sender);
  // Every device's group and the door-bell group onto the unit's network, keeping their
  // application and group numbers. A file is read with the network first and the devices
  // after it, so a network replaced while reading would otherwise leave them behind.
  // References already on the network stay as they are.
  void MoveGroupsOntoCurrentNetwork();
  TdornFirmwareMenuItem* FindMenuItemById(int32_t id);

  // The libraries are bound and filled with the built-in words, the menu items sorted.
  void AfterLoad() override;
  std::string DoGetDisplayText() override { return "Unit"; }

 protected:
  void Initialise() override;

 private:
  void MoveGroupsToNetwork(int32_t address, bool onlyThoseElsewhere);
};

class TdornWorkSpace : public TKeshXMLFileWorkSpace {
  KEL_CLASS(TdornWorkSpace, TKeshXMLFileWorkSpace)
 public:
  explicit TdornWorkSpace(bool notify = false);

  // The bus project that CurrentNetwork and the group references point into; owned.
  TTagDataBaseWorkSpace* GetTagDataBase() const { return TagDataBase; }

  std::string GetWorkSpaceType() override { return "DORN"; }
  // Every model object made without a workspace comes here.
  bool AcceptsObject(TObject* object) override;

  void AfterConstruction() override;
  void BeforeDestruction() override;

 private:
  TTagDataBaseWorkSpace* TagDataBase = nullptr;
};
