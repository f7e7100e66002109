#include "TobrinPreferences.h"

#include "kel_common/Kel_Preferences.h"
#include "qaldo/TLanguageTag.h"

namespace {

// Language identifiers fit a byte on the bus.
constexpr int32_t HighestLanguageIdentifier = 255;

}  // namespace

void RegisterTobrinPreferences() {
  TPreferenceManager* preferences = PreferenceManager();
  if (!preferences) return;
  for (int number = 1; number <= PreferredLanguageCount; ++number)
    preferences->Add(New<TIntegerPreference>(DefaultLanguagePreferenceName(number), 0, 0,
                                             HighestLanguageIdentifier));
}
