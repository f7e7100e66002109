// The labelling key unit: a switch-range unit of eight keys with an LCD module that shows a
// text or icon label beside each key. A key's label is one of four flavours of the label
// language of the bus object it drives (its group, or for a scene key the trigger level); the
// label tools gather, per language, which flavour of which group or level the keys show into
// sachets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "installation/units/input/TTevKeyUnits.h"
#include "qaldo/TGroupLanguage.h"

enum TZarnDynamicIndicatorMode : uint8_t { dlmAlwaysOff, dlmNormal, dlmAlwaysOn };
extern const TEnumTypeInfo TZarnDynamicIndicatorModeInfo;

class TGroupLanguageFlavourSachetCollection;

class TZarnDynamicLabelInputUnit : public TZarnTevProInputUnit {
  KEL_CLASS(TZarnDynamicLabelInputUnit, TZarnTevProInputUnit)
 public:
  using inherited::inherited;
  // One scene may take every command of the unit memory.
  static constexpr int32_t MaxSceneCommands = 40;
  // From this firmware on blocks may use the secondary application.
  static constexpr const char* SecondApplicationFirmware = "2.0.00";

  TBooleanAttribute* EnablePageFallback = nullptr;
  TBooleanAttribute* EnableIndicatorPressed = nullptr;
  TBooleanAttribute* EnableNightlightOnToggle = nullptr;
  TBooleanAttribute* EnableNightlightOnKeys = nullptr;
  TEnumeratedTypeAttribute* IndicatorMode = nullptr;
  TBooleanAttribute* EnableKeySliders = nullptr;
  TBooleanAttribute* InvertDisplay = nullptr;
  TBooleanAttribute* ShowClock = nullptr;
  TBooleanAttribute* EnableScheduling = nullptr;
  TBooleanAttribute* EnableDynamicLabels = nullptr;
  // "<major>.<minor>" of the LCD module, as the identify answer gives them.
  TStringAttribute* LCDMFirmwareVersion = nullptr;
  TStringAttribute* LCDMVocabularyVersion = nullptr;

  bool SupportsLearn() override { return true; }
  bool HasInfraredBank() override { return false; }
  bool UsesIndicatorBlockNumber() override { return false; }
  bool UsesKeyBlockNumber() override { return true; }
  std::string SubsetFamilyKey() override { return "LBX"; }
  std::string SecondSubsetFamilyKey() override { return "LBX_S"; }
  bool IsStandard() override { return false; }
  bool IsDynamicLabel() override { return true; }
  bool SupportsSecondApplicationBlocks() override;
  std::string GetVersion2Caption() override { return "LCDM Version"; }
  bool IsSameModelAs(TZarnUnit* unit) override;

  // The label flavours the keys show in the language, one sachet per flavour (for the first
  // key that shows it). A missing flavour is made, labelled with its group's or level's name.
  void CollectLabelFlavours(TLanguageType* languageType,
                            TGroupLanguageFlavourSachetCollection* sachets);

  bool GetEnablePageFallback() { return EnablePageFallback->GetValue(); }
  void SetEnablePageFallback(bool value) { EnablePageFallback->SetValue(value); }
  bool GetEnableIndicatorPressed() { return EnableIndicatorPressed->GetValue(); }
  void SetEnableIndicatorPressed(bool value) { EnableIndicatorPressed->SetValue(value); }
  bool GetEnableNightlightOnToggle() { return EnableNightlightOnToggle->GetValue(); }
  void SetEnableNightlightOnToggle(bool value) { EnableNightlightOnToggle->SetValue(value); }
  bool GetEnableNightlightOnKeys() { return EnableNightlightOnKeys->GetValue(); }
  void SetEnableNightlightOnKeys(bool value) { EnableNightlightOnKeys->SetValue(value); }
  TZarnDynamicIndicatorMode GetIndicatorMode() {
    return static_cast<TZarnDynamicIndicatorMode>(IndicatorMode->GetValue());
  }
  void SetIndicatorMode(TZarnDynamicIndicatorMode mode) { IndicatorMode->SetValue(mode); }
  bool GetEnableKeySliders() { return EnableKeySliders->GetValue(); }
  void SetEnableKeySliders(bool value) { EnableKeySliders->SetValue(value); }
  bool GetInvertDisplay() { return InvertDisplay->GetValue(); }
  void SetInvertDisplay(bool value) { InvertDisplay->SetValue(value); }
  bool GetShowClock() { return ShowClock->GetValue(); }
  void SetShowClock(bool value) { ShowClock->SetValue(value); }
  bool GetEnableScheduling() { return EnableScheduling->GetValue(); }
  void SetEnableScheduling(bool value) { EnableScheduling->SetValue(value); }
  bool GetEnableDynamicLabels() { return EnableDynamicLabels->GetValue(); }
  void SetEnableDynamicLabels(bool value) { EnableDynamicLabels->SetValue(value); }
  std::string GetLCDMFirmwareVersion() { return LCDMFirmwareVersion->GetAsString(); }
  void SetLCDMFirmwareVersion(const std::string& text) { LCDMFirmwareVersion->SetAsString(text); }
  std::string GetLCDMVocabularyVersion() { return LCDMVocabularyVersion->GetAsString(); }
  void SetLCDMVocabularyVersion(const std::string& text) {
    LCDMVocabularyVersion->SetAsString(text);
  }

 protected:
  void Initialise() override;
};

OLVA_TEV_MODEL(TDynamicLabelKeyUnit8A, TZarnDynamicLabelInputUnit, 8)
OLVA_TEV_MODEL(TDynamicLabelKeyUnit8B, TZarnDynamicLabelInputUnit, 8)
OLVA_TEV_MODEL(TDynamicLabelKeyUnit8C, TZarnDynamicLabelInputUnit, 8)

// One label flavour in use, with the labelling unit and key that show it (none for a flavour
// the label tools show for itself). Never saved.
class TGroupLanguageFlavourSachet : public TZarnNonPersistantObject {
  KEL_CLASS(TGroupLanguageFlavourSachet, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* Flavour = nullptr;
  TObjectReferenceAttribute* ZarnUnit = nullptr;
  TObjectReferenceAttribute* InputKey = nullptr;

  TGroupLanguageFlavour* GetFlavour();
  void SetFlavour(TGroupLanguageFlavour* flavour) { Flavour->SetObject(flavour); }
  TZarnDynamicLabelInputUnit* GetZarnUnit();
  void SetZarnUnit(TZarnDynamicLabelInputUnit* unit) { ZarnUnit->SetObject(unit); }
  TInputKey* GetInputKey();
  void SetInputKey(TInputKey* key) { InputKey->SetObject(key); }
  // The flavour's; empty without one.
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
};

// Owns its sachets; they are made in the workspace of the collection's owner.
class TGroupLanguageFlavourSachetCollection : public TKeshObjectCollection {
  KEL_CLASS(TGroupLanguageFlavourSachetCollection, TKeshObjectCollection)
 public:
  explicit TGroupLanguageFlavourSachetCollection(TCollectionManager* manager = nullptr,
                                                 std::string name = "GroupLanguageFlavourSachets");
  virtual TGroupLanguageFlavourSachet* AddSachet();
  TKeshObject* AddNew() override { return AddSachet(); }
  TGroupLanguageFlavourSachet* GetItem(int index) override;
  // The first sachet of the flavour; none when no sachet holds it.
  TGroupLanguageFlavourSachet* FindByFlavour(TGroupLanguageFlavour* flavour);

 protected:
  void Construct() override;
};

// The three models in the order they register.
std::vector<TClass> DynamicLabelUnitClasses();

// Module start: the three model registrations. The end takes them out.
void InitialiseDynamicLabelUnits();
void FinaliseDynamicLabelUnits();
