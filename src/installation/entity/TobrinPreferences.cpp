/*
 * Builds a fixed set of preference objects, hands each one to the preference manager and keeps a
 * pointer to it in one file-level table. RegisterTobrinPreferences fills the table through three
 * small makers, one for each value type, and all of them end in Declare, the single place where an
 * item reaches the manager. The rest of the program reads the table through a const reference, so
 * it can change an item's value but not which item a slot points to.
 */
#include "installation/entity/TobrinPreferences.h"

#include <limits>

#include "kel_common/Kel_Preferences.h"
#include "qaldo/TLanguageTag.h"

namespace {

// Plain pointers that this code never frees or clears when the manager goes; only another
// registration replaces them.
TTobrinPreferenceItems Items;

// These name the bare bool arguments at the calls. Both are plain bools, so a swapped pair would
// still compile: machine-wide comes before not-saved.
constexpr bool MachineWide = true;
constexpr bool NotSaved = true;

template <class T>
T* Declare(T* item, const std::string& valueName, bool machineWide = false, bool notSaved = false) {
  // Name and flags are set before Add, so the manager never receives a half-described item.
  // Declare does not test the manager for null; its callers must know that it exists.
  item->SetValueName(valueName);
  item->MachineWide = machineWide;
  item->DoNotSave = notSaved;
  PreferenceManager()->Add(item);
  return item;
}

TStringPreference* String(const std::string& name, const std::string& value,
                          bool machineWide = false, bool notSaved = false) {
  return Declare(New<TStringPreference>(name, value), name, machineWide, notSaved);
}

// Description empty: the value name describes the item.
TBooleanPreference* Boolean(const std::string& name, const std::string& description,
                            bool defaultValue, bool current, bool notSaved = false) {
  // The constructor gets the default and Value is then set on its own, so an item can start with a
  // value other than its default. ShowProjectManager does: default true, starting value false.
  auto* item = New<TBooleanPreference>(description.empty() ? name : description, defaultValue);
  item->Value = current;
  return Declare(item, name, false, notSaved);
}

TIntegerPreference* Integer(const std::string& name, int32_t value, bool machineWide,
                            bool notSaved = false) {
  // The limits are the whole int32_t range, so they shut out no number the item's type can hold.
  auto* item = New<TIntegerPreference>(name, value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max());
  return Declare(item, name, machineWide, notSaved);
}

}  // namespace

const TTobrinPreferenceItems& TobrinPreferences() { return Items; }

TIntegerPreference* AddIntegerPreference(const std::string& valueName,
                                         const std::string& description, int32_t value) {
  // Goes straight to Declare without the null test that RegisterTobrinPreferences makes, so the
  // manager must exist before this is called.
  auto* item = New<TIntegerPreference>(description, value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max());
  return Declare(item, valueName);
}

void RegisterTobrinPreferences() {
  if (!PreferenceManager()) return;
  TTobrinPreferenceItems& p = Items;
  // Drops the pointers of an earlier registration. The items themselves are added without looking
  // for existing ones, so register once for each manager.
  p = {};
  p.DefaultComPort = String("Default COM Port", "COM1");
  p.DefaultInterfaceType = String("Default Interface Type", "serial");
  p.DefaultNbxAddress = String("Default Nbx Address", "");
  p.AutoInvokeMacroFunctionDialog = Boolean(
      "AutoInvokeMacroFunctionDialog",
      "Automatically invoke the detail dialog when a Macrofunction is selected", false, false);
  p.AutoInvokeDatabaseUnitDialog = Boolean(
      "AutoInvokeDatabaseUnitDialog",
      "Automatically invoke a Unit dialog after adding a Unit to the Database", false, false);
  p.QaldoShutdownOnExit =
      Boolean("QaldoShutdownOnExit", "Shutdown Qaldo Servers when Program Exits", false, false);
  p.QaldoShutdownOnExitAsk =
      Boolean("QaldoShutdownOnExitAsk", "Ask before Shutting Down Qaldo Servers when Program Exits",
              false, false);
  p.UnitDialogOverride = Boolean("UnitDialogOverride", "Override Unit Dialog Mode", false, false);
  p.UnitDialogModeAdvanced =
      Boolean("UnitDialogModeAdvanced", "Open Unit Dialog in Advanced Mode", false, false);
  p.ShowProjectManager = Boolean("ShowProjectManager", "", true, false);
  p.RememberProjectManagerVisibleState =
      Boolean("RememberProjectManagerVisibleState", "", false, false);
  p.ApplicationLogDisable =
      Boolean("ApplicationLogDisable", "Disable the Appliction Log", false, false);
  p.LoadChangePortDisable =
      Boolean("LoadChangePortDisable", "Disable the Load Change Port", false, false);
  // Languages count from 1 and slots from 0: number 3 lands in DefaultLanguage[2] with -1, while
  // number 1 starts as 1. The array has 8 slots, so PreferredLanguageCount must not exceed 8.
  for (int number = 1; number <= PreferredLanguageCount; ++number) {
    const std::string name = DefaultLanguagePreferenceName(number);
    p.DefaultLanguage[number - 1] = AddIntegerPreference(name, name, number == 1 ? 1 : -1);
  }
  p.FeedbackLog = Boolean("FeedbackLog", "", false, false);
  p.FeedbackLogFile = String("FeedbackLogFile", "", MachineWide, NotSaved);
  p.FeedbackLogSize = Integer("FeedbackLogSize", 0, MachineWide);
  p.IlluminanceMeasurementUnit = Integer("IlluminanceMeasurementUnit", 0, MachineWide, NotSaved);
  p.MMICount = Integer("MMICount", 12, MachineWide);
  p.QuarvelWebsiteURL = String("QuarvelWebsiteURL", QuarvelWebsiteAddress, MachineWide, NotSaved);
  p.KelDownloadsURL = String("KelDownloadsURL", KelDownloadsAddress, MachineWide, NotSaved);
  p.AllowLegacyApplicationCreation =
      Boolean("AllowLegacyApplicationCreation", "Allow Legacy Application Creation", false, false);
  p.AllowUserDefinedApplicationCreation =
      Boolean("AllowUserDefinedApplicationCreation", "Allow User Defined Application Creation",
              false, false);
  p.LegacyDuplicateUnitsDetection =
      Boolean("LegacyDuplicateUnitsDetection", "Use Legacy Duplicate Units Detection", true, true);
  p.ShowDatabaseLabelsOption = Boolean("ShowDatabaseLabelsOption", "", false, false, NotSaved);
}
