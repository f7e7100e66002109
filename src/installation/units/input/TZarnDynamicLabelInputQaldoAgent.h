// The agent of the labelling key units. Beside the switch-range parameters it copies the
// display settings and each key's label flavour, and offers three requests of the label
// tools: clearing the labels the unit holds, a load of only what the labels need (the keys'
// groups, functions and flavours), and reading the versions of the unit's LCD module, which
// it asks the unit itself through the server's "send" command.
#pragma once

#include <cstdint>
#include <string>

#include "installation/units/input/TTevKeyInputQaldoAgent.h"
#include "installation/units/input/TZarnDynamicLabelInputUnit.h"

class TZarnDynamicLabelInputQaldoAgent : public TCoreTevProInputQaldoAgent {
  KEL_CLASS(TZarnDynamicLabelInputQaldoAgent, TCoreTevProInputQaldoAgent)
 public:
  using inherited::inherited;
  static constexpr const char* PartialLoadVerb = "PartiallyLoadLbxForLabels";
  static constexpr const char* VersionsVerb = "LoadLCDMVersions";
  static constexpr const char* ClearLabelsVerb = "ClearLbxUnitLabels";
  // The message that empties the unit's label memory.
  static constexpr const char* ClearLabelsPayload = "00A3FF0027";
  // The identify parameters of the LCD module's firmware and vocabulary.
  static constexpr uint8_t FirmwareIdentify = 0x30;
  static constexpr uint8_t VocabularyIdentify = 0x31;

  TBooleanQaldoAttribute* EnablePageFallback = nullptr;
  TBooleanQaldoAttribute* EnableIndicatorPressedLevel = nullptr;
  TBooleanQaldoAttribute* EnableNightlightOnToggleKey = nullptr;
  TBooleanQaldoAttribute* EnableNightlightOnUserKeys = nullptr;
  TIntegerQaldoAttribute* IndicatorMode = nullptr;
  TBooleanQaldoAttribute* DisableKeySlider = nullptr;
  TBooleanQaldoAttribute* InvertDisplay = nullptr;
  TBooleanQaldoAttribute* HideClock = nullptr;
  TBooleanQaldoAttribute* EnableScheduling = nullptr;
  TBooleanQaldoAttribute* EnableDynamicLabels = nullptr;
  TIntArrayQaldoAttribute* LabelFlavourLSB = nullptr;
  TIntArrayQaldoAttribute* LabelFlavourMSB = nullptr;
  // The raw bytes the LCD module answers; read from the unit, never written.
  TStringQaldoAttribute* LCDMFirmwareVersion = nullptr;
  TStringQaldoAttribute* LCDMVocabularyVersion = nullptr;

  TZarnDynamicLabelInputUnit* GetDynamicLabelUnit();
  int32_t ParameterReadTimeoutSeconds() override { return 20; }
  void LoadWith(const TRequestList& requests) override;
  void SaveWith(const TRequestList& requests) override;
  void CopyGatewayAttributesToEntity() override;
  void CopyEntityToGatewayAttributes() override;
  void WriteNightlight() override;

  void ClearUnitLabels();
  // Reads the parameters the label tools need, one by one, and changes only what they hold.
  void PartialLoadForLabels(bool database, bool readOnly);
  void LoadLcdModuleVersions();

 protected:
  void Initialise() override;

 private:
  // The unit model from the parameters the partial load read, and nothing else.
  void CopyLabelParametersToUnit();
  void ReadLabelFlavours(TZarnDynamicLabelInputUnit* unit);
  // Byte 6 of the module's identify answer; a short or unreadable answer fails like a
  // time-out.
  int32_t IdentifyModule(uint8_t parameter);
};

// Module start: the three verbs and the three models bound to the agent. The end takes them
// out.
void InitialiseDynamicLabelInputAgents();
void FinaliseDynamicLabelInputAgents();
