/*
 * Builds and answers the table of key functions each unit family may offer on an application. At
 * module start every family record is expanded into three subsets, for applications 0, 202 and
 * 255, by joining its function lists and resolving each function type to its catalogue template.
 * Lookups go through FindSubset, which prefers the exact pair and otherwise falls back to a
 * default; IsFunctionAllowed rests on it. The key function catalogue must be running before the
 * module starts, because a type without a template raises.
 */
#include "installation/units/input/Kel_TKeyMacroFunctionSubset.h"

#include "kel_common/Kel_Strings.h"

namespace {

// Starts and ends nest: only the first start builds the factory and only the last matching end
// frees it.
int KeyMacroFunctionSubsetInitCount = 0;
TKeyMacroFunctionSubsetFactory* TheKeyMacroFunctionSubsetFactory = nullptr;

using TTypes = std::vector<TKeyMacroFunctionType>;

// Keeps the order of the parts and any repeats, so the order written in a family record is the
// order in which its subset is filled.
TTypes Join(std::initializer_list<TTypes> parts) {
  TTypes joined;
  for (const TTypes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// The functions every family offers, "Unused" first.
const TTypes CommonRun = {TKeyMacroFunctionType::kfUnused,     TKeyMacroFunctionType::kfOn,
                          TKeyMacroFunctionType::kfOff,        TKeyMacroFunctionType::kfOnOff,
                          TKeyMacroFunctionType::kfDimmer,     TKeyMacroFunctionType::kfOnUp,
                          TKeyMacroFunctionType::kfOffDown,    TKeyMacroFunctionType::kfTimer,
                          TKeyMacroFunctionType::kfBellPress,  TKeyMacroFunctionType::kfDimmerUp,
                          TKeyMacroFunctionType::kfDimmerDown, TKeyMacroFunctionType::kfSoftUp,
                          TKeyMacroFunctionType::kfSoftDown,   TKeyMacroFunctionType::kfPreset1,
                          TKeyMacroFunctionType::kfPreset2};
// Joined in for application 202 only, after a family's own functions and before its tail.
const TTypes Triggers = {TKeyMacroFunctionType::kfTrigger1, TKeyMacroFunctionType::kfTrigger2};

// A family's subsets: on application 0 its head, its own functions and its tail; on the
// trigger-control application 202 the trigger functions come between them; on the unused
// application 255 its unused list.
struct TFamily {
  const char* Key;
  TTypes Head;
  // Filled for PIRSENSOR and AUX only. It is kept apart from Head and Tail because the trigger
  // functions follow it on application 202.
  TTypes Own;
  TTypes Tail;
  // A full list, not an addition: on application 255 nothing from Head, Own or Tail is offered.
  TTypes Unused;
};

// With the 15 functions of CommonRun, KEY gets 15 + 0 + 1 = 16 functions on application 0, 18 on
// 202 with the two triggers, and 1 on 255. PIRSENSOR on 202 gets 15 + 4 + 2 + 2 = 23.
std::vector<TFamily> Families() {
  // Drops the first entry by position, so kfUnused has to stay first in CommonRun. CLK needs this
  // to put kfClockTimer second without listing kfUnused twice.
  const TTypes runWithoutUnused(CommonRun.begin() + 1, CommonRun.end());
  const TTypes unused = {TKeyMacroFunctionType::kfUnused};
  return {
      {"KEY", CommonRun, {}, {TKeyMacroFunctionType::kfAdvanced}, unused},
      {"TEV",
       CommonRun,
       {},
       {TKeyMacroFunctionType::kfScene, TKeyMacroFunctionType::kfAdvanced},
       unused},
      {"TEVPRO",
       CommonRun,
       {},
       {TKeyMacroFunctionType::kfScene, TKeyMacroFunctionType::kfSceneModify,
        TKeyMacroFunctionType::kfAdvanced},
       unused},
      {"TEVPRO_S", CommonRun, {}, {TKeyMacroFunctionType::kfAdvanced}, unused},
      {"LBX",
       CommonRun,
       {},
       {TKeyMacroFunctionType::kfScene, TKeyMacroFunctionType::kfSceneModify,
        TKeyMacroFunctionType::kfAdvanced},
       unused},
      {"LBX_S", CommonRun, {}, {TKeyMacroFunctionType::kfAdvanced}, unused},
      {"CLK",
       Join({{TKeyMacroFunctionType::kfUnused, TKeyMacroFunctionType::kfClockTimer},
             runWithoutUnused}),
       {},
       {TKeyMacroFunctionType::kfAdvanced},
       {TKeyMacroFunctionType::kfClockTimer, TKeyMacroFunctionType::kfUnused}},
      {"MULTISENSOR",
       CommonRun,
       {},
       {TKeyMacroFunctionType::kfPIRAutoOn, TKeyMacroFunctionType::kfPIRManualOn,
        TKeyMacroFunctionType::kfPIRSunset, TKeyMacroFunctionType::kfScene,
        TKeyMacroFunctionType::kfAdvanced},
       unused},
      {"MULTISENSOR_B",
       CommonRun,
       {},
       {TKeyMacroFunctionType::kfScene, TKeyMacroFunctionType::kfAdvanced},
       unused},
      {"PIRSENSOR",
       CommonRun,
       {TKeyMacroFunctionType::kfPIRDayMove, TKeyMacroFunctionType::kfPIRNightMove,
        TKeyMacroFunctionType::kfPIRSunset, TKeyMacroFunctionType::kfPIRSecurity},
       {TKeyMacroFunctionType::kfScene, TKeyMacroFunctionType::kfAdvanced},
       unused},
      {"AUX",
       CommonRun,
       {TKeyMacroFunctionType::kfAuxOnOff},
       {TKeyMacroFunctionType::kfAdvanced},
       unused},
  };
}

}  // namespace

// Frees the subsets alone; the templates listed in them belong to the key function factory.
TKeyMacroFunctionSubsetFactory::~TKeyMacroFunctionSubsetFactory() {
  for (TKeyMacroFunctionTemplateSubset* subset : Subsets) FreeObject(subset);
}

void TKeyMacroFunctionSubsetFactory::RegisterSubset(
    const std::string& familyKey, int32_t application,
    const std::vector<TKeyMacroFunctionType>& functionTypes) {
  // Makes the subset even when the list is empty. If a later type raises, the subset stays with
  // the functions added before it.
  GetOrCreateSubset(familyKey, application);
  for (TKeyMacroFunctionType type : functionTypes)
    RegisterFunctionInSubset(familyKey, application, type);
}

void TKeyMacroFunctionSubsetFactory::RegisterFunctionInSubset(const std::string& familyKey,
                                                              int32_t application,
                                                              TKeyMacroFunctionType functionType) {
  TKeyMacroFunctionTemplate* templ =
      KeyMacroFunctionFactory() ? KeyMacroFunctionFactory()->FindByFunctionType(functionType)
                                : nullptr;
  // Checked before the subset is looked up or made, so a failing direct call leaves no new empty
  // subset behind.
  if (!templ)
    throw Exception(ClassName() +
                    ".RegisterKeyMacroFunctionInSubset : macrofunction not registered.");
  GetOrCreateSubset(familyKey, application)->Add(templ);
}

TKeyMacroFunctionTemplateSubset* TKeyMacroFunctionSubsetFactory::GetOrCreateSubset(
    const std::string& familyKey, int32_t application) {
  // Must be an exact search: with the fallback, asking for KEY on 202 would return KEY's
  // application 0 subset and the trigger functions would be added to that.
  if (TKeyMacroFunctionTemplateSubset* found = FindSubset(familyKey, application, true))
    return found;
  auto* subset = New<TKeyMacroFunctionTemplateSubset>();
  subset->FamilyKey = familyKey;
  subset->Application = application;
  Subsets.push_back(subset);
  return subset;
}

// For a family with subsets on 0, 202 and 255, application 56 gives the one on 0 and application
// 202 its own. With exactOnly, application 56 gives nullptr.
TKeyMacroFunctionTemplateSubset* TKeyMacroFunctionSubsetFactory::FindSubset(
    const std::string& familyKey, int32_t application, bool exactOnly) {
  const std::string key = UpperCase(familyKey);
  TKeyMacroFunctionTemplateSubset* familyDefault = nullptr;
  TKeyMacroFunctionTemplateSubset* applicationDefault = nullptr;
  for (TKeyMacroFunctionTemplateSubset* subset : Subsets) {
    const std::string subsetKey = UpperCase(subset->FamilyKey);
    if (subsetKey == key && subset->Application == application) return subset;
    if (exactOnly) continue;
    // A default is only remembered here, since an exact match may still follow: application 0 is
    // registered before 202 and 255. The first candidate of each kind is kept.
    if (!familyDefault && subsetKey == key && subset->Application == 0) familyDefault = subset;
    if (!applicationDefault && subsetKey.empty() && subset->Application == application)
      applicationDefault = subset;
  }
  if (exactOnly) return nullptr;
  return familyDefault ? familyDefault : applicationDefault;
}

bool TKeyMacroFunctionSubsetFactory::IsFunctionAllowed(const std::string& familyKey,
                                                       int32_t application,
                                                       TKeyMacroFunctionTemplate* templ) {
  // The fallback decides here: a KEY unit on application 56 is judged by the list for 0, so
  // kfTrigger1 is refused there but accepted on 202. No subset or no template means not allowed.
  TKeyMacroFunctionTemplateSubset* subset = FindSubset(familyKey, application, false);
  return subset && subset->Holds(templ);
}

TKeyMacroFunctionSubsetFactory* KeyMacroFunctionSubsetFactory() {
  return TheKeyMacroFunctionSubsetFactory;
}

void InitialiseKeyMacroFunctionSubsets() {
  // The count goes up even when the call returns early, so each start needs its own end.
  if (KeyMacroFunctionSubsetInitCount++ > 0) return;
  TheKeyMacroFunctionSubsetFactory = New<TKeyMacroFunctionSubsetFactory>();
  for (const TFamily& family : Families()) {
    TheKeyMacroFunctionSubsetFactory->RegisterSubset(family.Key, 0,
                                                     Join({family.Head, family.Own, family.Tail}));
    TheKeyMacroFunctionSubsetFactory->RegisterSubset(
        family.Key, 202, Join({family.Head, family.Own, Triggers, family.Tail}));
    TheKeyMacroFunctionSubsetFactory->RegisterSubset(family.Key, 255, family.Unused);
  }
}

void FinaliseKeyMacroFunctionSubsets() {
  // An end without a start is ignored and keeps the count from going below zero.
  if (KeyMacroFunctionSubsetInitCount == 0 || --KeyMacroFunctionSubsetInitCount > 0) return;
  FreeAndNil(TheKeyMacroFunctionSubsetFactory);
}
