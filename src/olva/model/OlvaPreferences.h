// The application's settings (serial port, transfer switches, tree width, supported
// countries), the installer defaults that fill every new project's installer details, the
// country table of the telephone line rules the unit supports, the key filters of numeric
// and phone-number edits and the program's standard folders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Preferences.h"

KEL_EXCEPTION(ECountryFileError, Exception)

inline constexpr const char* OlvaPreferencesKey = "\\Software\\Quarvelco\\Olva\\Preferences";

// The application preferences; valid between RegisterOlvaPreferences and module end.
struct TOlvaPreferences {
  TStringPreference* SerialCommunicationPort = nullptr;
  TIntegerPreference* SerialCommunicationSpeed = nullptr;  // 0 fast, 1 medium, 2 slow
  TIntegerPreference* ProjectTreeWidth = nullptr;
  TBooleanPreference* AlwaysTransferModemPatch = nullptr;
  TBooleanPreference* DontDetectDisconnect = nullptr;
  TBooleanPreference* AllowEditingDownloadPlan = nullptr;
  TBooleanPreference* ForceTransferOfCompleteAudioLibrary = nullptr;
  TStringPreference* SupportedCountryCodes = nullptr;
  TIntegerPreference* ModemPatchTransferDelay = nullptr;  // milliseconds
};
const TOlvaPreferences& OlvaPreferences();

// Creates and adds the application preferences, sets the manager's key and loads every
// item registered so far.
void RegisterOlvaPreferences();
// Creates and adds the twelve installer defaults; the main window's load reads them.
void RegisterInstallerDefaultPreferences();
// At module end; the preference manager frees the items.
void ForgetInstallerDefaultPreferences();

inline constexpr int InstallerDefaultCount = 12;
// The value names of the installer defaults, in the order of the installer's attributes.
extern const char* const InstallerDefaultNames[InstallerDefaultCount];
// None while the defaults are not registered.
TStringPreference* InstallerDefaultPreference(int index);

// The program folder followed by "Projects" and by "country.dat".
std::string GetProjectsFolder();
std::string GetCountryFileName();

// One row of the country table.
struct Country {
  std::string Code;  // two lower-case hexadecimal digits
  std::string Name;
  int32_t MinRings = 2;
  int32_t MaxRings = 9;
};

const std::vector<Country>& CountryTable();
// The built-in countries, then those of the "Supported Country Codes" preference.
void BuildCountryTable();
void AddCountry(int32_t code, int32_t minRings, int32_t maxRings);
bool IsCountryKnown(int32_t code);
// Reads "country.dat" on every call; a line with a bad code or without a name raises
// ECountryFileError.
bool LookUpCountryName(int32_t code, std::string& name);
// Of the first country whose code equals the text (any case); 2 and 9 when there is none.
void GetCountryRingLimits(const std::string& code, int32_t& minRings, int32_t& maxRings);
// The countries sorted by name, as the country combo boxes list them.
std::vector<Country> CountriesByName();

// Key filters: a key they refuse becomes no key (0). Digits, backspace and escape pass;
// the phone-number filter also passes the comma and the blank.
char FilterDigitKey(char key);
char FilterPhoneNumberKey(char key);

// An edit's text after a paste, with the refused characters taken out and the caret kept
// after the same character.
struct TFilteredText {
  std::string Text;
  int SelStart = 0;
};
TFilteredText FilterDigitText(const std::string& text, int selStart);
TFilteredText FilterPhoneNumberText(const std::string& text, int selStart);

// Module start and end: the application preferences and the country table.
void InitialiseOlvaPreferences();
void FinaliseOlvaPreferences();
