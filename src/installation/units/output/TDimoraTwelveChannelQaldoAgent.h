// The agents of the twelve-channel DMX dimmer. Beside the unit's flags and groups they carry
// per-channel lists, lists packing two channels' four-bit values into one "$" entry, 16-bit
// arrays written with their two halves swapped (b8..b15 first), and 33 scene records
// "PresetRec00" to "PresetRec32". A read or write that talks to the live unit takes the
// communicator's event port down while it runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "installation/units/output/TDimoraTwelveChannelUnit.h"
#include "installation/entity/TZarnUnitQaldoAgent.h"
#include "installation/entity/ZarnAgentSupport.h"

class TDimoraTwelveChannelQaldoAgent : public TZarnUnitQaldoAgent {
  KEL_CLASS(TDimoraTwelveChannelQaldoAgent, TZarnUnitQaldoAgent)
 public:
  using inherited::inherited;
  // The bits of a bit array, and the length of its text without the final blank.
  static constexpr int BitArrayBits = 16;
  static constexpr size_t BitArrayTextLength = 31;
  // The bit of "DMXZarnSwitchOverActionAndRestoreMode" that holds RestoreMode.
  static constexpr int RestoreModeBit = 15;

  TBooleanQaldoAttribute* CheckSum = nullptr;
  TBooleanQaldoAttribute* Burden = nullptr;
  TBooleanQaldoAttribute* LocalToggleEnable = nullptr;
  TBooleanQaldoAttribute* NetworkPriority = nullptr;
  TBooleanQaldoAttribute* ClockGenEnable = nullptr;
  TIntegerQaldoAttribute* AreaGroupAddress = nullptr;
  // The three learn flags travel inverted.
  TBooleanQaldoAttribute* LearnMode = nullptr;
  TBooleanQaldoAttribute* LearnAnyApplication = nullptr;
  TBooleanQaldoAttribute* LearnedFlag = nullptr;
  TQaldoAttribute* LightLevelOnPowerUp = nullptr;
  TQaldoAttribute* GroupAddress = nullptr;
  TIntegerQaldoAttribute* DMXZarnSwitchAddress = nullptr;
  TIntegerQaldoAttribute* ZarnDisableGroupAddress = nullptr;
  TQaldoAttribute* DMXPatchInfo = nullptr;
  TQaldoAttribute* ZarnDisable = nullptr;
  TQaldoAttribute* ChannelMinLevel = nullptr;
  TQaldoAttribute* ChannelMaxLevel = nullptr;
  TQaldoAttribute* MaxChannelVoltage = nullptr;
  TQaldoAttribute* ChannelDimmerCurve = nullptr;
  TQaldoAttribute* DMXZarnSwitchOverActionAndRestoreMode = nullptr;
  TQaldoAttribute* DMXZarnSwitchOverFadeTime = nullptr;
  TQaldoAttribute* ZarnDMXSwitchOverFadeTime = nullptr;
  std::vector<TQaldoAttribute*> PresetRecords;

  // The agent's object; an assertion fails for any other class.
  TDimoraTwelveChannelUnit* GetDimoraUnit();
  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;
  void LoadWith(const TRequestList& requests) override;
  void SaveWith(const TRequestList& requests) override;
  int32_t ParameterReadTimeoutSeconds() override { return 30; }

  // Bit n of a bit array; a text that is not sixteen bits long fails an assertion.
  static bool ReadBitArrayBit(TQaldoAttribute* parameter, int n);
  // The text of bits b0..b15 (one digit and one blank each) with its halves swapped.
  static std::string SwapBitArrayHalves(const std::string& bits);
  // The channels' bits b0..b11, one digit and one blank each.
  static std::string ChannelBitsText(const std::string& channelBits);
  // The Trigger Control application's group of that number, made when missing; none for 0.
  TZarnGroup* FindRecallGroup(zarn_agent::TBusNumber number);
  // The group's level of that address, made when missing; none for 0 or without group.
  static TLevel* FindRecallLevel(TZarnGroup* group, zarn_agent::TBusNumber value);
  // The Enable Control application's group of that number, made when missing; none for 0.
  TZarnGroup* FindEnableGroup(zarn_agent::TBusNumber number);

 protected:
  void Initialise() override;
  // Entry n of the list; def when it is shorter.
  static int32_t Entry(TQaldoAttribute* list, int n, int32_t def = 0);
  // Nibble n of a packed list: entry n div 2 in hexadecimal, the low digit for even n; a nibble
  // that is no value of the model's type is refused by the list's name.
  static int32_t Nibble(TQaldoAttribute* list, int n, const TEnumTypeInfo& type);
  void ReadChannel(TDimoraTwelveChannelUnit* unit, int n);
  void ReadScene(TDimoraScene* scene, TQaldoAttribute* record);
  static std::string SceneRecord(TDimoraScene* scene);
  // The mask's high byte, a blank, its low byte.
  static std::string BuildSceneMaskText(int32_t mask);
};

class TDimoraTwelveChannelLogicQaldoAgent : public TDimoraTwelveChannelQaldoAgent {
  KEL_CLASS(TDimoraTwelveChannelLogicQaldoAgent, TDimoraTwelveChannelQaldoAgent)
 public:
  using inherited::inherited;
  TQaldoAttribute* LogicGroupAddress = nullptr;
  TQaldoAttribute* LogicAttributes = nullptr;

  // The agent's object; an assertion fails for any other class.
  TDimoraTwelveChannelLogicUnit* GetLogicUnit();
  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;

 protected:
  void Initialise() override;
};

// Module start: each tier bound to its agent in the gateway client's agent factory, which
// must exist. The end takes the bindings out.
void InitialiseDimoraTwelveChannelAgents();
void FinaliseDimoraTwelveChannelAgents();
