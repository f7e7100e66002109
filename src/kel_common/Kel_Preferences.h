// Typed user settings, declared by the modules that own them at start-up, gathered in the one
// preference manager and kept as string values named after the items under the
// application's key of the user or machine hive, each hive falling back to the other.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_TObjectManager.h"

KEL_EXCEPTION(EKelPreferenceError, Exception)

class TKelPreference : public TObject {
  KEL_CLASS(TKelPreference, TObject)
 public:
  TKelPreference() = default;
  explicit TKelPreference(std::string description) : Description(std::move(description)) {}

  // The user-facing name; the value name too when ValueName is not set.
  std::string Description;
  // Stored under the machine hive.
  bool MachineWide = false;
  // Loaded, but never written by SaveToRegistry.
  bool DoNotSave = false;

  std::string ValueName() const { return FValueName.empty() ? Description : FValueName; }
  void SetValueName(std::string name) { FValueName = std::move(name); }

  virtual void Initialise() {}
  virtual void Finalise() {}
  virtual std::string GetRegistryString() const;
  virtual std::string GetDefaultRegistryString() const { return GetRegistryString(); }
  virtual void LoadFromRegistryString(const std::string& text);

  void AfterConstruction() override;
  void BeforeDestruction() override { Finalise(); }

 private:
  std::string FValueName;
};

class TBooleanPreference : public TKelPreference {
  KEL_CLASS(TBooleanPreference, TKelPreference)
 public:
  TBooleanPreference() = default;
  TBooleanPreference(std::string description, bool defaultValue)
      : TKelPreference(std::move(description)), DefaultValue(defaultValue) {}

  bool DefaultValue = false;
  bool Value = false;

  std::string GetRegistryString() const override;
  std::string GetDefaultRegistryString() const override;
  // Only "True", as written, reads as true.
  void LoadFromRegistryString(const std::string& text) override;
};

class TStringPreference : public TKelPreference {
  KEL_CLASS(TStringPreference, TKelPreference)
 public:
  TStringPreference() = default;
  TStringPreference(std::string description, const std::string& value)
      : TKelPreference(std::move(description)) {
    SetValue(value);
  }

  const std::string& Value() const { return FValue; }
  // Blanks and control characters around the text are dropped.
  void SetValue(const std::string& text);

  std::string GetRegistryString() const override { return FValue; }
  void LoadFromRegistryString(const std::string& text) override { FValue = text; }

 private:
  std::string FValue;
};

class TIntegerPreference : public TKelPreference {
  KEL_CLASS(TIntegerPreference, TKelPreference)
 public:
  TIntegerPreference() = default;
  TIntegerPreference(std::string description, int32_t value, int32_t minimum, int32_t maximum)
      : TKelPreference(std::move(description)), Minimum(minimum), Maximum(maximum), Value(value) {}

  // For editors of the setting; loading does not hold the value to them.
  int32_t Minimum = 0;
  int32_t Maximum = 0;
  int32_t Value = 0;

  std::string GetRegistryString() const override { return std::to_string(Value); }
  // Read leniently: "12ab3" is 123.
  void LoadFromRegistryString(const std::string& text) override;
};

class TPreferenceManager : public TTypedObjectManager<TKelPreference> {
  KEL_CLASS(TPreferenceManager, TTypedObjectManager<TKelPreference>)
 public:
  // The key of both hives, as "\Software\Quarvelco\Olva\Preferences".
  std::string ApplicationKey;

  void LoadFromRegistry();
  void SaveToRegistry();
};

// The one preference manager; nullptr outside the module's life.
TPreferenceManager* PreferenceManager();

// Module start and end of Kel_Preferences.
void InitialiseKelPreferences();
void FinaliseKelPreferences();

// The one step through which settings are written when a window closes or a window, form or
// page goes (preferences, bounds, column widths, recent files): a full disk or a folder of
// another user must cost the settings, never the program. The write never raises, as it may
// run in a destructor; false when it failed. A failure is told once in the run, in words, and
// not from inside the write's caller, which may be half freed: a posted message tells it when
// the message loop comes round, and TellUnsavedSettings when the program ends before that.
bool SaveSettings(const std::function<void()>& write);
// Tells a failure of SaveSettings not told yet; never raises.
void TellUnsavedSettings();
// Forgets the failure told in the run, or waiting to be told: the next one is told again, as in
// a new run (the module's end does it; a program run again in one process, as a test runs it).
void ForgetSettingsFailure();

// Each line name=value gets the string of value name under key\section of the user hive; a
// line whose value is missing or empty is removed.
void ReadRegistrySectionValues(const std::string& key, const std::string& section,
                               std::vector<std::string>& lines);
// Each line name=value is written as string value name under key\section of the user hive.
void WriteRegistrySectionValues(const std::string& key, const std::string& section,
                                const std::vector<std::string>& lines);
// The string from one hive or, when absent there, from the other; empty when in neither.
std::string ReadRegistryStringEither(const std::string& key, const std::string& valueName,
                                     bool machineFirst);
