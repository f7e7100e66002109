/*
 * Builds the scene tables of units that store scenes, keeps their linked values in step, and
 * registers the two concrete models with the unit type factory. A unit holds scenes and a scene
 * holds commands; BuildScenes tops both up to the model's counts on initialisation and again after
 * a load. Later changes travel through change handlers: level and percentage convert into each
 * other, a master group reference passes its object to its followers, and a new control group
 * resets the trigger levels. When the application changes, the groups are looked up again by
 * number in the new one.
 */
#include "installation/units/input/Kel_TScene.h"

#include <algorithm>

#include "installation/units/input/Kel_TInputKey.h"
#include "installation/units/input/TUpdateBracket.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/units/UnitRegistrations.h"
#include "kel_common/Kel_BusValues.h"
#include "keshxml/Kel_ObjectXML.h"
#include "qaldo/QaldoUnitCodes.h"

namespace {

// InitialiseSceneUnits calls not yet matched by FinaliseSceneUnits; only the steps from 0 to 1 and
// back to 0 do work.
int SceneInitCount = 0;

// Sets the flag for the lifetime of the guard.
class TFlagGuard {
 public:
  // The destructor clears the flag rather than restoring its earlier value, so guards on one flag
  // must not nest. The level handlers test their flags before they take a guard.
  explicit TFlagGuard(bool& flag) : Flag(flag) { Flag = true; }
  ~TFlagGuard() { Flag = false; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  bool& Flag;
};

// Visits commands scene by scene, the first scene first, and skips items that are not of the
// expected class.
template <class Each>
void ForEachCommand(TCustomSceneUnit* unit, Each each) {
  for (int s = 0; s < unit->Scenes->GetCount(); ++s)
    if (TScene* scene = unit->SceneAt(s))
      for (int c = 0; c < scene->Commands->GetCount(); ++c)
        if (TSceneCommand* command = scene->Commands->GetCommand(c)) each(command);
}

}  // namespace

const TEnumTypeInfo TBrenakRampRateInfo{
    {"brrNone", "brr4Seconds", "brr12Seconds", "brr60Seconds", "brr600Seconds", "brrCustom"}};
// Ordinals 2 and 3 are quarter and half, while the unit's parameter values have them the other way
// round; ToIndicatorFallback and IndicatorFallbackToInt cross them over.
const TEnumTypeInfo TIndicatorFallbackInfo{{"ifDisabled", "ifZero", "ifQuarter", "ifHalf"}};

// --- TObjectReferenceSlaveAttribute

void TObjectReferenceSlaveAttribute::SetMaster(TObjectReferenceSlaveAttribute* master) {
  // BuildScenes runs more than once on a unit and sets the same masters again; this return keeps a
  // follower from being listed twice.
  if (master == Master) return;
  if (Master) Master->RemoveFollower(this);
  Master = nullptr;
  if (!master) return;
  // Linking copies nothing: the follower takes the master's object at the master's next change.
  master->AddFollower(this);
  Master = master;
}

// The sender is not used; the object is read from Master, so a call without a master does nothing.
void TObjectReferenceSlaveAttribute::MasterChanged(TKeshAttribute*) {
  if (Master) SetObject(Master->GetObject());
}

void TObjectReferenceSlaveAttribute::AddFollower(TObjectReferenceSlaveAttribute* follower) {
  // Only the first follower installs the dispatcher. Installed a second time, it would be stored
  // as its own KeptHandler and call itself without end. Other code must therefore set OnChange
  // before the first follower comes or after the last has gone.
  if (Followers.empty()) {
    KeptHandler = OnChange.Get();
    OnChange = [this](TKeshAttribute* sender) {
      // Works on a copy, because a follower's own change handler may link or unlink followers
      // during the loop. Followers are updated before the kept handler runs, so that handler sees
      // them with the new object.
      const std::vector<TObjectReferenceSlaveAttribute*> followers = Followers;
      for (TObjectReferenceSlaveAttribute* each : followers) each->MasterChanged(sender);
      if (KeptHandler) KeptHandler(sender);
    };
  }
  Followers.push_back(follower);
}

void TObjectReferenceSlaveAttribute::RemoveFollower(TObjectReferenceSlaveAttribute* follower) {
  std::erase(Followers, follower);
  if (!Followers.empty()) return;
  // The last follower has gone, so the attribute gets back the handler it had before the first one
  // came.
  OnChange = KeptHandler;
  KeptHandler = nullptr;
}

// The loop runs over a copy because each SetMaster(nullptr) erases an entry from Followers; the
// last one also restores the kept handler.
void TObjectReferenceSlaveAttribute::Finalise() {
  // Followers must not keep a master that is going.
  for (TObjectReferenceSlaveAttribute* follower : std::vector(Followers))
    follower->SetMaster(nullptr);
  // Otherwise the master's list would keep a pointer to this attribute after its end.
  SetMaster(nullptr);
  inherited::Finalise();
}

// --- TSceneCommand

void TSceneCommand::Initialise() {
  inherited::Initialise();
  SetName("SceneCommand");
  Group = New<TObjectReferenceSlaveAttribute>(Attributes(), "Group");
  Level = New<TIntegerAttribute>(Attributes(), "Level");
  Level->OnChange = [this](TKeshAttribute*) { OnLevelChanged(); };
  LevelAsPercent = New<TIntegerAttribute>(Attributes(), "LevelAsPercent");
  LevelAsPercent->OnChange = [this](TKeshAttribute*) { OnLevelAsPercentChanged(); };
  RampRate = New<TEnumeratedTypeAttribute>(Attributes(), "RampRate", &TZarnRampRateInfo, "", false);
  BrenakRampRate = New<TEnumeratedTypeAttribute>(Attributes(), "BrenakRampRate",
                                                 &TBrenakRampRateInfo, "", false);
  BrenakRampRateActive = New<TBooleanAttribute>(Attributes(), "BrenakRampRateActive", "", false);
  MasterOffAllowed = New<TBooleanAttribute>(Attributes(), "MasterOffAllowed", "", false);
}

// Writing the percentage triggers OnLevelAsPercentChanged, which sees InLevelUpdate and returns.
// Without that, the percentage would be converted back and rounding could alter the level just
// set.
void TSceneCommand::OnLevelChanged() {
  if (InPercentUpdate || InLevelUpdate) return;
  TFlagGuard guard(InLevelUpdate);
  SetLevelAsPercent(LevelToPercent(GetLevel()));
}

// The mirror of OnLevelChanged: the percentage stays as entered and only the level is derived.
void TSceneCommand::OnLevelAsPercentChanged() {
  if (InLevelUpdate || InPercentUpdate) return;
  TFlagGuard guard(InPercentUpdate);
  SetLevel(PercentToLevel(GetLevelAsPercent()));
}

TZarnGroup* TSceneCommand::GetGroup() { return dynamic_cast<TZarnGroup*>(Group->GetObject()); }

// Relies on the back pointer that AddCommand sets.
TKeshObject* TSceneCommand::GetScene() {
  return Collection ? Collection->GetKeshObject() : nullptr;
}

TSceneCommandCollection::TSceneCommandCollection(TCollectionManager* manager, std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

TSceneCommand* TSceneCommandCollection::AddCommand() {
  auto* command = AddNewInOwnerWorkSpace<TSceneCommand>(this);
  // GetScene needs this link. AddNew goes through AddCommand, so commands appended by
  // AddUntilCount have it too.
  command->Collection = this;
  return command;
}

// Shared by both collections. A count below the present one fails the assertion and an equal one
// adds nothing; going from 2 to 4 calls AddNew twice.
template <class Collection>
void AddItemsUntilCount(Collection* collection, int count) {
  KEL_ASSERT(count >= collection->GetCount(),
             "AddUntilCount requires a new Count larger or equal to the current Count");
  while (collection->GetCount() < count) collection->AddNew();
  KEL_ASSERT(collection->GetCount() == count, "AddUntilCount failed");
}

void TSceneCommandCollection::AddUntilCount(int count) { AddItemsUntilCount(this, count); }

// --- TScene

void TScene::Initialise() {
  inherited::Initialise();
  SetName("Scene");
  TriggerLevel = New<TObjectReferenceAttribute>(Attributes(), "TriggerLevel", "", false);
  Commands = New<TSceneCommandCollection>(Collections(), "Commands");
}

TLevel* TScene::GetTriggerLevel() { return dynamic_cast<TLevel*>(TriggerLevel->GetObject()); }

void TScene::SetTriggerLevel(TLevel* level) { TriggerLevel->SetObject(level); }

// The number is worked out on each call, so it follows the scene's place in the collection. A
// scene outside a collection fails the assertion.
std::string TScene::DoGetDisplayText() {
  KEL_ASSERT(Collection, "Assertion failure");
  return "Scene " + std::to_string(Collection->IndexOf(this) + 1);
}

TSceneCollection::TSceneCollection(TCollectionManager* manager, std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

TScene* TSceneCollection::AddScene() {
  auto* scene = AddNewInOwnerWorkSpace<TScene>(this);
  // DoGetDisplayText asserts on this link.
  scene->Collection = this;
  return scene;
}

void TSceneCollection::AddUntilCount(int count) { AddItemsUntilCount(this, count); }

// --- TCustomSceneUnit

void TCustomSceneUnit::Initialise() {
  inherited::Initialise();
  Scenes = New<TSceneCollection>(Collections(), "Scenes");
  DebounceTime =
      New<TEnumeratedTypeAttribute>(Attributes(), "DebounceTime", &TZarnMSecSettingInfo, "", false);
  LongPressTime = New<TEnumeratedTypeAttribute>(Attributes(), "LongPressTime",
                                                &TZarnMSecSettingInfo, "", false);
  // A virtual call: on a controller it reaches the override before that class has created its own
  // attributes, so an override may use Scenes but not the attributes of its own class.
  BuildScenes();
}

// A file may hold fewer scenes or commands than the model needs; the gaps are filled once the
// loaded ones are in place.
void TCustomSceneUnit::AfterLoad() {
  inherited::AfterLoad();
  BuildScenes();
}

// The model's counts are minimums. With 6 loaded scenes on a four-scene model, max(4, 6) adds
// none; the base class's -1 never adds any.
void TCustomSceneUnit::BuildScenes() {
  // A loaded unit with more scenes or commands than the model keeps them.
  Scenes->AddUntilCount(std::max(SceneCount(), Scenes->GetCount()));
  // Runs over the scenes present, not SceneCount(), so surplus loaded scenes are also filled up
  // with commands.
  for (int s = 0; s < Scenes->GetCount(); ++s) {
    TSceneCommandCollection* commands = SceneAt(s)->Commands;
    commands->AddUntilCount(std::max(CommandsPerScene(), commands->GetCount()));
  }
}

void TCustomSceneUnit::ApplicationChanged() {
  inherited::ApplicationChanged();
  // Not while the unit is built, loaded or filled by a read: the read sets every group.
  TZarnApplication* application = GetApplication();
  // GroupsApplicationId stays as it was here, so the same application coming back counts as a
  // repeat.
  if (!application) return;
  // The change of the application is told more than once; the groups move once. Every
  // change is recorded, a read's included, so that a later change back is not taken for a
  // repeat.
  const int32_t id = application->TCustomKeshObject::GetSessionID();
  const bool told = id == GroupsApplicationId;
  GroupsApplicationId = id;
  if (told || !MayRebindGroups()) return;
  // The first pass only looks, so that OnMissingGroup is asked once for the whole unit and before
  // any group has moved. Commands without a group do not count as missing.
  bool missing = false;
  ForEachCommand(this, [&](TSceneCommand* command) {
    if (TZarnGroup* group = command->GetGroup())
      missing = missing || !application->Groups->GetGroupByNumber(group->GetAddress(), false);
  });
  // Without a handler, missing groups are created.
  bool create = true;
  if (missing && OnMissingGroup) OnMissingGroup(this, create);
  ForEachCommand(this, [&](TSceneCommand* command) {
    TZarnGroup* group = command->GetGroup();
    // The number is read from the old group before it is replaced. A command without a group goes
    // to the unused group number. On a controller, moving a first-scene group also moves its
    // followers; they keep the same number, so their own turn finds the same group.
    const int32_t address = group ? group->GetAddress() : UnusedGroupNumber;
    TUpdateBracket update(this);
    command->SetGroup(application->Groups->GetGroupByNumber(address, create));
  });
}

// --- TCustomSceneKeyUnit

bool TCustomSceneKeyUnit::IsSimpleOnOffCommand(TSceneCommand* command) {
  // Level 255 with any ramp rate, or level 128 without one, is not simple.
  return command->GetRampRate() == rrNone &&
         (command->GetLevel() == 0 || command->GetLevel() == 255);
}

// --- TCustomSceneControllerUnit

void TCustomSceneControllerUnit::Initialise() {
  inherited::Initialise();
  ControlAppGroup = New<TObjectReferenceAttribute>(Attributes(), "ControlAppGroup", "", false);
  OnReferenceChanged(ControlAppGroup, [this] { OnControlAppGroupChanged(); });
  ControlAppStatusReportInterval =
      New<TIntegerAttribute>(Attributes(), "ControlAppStatusReportInterval", "", false);
  MasterOffTriggerLevel =
      New<TObjectReferenceAttribute>(Attributes(), "MasterOffTriggerLevel", "", false);
  MasterOffRampRate = New<TEnumeratedTypeAttribute>(Attributes(), "MasterOffRampRate",
                                                    &TZarnRampRateInfo, "", false);
  CustomRampRate =
      New<TEnumeratedTypeAttribute>(Attributes(), "CustomRampRate", &TZarnRampRateInfo, "", false);
  NightlightEnabled = New<TBooleanAttribute>(Attributes(), "NightlightEnabled", "", false);
  InfraredControlEnabled =
      New<TBooleanAttribute>(Attributes(), "InfraredControlEnabled", "", false);
  EEPROMChecksumAlarmEnabled =
      New<TBooleanAttribute>(Attributes(), "EEPROMChecksumAlarmEnabled", "", false);
  SetupModeEnabled = New<TBooleanAttribute>(Attributes(), "SetupModeEnabled", "", false);
  LearnOptionEnabled = New<TBooleanAttribute>(Attributes(), "LearnOptionEnabled", "", false);
  IndicatorFallback = New<TEnumeratedTypeAttribute>(Attributes(), "IndicatorFallback",
                                                    &TIndicatorFallbackInfo, "", false);
  LongPressTimeStore = New<TEnumeratedTypeAttribute>(Attributes(), "LongPressTimeStore",
                                                     &TZarnMSecSettingInfo, "", false);
  EEPROMLevelStore = New<TBooleanAttribute>(Attributes(), "EEPROMLevelStore", "", false);
}

TZarnGroup* TCustomSceneControllerUnit::GetControlAppGroup() {
  return dynamic_cast<TZarnGroup*>(ControlAppGroup->GetObject());
}

TLevel* TCustomSceneControllerUnit::GetMasterOffTriggerLevel() {
  return dynamic_cast<TLevel*>(MasterOffTriggerLevel->GetObject());
}

void TCustomSceneControllerUnit::SetMasterOffTriggerLevel(TLevel* level) {
  MasterOffTriggerLevel->SetObject(level);
}

void TCustomSceneControllerUnit::BuildScenes() {
  inherited::BuildScenes();
  TScene* first = SceneAt(0);
  if (!first) return;
  // Starts at 1 because the first scene holds the masters. With five scenes and three places this
  // links 12 followers, four to each master, all directly rather than in a chain.
  for (int s = 1; s < Scenes->GetCount(); ++s)
    for (int c = 0; c < PrimaryCommands && c < first->Commands->GetCount(); ++c)
      if (TSceneCommand* command = SceneAt(s)->Commands->GetCommand(c))
        command->Group->SetMaster(first->Commands->GetCommand(c)->Group);
}

void TCustomSceneControllerUnit::OnControlAppGroupChanged() {
  // A file names the trigger levels it had; only a change made on the unit resets them.
  if (GetState() != fosAlive || IsReadingObjectXML()) return;
  // Clearing the control group clears every scene's trigger level too.
  TZarnGroup* group = GetControlAppGroup();
  for (int s = 0; s < Scenes->GetCount(); ++s)
    SceneAt(s)->SetTriggerLevel(group ? group->Levels->GetLevel(255, true, true) : nullptr);
}

// --- models

void TSceneKeyUnit4::Initialise() {
  inherited::Initialise();
  SetName("TSceneKeyUnit4");
}

void TSceneControllerUnit5::Initialise() {
  inherited::Initialise();
  // Saved under the classic four-key unit's element name.
  SetName("TClassicKeyUnit4");
}

// --- conversions

TBrenakRampRate ToBrenakRampRate(int32_t value) {
  // 255 does not survive a round trip: it becomes brr4Seconds, which BrenakRampRateToInt gives
  // back as 1.
  if (value >= brrNone && value <= brrCustom) return static_cast<TBrenakRampRate>(value);
  if (value == 255) return brr4Seconds;
  throw Exception("Invalid BrenakRampRate value");
}

TZarnRampRate BrenakRampRateToZarnRampRate(TBrenakRampRate value, TZarnRampRate custom) {
  switch (value) {
    case brrNone: return rrNone;
    case brr4Seconds: return rr4Seconds;
    case brr12Seconds: return rr12Seconds;
    case brr60Seconds: return rr60Seconds;
    case brr600Seconds: return rr600Seconds;
    default: return custom;
  }
}

// A plain cast would be wrong here: parameter 2 would become ifQuarter instead of ifHalf.
TIndicatorFallback ToIndicatorFallback(int32_t value) {
  switch (value) {
    case 0: return ifDisabled;
    case 1: return ifZero;
    case 2: return ifHalf;
    case 3: return ifQuarter;
    default: throw Exception("Invalid IndicatorFallback index");
  }
}

// The inverse of ToIndicatorFallback, so the two switches must change together: 3 becomes
// ifQuarter, ordinal 2, and returns as 3.
int32_t IndicatorFallbackToInt(int32_t ordinal) {
  switch (ordinal) {
    case ifDisabled: return 0;
    case ifZero: return 1;
    case ifQuarter: return 3;
    case ifHalf: return 2;
    default: throw Exception("Invalid IndicatorFallback value");
  }
}

void InitialiseSceneUnits() {
  if (SceneInitCount++ > 0) return;
  // The texts stand in ordinal order, as do the names in the type info.
  SetEnumDisplayTexts(&TBrenakRampRateInfo,
                      {"Instant", "4 secs", "12 secs", "60 secs", "600 secs", "Custom"});
  SetEnumDisplayTexts(&TIndicatorFallbackInfo, {"Disabled", "0%", "25%", "50%"});
  EnsureUnitTypeFactory();
  UnitTypeFactory()->RegisterUnitType<TSceneKeyUnit4>(UnitCodes::SceneKey4, LowestFirmware,
                                                      HighestFirmware);
  UnitTypeFactory()->RegisterUnitType<TSceneControllerUnit5>(UnitCodes::SceneController5,
                                                             LowestFirmware, HighestFirmware);
}

// A call without a matching start returns before the count can fall below zero. After two starts,
// only the second end removes anything.
void FinaliseSceneUnits() {
  if (SceneInitCount == 0 || --SceneInitCount > 0) return;
  // Selects by base class, so registrations of other classes derived from TCustomSceneUnit go as
  // well. The display texts are left as they are.
  FreeRegistrationsWhere(UnitTypeFactory(), [](TUnitTypeRegistration* registration) {
    return registration->UnitClass->InheritsFrom(TCustomSceneUnit::StaticClass());
  });
}
