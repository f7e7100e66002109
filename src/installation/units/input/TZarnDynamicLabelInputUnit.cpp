/*
 * Builds the labelling key unit's attributes, answers what the unit supports, and gathers the
 * label flavours its keys show. For that, CollectLabelFlavours walks the keys, finds the group or
 * trigger level each one drives, takes that object's language and makes the flavour if it is
 * missing. The result goes into a sachet collection the caller supplies, where each sachet refers
 * to a flavour, a unit and a key. The module functions at the end register the three models with
 * the unit type factory, guarded by a count so that repeated starts register once.
 */
#include "installation/units/input/TZarnDynamicLabelInputUnit.h"

#include "installation/entity/TUnitTypeFactory.h"
#include "installation/units/UnitRegistrations.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoUnitCodes.h"

namespace {

// Starts not yet matched by an end. The first start registers and the last end removes; those
// between just count.
int ZarnDynamicLabelInputUnitInitCount = 0;

// The label languages of a group or level, rebuilt from its label tags; flavours made in
// memory and not yet saved stay.
TGroupLanguage* LanguageOfSource(TQaldoObject* source, TLanguageType* languageType) {
  // Groups and levels each have their own language list, so the source is tried as one and then as
  // the other. An object of any other kind has no labels here and gives null.
  if (auto* level = dynamic_cast<TLevel*>(source)) {
    level->LoadLanguagesFromTags(true);
    return level->Languages->FindByLanguageType(languageType);
  }
  if (auto* group = dynamic_cast<TZarnGroup*>(source)) {
    group->LoadLanguagesFromTags(true);
    return group->Languages->FindByLanguageType(languageType);
  }
  return nullptr;
}

}  // namespace

// The names stand in the order of the enum's values, 0 to 2. A new mode needs its place in both,
// or numbers and names no longer agree.
const TEnumTypeInfo TZarnDynamicIndicatorModeInfo{{"dlmAlwaysOff", "dlmNormal", "dlmAlwaysOn"}};

// --- TZarnDynamicLabelInputUnit

void TZarnDynamicLabelInputUnit::Initialise() {
  inherited::Initialise();
  EnablePageFallback = New<TBooleanAttribute>(Attributes(), "EnablePageFallback");
  EnableIndicatorPressed = New<TBooleanAttribute>(Attributes(), "EnableIndicatorPressed");
  EnableNightlightOnToggle = New<TBooleanAttribute>(Attributes(), "EnableNightlightOnToggle");
  EnableNightlightOnKeys = New<TBooleanAttribute>(Attributes(), "EnableNightlightOnKeys");
  IndicatorMode =
      New<TEnumeratedTypeAttribute>(Attributes(), "IndicatorMode", &TZarnDynamicIndicatorModeInfo);
  EnableKeySliders = New<TBooleanAttribute>(Attributes(), "EnableKeySliders");
  InvertDisplay = New<TBooleanAttribute>(Attributes(), "InvertDisplay");
  ShowClock = New<TBooleanAttribute>(Attributes(), "ShowClock");
  EnableScheduling = New<TBooleanAttribute>(Attributes(), "EnableScheduling");
  EnableDynamicLabels = New<TBooleanAttribute>(Attributes(), "EnableDynamicLabels");
  LCDMFirmwareVersion = New<TStringAttribute>(Attributes(), "LCDMFirmwareVersion");
  LCDMVocabularyVersion = New<TStringAttribute>(Attributes(), "LCDMVocabularyVersion");
  GetSceneManager()->BucketMaximumSceneCommands->SetValue(MaxSceneCommands);
}

bool TZarnDynamicLabelInputUnit::SupportsSecondApplicationBlocks() {
  // The limit itself counts: "2.0.00" compares as 0 and is supported, while an older "1.9.00" is
  // not.
  return CompareVersionTexts(GetFirmwareVersion(), SecondApplicationFirmware) >= 0;
}

bool TZarnDynamicLabelInputUnit::IsSameModelAs(TZarnUnit* unit) {
  // Any two labelling units count as the same model, for example an 8A and an 8C. Null gives
  // false.
  return unit && unit->InheritsFrom(TZarnDynamicLabelInputUnit::StaticClass());
}

// Adds to the collection and never empties it, so one collection can gather several units in turn.
// A key without an extension, a source or a language in the wanted type is passed over.
void TZarnDynamicLabelInputUnit::CollectLabelFlavours(
    TLanguageType* languageType, TGroupLanguageFlavourSachetCollection* sachets) {
  KEL_ASSERT(sachets, "No sachet collection");
  for (int i = 0; i < InputKeys->GetCount(); ++i) {
    TInputKey* key = KeyAt(i);
    TInputKeyExtensionTev* extension = key ? key->FindExtension() : nullptr;
    if (!extension) continue;
    TQaldoObject* source = nullptr;
    // The order matters: a scene key shows its trigger level, a key that modifies scenes shows the
    // unit's control group, and the remaining keys show the group they act on.
    if (key->IsScene())
      source = extension->GetSceneTriggerLevel();
    else if (key->IsSceneModify())
      source = GetControlAppGroup();
    else
      source = key->EffectiveGroup();
    TGroupLanguage* language = source ? LanguageOfSource(source, languageType) : nullptr;
    if (!language) continue;
    const int32_t number = extension->GetLabelFlavourNumber();
    TGroupLanguageFlavour* flavour = language->Flavours->FindByFlavour(number);
    // The new flavour is added to the group's or level's own language, so it outlives the sachets.
    // It starts as a text label with the source's tag name, which gives the key something to show.
    if (!flavour) {
      flavour = language->Flavours->AddFlavour();
      flavour->SetFlavour(number);
      flavour->GetLanguageTag()->SetTagType(ttText);
      flavour->GetLanguageTag()->SetTagValue(source->GetTagName());
    }
    // Compared by flavour object, not by number. Two keys with flavour 1 of one group share the
    // sachet of the lower key, while flavour 1 of another group gets its own.
    if (sachets->FindByFlavour(flavour)) continue;
    TGroupLanguageFlavourSachet* sachet = sachets->AddSachet();
    sachet->SetFlavour(flavour);
    sachet->SetZarnUnit(this);
    sachet->SetInputKey(key);
  }
}

// --- sachets

void TGroupLanguageFlavourSachet::Initialise() {
  inherited::Initialise();
  Flavour = New<TObjectReferenceAttribute>(Attributes(), "Flavour");
  ZarnUnit = New<TObjectReferenceAttribute>(Attributes(), "ZarnUnit");
  InputKey = New<TObjectReferenceAttribute>(Attributes(), "InputKey");
}

TGroupLanguageFlavour* TGroupLanguageFlavourSachet::GetFlavour() {
  // Null when nothing is referred to or the object is of another class, so callers have to test
  // it. The two getters below work the same way.
  return dynamic_cast<TGroupLanguageFlavour*>(Flavour->GetObject());
}

TZarnDynamicLabelInputUnit* TGroupLanguageFlavourSachet::GetZarnUnit() {
  return dynamic_cast<TZarnDynamicLabelInputUnit*>(ZarnUnit->GetObject());
}

TInputKey* TGroupLanguageFlavourSachet::GetInputKey() {
  return dynamic_cast<TInputKey*>(InputKey->GetObject());
}

std::string TGroupLanguageFlavourSachet::DoGetDisplayText() {
  TGroupLanguageFlavour* flavour = GetFlavour();
  return flavour ? flavour->GetDisplayText() : std::string();
}

TGroupLanguageFlavourSachetCollection::TGroupLanguageFlavourSachetCollection(
    TCollectionManager* manager, std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TGroupLanguageFlavourSachetCollection::Construct() {
  inherited::Construct();
  TagText = "GroupLanguageFlavourSachets";
}

TGroupLanguageFlavourSachet* TGroupLanguageFlavourSachetCollection::AddSachet() {
  return AddNewInOwnerWorkSpace<TGroupLanguageFlavourSachet>(this);
}

TGroupLanguageFlavourSachet* TGroupLanguageFlavourSachetCollection::GetItem(int index) {
  return dynamic_cast<TGroupLanguageFlavourSachet*>(inherited::GetItem(index));
}

// Searches in order and compares pointers. A null flavour would match the first sachet whose
// flavour is not set.
TGroupLanguageFlavourSachet* TGroupLanguageFlavourSachetCollection::FindByFlavour(
    TGroupLanguageFlavour* flavour) {
  for (int i = 0; i < GetCount(); ++i)
    if (TGroupLanguageFlavourSachet* sachet = GetItem(i); sachet && sachet->GetFlavour() == flavour)
      return sachet;
  return nullptr;
}

// --- module

std::vector<TClass> DynamicLabelUnitClasses() {
  return {TDynamicLabelKeyUnit8A::StaticClass(), TDynamicLabelKeyUnit8B::StaticClass(),
          TDynamicLabelKeyUnit8C::StaticClass()};
}

void InitialiseDynamicLabelUnits() {
  if (ZarnDynamicLabelInputUnitInitCount++ > 0) return;
  // The factory is made on demand and must exist before it is fetched on the next line.
  EnsureUnitTypeFactory();
  TUnitTypeFactory* factory = UnitTypeFactory();
  using namespace UnitCodes;
  // Each model has its own unit code and covers the whole firmware range, so firmware does not
  // decide the class. What depends on it is asked of the unit, as in
  // SupportsSecondApplicationBlocks.
  factory->RegisterUnitType<TDynamicLabelKeyUnit8A>(DynamicLabelKey8A, LowestFirmware,
                                                    HighestFirmware);
  factory->RegisterUnitType<TDynamicLabelKeyUnit8B>(DynamicLabelKey8B, LowestFirmware,
                                                    HighestFirmware);
  factory->RegisterUnitType<TDynamicLabelKeyUnit8C>(DynamicLabelKey8C, LowestFirmware,
                                                    HighestFirmware);
}

void FinaliseDynamicLabelUnits() {
  // After two starts the first end lowers the count to 1 and returns; the second reaches 0 and
  // removes the models. An end without a start returns before the count can go negative.
  if (ZarnDynamicLabelInputUnitInitCount == 0 || --ZarnDynamicLabelInputUnitInitCount > 0) return;
  const std::vector<TClass> classes = DynamicLabelUnitClasses();
  FreeUnitTypeRegistrationsOf(UnitTypeFactory(), classes);
}
