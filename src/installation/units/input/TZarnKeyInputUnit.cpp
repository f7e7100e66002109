/*
 * Sets up the attributes of two key unit families and keeps the scene triggers of the second in
 * step with its control group. TZarnTevInputUnit adds its scene, nightlight, brightness and
 * infrared settings to those of TZarnKeyInputUnit, and a change of the group reference runs
 * through OnControlAppGroupChanged to the extensions of the unit's keys. Two functions convert the
 * infrared bank from and to a plain integer. InitialiseKeyInputUnits supplies the display texts of
 * that bank, once for nested calls.
 */
#include "installation/units/input/TZarnKeyInputUnit.h"

#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/ZarnCollections.h"

namespace {

int ZarnKeyInputUnitInitCount = 0;

}  // namespace

const TEnumTypeInfo TZarnTevInfraredBankInfo{{"irNBankAB", "irNBankCD", "irNBankNone"}};

void TZarnKeyInputUnit::Initialise() {
  inherited::Initialise();
  SetName("TZarnKeyInputUnit");
}

// --- TZarnTevInputUnit

void TZarnTevInputUnit::Initialise() {
  inherited::Initialise();
  SetName("TZarnTevInputUnit");
  Scenes = New<TTevSceneCollection>(Collections(), "Scenes");
  ControlAppGroup = New<TObjectReferenceAttribute>(Attributes(), "ControlAppGroup");
  OnReferenceChanged(ControlAppGroup, [this] { OnControlAppGroupChanged(); });
  FirstKeyThrowAway = New<TBooleanAttribute>(Attributes(), "FirstKeyThrowAway");
  IDBacklightEnabled = New<TBooleanAttribute>(Attributes(), "IDBacklightEnabled");
  KeyPressBrightnessDuration = New<TIntegerAttribute>(Attributes(), "KeyPressBrightnessDuration");
  KeyPressBrightnessLevel = New<TEnumeratedTypeAttribute>(Attributes(), "KeyPressBrightnessLevel",
                                                          &TIndicatorBrightnessLevelInfo);
  NightlightActive = New<TBooleanAttribute>(Attributes(), "NightlightActive");
  NightlightEnabled = New<TBooleanAttribute>(Attributes(), "NightlightEnabled");
  NightlightForced = New<TBooleanAttribute>(Attributes(), "NightlightForced");
  EnableNightlightControl = New<TBooleanAttribute>(Attributes(), "EnableNightlightControl");
  SceneManager = New<TObjectAttribute>(Attributes(), "SceneManager");
  auto* manager = New<TTevSceneManager>(TCustomKeshObject::GetWorkSpace());
  // The manager works on the unit's own collection, so Scenes has to be created before this point.
  manager->Scenes = Scenes;
  SceneManager->SetObject(manager);
  ScenesEnabled = New<TBooleanAttribute>(Attributes(), "ScenesEnabled");
  TimerFlashEnabled = New<TBooleanAttribute>(Attributes(), "TimerFlashEnabled");
  InfraredBankN =
      New<TEnumeratedTypeAttribute>(Attributes(), "InfraredBankN", &TZarnTevInfraredBankInfo);
}

TZarnGroup* TZarnTevInputUnit::GetControlAppGroup() {
  return dynamic_cast<TZarnGroup*>(ControlAppGroup->GetObject());
}

TTevSceneManager* TZarnTevInputUnit::GetSceneManager() {
  return dynamic_cast<TTevSceneManager*>(SceneManager->GetObject());
}

// A null unit is no match; a unit of a derived class counts as the same model.
bool TZarnTevInputUnit::IsSameModelAs(TZarnUnit* unit) {
  return unit && unit->InheritsFrom(StaticClass());
}

void TZarnTevInputUnit::OnControlAppGroupChanged() {
  TZarnGroup* group = GetControlAppGroup();
  for (int i = 0; i < InputKeys->GetCount(); ++i) {
    TInputKey* key = KeyAt(i);
    TInputKeyExtensionTev* extension = key ? key->FindExtension() : nullptr;
    if (!extension) continue;
    TLevel* level = extension->GetSceneTriggerLevel();
    // Without a control group every trigger level found is dropped; with one, only a level that
    // its list does not hold.
    if (level && (!group || group->Levels->IndexOf(level) < 0))
      extension->SetSceneTriggerLevel(nullptr);
  }
}

bool TZarnTevInputUnit::ScenesFitFixedSlots() {
  TTevSceneManager* manager = GetSceneManager();
  return manager->CountScenesInUse() <= 4 && manager->MaxCommandsPerScene() <= 10;
}

void TZarnTevInputUnit::ResetUnusedKeyIndicator(TInputKey* key) {
  inherited::ResetUnusedKeyIndicator(key);
  TZarnGroup* group = key->GetPrimaryGroup();
  TInputIndicator* indicator = key->GetIndicator();
  TInputIndicatorExtensionTev* extension = indicator ? indicator->FindExtension() : nullptr;
  if (!IsUnusedObject(group) || !extension) return;
  // Reached only when the key's primary group is unused. Each function is written only if it
  // differs, so an indicator that is already off is left untouched.
  if (extension->GetTev3Function() != isN3AlwaysOff) extension->SetTev3Function(isN3AlwaysOff);
  if (extension->GetTev4Function() != isN4AlwaysOff) extension->SetTev4Function(isN4AlwaysOff);
}

TZarnTevInfraredBank TevInfraredBankFromValue(int32_t value) {
  return value == irNBankCD || value == irNBankNone ? static_cast<TZarnTevInfraredBank>(value)
                                                    : irNBankAB;
}

// Strict, unlike TevInfraredBankFromValue: 3 raises here, while the other function turns it into
// Bank AB.
int32_t TevInfraredBankToValue(int32_t ordinal) {
  if (ordinal < irNBankAB || ordinal > irNBankNone)
    throw Exception("Invalid TZarnTevInfraredBank value");
  return ordinal;
}

void InitialiseKeyInputUnits() {
  if (ZarnKeyInputUnitInitCount++ > 0) return;
  SetEnumDisplayTexts(&TZarnTevInfraredBankInfo, {"Bank AB", "Bank CD", "Disabled"});
}

// Only the count goes down, and never below zero; the display texts stay set. Once it is back at
// 0, the next start sets them again.
void FinaliseKeyInputUnits() {
  if (ZarnKeyInputUnitInitCount > 0) --ZarnKeyInputUnitInitCount;
}
