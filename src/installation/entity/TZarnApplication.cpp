#include "installation/entity/TZarnApplication.h"

#include "installation/entity/TSaveRoad.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnTimer.h"
#include "installation/entity/ZarnCollections.h"
#include "installation/entity/ZarnReadBack.h"
#include "kel_common/Kel_BusValues.h"
#include "kel_common/Kel_Look.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoAttribute.h"
#include "qaldo/TQaldoObject.h"

namespace {

// The parent of an item, as the class it must be; an object outside its owner has none.
template <class T>
T* OwnerAs(TKeshObject* object) {
  // The cast also gives null where the parent is of another class, so callers have to check the
  // result either way.
  return dynamic_cast<T*>(object->GetParent());
}

std::string NumberedName(const std::string& word, int32_t number) {
  return word + " " + std::to_string(number);
}

}  // namespace

// --- TLevel

void TLevel::Initialise() {
  inherited::Initialise();
  SetName("Level");
  // A level's value is a byte the bus carries for its group.
  Value = New<TDatabaseNumberAttribute>(
      Attributes(), "Value",
      TDatabaseNumberRule{"Level Value", "no number the unit can hold", "the unit holds a number",
                          0, 255});
  Value->OnChanging = [this](TKeshAttribute*, const int32_t&, int32_t&, bool& allow) {
    ValidateValue(allow);
  };
  Value->OnChange = [this](TKeshAttribute*) { ValueChanged(); };
  TagsLbx = New<TGroupTagLbxCollection>(Collections(), "TagsLbx");
  Languages = New<TGroupLanguageCollection>(Collections(), "Languages");
}

TZarnGroup* TLevel::GetGroup() { return OwnerAs<TZarnGroup>(this); }

// Sorts the value into four kinds: 0 gives 2, 255 gives 1, 2 to 254 give 3, and anything else,
// such as 1, gives 0.
int TLevel::GetValueKind() {
  const int32_t value = GetValue();
  if (value == 0) return 2;
  if (value == 255) return 1;
  if (value < 2 || value > 254) return 0;
  return 3;
}

// Each object puts its parent's address before its own, so level 3 of group 12 in application 56
// ends in "/56/12/3". A missing parent anywhere on the way up raises the assertion.
std::string TLevel::GetQualifiedAddress() {
  TZarnGroup* group = GetGroup();
  KEL_ASSERT(group, NoQualifiedAddress);
  return group->GetQualifiedAddress() + "/" + GetAddressDecimal();
}

std::string TLevel::GetAddressAndTag() {
  return FormatBusValue(GetAddress(), false) + " " + GetTagName();
}

void TLevel::LoadLanguagesFromTags(bool keepExtraFlavours) {
  TZarnGroup* group = GetGroup();
  TZarnNetwork* network = group ? group->GetNetwork() : nullptr;
  // The language types belong to the network, so a level that is not yet in one leaves its
  // languages as they are.
  if (network) Languages->LoadFromGroupTags(network->LanguageTypes, TagsLbx, keepExtraFlavours);
}

void TLevel::StoreLanguageToTags(TLanguageType* languageType, TGroupLanguage* language) {
  Languages->StoreToGroupTags(languageType, language, TagsLbx);
}

// --- TTargetLevel

void TTargetLevel::Initialise() {
  inherited::Initialise();
  Seconds = New<TIntegerAttribute>(Attributes(), "Seconds");
  Timer = std::make_unique<TZarnTimer>(SaveDelay);
  Timer->OnTimer = [this](TZarnTimer*) { SaveOnTimer(); };
}

void TTargetLevel::Finalise() {
  // The timer is stopped and its handler cut before the base class finalises, so that no tick
  // calls into an object being taken down.
  if (Timer) {
    Timer->SetEnabled(false);
    Timer->OnTimer = nullptr;
    Timer.reset();
  }
  inherited::Finalise();
}

void TTargetLevel::ValueChanged() {
  // The base class makes the Value attribute before the timer exists, and values may also be set
  // while the object is not alive; neither may start a save.
  if (GetState() != fosAlive || !Timer) return;
  // Neither the unused group nor one the gateway holds without its address (no number on the
  // bus to switch) takes a level.
  if (TZarnGroup* group = GetGroup(); group && (IsUnusedObject(group) || !NumberHeld(group)))
    return;
  // Changes that come before the tick share one save.
  Timer->SetEnabled(true);
}

void TTargetLevel::SaveOnTimer() {
  // Switched off first, which makes the timer fire once for each change or run of changes rather
  // than go on saving.
  Timer->SetEnabled(false);
  if (TZarnGroup* group = GetGroup()) group->SaveWith({"GroupTargetLevelSave"});
  Changed();
}

void TTargetLevel::SetAndSaveNow(int32_t value) {
  SetValue(value);
  // An enabled timer means that a change is waiting, from this call or an earlier one, and it goes
  // out at once. Where ValueChanged armed nothing, as for the unused group, nothing is sent.
  if (Timer && Timer->GetEnabled()) SaveOnTimer();
}

// --- TLevelManager

TLevelManager::TLevelManager(TCollectionManager* manager, TSharedText name, bool ownsObjects)
    : TKelCollection(manager, name) {
  OwnsObjects = ownsObjects;
}

void TLevelManager::Construct() {
  inherited::Construct();
  TagText = "Levels";
}

TLevel* TLevelManager::CreateLevel() {
  KEL_ASSERT(OwnsObjects, "Levels are made only by the group that owns them");
  return AddNewInOwnerWorkSpace<TLevel>(this);
}

TLevel* TLevelManager::LevelAt(int index) { return dynamic_cast<TLevel*>(GetItem(index)); }

TZarnApplication* TLevelManager::GetApplication() {
  auto* group = dynamic_cast<TZarnGroup*>(GetKeshObject());
  return group ? group->GetApplication() : nullptr;
}

std::string TLevelManager::GetLevelsNoun() {
  TZarnApplication* application = GetApplication();
  // Without an application the number 0 is looked up, which has no entry among the standard ones
  // and so gives the general noun.
  int32_t number = application ? application->GetNumber() : 0;
  return StandardZarnApplications() ? StandardZarnApplications()->LevelsNoun(number) : "Levels";
}

std::string TLevelManager::GetLevelNoun() {
  TZarnApplication* application = GetApplication();
  int32_t number = application ? application->GetNumber() : 0;
  return StandardZarnApplications() ? StandardZarnApplications()->LevelNoun(number) : "Level";
}

// Levels are found by their address, not by their Value attribute, which may be changed
// separately.
int TLevelManager::IndexOfValue(int32_t value) {
  return IndexOfItem<TLevel>(this, [value](TLevel* level) { return level->GetAddress() == value; });
}

// Returns the level at this address, or null when there is none and create is false. With create
// it makes the level, which is saved at once together with the project, unless a look stands or
// the application is a held one. The actionSelector flag only chooses the word in the new name,
// "Action Selector 5" instead of "Level 5".
TLevel* TLevelManager::GetLevel(int32_t value, bool create, bool actionSelector) {
  int index = IndexOfValue(value);
  if (index >= 0) return LevelAt(index);
  if (!create) return nullptr;
  // A look only reads: a level the project lacks is held by its number under a held namesake
  // of its group.
  if (auto* owner = dynamic_cast<TZarnGroup*>(GetKeshObject());
      TLook::Standing() && owner && !IsHeldMissing(owner))
    if (TZarnApplication* application = owner->GetApplication())
      if (TZarnNetwork* network = application->GetNetwork())
        return network->HeldGroup(application, owner->GetAddress())
            ->Levels->GetLevel(value, true, actionSelector);
  TLevel* level = CreateLevel();
  level->SetAddress(value);
  level->SetValue(value);
  auto* group = dynamic_cast<TZarnGroup*>(GetKeshObject());
  if (IsHeldMissing(group)) {
    level->TagName->SetAsString(HeldMissingName(value));
    return level;
  }
  level->TagName->SetAsString(NumberedName(actionSelector ? "Action Selector" : "Level", value));
  TZarnNetwork* network = group ? group->GetNetwork() : nullptr;
  // The project save that follows the level's own follows it: the level stood.
  TSaveRoad road(true, network ? network->GetProject() : nullptr);
  // The level's save and the project's save are separate steps of the road: if the second fails,
  // the failure is told as one after a save that stood, not as a level that was never saved.
  road.Save([&] { SaveNewOrTakeOut(level, {}); });
  road.Run([&] { SaveProjectOfNetwork(network); });
  return level;
}

// Passes over a level that has the address but an empty tag name, where IndexOfValue would find
// it.
TLevel* TLevelManager::FindNamedLevel(int32_t value) {
  return FirstItem<TLevel>(this, [value](TLevel* level) {
    return level->GetAddress() == value && !level->GetTagName().empty();
  });
}

int32_t TLevelManager::FirstFreeValue() { return FirstFreeAddress<TLevel>(this, 0, MaxLevelValue); }

TLevel* TLevelManager::FindByTagNameExcept(const std::string& text, TLevel* except) {
  return FindByTagNameIgnoringCase(this, text, except);
}

// --- TZarnReferenceLevelManager

TZarnReferenceLevelManager::TZarnReferenceLevelManager(TCollectionManager* manager,
                                                       TSharedText name)
    : TKeshObjectReferenceCollection(manager, name) {}

void TZarnReferenceLevelManager::Construct() {
  inherited::Construct();
  TagText = "Levels";
}

// --- TZarnGroupDisplay

void TZarnGroupDisplay::Initialise() {
  inherited::Initialise();
  SetName("ZarnGroupDisplay");
  Property = New<TStringAttribute>(Attributes(), "Property");
}

// --- TZarnGroup

void TZarnGroup::Initialise() {
  inherited::Initialise();
  SetName("ZarnGroup");
  Area = New<TBooleanAttribute>(Attributes(), "Area");
  // A project holds thousands of groups and few of them are ever shown or set: each group's
  // display is made when it is first used, and its levels with their attributes.
  Display = New<TObjectAttribute>(Attributes(), "Display");
  Display->MakeObjectOnFirstUse<TZarnGroupDisplay>();
  Levels = New<TLevelManager>(Collections(), "Levels");
  TagsLbx = New<TGroupTagLbxCollection>(Collections(), "TagsLbx");
  Languages = New<TGroupLanguageCollection>(Collections(), "Languages");
}

// The event and its data are made on the first request, and from then on each call returns the
// same event. The group owns both and frees them in Finalise.
TBroadcastEvent* TZarnGroup::GetLevelChangeEvent() {
  if (!LevelChangeEvent) {
    LevelChangeEvent = New<TBroadcastEvent>();
    LevelChangeEvent->SetEventData(New<TLevelChangeData>());
  }
  return LevelChangeEvent;
}

void TZarnGroup::Finalise() {
  // A level never used was never made, and is not made now.
  if (CurrentLevel)
    if (auto* current = dynamic_cast<TLevel*>(CurrentLevel->GetMadeObject()))
      current->Value->OnChange = nullptr;
  if (LevelChangeEvent) {
    TObject* data = LevelChangeEvent->GetEventData();
    // The data is taken off the event before it is freed, so the event never points at a freed
    // object.
    LevelChangeEvent->SetEventData(nullptr);
    FreeObject(data);
    FreeAndNil(LevelChangeEvent);
  }
  inherited::Finalise();
}

TZarnApplication* TZarnGroup::GetApplication() { return OwnerAs<TZarnApplication>(this); }

TZarnNetwork* TZarnGroup::GetNetwork() {
  TZarnApplication* application = GetApplication();
  return application ? application->GetNetwork() : nullptr;
}

namespace {

// Makes the attribute on the first call and keeps it in the member passed by reference, so later
// calls return the same one. The level object inside waits further, until something asks the
// attribute for it. The attribute is not streamed, so these levels are not written out with the
// group.
template <class L>
TObjectAttribute* MadeLevelAttribute(TObjectAttribute*& attribute, TAttributeManager* attributes,
                                     const char* name) {
  if (!attribute) {
    attribute = New<TObjectAttribute>(attributes, name);
    attribute->SetIsStreamed(false);
    attribute->MakeObjectOnFirstUse<L>();
  }
  return attribute;
}

}  // namespace

// Makes the attribute for one of the three level names, in any letter case. Other names give null
// and change nothing, which lets FindElement and PropertyCall pass in whatever they were asked
// for.
TObjectAttribute* TZarnGroup::LevelAttribute(std::string_view name) {
  if (SameText(name, "CachedLevel"))
    return MadeLevelAttribute<TLevel>(CachedLevel, Attributes(), "CachedLevel");
  if (SameText(name, "CurrentLevel"))
    return MadeLevelAttribute<TLevel>(CurrentLevel, Attributes(), "CurrentLevel");
  if (SameText(name, "TargetLevel"))
    return MadeLevelAttribute<TTargetLevel>(TargetLevel, Attributes(), "TargetLevel");
  return nullptr;
}

TLevel* TZarnGroup::GetCachedLevel() {
  return dynamic_cast<TLevel*>(LevelAttribute("CachedLevel")->GetObject());
}
TLevel* TZarnGroup::GetCurrentLevel() {
  return dynamic_cast<TLevel*>(LevelAttribute("CurrentLevel")->GetObject());
}
TTargetLevel* TZarnGroup::GetTargetLevel() {
  return dynamic_cast<TTargetLevel*>(LevelAttribute("TargetLevel")->GetObject());
}

TKeshElement* TZarnGroup::FindElement(const std::string& path) {
  // The base class can find only attributes that exist, so the one named first in the path is made
  // before the search. "TargetLevel->Value" gives "TargetLevel"; a path without "->" is taken
  // whole.
  LevelAttribute(std::string_view(path).substr(0, path.find("->")));
  return inherited::FindElement(path);
}

TKeshElement* TZarnGroup::PropertyCall(const std::string& name) {
  // As in FindElement, the attribute has to exist before the base class looks for it.
  LevelAttribute(name);
  return inherited::PropertyCall(name);
}

std::string TZarnGroup::GetQualifiedAddress() {
  TZarnApplication* application = GetApplication();
  KEL_ASSERT(application, NoQualifiedAddress);
  return application->GetQualifiedAddress() + "/" + GetAddressDecimal();
}

// Takes the group's number out of an address that may carry a prefix, reading at most three
// characters: "56/12" gives "12" and "12" gives "12". An empty address counts as the unused group,
// "255", and one with nothing after the slash, such as "56/", comes back whole.
std::string TZarnGroup::GetNumberText() {
  const std::string address = Address->GetAsString();
  if (address.empty()) return "255";
  size_t slash = address.find('/');
  std::string number =
      Trim(slash == std::string::npos ? address.substr(0, 3) : address.substr(slash + 1, 3));
  return number.empty() ? address : number;
}

TLevel* TZarnGroup::FindLevelByTagName(const std::string& text) {
  return FindByTagNameIgnoringCase<TLevel>(Levels, text);
}

void TZarnGroup::LoadLanguagesFromTags(bool keepExtraFlavours) {
  if (TZarnNetwork* network = GetNetwork())
    Languages->LoadFromGroupTags(network->LanguageTypes, TagsLbx, keepExtraFlavours);
}

void TZarnGroup::StoreLanguageToTags(TLanguageType* languageType, TGroupLanguage* language) {
  Languages->StoreToGroupTags(languageType, language, TagsLbx);
}

// --- TZarnGroupManager

TZarnGroupManager::TZarnGroupManager(TCollectionManager* manager, TSharedText name,
                                     bool ownsObjects)
    : TKelCollection(manager, name) {
  OwnsObjects = ownsObjects;
}

void TZarnGroupManager::Construct() {
  inherited::Construct();
  TagText = "ZarnGroup";
}

TZarnGroup* TZarnGroupManager::CreateGroup() {
  // A unit's group slots refer to the groups of its applications; a group made there would
  // belong to nothing.
  KEL_ASSERT(OwnsObjects, "Groups are made only by the application that owns them");
  auto* group = AddNewInOwnerWorkSpace<TZarnGroup>(this);
  group->GroupManager = this;
  return group;
}

TZarnGroup* TZarnGroupManager::GroupAt(int index) {
  return dynamic_cast<TZarnGroup*>(GetItem(index));
}

int TZarnGroupManager::IndexOfNumber(int32_t number) {
  return IndexOfItem<TZarnGroup>(
      this, [number](TZarnGroup* group) { return HeldAtNumber(group, number); });
}

// Returns the group with this number, making and saving it when create is set. Even then the
// result can be null, where the application has no number of its own. The checks run from the
// cheapest answer to the one that changes the gateway, so the save is reached only when no look
// stands and the application is not a held one.
TZarnGroup* TZarnGroupManager::GetGroup(int32_t number, bool create) {
  int index = IndexOfNumber(number);
  if (index >= 0) return GroupAt(index);
  if (!create) return nullptr;
  // An application the gateway holds without its address has no number to make a group under:
  // nothing is made on it, and whoever asked binds nothing there.
  if (auto* application = dynamic_cast<TZarnApplication*>(GetKeshObject());
      application && !NumberHeld(application))
    return nullptr;
  // A look only reads: the group a unit names that the project lacks is held by its number.
  if (auto* application = dynamic_cast<TZarnApplication*>(GetKeshObject());
      TLook::Standing() && application && !application->HeldMissing)
    if (TZarnNetwork* network = application->GetNetwork())
      return network->HeldGroup(application, number);
  TZarnGroup* group = CreateGroup();
  group->SetAddress(number);
  // The new group already has its parent here, so the check can climb to the application. Group 12
  // of a held application is named "12 (missing)" and is not saved.
  if (IsHeldMissing(group)) {
    group->TagName->SetAsString(HeldMissingName(number));
    return group;
  }
  group->TagName->SetAsString(number == UnusedGroupNumber ? UnusedText
                                                          : NumberedName("Group", number));
  // Comes last, because the address and the name have to be in place when the group is saved.
  SaveNewOrTakeOut(group, {"GroupSave", "UseServerObject"});
  return group;
}

TZarnGroup* TZarnGroupManager::FindByNumberExcept(int32_t number, TZarnGroup* except) {
  return FindHeldAtNumberExcept(this, number, except);
}

int32_t TZarnGroupManager::FirstFreeNumber() {
  return FirstFreeAddress<TZarnGroup>(this, 0, MaxGroupNumber);
}

TZarnGroup* TZarnGroupManager::FindByTagNameExcept(const std::string& text, TZarnGroup* except) {
  return FindByTagNameIgnoringCase(this, text, except);
}

// The reserved group 255 is not one of the user's: five groups with it among them count as four.
int TZarnGroupManager::CountWithoutUnused() {
  return GetCount() - (ContainsNumber(UnusedGroupNumber) ? 1 : 0);
}

// --- network variables, devices, channels

void TNetVar::Initialise() {
  inherited::Initialise();
  SetName("NetVar");
}

void TChannel::Initialise() {
  inherited::Initialise();
  SetName("Channel");
}

void TDevice::Initialise() {
  inherited::Initialise();
  SetName("Device");
  Channels = New<TChannelManager>(Collections(), "Channels");
}

// --- TZarnApplication

void TZarnApplication::Initialise() {
  inherited::Initialise();
  SetName("ZarnApplication");
  Groups = New<TZarnGroupManager>(Collections(), "Groups");
  NetVars = New<TNetVarManager>(Collections(), "NetVars");
  Devices = New<TDeviceManager>(Collections(), "Devices");
  // Made without a collection manager, so nothing streams the log or frees it on the application's
  // behalf. The owner is therefore set by hand, and AddEntry needs it to find the workspace.
  Log = New<TApplicationLog>(nullptr, "ApplicationLog");
  Log->SetOwnerObject(this);
}

void TZarnApplication::Finalise() {
  // No manager owns the log, so the application frees it here, while the base class part of the
  // application is still whole.
  if (Log) {
    Log->Clear();
    FreeAndNil(Log);
  }
  inherited::Finalise();
}

TZarnNetwork* TZarnApplication::GetNetwork() { return OwnerAs<TZarnNetwork>(this); }

std::string TZarnApplication::GetQualifiedAddress() {
  TZarnNetwork* network = GetNetwork();
  KEL_ASSERT(network, NoQualifiedAddress);
  return network->GetQualifiedAddress() + "/" + GetAddressDecimal();
}

// Without the table every number counts as non-standard.
bool TZarnApplication::IsNonStandard() {
  return !StandardZarnApplications() || !StandardZarnApplications()->Find(GetNumber());
}

// False for 255 and for the entries that hold no user groups, such as 224. A number without an
// entry, or any other number while there is no table, counts as a group application.
bool TZarnApplication::IsGroupApplication() {
  const int32_t number = GetNumber();
  if (number == UnusedApplicationNumber) return false;
  TStandardZarnApplication* entry =
      StandardZarnApplications() ? StandardZarnApplications()->Find(number) : nullptr;
  return !entry || entry->HoldsUserGroups;
}

namespace {

// The name a copied group or level takes; a name the gateway refused is read back from it.
void TakeTagName(TQaldoObject* ours, const std::string& name) {
  // A name that already matches needs no save, so merging the same groups again sends nothing for
  // it.
  if (ours->GetTagName() == name) return;
  TQaldoObjectChange change(ours);
  change.Save({"EmptyVerb"}, [&] { ours->TagName->SetAsString(name); });
}

// The words nest, since a group's words serve as the place of its levels: level "Dim" (3) of group
// "Hall" (12) of application 56.
std::string CopiedInWords(const char* kind, TQaldoObject* theirs, const std::string& of) {
  return std::string(kind) + " \"" + theirs->GetTagName() + "\" (" +
         std::to_string(theirs->GetAddress()) + ") of " + of;
}

}  // namespace

// Brings the other application's groups and levels into this one by address. What is missing here
// is made, and what stands here takes the other's tag name; groups and levels found only here are
// left alone.
void TZarnApplication::MergeGroupsFrom(TZarnApplication* other) {
  const std::string application = "application " + std::to_string(GetNumber());
  // A group or level the gateway refuses stops no other: a command over all of them tells it
  // at its end.
  for (int i = 0; i < other->Groups->GetCount(); ++i) {
    TZarnGroup* theirs = other->Groups->GroupAt(i);
    const std::string groupWords = CopiedInWords("group", theirs, application);
    TZarnGroup* ours = nullptr;
    // A group that stands here takes their levels even where its new name was refused.
    DoEachObject(groupWords, [&] {
      ours = Groups->GetGroup(theirs->GetAddress(), true);
      TakeTagName(ours, theirs->GetTagName());
    });
    // Still null when getting the group failed, and then there is nothing to put its levels in.
    if (!ours) continue;
    for (int j = 0; j < theirs->Levels->GetCount(); ++j) {
      TLevel* theirLevel = theirs->Levels->LevelAt(j);
      DoEachObject(CopiedInWords("level", theirLevel, groupWords), [&] {
        TakeTagName(ours->Levels->GetLevel(theirLevel->GetAddress(), true, false),
                    theirLevel->GetTagName());
      });
    }
  }
}

// --- TZarnApplicationManager

TZarnApplicationManager::TZarnApplicationManager(TCollectionManager* manager, TSharedText name)
    : TKelCollection(manager, name) {}

void TZarnApplicationManager::Construct() {
  inherited::Construct();
  TagText = "ZarnApplication";
}

TZarnApplication* TZarnApplicationManager::CreateApplication() {
  return AddNewInOwnerWorkSpace<TZarnApplication>(this);
}

TZarnApplication* TZarnApplicationManager::ApplicationAt(int index) {
  return dynamic_cast<TZarnApplication*>(GetItem(index));
}

TZarnApplication* TZarnApplicationManager::GetApplication(int32_t number, bool create) {
  // Checked before the lookup, so a number of 256 or more fails even when the caller only asks and
  // creates nothing.
  if (number >= 256)
    kel::AssertFailed(("Attempt to create an Application at address " + std::to_string(number) +
                       ". Addresses greater than 255 are invalid")
                          .c_str(),
                      __FILE__, __LINE__);
  if (TZarnApplication* application = FindHeldAtNumberExcept<TZarnApplication>(this, number))
    return application;
  if (!create) return nullptr;
  // A look only reads: the application a unit names that the project lacks is held by its
  // number (never made on the gateway, whatever reads the unit).
  if (auto* network = dynamic_cast<TZarnNetwork*>(GetKeshObject());
      TLook::Standing() && network && this == network->Applications)
    return network->ApplicationOrHeld(number);
  TZarnApplication* application = CreateApplication();
  application->SetAddress(number);
  // A standard number gets its standard name, so 56 becomes "Lighting", while an unlisted 60
  // becomes "60".
  application->TagName->SetAsString(StandardApplicationName(number));
  // Another program on the gateway may have made it already: then that one is the one.
  SaveNewOrTakeOut(application, {"UseServerObject"});
  return application;
}

TZarnApplication* TZarnApplicationManager::FindByNumberExcept(int32_t number,
                                                              TZarnApplication* except) {
  return FindHeldAtNumberExcept(this, number, except);
}

TZarnApplication* TZarnApplicationManager::FindByTagName(const std::string& text) {
  return FindByTagNameIgnoringCase<TZarnApplication>(this, text);
}

// Gives each application that is not a half one its reserved group 255. The result is true only
// when at least one group was added from here, so the caller can tell whether there is anything
// new to save.
bool TZarnApplicationManager::EnsureUnusedGroups() {
  bool made = false;
  for (int i = 0; i < GetCount(); ++i) {
    // A half application stays as the gateway holds it: it is not ours to complete.
    if (IsHalfObject(ApplicationAt(i))) continue;
    TZarnGroupManager* groups = ApplicationAt(i)->Groups;
    if (groups->GetGroup(UnusedGroupNumber, false)) continue;
    // One another program made meanwhile is taken in as it stands: not ours to save.
    if (groups->GetGroup(UnusedGroupNumber, true)->AddedOnConnection != 0) made = true;
  }
  return made;
}

int TZarnApplicationManager::CountWithoutUnused() {
  return GetCount() - (Find(UnusedApplicationNumber) ? 1 : 0);
}

// --- TZarnReferenceApplicationManager

TZarnReferenceApplicationManager::TZarnReferenceApplicationManager(TCollectionManager* manager,
                                                                   TSharedText name)
    : TKeshObjectReferenceCollection(manager, name) {}

void TZarnReferenceApplicationManager::Construct() {
  inherited::Construct();
  TagText = "Applications";
}

void TZarnReferenceApplicationManager::Finalise() {
  // The base class goes first, while the applications its references point at still exist; only
  // then are those made here freed.
  inherited::Finalise();
  for (TZarnApplication* application : Made) FreeObject(application);
  Made.clear();
}

TZarnApplication* TZarnReferenceApplicationManager::ApplicationAt(int index) {
  return dynamic_cast<TZarnApplication*>(GetItem(index));
}

TZarnApplication* TZarnReferenceApplicationManager::GetApplication(int32_t number, bool create) {
  // Searched from the end, so of two references with the same number the one added last is
  // returned.
  for (int i = GetCount() - 1; i >= 0; --i)
    if (TZarnApplication* application = ApplicationAt(i); HeldAtNumber(application, number))
      return application;
  if (!create) return nullptr;
  TKeshObject* owner = GetKeshObject();
  KEL_ASSERT(owner, "Collection has no owner object");
  auto* application = New<TZarnApplication>(owner->TCustomKeshObject::GetWorkSpace());
  // The collection only refers to its items, so an application made here is recorded in Made,
  // which Finalise frees. It is recorded before the steps that follow, so it is still freed if one
  // of them raises.
  Made.push_back(application);
  AddReference(application);
  application->SetAddress(number);
  application->TagName->SetAsString(StandardApplicationName(number));
  application->SaveWith({});
  return application;
}

// Climbs from a level to its group and from a group to its application, and reads the flag there.
// A null object, or one whose parent is missing on the way, gives false, so callers may pass a
// group they did not find.
bool IsHeldMissing(TQaldoObject* object) {
  if (auto* level = dynamic_cast<TLevel*>(object)) object = level->GetGroup();
  if (auto* group = dynamic_cast<TZarnGroup*>(object)) object = group->GetApplication();
  auto* application = dynamic_cast<TZarnApplication*>(object);
  return application && application->HeldMissing;
}

std::string HeldMissingName(int32_t number) { return std::to_string(number) + " (missing)"; }

// Sorts a number into four classes: 1 to 15 give 0, 48 to 95 give 2, and 112, 113, 114 and 136
// give 3. The rest give 1, among them 0 and 202, so 56 is in class 2 and 136 in class 3.
int ClassifyApplicationNumber(int32_t number) {
  if (number >= 1 && number <= 15) return 0;
  if (number >= 48 && number <= 95) return 2;
  if (number == 112 || number == 113 || number == 114 || number == 136) return 3;
  return 1;
}
