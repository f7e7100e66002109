/*
 * Registers the program's settings with the process-wide preference manager, builds the table of
 * countries with their ring limits, and filters text typed into number fields.
 * InitialiseOlvaPreferences first clears any earlier start, then registers and loads the settings,
 * and only then builds the table, because one setting adds countries to it. The settings,
 * installer defaults and table are shared state of this file, with no locking around them.
 */
#include "olva/model/OlvaPreferences.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>

#include "kel_common/Kel_CharClass.h"
#include "kel_common/Kel_Files.h"
#include "kel_common/Kel_Maths.h"
#include "kel_common/Kel_Strings.h"

namespace {

TOlvaPreferences Preferences;
// Null until RegisterInstallerDefaultPreferences runs, and null again once they are forgotten.
TStringPreference* InstallerDefaults[InstallerDefaultCount] = {};
std::vector<Country> Countries;

// The manager owns the item from here on; the returned pointer is only for access.
template <class T, class... Args>
T* AddPreference(Args&&... args) {
  T* item = New<T>(std::forward<Args>(args)...);
  PreferenceManager()->Add(item);
  return item;
}

// Pads to at least two lower-case hex digits, so 0x09 becomes "09" and 0xb5 becomes "b5".
std::string CountryCodeText(int32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "%2.2x", static_cast<unsigned>(code));
  return text;
}

// Drops the characters the filter rejects and moves the caret back by one for each dropped at or
// before it. For "1a2" with the caret at 2 and the digit filter, 'a' is character 2, so the result
// is "12" with the caret at 1.
TFilteredText FilterText(const std::string& text, int selStart, char (*filter)(char)) {
  TFilteredText result{{}, selStart};
  int position = 0;  // in characters, as the caret counts
  for (size_t at = 0; at < text.size();) {
    const char32_t c = kel::NextChar(text, at);
    ++position;
    // The range test must come before the cast: U+0131 cut down to one byte would be 0x31 and pass
    // as the digit '1'.
    if (c < 0x80 && filter(static_cast<char>(c)))
      result.Text.push_back(static_cast<char>(c));
    else if (position <= selStart)
      --result.SelStart;
  }
  return result;
}

}  // namespace

const char* const InstallerDefaultNames[InstallerDefaultCount] = {
    "Default Installer Name",    "Default Installer Company", "Default Installer Address",
    "Default Installer City",    "Default Installer State",   "Default Installer PostCode",
    "Default Installer Country", "Default Installer Phone",   "Default Installer Mobile",
    "Default Installer Fax",     "Default Installer Email",   "Default Installer Website"};

const TOlvaPreferences& OlvaPreferences() { return Preferences; }

void RegisterOlvaPreferences() {
  Preferences.SerialCommunicationPort =
      AddPreference<TStringPreference>("Serial Communication Port", "");
  Preferences.SerialCommunicationSpeed =
      AddPreference<TIntegerPreference>("Serial Communication Speed", 0, 0, 0);
  Preferences.ProjectTreeWidth = AddPreference<TIntegerPreference>("Project Tree Width", 190, 0, 0);
  Preferences.AlwaysTransferModemPatch =
      AddPreference<TBooleanPreference>("Always transfer modem patch", false);
  Preferences.DontDetectDisconnect =
      AddPreference<TBooleanPreference>("Don't detect disconnect after project transfer", false);
  Preferences.AllowEditingDownloadPlan =
      AddPreference<TBooleanPreference>("Allow Editing Download Plan", false);
  Preferences.ForceTransferOfCompleteAudioLibrary =
      AddPreference<TBooleanPreference>("Force transfer of complete audio library", false);
  Preferences.SupportedCountryCodes =
      AddPreference<TStringPreference>("Supported Country Codes", "");
  Preferences.ModemPatchTransferDelay =
      AddPreference<TIntegerPreference>("Modem Patch Transfer Delay", 50, 10, 250);
  // The key must be set before the load, and the load must follow the additions above so that
  // these settings are there to receive their stored values.
  PreferenceManager()->ApplicationKey = OlvaPreferencesKey;
  PreferenceManager()->LoadFromRegistry();
}

void RegisterInstallerDefaultPreferences() {
  for (int i = 0; i < InstallerDefaultCount; ++i)
    InstallerDefaults[i] = AddPreference<TStringPreference>(InstallerDefaultNames[i], "");
}

void ForgetInstallerDefaultPreferences() {
  std::fill(std::begin(InstallerDefaults), std::end(InstallerDefaults), nullptr);
}

// Only the index is checked, so the result is null outside the time between registering and
// forgetting.
TStringPreference* InstallerDefaultPreference(int index) {
  KEL_ASSERT(index >= 0 && index < InstallerDefaultCount, "Invalid installer default");
  return InstallerDefaults[index];
}

// Nothing is inserted between the two parts, so the program folder has to end with a separator.
std::string GetProjectsFolder() { return GetProgramFolder() + "Projects"; }

std::string GetCountryFileName() { return FindFileInFolder(GetProgramFolder(), "country.dat"); }

const std::vector<Country>& CountryTable() { return Countries; }

// Scans the file afresh on each call and stops at the first match, so a malformed line further
// down goes unnoticed. Returns false, leaving name untouched, when the file cannot be opened or
// lacks the code.
bool LookUpCountryName(int32_t code, std::string& name) {
  std::ifstream file(GetCountryFileName(), std::ios::binary);
  if (!file) return false;
  std::string line;
  while (std::getline(file, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    size_t equals = line.find('=');
    // Only one or two characters before the '=' count as a code; "123=X", "=X" and lines without
    // '=' are passed over silently.
    if (equals != 1 && equals != 2) continue;
    std::string digits = line.substr(0, equals);
    if (!IsHexDigits(digits)) throw ECountryFileError("Invalid country code [" + digits + "]");
    if (equals + 1 == line.size())
      throw ECountryFileError("No Country Name specified for county code " + digits);
    // Compares numbers, so both "9=" and "09=" match 0x09.
    if (HexTextToIntDef(digits) == code) {
      name = line.substr(equals + 1);
      return true;
    }
  }
  return false;
}

// Does not check for duplicates; callers must. A country file error leaves the table unchanged,
// since the entry is appended last.
void AddCountry(int32_t code, int32_t minRings, int32_t maxRings) {
  Country country;
  country.Code = CountryCodeText(code);
  if (!LookUpCountryName(code, country.Name)) country.Name = "Unknown [" + country.Code + "]";
  country.MinRings = minRings;
  country.MaxRings = maxRings;
  Countries.push_back(std::move(country));
}

// Exact comparison is enough because both texts come from CountryCodeText.
bool IsCountryKnown(int32_t code) {
  std::string text = CountryCodeText(code);
  return std::any_of(Countries.begin(), Countries.end(),
                     [&](const Country& c) { return c.Code == text; });
}

void BuildCountryTable() {
  // Every built-in country gets 2 to 9 rings except 0x9c, which gets 2 to 3.
  for (int32_t code :
       {0x09, 0x26, 0x46, 0x50, 0x53, 0x6c, 0x7e, 0x9c, 0x9f, 0xfe, 0xa6, 0xb4, 0xb5})
    AddCountry(code, 2, code == 0x9c ? 3 : 9);
  if (!Preferences.SupportedCountryCodes) return;
  for (const std::string& entry : CommaTextToList(Preferences.SupportedCountryCodes->Value())) {
    int code = 0;
    // The "$" prefix makes the entry read as hexadecimal, so "3d" gives 61. Entries that do not
    // parse are skipped.
    if (!TryStrToInt("$" + entry, code)) continue;
    // Checked against the growing table, so repeats within the setting are dropped too, and
    // listing 9c cannot widen its built-in limits.
    if (!IsCountryKnown(code)) AddCountry(code, 2, 9);
  }
}

void GetCountryRingLimits(const std::string& code, int32_t& minRings, int32_t& maxRings) {
  // Set first so that an unknown code still yields usable limits.
  minRings = 2;
  maxRings = 9;
  for (const Country& country : Countries)
    if (SameText(country.Code, code)) {
      minRings = country.MinRings;
      maxRings = country.MaxRings;
      return;
    }
}

// Sorts a copy, leaving the table in creation order; equal names keep that order.
std::vector<Country> CountriesByName() {
  std::vector<Country> sorted = Countries;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Country& a, const Country& b) {
    return AnsiCompareText(a.Name, b.Name) < 0;
  });
  return sorted;
}

// Returns an accepted key unchanged and a rejected one as 0, which FilterText reads as "drop".
// Codes 8 and 27 pass as well as digits.
char FilterDigitKey(char key) {
  return (key >= '0' && key <= '9') || key == 8 || key == 27 ? key : 0;
}

char FilterPhoneNumberKey(char key) { return key == ',' || key == ' ' ? key : FilterDigitKey(key); }

TFilteredText FilterDigitText(const std::string& text, int selStart) {
  return FilterText(text, selStart, FilterDigitKey);
}

TFilteredText FilterPhoneNumberText(const std::string& text, int selStart) {
  return FilterText(text, selStart, FilterPhoneNumberKey);
}

void InitialiseOlvaPreferences() {
  // A second start replaces the settings of the first rather than leaving them beside its own.
  FinaliseOlvaPreferences();
  RegisterOlvaPreferences();
  // Needs the loaded value of SupportedCountryCodes, hence after registration.
  BuildCountryTable();
}

void FinaliseOlvaPreferences() {
  Countries.clear();
  // The settings leave the process-wide manager, which frees them: left there, a later start
  // would load and keep them beside its own under the same names.
  if (TPreferenceManager* manager = PreferenceManager())
    for (TKelPreference* item : std::initializer_list<TKelPreference*>{
             Preferences.SerialCommunicationPort, Preferences.SerialCommunicationSpeed,
             Preferences.ProjectTreeWidth, Preferences.AlwaysTransferModemPatch,
             Preferences.DontDetectDisconnect, Preferences.AllowEditingDownloadPlan,
             Preferences.ForceTransferOfCompleteAudioLibrary, Preferences.SupportedCountryCodes,
             Preferences.ModemPatchTransferDelay})
      if (item) manager->Delete(item);
  // Clearing the pointers keeps a second call from deleting the same settings again.
  Preferences = {};
}
