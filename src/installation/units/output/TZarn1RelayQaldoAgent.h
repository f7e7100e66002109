// The agent of the first-generation output units. Per-channel values travel as lists of
// blank-separated entries, each written with one blank after it; "GroupAddress" holds the six
// logic groups and then 255 up to sixteen entries, and "LightLevel" the unit's one level seven
// times. A read rebuilds the unit's channels and logic groups first.
#pragma once

#include <string>
#include <vector>

#include "installation/units/output/TZarn1RelayUnit.h"
#include "installation/entity/TZarnUnitQaldoAgent.h"

class TZarn1RelayQaldoAgent : public TZarnUnitQaldoAgent {
  KEL_CLASS(TZarn1RelayQaldoAgent, TZarnUnitQaldoAgent)
 public:
  using inherited::inherited;
  static constexpr int GroupAddressEntries = 16;
  static constexpr int LightLevelCopies = 7;

  TBooleanQaldoAttribute* EEPROMCheckSumActive = nullptr;
  TBooleanQaldoAttribute* RestoreToPreviousLevel = nullptr;
  TBooleanQaldoAttribute* InputUnitsReissueLevel = nullptr;
  // Text: a unit without area group writes "0xFF".
  TQaldoAttribute* AreaGroupAddress = nullptr;
  TQaldoAttribute* LightLevel = nullptr;
  std::vector<TQaldoAttribute*>
      LogicAssociations;  // "LogicGA0Associations" .. "LogicGA5Associations"
  TQaldoAttribute* LogicFunctionAndPowerUpDelay = nullptr;
  TQaldoAttribute* GroupAddress = nullptr;
  TQaldoAttribute* MinLevelTurnOn = nullptr;

  // The agent's object; an assertion fails for any other class.
  TZarn1RelayUnit* GetRelayUnit();
  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;
  int32_t ParameterReadTimeoutSeconds() override { return 100; }

 protected:
  void Initialise() override;

 private:
  // The ten lists, emptied before a write.
  std::vector<TQaldoAttribute*> Lists();
};

// Module start: the agent bound to the five models in the gateway client's agent factory,
// which must exist. The end takes the bindings out.
void InitialiseFirstGenerationOutputAgents();
void FinaliseFirstGenerationOutputAgents();
