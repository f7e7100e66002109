/*
 * Fills and searches a process-wide registry of key-function lists, each identified by a name and
 * a number. Initialisation names the function types of each list, and every type is resolved to a
 * template through SorrelMacroFunctionFactory(), so that table has to be filled first or
 * registration raises. Lookups either demand the exact pair or fall back to a more general list.
 * The registry frees its subsets, while the templates in them come from the macro-function table.
 */
#include "installation/units/wireless/Kel_TSorrelMacrofunctionSubset.h"

#include "installation/units/wireless/WirelessCatalogModules.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Strings.h"

namespace {

int SorrelMacrofunctionSubsetInitCount = 0;
// Null until StartCatalogTable has been given it; SorrelMacroFunctionSubsetFactory() hands it out
// as it stands, so callers have to allow for null.
TSorrelMacroFunctionSubsetFactory* TheSorrelMacrofunctionSubsetFactory = nullptr;

using TSorrelTypes = std::vector<TSorrelMacroFunctionType>;

// The current firmware's list; the firmware without scene toggle offers it without.
TSorrelTypes KeyFunctionsOffered(bool withSceneToggle) {
  using enum TSorrelMacroFunctionType;
  TSorrelTypes types = {kfOn,
                        kfOff,
                        kfOnOff,
                        kfToggleDimUpcycle,
                        kfToggleDimDncycle,
                        kfMemToggleDimUpcycle,
                        kfMemToggleDimDncycle,
                        kfDimmerUp,
                        kfDimmerDown,
                        kfToggleUpDimmer,
                        kfToggleDownDimmer,
                        kfRamp,
                        kfOnUp,
                        kfOffDown,
                        kfTimer,
                        kfTimerFullOn,
                        kfBellPress,
                        kfSoftUp,
                        kfSoftDown,
                        kfPreset1,
                        kfPreset2,
                        kfFullOn,
                        kfIncrement,
                        kfDecrement,
                        kfUnused,
                        kfSceneSet,
                        kfSceneSetUp,
                        kfSceneUp,
                        kfSceneOff,
                        kfSceneOffDown,
                        kfSceneDown};
  // Added here and not at the very end, so the toggle follows the other scene functions:
  // kfSceneTrigger then sits at index 32 instead of 31, and the list has 35 types instead of 34.
  if (withSceneToggle) types.push_back(kfSceneToggle);
  for (TSorrelMacroFunctionType type : {kfSceneTrigger, kfControlEnable, kfAdvanced})
    types.push_back(type);
  return types;
}

}  // namespace

TSorrelMacroFunctionSubsetFactory::~TSorrelMacroFunctionSubsetFactory() {
  for (TSorrelMacroFunctionTemplateSubset* subset : Subsets) FreeObject(subset);
}

TSorrelMacroFunctionTemplateSubset* TSorrelMacroFunctionSubsetFactory::FindSubset(
    const std::string& name, int32_t key, bool exactOnly) {
  TSorrelMacroFunctionTemplateSubset* sameNameKeyZero = nullptr;
  TSorrelMacroFunctionTemplateSubset* namelessSameKey = nullptr;
  for (TSorrelMacroFunctionTemplateSubset* subset : Subsets) {
    const bool sameName = SameText(subset->Name, name);
    if (sameName && subset->Key == key) return subset;
    if (exactOnly) continue;
    // A fallback is only remembered and the loop goes on, because an exact match may come later.
    // "KAV" with key 0 is registered before "KAV" with key 255, so returning at once would hide
    // the list of 255. A search for "kav" and 7 finds no exact pair and ends with the "KAV" list
    // of key 0.
    if (!sameNameKeyZero && sameName && subset->Key == 0) sameNameKeyZero = subset;
    if (!namelessSameKey && subset->Name.empty() && subset->Key == key) namelessSameKey = subset;
  }
  if (exactOnly) return nullptr;
  return sameNameKeyZero ? sameNameKeyZero : namelessSameKey;
}

TSorrelMacroFunctionTemplateSubset* TSorrelMacroFunctionSubsetFactory::GetOrCreateSubset(
    const std::string& name, int32_t key) {
  // The search must be exact: with fallbacks allowed, asking for "KAV" and 255 would return the
  // list of key 0, and kfUnused would be appended there.
  if (TSorrelMacroFunctionTemplateSubset* found = FindSubset(name, key, true)) return found;
  auto* subset = New<TSorrelMacroFunctionTemplateSubset>();
  subset->Name = name;
  subset->Key = key;
  Subsets.push_back(subset);
  return subset;
}

void TSorrelMacroFunctionSubsetFactory::RegisterSubsetItem(const std::string& name, int32_t key,
                                                           TSorrelMacroFunctionType functionType) {
  TSorrelMacroFunctionTemplate* templ =
      SorrelMacroFunctionFactory() ? SorrelMacroFunctionFactory()->FindByFunctionType(functionType)
                                   : nullptr;
  // The template is looked up before the subset is made, so a type that raises here leaves no new
  // empty subset behind. A missing macro-function table ends in the same exception as an unknown
  // type.
  if (!templ)
    throw Exception(ClassName() +
                    ".RegisterSorrelMacroFunctionSubsetItem : macrofunction not registered.");
  GetOrCreateSubset(name, key)->AddTemplate(templ);
}

void TSorrelMacroFunctionSubsetFactory::RegisterSubset(
    const std::string& name, int32_t key,
    const std::vector<TSorrelMacroFunctionType>& functionTypes) {
  if (functionTypes.empty()) GetOrCreateSubset(name, key);
  // Types are added one by one, so when one raises, those before it stay in the subset.
  for (TSorrelMacroFunctionType type : functionTypes) RegisterSubsetItem(name, key, type);
}

TSorrelMacroFunctionSubsetFactory* SorrelMacroFunctionSubsetFactory() {
  return TheSorrelMacrofunctionSubsetFactory;
}

void InitialiseSorrelMacroFunctionSubsets() {
  StartCatalogTable(SorrelMacrofunctionSubsetInitCount, TheSorrelMacrofunctionSubsetFactory,
                    [](TSorrelMacroFunctionSubsetFactory* registry) {
                      registry->RegisterSubset("KAV_NOSCENETOGGLE", 0, KeyFunctionsOffered(false));
                      registry->RegisterSubset("KAV", 0, KeyFunctionsOffered(true));
                      // This exact pair takes precedence over the list of key 0, so application
                      // 255 offers kfUnused alone.
                      registry->RegisterSubset("KAV", 255, {TSorrelMacroFunctionType::kfUnused});
                    });
}

void FinaliseSorrelMacroFunctionSubsets() {
  EndCatalogTable(SorrelMacrofunctionSubsetInitCount, TheSorrelMacrofunctionSubsetFactory);
}
