// The sensors' agents. The PIR sensor's copies the key commands, the first key's indicator and
// the enable group beside the key-unit parameters; the light-level sensor's its target,
// hysteresis, groups and indicator mode, and reads the live ambient light from a status byte;
// the temperature sensor's its two thresholds as target and margin, groups and economy offset,
// and reads the live temperature from two status bytes.
#pragma once

#include <cstdint>

#include "installation/units/input/TSensorUnits.h"
#include "installation/units/input/TZarnKeyInputQaldoAgent.h"

class TZarnPirSensorInputQaldoAgent : public TCoreKeyInputQaldoAgent {
  KEL_CLASS(TZarnPirSensorInputQaldoAgent, TCoreKeyInputQaldoAgent)
 public:
  using inherited::inherited;
  TIntegerQaldoAttribute* EnableGroupAddress = nullptr;
  TIntegerQaldoAttribute* EnableGroupLogic = nullptr;

  TZarnPirSensorInputUnit* GetPirSensorUnit();
  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;

 protected:
  void Initialise() override;
};

class TLightLevelSensorQaldoAgent : public TZarnInputUnitQaldoAgent {
  KEL_CLASS(TLightLevelSensorQaldoAgent, TZarnInputUnitQaldoAgent)
 public:
  using inherited::inherited;
  static constexpr const char* AmbientLightVerb = "UnitLIGHTSENSORGetAmbientLight";
  // The status byte of the light cell.
  static constexpr uint8_t AmbientLightStatus = 153;
  static constexpr int32_t ReadFailed = -3;

  TIntegerQaldoAttribute* TargetLUX = nullptr;
  TIntegerQaldoAttribute* Hystersis = nullptr;
  TIntegerQaldoAttribute* LevelGroupAddress = nullptr;
  TIntegerQaldoAttribute* OnOffGroupAddress = nullptr;
  TIntegerQaldoAttribute* EnableGroupAddress = nullptr;
  TIntegerQaldoAttribute* LED = nullptr;
  TIntegerQaldoAttribute* IndicatorFunction = nullptr;

  TLightLevelSensorUnit* GetLightLevelUnit();
  void LoadWith(const TRequestList& requests) override;
  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;
  // The light cell's byte in lux; -3 when the unit cannot be asked.
  void ReadAmbientLux();

 protected:
  void Initialise() override;
};

class TTemperatureSensorQaldoAgent : public TZarnInputUnitQaldoAgent {
  KEL_CLASS(TTemperatureSensorQaldoAgent, TZarnInputUnitQaldoAgent)
 public:
  using inherited::inherited;
  static constexpr const char* AmbientTemperatureVerb = "UnitTEMPSENSORGetAmbientTemp";
  // The status bytes of the whole degrees and of their 256ths.
  static constexpr uint8_t WholeDegreesStatus = 14;
  static constexpr uint8_t FractionStatus = 15;
  static constexpr double ReadFailed = -99999;

  TIntegerQaldoAttribute* ControlGroupAddress = nullptr;
  TIntegerQaldoAttribute* EnableGroupAddress = nullptr;
  TIntegerQaldoAttribute* IndicatorIndex = nullptr;
  TIntegerQaldoAttribute* IndicatorFunction = nullptr;
  TIntegerQaldoAttribute* TemperatureHigh = nullptr;
  TIntegerQaldoAttribute* TemperatureLow = nullptr;
  TIntegerQaldoAttribute* OffsetMode = nullptr;
  TIntegerQaldoAttribute* OffsetGroupAddress = nullptr;
  TIntegerQaldoAttribute* TemperatureOffset = nullptr;

  TTemperatureSensorUnit* GetTemperatureUnit();
  void LoadWith(const TRequestList& requests) override;
  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;
  // Whole degrees and 256ths from the unit; -99999 when either cannot be read.
  void ReadAmbientTemperature();

 protected:
  void Initialise() override;
};

// The light cell's byte in lux: 25 x (byte / 52) ^ 2.718, rounded; 0 for 0.
int32_t LightCellToLux(int32_t raw);

// Module start: the sensors bound to their agents and the two live-read verbs. The end takes
// them out.
void InitialiseSensorAgents();
void FinaliseSensorAgents();
