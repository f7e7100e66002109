/*
 * Builds the unit object that holds a telephone interface unit's whole configuration, and the
 * workspace it lives in. Initialise creates the attributes, owned sub-objects and collections, and
 * the getters turn the generic attribute slots back into typed objects. AfterLoad then supplies
 * what the project does not carry: the library bindings, the built-in words and the menu order.
 * The unit's network and the group references of its devices and door bell are kept together, at
 * once when CurrentNetwork changes or afterwards through MoveGroupsOntoCurrentNetwork. The
 * workspace creates and frees the tag database that these references point into.
 */
#include "olva/model/TdornFirmwareUnit.h"

#include "olva/model/Kel_BuiltInWords.h"
#include "tagfacade/TTagDataBaseWorkSpace.h"
#include "tagfacade/TZarnGroupReferenceAttribute.h"
#include "tagfacade/TagOid.h"

namespace {

// Reads an owned slot as its concrete type.
template <class T>
T* Held(TObjectAttribute* attribute) {
  // The cast is unchecked, so T must be the very type that Initialise put into that slot with
  // DeclareOwned; change the two together. An empty slot gives null.
  return static_cast<T*>(attribute->GetObject());
}

}  // namespace

// --- TdornFirmwareUnit

void TdornFirmwareUnit::Initialise() {
  inherited::Initialise();
  SetName("FirmwareUnit");
  TKeshWorkSpace* ws = WorkSpace();
  ModemSettings = DeclareOwned("ModemSettings", New<TdornFirmwareModem>(ws));
  ConfigurationSettings =
      DeclareOwned("ConfigurationSettings", New<TdornFirmwareConfiguration>(ws));
  NotificationSettings =
      DeclareOwned("NotificationSettings", New<TdornFirmwareNotificationAttempt>(ws));
  NotificationGroup1 = DeclareOwned("NotificationGroup1", New<TdornFirmwareNotificationGroup>(ws));
  NotificationGroup2 = DeclareOwned("NotificationGroup2", New<TdornFirmwareNotificationGroup>(ws));
  Users = New<TdornFirmwareUserCollection>(Collections(), "Users");
  SecurityZones = New<TdornFirmwareSecurityZoneCollection>(Collections(), "SecurityZones");
  GotoHomeModeSettings = DeclareOwned("GotoHomeModeSettings", New<TdornFirmwareDeviceLevel>(ws));
  GotoAwayModeSettings = DeclareOwned("GotoAwayModeSettings", New<TdornFirmwareDeviceLevel>(ws));
  Devices = New<TdornFirmwareDeviceCollection>(Collections(), "Devices");
  SecurityEvents = New<TdornFirmwareSecurityEventCollection>(Collections(), "SecurityEvents");
  // The collection must exist by now. Filling it here gives a new unit its fixed events even when
  // no project is ever loaded.
  CreateSecurityEvents();

  // The two numbers of an integer attribute are its lowest and highest value, here 2 to 3 rings.
  RingsHome = DeclareInteger("RingsHome", 2, 3);
  RingsAway = DeclareInteger("RingsAway", 2, 3);
  LinkToSecurityForModeSwitch = DeclareBoolean("LinkToSecurityForModeSwitch");
  UseHomeModeEvent = DeclareBoolean("UseHomeModeEvent");
  UseAwayModeEvent = DeclareBoolean("UseAwayModeEvent");
  UseSecuritySystemIntegration = DeclareBoolean("UseSecuritySystemIntegration");
  AccessCodeEscapeSequence = DeclareString("AccessCodeEscapeSequence", 4);
  DiversionClearCode = DeclareString("DiversionClearCode", 15);
  DiversionNumber = DeclareString("DiversionNumber", 20);
  ShortSilenceWord = DeclareReference("ShortSilenceWord");
  ShortSilenceWord->SetIsStreamed(false);
  LongSilenceWord = DeclareReference("LongSilenceWord");
  LongSilenceWord->SetIsStreamed(false);
  ShortSilenceLength = DeclareInteger("ShortSilenceLength", 10, 2000);
  LongSilenceLength = DeclareInteger("LongSilenceLength", 10, 5000);
  MenuItems = New<TdornFirmwareMenuItemCollection>(Collections(), "MenuItems");

  DTMFTimeout = DeclareInteger("DTMFTimeout", 5, 40);
  // A value below the minimum stands for the longest wait.
  DTMFTimeout->OnChanging = [this](TKeshAttribute*, const int32_t&, int32_t& newValue, bool&) {
    // The handler rewrites the pending value before it is taken: with the minimum of 5, a 0 or a 4
    // becomes 40, while 5 stays 5. The 40 repeats the maximum declared above, so the two must
    // change together.
    if (newValue < DTMFTimeout->Min) newValue = 40;
  };
  DiversionSetCodeStart = DeclareString("DiversionSetCodeStart", 9);
  DiversionSetCodeEnd = DeclareString("DiversionSetCodeEnd", 5);
  NumericTranslationMode = DeclareEnumeration("NumericTranslationMode", &TNumericTranslateModeInfo);
  Mode = DeclareEnumeration("Mode", &TUnitModeInfo);
  DialMode = DeclareEnumeration("DialMode", &TModemDialModeInfo);
  EnableAnswerAwayMode = DeclareBoolean("EnableAnswerAwayMode");
  EnableAnswerHomeMode = DeclareBoolean("EnableAnswerHomeMode");
  WordLibrary = DeclareOwned("WordLibrary", New<TdornFirmwareLibrary>(ws));
  DoorBellAudioLibrary = DeclareOwned("DoorBellAudioLibrary", New<TdornFirmwareAudioLibrary>(ws));
  // Neither this archive nor DoorBellLibrary is written to the project, which is why AfterLoad
  // sets their ID, description and links each time.
  DoorBellAudioLibrary->SetIsStreamed(false);
  DoorBellLibrary = DeclareOwned("DoorBellLibrary", New<TdornFirmwareLibrary>(ws));
  DoorBellLibrary->SetIsStreamed(false);
  Installer = DeclareOwned("Installer", New<TdornInstaller>(ws));
  ProjectDetails = DeclareOwned("ProjectDetails", New<TdornProjectDetails>(ws));
  CurrentNetwork = DeclareReference("CurrentNetwork");
  // The handler walks Devices and DoorBellGroup, and the latter is only created by the next
  // statement. The IsCreated test in CurrentNetworkChanged keeps an early change from reaching
  // them.
  CurrentNetwork->OnChange = [this](TKeshAttribute* sender) { CurrentNetworkChanged(sender); };
  DoorBellGroup =
      New<TZarnGroupReferenceAttribute>(Attributes(), "DoorBellGroup", "", false, false);
  DoorBellWord = DeclareReference("DoorBellWord");
  PromptResponseTimeout = DeclareInteger("PromptResponseTimeout", 15, 40);
  DialNumberTimeout = DeclareInteger("DialNumberTimeout", 1, 20);
  CheckForAccessCode = DeclareBoolean("CheckForAccessCode");
  RingAnswerType = DeclareEnumeration("RingAnswerType", &TRingAnswerTypeInfo);
  MultipleRingTimeDelay = DeclareInteger("MultipleRingTimeDelay", 60, 120);
  CustomWords = New<TdornFirmwareWordCollection>(Collections(), "CustomWords");
}

TdornFirmwareModem* TdornFirmwareUnit::GetModemSettings() {
  return Held<TdornFirmwareModem>(ModemSettings);
}
TdornFirmwareConfiguration* TdornFirmwareUnit::GetConfigurationSettings() {
  return Held<TdornFirmwareConfiguration>(ConfigurationSettings);
}
TdornFirmwareNotificationAttempt* TdornFirmwareUnit::GetNotificationSettings() {
  return Held<TdornFirmwareNotificationAttempt>(NotificationSettings);
}
TdornFirmwareNotificationGroup* TdornFirmwareUnit::GetNotificationGroup1() {
  return Held<TdornFirmwareNotificationGroup>(NotificationGroup1);
}
TdornFirmwareNotificationGroup* TdornFirmwareUnit::GetNotificationGroup2() {
  return Held<TdornFirmwareNotificationGroup>(NotificationGroup2);
}
TdornFirmwareDeviceLevel* TdornFirmwareUnit::GetGotoHomeModeSettings() {
  return Held<TdornFirmwareDeviceLevel>(GotoHomeModeSettings);
}
TdornFirmwareDeviceLevel* TdornFirmwareUnit::GetGotoAwayModeSettings() {
  return Held<TdornFirmwareDeviceLevel>(GotoAwayModeSettings);
}
TdornFirmwareLibrary* TdornFirmwareUnit::GetWordLibrary() {
  return Held<TdornFirmwareLibrary>(WordLibrary);
}
TdornFirmwareAudioLibrary* TdornFirmwareUnit::GetDoorBellAudioLibrary() {
  return Held<TdornFirmwareAudioLibrary>(DoorBellAudioLibrary);
}
TdornFirmwareLibrary* TdornFirmwareUnit::GetDoorBellLibrary() {
  return Held<TdornFirmwareLibrary>(DoorBellLibrary);
}
TdornInstaller* TdornFirmwareUnit::GetInstaller() { return Held<TdornInstaller>(Installer); }
TdornProjectDetails* TdornFirmwareUnit::GetProjectDetails() {
  return Held<TdornProjectDetails>(ProjectDetails);
}
TdornFirmwareWord* TdornFirmwareUnit::GetShortSilenceWord() {
  // A reference can point at an object of another class, unlike the owned slots above, so the cast
  // is checked: an unset reference or one to something other than a word gives null.
  return dynamic_cast<TdornFirmwareWord*>(ShortSilenceWord->GetObject());
}
TdornFirmwareWord* TdornFirmwareUnit::GetLongSilenceWord() {
  return dynamic_cast<TdornFirmwareWord*>(LongSilenceWord->GetObject());
}
TdornFirmwareWord* TdornFirmwareUnit::GetDoorBellWord() {
  return dynamic_cast<TdornFirmwareWord*>(DoorBellWord->GetObject());
}
TKeshObject* TdornFirmwareUnit::GetCurrentNetwork() { return CurrentNetwork->GetObject(); }
TKeshObject* TdornFirmwareUnit::GetDoorBellGroup() { return DoorBellGroup->GetGroup(); }

void TdornFirmwareUnit::CreateSecurityEvents() {
  // Emptying the collection first lets the method be called again without doubling the events.
  SecurityEvents->Clear();
  for (int i = 0; i < SecurityEventCount; ++i) {
    TdornFirmwareSecurityEvent* event = SecurityEvents->AddItem();
    event->FirmwareUnit->SetObject(this);
    event->EventDescription->SetAsString(SecurityEventDescription(i));
    // The same index picks the description and is stored in the event, so an event keeps its
    // identity even if its place in the collection changes.
    event->SecurityIndex->SetValue(i);
  }
}

void TdornFirmwareUnit::CurrentNetworkChanged(TKeshAttribute*) {
  // Changes made before the unit is fully created are ignored; groups left behind that way are
  // brought over by MoveGroupsOntoCurrentNetwork.
  if (!IsCreated()) return;
  TKeshObject* network = CurrentNetwork->GetObject();
  int32_t address = 0;
  // A facade network's OID is "N" and its address.
  if (!network || !NetworkNumberFromPath(network->GetOIDText(), address)) {
    // With no network, or an object whose OID does not read as a network, there is no address to
    // move to: the reference is reset and this call leaves the groups where they were.
    CurrentNetwork->ResetValue();
    return;
  }
  MoveGroupsToNetwork(address, false);
}

// The list is built anew on each call, so devices added since are included. The pointers still
// belong to the devices and the unit and must not outlive them. Empty device slots are skipped and
// the door-bell group is there even without devices: three devices give four entries.
std::vector<TZarnGroupReferenceAttribute*> TdornFirmwareUnit::GroupReferences() {
  std::vector<TZarnGroupReferenceAttribute*> references;
  for (int i = 0; i < Devices->GetCount(); ++i)
    if (TdornFirmwareDevice* device = Devices->Item(i)) references.push_back(device->Group);
  references.push_back(DoorBellGroup);
  return references;
}

// Every reference follows, an empty one too (a device the old-format converter found without
// an address, a door bell never chosen): it gets the network alone, and with it the
// applications to choose from, and still saves empty.
void TdornFirmwareUnit::MoveGroupsToNetwork(int32_t address, bool onlyThoseElsewhere) {
  // For references on networks 254, 1 and 254 and the address 254, the flag set to true touches
  // the second alone, while false sets all three again.
  for (TZarnGroupReferenceAttribute* group : GroupReferences())
    if (!onlyThoseElsewhere || group->GetNetworkAddress() != address)
      group->SetNetworkAddress(address);
}

// Unlike CurrentNetworkChanged, this leaves CurrentNetwork as it is when it is empty or
// unreadable, and then moves nothing.
void TdornFirmwareUnit::MoveGroupsOntoCurrentNetwork() {
  TKeshObject* network = CurrentNetwork->GetObject();
  int32_t address = 0;
  if (network && NetworkNumberFromPath(network->GetOIDText(), address))
    MoveGroupsToNetwork(address, true);
}

TdornFirmwareMenuItem* TdornFirmwareUnit::FindMenuItemById(int32_t id) {
  // The leading :: selects the free function, which this member of the same name would otherwise
  // hide.
  return ::FindMenuItemById(MenuItems, id);
}

void TdornFirmwareUnit::AfterLoad() {
  inherited::AfterLoad();
  TdornFirmwareLibrary* wordLibrary = GetWordLibrary();
  wordLibrary->FirmwareUnit->SetObject(this);
  TdornFirmwareAudioLibrary* doorBellArchive = GetDoorBellAudioLibrary();
  // The ID has to be set before audio is asked for, as it names the archive file to open for the
  // door-bell recordings.
  doorBellArchive->ID->SetAsString("DoorBell.lib");
  doorBellArchive->Description->SetAsString("Door Bell");
  TdornFirmwareLibrary* doorBellLibrary = GetDoorBellLibrary();
  doorBellLibrary->FirmwareUnit->SetObject(this);
  doorBellLibrary->AudioLibrary->SetObject(doorBellArchive);
  // The words of a library are not streamed, so both libraries get their built-in words here,
  // after each has been tied to the unit.
  AddDefaultWordLibrary(wordLibrary);
  AddDefaultDoorBellSounds(doorBellLibrary);
  // Passing through fcsNone makes fcsCustom a real change of style even if it was already set, so
  // items just loaded are put in order of message ID by CompareMenuItemsById.
  MenuItems->SetSortStyle(fcsNone);
  MenuItems->SetSortStyle(fcsCustom);
}

// --- TdornWorkSpace

TdornWorkSpace::TdornWorkSpace(bool notify) : TKeshXMLFileWorkSpace(notify) {
  SaveInStudio = true;
  AnnotateReferences = true;
  Version = "3.0";
}

void TdornWorkSpace::AfterConstruction() {
  inherited::AfterConstruction();
  // Made here and not in the constructor, so GetTagDataBase answers null until this step has run.
  TagDataBase = New<TTagDataBaseWorkSpace>();
}

// The data module owns and frees the installation object the tag database serves.
void TdornWorkSpace::BeforeDestruction() {
  if (TagDataBase) TagDataBase->Installation = nullptr;
  // Freed before the inherited teardown, the reverse of the order in AfterConstruction; the
  // pointer is null afterwards.
  FreeAndNil(TagDataBase);
  inherited::BeforeDestruction();
}

// Membership goes by class: descendants of TdornFirmwareObject are taken, null and everything else
// refused.
bool TdornWorkSpace::AcceptsObject(TObject* object) {
  return object && object->InheritsFrom(TdornFirmwareObject::StaticClass());
}
