// The gateway agent of the measurement input unit: its 275 programming parameters (67 for
// each port, then 7 for the unit) converted to and from the unit's byte encodings, and the
// live raw readings of the four inputs on request "UnitMevraGetInputSignals".
#pragma once

#include <array>
#include <string>

#include "installation/units/measurement/TMeasurementInputUnit.h"
#include "installation/entity/TZarnUnitQaldoAgent.h"

class TMeasurementInputQaldoAgent : public TZarnUnitQaldoAgent {
  KEL_CLASS(TMeasurementInputQaldoAgent, TZarnUnitQaldoAgent)
 public:
  using inherited::inherited;
  static constexpr const char* GetInputSignalsVerb = "UnitMevraGetInputSignals";
  static constexpr const char* PoweredHint = "Is unit powered?";
  // Each library parameter holds half of the 256 table values.
  static constexpr int LibraryHalf = 128;

  struct TElementParameters {
    TIntegerQaldoAttribute* Threshold = nullptr;
    TIntegerQaldoAttribute* GroupAddress = nullptr;
    TIntegerQaldoAttribute* Action = nullptr;
    TIntegerQaldoAttribute* Level = nullptr;
    TIntegerQaldoAttribute* Rate = nullptr;
    TIntegerQaldoAttribute* Application = nullptr;
  };
  struct TPortParameters {
    TQaldoAttribute* ScaleFactorA = nullptr;
    TQaldoAttribute* ScaleFactorB = nullptr;
    TQaldoAttribute* DeltaT = nullptr;
    TIntegerQaldoAttribute* InputType = nullptr;
    TIntegerQaldoAttribute* Hysteresis = nullptr;
    TIntegerQaldoAttribute* DeltaV = nullptr;
    TIntegerQaldoAttribute* LibraryIndex = nullptr;
    TIntegerQaldoAttribute* Units = nullptr;
    TIntegerQaldoAttribute* UnitsMultiplier = nullptr;
    TIntegerQaldoAttribute* Network = nullptr;
    TBooleanQaldoAttribute* EnableFilter = nullptr;
    TBooleanQaldoAttribute* Broadcasting = nullptr;
    TBooleanQaldoAttribute* BankSwitch = nullptr;
    TBooleanQaldoAttribute* SingleLoad = nullptr;
    TBooleanQaldoAttribute* DirectLevel = nullptr;
    TBooleanQaldoAttribute* EventMessaging = nullptr;
    TQaldoAttribute* ChannelDescription = nullptr;
    std::array<TElementParameters, TMeasurementInputPort::ElementCount> Elements{};
    TIntArrayQaldoAttribute* LibraryArray1 = nullptr;
    TIntArrayQaldoAttribute* LibraryArray2 = nullptr;
  };

  std::array<TPortParameters, TMeasurementInputUnit::PortCount> Ports{};
  TIntegerQaldoAttribute* MeasurementApplicationID = nullptr;
  TBooleanQaldoAttribute* ClockGenEnable = nullptr;
  TBooleanQaldoAttribute* Burden = nullptr;
  TIntegerQaldoAttribute* BroadcastReloadHighByte = nullptr;
  TIntegerQaldoAttribute* BroadcastReloadLowByte = nullptr;
  TIntegerQaldoAttribute* DirectTimerReload = nullptr;
  TIntegerQaldoAttribute* TriggerGroupAddress = nullptr;

  // The agent's object; an assertion fails for any other class.
  TMeasurementInputUnit* GetMeasurementUnit();
  void CopyGatewayAttributesToEntity() override;
  // Every port parameter but "Network", which the unit keeps as it is.
  void CopyEntityToGatewayAttributes() override;
  // "UnitMevraGetInputSignals" reads the raw inputs and nothing else. A load or save that is
  // not of the database copy takes the event port down while it runs, and up again after it.
  void LoadWith(const TRequestList& requests) override;
  void SaveWith(const TRequestList& requests) override;
  int32_t ParameterReadTimeoutSeconds() override { return 15; }
  // The unit measures its inputs; each port's reading lands in its AmbientInputSignal (-1
  // where the port gave none). Nothing changes when the unit does not measure.
  void ReadInputSignals();

 protected:
  void Initialise() override;

 private:
  template <class Body>
  void WithEventPortDown(const TRequestList& requests, Body body);
  void ReadElement(TMeasurementInputPortElement* element, const TElementParameters& parameters);
  void WriteElement(TMeasurementInputPortElement* element, const TElementParameters& parameters);
  // The changes-only mode of a write to the unit: a parameter goes only when a source changed.
  void TakeChanges(TCustomKeshAttribute* parameter,
                   const std::vector<TCustomKeshAttribute*>& sources);
  int32_t ReadRawValue(int number);
};

// Module start: the agent bound to the measurement unit in the gateway client's agent factory,
// which must exist, and its request verb. The end takes both out again.
void InitialiseMeasurementInputAgents();
void FinaliseMeasurementInputAgents();
