// The 99 model classes of the wireless key units: three families (Octa: 2, 4 or 8 keys;
// Hexa: 2, 4 or 6 keys; Duo: 2 keys), each size with no channel (the family base) or one or
// two dimmer or relay channels, in three firmware tiers, and twelve twins that pair with the
// extended remote. Dimmer and relay variants behave alike in the model: the unit reports
// which its channels are.
#pragma once

#include "installation/units/wireless/Kel_TZarnWirelessInputUnit.h"

#define SORREL_MODEL(Name, Parent, ...) \
  class Name : public Parent {          \
    KEL_CLASS(Name, Parent)             \
   public:                              \
    using inherited::inherited;         \
    __VA_ARGS__                         \
  };

#define SORREL_DUAL \
  int ChannelCount() override { return 2; }
#define SORREL_NO_SCENE_TOGGLE                                 \
  bool SupportsRepeatTransmission() override { return false; } \
  std::string MacroSubsetName() override { return "KAV_NOSCENETOGGLE"; }
#define SORREL_NO_KEY_SETS \
  bool KeySetsEnabled() override { return false; }
#define SORREL_PLUS_REMOTE \
  bool PairsWithPlusRemote() override { return true; }

// The family base of one size; its element name is its own class name in every tier below.
#define SORREL_FAMILY_BASE(Base, Keys, Sets) \
  SORREL_MODEL(                                                                                  \
      Base, TZarnWirelessInputUnit, int KeyCount() override { return Keys; }                    \
      int BlockCount() override { return 8; } int ChannelCount() override { return 1; }         \
      int KeySetCount() override { return Sets; }                                               \
      TWirelessKeySet* KeySetAtKeyOffset(int offset) override { return KeySetAtWindowOffset(offset); } \
      int KeyOffsetOfKeySet(TWirelessKeySet* keySet) override { return WindowOffsetOfKeySet(keySet); } \
      protected : void Initialise() override {                                                   \
        inherited::Initialise();                                                                 \
        SetName(#Base);                                                                          \
      })

// A size with single channels only, in all three tiers.
#define SORREL_SINGLE_SIZE(Base, Keys, Sets)                             \
  SORREL_FAMILY_BASE(Base, Keys, Sets)                                   \
  SORREL_MODEL(Base##SingleDimmer, Base)                                 \
  SORREL_MODEL(Base##SingleRelay, Base)                                  \
  SORREL_MODEL(Base##NoSceneToggle, Base, SORREL_NO_SCENE_TOGGLE)        \
  SORREL_MODEL(Base##SingleDimmerNoSceneToggle, Base##NoSceneToggle)     \
  SORREL_MODEL(Base##SingleRelayNoSceneToggle, Base##NoSceneToggle)      \
  SORREL_MODEL(Base##NoKeySets, Base##NoSceneToggle, SORREL_NO_KEY_SETS) \
  SORREL_MODEL(Base##SingleDimmerNoKeySets, Base##NoKeySets)             \
  SORREL_MODEL(Base##SingleRelayNoKeySets, Base##NoKeySets)

// A size with single and dual channels: each lower dual tier derives from the dual class of
// the tier above.
#define SORREL_DUAL_SIZE(Base, Keys, Sets)                                                   \
  SORREL_SINGLE_SIZE(Base, Keys, Sets)                                                       \
  SORREL_MODEL(Base##DualDimmer, Base, SORREL_DUAL)                                          \
  SORREL_MODEL(Base##DualRelay, Base, SORREL_DUAL)                                           \
  SORREL_MODEL(Base##DualDimmerNoSceneToggle, Base##DualDimmer, SORREL_NO_SCENE_TOGGLE)      \
  SORREL_MODEL(Base##DualRelayNoSceneToggle, Base##DualRelay, SORREL_NO_SCENE_TOGGLE)        \
  SORREL_MODEL(Base##DualDimmerNoKeySets, Base##DualDimmerNoSceneToggle, SORREL_NO_KEY_SETS) \
  SORREL_MODEL(Base##DualRelayNoKeySets, Base##DualRelayNoSceneToggle, SORREL_NO_KEY_SETS)

SORREL_SINGLE_SIZE(TSorrelOcta2Key, 2, 4)
SORREL_DUAL_SIZE(TSorrelOcta4Key, 4, 4)
SORREL_DUAL_SIZE(TSorrelOcta8Key, 8, 2)
SORREL_SINGLE_SIZE(TSorrelHexa2Key, 2, 4)
SORREL_DUAL_SIZE(TSorrelHexa4Key, 4, 4)
SORREL_DUAL_SIZE(TSorrelHexa6Key, 6, 2)
SORREL_SINGLE_SIZE(TSorrelDuo2Key, 2, 4)

SORREL_MODEL(TSorrelHexa2KeySingleDimmerPlusRemote, TSorrelHexa2KeySingleDimmer, SORREL_PLUS_REMOTE)
SORREL_MODEL(TSorrelHexa2KeySingleRelayPlusRemote, TSorrelHexa2KeySingleRelay, SORREL_PLUS_REMOTE)
SORREL_MODEL(TSorrelHexa4KeySingleDimmerPlusRemote, TSorrelHexa4KeySingleDimmer, SORREL_PLUS_REMOTE)
SORREL_MODEL(TSorrelHexa4KeyDualDimmerPlusRemote, TSorrelHexa4KeyDualDimmer, SORREL_PLUS_REMOTE)
SORREL_MODEL(TSorrelHexa4KeySingleRelayPlusRemote, TSorrelHexa4KeySingleRelay, SORREL_PLUS_REMOTE)
SORREL_MODEL(TSorrelHexa4KeyDualRelayPlusRemote, TSorrelHexa4KeyDualRelay, SORREL_PLUS_REMOTE)
SORREL_MODEL(TSorrelHexa6KeySingleDimmerPlusRemote, TSorrelHexa6KeySingleDimmer, SORREL_PLUS_REMOTE)
SORREL_MODEL(TSorrelHexa6KeyDualDimmerPlusRemote, TSorrelHexa6KeyDualDimmer, SORREL_PLUS_REMOTE)
SORREL_MODEL(TSorrelHexa6KeySingleRelayPlusRemote, TSorrelHexa6KeySingleRelay, SORREL_PLUS_REMOTE)
SORREL_MODEL(TSorrelHexa6KeyDualRelayPlusRemote, TSorrelHexa6KeyDualRelay, SORREL_PLUS_REMOTE)
SORREL_MODEL(TSorrelDuo2KeySingleDimmerPlusRemote, TSorrelDuo2KeySingleDimmer, SORREL_PLUS_REMOTE)
SORREL_MODEL(TSorrelDuo2KeySingleRelayPlusRemote, TSorrelDuo2KeySingleRelay, SORREL_PLUS_REMOTE)
