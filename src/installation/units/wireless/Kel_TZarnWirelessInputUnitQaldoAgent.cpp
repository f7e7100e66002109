/*
 * Carries the settings of a wireless key unit between the model and the gateway's parameters, in
 * both directions. Reading sizes the unit's collections, fills them from the parameters and clears
 * the Modified flags of most of what it filled; groups named by number are made in their
 * application when missing. Writing encodes the model into the parameters and, when Marking()
 * holds, derives their Modified flags from the attributes behind them. Scenes and blocks have to
 * be read before the keys that refer to them, and keys before their indicators. The last part
 * binds this agent to the model classes of the family.
 */
#include "installation/units/wireless/Kel_TZarnWirelessInputUnitQaldoAgent.h"

#include <fmt/format.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "installation/units/wireless/Kel_TKeyCommand.h"
#include "installation/units/wireless/Kel_TSorrelMicroFunction.h"
#include "installation/units/wireless/WirelessInputModules.h"
#include "installation/units/input/TUpdateBracket.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/units/UnitParameters.h"
#include "installation/units/UnitRegistrations.h"
#include "kel_common/Kel_BusValues.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/entity/ZarnCollections.h"
#include "keshxml/Kel_TOIDAttribute.h"
#include "kel_common/Kel_Strings.h"
#include "kel_common/Kel_TextLines.h"
#include "installation/units/InstallationWindow.h"
#include "qaldo/TQaldoWorkSpace.h"

// Two entries share one item: the even one lies in the low four bits, the odd one in the high
// four. From a first item of 82, entry 0 gives 82 & 15 = 2 and entry 1 gives 82 / 16 = 5. An entry
// past the end of the list gives def.
int32_t T4BitIntArrayQaldoAttribute::GetNibble(int n, int32_t def) {
  const TIntegerArray items = GetItems();
  const size_t index = static_cast<size_t>(n / 2);
  if (index >= items.size()) return def;
  return n % 2 == 0 ? items[index] & 15 : items[index] / 16;
}

// Replaces one half of an item and keeps the other. With an item of 82, setting entry 1 to 4 gives
// 64 + 2 = 66, and setting entry 0 to 4 gives 4 + 80 = 84. The value must be 0 to 15, because it
// is added without a mask.
void T4BitIntArrayQaldoAttribute::SetNibble(int n, int32_t value) {
  TIntegerArray items = GetItems();
  const size_t index = static_cast<size_t>(n / 2);
  // The list grows just far enough to hold the entry. The items in between become 0, so their
  // entries read as 0 from then on and no longer as the caller's default.
  if (index >= items.size()) items.resize(index + 1, 0);
  const int32_t d = items[index];
  items[index] = n % 2 == 1 ? value * 16 + (d & 15) : value + (d & 240);
  // GetItems was taken as a local list here, so the change reaches the parameter only through this
  // call.
  SetItems(items);
}

namespace {

template <class T>
T* NewParameter(TQaldoAgent* agent, const std::string& name, bool active) {
  return New<T>(agent->Attributes(), name, "", active);
}

// Makes one parameter for each key, numbered from 1 in the name but from 0 in the array: family[0]
// with the suffix "CommandLookup" is "Key1CommandLookup".
template <class T, size_t N>
void NewKeyFamily(TQaldoAgent* agent, std::array<T*, N>& family, const char* suffix) {
  for (size_t n = 0; n < N; ++n)
    family[n] = NewParameter<T>(agent, fmt::format("Key{}{}", n + 1, suffix), true);
}

// A key outside the family gives null instead of an error. ReadKeys then takes zeros for the
// missing lists, while WriteKeys leaves such a key out.
template <class T>
T* FamilyMember(const std::array<T*, TZarnWirelessInputUnitQaldoAgent::KeyParameterCount>& family,
                int key) {
  return key >= 0 && key < static_cast<int>(family.size()) ? family[static_cast<size_t>(key)]
                                                           : nullptr;
}

// The group numbered n of the application, made when missing; none without an application. A
// number beyond the bus is refused naming the parameter that held it.
TZarnGroup* GroupOf(TZarnApplication* application, std::string_view parameter, int32_t n) {
  return application ? application->Groups->GetGroup(zarn_agent::BusAddress(parameter, n), true)
                     : nullptr;
}

// Declared ahead because CopyGatewayAttributesToEntity calls it. The unnamed namespace further
// down is the same one within this source, so the definition there matches.
void NotifyInstallationWindow();

// Null without a network. The callers pass the result on to GroupOf, which answers a missing
// application with no group.
TZarnApplication* EnableControlApplication(TZarnWirelessInputUnit* unit) {
  TZarnNetwork* network = unit->GetNetwork();
  return network ? network->GetEnableControlApplication() : nullptr;
}

}  // namespace

// The inherited parameters come first. The ranges at the end take the pointers made above them, so
// a new parameter has to be created before it is named there.
void TZarnWirelessInputUnitQaldoAgent::Initialise() {
  inherited::Initialise();
  using TInt = TIntegerQaldoAttribute;
  using TBool = TBooleanQaldoAttribute;
  using TList = TIntArrayQaldoAttribute;
  using TFlags = TBooleanArrayQaldoAttribute;
  // The parameters from here to TemperatureThreshold are made inactive, those after them active.
  Manufacturer = NewParameter<TInt>(this, "Manufacturer", false);
  ModelName = NewParameter<TStringQaldoAttribute>(this, "ModelName", false);
  InstalledKeys = NewParameter<TInt>(this, "InstalledKeys", false);
  InstalledChannels = NewParameter<TInt>(this, "InstalledChannels", false);
  ChannelRelayMask = NewParameter<TInt>(this, "ChannelRelayMask", false);
  ChannelRelayDelay = NewParameter<TInt>(this, "ChannelRelayDelay", false);
  AllowFactoryClear = NewParameter<TBool>(this, "AllowFactoryClear", false);
  FeatureSet = NewParameter<TInt>(this, "FeatureSet", false);
  KeyControlModifier = NewParameter<TInt>(this, "KeyControlModifier", false);
  TemperatureThreshold = NewParameter<TInt>(this, "TemperatureThreshold", false);

  LearnAllowed = NewParameter<TBool>(this, "LearnAllowed", true);
  LearnMasterMode = NewParameter<TBool>(this, "LearnMasterMode", true);
  LearnNetworkAllowed = NewParameter<TBool>(this, "LearnNetworkAllowed", true);
  LearnedFlag = NewParameter<TBool>(this, "LearnedFlag", true);
  DefaultDNCYCTimer = NewParameter<TInt>(this, "DefaultDNCYCTimer", true);
  StatusRequestInterval = NewParameter<TInt>(this, "StatusRequestInterval", true);
  Password = NewParameter<TStringQaldoAttribute>(this, "Password", true);
  KeyDebounceDuration = NewParameter<TInt>(this, "KeyDebounceDuration", true);
  KeyDoubleClickDuration = NewParameter<TInt>(this, "KeyDoubleClickDuration", true);
  KeyLongPressDuration = NewParameter<TInt>(this, "KeyLongPressDuration", true);
  KeyExtraLongPressDuration = NewParameter<TInt>(this, "KeyExtraLongPressDuration", true);
  KeyMaskAllowed = NewParameter<TBool>(this, "KeyMaskAllowed", true);
  KeyMaskSave = NewParameter<TBool>(this, "KeyMaskSave", true);
  KeyCurrentMask = NewParameter<TInt>(this, "KeyCurrentMask", true);
  for (size_t n = 0; n < KeyEnableMask.size(); ++n)
    KeyEnableMask[n] = NewParameter<TInt>(this, fmt::format("KeyEnableMask{}", n + 1), true);
  KeyMaskNetworkVariable = NewParameter<TInt>(this, "KeyMaskNetworkVariable", true);
  KeyMaskNetworkVariableLevels = NewParameter<TList>(this, "KeyMaskNetworkVariableLevels", true);
  KeyOffsetAllowed = NewParameter<TInt>(this, "KeyOffsetAllowed", true);
  KeyOffsetSave = NewParameter<TInt>(this, "KeyOffsetSave", true);
  KeyCurrentOffset = NewParameter<TInt>(this, "KeyCurrentOffset", true);
  KeyOffsetNetworkVariable = NewParameter<TInt>(this, "KeyOffsetNetworkVariable", true);
  KeyOffsetNetworkVariableLevels =
      NewParameter<TList>(this, "KeyOffsetNetworkVariableLevels", true);
  KeyOffsets = NewParameter<TList>(this, "KeyOffsets", true);
  IndicatorBrightnessActivity = NewParameter<TInt>(this, "IndicatorBrightnessActivity", true);
  IndicatorBrightnessBackground = NewParameter<TInt>(this, "IndicatorBrightnessBackground", true);
  IndicatorBrightnessNightlight = NewParameter<TInt>(this, "IndicatorBrightnessNightlight", true);
  IndicatorBrightnessActivityTimeout =
      NewParameter<TInt>(this, "IndicatorBrightnessActivityTimeout", true);
  IndicatorBrightnessActivityGroup =
      NewParameter<TInt>(this, "IndicatorBrightnessActivityGroup", true);
  IndicatorBrightnessBackgroundGroup =
      NewParameter<TInt>(this, "IndicatorBrightnessBackgroundGroup", true);
  IndicatorBrightnessNightlightGroup =
      NewParameter<TInt>(this, "IndicatorBrightnessNightlightGroup", true);
  OutputMinimumLevel = NewParameter<TList>(this, "OutputMinimumLevel", true);
  OutputMaximumLevel = NewParameter<TList>(this, "OutputMaximumLevel", true);
  OutputGroup = NewParameter<TList>(this, "OutputGroup", true);
  OutputLevelThreshold = NewParameter<TList>(this, "OutputLevelThreshold", true);
  OutputMapping = NewParameter<TList>(this, "OutputMapping", true);
  OutputLevelSaved = NewParameter<TList>(this, "OutputLevelSaved", true);
  OutputLevelSave = NewParameter<TBool>(this, "OutputLevelSave", true);
  OutputLevelRestore = NewParameter<TBool>(this, "OutputLevelRestore", true);
  OutputGroupSecondary = NewParameter<TFlags>(this, "OutputGroupSecondary", true);
  NewKeyFamily(this, KeyCommandLookup, "CommandLookup");
  NewKeyFamily(this, KeyParameter1, "Parameter1");
  NewKeyFamily(this, KeyParameter2, "Parameter2");
  KeyMacroPool = NewParameter<TList>(this, "KeyMacroPool", true);
  NewKeyFamily(this, KeyBlockMap, "BlockMap");
  BlockGroupSecondary = NewParameter<TFlags>(this, "BlockGroupSecondary", true);
  BlockGroup = NewParameter<TList>(this, "BlockGroup", true);
  BlockMemory1 = NewParameter<TList>(this, "BlockMemory1", true);
  BlockMemory2 = NewParameter<TList>(this, "BlockMemory2", true);
  BlockExpiryCommand = NewParameter<TList>(this, "BlockExpiryCommand", true);
  BlockExpiryParameter1 = NewParameter<TList>(this, "BlockExpiryParameter1", true);
  BlockExpiryParameter2 = NewParameter<TList>(this, "BlockExpiryParameter2", true);
  IndicatorControlByte = NewParameter<TList>(this, "IndicatorControlByte", true);
  IndicatorInformationSource = NewParameter<TList>(this, "IndicatorInformationSource", true);
  IndicatorColourControl =
      NewParameter<T4BitIntArrayQaldoAttribute>(this, "IndicatorColourControl", true);
  IndicatorLowerLimit = NewParameter<TList>(this, "IndicatorLowerLimit", true);
  IndicatorUpperLimit = NewParameter<TList>(this, "IndicatorUpperLimit", true);
  SceneTriggerGroup = NewParameter<TList>(this, "SceneTriggerGroup", true);
  SceneTriggerLevel = NewParameter<TList>(this, "SceneTriggerLevel", true);
  SceneTriggerRate = NewParameter<TList>(this, "SceneTriggerRate", true);
  SceneVectorOffset = NewParameter<TList>(this, "SceneVectorOffset", true);
  SceneVector = NewParameter<TList>(this, "SceneVector", true);
  Remote1Identity = NewParameter<TList>(this, "Remote1Identity", true);
  Remote2Identity = NewParameter<TList>(this, "Remote2Identity", true);
  Remote1KeyMap = NewParameter<TList>(this, "Remote1KeyMap", true);
  Remote2KeyMap = NewParameter<TList>(this, "Remote2KeyMap", true);
  // A list on the unit's side although the model keeps a single number: reading takes item 0, and
  // writing sets the list from the text of that one number.
  InstallSWNumber = NewParameter<TList>(this, "InstallSWNumber", true);
  // Bytes and lists of bytes, but the timers and the extra long press, counted in ticks.
  SetParameterRanges(zarn_agent::UnitWord, KeyExtraLongPressDuration, DefaultDNCYCTimer,
                     StatusRequestInterval, ChannelRelayDelay, InstallSWNumber);
  // A bit for each key of sixteen.
  SetParameterRange(KeyCurrentMask, zarn_agent::UnitWord);
  // Each of the masks has sixteen bits, so the full value of 65535 that WriteKeyMasks sends needs
  // the word range.
  for (TIntegerQaldoAttribute* mask : KeyEnableMask) SetParameterRange(mask, zarn_agent::UnitWord);
  // The three short key times are steps of the model's millisecond setting.
  SetParameterRanges(zarn_agent::EnumerationRange(TZarnMSecSettingInfo), KeyDebounceDuration,
                     KeyDoubleClickDuration, KeyLongPressDuration);
}

// Asserts instead of returning null, so the methods that start from it use the result unchecked.
// The agent may only be used with a target of this family.
TZarnWirelessInputUnit* TZarnWirelessInputUnitQaldoAgent::GetUnit() {
  auto* unit = dynamic_cast<TZarnWirelessInputUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TZarnWirelessInputUnit");
  return unit;
}

// The key counts from 0, so key 0 gives the parameter named Key1CommandLookup. This accessor and
// the three after it give null for a key outside the family.
TIntArrayQaldoAttribute* TZarnWirelessInputUnitQaldoAgent::CommandLookupOf(int key) {
  return FamilyMember(KeyCommandLookup, key);
}
TIntArrayQaldoAttribute* TZarnWirelessInputUnitQaldoAgent::Parameter1Of(int key) {
  return FamilyMember(KeyParameter1, key);
}
TIntArrayQaldoAttribute* TZarnWirelessInputUnitQaldoAgent::Parameter2Of(int key) {
  return FamilyMember(KeyParameter2, key);
}
TBooleanArrayQaldoAttribute* TZarnWirelessInputUnitQaldoAgent::BlockMapOf(int key) {
  return FamilyMember(KeyBlockMap, key);
}

// The steps below build on each other, so their order matters. A refusal raised in the inherited
// call leaves the unit's collections as they were, because they are resized only afterwards.
void TZarnWirelessInputUnitQaldoAgent::CopyGatewayAttributesToEntity() {
  TZarnWirelessInputUnit* unit = GetUnit();
  // The unit names how many of its channels are fitted: the model's count is the parameter's
  // rule, checked with every other parameter's before anything is built, so that one refusal
  // names them all.
  SetParameterRange(InstalledChannels, {0, unit->ChannelCount()});
  inherited::CopyGatewayAttributesToEntity();
  // The block, key and key set readers loop over the counts the unit has now, so a collection left
  // at an old size would be filled in part or not at all.
  unit->ResizeCollections();
  ReadUnitSettings(unit);
  ReadChannels(unit);
  // Must precede ReadKeys, which gives a key with a scene command its scene by number from the
  // director's list.
  ReadScenes(unit);
  // Must precede ReadKeys as well: a key is linked to the blocks and copies the application and
  // group of a sole block.
  ReadBlocks(unit);
  ReadKeys(unit);
  ReadKeySets(unit);
  ReadKeyMasks(unit);
  ReadIndicatorBrightness(unit);
  // Must follow ReadKeys, since whether a key has a scene command decides how its indicator's
  // information source is read.
  ReadKeyIndicators(unit);
  // Both results are stored before they are combined. Calling ReadRemote inside the || would skip
  // the second remote whenever the first one had been created.
  const bool created1 = ReadRemote(unit, 1);
  const bool created2 = ReadRemote(unit, 2);
  // One message serves both remotes, and none is sent when the remotes were already known.
  if (created1 || created2) NotifyInstallationWindow();
}

// Mirrors the reading, taking values from the model. WriteScenes can throw when the scenes do not
// fit the unit; the parameters written ahead of it then already hold the new values.
void TZarnWirelessInputUnitQaldoAgent::CopyEntityToGatewayAttributes() {
  TZarnWirelessInputUnit* unit = GetUnit();
  inherited::CopyEntityToGatewayAttributes();
  WriteUnitSettings(unit);
  WriteIndicatorBrightness(unit);
  WriteKeyIndicators(unit);
  WriteChannels(unit);
  WriteBlocks(unit);
  WriteKeys(unit);
  WriteKeySets(unit);
  WriteKeyMasks(unit);
  WriteScenes(unit);
  WriteMacroPool();
  WriteRemote(unit, 1);
  WriteRemote(unit, 2);
}

// --- unit settings

void TZarnWirelessInputUnitQaldoAgent::ReadUnitSettings(TZarnWirelessInputUnit* unit) {
  unit->InstalledKeys->SetValue(InstalledKeys->GetValue());
  unit->InstalledChannels->SetValue(InstalledChannels->GetValue());
  // The collections were sized before this value was taken over, so the channels are brought into
  // line here, before ReadChannels walks them.
  if (unit->Channels->GetCount() != InstalledChannels->GetValue())
    unit->Channels->SetCount(InstalledChannels->GetValue());
  unit->Manufacturer->SetValue(Manufacturer->GetValue());
  unit->ModelName->SetAsString(ModelName->GetAsString());
  unit->ChannelRelayDelay->SetValue(ChannelRelayDelay->GetValue());
  unit->AllowFactoryClear->SetValue(AllowFactoryClear->GetValue());
  unit->SetFeatureSet(FeatureSet->GetValue());
  // A value of 1 or more counts as having a feature set; 0 does not. It is derived once here, so
  // setting FeatureSet later does not change it.
  unit->HasFeatureSet = unit->GetFeatureSet() >= 1;
  unit->KeyControlModifier->SetValue(KeyControlModifier->GetValue());
  unit->TemperatureThreshold->SetValue(TemperatureThreshold->GetValue());
  unit->SetLearnAllowed(LearnAllowed->GetValue());
  unit->SetLearnMasterMode(LearnMasterMode->GetValue());
  unit->SetLearnNetworkAllowed(LearnNetworkAllowed->GetValue());
  unit->SetLearnedFlag(LearnedFlag->GetValue());
  unit->DefaultDNCYCTimer->SetValue(DefaultDNCYCTimer->GetValue());
  unit->StatusRequestInterval->SetValue(StatusRequestInterval->GetValue());
  unit->Password->SetAsString(Password->GetAsString());
  unit->OutputLevelSave->SetValue(OutputLevelSave->GetValue());
  unit->OutputLevelRestore->SetValue(OutputLevelRestore->GetValue());
  unit->KeyDebounceDuration->SetValue(KeyDebounceDuration->GetValue());
  unit->KeyDoubleClickDuration->SetValue(KeyDoubleClickDuration->GetValue());
  unit->KeyLongPressDuration->SetValue(KeyLongPressDuration->GetValue());
  // The parameter counts in steps of 1/61 s and the model holds an ordinal, hence the conversion:
  // 488 is 8 seconds, which is ordinal 3.
  ExtraLongPressFromParameter(unit->KeyExtraLongPressDuration,
                              KeyExtraLongPressDuration->GetValue());
  // Only the first item is kept, and an empty list gives 0.
  unit->InstallSWNumber->SetValue(InstallSWNumber->GetItem(0, 0));
}

// The pairs are listed once and used twice, first for the values and then, when marking, for the
// Modified flags. A setting added to a table therefore gets both; one written outside the tables
// needs its own line in each half.
void TZarnWirelessInputUnitQaldoAgent::WriteUnitSettings(TZarnWirelessInputUnit* unit) {
  const std::pair<TIntegerQaldoAttribute*, TIntegerAttribute*> integers[] = {
      {Manufacturer, unit->Manufacturer},
      {InstalledKeys, unit->InstalledKeys},
      {InstalledChannels, unit->InstalledChannels},
      {ChannelRelayDelay, unit->ChannelRelayDelay},
      {FeatureSet, unit->FeatureSet},
      {KeyControlModifier, unit->KeyControlModifier},
      {TemperatureThreshold, unit->TemperatureThreshold},
      {DefaultDNCYCTimer, unit->DefaultDNCYCTimer},
      {StatusRequestInterval, unit->StatusRequestInterval}};
  for (const auto& [parameter, source] : integers) parameter->SetValue(source->GetValue());
  ModelName->SetAsString(unit->ModelName->GetAsString());
  AllowFactoryClear->SetValue(unit->AllowFactoryClear->GetValue());
  Password->SetAsString(unit->Password->GetAsString());
  const std::pair<TBooleanQaldoAttribute*, TBooleanAttribute*> learn[] = {
      {LearnAllowed, unit->LearnAllowed},
      {LearnMasterMode, unit->LearnMasterMode},
      {LearnNetworkAllowed, unit->LearnNetworkAllowed},
      {LearnedFlag, unit->LearnedFlag}};
  for (const auto& [parameter, source] : learn) parameter->SetValue(source->GetValue());
  OutputLevelSave->SetValue(unit->OutputLevelSave->GetValue());
  OutputLevelRestore->SetValue(unit->OutputLevelRestore->GetValue());
  // The table holds the base type so that the short times and the extra-long press share one loop,
  // in which the parameter pointer tells which conversion applies.
  const std::pair<TIntegerQaldoAttribute*, TEnumeratedTypeAttribute*> times[] = {
      {KeyDebounceDuration, unit->KeyDebounceDuration},
      {KeyDoubleClickDuration, unit->KeyDoubleClickDuration},
      {KeyLongPressDuration, unit->KeyLongPressDuration},
      {KeyExtraLongPressDuration, unit->KeyExtraLongPressDuration}};
  // The three short times go as ordinals of the 16 ms step, the extra-long press in 1/61 s.
  for (const auto& [parameter, source] : times)
    parameter->SetValue(parameter == KeyExtraLongPressDuration ? ExtraLongPressToParameter(source)
                                                               : source->GetValue());
  InstallSWNumber->SetAsString(std::to_string(unit->InstallSWNumber->GetValue()));
  // Without marking only the values are refreshed, and whatever Modified flags the parameters
  // carry stay as they are.
  if (!Marking()) return;
  for (const auto& [parameter, source] : integers) TakeModifiedFlag(parameter, {source});
  TakeModifiedFlag(ModelName, {unit->ModelName});
  TakeModifiedFlag(AllowFactoryClear, {unit->AllowFactoryClear});
  TakeModifiedFlag(Password, {unit->Password});
  for (const auto& [parameter, source] : times) TakeModifiedFlag(parameter, {source});
  // The unit takes its learn settings and its output level memory as one group each.
  for (TCustomKeshAttribute* parameter : {OutputLevelSave, OutputLevelRestore})
    TakeModifiedFlag(parameter, {unit->OutputLevelSave, unit->OutputLevelRestore});
  // A change to one of the four learn settings counts for all of them: switching LearnMasterMode
  // alone also has LearnAllowed, LearnNetworkAllowed and LearnedFlag take the flag.
  for (const auto& [parameter, source] : learn)
    TakeModifiedFlag(parameter, {unit->LearnAllowed, unit->LearnMasterMode,
                                 unit->LearnNetworkAllowed, unit->LearnedFlag});
  // Set without looking at the model's attribute, so this parameter counts as modified each time
  // the settings are written with marking on.
  InstallSWNumber->Modified = true;
}

// --- indicator brightness

void TZarnWirelessInputUnitQaldoAgent::ReadIndicatorBrightness(TZarnWirelessInputUnit* unit) {
  unit->IndicatorActivityLevel->SetValue(IndicatorBrightnessActivity->GetValue());
  unit->IndicatorBackgroundLevel->SetValue(IndicatorBrightnessBackground->GetValue());
  unit->IndicatorNightlightLevel->SetValue(IndicatorBrightnessNightlight->GetValue());
  // The timeout passes through a code table, and the writer uses the opposite function of the
  // pair. The levels above it are copied as they are.
  unit->IndicatorActivityTimeout->SetValue(
      TimeToWirelessCode(IndicatorBrightnessActivityTimeout->GetValue()));
  // The three groups are looked up in the primary application. Passing the parameter and not just
  // its number lets the lookup know which parameter held it.
  unit->IndicatorActivityGroup->SetObject(
      FindPrimaryApplicationGroup(unit, IndicatorBrightnessActivityGroup));
  unit->IndicatorBackgroundGroup->SetObject(
      FindPrimaryApplicationGroup(unit, IndicatorBrightnessBackgroundGroup));
  unit->IndicatorNightlightGroup->SetObject(
      FindPrimaryApplicationGroup(unit, IndicatorBrightnessNightlightGroup));
}

// Besides the parameter and the group, each table row names the model attributes whose change
// concerns the row. A new activity level thus marks the activity level, its timeout and its group,
// but leaves background and nightlight alone.
void TZarnWirelessInputUnitQaldoAgent::WriteIndicatorBrightness(TZarnWirelessInputUnit* unit) {
  IndicatorBrightnessActivity->SetValue(unit->IndicatorActivityLevel->GetValue());
  IndicatorBrightnessBackground->SetValue(unit->IndicatorBackgroundLevel->GetValue());
  IndicatorBrightnessNightlight->SetValue(unit->IndicatorNightlightLevel->GetValue());
  IndicatorBrightnessActivityTimeout->SetValue(
      WirelessCodeToTime(unit->IndicatorActivityTimeout->GetValue()));
  // A missing group goes out as 0, as the unit takes it, and is always sent.
  const struct {
    TIntegerQaldoAttribute* Parameter;
    TObjectReferenceAttribute* Group;
    std::vector<TCustomKeshAttribute*> Sources;
  } groups[] = {{IndicatorBrightnessActivityGroup,
                 unit->IndicatorActivityGroup,
                 {unit->IndicatorActivityLevel, unit->IndicatorActivityTimeout,
                  unit->IndicatorActivityGroup}},
                {IndicatorBrightnessBackgroundGroup,
                 unit->IndicatorBackgroundGroup,
                 {unit->IndicatorBackgroundLevel, unit->IndicatorBackgroundGroup}},
                {IndicatorBrightnessNightlightGroup,
                 unit->IndicatorNightlightGroup,
                 {unit->IndicatorNightlightLevel, unit->IndicatorNightlightGroup}}};
  for (const auto& group : groups) {
    auto* address = dynamic_cast<TQaldoObject*>(group.Group->GetObject());
    group.Parameter->SetValue(WrittenNumber(address, 0));
  }
  if (!Marking()) return;
  // The indexes follow the table's order: 0 activity, 1 background, 2 nightlight. Reordering the
  // rows means changing these lines as well.
  TakeModifiedFlag(IndicatorBrightnessActivity, groups[0].Sources);
  TakeModifiedFlag(IndicatorBrightnessActivityTimeout, groups[0].Sources);
  TakeModifiedFlag(IndicatorBrightnessBackground, groups[1].Sources);
  TakeModifiedFlag(IndicatorBrightnessNightlight, groups[2].Sources);
  for (const auto& group : groups) {
    TakeModifiedFlag(group.Parameter, group.Sources);
    // Comes after TakeModifiedFlag, so that a missing group still ends up marked when none of its
    // sources was changed.
    if (!group.Group->GetObject()) group.Parameter->Modified = true;
  }
}

// --- channels

void TZarnWirelessInputUnitQaldoAgent::ReadChannels(TZarnWirelessInputUnit* unit) {
  // The smaller of the two counts keeps the index inside the collection if it differs from the
  // number of fitted channels.
  const int handled = std::min(unit->InstalledChannels->GetValue(), unit->Channels->GetCount());
  for (int i = 0; i < handled; ++i) {
    TWirelessChannel* channel = unit->Channels->ChannelAt(i);
    // Bit i stands for channel i. A mask of 2 makes channel 0 a dimmer and channel 1 a relay.
    channel->SetOutputType((ChannelRelayMask->GetValue() >> i) & 1 ? wotRelay : wotDimmer);
    // Has to be set before the group: the next statement asks the channel for its application type
    // to decide in which application the group number is looked up.
    channel->SetApplicationType(
        IntegerToWirelessUnitApplicationType(OutputGroupSecondary->GetItem(i, false) ? 1 : 0));
    channel->SetGroup(GroupOf(unit->ApplicationOf(channel->GetApplicationType() == uapSecondary),
                              OutputGroup->GetName(), OutputGroup->GetItem(i, 255)));
    // From here on a list shorter than the channel number supplies the default given: the full
    // level 255 as maximum, 1 as minimum and threshold, 0 as saved level.
    channel->SetDimmingCurve(IntegerToWirelessChannelDimmingCurve(OutputMapping->GetItem(i, 0)));
    channel->SetMinimumLevel(OutputMinimumLevel->GetItem(i, 1));
    channel->SetMaximumLevel(OutputMaximumLevel->GetItem(i, 255));
    channel->SetThresholdLevel(OutputLevelThreshold->GetItem(i, 1));
    channel->SetSavedLevel(OutputLevelSaved->GetItem(i, 0));
    // Values just read from the unit are no changes. With the flags left set, the next marked
    // write would report them all as modified.
    for (TCustomKeshAttribute* attribute : std::initializer_list<TCustomKeshAttribute*>{
             channel->OutputType, channel->ApplicationType, channel->Group, channel->DimmingCurve,
             channel->MinimumLevel, channel->MaximumLevel, channel->ThresholdLevel,
             channel->SavedLevel})
      attribute->Modified = false;
  }
}

// One list parameter carries a setting for all channels, so a change in a single channel marks the
// whole list. The flags are collected over the loop and assigned once at the end.
void TZarnWirelessInputUnitQaldoAgent::WriteChannels(TZarnWirelessInputUnit* unit) {
  const int handled = std::min(unit->InstalledChannels->GetValue(), unit->Channels->GetCount());
  int32_t relayMask = 0;
  bool typeChanged = false, applicationChanged = false, groupChanged = false, curveChanged = false;
  bool minimumChanged = false, maximumChanged = false, thresholdChanged = false,
       savedChanged = false;
  for (int i = 0; i < handled; ++i) {
    TWirelessChannel* channel = unit->Channels->ChannelAt(i);
    OutputGroupSecondary->SetItem(i, channel->GetApplicationType() == uapSecondary);
    // A channel without a group goes out as the unused address and not as an address of 0.
    OutputGroup->SetItem(i, GroupAddressOrUnused(channel->GetGroup()));
    OutputMapping->SetItem(
        i, WirelessChannelDimmingCurveToInteger(
               static_cast<TWirelessChannelDimmingCurve>(channel->GetDimmingCurve())));
    OutputMinimumLevel->SetItem(i, channel->GetMinimumLevel());
    OutputMaximumLevel->SetItem(i, channel->GetMaximumLevel());
    OutputLevelThreshold->SetItem(i, channel->GetThresholdLevel());
    OutputLevelSaved->SetItem(i, channel->GetSavedLevel());
    // Both relay kinds set the channel's bit. One bit cannot tell them apart, and reading gives
    // wotRelay for a set bit. With a relay as channel 1 only, the mask is 1 << 1 = 2.
    if (channel->GetOutputType() == wotRelay || channel->GetOutputType() == wotLatchingRelay)
      relayMask |= 1 << i;
    typeChanged = typeChanged || channel->OutputType->Modified;
    applicationChanged = applicationChanged || channel->ApplicationType->Modified;
    // A channel without a group marks the list too, even if nobody has touched its reference, so
    // the unused address is passed on.
    groupChanged = groupChanged || !channel->GetGroup() || channel->Group->Modified;
    curveChanged = curveChanged || channel->DimmingCurve->Modified;
    minimumChanged = minimumChanged || channel->MinimumLevel->Modified;
    maximumChanged = maximumChanged || channel->MaximumLevel->Modified;
    thresholdChanged = thresholdChanged || channel->ThresholdLevel->Modified;
    savedChanged = savedChanged || channel->SavedLevel->Modified;
  }
  ChannelRelayMask->SetValue(relayMask);
  // The entries behind the handled channels get fixed values, so nothing stays from channels no
  // longer fitted. With one channel handled, the filling starts at entry 1. It does not touch the
  // change flags. The lower bound of 0 keeps a negative count from giving a negative index.
  for (int i = std::max(handled, 0); i < ChannelItems; ++i) {
    OutputGroupSecondary->SetItem(i, false);
    OutputGroup->SetItem(i, 255);
    OutputMapping->SetItem(i, 1);
    OutputMinimumLevel->SetItem(i, 1);
    OutputMaximumLevel->SetItem(i, 255);
    OutputLevelThreshold->SetItem(i, 1);
    OutputLevelSaved->SetItem(i, 0);
  }
  if (!Marking()) return;
  // The flags are assigned and not combined with their old state, so a list without changes loses
  // a flag left from before.
  ChannelRelayMask->Modified = typeChanged;
  OutputGroupSecondary->Modified = applicationChanged;
  OutputGroup->Modified = groupChanged;
  OutputMapping->Modified = curveChanged;
  OutputMinimumLevel->Modified = minimumChanged;
  OutputMaximumLevel->Modified = maximumChanged;
  OutputLevelThreshold->Modified = thresholdChanged;
  OutputLevelSaved->Modified = savedChanged;
}

// --- key masks

void TZarnWirelessInputUnitQaldoAgent::ReadKeyMasks(TZarnWirelessInputUnit* unit) {
  // The enable flags of the keys come from the unit's current mask, while the four stored masks
  // are only copied into the model.
  unit->KeyMaskAllowed->SetValue(KeyMaskAllowed->GetValue());
  unit->KeyMaskSave->SetValue(KeyMaskSave->GetValue());
  // Bit i belongs to key i: a mask of 5 enables keys 0 and 2 and disables the others.
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i)
    unit->InputKeys->KeyAt(i)->SetKeyEnabled((KeyCurrentMask->GetValue() >> i) & 1);
  for (size_t n = 0; n < KeyEnableMask.size(); ++n)
    unit->KeyEnableMask[n]->SetValue(KeyEnableMask[n]->GetValue());
  // The mask is controlled through a group of the enable-control application, not of the unit's
  // own applications. Without a network there is no such application and the reference becomes
  // null.
  TZarnGroup* group = GroupOf(EnableControlApplication(unit), KeyMaskNetworkVariable->GetName(),
                              KeyMaskNetworkVariable->GetValue());
  unit->KeyMaskControlGroup->SetObject(group);
  for (size_t n = 0; n < unit->KeyMaskControlLevel.size(); ++n) {
    // The value 255 stands for no level and is sorted out before the number is treated as a bus
    // address. A list that is too short gives the same value.
    const int32_t level = KeyMaskNetworkVariableLevels->GetItem(static_cast<int>(n), 255);
    unit->KeyMaskControlLevel[n]->SetObject(
        level == 255 || !group
            ? nullptr
            : group->Levels->GetLevel(
                  zarn_agent::BusAddress(KeyMaskNetworkVariableLevels->GetName(), level), true,
                  true));
  }
}

// Key masking goes out switched off with all keys enabled, whatever the model holds. Of the
// model's mask settings, the control group and its levels are sent, and KeyMaskSave only decides a
// flag.
void TZarnWirelessInputUnitQaldoAgent::WriteKeyMasks(TZarnWirelessInputUnit* unit) {
  KeyMaskAllowed->SetValue(false);
  KeyMaskSave->SetValue(false);
  const int keys = unit->InputKeys->GetCount();
  // One set bit for each key: four keys give (1 << 4) - 1 = 15. The shift needs fewer than 32
  // keys, and the parameter's range has room for sixteen.
  KeyCurrentMask->SetValue(static_cast<int32_t>((1u << keys) - 1));
  for (TIntegerQaldoAttribute* mask : KeyEnableMask) mask->SetValue(65535);
  KeyMaskNetworkVariable->SetValue(
      GroupAddressOrUnused(dynamic_cast<TQaldoObject*>(unit->KeyMaskControlGroup->GetObject())));
  for (size_t n = 0; n < unit->KeyMaskControlLevel.size(); ++n)
    KeyMaskNetworkVariableLevels->SetItem(static_cast<int>(n),
                                          GroupAddressOrUnused(dynamic_cast<TQaldoObject*>(
                                              unit->KeyMaskControlLevel[n]->GetObject())));
  if (!Marking()) return;
  // These two are marked unconditionally, since their values do not come from settings whose flags
  // could tell of a change.
  KeyMaskAllowed->Modified = true;
  KeyCurrentMask->Modified = true;
  // A unit that saves its mask has the saving switched off.
  KeyMaskSave->Modified = unit->KeyMaskSave->GetValue();
  // Writing the full masks is not reported as a change, and the same goes for the control levels.
  for (TIntegerQaldoAttribute* mask : KeyEnableMask) mask->Modified = false;
  KeyMaskNetworkVariableLevels->Modified = false;
  TakeModifiedFlag(KeyMaskNetworkVariable, {unit->KeyMaskControlGroup});
}

// --- key events

int KeyPressStateOfEvent(TKeyEvent* event) {
  // Drops bit 128 and maps the rest to a key state: 1 to 4 stand for themselves, 5 and 6 share
  // state 5, and the remaining values give 0. An event type of 134 becomes 6 and so state 5.
  const int type = event->EventType->GetValue() & 127;
  if (type >= 1 && type <= 4) return type;
  return type == 5 || type == 6 ? 5 : 0;
}

// Packs an event into a command and two data bytes. With a key, the command comes from the key's
// own state; without one, as for the expiry of a block, it comes from the event. In both cases the
// event's command decides what the data bytes mean.
TWirelessEventCode EncodeKeyEvent(TKeyEvent* event, TWirelessInputKey* key) {
  TWirelessEventCode code;
  TKeyCommand* command = event->GetCommand();
  if (key)
    code.Command = KeyCommandTypeToCode(
        static_cast<TKeyCommandType>(key->CommandTypeOfState(KeyPressStateOfEvent(event))));
  else
    code.Command = command ? command->GetAddress() : 0;
  // With no command there are no parameter types to go by, so the data bytes keep the values a new
  // code starts with.
  if (!command) return code;
  switch (command->GetParameter1Type()) {
    case prmMacroOffset: code.Data1 = event->GetDataMacroNumber(); break;
    case prmRampRate: code.Data1 = event->GetDataRampRate(); break;
    // A time is split over both bytes. For 300 seconds the low byte is 300 & 255 = 44, and the
    // high byte from the second switch is 300 >> 8 = 1. The pair holds at most 65535 seconds.
    case prmTimeLow: code.Data1 = event->GetDataTimeSeconds() & 255; break;
    case prmTargetLevel:
    case prmLevelDelta: code.Data1 = event->GetDataLevel(); break;
    case prmNWVariable:
      // The class name is needed because this is a free function; a null group becomes the unused
      // address.
      code.Data1 = TZarnUnitQaldoAgent::GroupAddressOrUnused(event->GetDataGroup());
      break;
    case prmSceneCtrlBlk: code.Data1 = event->GetDataSceneBlock(); break;
    default: break;
  }
  switch (command->GetParameter2Type()) {
    case prmRampRate: code.Data2 = event->GetDataRampRate(); break;
    case prmTimeHigh: code.Data2 = (event->GetDataTimeSeconds() >> 8) & 255; break;
    case prmNWVarValue:
      // The byte is replaced only when a level is referenced; otherwise it keeps its initial
      // value.
      if (TLevel* level = event->GetDataGroupLevel()) code.Data2 = level->GetAddress();
      break;
    default: break;
  }
  return code;
}

// Reverse of EncodeKeyEvent. It chooses the command from its code, then reads each data byte as
// the command's parameter types say. The names in source serve the range checks, so that a bad
// number is told under the parameter it came from.
void DecodeKeyEvent(TKeyEvent* event, const TWirelessEventCode& read,
                    TZarnApplication* enableControl, const TWirelessEventSource& source) {
  using zarn_agent::CheckParameterRange;
  using zarn_agent::UnitByteMax;
  // All three numbers are checked before the event is touched. From here on only the checked copy
  // is used, not read.
  const TWirelessEventCode code = {
      CheckParameterRange(source.Command, read.Command, 0, UnitByteMax),
      CheckParameterRange(source.Data1, read.Data1, 0, UnitByteMax),
      CheckParameterRange(source.Data2, read.Data2, 0, UnitByteMax)};
  // A ramp rate is an ordinal with fewer values than a byte has, so it needs this narrower check
  // on top of the first one.
  auto rampRate = [](const std::string& parameter, int32_t value) {
    return CheckParameterRange(parameter, value, 0, rr1020Seconds);
  };
  TKeyCommand* command = KeyCommandFactory()->FindByType(CodeToKeyCommandType(code.Command));
  // A code without a known command becomes the idle command, so the event does not keep the
  // command it had before. Should there be no idle command either, the data below is left alone.
  if (!command) command = KeyCommandFactory()->FindByType(cmdIdle);
  event->SetCommand(command);
  // Collects just the attributes assigned here. Data the command does not use keeps its value and
  // its Modified flag.
  std::vector<TCustomKeshAttribute*> touched = {event->Command};
  if (command) {
    switch (command->GetParameter1Type()) {
      case prmMacroOffset:
        event->SetDataMacroNumber(code.Data1);
        touched.push_back(event->DataMacroNumber);
        break;
      case prmRampRate:
        event->SetDataRampRate(rampRate(source.Data1, code.Data1));
        touched.push_back(event->DataRampRate);
        break;
      case prmTimeLow:
        // Sets the low byte and thereby discards the old time. The second switch adds to it, so
        // this one has to run first.
        event->SetDataTimeSeconds(code.Data1);
        touched.push_back(event->DataTimeSeconds);
        break;
      case prmTargetLevel:
      case prmLevelDelta:
        event->SetDataLevel(code.Data1);
        touched.push_back(event->DataLevel);
        break;
      case prmNWVariable:
        // Control groups of a key event belong to the enable-control application. The group must
        // be in place before the second parameter is read, because its level is looked up inside
        // it.
        event->SetDataGroup(GroupOf(enableControl, source.Data1, code.Data1));
        touched.push_back(event->DataGroup);
        break;
      case prmSceneCtrlBlk:
        event->SetDataSceneBlock(code.Data1);
        touched.push_back(event->DataSceneBlock);
        break;
      default: break;
    }
    switch (command->GetParameter2Type()) {
      case prmRampRate:
        event->SetDataRampRate(rampRate(source.Data2, code.Data2));
        touched.push_back(event->DataRampRate);
        break;
      case prmTimeHigh:
        // Adds the high byte to the low one set above: 44 + 1 x 256 = 300 seconds.
        event->SetDataTimeSeconds(event->GetDataTimeSeconds() + code.Data2 * 256);
        touched.push_back(event->DataTimeSeconds);
        break;
      case prmTargetLevel:
        event->SetDataLevel(code.Data2);
        touched.push_back(event->DataLevel);
        break;
      case prmNWVarValue: {
        // Taken from the event, where the first switch has just stored it. Without a group, or
        // with 255 as the value, the level becomes null.
        TZarnGroup* group = event->GetDataGroup();
        event->SetDataGroupLevel(
            code.Data2 == 255 || !group
                ? nullptr
                : group->Levels->GetLevel(zarn_agent::BusAddress(source.Data2, code.Data2), true,
                                          true));
        touched.push_back(event->DataGroupLevel);
        break;
      }
      default: break;
    }
  }
  for (TCustomKeshAttribute* attribute : touched) attribute->Modified = false;
}

// --- blocks

void TZarnWirelessInputUnitQaldoAgent::ReadBlocks(TZarnWirelessInputUnit* unit) {
  // The events' control groups live here, independent of whether the block itself uses the primary
  // or the secondary application.
  TZarnApplication* enableControl = EnableControlApplication(unit);
  for (int j = 0; j < unit->InputBlocks->GetCount(); ++j) {
    TWirelessInputBlock* block = unit->InputBlocks->BlockAt(j);
    // Lives to the end of the iteration and so spans all changes made to this block.
    TUpdateBracket update(block);
    // Comes first because the application looked up next depends on it. A missing flag means the
    // primary application.
    block->SetApplicationType(
        IntegerToWirelessUnitApplicationType(BlockGroupSecondary->GetItem(j, false) ? 1 : 0));
    TZarnApplication* application =
        unit->ApplicationOf(block->GetApplicationType() == uapSecondary);
    TZarnGroup* group = GroupOf(application, BlockGroup->GetName(), BlockGroup->GetItem(j, 255));
    // When the number yields no group, the block takes group 255 of the same application. Only
    // without an application does it stay without a group.
    block->SetGroup(group ? group : GroupOf(application, BlockGroup->GetName(), 255));
    // The unit numbers the two memories the other way round.
    block->SetMemory2(BlockMemory1->GetItem(j, 0));
    block->SetMemory1(BlockMemory2->GetItem(j, 0));
    // Items missing from the three lists count as 0. The expiry event has the same form as a key
    // event and shares its decoder.
    DecodeKeyEvent(block->GetExpiryEvent(),
                   {BlockExpiryCommand->GetItem(j, 0), BlockExpiryParameter1->GetItem(j, 0),
                    BlockExpiryParameter2->GetItem(j, 0)},
                   enableControl,
                   {BlockExpiryCommand->GetName(), BlockExpiryParameter1->GetName(),
                    BlockExpiryParameter2->GetName()});
    for (TCustomKeshAttribute* attribute : std::initializer_list<TCustomKeshAttribute*>{
             block->ApplicationType, block->Group, block->Memory1, block->Memory2,
             block->ExpiryEvent})
      attribute->Modified = false;
  }
}

// Each parameter holds one item per block, so a change in one block marks the list for all of
// them.
void TZarnWirelessInputUnitQaldoAgent::WriteBlocks(TZarnWirelessInputUnit* unit) {
  // The names follow the parameters, not the block's attributes: memory1 watches the block's
  // Memory2 and memory2 its Memory1, in line with the exchange of the two values.
  bool application = false, group = false, memory1 = false, memory2 = false, expiry = false;
  for (int j = 0; j < unit->InputBlocks->GetCount(); ++j) {
    TWirelessInputBlock* block = unit->InputBlocks->BlockAt(j);
    BlockGroupSecondary->SetItem(j, block->GetApplicationType() == uapSecondary);
    BlockGroup->SetItem(j, GroupAddressOrUnused(block->GetGroup()));
    BlockMemory1->SetItem(j, block->GetMemory2());
    BlockMemory2->SetItem(j, block->GetMemory1());
    TKeyEvent* event = block->GetExpiryEvent();
    // No key is passed, so the command is the event's own; a block has no key states to take it
    // from.
    const TWirelessEventCode code = EncodeKeyEvent(event, nullptr);
    BlockExpiryCommand->SetItem(j, code.Command);
    BlockExpiryParameter1->SetItem(j, code.Data1);
    BlockExpiryParameter2->SetItem(j, code.Data2);
    application = application || block->ApplicationType->Modified;
    // A block without a group marks the list each time, so that the unused address is passed on.
    group = group || !block->GetGroup() || block->Group->Modified;
    memory1 = memory1 || block->Memory2->Modified;
    memory2 = memory2 || block->Memory1->Modified;
    // The event's settings, not its identity: a new event's OID is no change for the unit.
    for (int i = 0; event && i < event->Attributes()->GetCount(); ++i)
      if (auto* attribute =
              dynamic_cast<TCustomKeshAttribute*>(event->Attributes()->GetAttribute(i));
          attribute && attribute != event->GetOIDAttribute())
        expiry = expiry || attribute->Modified;
  }
  if (!Marking()) return;
  BlockGroupSecondary->Modified = application;
  BlockGroup->Modified = group;
  BlockMemory1->Modified = memory1;
  BlockMemory2->Modified = memory2;
  // The three go together because the command decides how the two data items are read: a changed
  // time in one event marks its command list as well.
  for (TCustomKeshAttribute* parameter :
       {BlockExpiryCommand, BlockExpiryParameter1, BlockExpiryParameter2})
    parameter->Modified = expiry;
}

// --- keys

void TZarnWirelessInputUnitQaldoAgent::ReadKeys(TZarnWirelessInputUnit* unit) {
  // Handed to the decoder for each state of each key; null is allowed and leaves the events
  // without control groups.
  TZarnApplication* enableControl = EnableControlApplication(unit);
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i) {
    TWirelessInputKey* key = unit->InputKeys->KeyAt(i);
    TUpdateBracket update(key);
    // The links are rebuilt from the block map below. Without clearing, a second read would keep
    // links the unit no longer has.
    key->AssociatedBlocks->Clear();
    TIntArrayQaldoAttribute* commands = CommandLookupOf(i);
    TIntArrayQaldoAttribute* data1 = Parameter1Of(i);
    TIntArrayQaldoAttribute* data2 = Parameter2Of(i);
    // The lists can be missing for a key beyond the parameter families. The names are then empty
    // and the codes 0, so the key still gets its events decoded.
    const TWirelessEventSource source = {commands ? commands->GetName() : std::string(),
                                         data1 ? data1->GetName() : std::string(),
                                         data2 ? data2->GetName() : std::string()};
    for (int s = 0; s < TWirelessInputKey::StateCount; ++s)
      DecodeKeyEvent(key->EventOf(s),
                     {commands ? commands->GetItem(s, 0) : 0, data1 ? data1->GetItem(s, 0) : 0,
                      data2 ? data2->GetItem(s, 0) : 0},
                     enableControl, source);
    // One flag per block: with flags 1, 0, 1 the key drives blocks 0 and 2. A missing map leaves
    // the key without blocks.
    TBooleanArrayQaldoAttribute* blockMap = BlockMapOf(i);
    for (int j = 0; blockMap && j < unit->InputBlocks->GetCount(); ++j)
      if (blockMap->GetItem(j, false))
        key->AssociatedBlocks->AddBlock(unit->InputBlocks->BlockAt(j));
    // Adding the blocks above is part of the read. WriteKeys takes this flag as the sign of a
    // changed block map, so it has to start out false.
    key->AssociatedBlocks->BlocksChanged = false;
    // A key that drives exactly one block shows that block's application and group as its own.
    // With none or several there is no single group to show, and the group is emptied.
    if (key->AssociatedBlocks->GetCount() == 1) {
      TWirelessInputBlock* block = key->AssociatedBlocks->BlockAt(0);
      key->SetApplicationType(block->GetApplicationType());
      key->SetGroup(block->GetGroup());
    } else {
      key->SetGroup(nullptr);
    }
    {
      // The extra braces limit the lock to the assignment of the micro functions; it is released
      // before RefreshForScene runs.
      TLockHolder hold(key->StateLock);
      for (int s = 0; s < TWirelessInputKey::StateCount; ++s) {
        TKeyCommand* command = key->EventOf(s)->GetCommand();
        // The micro function is found by the type of the state's command, so the events must be
        // decoded by now. A state without a command gets none.
        key->SetStateMicroFunction(
            s, command ? SorrelMicroFunctionFactory()->FindByType(command->GetCommandType())
                       : nullptr);
      }
    }
    // Placed after the events and micro functions are set and before the key is asked about its
    // scene.
    key->RefreshForScene();
    if (!key->HasSceneCommand()) continue;
    int32_t sceneNumber = 0;
    // The first state with a scene command decides the scene for the whole key; scene numbers in
    // later states are not looked at.
    for (int s = 0; s < TWirelessInputKey::StateCount; ++s) {
      TKeyCommand* command = key->EventOf(s)->GetCommand();
      if (command && command->IsSceneCommand()) {
        sceneNumber = key->EventOf(s)->GetDataSceneBlock();
        break;
      }
    }
    TSorrelSceneDirector* director = unit->GetSceneDirector();
    // The number comes from the unit and may name a scene that was not read. Such a key is left
    // with the scene reference it has.
    if (director && sceneNumber >= 0 && sceneNumber < director->Scenes->GetCount())
      key->SetScene(director->Scenes->SceneAt(sceneNumber));
  }
}

void TZarnWirelessInputUnitQaldoAgent::WriteKeys(TZarnWirelessInputUnit* unit) {
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i) {
    TWirelessInputKey* key = unit->InputKeys->KeyAt(i);
    TIntArrayQaldoAttribute* commands = CommandLookupOf(i);
    TIntArrayQaldoAttribute* data1 = Parameter1Of(i);
    TIntArrayQaldoAttribute* data2 = Parameter2Of(i);
    TBooleanArrayQaldoAttribute* blockMap = BlockMapOf(i);
    // All four lists are needed. A key beyond the parameter families is passed over, with nothing
    // written for it.
    if (!commands || !data1 || !data2 || !blockMap) continue;
    bool commandChanged = false, data1Changed = false, data2Changed = false;
    for (int s = 0; s < TWirelessInputKey::StateCount; ++s) {
      TKeyEvent* event = key->EventOf(s);
      // The key is passed, so the command follows the key's setting for the state, while the data
      // comes from the event.
      const TWirelessEventCode code = EncodeKeyEvent(event, key);
      commands->SetItem(s, code.Command);
      data1->SetItem(s, code.Data1);
      data2->SetItem(s, code.Data2);
      commandChanged = commandChanged || event->Command->Modified;
      // Ramp rate and time appear here and in the test for the second byte, since a command can
      // carry a ramp rate in either one and a time is split over both.
      data1Changed = data1Changed || event->DataRampRate->Modified ||
                     event->DataTimeSeconds->Modified || event->DataLevel->Modified ||
                     event->DataGroup->Modified || event->DataSceneBlock->Modified ||
                     event->DataMacroNumber->Modified;
      data2Changed = data2Changed || event->DataRampRate->Modified ||
                     event->DataTimeSeconds->Modified || event->DataGroupLevel->Modified;
    }
    // The map is written in full, with false for blocks the key does not drive, so a removed link
    // disappears from the unit.
    for (int j = 0; j < unit->InputBlocks->GetCount(); ++j)
      blockMap->SetItem(j, key->AssociatedBlocks->IndexOf(unit->InputBlocks->BlockAt(j)) >= 0);
    // Continues instead of returning: these parameters exist once per key, and the remaining keys
    // still need their values.
    if (!Marking()) continue;
    commands->Modified = commandChanged;
    // A new command gives the data bytes a new meaning, so they are marked along with it even when
    // their own attributes are unchanged.
    data1->Modified = commandChanged || data1Changed;
    data2->Modified = commandChanged || data2Changed;
    blockMap->Modified = key->AssociatedBlocks->BlocksChanged;
  }
}

// --- key indicators

void TZarnWirelessInputUnitQaldoAgent::ReadKeyIndicators(TZarnWirelessInputUnit* unit) {
  // Expects the keys to be read already, because HasSceneCommand depends on their events.
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i) {
    TWirelessInputKey* key = unit->InputKeys->KeyAt(i);
    TWirelessInputIndicator* indicator = key->GetIndicator();
    if (!indicator) continue;
    // The byte holds the mode in its low five bits and the source kind above them. For 131, which
    // is 4 x 32 + 3, the mode is 3. The kind is not kept, as the writer works it out again from
    // the key.
    const int32_t control = IndicatorControlByte->GetItem(i, 0) & 31;
    // Five bits can hold up to 31, but only 0 to 6 are modes; a higher number turns the indicator
    // off.
    indicator->SetIndicatorMode(control <= 6 ? control : imAlwaysOff);
    // The upper two bits describe the colour when on, the lower two the colour when off. A value
    // of 5 gives orange for both; with 12 both upper bits are set, so the colour when on is none.
    const int32_t colour = IndicatorColourControl->GetNibble(i, 0);
    indicator->SetColorOn((colour & 4) && !(colour & 8) ? micOrange : micNone);
    indicator->SetColorOff((colour & 1) && !(colour & 2) ? micOrange : micNone);
    // The unit counts blocks from 0 and the model from 1, so an item of 0 becomes block 1. For a
    // key with a scene command the item is not a block index and is taken as it stands.
    indicator->SetBlockNumber(IndicatorInformationSource->GetItem(i, 0) +
                              (key->HasSceneCommand() ? 0 : 1));
    indicator->SetLowerLimit(IndicatorLowerLimit->GetItem(i, 0));
    indicator->SetUpperLimit(IndicatorUpperLimit->GetItem(i, 0));
    // The key's scene is cleared here too: ReadKeys assigns it without resetting its flag, and
    // WriteKeyIndicators reads that flag.
    for (TCustomKeshAttribute* attribute : std::initializer_list<TCustomKeshAttribute*>{
             indicator->IndicatorMode, indicator->BlockNumber, indicator->ColorOn,
             indicator->ColorOff, indicator->LowerLimit, indicator->UpperLimit, key->Scene})
      attribute->Modified = false;
  }
}

namespace {

// What the indicator of a key shows: 6 a scene, 4 an enable-control group, 0 a lighting one.
int32_t IndicatorSourceKind(TWirelessInputKey* key) {
  // The order is the priority: a scene command wins over an enable command, and both win over the
  // application of the key's group.
  if (key->HasSceneCommand()) return 6;
  if (key->HasControlEnableCommand()) return 4;
  TZarnGroup* group = key->GetGroup();
  TZarnApplication* application = group ? group->GetApplication() : nullptr;
  // Even without an enable command, a group in application 203 counts as enable control. A key
  // without a group or application gives 0.
  return application && application->GetAddress() == 203 ? 4 : 0;
}

}  // namespace

// Each parameter covers the indicators of all keys, so the flags are gathered over the loop. Keys
// without an indicator leave their items as they are.
void TZarnWirelessInputUnitQaldoAgent::WriteKeyIndicators(TZarnWirelessInputUnit* unit) {
  bool mode = false, colour = false, source = false, lower = false, upper = false;
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i) {
    TWirelessInputKey* key = unit->InputKeys->KeyAt(i);
    TWirelessInputIndicator* indicator = key->GetIndicator();
    if (!indicator) continue;
    const int32_t kind = IndicatorSourceKind(key);
    // Packs mode and source kind into one byte, the form the reader takes apart: mode 3 of an
    // enable-control key is 3 + 32 x 4 = 131.
    IndicatorControlByte->SetItem(i, indicator->GetIndicatorMode() + 32 * kind);
    // The colour when on goes to the upper two bits of the key's four, the colour when off to the
    // lower two. SetNibble leaves the neighbouring key's half untouched.
    IndicatorColourControl->SetNibble(i, indicator->GetColorOn() * 4 + indicator->GetColorOff());
    mode = mode || indicator->IndicatorMode->Modified;
    colour = colour || indicator->ColorOn->Modified || indicator->ColorOff->Modified;
    // Can be null for kind 6 too, when the key has a scene command but no scene. The unused
    // address then goes out for the group and for both limits.
    TSorrelScene* scene = kind == 6 ? key->GetScene() : nullptr;
    if (kind == 6) {
      IndicatorInformationSource->SetItem(
          i, GroupAddressOrUnused(scene ? scene->GetEnableGroup() : nullptr));
      // Used for both limits, which narrows the range to the one level that triggers the scene.
      const int32_t level = GroupAddressOrUnused(scene ? scene->GetEnableGroupLevel() : nullptr);
      IndicatorLowerLimit->SetItem(i, level);
      IndicatorUpperLimit->SetItem(i, level);
    } else {
      // Only a key with an enable command sends a group address. A key that is kind 4 merely
      // through application 203 sends a block index, like a lighting key: block number 3 goes out
      // as 2.
      IndicatorInformationSource->SetItem(i, kind == 4 && key->HasControlEnableCommand()
                                                 ? GroupAddressOrUnused(key->FirstDataGroup())
                                                 // No block yet (0): the first, never -1.
                                                 : std::max(indicator->GetBlockNumber() - 1, 0));
      IndicatorLowerLimit->SetItem(i, indicator->GetLowerLimit());
      IndicatorUpperLimit->SetItem(i, indicator->GetUpperLimit());
    }
    // Asks for the scene and not for the kind, so a scene key without a scene is judged by the
    // indicator's own attributes and its events.
    if (scene) {
      source = source || key->Scene->Modified || scene->EnableGroup->Modified;
      lower = lower || key->Scene->Modified || scene->EnableGroupLevel->Modified;
      upper = lower;
    } else {
      // The group sent for an enable key comes from its events, so a changed group in one of the
      // states counts as a changed source.
      bool eventGroup = false;
      for (int s = 0; s < TWirelessInputKey::StateCount; ++s)
        eventGroup = eventGroup || key->EventOf(s)->DataGroup->Modified;
      source = source || indicator->BlockNumber->Modified || eventGroup;
      lower = lower || indicator->LowerLimit->Modified;
      upper = upper || indicator->UpperLimit->Modified;
    }
  }
  if (!Marking()) return;
  // The control byte counts as changed with the mode, the source or either limit, and the
  // information source follows it. A new lower limit thus marks three parameters. The colours
  // stand apart.
  IndicatorControlByte->Modified = mode || source || lower || upper;
  IndicatorInformationSource->Modified = IndicatorControlByte->Modified;
  IndicatorColourControl->Modified = colour;
  IndicatorLowerLimit->Modified = lower;
  IndicatorUpperLimit->Modified = upper;
}

// The unit keeps its macro pool itself; it is never written.
void TZarnWirelessInputUnitQaldoAgent::WriteMacroPool() {
  // Switches the parameter off on each write, whether marking is on or not; the flag is cleared
  // only when marking.
  KeyMacroPool->Active = false;
  if (Marking()) KeyMacroPool->Modified = false;
}

// --- key sets

void TZarnWirelessInputUnitQaldoAgent::ReadKeySets(TZarnWirelessInputUnit* unit) {
  // Key sets are selected through levels of one enable-control group, so the group is found first
  // and each set's level is then looked up in it.
  TZarnGroup* control = GroupOf(EnableControlApplication(unit), KeyOffsetNetworkVariable->GetName(),
                                KeyOffsetNetworkVariable->GetValue());
  unit->SetKeySetControlGroup(control);
  // The unused group cannot select anything. In that case, as without a group, the sets end up
  // with no selector at all, not with the unit's unused level.
  const bool selectable = control && !IsUnusedObject(control);
  const int keys = unit->KeyCount();
  for (int b = 0; b < unit->KeySets->GetCount(); ++b) {
    TWirelessKeySet* keySet = unit->KeySets->KeySetAt(b);
    if (selectable) {
      // Set 0 is selected by level 0 as well; in a further set an item 0 means no level.
      const int32_t item = KeyOffsetNetworkVariableLevels->GetItem(b, 0);
      // With items 0, 0 and 5, set 0 takes level 0 of the group, set 1 the unused level and set 2
      // level 5.
      keySet->SetKeySetSelector(
          b == 0 || item != 0
              ? control->Levels->GetLevel(
                    zarn_agent::BusAddress(KeyOffsetNetworkVariableLevels->GetName(), item), true,
                    true)
              : unit->GetUnusedLevel());
    } else {
      keySet->SetKeySetSelector(nullptr);
    }
    // Either way the selector is what the unit holds: nothing to send back.
    keySet->KeySetSelector->Modified = false;
    // Each set owns a run of consecutive keys: with 4 keys to a set, set 1 has keys 4 to 7. The
    // second bound stops at the last key the unit has.
    keySet->AssociatedKeys->Clear();
    for (int k = b * keys; k < (b + 1) * keys && k < unit->InputKeys->GetCount(); ++k)
      keySet->AssociatedKeys->Add(unit->InputKeys->KeyAt(k));
    keySet->KeyOffset = KeyOffsets->GetItem(b, 0);
  }
  // A number on the unit's side, of which anything above 0 enables the key sets; writing sends 1
  // or 0.
  unit->EnableKeySets->SetValue(KeyOffsetAllowed->GetValue() > 0);
  // Inverted: a unit that does not save its offset starts from a fixed one, which is what
  // restoring means here. WriteKeySets inverts it back.
  unit->RestoreKeySetOnPowerup->SetValue(KeyOffsetSave->GetValue() == 0);
  unit->CurrentKeyOffset = KeyCurrentOffset->GetValue();
  // May be null, for instance for a model that does not override the lookup.
  TWirelessKeySet* current = unit->KeySetAtKeyOffset(unit->CurrentKeyOffset);
  // The one offset the unit holds means different things. When restoring, it is the set to start
  // with after power-up and the first set is shown as selected; otherwise it is the set in use and
  // there is none for power-up.
  if (unit->RestoreKeySetOnPowerup->GetValue()) {
    unit->SelectKeySet(unit->KeySets->GetCount() > 0 ? unit->KeySets->KeySetAt(0) : nullptr);
    unit->KeySetOnPowerUp->SetObject(current);
  } else {
    unit->SelectKeySet(current);
    unit->KeySetOnPowerUp->SetObject(nullptr);
  }
}

void TZarnWirelessInputUnitQaldoAgent::WriteKeySets(TZarnWirelessInputUnit* unit) {
  KeyOffsetNetworkVariable->SetValue(GroupAddressOrUnused(unit->GetKeySetControlGroup()));
  const int sets = unit->KeySets->GetCount();
  const bool enabled = unit->EnableKeySets->GetValue();
  const bool restore = unit->RestoreKeySetOnPowerup->GetValue();
  // Both lists are built as text with one number and a space per entry, then set in one go, so
  // nothing from an earlier write remains in them.
  std::string levels, offsets;
  bool selectorChanged = false;
  for (int b = 0; b < sets; ++b) {
    TWirelessKeySet* keySet = unit->KeySets->KeySetAt(b);
    // A set without a selector and one with the unused level both go out as 0, which the reader
    // takes as no level for sets after the first.
    TLevel* selector = keySet->GetKeySetSelector();
    levels += std::to_string(selector && selector != unit->GetUnusedLevel() ? selector->GetAddress()
                                                                            : 0) +
              " ";
    offsets += std::to_string(unit->KeyOffsetOfKeySet(keySet)) + " ";
    selectorChanged = selectorChanged || keySet->KeySetSelector->Modified;
  }
  // Fills the entries of sets the model does not have: 255 as the level, 0 as the offset.
  for (int b = sets; b < KeySetItems; ++b) {
    levels += "255 ";
    offsets += "0 ";
  }
  KeyOffsetNetworkVariableLevels->SetAsString(levels);
  // With key sets disabled the offsets are all 0, while the levels above are still sent as they
  // are.
  KeyOffsets->SetAsString(enabled ? offsets : "0 0 0 0");
  if (enabled && restore) {
    auto* powerUp = dynamic_cast<TWirelessKeySet*>(unit->KeySetOnPowerUp->GetObject());
    // A power-up set that no level selects is not used as the starting set; the first set takes
    // its place, or offset 0 when there are no sets.
    TLevel* selector = powerUp ? powerUp->GetKeySetSelector() : nullptr;
    if (!selector || selector == unit->GetUnusedLevel())
      powerUp = sets > 0 ? unit->KeySets->KeySetAt(0) : nullptr;
    KeyCurrentOffset->SetValue(powerUp ? unit->KeyOffsetOfKeySet(powerUp) : 0);
  } else {
    // Unless a power-up set applies, the offset goes back as last read, so writing does not move a
    // unit to another key set.
    KeyCurrentOffset->SetValue(unit->CurrentKeyOffset);
  }
  KeyOffsetAllowed->SetValue(enabled ? 1 : 0);
  KeyOffsetSave->SetValue(restore ? 0 : 1);
  if (!Marking()) return;
  TakeModifiedFlag(KeyOffsetNetworkVariable, {unit->KeySetControlGroup});
  KeyOffsetNetworkVariableLevels->Modified = selectorChanged;
  TakeModifiedFlag(KeyOffsetAllowed, {unit->EnableKeySets});
  TakeModifiedFlag(KeyOffsetSave, {unit->RestoreKeySetOnPowerup});
  // Built from the flags set just above, so it has to come after them. A change to the group, a
  // selector, the enabling or the restoring sends the offsets again.
  KeyOffsets->Modified = KeyOffsetNetworkVariable->Modified ||
                         KeyOffsetNetworkVariableLevels->Modified || KeyOffsetAllowed->Modified ||
                         KeyOffsetSave->Modified;
  // Follows the offsets too: when they are sent again, so is the current one, even if the power-up
  // set is the same.
  KeyCurrentOffset->Modified = unit->KeySetOnPowerUp->Modified || KeyOffsets->Modified;
}

// --- scenes

void TZarnWirelessInputUnitQaldoAgent::ReadScenes(TZarnWirelessInputUnit* unit) {
  TSorrelSceneDirector* director = unit->GetSceneDirector();
  if (!director) return;
  // The scenes are rebuilt from nothing on each read. Scenes and vectors are cleared together
  // because a scene refers to its vector.
  director->Scenes->Clear();
  director->Vectors->Clear();
  // Each scene takes its triggers from the item of its own offset entry, so that a gap in the
  // offsets does not move later scenes onto other triggers.
  std::vector<int> entries;
  // A blank parameter means no scenes at all, and then no trigger-control application is asked for
  // either.
  if (!Trim(SceneVectorOffset->GetAsString()).empty()) {
    const TIntegerArray offsets = SceneVectorOffset->GetItems();
    for (int k = 0; k < static_cast<int>(offsets.size()); ++k) {
      const int32_t v = offsets[static_cast<size_t>(k)];
      // The end value 255 also has bit 128 set, so it must be sorted out before that bit is read
      // as the application flag.
      if (v == 255) continue;
      // Bit 128 marks the secondary application and the low seven bits give the start within the
      // scene vector: 134 is offset 6 in the secondary application.
      const int offset = (v & 128) ? (v & 127) : v;
      // An offset behind the end of the vector names no commands, so the entry is passed over.
      if (offset >= SceneVectorItems) continue;
      entries.push_back(k);
    }
    // The unit holds eight scenes: more could never be written back.
    if (entries.size() > static_cast<size_t>(SceneItems))
      zarn_agent::RefuseParameter(SceneVectorOffset->GetName(), SceneVectorOffset->GetAsString(),
                                  fmt::format("at most {} scenes", SceneItems));
    // The vectors are made first, in the order of entries, so that vector i belongs to entries[i].
    // The scene loop below relies on this when it asks for VectorAt(i).
    for (const int k : entries) {
      const int32_t v = offsets[static_cast<size_t>(k)];
      ReadSceneVector(unit, (v & 128) ? (v & 127) : v, (v & 128) != 0);
    }
    TZarnNetwork* network = unit->GetNetwork();
    TZarnApplication* trigger = network ? network->GetTriggerControlApplication() : nullptr;
    // Scenes are triggered through groups of this application, so a unit with scene offsets cannot
    // be read without it.
    KEL_ASSERT(trigger, "Error loading scenes: TriggerControlApplication not defined");
    for (size_t i = 0; i < entries.size(); ++i) {
      // k is the entry in the unit's lists, i the scene's place in the model. With offsets 0, 255
      // and 6, scene 1 uses vector 1 but takes its triggers from item 2.
      const int k = entries[i];
      auto* scene = dynamic_cast<TSorrelScene*>(director->Scenes->AddNew());
      TUpdateBracket update(scene);
      scene->SetVector(director->Vectors->VectorAt(static_cast<int>(i)));
      TZarnGroup* group =
          GroupOf(trigger, SceneTriggerGroup->GetName(), SceneTriggerGroup->GetItem(k, 255));
      scene->SetEnableGroup(group);
      // The unused group has no trigger level to look up, so the scene's level is left unset.
      if (group && !IsUnusedObject(group)) {
        const int32_t level = SceneTriggerLevel->GetItem(k, 255);
        scene->SetEnableGroupLevel(
            level == 255
                ? nullptr
                : group->Levels->GetLevel(
                      zarn_agent::BusAddress(SceneTriggerLevel->GetName(), level), true, true));
      }
      scene->SetRampRate(zarn_agent::CheckParameterRange(
          SceneTriggerRate->GetName(), SceneTriggerRate->GetItem(k, 0), 0, rr1020Seconds));
      for (TCustomKeshAttribute* attribute : std::initializer_list<TCustomKeshAttribute*>{
               scene->EnableGroup, scene->RampRate, scene->EnableGroupLevel})
        attribute->Modified = false;
    }
  }
  // Clearing and adding above is part of the read. WriteScenes marks the vector by this flag, so
  // it is reset last.
  director->Scenes->ScenesChanged = false;
}

// Reads one run of group and level pairs into a new vector, which the caller later finds by its
// position in the list. The director must exist; ReadScenes has checked that.
void TZarnWirelessInputUnitQaldoAgent::ReadSceneVector(TZarnWirelessInputUnit* unit, int offset,
                                                       bool secondary) {
  TSorrelSceneDirector* director = unit->GetSceneDirector();
  auto* vector = dynamic_cast<TSorrelSceneVector*>(director->Vectors->AddNew());
  vector->UsesSecondaryApplication = secondary;
  TZarnApplication* application = unit->ApplicationOf(secondary);
  KEL_ASSERT(application, "Assertion failure");
  // Any start value but 255 will do; it only lets the loop begin.
  int32_t group = 0;
  // A group of 255 ends the run, and so does the end of the list. From 12, 255, 13, 0, 255 come
  // two commands: group 12 at level 255 and group 13 at level 0. The first 255 stands in a level's
  // place and ends nothing.
  for (int position = offset; group != 255 && position < SceneVectorItems; position += 2) {
    // A missing item counts as the end mark, so a list that is too short closes the run.
    group = SceneVector->GetItem(position, 255);
    const int32_t level = SceneVector->GetItem(position + 1, 255);
    if (group == 255) continue;
    auto* command = dynamic_cast<TSorrelSceneCommand*>(vector->Commands->AddNew());
    command->SetGroup(GroupOf(application, SceneVector->GetName(), group));
    command->SetLevel(level);
  }
}

void TZarnWirelessInputUnitQaldoAgent::WriteScenes(TZarnWirelessInputUnit* unit) {
  // A unit without a director is written like one without scenes, with all entries set to unused.
  TSorrelSceneDirector* director = unit->GetSceneDirector();
  const int scenes = director ? director->Scenes->GetCount() : 0;
  // This and the vector's size are checked before the first scene parameter is set, so scenes that
  // do not fit leave the scene parameters as they were.
  if (scenes > SceneItems)
    throw Exception(fmt::format("Unit {} has {} scenes; the unit holds {}", unit->GetUnitName(),
                                scenes, SceneItems));
  int needed = 0;
  for (int i = 0; i < scenes; ++i) {
    TSorrelSceneVector* vector = director->Scenes->SceneAt(i)->GetVector();
    // Two items per command and one end mark per scene. Scenes with 3 and 0 commands need 7 + 1 =
    // 8 items; a scene without a vector still needs its end mark.
    needed += (vector ? vector->Commands->GetCount() * 2 : 0) + 1;
  }
  if (needed > SceneVectorItems)
    throw Exception(
        fmt::format("The scenes of unit {} need {} scene vector items; the unit holds {}",
                    unit->GetUnitName(), needed, SceneVectorItems));
  bool group = false, level = false, rate = false;
  int position = 0;
  for (int i = 0; i < scenes; ++i) {
    TSorrelScene* scene = director->Scenes->SceneAt(i);
    SceneTriggerGroup->SetItem(i, GroupAddressOrUnused(scene->GetEnableGroup()));
    SceneTriggerLevel->SetItem(i, GroupAddressOrUnused(scene->GetEnableGroupLevel()));
    SceneTriggerRate->SetItem(i, scene->GetRampRate() & 255);
    group = group || scene->EnableGroup->Modified;
    level = level || scene->EnableGroupLevel->Modified;
    rate = rate || scene->RampRate->Modified;
    TSorrelSceneVector* vector = scene->GetVector();
    // Adds 128 for the secondary application, the bit the reader takes off again: a start of 6 is
    // written as 134. The start itself has to stay below 128 for this to work.
    SceneVectorOffset->SetItem(i,
                               position + (vector && vector->UsesSecondaryApplication ? 128 : 0));
    // position runs on over all scenes, so that each run starts right behind the end mark of the
    // one before.
    for (int c = 0; vector && c < vector->Commands->GetCount(); ++c, position += 2) {
      TSorrelSceneCommand* command = vector->Commands->CommandAt(c);
      SceneVector->SetItem(position, GroupAddressOrUnused(command->GetGroup()));
      SceneVector->SetItem(position + 1, command->GetLevel());
    }
    // Written for an empty scene too; without the mark the reader would run on into the next
    // scene's commands.
    SceneVector->SetItem(position++, 255);
  }
  // An offset of 255 is what the reader takes as no scene, so entries left from scenes since
  // removed are not read back.
  for (int i = scenes; i < SceneItems; ++i) {
    SceneTriggerGroup->SetItem(i, 255);
    SceneTriggerLevel->SetItem(i, 255);
    SceneTriggerRate->SetItem(i, 0);
    SceneVectorOffset->SetItem(i, 255);
  }
  // A short list is filled up to its full length with end marks. In a list already long enough,
  // items behind the last scene keep their old values, as no offset points at them.
  TIntegerArray items = SceneVector->GetItems();
  if (static_cast<int>(items.size()) < SceneVectorItems) {
    items.resize(SceneVectorItems, 255);
    SceneVector->SetItems(items);
  }
  if (!Marking()) return;
  const bool changed = director && director->Scenes->ScenesChanged;
  // A key names its scene by number. A changed command or scene number on a scene key marks the
  // offsets even if the scenes themselves are unchanged.
  bool sceneKeys = false;
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i) {
    TWirelessInputKey* key = unit->InputKeys->KeyAt(i);
    if (!key->HasSceneCommand()) continue;
    for (int s = 0; s < TWirelessInputKey::StateCount; ++s)
      sceneKeys = sceneKeys || key->EventOf(s)->Command->Modified ||
                  key->EventOf(s)->DataSceneBlock->Modified;
  }
  SceneTriggerGroup->Modified = group;
  SceneTriggerLevel->Modified = level;
  SceneTriggerRate->Modified = rate;
  // Depends on the director's own flag, which covers the list as a whole, and not on flags of
  // single commands.
  SceneVector->Modified = changed;
  SceneVectorOffset->Modified = changed || sceneKeys;
}

// --- remotes

namespace {

// The installation tool, when it runs, refreshes its view of the network.
void NotifyInstallationWindow() {
  // No window means that the tool is not running, and then nothing is done. The message is posted,
  // so this call does not wait for the tool to refresh.
  if (plat::HWND window = FindWindow(InstallationWindowClass, InstallationWindowCaption()))
    plat::PostMessage(window, WM_REFRESH_INSTALLATION, 0, 0);
}

}  // namespace

namespace {

// Slot 1 is the first remote; any other number gives the second. The two helpers below choose in
// the same way, so parameter, key map and reference stay matched.
TIntArrayQaldoAttribute* RemoteIdentityOf(TZarnWirelessInputUnitQaldoAgent* agent, int slot) {
  return slot == 1 ? agent->Remote1Identity : agent->Remote2Identity;
}
TIntArrayQaldoAttribute* RemoteKeyMapOf(TZarnWirelessInputUnitQaldoAgent* agent, int slot) {
  return slot == 1 ? agent->Remote1KeyMap : agent->Remote2KeyMap;
}
TObjectReferenceAttribute* RemoteReferenceOf(TZarnWirelessInputUnit* unit, int slot) {
  return slot == 1 ? unit->Remote1 : unit->Remote2;
}

}  // namespace

// Finds or makes the remote named by the unit, then maps its keys. The result is true only when a
// new remote was made, which is when the caller has the installation tool refresh.
bool TZarnWirelessInputUnitQaldoAgent::ReadRemote(TZarnWirelessInputUnit* unit, int slot) {
  TObjectReferenceAttribute* reference = RemoteReferenceOf(unit, slot);
  auto* remote = dynamic_cast<TZarnRemoteControl*>(reference->GetObject());
  // Done before the search by serial number below, so that it finds remotes already in the network
  // and does not make a second one.
  unit->RebuildRemotes();
  TIntArrayQaldoAttribute* identityList = RemoteIdentityOf(this, slot);
  // The list holds the identity with its lowest byte first, so the loop runs from the last item
  // down: 1, 2, 0, 0 gives 2 x 256 + 1 = 513. Missing items count as 255.
  uint32_t identity = 0;
  for (int b = 3; b >= 0; --b)
    identity = identity * 256 + static_cast<uint32_t>(identityList->GetItem(b, 255) & 255);
  bool created = false;
  // Four bytes of 255 mean that no remote is paired in this slot.
  if (static_cast<int32_t>(identity) != -1) {
    const std::string serial = VersionWordToText(identity);
    remote = unit->Remotes->FindBySerialNumber(serial);
    if (!remote) {
      // Can give none, and then the slot ends up without a remote and no key map is read.
      remote = unit->CreatePairedRemote();
      if (remote) {
        // Set before saving, so that the stored remote carries the number by which the next read
        // finds it.
        remote->SetSerialNumber(serial);
        remote->SaveWith({"Database"});
        // The new remote is part of the network, so the project is saved after the remote itself.
        SaveProjectOfNetwork(unit->GetNetwork());
        created = true;
      }
    }
  }
  if (remote) {
    TIntArrayQaldoAttribute* keyMap = RemoteKeyMapOf(this, slot);
    for (int p = 0; p < remote->KeyCount(); ++p) {
      // The list is indexed by the remote's key code, not by its position, so each position is
      // translated first. The entry counts the unit's keys from 0 and KeyByNumber from 1: entry 0
      // is key number 1.
      const int32_t k = keyMap->GetItem(remote->KeyCodeAt(p), 255);
      unit->SetRemoteKeyMap(slot, p, unit->InputKeys->KeyByNumber(k + 1));
    }
  }
  reference->SetObject(remote);
  return created;
}

void TZarnWirelessInputUnitQaldoAgent::WriteRemote(TZarnWirelessInputUnit* unit, int slot) {
  TObjectReferenceAttribute* reference = RemoteReferenceOf(unit, slot);
  auto* remote = dynamic_cast<TZarnRemoteControl*>(reference->GetObject());
  // Without a remote all 32 bits are set, which puts 255 into each of the four bytes, the form the
  // reader takes as not paired.
  const uint32_t identity =
      remote ? static_cast<uint32_t>(VersionTextToWord(remote->GetSerialNumber())) : 0xFFFFFFFFu;
  TIntArrayQaldoAttribute* identityList = RemoteIdentityOf(this, slot);
  // Lowest byte first, matching ReadRemote: 513 becomes 1, 2, 0, 0.
  for (int b = 0; b < 4; ++b)
    identityList->SetItem(b, static_cast<int32_t>((identity >> (8 * b)) & 255));
  TIntArrayQaldoAttribute* keyMap = RemoteKeyMapOf(this, slot);
  bool keyMapChanged = false;
  // Runs over all positions, not just the keys the remote has. Without a remote, entries 0 to 15
  // become 255, so no mapping of an earlier remote stays behind.
  for (int p = 0; p < TZarnWirelessInputUnit::RemoteKeyPositions; ++p) {
    if (!remote) {
      keyMap->SetItem(p, 255);
      continue;
    }
    // Positions behind the remote's last key have no mapping and are written as 255, like a key
    // that is not mapped.
    TWirelessInputKey* key = p < remote->KeyCount() ? unit->GetRemoteKeyMap(slot, p) : nullptr;
    const int index = key ? unit->InputKeys->IndexOf(key) : -1;
    keyMap->SetItem(remote->KeyCodeAt(p), index >= 0 ? index : 255);
    if (TObjectReferenceAttribute* map = unit->RemoteKeyMapAttribute(slot, p))
      keyMapChanged = keyMapChanged || map->Modified;
  }
  if (!Marking()) return;
  identityList->Modified = reference->Modified;
  // Another remote means other keys behind the same codes, so the map is marked with the reference
  // even if no single mapping was changed.
  keyMap->Modified = reference->Modified || keyMapChanged;
}

// --- requests

void TZarnWirelessInputUnitQaldoAgent::ReadKeyOffset() {
  // Reads just this one parameter so that the selected key set can be found without loading all
  // the programming.
  TZarnWirelessInputUnit* unit = GetUnit();
  // Never fails outward; a session opened for the read is ended before the request goes on.
  try {
    WithProgramming(*this, {.Load = true}, [&] {
      const std::string text = Trim(ReadParameter(false, "KeyCurrentOffset"));
      // An empty answer keeps the offset known so far, whereas a failure sets it to 0.
      if (!text.empty())
        unit->CurrentKeyOffset = zarn_agent::ReadParameterNumber("KeyCurrentOffset", text);
    });
  } catch (...) {
    unit->CurrentKeyOffset = 0;
  }
}

void TZarnWirelessInputUnitQaldoAgent::LoadWith(const TRequestList& requests) {
  // This request ends here: neither the inherited load nor the key offset is touched, even when
  // other requests come with it.
  if (HasRequest("NetVoltage", requests)) return;
  // Comes before the inherited load and does not replace it, so the remaining requests are still
  // served.
  if (HasRequest("GetSelectedKeySet", requests)) ReadKeyOffset();
  const bool programming = HasRequest("ProgrammingParameters", requests);
  // Set before the inherited load runs, and set on each call, so no value is left over from the
  // request before.
  ChecksumFlag = programming;
  // The event port is taken down only when programming is loaded without the database being asked
  // for; otherwise the load runs with the port as it is.
  RunWithEventPortDown(*this, programming && !HasRequest("Database", requests),
                       [&] { inherited::LoadWith(requests); });
}

void TZarnWirelessInputUnitQaldoAgent::SaveWith(const TRequestList& requests) {
  // Unlike in LoadWith, ChecksumFlag is also false here when the database is among the requests:
  // both the flag and the event port follow the same narrower condition.
  const bool programming =
      HasRequest("ProgrammingParameters", requests) && !HasRequest("Database", requests);
  ChecksumFlag = programming;
  RunWithEventPortDown(*this, programming, [&] { inherited::SaveWith(requests); });
}

bool TZarnWirelessInputUnitQaldoAgent::IsExcludedFromChecksum(const std::string& name) {
  // Built once, on the first call. The names are compared exactly, so a parameter renamed in
  // Initialise has to be renamed here too, or it would start to count towards the checksum.
  static const std::set<std::string> excluded = {
      "SerialNo",           "Manufacturer",           "ModelName",
      "InstalledKeys",      "InstalledChannels",      "ChannelRelayMask",
      "ChannelRelayDelay",  "AllowFactoryClear",      "FeatureSet",
      "KeyControlModifier", "RepeaterKind",           "InstallSWNumber",
      "HouseCode",          "KeyMacroPool",           "NMICount",
      "StackOverflowCount", "SpuriousInterruptCount", "ResetCount",
      "OutputLevelSaved"};
  // Adds to the inherited exclusions and cannot bring back a parameter the base leaves out.
  return inherited::IsExcludedFromChecksum(name) || excluded.count(name) > 0;
}

void TZarnWirelessInputUnitQaldoAgent::TransferNetworkToDatabase() {
  // Runs first, since the checksum stored below belongs to the programming this call transfers.
  inherited::TransferNetworkToDatabase();
  TZarnUnit* unit = GetUnit();
  // The database has saved the programming: the checksum's store follows that save.
  AfterSaveStood(true, [&] {
    // Storing the checksum is the work and unlocking the programming is its cleanup. The unlock is
    // asked for only while the unit has a network session.
    zarn_agent::WithCleanup([&] { StoreChecksumParameter({"Unit"}, unit->ChecksumValue); },
                            [&] {
                              if (unit->HasNetworkSession()) unit->LoadWith({"ProgrammingUnlock"});
                            });
  });
}

void TZarnWirelessInputUnitQaldoAgent::ReadGroupAddressList(std::string& groups,
                                                            std::string& flags) {
  const std::string blocks = QuickGetParameter("BlockGroup", false);
  const std::string outputs = QuickGetParameter("OutputGroup", false);
  // Remembered for GroupListItemName, which has to tell from an index alone which of the two
  // joined lists an item came from.
  BlockGroupItems = zarn_agent::SplitWords(blocks).size();
  groups = blocks + " " + outputs;
  // Each flag list is cut or filled with "no flag" to its own group list's length, so that a
  // flag list of another length than its groups' moves no flag onto the other list's groups.
  const auto aligned = [this](const char* list, size_t items) {
    // With three block groups and the flag list "1" the result is "1 0 0"; with two output groups
    // and "0 1 1" it is "0 1". Joined, the flags "1 0 0 0 1" line up with the five groups.
    std::vector<std::string> words = zarn_agent::SplitWords(QuickGetParameter(list, false));
    words.resize(items, "0");
    return JoinTextLines(words, " ");
  };
  flags = aligned("BlockGroupSecondary", BlockGroupItems) + " " +
          aligned("OutputGroupSecondary", zarn_agent::SplitWords(outputs).size());
}

std::string TZarnWirelessInputUnitQaldoAgent::GroupListItemName(size_t index) {
  // Valid only after ReadGroupAddressList has counted the block groups, which come first in the
  // joined list: with 3 of them, index 2 is a block group and index 3 an output group.
  return index < BlockGroupItems ? "BlockGroup" : "OutputGroup";
}

void TZarnWirelessInputUnitQaldoAgent::AddSlotGroups(zarn_agent::TRefusals& refusals,
                                                     const std::string& list,
                                                     const std::string& slots,
                                                     const std::string& flagList,
                                                     const std::string& flags, int flagCount) {
  TZarnWirelessInputUnit* unit = GetUnit();
  // Split once for the whole list; the callback below picks the flag with the same index as the
  // group number.
  const std::vector<std::string> flagItems = zarn_agent::SplitListItems(flags);
  AddGroupNumbers(refusals, list, slots, true, [&](int k, zarn_agent::TBusNumber n) -> TZarnGroup* {
    // A flag that is no flag puts the group on neither application: it is left out and told.
    bool secondary = false;
    // A group beyond flagCount or beyond the flags actually read counts as primary. Both bounds
    // are tested before the flag is used, so a short list is never read past its end.
    if (k < flagCount && static_cast<size_t>(k) < flagItems.size() && !refusals.Take([&] {
          secondary = zarn_agent::ReadUnitNumber(flagList, flagItems[k], zarn_agent::UnitFlag) == 1;
        }))
      return nullptr;
    // The group is made in the chosen application when missing; a unit without that application
    // gets no group for the number.
    TZarnApplication* application = unit->ApplicationOf(secondary);
    return application ? application->Groups->GetGroup(n.Value(), true) : nullptr;
  });
}

void TZarnWirelessInputUnitQaldoAgent::ReadPhysicalGroups() {
  // Gives an empty text when the value cannot be read from the unit, so the list concerned adds no
  // groups.
  auto live = [this](const char* name) {
    std::string value;
    return ReadLiveValue(AddressText(), name, value) ? value : std::string();
  };
  // Either list is read whole before a refusal in one is told.
  zarn_agent::TRefusals refusals;
  // Block slots have sixteen flags and output slots four. Both calls add to the same refusals.
  AddSlotGroups(refusals, "GroupSlots", live("GroupSlots"), "GroupSecondarySlots",
                live("GroupSecondarySlots"), 16);
  AddSlotGroups(refusals, "OutputGroupSlots", live("OutputGroupSlots"), "OutputGroupSecondarySlots",
                live("OutputGroupSecondarySlots"), 4);
  // Placed after both lists, so that groups with good numbers have been added before a bad one is
  // reported.
  refusals.RaiseAny();
}

// --- registrations

void InitialiseWirelessInputAgents() {
  // Must run after the agent factory has been made and the models are registered, as it walks the
  // registered unit types; both are asserted.
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The gateway client's agent factory has not been made");
  KEL_ASSERT(UnitTypeFactory(), "The wireless input models are not registered");
  // Every model class once, in the order the models registered them; the family base is
  // registered for no unit type and so gets no agent.
  std::set<TClass> bound;
  for (TUnitTypeRegistration* registration : *UnitTypeFactory()) {
    TClass unitClass = registration->UnitClass;
    // The test for the family comes first, so that only its classes enter the set. Several unit
    // types may share a class, and insert reports a class already present, which is then passed
    // over.
    if (!unitClass->InheritsFrom(TZarnWirelessInputUnit::StaticClass()) ||
        !bound.insert(unitClass).second)
      continue;
    factory->RegisterAgent(unitClass, TZarnWirelessInputUnitQaldoAgent::StaticClass());
  }
}

void FinaliseWirelessInputAgents() {
  // Goes by the agent class and not by the unit class, so it finds all registrations made above
  // without walking the unit types again.
  FreeRegistrationsWhere(QaldoAgentFactory(), [](TKeshAgentRegistration* registration) {
    return registration->AgentClass == TZarnWirelessInputUnitQaldoAgent::StaticClass();
  });
}
