/*
 * Enters the wireless key unit models in the unit-type factory, each class under a unit code and a
 * range of firmware versions. RegisterBlock walks a list of classes and an array of codes in step,
 * so the two must agree in order as well as in length. The same codes are entered once per
 * firmware tier, which lets one code stand for different classes. Each start has an end that
 * removes its registrations through FreeBlocks, by code and whatever the tier.
 */
#include "installation/units/wireless/TSorrelModels.h"

#include <array>
#include <string>

#include "installation/units/wireless/WirelessInputModules.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/units/UnitRegistrations.h"
#include "qaldo/QaldoUnitCodes.h"

namespace {

// The ranges adjoin without overlapping: 1.4.49 is followed by 1.4.50 and 1.4.91 by 1.4.92, so a
// changed bound needs its neighbour changed too.
constexpr const char* NoKeySetsFirst = "0.8.0";
constexpr const char* NoKeySetsLast = "1.4.49";
constexpr const char* NoSceneToggleFirst = "1.4.50";
constexpr const char* NoSceneToggleLast = "1.4.91";
constexpr const char* FullFirst = "1.4.92";
constexpr const char* FullLast = "9";

// One block of registrations: the classes in the order of their codes.
template <class... T, size_t N>
void RegisterBlock(const std::array<const char*, N>& codes, const char* first, const char* last) {
  // N comes from the array while the caller writes out the classes, so a missing class stops the
  // build; two swapped classes would still compile and land under each other's codes.
  static_assert(sizeof...(T) == N, "one class per code");
  // The comma fold runs from left to right, so the first class gets codes[0]; in an Octa block
  // codes[3] goes to the 4-key dual dimmer.
  size_t i = 0;
  (UnitTypeFactory()->RegisterUnitType<T>(codes[i++], first, last), ...);
}

template <size_t N>
void FreeBlocks(const std::array<const char*, N>& codes) {
  FreeRegistrationsWhere(UnitTypeFactory(), [&codes](TUnitTypeRegistration* registration) {
    // The class test spares a registration of another kind of unit under the same code.
    if (!registration->UnitClass->InheritsFrom(TZarnWirelessInputUnit::StaticClass())) return false;
    for (const char* code : codes)
      if (registration->TypeName == code) return true;
    return false;
  });
}

}  // namespace

// The ten channel classes of a family of sizes 2, Mid and Big in one tier, in code order.
#define SORREL_CHANNEL_CLASSES(Family, Mid, Big, Tier)                                        \
  TSorrel##Family##2KeySingleDimmer##Tier, TSorrel##Family##2KeySingleRelay##Tier,            \
      TSorrel##Family##Mid##KeySingleDimmer##Tier, TSorrel##Family##Mid##KeyDualDimmer##Tier, \
      TSorrel##Family##Mid##KeySingleRelay##Tier, TSorrel##Family##Mid##KeyDualRelay##Tier,   \
      TSorrel##Family##Big##KeySingleDimmer##Tier, TSorrel##Family##Big##KeyDualDimmer##Tier, \
      TSorrel##Family##Big##KeySingleRelay##Tier, TSorrel##Family##Big##KeyDualRelay##Tier

void InitialiseSorrelOctaModels() {
  EnsureUnitTypeFactory();
  RegisterBlock<SORREL_CHANNEL_CLASSES(Octa, 4, 8, NoKeySets)>(UnitCodes::SorrelOctaCodes,
                                                               NoKeySetsFirst, NoKeySetsLast);
  RegisterBlock<SORREL_CHANNEL_CLASSES(Octa, 4, 8, NoSceneToggle)>(
      UnitCodes::SorrelOctaCodes, NoSceneToggleFirst, NoSceneToggleLast);
  // The empty last argument pastes nothing, which names the classes of the full tier, such as
  // TSorrelOcta4KeyDualRelay.
  RegisterBlock<SORREL_CHANNEL_CLASSES(Octa, 4, 8, )>(UnitCodes::SorrelOctaCodes, FullFirst,
                                                      FullLast);
}

void FinaliseSorrelOctaModels() { FreeBlocks(UnitCodes::SorrelOctaCodes); }

void InitialiseSorrelHexaModels() {
  EnsureUnitTypeFactory();
  RegisterBlock<SORREL_CHANNEL_CLASSES(Hexa, 4, 6, NoKeySets)>(UnitCodes::SorrelHexaCodes,
                                                               NoKeySetsFirst, NoKeySetsLast);
  RegisterBlock<SORREL_CHANNEL_CLASSES(Hexa, 4, 6, NoSceneToggle)>(
      UnitCodes::SorrelHexaCodes, NoSceneToggleFirst, NoSceneToggleLast);
  RegisterBlock<SORREL_CHANNEL_CLASSES(Hexa, 4, 6, )>(UnitCodes::SorrelHexaCodes, FullFirst,
                                                      FullLast);
}

void FinaliseSorrelHexaModels() { FreeBlocks(UnitCodes::SorrelHexaCodes); }

void InitialiseSorrelDuoModels() {
  EnsureUnitTypeFactory();
  // With 2 keys there is no dual-channel class, so each tier has just these two and the ten-class
  // macro does not fit.
  RegisterBlock<TSorrelDuo2KeySingleDimmerNoKeySets, TSorrelDuo2KeySingleRelayNoKeySets>(
      UnitCodes::SorrelDuoCodes, NoKeySetsFirst, NoKeySetsLast);
  RegisterBlock<TSorrelDuo2KeySingleDimmerNoSceneToggle, TSorrelDuo2KeySingleRelayNoSceneToggle>(
      UnitCodes::SorrelDuoCodes, NoSceneToggleFirst, NoSceneToggleLast);
  RegisterBlock<TSorrelDuo2KeySingleDimmer, TSorrelDuo2KeySingleRelay>(UnitCodes::SorrelDuoCodes,
                                                                       FullFirst, FullLast);
}

void FinaliseSorrelDuoModels() { FreeBlocks(UnitCodes::SorrelDuoCodes); }

void InitialiseSorrelHexaPlusRemoteModels() {
  EnsureUnitTypeFactory();
  // The twins derive from full-tier classes only, so there is one block and no entry for firmware
  // before 1.4.92.
  RegisterBlock<SORREL_CHANNEL_CLASSES(Hexa, 4, 6, PlusRemote)>(
      UnitCodes::SorrelHexaPlusRemoteCodes, FullFirst, FullLast);
}

void FinaliseSorrelHexaPlusRemoteModels() { FreeBlocks(UnitCodes::SorrelHexaPlusRemoteCodes); }

void InitialiseSorrelDuoPlusRemoteModels() {
  EnsureUnitTypeFactory();
  RegisterBlock<TSorrelDuo2KeySingleDimmerPlusRemote, TSorrelDuo2KeySingleRelayPlusRemote>(
      UnitCodes::SorrelDuoPlusRemoteCodes, FullFirst, FullLast);
}

void FinaliseSorrelDuoPlusRemoteModels() { FreeBlocks(UnitCodes::SorrelDuoPlusRemoteCodes); }
