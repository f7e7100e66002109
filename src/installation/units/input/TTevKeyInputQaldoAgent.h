// The agents of the switch range. Beside the key-unit parameters they copy the scenes held in
// unit memory (a table of group and level pairs from byte 162 on, with a start pointer per
// scene), the scene keys that trigger a level of the control group, the range's indicator
// functions and colours, the nightlight, the key-press brightness and the range's own
// infrared bank.
#pragma once

#include <cstdint>
#include <string>

#include "installation/units/input/TTevKeyUnits.h"
#include "installation/units/input/TZarnKeyInputQaldoAgent.h"
#include "installation/entity/ZarnAgentSupport.h"

class TCoreTevInputQaldoAgent : public TCoreKeyInputQaldoAgent {
  KEL_CLASS(TCoreTevInputQaldoAgent, TCoreKeyInputQaldoAgent)
 public:
  using inherited::inherited;
  // The scene table holds two values per command in 80 values.
  static constexpr int SceneTableValues = 80;
  static constexpr int MaxSceneCommands = SceneTableValues / 2;
  // The unit-memory byte at which the scene table starts.
  static constexpr int SceneTableStart = 162;
  static constexpr int SceneScanCount = 8;

  TQaldoAttribute* ControlAppGroupAddress = nullptr;
  TBooleanQaldoAttribute* EnableNightlight = nullptr;
  TBooleanQaldoAttribute* EnableNightlightControl = nullptr;
  TBooleanQaldoAttribute* DisableTimerFlash = nullptr;
  TBooleanQaldoAttribute* FirstKeyThrowAway = nullptr;
  TIntegerQaldoAttribute* IndicatorPressedLevel = nullptr;
  TIntegerQaldoAttribute* TimerDuration = nullptr;
  TIntArrayQaldoAttribute* PatchEnable = nullptr;
  TIntArrayQaldoAttribute* SceneKeySelector = nullptr;
  TQaldoAttribute* SceneTable = nullptr;
  TQaldoAttribute* SceneTablePointer = nullptr;

  static constexpr const char* ActionSelectorsVerb = "UnitActionSelectors";
  static constexpr const char* ActionSelectorSession = "ActSelSession";

  TZarnTevInputUnit* GetTevUnit();
  int32_t ParameterReadTimeoutSeconds() override { return 9; }
  void LoadWith(const TRequestList& requests) override;
  // The trigger levels the unit's scene keys use join the unit's level list, once per unit.
  void ReadActionSelectors();
  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;
  virtual void ReadIndicators();
  virtual void WriteIndicators();
  virtual void ReadNightlight() {}
  virtual void WriteNightlight() {}

 protected:
  void Initialise() override;
  // Key i's function from the scene-key selector and the stage lists, with a scene key's
  // trigger level of the control group and ramp; true for a scene key.
  bool ReadKeyFunction(TZarnTevInputUnit* unit, int i);
  // "IRBank" has the range's own code table, read with the range's settings.
  void ReadInfraredBank(TCoreKeyInputUnit*) override {}

 private:
  void ReadScenes(TZarnTevInputUnit* unit);
  void ReadKeys(TZarnTevInputUnit* unit);
  void WriteScenes(TZarnTevInputUnit* unit);
  void WriteKeys(TZarnTevInputUnit* unit);
};

class TZarnTevInputQaldoAgent : public TCoreTevInputQaldoAgent {
  KEL_CLASS(TZarnTevInputQaldoAgent, TCoreTevInputQaldoAgent)
 public:
  using inherited::inherited;
  TBooleanQaldoAttribute* IDBacklightIllumination = nullptr;
  TBooleanQaldoAttribute* EnableNightlightOnPCx = nullptr;
  TBooleanQaldoAttribute* EnableNightlightOnPA6 = nullptr;
  TIntArrayQaldoAttribute* PrimaryColour = nullptr;

  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;
  void ReadIndicators() override;
  void WriteIndicators() override;
  void ReadNightlight() override;
  void WriteNightlight() override;

 protected:
  void Initialise() override;
};

// The control-group number the parameter holds as the unit gives it: decimal, or hexadecimal
// after "$"; 0 when it is empty. Anything but a group number fails the read.
int32_t ControlGroupNumberFromText(TKelAttribute* parameter);

// The extended units' parameters: infrared code sets, key-disable group, corridor link,
// joined applications (read only) and blocks on the second application.
class TCoreTevProInputQaldoAgent : public TZarnTevInputQaldoAgent {
  KEL_CLASS(TCoreTevProInputQaldoAgent, TZarnTevInputQaldoAgent)
 public:
  using inherited::inherited;
  TBooleanQaldoAttribute* DisableIR = nullptr;
  TBooleanQaldoAttribute* DisableIRNEC = nullptr;
  TIntegerQaldoAttribute* KeyDisableGroup = nullptr;
  TBooleanQaldoAttribute* KeyDisableGroupInvert = nullptr;
  TBooleanQaldoAttribute* CorridorLinkEnable = nullptr;
  TIntegerQaldoAttribute* CorridorMasterGroup = nullptr;
  TIntegerQaldoAttribute* CorridorGroupBlock = nullptr;
  TIntegerQaldoAttribute* CorridorOfficeGroupBlock = nullptr;
  TIntegerQaldoAttribute* JoinPrimaryApplication = nullptr;
  TIntegerQaldoAttribute* JoinSecondaryApplication = nullptr;
  TIntegerQaldoAttribute* DualJoinPrimaryApplication = nullptr;
  TIntegerQaldoAttribute* DualJoinSecondaryApplication = nullptr;
  TIntegerQaldoAttribute* SecondApplicationBlocks = nullptr;
  // The second-application bits the physical group read found.
  int32_t SecondApplicationBlockBits = 0;

  TCoreTevProInputUnit* GetCoreTevProUnit();
  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;
  void CopyBlockApplicationsToUnit() override;
  void ReadPhysicalGroups() override;
  TZarnGroup* PhysicalSlotGroup(int position, zarn_agent::TBusNumber n) override;

 protected:
  void Initialise() override;
};

class TZarnTevProInputQaldoAgent : public TCoreTevProInputQaldoAgent {
  KEL_CLASS(TZarnTevProInputQaldoAgent, TCoreTevProInputQaldoAgent)
 public:
  using inherited::inherited;
  TBooleanQaldoAttribute* NightlightColour = nullptr;

  TZarnTevProInputUnit* GetTevProUnit();
  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;

 protected:
  void Initialise() override;
};

// Module start: the first-firmware models bound to their agent, the extended models to
// theirs. The end takes them out.
void InitialiseTevKeyInputAgents();
void FinaliseTevKeyInputAgents();
