// The agents of the input unit chain, each on the one before: the three learn flags of every
// learn-capable unit (stored inverted in the unit), the area group and status report
// interval of every input unit, the blocks, timings, light levels and timers of every key
// unit with blocks, and the per-key commands and indicators of the classic key units. A
// parameter a model does not have is made inactive, so the unit's own value stays.
#pragma once

#include <cstdint>
#include <string>

#include "installation/units/input/Kel_TCoreKeyInputUnit.h"
#include "installation/units/input/TZarnKeyInputUnit.h"
#include "installation/entity/TZarnUnitQaldoAgent.h"

class TZarnLearnUnitQaldoAgent : public TZarnUnitQaldoAgent {
  KEL_CLASS(TZarnLearnUnitQaldoAgent, TZarnUnitQaldoAgent)
 public:
  using inherited::inherited;
  static constexpr const char* LearnedFlagVerb = "ParameterLearnedFlag";
  TBooleanQaldoAttribute* LearnAnyApp = nullptr;
  TBooleanQaldoAttribute* LearnMode = nullptr;
  TBooleanQaldoAttribute* LearnedFlag = nullptr;

  TZarnLearnUnit* GetLearnUnit();
  void LoadWith(const TRequestList& requests) override;
  // The unit's LearnedFlag alone, live; a session of its own when none is open.
  void ReadLearnedFlag();
  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;

 protected:
  void Initialise() override;
};

class TZarnInputUnitQaldoAgent : public TZarnLearnUnitQaldoAgent {
  KEL_CLASS(TZarnInputUnitQaldoAgent, TZarnLearnUnitQaldoAgent)
 public:
  using inherited::inherited;
  TQaldoAttribute* AreaGroupAddress = nullptr;
  TIntegerQaldoAttribute* StatusReportInterval = nullptr;

  TZarnInputUnit* GetInputUnit();
  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;

 protected:
  void Initialise() override;
};

class TCoreKeyInputQaldoAgent : public TZarnInputUnitQaldoAgent {
  KEL_CLASS(TCoreKeyInputQaldoAgent, TZarnInputUnitQaldoAgent)
 public:
  using inherited::inherited;
  TQaldoAttribute* GroupAddress = nullptr;
  TIntegerQaldoAttribute* DebounceTime = nullptr;
  // A text, so that a unit without the parameter is told from one that sends 0.
  TQaldoAttribute* IndicatorBrightness = nullptr;
  TIntegerQaldoAttribute* LongPressTime = nullptr;
  TBooleanQaldoAttribute* EEPROMLevelStore = nullptr;
  TQaldoAttribute* RampRate = nullptr;
  TIntegerQaldoAttribute* InfraRedBank = nullptr;
  TQaldoAttribute* JPCommand = nullptr;
  TQaldoAttribute* SRCommand = nullptr;
  TQaldoAttribute* LPCommand = nullptr;
  TQaldoAttribute* LRCommand = nullptr;
  TIntArrayQaldoAttribute* BlockAllocation = nullptr;
  TIntArrayQaldoAttribute* IndicatorBlockAssignment = nullptr;
  TIntArrayQaldoAttribute* IndicatorFunction = nullptr;
  TIntegerQaldoAttribute* LightIndex = nullptr;
  TIntArrayQaldoAttribute* LightLevel = nullptr;
  TQaldoAttribute* LightLevelStore1 = nullptr;
  TQaldoAttribute* LightLevelStore2 = nullptr;
  TQaldoAttribute* TimerHighByte = nullptr;
  TQaldoAttribute* TimerLowByte = nullptr;
  TQaldoAttribute* TimerExpiryCommand = nullptr;

  TCoreKeyInputUnit* GetCoreKeyUnit();
  int32_t ParameterReadTimeoutSeconds() override { return 9; }
  // A write (not to the database, nor an alignment) sends the light level table once more.
  void SaveWith(const TRequestList& requests) override;
  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;
  virtual void CopyBlockApplicationsToUnit() {}

 protected:
  void Initialise() override;
  // Key i's four press stages from the stage lists, then the function they make.
  void ReadKeyStages(TInputKey* key, int i);
  // Each key's blocks from its allocation bits, and its primary group from them.
  void ReadBlockAllocation(TCoreKeyInputUnit* unit);
  // Every key's stages, each key telling its change after.
  void ReadKeyCommands(TCoreKeyInputUnit* unit);
  // The four stage lists, one item per key.
  void WriteKeyCommands(TCoreKeyInputUnit* unit);
  // The block number key i's indicator follows, from its assignment byte.
  int32_t ReadIndicatorBlockNumber(int i);
  // The infrared bank by the key units' code table, for a model that has one.
  virtual void ReadInfraredBank(TCoreKeyInputUnit* unit);

 private:
  void ReadIndicatorBrightness(TCoreKeyInputUnit* unit);
  void ReadBlocks(TCoreKeyInputUnit* unit);
  void RewriteLightLevel();
};

class TZarnKeyInputQaldoAgent : public TCoreKeyInputQaldoAgent {
  KEL_CLASS(TZarnKeyInputQaldoAgent, TCoreKeyInputQaldoAgent)
 public:
  using inherited::inherited;
  TIntegerQaldoAttribute* GAVBroadcastFlag = nullptr;

  TZarnKeyInputUnit* GetKeyInputUnit();
  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;

 protected:
  void Initialise() override;
};

// "Invalid TZarnInfraredBank index" for anything but 0..3 (Bank A, B, C, Disabled).
TZarnInfraredBank InfraredBankFromParameter(int32_t value);
// "Invalid TZarnInfraredBank value" for an ordinal outside the four.
int32_t InfraredBankToParameter(int32_t ordinal);

// Module start: the classic key units bound to their agent and the learned-flag verb; the
// gateway client's agent factory must exist. The end takes them out.
void InitialiseKeyInputAgents();
void FinaliseKeyInputAgents();
