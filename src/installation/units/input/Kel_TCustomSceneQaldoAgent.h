// The agents of the scene units. A scene key unit keeps each scene as a table of at most 18
// bytes: commands of two bytes (on or off, group) or three (ramp code, group, level). A
// scene controller keeps its scenes as lists: the three primary places' groups once and
// their levels per scene, the scenes' trigger levels and ramp rates, and per scene a table
// of the six secondary commands.
#pragma once

#include <array>
#include <cstdint>

#include "installation/units/input/Kel_TScene.h"
#include "installation/units/input/TZarnKeyInputQaldoAgent.h"

class TCustomSceneQaldoAgent : public TZarnInputUnitQaldoAgent {
  KEL_CLASS(TCustomSceneQaldoAgent, TZarnInputUnitQaldoAgent)
 public:
  using inherited::inherited;
  TIntegerQaldoAttribute* DebounceTime = nullptr;
  TIntegerQaldoAttribute* LongPressTime = nullptr;

  TCustomSceneUnit* GetSceneUnit();
  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;

 protected:
  void Initialise() override;
};

class TCustomSceneKeyQaldoAgent : public TCustomSceneQaldoAgent {
  KEL_CLASS(TCustomSceneKeyQaldoAgent, TCustomSceneQaldoAgent)
 public:
  using inherited::inherited;
  static constexpr int TableScenes = 4;
  static constexpr int TableBytes = 18;
  TIntArrayQaldoAttribute* SceneSize = nullptr;
  std::array<TIntArrayQaldoAttribute*, TableScenes> SceneTables{};

  TCustomSceneKeyUnit* GetSceneKeyUnit();
  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;

 protected:
  void Initialise() override;

 private:
  // The bytes in use.
  int WriteScene(TCustomSceneKeyUnit* unit, TScene* scene, TIntArrayQaldoAttribute* table);
  void ReadScene(TCustomSceneKeyUnit* unit, TScene* scene, TIntArrayQaldoAttribute* table,
                 int size);
};

class TCustomSceneControllerQaldoAgent : public TCustomSceneQaldoAgent {
  KEL_CLASS(TCustomSceneControllerQaldoAgent, TCustomSceneQaldoAgent)
 public:
  using inherited::inherited;
  static constexpr int PrimaryCount = 3;
  static constexpr int SecondaryCount = 6;
  static constexpr int TableScenes = 5;
  TIntArrayQaldoAttribute* PrimaryGroupAddressLevel = nullptr;
  TIntegerQaldoAttribute* MasterOffRampRate = nullptr;
  TIntArrayQaldoAttribute* SceneRampRate = nullptr;
  TIntegerQaldoAttribute* MasterOffCustomRampRate = nullptr;
  TIntegerQaldoAttribute* SceneCustomRampRate = nullptr;
  TBooleanArrayQaldoAttribute* SecondaryMasterOffEnabled = nullptr;
  TIntegerQaldoAttribute* LongPressTimeStore = nullptr;
  TIntegerQaldoAttribute* MasterOffTriggerLevel = nullptr;
  TIntArrayQaldoAttribute* SceneTriggerLevel = nullptr;
  TBooleanQaldoAttribute* ClockGenerationEnabled = nullptr;
  TBooleanQaldoAttribute* EEPROMLevelStoreEnabled = nullptr;
  TBooleanQaldoAttribute* LearnOptionEnabled = nullptr;
  TBooleanQaldoAttribute* SetupModeEnabled = nullptr;
  TBooleanQaldoAttribute* EEPROMChecksumAlarm = nullptr;
  TIntegerQaldoAttribute* IlluminationFallback = nullptr;
  TBooleanQaldoAttribute* NightlightEnabled = nullptr;
  TBooleanQaldoAttribute* InfraredEnabled = nullptr;
  TIntegerQaldoAttribute* ControlAppStatusReportInterval = nullptr;
  TIntArrayQaldoAttribute* PrimaryGroupAddress = nullptr;
  TIntegerQaldoAttribute* ControlAppGroupAddress = nullptr;
  std::array<TIntArrayQaldoAttribute*, TableScenes> SecondaryGroupTables{};

  TCustomSceneControllerUnit* GetSceneControllerUnit();
  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;

 protected:
  void Initialise() override;

 private:
  void ReadScene(TCustomSceneControllerUnit* unit, int s, TZarnGroup* control);
};

// 0, 1, 3, 7 and 13 as the fixed scene rates, anything else Custom.
TBrenakRampRate ZarnRampRateToBrenakRampRate(int32_t ordinal);
// 0 for a rate a fixed scene rate gives, else the ordinal.
int32_t CustomRampRateOf(int32_t ordinal);

// Module start: each scene model bound to its agent; the gateway client's agent factory must
// exist. The end takes them out.
void InitialiseSceneUnitAgents();
void FinaliseSceneUnitAgents();
