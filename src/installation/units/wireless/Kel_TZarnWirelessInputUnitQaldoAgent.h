// The agent of every wireless key unit model: the unit's programming parameters after the
// wireless ones, in the order they are sent, and their conversions to and from the model.
// The unit-wide settings the agent does not program (key masks) are always written so that
// the unit comes out with masking off and every key enabled.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "installation/entity/ZarnAgentSupport.h"
#include "installation/units/wireless/Kel_TZarnWirelessInputUnit.h"
#include "installation/units/wireless/Kel_TZarnWirelessUnitQaldoAgent.h"

// A list of integers read as a list of 4-bit values: nibble n is the low four bits of item
// n div 2 for even n, the next four bits for odd n.
class T4BitIntArrayQaldoAttribute : public TIntArrayQaldoAttribute {
  KEL_CLASS(T4BitIntArrayQaldoAttribute, TIntArrayQaldoAttribute)
 public:
  using inherited::inherited;
  // def when the list holds no item n div 2.
  int32_t GetNibble(int n, int32_t def);
  // The list grows with zeros to reach item n div 2; the other nibble of the item stays.
  void SetNibble(int n, int32_t value);
};

// A key event as the unit holds it: a command code and two data bytes.
struct TWirelessEventCode {
  int32_t Command = 0;
  int32_t Data1 = 0;
  int32_t Data2 = 0;
};
// The key-press state of the event type: 1 to 4 as they are, 5 for an exclusive release or a
// timer expiry, 0 for anything else.
int KeyPressStateOfEvent(TKeyEvent* event);
// The parameters a code was read from, named when one holds a byte the event cannot take.
struct TWirelessEventSource {
  std::string Command = "Command", Data1 = "Data1", Data2 = "Data2";
};
// A key's event takes its code from the key function; a block's expiry event (no key) from
// its own command. A missing group level goes out as 0, as the unit takes it.
TWirelessEventCode EncodeKeyEvent(TKeyEvent* event, TWirelessInputKey* key);
// An unknown code reads as the idle command; network variables are groups of application 203.
// Each byte of the code is 0..255 and a ramp rate 0..15, else the read fails naming the
// parameter of the source. The event is then as the unit holds it: nothing of it is marked
// changed.
void DecodeKeyEvent(TKeyEvent* event, const TWirelessEventCode& code,
                    TZarnApplication* enableControl, const TWirelessEventSource& source = {});

class TZarnWirelessInputUnitQaldoAgent : public TZarnWirelessUnitQaldoAgent {
  KEL_CLASS(TZarnWirelessInputUnitQaldoAgent, TZarnWirelessUnitQaldoAgent)
 public:
  using inherited::inherited;
  static constexpr int KeyParameterCount = 16;
  static constexpr int ChannelItems = 4;
  static constexpr int KeySetItems = 4;
  static constexpr int SceneItems = 8;
  static constexpr int SceneVectorItems = 100;

  // Read from the unit, never written back.
  TIntegerQaldoAttribute* Manufacturer = nullptr;
  TStringQaldoAttribute* ModelName = nullptr;
  TIntegerQaldoAttribute* InstalledKeys = nullptr;
  TIntegerQaldoAttribute* InstalledChannels = nullptr;
  TIntegerQaldoAttribute* ChannelRelayMask = nullptr;
  TIntegerQaldoAttribute* ChannelRelayDelay = nullptr;
  TBooleanQaldoAttribute* AllowFactoryClear = nullptr;
  TIntegerQaldoAttribute* FeatureSet = nullptr;
  TIntegerQaldoAttribute* KeyControlModifier = nullptr;
  TIntegerQaldoAttribute* TemperatureThreshold = nullptr;

  TBooleanQaldoAttribute* LearnAllowed = nullptr;
  TBooleanQaldoAttribute* LearnMasterMode = nullptr;
  TBooleanQaldoAttribute* LearnNetworkAllowed = nullptr;
  TBooleanQaldoAttribute* LearnedFlag = nullptr;
  TIntegerQaldoAttribute* DefaultDNCYCTimer = nullptr;
  TIntegerQaldoAttribute* StatusRequestInterval = nullptr;
  TStringQaldoAttribute* Password = nullptr;
  TIntegerQaldoAttribute* KeyDebounceDuration = nullptr;
  TIntegerQaldoAttribute* KeyDoubleClickDuration = nullptr;
  TIntegerQaldoAttribute* KeyLongPressDuration = nullptr;
  TIntegerQaldoAttribute* KeyExtraLongPressDuration = nullptr;
  TBooleanQaldoAttribute* KeyMaskAllowed = nullptr;
  TBooleanQaldoAttribute* KeyMaskSave = nullptr;
  TIntegerQaldoAttribute* KeyCurrentMask = nullptr;
  std::array<TIntegerQaldoAttribute*, 4> KeyEnableMask{};
  TIntegerQaldoAttribute* KeyMaskNetworkVariable = nullptr;
  TIntArrayQaldoAttribute* KeyMaskNetworkVariableLevels = nullptr;
  TIntegerQaldoAttribute* KeyOffsetAllowed = nullptr;
  TIntegerQaldoAttribute* KeyOffsetSave = nullptr;
  TIntegerQaldoAttribute* KeyCurrentOffset = nullptr;
  TIntegerQaldoAttribute* KeyOffsetNetworkVariable = nullptr;
  TIntArrayQaldoAttribute* KeyOffsetNetworkVariableLevels = nullptr;
  TIntArrayQaldoAttribute* KeyOffsets = nullptr;
  TIntegerQaldoAttribute* IndicatorBrightnessActivity = nullptr;
  TIntegerQaldoAttribute* IndicatorBrightnessBackground = nullptr;
  TIntegerQaldoAttribute* IndicatorBrightnessNightlight = nullptr;
  TIntegerQaldoAttribute* IndicatorBrightnessActivityTimeout = nullptr;
  TIntegerQaldoAttribute* IndicatorBrightnessActivityGroup = nullptr;
  TIntegerQaldoAttribute* IndicatorBrightnessBackgroundGroup = nullptr;
  TIntegerQaldoAttribute* IndicatorBrightnessNightlightGroup = nullptr;
  TIntArrayQaldoAttribute* OutputMinimumLevel = nullptr;
  TIntArrayQaldoAttribute* OutputMaximumLevel = nullptr;
  TIntArrayQaldoAttribute* OutputGroup = nullptr;
  TIntArrayQaldoAttribute* OutputLevelThreshold = nullptr;
  TIntArrayQaldoAttribute* OutputMapping = nullptr;
  TIntArrayQaldoAttribute* OutputLevelSaved = nullptr;
  TBooleanQaldoAttribute* OutputLevelSave = nullptr;
  TBooleanQaldoAttribute* OutputLevelRestore = nullptr;
  TBooleanArrayQaldoAttribute* OutputGroupSecondary = nullptr;
  std::array<TIntArrayQaldoAttribute*, KeyParameterCount> KeyCommandLookup{};
  std::array<TIntArrayQaldoAttribute*, KeyParameterCount> KeyParameter1{};
  std::array<TIntArrayQaldoAttribute*, KeyParameterCount> KeyParameter2{};
  TIntArrayQaldoAttribute* KeyMacroPool = nullptr;
  std::array<TBooleanArrayQaldoAttribute*, KeyParameterCount> KeyBlockMap{};
  TBooleanArrayQaldoAttribute* BlockGroupSecondary = nullptr;
  TIntArrayQaldoAttribute* BlockGroup = nullptr;
  TIntArrayQaldoAttribute* BlockMemory1 = nullptr;
  TIntArrayQaldoAttribute* BlockMemory2 = nullptr;
  TIntArrayQaldoAttribute* BlockExpiryCommand = nullptr;
  TIntArrayQaldoAttribute* BlockExpiryParameter1 = nullptr;
  TIntArrayQaldoAttribute* BlockExpiryParameter2 = nullptr;
  TIntArrayQaldoAttribute* IndicatorControlByte = nullptr;
  TIntArrayQaldoAttribute* IndicatorInformationSource = nullptr;
  T4BitIntArrayQaldoAttribute* IndicatorColourControl = nullptr;
  TIntArrayQaldoAttribute* IndicatorLowerLimit = nullptr;
  TIntArrayQaldoAttribute* IndicatorUpperLimit = nullptr;
  TIntArrayQaldoAttribute* SceneTriggerGroup = nullptr;
  TIntArrayQaldoAttribute* SceneTriggerLevel = nullptr;
  TIntArrayQaldoAttribute* SceneTriggerRate = nullptr;
  TIntArrayQaldoAttribute* SceneVectorOffset = nullptr;
  TIntArrayQaldoAttribute* SceneVector = nullptr;
  TIntArrayQaldoAttribute* Remote1Identity = nullptr;
  TIntArrayQaldoAttribute* Remote2Identity = nullptr;
  TIntArrayQaldoAttribute* Remote1KeyMap = nullptr;
  TIntArrayQaldoAttribute* Remote2KeyMap = nullptr;
  TIntArrayQaldoAttribute* InstallSWNumber = nullptr;

  // The agent's object; the assertion "KeshObject is not TZarnWirelessInputUnit" fails for
  // any other.
  TZarnWirelessInputUnit* GetUnit();
  // The key-family parameters of key index 0..15; none for any other index.
  TIntArrayQaldoAttribute* CommandLookupOf(int key);
  TIntArrayQaldoAttribute* Parameter1Of(int key);
  TIntArrayQaldoAttribute* Parameter2Of(int key);
  TBooleanArrayQaldoAttribute* BlockMapOf(int key);

  void CopyEntityToGatewayAttributes() override;
  void CopyGatewayAttributesToEntity() override;
  // A wireless unit has no bus voltage; "GetSelectedKeySet" reads the unit's current key
  // offset (0 on any failure). A programming read or write runs with the event port down.
  void LoadWith(const TRequestList& requests) override;
  void SaveWith(const TRequestList& requests) override;
  std::string ChecksumParameterName() override { return "InstallSWNumber"; }
  // Beside the base's: the read-only facts, the radio's house code and repeater kind, the
  // macro pool, the unit's counters and the saved output levels.
  bool IsExcludedFromChecksum(const std::string& name) override;
  void TransferNetworkToDatabase() override;
  // The block groups then the output groups, with their secondary-application flags.
  void ReadGroupAddressList(std::string& groups, std::string& flags) override;
  void ReadPhysicalGroups() override;

 protected:
  void Initialise() override;
  // "BlockGroup" for the items the last ReadGroupAddressList read from it, then "OutputGroup".
  std::string GroupListItemName(size_t index) override;

 private:
  // Marking runs only for a changes-only write to the live unit.
  bool Marking() const { return ChangesOnly && !DatabaseFlag; }
  void ReadUnitSettings(TZarnWirelessInputUnit* unit);
  void WriteUnitSettings(TZarnWirelessInputUnit* unit);
  void ReadIndicatorBrightness(TZarnWirelessInputUnit* unit);
  void WriteIndicatorBrightness(TZarnWirelessInputUnit* unit);
  void ReadChannels(TZarnWirelessInputUnit* unit);
  void WriteChannels(TZarnWirelessInputUnit* unit);
  void ReadKeyMasks(TZarnWirelessInputUnit* unit);
  void WriteKeyMasks(TZarnWirelessInputUnit* unit);
  void ReadBlocks(TZarnWirelessInputUnit* unit);
  void WriteBlocks(TZarnWirelessInputUnit* unit);
  void ReadKeys(TZarnWirelessInputUnit* unit);
  void WriteKeys(TZarnWirelessInputUnit* unit);
  void ReadKeyIndicators(TZarnWirelessInputUnit* unit);
  void WriteKeyIndicators(TZarnWirelessInputUnit* unit);
  void WriteMacroPool();
  void ReadKeySets(TZarnWirelessInputUnit* unit);
  void WriteKeySets(TZarnWirelessInputUnit* unit);
  void ReadScenes(TZarnWirelessInputUnit* unit);
  void ReadSceneVector(TZarnWirelessInputUnit* unit, int offset, bool secondary);
  // A layout that needs more than the unit's 100 vector items is refused before anything
  // goes out: the offsets cannot address more, and an offset from 128 would read as a
  // secondary-application vector.
  void WriteScenes(TZarnWirelessInputUnit* unit);
  // Slot 1 or 2; true when a remote the project did not know was made for the unit's one.
  bool ReadRemote(TZarnWirelessInputUnit* unit, int slot);
  void WriteRemote(TZarnWirelessInputUnit* unit, int slot);
  void ReadKeyOffset();
  // The groups of the slot items that are numbers; item k of flags, the unit's flagList, selects
  // the secondary application.
  void AddSlotGroups(zarn_agent::TRefusals& refusals, const std::string& list,
                     const std::string& slots, const std::string& flagList,
                     const std::string& flags, int flagCount);
  size_t BlockGroupItems = 0;
};
