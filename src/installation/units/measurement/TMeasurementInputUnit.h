// The measurement input unit: four analogue input ports, each with its input range, scale
// factors, scaling library, measurement units, filter and broadcast settings and eight
// threshold elements that act on a group of an application when the input crosses them.
#pragma once

#include <cstdint>
#include <string>

#include "installation/units/input/TZarnInputUnit.h"
#include "keshxml/Kel_TEnumeratedTypeAttribute.h"
#include "keshxml/Kel_TFloatAttribute.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "qaldo/TQaldoObject.h"

class TLevel;
class TMeasurementInputPort;
class TMeasurementInputUnit;
class TZarnApplication;
class TZarnGroup;
class TZarnNetwork;

// One threshold of a port: what is sent to which group when the input crosses it.
class TMeasurementInputPortElement : public TZarnNonPersistantObject {
  KEL_CLASS(TMeasurementInputPortElement, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  static constexpr int32_t HighestAction = 2;

  TIntegerAttribute* Threshold = nullptr;
  TObjectReferenceAttribute* GroupAddress = nullptr;
  // 0, 1 or 2.
  TIntegerAttribute* Action = nullptr;
  TIntegerAttribute* Level = nullptr;
  // In the Trigger Control application: a level of the element's group that stands for Level.
  TObjectReferenceAttribute* ActionSelector = nullptr;
  TIntegerAttribute* Rate = nullptr;
  TObjectReferenceAttribute* Application = nullptr;
  // The port the element belongs to; not owned.
  TMeasurementInputPort* Port = nullptr;

  int32_t GetThreshold() { return Threshold->GetValue(); }
  void SetThreshold(int32_t value) { Threshold->SetValue(value); }
  TZarnGroup* GetGroup();
  void SetGroup(TZarnGroup* group);
  int32_t GetAction() { return Action->GetValue(); }
  void SetAction(int32_t value) { Action->SetValue(value); }
  int32_t GetLevel() { return Level->GetValue(); }
  void SetLevel(int32_t value) { Level->SetValue(value); }
  TLevel* GetActionSelector();
  void SetActionSelector(TLevel* level);
  int32_t GetRate() { return Rate->GetValue(); }
  void SetRate(int32_t value) { Rate->SetValue(value); }
  TZarnApplication* GetApplication();
  void SetApplication(TZarnApplication* application);
  bool IsTriggerControl();

 protected:
  void Initialise() override;

 private:
  // The group follows the application by number; none without an application.
  void ApplicationChanged();
};

class TMeasurementInputPortElementCollection : public TKelCollection {
  KEL_CLASS(TMeasurementInputPortElementCollection, TKelCollection)
 public:
  using inherited::inherited;
  TKeshObject* AddNew() override;
  TKeshObject* AddNewForElement(const std::string&) override { return AddNew(); }
  TMeasurementInputPortElement* ElementAt(int index) {
    return dynamic_cast<TMeasurementInputPortElement*>(GetItem(index));
  }
};

class TMeasurementInputPort : public TZarnNonPersistantObject {
  KEL_CLASS(TMeasurementInputPort, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  static constexpr int ElementCount = 8;
  // What AmbientInputSignal holds when the raw reading gave nothing.
  static constexpr int32_t NoSignal = -1;

  TFloatAttribute* ScaleFactorA = nullptr;
  TFloatAttribute* ScaleFactorB = nullptr;
  // Seconds.
  TIntegerAttribute* DeltaT = nullptr;
  // An ordinal of TInputTypeRange.
  TIntegerAttribute* InputType = nullptr;
  // Percent, 0 to 100.
  TFloatAttribute* Hysteresis = nullptr;
  TFloatAttribute* DeltaV = nullptr;
  TIntegerAttribute* LibraryIndex = nullptr;
  // An ordinal of TMeasurementUnitKind.
  TIntegerAttribute* Units = nullptr;
  // A signed byte.
  TIntegerAttribute* UnitsMultiplier = nullptr;
  TObjectReferenceAttribute* Network = nullptr;
  TBooleanAttribute* EnableFilter = nullptr;
  TBooleanAttribute* Broadcasting = nullptr;
  TBooleanAttribute* BankSwitch = nullptr;
  TBooleanAttribute* SingleLoad = nullptr;
  TBooleanAttribute* DirectLevel = nullptr;
  TBooleanAttribute* EventMessaging = nullptr;
  TQaldoAttribute* ChannelDescription = nullptr;
  // The scaling table's 256 byte values as blank-separated text.
  TQaldoAttribute* LibraryArray1 = nullptr;
  TMeasurementInputPortElementCollection* MevraPortElements = nullptr;
  TIntegerQaldoAttribute* AmbientInputSignal = nullptr;
  // The unit the port belongs to; not owned.
  TMeasurementInputUnit* Unit = nullptr;

  double GetScaleFactorA() { return ScaleFactorA->GetValue(); }
  void SetScaleFactorA(double value) { ScaleFactorA->SetValue(value); }
  double GetScaleFactorB() { return ScaleFactorB->GetValue(); }
  void SetScaleFactorB(double value) { ScaleFactorB->SetValue(value); }
  int32_t GetDeltaT() { return DeltaT->GetValue(); }
  void SetDeltaT(int32_t value) { DeltaT->SetValue(value); }
  int32_t GetInputType() { return InputType->GetValue(); }
  void SetInputType(int32_t value) { InputType->SetValue(value); }
  double GetHysteresis() { return Hysteresis->GetValue(); }
  void SetHysteresis(double value) { Hysteresis->SetValue(value); }
  double GetDeltaV() { return DeltaV->GetValue(); }
  void SetDeltaV(double value) { DeltaV->SetValue(value); }
  int32_t GetLibraryIndex() { return LibraryIndex->GetValue(); }
  void SetLibraryIndex(int32_t value) { LibraryIndex->SetValue(value); }
  int32_t GetUnits() { return Units->GetValue(); }
  void SetUnits(int32_t value) { Units->SetValue(value); }
  int32_t GetUnitsMultiplier() { return UnitsMultiplier->GetValue(); }
  void SetUnitsMultiplier(int32_t value) { UnitsMultiplier->SetValue(value); }
  TZarnNetwork* GetNetwork();
  void SetNetwork(TZarnNetwork* network);
  std::string GetChannelDescription() { return ChannelDescription->GetAsString(); }
  void SetChannelDescription(const std::string& text) { ChannelDescription->SetAsString(text); }
  std::string GetLibraryArray() { return LibraryArray1->GetAsString(); }
  void SetLibraryArray(const std::string& text) { LibraryArray1->SetAsString(text); }
  int32_t GetAmbientInputSignal() { return AmbientInputSignal->GetValue(); }
  void SetAmbientInputSignal(int32_t value) { AmbientInputSignal->SetValue(value); }
  TMeasurementInputPortElement* Element(int index);
  // Tops the elements up to eight; never removes one.
  void EnsureElements();
  void AfterLoad() override;

 protected:
  void Initialise() override;
};

class TMeasurementInputPortCollection : public TKelCollection {
  KEL_CLASS(TMeasurementInputPortCollection, TKelCollection)
 public:
  using inherited::inherited;
  TKeshObject* AddNew() override;
  TKeshObject* AddNewForElement(const std::string&) override { return AddNew(); }
  TMeasurementInputPort* PortAt(int index) {
    return dynamic_cast<TMeasurementInputPort*>(GetItem(index));
  }
};

class TMeasurementInputUnit : public TZarnInputUnit {
  KEL_CLASS(TMeasurementInputUnit, TZarnInputUnit)
 public:
  using inherited::inherited;
  static constexpr int PortCount = 4;

  // Kept with the model only; never exchanged with the unit.
  TIntegerAttribute* ResetHardware = nullptr;
  TIntegerAttribute* RunHaltFlag = nullptr;
  TIntegerAttribute* FirmWareVersionNumber = nullptr;
  TIntegerAttribute* LastReadings = nullptr;
  TIntegerAttribute* CalibrationRequest = nullptr;
  TMeasurementInputPortCollection* MevraPorts = nullptr;
  TIntegerAttribute* MeasurementApplicationID = nullptr;
  TBooleanAttribute* ClockEnabled = nullptr;
  TBooleanAttribute* BurdenEnabled = nullptr;
  // Seconds; the unit holds tenths.
  TIntegerAttribute* BroadcastMinimumInterval = nullptr;
  TIntegerAttribute* DirectLevelSampleRate = nullptr;
  TObjectReferenceAttribute* TriggerGroup = nullptr;

  TMeasurementInputPort* Port(int index);
  // Tops the ports up to four and each port's elements up to eight; never removes one.
  void EnsurePorts();
  int32_t GetMeasurementApplicationID() { return MeasurementApplicationID->GetValue(); }
  void SetMeasurementApplicationID(int32_t value) { MeasurementApplicationID->SetValue(value); }
  bool GetClockEnabled() { return ClockEnabled->GetValue(); }
  void SetClockEnabled(bool value) { ClockEnabled->SetValue(value); }
  bool GetBurdenEnabled() { return BurdenEnabled->GetValue(); }
  void SetBurdenEnabled(bool value) { BurdenEnabled->SetValue(value); }
  int32_t GetBroadcastMinimumInterval() { return BroadcastMinimumInterval->GetValue(); }
  void SetBroadcastMinimumInterval(int32_t value) { BroadcastMinimumInterval->SetValue(value); }
  int32_t GetDirectLevelSampleRate() { return DirectLevelSampleRate->GetValue(); }
  void SetDirectLevelSampleRate(int32_t value) { DirectLevelSampleRate->SetValue(value); }
  TZarnGroup* GetTriggerGroup();
  void SetTriggerGroup(TZarnGroup* group);
  void AfterLoad() override;

 protected:
  void Initialise() override;
};

// The measurement units of a port. The unit's parameters carry a code: 0 to 39 the ordinal,
// 254 "no units", 255 "custom".
enum TMeasurementUnitKind : uint8_t {
  utgCelsius,
  utgAmps,
  utgAngleDegrees,
  utgCoulombs,
  utgZeroFalse,
  utgFarads,
  utgHenrys,
  utgHertz,
  utgJoules,
  utgKatal,
  utgKgPerCubicMtr,
  utgKilograms,
  utgLitres,
  utgLitresPerHour,
  utgLitresPerMin,
  utgLitresPerSec,
  utgLux,
  utgMetres,
  utgMetresPerMin,
  utgMetresPerSec,
  utgMetresPerSecSq,
  utgMole,
  utgNewtonMetre,
  utgNewtons,
  utgOhms,
  utgPascals,
  utgPercent,
  utgDecibels,
  utgPPM,
  utgRPM,
  utgSeconds,
  utgMinutes,
  utgHours,
  utgSieverts,
  utgSteradian,
  utgTesla,
  utgVolts,
  utgWattHours,
  utgWatts,
  utgWebers,
  utgNONE,
  utgCUSTOM
};
extern const TEnumTypeInfo TMeasurementUnitKindInfo;
// The code of an ordinal; an ordinal outside the type gives the code of "no units".
int32_t MeasurementUnitKindToCode(int32_t ordinal);
// The ordinal of a code; a code that stands for nothing gives "no units".
int32_t MeasurementUnitCodeToKind(int32_t code);

// Module start: the display texts of the measurement units, then the unit under its type
// code for every firmware version in the unit-type factory (made first when missing). The
// end takes the registration out again.
void InitialiseMeasurementInputUnits();
void FinaliseMeasurementInputUnits();
