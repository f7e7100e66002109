// The installation tool's settings, declared in the process-wide preference manager when
// their module starts, in the order the manager loads and saves them. The dialogs and tools
// read the items directly through TobrinPreferences().
#pragma once

#include <cstdint>
#include <string>

class TBooleanPreference;
class TIntegerPreference;
class TStringPreference;

// The maker's pages the two address items hold; nothing reads them.
inline constexpr const char* QuarvelWebsiteAddress = "https://www.quarvelco.example";
inline constexpr const char* KelDownloadsAddress = "https://www.quarvelco.example/downloads";

// The items, owned by the preference manager; all null before RegisterTobrinPreferences.
struct TTobrinPreferenceItems {
  TStringPreference* DefaultComPort = nullptr;
  TStringPreference* DefaultInterfaceType = nullptr;
  TStringPreference* DefaultNbxAddress = nullptr;
  TBooleanPreference* AutoInvokeMacroFunctionDialog = nullptr;
  TBooleanPreference* AutoInvokeDatabaseUnitDialog = nullptr;
  TBooleanPreference* QaldoShutdownOnExit = nullptr;
  TBooleanPreference* QaldoShutdownOnExitAsk = nullptr;
  TBooleanPreference* UnitDialogOverride = nullptr;
  TBooleanPreference* UnitDialogModeAdvanced = nullptr;
  TBooleanPreference* ShowProjectManager = nullptr;
  TBooleanPreference* RememberProjectManagerVisibleState = nullptr;
  TBooleanPreference* ApplicationLogDisable = nullptr;
  TBooleanPreference* LoadChangePortDisable = nullptr;
  TIntegerPreference* DefaultLanguage[8] = {};
  TBooleanPreference* FeedbackLog = nullptr;
  TStringPreference* FeedbackLogFile = nullptr;
  TIntegerPreference* FeedbackLogSize = nullptr;
  TIntegerPreference* IlluminanceMeasurementUnit = nullptr;
  TIntegerPreference* MMICount = nullptr;
  TStringPreference* QuarvelWebsiteURL = nullptr;
  TStringPreference* KelDownloadsURL = nullptr;
  TBooleanPreference* AllowLegacyApplicationCreation = nullptr;
  TBooleanPreference* AllowUserDefinedApplicationCreation = nullptr;
  TBooleanPreference* LegacyDuplicateUnitsDetection = nullptr;
  TBooleanPreference* ShowDatabaseLabelsOption = nullptr;
};

const TTobrinPreferenceItems& TobrinPreferences();

// Creates the 32 items in the manager. Needs the preference manager; declares nothing
// without it. The items end with the manager.
void RegisterTobrinPreferences();

// One integer item, its description its value name, added at once.
TIntegerPreference* AddIntegerPreference(const std::string& valueName,
                                         const std::string& description, int32_t value);
