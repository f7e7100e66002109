// The agent of the DIN-rail dimmers and relays: the unit-level values and, as lists of
// blank-separated entries (each written with one blank after it), every channel's and logic
// group's values. "GroupAddress" and "LightLevel" hold twelve channel places and then the
// four logic groups; 255 stands for no group. A read resets the unit to its model's
// channels first, so that every value comes from the unit.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "installation/units/output/TZarnDINRailOutputUnit.h"
#include "installation/entity/TZarnUnitQaldoAgent.h"

class TDinRailOutputQaldoAgent : public TZarnUnitQaldoAgent {
  KEL_CLASS(TDinRailOutputQaldoAgent, TZarnUnitQaldoAgent)
 public:
  using inherited::inherited;
  // The channel places of "GroupAddress" and "LightLevel" before the logic groups.
  static constexpr int ChannelPlaces = 12;
  // A twelve-channel unit has "MaxDimmingLevel" entries for its first four channels only.
  static constexpr int TwelveChannelMaxLevels = 4;

  TBooleanQaldoAttribute* CheckSum = nullptr;
  TBooleanQaldoAttribute* Burden = nullptr;
  TBooleanQaldoAttribute* LocalToggleEnable = nullptr;
  TBooleanQaldoAttribute* ClockGenEnable = nullptr;
  // The three learn flags travel inverted.
  TBooleanQaldoAttribute* LearnMode = nullptr;
  TBooleanQaldoAttribute* LearnAnyApplication = nullptr;
  TBooleanQaldoAttribute* LearnedFlag = nullptr;
  TIntegerQaldoAttribute* AreaGroupAddress = nullptr;
  TIntegerQaldoAttribute* InterLockingChannel = nullptr;
  TQaldoAttribute* RestrikeChannel = nullptr;
  TQaldoAttribute* PowerUpDelay = nullptr;
  TIntegerQaldoAttribute* RestrikeDelay = nullptr;
  TBooleanQaldoAttribute* NetworkPriority = nullptr;
  TQaldoAttribute* LightLevel = nullptr;
  TQaldoAttribute* LogicGA13Associations = nullptr;
  TQaldoAttribute* LogicGA14Associations = nullptr;
  TQaldoAttribute* LogicGA15Associations = nullptr;
  TQaldoAttribute* LogicGA16Associations = nullptr;
  TQaldoAttribute* LogicFunction = nullptr;
  TQaldoAttribute* GroupAddress = nullptr;
  TQaldoAttribute* MinDimmingLevel = nullptr;
  TQaldoAttribute* MaxDimmingLevel = nullptr;
  TQaldoAttribute* LevelStoreEnable = nullptr;
  TQaldoAttribute* LogicLevelStoreEnable = nullptr;

  // The agent's object; an assertion naming TZarnDimmerUnit fails for any other.
  TZarnDimmerUnit* GetDimmerUnit();
  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;
  int32_t ParameterReadTimeoutSeconds() override { return 100; }

 protected:
  void Initialise() override;
  // The channel takes entry place of every per-channel list and entry maxPlace of
  // "MaxDimmingLevel", in the order the unit's hooks expect.
  void ReadChannel(TDimmerChannel* channel, int place, int maxPlace);
  // Appends the channel's values to the per-channel lists, "MaxDimmingLevel" apart.
  void WriteChannel(TDimmerChannel* channel);
  // Appends a filler to the per-channel lists: 255 to "GroupAddress", 0 to the others.
  void WriteFiller(bool groupAndLevelOnly);
  // The logic groups' groups and light levels after the channel places.
  void WriteLogicGroupPlaces(TZarnDimmerUnit* unit);
  // Entry n of the list; def when it is shorter.
  static int32_t Entry(TQaldoAttribute* list, int n, int32_t def = 0);
  static void Append(TQaldoAttribute* list, int32_t value);
  static void Append(TQaldoAttribute* list, const std::string& text);
  // The per-channel lists that follow the channel places, "MaxDimmingLevel" apart.
  std::vector<TQaldoAttribute*> PlacedLists();
  std::array<TQaldoAttribute*, 4> AssociationLists();
};

// Module start: the agent bound to the DIN-rail dimmer and relay models (exact classes) in
// the gateway client's agent factory, which must exist. The end takes the bindings out.
void InitialiseDinRailOutputAgents();
void FinaliseDinRailOutputAgents();
