// Applications, groups and levels of a network: an application is a bus number 0..255 that
// selects a family of commands, a group an address inside it, and a level a named value of a
// group (for trigger control an action selector). A group's target level is written to the
// network a short while after the user stops changing it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "keshxml/Kel_TBooleanAttribute.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "qaldo/TGroupLanguage.h"
#include "qaldo/TQaldoAttribute.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TqdCommandProcessor.h"
#include "installation/entity/TZarnTimer.h"

class TApplicationLog;
class TZarnApplication;
class TZarnGroup;
class TZarnGroupManager;
class TZarnNetwork;

// Made by every group for its level-change event; what it carries is the listeners' choice.
class TLevelChangeData : public TObject {
  KEL_CLASS(TLevelChangeData, TObject)
 public:
  int32_t Level = 0;
};

class TLevel : public TQaldoObject {
  KEL_CLASS(TLevel, TQaldoObject)
 public:
  using inherited::inherited;
  TDatabaseNumberAttribute* Value = nullptr;
  TGroupTagLbxCollection* TagsLbx = nullptr;
  TGroupLanguageCollection* Languages = nullptr;

  // The owner; none outside a group.
  TZarnGroup* GetGroup();
  int32_t GetValue() { return Value->GetValue(); }
  void SetValue(int32_t value) { Value->SetValue(value); }
  // 0 gives 2, 255 gives 1, other values below 2 or above 254 give 0, 2..254 give 3.
  int GetValueKind();
  std::string GetQualifiedAddress() override;
  // "003 Dim"
  std::string GetAddressAndTag() override;
  std::string DoGetDisplayText() override { return GetTagName(); }
  void LoadLanguagesFromTags(bool keepExtraFlavours);
  void StoreLanguageToTags(TLanguageType* languageType, TGroupLanguage* language);

  // The change hook of Value.
  virtual void ValueChanged() {}
  // The validation hook of Value: accept enters as "the value differs".
  virtual void ValidateValue(bool& accept) {}

 protected:
  void Initialise() override;
};

// The level the user sets for a group: each change starts (but never restarts) a 100 ms
// timer whose tick sends the level, with its ramp time, to the network.
class TTargetLevel : public TLevel {
  KEL_CLASS(TTargetLevel, TLevel)
 public:
  using inherited::inherited;
  static constexpr uint32_t SaveDelay = 100;
  TIntegerAttribute* Seconds = nullptr;

  int32_t GetSeconds() { return Seconds->GetValue(); }
  TZarnTimer* GetTimer() const { return Timer.get(); }
  // The tick: the group saves its target level ("GroupTargetLevelSave").
  void SaveOnTimer();
  // The installer's own press of On or Off: the save the change arms goes out within his press,
  // so that a gateway it finds lost is his action's to try and to be told of.
  void SetAndSaveNow(int32_t value);
  void ValueChanged() override;
  // Every value is taken, an equal one too.
  void ValidateValue(bool& accept) override { accept = true; }

 protected:
  void Initialise() override;
  void Finalise() override;

 private:
  std::unique_ptr<TZarnTimer> Timer;
};

// The levels of a group; a unit's copy refers to levels without owning them.
class TLevelManager : public TKelCollection {
  KEL_CLASS(TLevelManager, TKelCollection)
 public:
  explicit TLevelManager(TCollectionManager* manager = nullptr, TSharedText name = "Levels",
                         bool ownsObjects = true);
  static constexpr int32_t MaxLevelValue = 254;

  TLevel* CreateLevel();
  TKeshObject* AddNew() override { return CreateLevel(); }
  TLevel* LevelAt(int index);
  TZarnApplication* GetApplication();
  std::string GetLevelsNoun();
  std::string GetLevelNoun();
  // An existing level with the number; else, with create, a new one named "Level n" (or
  // "Action Selector n"), saved, and the project saved.
  TLevel* GetLevel(int32_t value, bool create, bool actionSelector);
  TLevel* FindNamedLevel(int32_t value);
  int IndexOfValue(int32_t value);
  int32_t FirstFreeValue();
  TLevel* FindByTagNameExcept(const std::string& text, TLevel* except);

 protected:
  void Construct() override;
};

class TZarnReferenceLevelManager : public TKeshObjectReferenceCollection {
  KEL_CLASS(TZarnReferenceLevelManager, TKeshObjectReferenceCollection)
 public:
  explicit TZarnReferenceLevelManager(TCollectionManager* manager = nullptr,
                                      TSharedText name = "Levels");
  void AddReference(TLevel* level) { Add(level); }

 protected:
  void Construct() override;
};

class TZarnGroupDisplay : public TZarnNonPersistantObject {
  KEL_CLASS(TZarnGroupDisplay, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TStringAttribute* Property = nullptr;

 protected:
  void Initialise() override;
};

class TZarnGroup : public TQaldoObject {
  KEL_CLASS(TZarnGroup, TQaldoObject)
 public:
  using inherited::inherited;
  TBooleanAttribute* Area = nullptr;
  TObjectAttribute* Display = nullptr;  // a TZarnGroupDisplay
  TLevelManager* Levels = nullptr;
  TGroupTagLbxCollection* TagsLbx = nullptr;
  TGroupLanguageCollection* Languages = nullptr;
  TZarnGroupManager* GroupManager = nullptr;  // the collection that made it; not owned
  // The address of the last unit that set the group; -1 when none is known.
  int32_t LastUnitAddress = -1;
  std::string GetGatewayKind() override { return "Group"; }

  // Fired by listeners only; its data object is a TLevelChangeData. Made when first asked
  // for: most groups never have a listener.
  TBroadcastEvent* GetLevelChangeEvent();
  TZarnApplication* GetApplication();
  TZarnNetwork* GetNetwork();
  TLevel* GetCachedLevel();
  TLevel* GetCurrentLevel();
  TTargetLevel* GetTargetLevel();
  std::string GetQualifiedAddress() override;
  std::string DoGetDisplayText() override { return GetTagName(); }
  // The group number as text, taken from the address text.
  std::string GetNumberText();
  TLevel* FindLevelByTagName(const std::string& text);
  void LoadLanguagesFromTags(bool keepExtraFlavours);
  void StoreLanguageToTags(TLanguageType* languageType, TGroupLanguage* language);
  // A level attribute named at the start of the path, or called by its name, is made first.
  TKeshElement* FindElement(const std::string& path) override;
  TKeshElement* PropertyCall(const std::string& name) override;

 protected:
  void Initialise() override;
  void Finalise() override;

 private:
  // The level attribute of that name, made first when it is not yet there; nil for any
  // other name.
  TObjectAttribute* LevelAttribute(std::string_view name);

  TBroadcastEvent* LevelChangeEvent = nullptr;  // owned
  // Attributes not streamed, each made with its level when the level is first asked for:
  // most groups of a large project never show one.
  TObjectAttribute* CachedLevel = nullptr;   // a TLevel
  TObjectAttribute* CurrentLevel = nullptr;  // a TLevel
  TObjectAttribute* TargetLevel = nullptr;   // a TTargetLevel
};

// The groups of an application; a unit's copy (its group slots) refers to groups without
// owning them, and never makes one.
class TZarnGroupManager : public TKelCollection {
  KEL_CLASS(TZarnGroupManager, TKelCollection)
 public:
  explicit TZarnGroupManager(TCollectionManager* manager = nullptr, TSharedText name = "Groups",
                             bool ownsObjects = true);
  static constexpr int32_t MaxGroupNumber = 254;

  TZarnGroup* CreateGroup();
  TKeshObject* AddNew() override { return CreateGroup(); }
  TZarnGroup* GroupAt(int index);
  TKeshObject* GetOwner() { return GetKeshObject(); }
  // An existing group with the number; else, with create, a new one named "Group n" (or
  // "<Unused>" for 255) and saved with "GroupSave".
  TZarnGroup* GetGroup(int32_t number, bool create);
  TZarnGroup* GetGroupByNumber(int32_t number, bool create) { return GetGroup(number, create); }
  TZarnGroup* FindOrCreate(int32_t number) { return GetGroup(number, true); }
  TZarnGroup* FindByNumberExcept(int32_t number, TZarnGroup* except);
  bool ContainsNumber(int32_t number) { return IndexOfNumber(number) >= 0; }
  int IndexOfNumber(int32_t number);
  int32_t FirstFreeNumber();
  TZarnGroup* FindByTagName(const std::string& text) { return FindByTagNameExcept(text, nullptr); }
  TZarnGroup* FindByTagNameExcept(const std::string& text, TZarnGroup* except);
  int CountWithoutUnused();

 protected:
  void Construct() override;
};

// Network variables, devices and their channels: bus objects with the base attributes only.
class TNetVar : public TQaldoObject {
  KEL_CLASS(TNetVar, TQaldoObject)
 public:
  using inherited::inherited;

 protected:
  void Initialise() override;
};

class TNetVarManager : public TKelCollection {
  KEL_CLASS(TNetVarManager, TKelCollection)
 public:
  using TKelCollection::TKelCollection;
  TNetVar* CreateNetVar() { return AddNewInOwnerWorkSpace<TNetVar>(this); }
  TKeshObject* AddNew() override { return CreateNetVar(); }
};

class TChannel : public TQaldoObject {
  KEL_CLASS(TChannel, TQaldoObject)
 public:
  using inherited::inherited;

 protected:
  void Initialise() override;
};

class TChannelManager : public TKelCollection {
  KEL_CLASS(TChannelManager, TKelCollection)
 public:
  using TKelCollection::TKelCollection;
  TChannel* CreateChannel() { return AddNewInOwnerWorkSpace<TChannel>(this); }
  TKeshObject* AddNew() override { return CreateChannel(); }
};

class TDevice : public TQaldoObject {
  KEL_CLASS(TDevice, TQaldoObject)
 public:
  using inherited::inherited;
  TChannelManager* Channels = nullptr;

 protected:
  void Initialise() override;
};

class TDeviceManager : public TKelCollection {
  KEL_CLASS(TDeviceManager, TKelCollection)
 public:
  using TKelCollection::TKelCollection;
  TDevice* CreateDevice() { return AddNewInOwnerWorkSpace<TDevice>(this); }
  TKeshObject* AddNew() override { return CreateDevice(); }
};

class TZarnApplication : public TQaldoObject {
  KEL_CLASS(TZarnApplication, TQaldoObject)
 public:
  using inherited::inherited;
  TZarnGroupManager* Groups = nullptr;
  TNetVarManager* NetVars = nullptr;
  TDeviceManager* Devices = nullptr;
  // Owned; in no collection manager, so never streamed.
  TApplicationLog* Log = nullptr;
  // Held by number for the units that name it while the project lacks it (or lacks some of
  // its groups or levels): in no list of the project, and neither it nor anything it holds is
  // ever written to the gateway.
  bool HeldMissing = false;
  std::string GetGatewayKind() override { return "Application"; }

  TZarnNetwork* GetNetwork();
  int32_t GetNumber() { return GetAddress(); }
  std::string GetQualifiedAddress() override;
  std::string DoGetDisplayText() override { return GetTagName(); }
  // Only applications outside the standard table may be deleted.
  bool IsNonStandard();
  bool IsGroupApplication();
  bool IsTriggerControl() { return GetNumber() == 202; }
  bool ReservesGroup255() { return true; }
  bool ReservesLevel255() { return true; }
  // Takes on the groups and levels of another application of the same number.
  void MergeGroupsFrom(TZarnApplication* other);

 protected:
  void Initialise() override;
  void Finalise() override;
};

// Whether the application, group or level is one held by number for the units that name it.
bool IsHeldMissing(TQaldoObject* object);
// How an application, group or level the project lacks is shown: "<n> (missing)".
std::string HeldMissingName(int32_t number);

class TZarnApplicationManager : public TKelCollection {
  KEL_CLASS(TZarnApplicationManager, TKelCollection)
 public:
  explicit TZarnApplicationManager(TCollectionManager* manager = nullptr,
                                   TSharedText name = "Applications");

  TZarnApplication* CreateApplication();
  TKeshObject* AddNew() override { return CreateApplication(); }
  TZarnApplication* ApplicationAt(int index);
  // Numbers from 256 up fail an assertion. An existing application; else, with create, a new
  // one with the standard name of the number, saved.
  TZarnApplication* GetApplication(int32_t number, bool create);
  TZarnApplication* FindOrCreate(int32_t number) { return GetApplication(number, true); }
  TZarnApplication* Find(int32_t number) { return GetApplication(number, false); }
  TZarnApplication* FindByNumberExcept(int32_t number, TZarnApplication* except);
  // Ignoring case.
  TZarnApplication* FindByTagName(const std::string& text);
  // Gives group 255 to each application that lacks it; whether any was made.
  bool EnsureUnusedGroups();
  int CountWithoutUnused();

 protected:
  void Construct() override;
};

// Applications used elsewhere (units, the facade). Applications it makes itself are owned by
// it, since nothing else holds them.
class TZarnReferenceApplicationManager : public TKeshObjectReferenceCollection {
  KEL_CLASS(TZarnReferenceApplicationManager, TKeshObjectReferenceCollection)
 public:
  explicit TZarnReferenceApplicationManager(TCollectionManager* manager = nullptr,
                                            TSharedText name = "Applications");
  void AddReference(TZarnApplication* application) { Add(application); }
  TZarnApplication* ApplicationAt(int index);
  // The last referenced application with the number; else, with create, a new one, named
  // and saved.
  TZarnApplication* GetApplication(int32_t number, bool create);

 protected:
  void Construct() override;
  void Finalise() override;

 private:
  std::vector<TZarnApplication*> Made;  // owned
};

// 1..15 give 0; 48..95 give 2; 112, 113, 114 and 136 give 3; every other number 1.
int ClassifyApplicationNumber(int32_t number);
