// The multisensor's agent. Beside what the switch-range agent copies it copies the occupancy
// flags as bit masks over the keys, the bank switches as lists over the blocks, the light-level
// target and margin as lux codes of the firmware's scale, the infrared bank and keys, the
// corridor link, the broadcast, the potentiometers and the power-up states; and it reads the
// live ambient light and the potentiometer positions from the unit.
#pragma once

#include <cstdint>
#include <string>

#include "installation/units/input/TTevKeyInputQaldoAgent.h"
#include "installation/units/input/TZarnMultisensorUnit.h"

class TZarnMultisensorQaldoAgent : public TZarnTevInputQaldoAgent {
  KEL_CLASS(TZarnMultisensorQaldoAgent, TZarnTevInputQaldoAgent)
 public:
  using inherited::inherited;
  using inherited::ReadLiveValue;
  // Served, but entered in no verb list: a view of live values would send them.
  static constexpr const char* AmbientLightVerb = "UnitMULTISENSORGetAmbientLight";
  static constexpr const char* PotentiometersVerb = "UnitMULTISENSORGetPotentiometerAB";
  // Live readings: -3 when the unit could not be asked.
  static constexpr int32_t ReadFailed = -3;

  TIntegerQaldoAttribute* PIRLightMovement = nullptr;
  TIntegerQaldoAttribute* PIRDarkMovement = nullptr;
  TIntegerQaldoAttribute* PIRDark = nullptr;
  TBooleanQaldoAttribute* DisableIR = nullptr;
  TIntegerQaldoAttribute* IRBankKeyOffset = nullptr;
  TIntegerQaldoAttribute* CorridorLinkOfficeBlock = nullptr;
  TIntegerQaldoAttribute* CorridorLinkBlock = nullptr;
  TBooleanQaldoAttribute* CorridorLinkActive = nullptr;
  TIntegerQaldoAttribute* BroadcastBlock = nullptr;
  TIntegerQaldoAttribute* BroadcastActive = nullptr;
  TIntegerQaldoAttribute* IndicatorControl = nullptr;
  TIntegerQaldoAttribute* PECTargetLux = nullptr;
  TIntegerQaldoAttribute* PECMarginLux = nullptr;
  TIntegerQaldoAttribute* PECScaleFactor = nullptr;
  TBooleanArrayQaldoAttribute* BlockGroupLogic = nullptr;
  TBooleanArrayQaldoAttribute* BlockBankSwitchActive = nullptr;
  TIntegerQaldoAttribute* PIREnablerGroup = nullptr;
  TIntegerQaldoAttribute* PECEnablerGroup = nullptr;
  TIntegerQaldoAttribute* SingleJoinEnablerGroup = nullptr;
  TIntegerQaldoAttribute* DualJoinEnablerGroup = nullptr;
  TIntegerQaldoAttribute* CorridorLinkEnablerGroup = nullptr;
  TIntegerQaldoAttribute* SingleJoinEnablerControlGroup = nullptr;
  TIntegerQaldoAttribute* DualJoinEnablerControlGroup = nullptr;
  TIntegerQaldoAttribute* PECFunctionBlock = nullptr;
  TBooleanQaldoAttribute* PECFunctionActive = nullptr;
  TIntegerQaldoAttribute* PECFunctionIRKey = nullptr;
  TBooleanQaldoAttribute* PECFunctionIRActive = nullptr;
  TIntegerQaldoAttribute* PIRFunctionIRKey = nullptr;
  TBooleanQaldoAttribute* PIRFunctionIRActive = nullptr;
  TBooleanQaldoAttribute* PECLevelStore = nullptr;
  TBooleanQaldoAttribute* PIRLevelStore = nullptr;
  TBooleanQaldoAttribute* PECEnablerGroupLogic = nullptr;
  TBooleanQaldoAttribute* PIREnablerGroupLogic = nullptr;
  TIntegerQaldoAttribute* PECCalibrationFactor = nullptr;
  TBooleanQaldoAttribute* PECCalibrationNegative = nullptr;
  TIntegerQaldoAttribute* PotentiometerAFunction = nullptr;
  TIntegerQaldoAttribute* PotentiometerBFunction = nullptr;
  TIntegerQaldoAttribute* PotentiometerATimerBlock = nullptr;
  TIntegerQaldoAttribute* PotentiometerBTimerBlock = nullptr;

  TZarnMultisensorUnit* GetMultisensorUnit();
  void LoadWith(const TRequestList& requests) override;
  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;
  // A parameter sync, then the live "LightLevel" as the unit reports it; -3 when either fails.
  void ReadAmbientLight();
  // The two potentiometer positions after a parameter sync whose failure does not matter.
  void ReadPotentiometers();
  // "get" of the unit's live value: the reply as an integer, def when it is none. A failure of
  // the command passes to the caller.
  int32_t ReadLiveValue(const std::string& name, int32_t def, uint32_t timeOut);

 protected:
  void Initialise() override;

 private:
  void ReadLightLevelTarget(TZarnMultisensorUnit* unit);
  void WriteLightLevelTarget(TZarnMultisensorUnit* unit);
  void ReadOccupancy(TZarnMultisensorUnit* unit);
  void WriteOccupancy(TZarnMultisensorUnit* unit);
  void ReadPowerUpStates(TZarnMultisensorUnit* unit);
  void WritePowerUpStates(TZarnMultisensorUnit* unit);
  int32_t LiveValueOrFailed(const std::string& name);
};

// Module start: the model bound to its agent; the end takes the binding out.
void InitialiseMultisensorAgents();
void FinaliseMultisensorAgents();
