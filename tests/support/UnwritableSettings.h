// Settings that cannot be saved, for a test of how the failure is told: the failure is told
// once a run, so the test starts a run of its own with none told and leaves none behind,
// whatever ran before it in the process or runs after it.
#pragma once

#include "kel_common/Kel_Preferences.h"
#include "support/KeyStoreFolder.h"

class TUnwritableSettings {
 public:
  TUnwritableSettings() { ForgetSettingsFailure(); }
  ~TUnwritableSettings() { ForgetSettingsFailure(); }
  TUnwritableSettings(const TUnwritableSettings&) = delete;
  TUnwritableSettings& operator=(const TUnwritableSettings&) = delete;

 private:
  TUnwritableKeyStore Keys;
};
