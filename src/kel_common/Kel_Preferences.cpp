/*
 * Loads and saves the program's preferences as strings in a key store with a user and a machine
 * hive, and reports a failed save at most once until the record is cleared. The manager walks its
 * items and leaves the conversion between value and text to each of them. SaveSettings runs a
 * write, keeps the first failure and hands the telling to a road, if one is set, or to a posted
 * message; both end in TellUnsavedSettings. InitialiseKelPreferences must run first, as it makes
 * the manager and the message target. Free functions at the end read and write single values and
 * sections without the manager.
 */
#include "kel_common/Kel_Preferences.h"

#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_LenientNumbers.h"
#include "kel_common/Kel_SettingsTelling.h"
#include "kel_common/Kel_Strings.h"
#include "platform/KeyStore.h"
#include "platform/Messages.h"

using plat::EKeyStore;
using plat::THive;
using plat::TKeyStore;

namespace {

// Null before InitialiseKelPreferences and again after FinaliseKelPreferences; PreferenceManager()
// hands it out as it is.
TPreferenceManager* ThePreferenceManager = nullptr;

TKeyStore& Hive(THive h) { return TKeyStore::Hive(h); }

// The string of one value, or nothing when the key, the value or a string is missing.
bool TryRead(THive h, const std::string& key, const std::string& name, std::string& out) {
  // Only EKeyStore is turned into false; any other exception passes through.
  try {
    out = Hive(h).ReadString(key, name);
    return true;
  } catch (const EKeyStore&) {
    return false;
  }
}

bool TryWrite(THive h, const std::string& key, const std::string& name, const std::string& value) {
  try {
    Hive(h).WriteString(key, name, value);
    return true;
  } catch (const EKeyStore&) {
    return false;
  }
}

}  // namespace

void TKelPreference::AfterConstruction() {
  inherited::AfterConstruction();
  Initialise();
  // Set after Initialise, so a value given to these two flags there is overwritten. They have to
  // be set once the object has been constructed.
  MachineWide = false;
  DoNotSave = false;
}

// Has to be overridden together with LoadFromRegistryString: loading and saving call them on the
// items, and these base versions only raise.
std::string TKelPreference::GetRegistryString() const {
  throw EKelPreferenceError("GetRegistryString has not been overriden in " + ClassName());
}

void TKelPreference::LoadFromRegistryString(const std::string&) {
  throw EKelPreferenceError("LoadFromRegistryString has not been overriden in " + ClassName());
}

std::string TBooleanPreference::GetRegistryString() const { return Value ? "True" : "False"; }

std::string TBooleanPreference::GetDefaultRegistryString() const {
  return DefaultValue ? "True" : "False";
}

// The match is exact: "true", "1" and an empty text all give false.
void TBooleanPreference::LoadFromRegistryString(const std::string& text) { Value = text == "True"; }

// Blanks around the text are trimmed here, so the stored value never begins or ends with them.
void TStringPreference::SetValue(const std::string& text) { FValue = Trim(text); }

void TIntegerPreference::LoadFromRegistryString(const std::string& text) {
  Value = LenientTextToInteger(text);
}

// An ordinary item looks in the user hive, then in the machine hive. A machine-wide one looks the
// other way round and keeps its current value when neither holds it.
void TPreferenceManager::LoadFromRegistry() {
  try {
    Hive(THive::User).CreateKey(ApplicationKey);
  } catch (const EKeyStore&) {
    // Reading needs no key of its own; the items fall back to their defaults.
  }
  for (TKelPreference* item : *this) {
    const std::string name = item->ValueName();
    std::string t;
    if (item->MachineWide) {
      if (!TryRead(THive::Machine, ApplicationKey, name, t) &&
          !TryRead(THive::User, ApplicationKey, name, t))
        continue;
    } else if (!TryRead(THive::User, ApplicationKey, name, t)) {
      // An empty machine value counts as not found, whereas an empty value in the user hive is
      // accepted and loaded.
      if (!TryRead(THive::Machine, ApplicationKey, name, t)) t.clear();
      if (!t.empty()) {
        // Copies the machine's value to the user hive, where the next load finds it first. The
        // result is ignored, as the value in hand can be used anyway.
        TryWrite(THive::User, ApplicationKey, name, t);
      } else {
        // Found in neither hive: the store gets the default for the next run, while this
        // run keeps the item's current value.
        TryWrite(THive::User, ApplicationKey, name, item->GetDefaultRegistryString());
        // The item's own text goes back through LoadFromRegistryString below, so this path can
        // share that call.
        t = item->GetRegistryString();
      }
    }
    item->LoadFromRegistryString(t);
  }
}

// Failures in the user hive are raised and end the loop, leaving later items unwritten. Run inside
// SaveSettings, such an exception becomes a message to the user.
void TPreferenceManager::SaveToRegistry() {
  Hive(THive::User).CreateKey(ApplicationKey);
  bool machineKeyEnsured = false;
  for (TKelPreference* item : *this) {
    if (item->DoNotSave) continue;
    const std::string name = item->ValueName();
    const std::string text = item->GetRegistryString();
    if (!item->MachineWide) {
      Hive(THive::User).WriteString(ApplicationKey, name, text);
      continue;
    }
    if (!machineKeyEnsured) {
      // Set before the attempt, so a refused key is tried once per save and not again for each
      // machine-wide item.
      machineKeyEnsured = true;
      try {
        Hive(THive::Machine).CreateKey(ApplicationKey);
      } catch (const EKeyStore&) {
        // An unprivileged user cannot write the machine hive; the writes below fall back.
      }
    }
    // The fallback goes to the user hive, the second place where LoadFromRegistry looks for a
    // machine-wide item.
    if (!TryWrite(THive::Machine, ApplicationKey, name, text))
      Hive(THive::User).WriteString(ApplicationKey, name, text);
  }
}

TPreferenceManager* PreferenceManager() { return ThePreferenceManager; }

namespace {

// The first failure of the run not told yet, and whether one has been told.
std::optional<std::string> UntoldSettingsFailure;
bool SettingsFailureTold = false;
// 0 means that no target is registered; SaveSettings then posts nothing.
plat::HWND SettingsTeller = 0;
TSettingsTellingRoad SettingsTellingRoad;
constexpr uint32_t TellSettingsMessage = plat::WM_USER;
constexpr const char* SettingsNotSavedText = "The settings could not be saved";

}  // namespace

// Can be called again without harm: the manager and the target are made only when absent.
void InitialiseKelPreferences() {
  if (!ThePreferenceManager) ThePreferenceManager = New<TPreferenceManager>();
  if (!SettingsTeller)
    SettingsTeller = plat::RegisterTarget([](const plat::TMessage&) { TellUnsavedSettings(); });
}

void FinaliseKelPreferences() {
  // The target goes first and its handle is zeroed, so a later SaveSettings cannot post to it.
  plat::UnregisterTarget(SettingsTeller);
  SettingsTeller = 0;
  ForgetSettingsFailure();
  FreeAndNil(ThePreferenceManager);
}

// Returns whether write finished without an exception, and lets none of write's exceptions out.
// Callers that need the outcome must look at the result.
bool SaveSettings(const std::function<void()>& write) {
  std::string reason;
  try {
    write();
    return true;
  } catch (const std::exception& e) {
    reason = e.what();
  } catch (...) {
    reason = "unknown failure";
  }
  // One failure is enough: while one waits to be told, or after one has been told, later ones only
  // return false. ForgetSettingsFailure starts afresh.
  if (SettingsFailureTold || UntoldSettingsFailure) return false;
  // Stored before the road is taken, because the road may call TellUnsavedSettings at once, which
  // needs the text.
  UntoldSettingsFailure = std::string(SettingsNotSavedText) + ": " + reason;
  try {
    if (SettingsTellingRoad) {
      SettingsTellingRoad(TellUnsavedSettings);
      return false;
    }
  } catch (...) {
    // The road is closed: the posted message tells it.
  }
  // Without a target the text stays stored until something calls TellUnsavedSettings.
  if (SettingsTeller) plat::PostMessage(SettingsTeller, TellSettingsMessage);
  return false;
}

void SetSettingsTellingRoad(TSettingsTellingRoad road) { SettingsTellingRoad = std::move(road); }

void ForgetSettingsFailure() {
  UntoldSettingsFailure.reset();
  SettingsFailureTold = false;
}

void TellUnsavedSettings() {
  if (!UntoldSettingsFailure) return;
  // The text is taken out and the marks are set before the box opens, so a second call while it is
  // showing finds nothing to tell.
  const std::string text = std::move(*UntoldSettingsFailure);
  UntoldSettingsFailure.reset();
  SettingsFailureTold = true;
  try {
    ShowMessageBox(dtWarning, text);
  } catch (...) {
    // If the box cannot be shown, the text goes to standard error, so the failure is not lost and
    // no exception leaves here.
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

namespace {

std::string SectionKey(const std::string& key, const std::string& section) {
  return key + "\\" + section;
}

}  // namespace

// The lines are input and output at once: their names say what to read, and they come back with
// the stored values. "Width=10" with 25 stored becomes "Width=25"; a name whose value is missing
// or empty is dropped.
void ReadRegistrySectionValues(const std::string& key, const std::string& section,
                               std::vector<std::string>& lines) {
  if (key.empty() || lines.empty()) return;
  const std::string path = SectionKey(key, section);
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    // Without an equals sign find gives npos, and the whole line is the name.
    std::string name = line.substr(0, line.find('='));
    std::string value;
    if (!TryRead(THive::User, path, name, value)) value.clear();
    if (!value.empty()) kept.push_back(name + "=" + value);
  }
  lines.swap(kept);
}

// Unlike the reading side, a store failure is raised here, and the lines before it stay written.
void WriteRegistrySectionValues(const std::string& key, const std::string& section,
                                const std::vector<std::string>& lines) {
  if (key.empty() || lines.empty()) return;
  const std::string path = SectionKey(key, section);
  for (const std::string& line : lines) {
    size_t eq = line.find('=');
    std::string name = line.substr(0, eq);
    // Splits at the first equals sign only: "a=b=c" stores "b=c" under "a". A line without one
    // stores an empty value, which ReadRegistrySectionValues later drops.
    std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    Hive(THive::User).WriteString(path, name, value);
  }
}

std::string ReadRegistryStringEither(const std::string& key, const std::string& valueName,
                                     bool machineFirst) {
  THive first = machineFirst ? THive::Machine : THive::User;
  THive second = machineFirst ? THive::User : THive::Machine;
  std::string value;
  // The second hive is asked only when the first read fails. An empty string stored in the first
  // counts as found, so an empty result does not prove that the value is missing.
  if (TryRead(first, key, valueName, value) || TryRead(second, key, valueName, value)) return value;
  return {};
}
