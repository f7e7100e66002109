/*
 * Gives a key its scene recall settings and an indicator its colour and functions, and holds
 * scenes as collections of commands that pair a group with a level. A new scene ramp template
 * flows from the extension into the owning key's macro function, where a timer is switched to its
 * scene form. Scenes and commands receive their back pointers from the add methods of their
 * collections, and the scene name relies on that pointer. The module's start call sets the display
 * texts and is counted, so it can be repeated.
 */
#include "installation/units/input/Kel_TInputKeyExtensionTev.h"

#include "installation/units/input/Kel_TInputKey.h"
#include "installation/units/input/TUpdateBracket.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/ZarnCollections.h"

namespace {

int InputKeyExtensionTevInitCount = 0;

}  // namespace

// The position in each list is the enum's ordinal, so the order must follow the enums in the
// header: the attributes store the ordinal and the getters cast it back.
const TEnumTypeInfo TTevFlavourInfo{{"if1", "if2", "if3", "if4"}};
const TEnumTypeInfo TTevIndicatorColorInfo{{"icBlue", "icOrange"}};
const TEnumTypeInfo TTev3IndicatorFunctionInfo{
    {"isN3AlwaysOff", "isN3AlwaysOn", "isN3StatusAndTimer"}};
const TEnumTypeInfo TTev4IndicatorFunctionInfo{
    {"isN4AlwaysOff", "isN4AlwaysOn", "isN4StatusAndTimer", "isN4DualStatusAndTimer"}};

// --- TInputKeyExtensionTev

void TInputKeyExtensionTev::Initialise() {
  inherited::Initialise();
  SetName("TTevInputKey");
  Scene = New<TObjectReferenceAttribute>(Attributes(), "Scene");
  SceneRampRate = New<TEnumeratedTypeAttribute>(Attributes(), "SceneRampRate", &TZarnRampRateInfo);
  SceneTriggerLevel = New<TObjectReferenceAttribute>(Attributes(), "SceneTriggerLevel");
  SceneRampFunction = New<TObjectReferenceAttribute>(Attributes(), "SceneRampFunction");
  SceneRampMacroFunctionTemplate =
      New<TObjectReferenceAttribute>(Attributes(), "SceneRampMacroFunctionTemplate");
  // Of the attributes made here, this is the one whose change is passed on to the key. The
  // callback does nothing until SetKey has supplied an owner.
  OnReferenceChanged(SceneRampMacroFunctionTemplate, [this] { OnSceneRampTemplateChanged(); });
  LabelFlavour = New<TEnumeratedTypeAttribute>(Attributes(), "LabelFlavour", &TTevFlavourInfo);
}

// The cast gives null when the attribute refers to nothing or to an object of another class, so
// callers must test the result. The next two getters work the same way.
TLevel* TInputKeyExtensionTev::GetSceneTriggerLevel() {
  return dynamic_cast<TLevel*>(SceneTriggerLevel->GetObject());
}

TKeyMicroFunction* TInputKeyExtensionTev::GetSceneRampFunction() {
  return dynamic_cast<TKeyMicroFunction*>(SceneRampFunction->GetObject());
}

TKeyMacroFunctionTemplate* TInputKeyExtensionTev::GetSceneRampTemplate() {
  return dynamic_cast<TKeyMacroFunctionTemplate*>(SceneRampMacroFunctionTemplate->GetObject());
}

// Clearing the template leaves the key's function as it was, and so does a change made while there
// is no owner or the owner is not a scene modify key.
void TInputKeyExtensionTev::OnSceneRampTemplateChanged() {
  if (GetSceneRampTemplate() && Key && Key->IsSceneModify() && !ExtensionLock.IsLocked())
    FunctionFromExtension();
}

void TInputKeyExtensionTev::FunctionFromExtension() {
  TKeyMacroFunction* function = Key ? Key->GetMacroFunction() : nullptr;
  if (!function || !GetSceneRampTemplate()) return;
  // This must come first: it brings the template's first group along, and the tests below read the
  // function type and group type it has just set.
  function->AssignTemplate(GetSceneRampTemplate());
  if (function->GetFunctionType() != TKeyMacroFunctionType::kfTimer) return;
  // The scene variants leave the press stage idle.
  if (function->GetGroupType() == kfgTimer_Toggle)
    function->SetGroupType(kfgTimer_ScnToggle);
  else if (function->GetGroupType() == kfgTimer_Retrigger)
    function->SetGroupType(kfgTimer_ScnRetrigger);
}

// --- TInputIndicatorExtensionTev

void TInputIndicatorExtensionTev::Initialise() {
  inherited::Initialise();
  SetName("TTevInputIndicator");
  OnColor = New<TEnumeratedTypeAttribute>(Attributes(), "OnColor", &TTevIndicatorColorInfo);
  Tev3IndicatorFunction = New<TEnumeratedTypeAttribute>(Attributes(), "Tev3IndicatorFunction",
                                                        &TTev3IndicatorFunctionInfo);
  Tev4IndicatorFunction = New<TEnumeratedTypeAttribute>(Attributes(), "Tev4IndicatorFunction",
                                                        &TTev4IndicatorFunctionInfo);
}

// --- scene commands

void TTevSceneCommand::Initialise() {
  inherited::Initialise();
  SetName("Command");
  Group = New<TObjectReferenceAttribute>(Attributes(), "Group");
  Level = New<TIntegerAttribute>(Attributes(), "Level");
  Level->OnChange = [this](TKeshAttribute*) { LevelChanged(); };
}

TKeshObject* TTevSceneCommand::GetScene() { return Manager ? Manager->GetKeshObject() : nullptr; }

TZarnGroup* TTevSceneCommand::GetGroup() { return dynamic_cast<TZarnGroup*>(Group->GetObject()); }

void TTevSceneCommand::SetGroup(TZarnGroup* group) {
  // The value is stored before the change is announced, so that a listener already reads the new
  // group. SetLevel keeps the same order.
  Group->SetObject(group);
  AcknowledgeChange();
  Changed();
}

void TTevSceneCommand::SetLevel(int32_t level) {
  Level->SetValue(level);
  AcknowledgeChange();
  Changed();
}

TTevSceneCommandManager::TTevSceneCommandManager(TCollectionManager* manager, std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TTevSceneCommandManager::Construct() {
  inherited::Construct();
  TagText = "Command";
}

TKeshObject* TTevSceneCommandManager::AddNew() { return AddCommand(); }

TTevSceneCommand* TTevSceneCommandManager::AddCommand() {
  // Tested before the command is made: with 39 present the call adds the fortieth, with 40 the
  // assertion fails.
  KEL_ASSERT(GetCount() < MaxCommands, "Maximum command count exceeded");
  auto* command = AddNewInOwnerWorkSpace<TTevSceneCommand>(this);
  // GetScene reaches the scene through this pointer and returns null while it is unset.
  command->Manager = this;
  return command;
}

// Searches in collection order, so the first of several commands for one group number is returned,
// and null if there is none.
TTevSceneCommand* TTevSceneCommandManager::FindCommandByGroupNumber(int32_t number) {
  for (int i = 0; i < GetCount(); ++i)
    if (TTevSceneCommand* command = CommandAt(i);
        command && HeldAtNumber(command->GetGroup(), number))
      return command;
  return nullptr;
}

// --- scenes

void TTevScene::Initialise() {
  inherited::Initialise();
  SetName("TevScene");
  Commands = New<TTevSceneCommandManager>(Collections(), "Commands");
  PercentMemoryInUse = New<TIntegerAttribute>(Attributes(), "PercentMemoryInUse");
  PercentSceneInUse = New<TIntegerAttribute>(Attributes(), "PercentSceneInUse");
}

std::string TTevScene::DoGetDisplayText() {
  KEL_ASSERT(Collection, "Assertion failure");
  // The name is worked out from the current position and not stored: index 0 gives "Scene 1", and
  // a scene's number drops when one ahead of it is removed.
  return "Scene " + std::to_string(Collection->IndexOf(this) + 1);
}

TTevSceneCollection::TTevSceneCollection(TCollectionManager* manager, std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

TKeshObject* TTevSceneCollection::AddNew() { return AddScene(); }

TTevScene* TTevSceneCollection::AddScene() {
  auto* scene = AddNewInOwnerWorkSpace<TTevScene>(this);
  scene->Collection = this;
  return scene;
}

TTevScene* TTevSceneCollection::SceneByNumber(int number) {
  KEL_ASSERT(number >= 1 && number <= GetCount(), "Assertion failure");
  // Reverses the numbering of the display text: number 3 is index 2.
  return SceneAt(number - 1);
}

// --- TTevSceneManager

void TTevSceneManager::Initialise() {
  inherited::Initialise();
  SetName("TevSceneManager");
  auto fixed = [this](const char* name, int32_t value) {
    auto* attribute = New<TIntegerAttribute>(Attributes(), name);
    attribute->SetValue(value);
    return attribute;
  };
  NumScenesInUse = fixed("NumScenesInUse", 0);
  PercentMemoryInUse = fixed("PercentMemoryInUse", 0);
  // The scene table in unit memory: 40 commands of two bytes (group, level) from byte 162.
  BucketStartByte = fixed("BucketStartByte", 162);
  // 40 commands of two bytes make 80, so the table covers bytes 162 to 241. This figure must be
  // changed by hand if MaxCommands changes, as only the next line takes it from the constant.
  BucketMaximumBytes = fixed("BucketMaximumBytes", 80);
  BucketMaximumCommands = fixed("BucketMaximumCommands", TTevSceneCommandManager::MaxCommands);
  BucketMaximumSceneCommands = fixed("BucketMaximumSceneCommands", 10);
}

// Not a pure query, since the attribute is rewritten on every call, with 0 when there is no scene
// collection. Scenes holding 3, 0 and 5 commands give 2.
int TTevSceneManager::CountScenesInUse() {
  int count = 0;
  if (Scenes)
    for (int i = 0; i < Scenes->GetCount(); ++i)
      if (TTevScene* scene = Scenes->SceneAt(i); scene && scene->Commands->GetCount() > 0) ++count;
  NumScenesInUse->SetValue(count);
  return count;
}

// Stores nothing, unlike CountScenesInUse; scenes holding 3, 0 and 5 commands give 5.
int TTevSceneManager::MaxCommandsPerScene() {
  int most = 0;
  if (Scenes)
    for (int i = 0; i < Scenes->GetCount(); ++i)
      if (TTevScene* scene = Scenes->SceneAt(i); scene && scene->Commands->GetCount() > most)
        most = scene->Commands->GetCount();
  return most;
}

// --- module

int32_t TevIndicatorColorToValue(TTevIndicatorColor value) { return value & 0x7F; }
int32_t Tev3IndicatorFunctionToValue(TTev3IndicatorFunction value) { return value & 0x7F; }
int32_t Tev4IndicatorFunctionToValue(TTev4IndicatorFunction value) { return value & 0x7F; }

TTevIndicatorColor TevIndicatorColorFromValue(int32_t value) {
  KEL_ASSERT(value >= 0 && value <= 1, "TevIndicatorColor : invalid range");
  return static_cast<TTevIndicatorColor>(value);
}

TTev3IndicatorFunction Tev3IndicatorFunctionFromValue(int32_t value) {
  // The full integer is tested before the cast because the enum is one byte wide: 256 would
  // otherwise turn into 0, isN3AlwaysOff.
  return value >= 0 && value <= 2 ? static_cast<TTev3IndicatorFunction>(value) : isN3StatusAndTimer;
}

TTev4IndicatorFunction Tev4IndicatorFunctionFromValue(int32_t value) {
  KEL_ASSERT(value >= 0 && value <= 3, "Tev4IndicatorFunction : invalid range");
  return static_cast<TTev4IndicatorFunction>(value);
}

void InitialiseInputKeyExtensionsTev() {
  // Only a call that finds the count at zero sets the texts. They are matched to values by
  // position, so they must keep the order of the enum names.
  if (InputKeyExtensionTevInitCount++ > 0) return;
  SetEnumDisplayTexts(&TTevFlavourInfo, {"1", "2", "3", "4"});
  SetEnumDisplayTexts(&TTevIndicatorColorInfo, {"Blue", "Orange"});
  SetEnumDisplayTexts(&TTev3IndicatorFunctionInfo, {"Always Off", "Always On", "Status (On)"});
  SetEnumDisplayTexts(&TTev4IndicatorFunctionInfo,
                      {"Always Off", "Always On", "Status (On)", "Status (Dual)"});
}

void FinaliseInputKeyExtensionsTev() {
  // Surplus calls leave the count at zero. The texts stay in place, and the next start from zero
  // sets them again.
  if (InputKeyExtensionTevInitCount > 0) --InputKeyExtensionTevInitCount;
}
