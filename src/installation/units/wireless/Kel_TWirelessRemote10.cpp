/*
 * Maps the key positions of the ten-key remotes to codes, and adds both models to the unit-type
 * factory or takes them out again.
 */
#include "installation/units/wireless/Kel_TWirelessRemote10.h"

#include <array>

#include "installation/units/wireless/WirelessCatalogModules.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/units/UnitRegistrations.h"
#include "kel_common/Kel_Exception.h"
#include "qaldo/QaldoUnitCodes.h"

namespace {

// Indexed by position: 0 gives code 4 and 5 gives 12. Each code from 0 to 15 appears once.
constexpr std::array<int, 16> KeyCodes = {4, 3, 2, 1, 0, 12, 11, 10, 9, 8, 7, 6, 5, 15, 14, 13};

}  // namespace

int TWirelessRemote10::KeyCodeAt(int position) {
  KEL_ASSERT(position >= 0 && position < static_cast<int>(KeyCodes.size()),
             "Remote key position out of range");
  return KeyCodes[static_cast<size_t>(position)];
}

void InitialiseWirelessRemotes() {
  // The factory must exist before the registrations below use it.
  EnsureUnitTypeFactory();
  UnitTypeFactory()->RegisterUnitType<TWirelessRemote10>(UnitCodes::RemoteTenKey, "0", "9");
  UnitTypeFactory()->RegisterUnitType<TWirelessRemote10Plus>(UnitCodes::RemoteTenKeyPlus, "0", "9");
}

void FinaliseWirelessRemotes() {
  // Goes by ancestry, so the registration of any other remote class goes too.
  FreeRegistrationsWhere(UnitTypeFactory(), [](TUnitTypeRegistration* registration) {
    return registration->UnitClass->InheritsFrom(TZarnRemoteControl::StaticClass());
  });
}
