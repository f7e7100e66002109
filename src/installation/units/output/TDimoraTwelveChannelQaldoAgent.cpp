/*
 * Translates between a twelve-channel unit object and the text parameters the gateway exchanges
 * with the hardware, and adds logic groups for the logic variant. Initialise creates one attribute
 * per parameter. Reading copies these attributes into the unit, its channels and its scenes,
 * finding groups and levels by number on the way; writing builds the same texts from the unit. The
 * two directions mirror each other in bit order, inverted flags and scene record layout, so a
 * change to one needs the matching change in the other. The logic agent runs the base copy first
 * and then adds its own two parameters.
 */
#include "installation/units/output/TDimoraTwelveChannelQaldoAgent.h"

#include <fmt/format.h>

#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/units/UnitParameters.h"
#include "installation/units/UnitRegistrations.h"
#include "installation/units/interface/TBridge.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "installation/entity/ZarnCollections.h"

namespace {

constexpr const char* PoweredHint = "Is unit powered?";
// The ramp rate sits in bits 12..15 of a scene mask.
constexpr int32_t RampRateFactor = 4096;
// The channel bits of a scene mask.
constexpr int32_t ChannelBits = 0x0FFF;
// Entries of a scene record.
constexpr int OnMaskEntry = 4;
// With twelve channels a scene record has 32 entries: 0 the preset mode, 1 the recall group, 2 the
// recall level, 3 the link group, 4 and 5 the on mask, 6 to 17 the on levels, 18 and 19 the off
// mask, 20 to 31 the off levels. SceneRecord writes this order without using these constants, so
// both must change together.
constexpr int OnLevelsEntry = 6;
constexpr int OffMaskEntry = 18;
constexpr int OffLevelsEntry = 20;

// Cuts blanks only, not tabs or line ends; a text of nothing but blanks becomes empty.
std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The 0 matches the reading side, where FindRecallGroup, FindRecallLevel and FindEnableGroup take
// 0 as nothing chosen.
int32_t NumberOrNone(TQaldoObject* object) { return WrittenNumber(object, 0); }

}  // namespace

void TDimoraTwelveChannelQaldoAgent::Initialise() {
  inherited::Initialise();
  CheckSum = New<TBooleanQaldoAttribute>(Attributes(), "CheckSum", "", true);
  Burden = New<TBooleanQaldoAttribute>(Attributes(), "Burden", "", true);
  LocalToggleEnable = New<TBooleanQaldoAttribute>(Attributes(), "LocalToggleEnable", "", true);
  NetworkPriority = New<TBooleanQaldoAttribute>(Attributes(), "NetworkPriority", "", true);
  ClockGenEnable = New<TBooleanQaldoAttribute>(Attributes(), "ClockGenEnable", "", true);
  AreaGroupAddress = New<TIntegerQaldoAttribute>(Attributes(), "AreaGroupAddress", "", true);
  LearnMode = New<TBooleanQaldoAttribute>(Attributes(), "LearnMode", "", true);
  LearnAnyApplication = New<TBooleanQaldoAttribute>(Attributes(), "LearnAnyApplication", "", true);
  LearnedFlag = New<TBooleanQaldoAttribute>(Attributes(), "LearnedFlag", "", true);
  LightLevelOnPowerUp = New<TQaldoAttribute>(Attributes(), "LightLevelOnPowerUp", "", true);
  GroupAddress = New<TQaldoAttribute>(Attributes(), "GroupAddress", "", true);
  DMXZarnSwitchAddress =
      New<TIntegerQaldoAttribute>(Attributes(), "DMXZarnSwitchAddress", "", true);
  ZarnDisableGroupAddress =
      New<TIntegerQaldoAttribute>(Attributes(), "ZarnDisableGroupAddress", "", true);
  DMXPatchInfo = New<TQaldoAttribute>(Attributes(), "DMXPatchInfo", "", true);
  ZarnDisable = New<TQaldoAttribute>(Attributes(), "ZarnDisable", "", true);
  ChannelMinLevel = New<TQaldoAttribute>(Attributes(), "ChannelMinLevel", "", true);
  ChannelMaxLevel = New<TQaldoAttribute>(Attributes(), "ChannelMaxLevel", "", true);
  MaxChannelVoltage = New<TQaldoAttribute>(Attributes(), "MaxChannelVoltage", "", true);
  ChannelDimmerCurve = New<TQaldoAttribute>(Attributes(), "ChannelDimmerCurve", "", true);
  DMXZarnSwitchOverActionAndRestoreMode =
      New<TQaldoAttribute>(Attributes(), "DMXZarnSwitchOverActionAndRestoreMode", "", true);
  DMXZarnSwitchOverFadeTime =
      New<TQaldoAttribute>(Attributes(), "DMXZarnSwitchOverFadeTime", "", true);
  ZarnDMXSwitchOverFadeTime =
      New<TQaldoAttribute>(Attributes(), "ZarnDMXSwitchOverFadeTime", "", true);
  // The list is emptied first so that its index stays the scene number: entry 0 is PresetRec00,
  // entry 1 PresetRec01. ReadScene and SceneRecord are paired with their records by this index.
  PresetRecords.clear();
  for (int s = 0; s < TDimoraTwelveChannelUnit::StoredScenes; ++s)
    PresetRecords.push_back(
        New<TQaldoAttribute>(Attributes(), fmt::format("PresetRec{:02d}", s), "", true));
  // Bytes, the two bit arrays of sixteen bits apart; a patch is taken as the unit takes it, its
  // low eight bits, and a power-up level held to a byte as the channel holds it.
  SetParameterRanges(zarn_agent::UnitByte, GroupAddress, ChannelMinLevel, ChannelMaxLevel,
                     MaxChannelVoltage);
  // One range covers the whole record, because the masks are also stored as separate bytes.
  for (TQaldoAttribute* record : PresetRecords) SetParameterRange(record, zarn_agent::UnitByte);
  SetParameterRanges(zarn_agent::UnitFlag, ZarnDisable, DMXZarnSwitchOverActionAndRestoreMode);
  SetParameterRange(DMXPatchInfo, zarn_agent::EightBits);
  SetParameterRange(LightLevelOnPowerUp, zarn_agent::ClampedByte);
  AddHint(EQaldoUnitFailedToRead::StaticClass(), PoweredHint);
  AddHint(EQaldoCommandTimeOut::StaticClass(), PoweredHint);
}

TDimoraTwelveChannelUnit* TDimoraTwelveChannelQaldoAgent::GetDimoraUnit() {
  auto* unit = dynamic_cast<TDimoraTwelveChannelUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TDimoraTwelveChannelUnit");
  return unit;
}

int32_t TDimoraTwelveChannelQaldoAgent::Entry(TQaldoAttribute* list, int n, int32_t def) {
  return zarn_agent::ParameterItem(list, n, def);
}

int32_t TDimoraTwelveChannelQaldoAgent::Nibble(TQaldoAttribute* list, int n,
                                               const TEnumTypeInfo& type) {
  // Two channels share one hexadecimal word, the even channel in the low four bits and the odd one
  // in the high four. From "$3A" channel 0 gets 10 and channel 1 gets 3. The $ is removed and put
  // back so that a word reads the same with or without it. A channel beyond the last word gets 0,
  // and a value outside the enumeration goes to the range check.
  const std::vector<std::string> words = zarn_agent::SplitWords(list->GetAsString());
  if (n / 2 >= static_cast<int>(words.size())) return 0;
  std::string digits = words[n / 2];
  if (!digits.empty() && digits[0] == '$') digits.erase(0, 1);
  const int32_t value = zarn_agent::ReadParameterNumber(list->GetName(), "$" + digits, 0, 255);
  return zarn_agent::CheckParameterRange(list->GetName(),
                                         n % 2 == 0 ? value & 0x0F : (value >> 4) & 0x0F,
                                         zarn_agent::EnumerationRange(type));
}

bool TDimoraTwelveChannelQaldoAgent::ReadBitArrayBit(TQaldoAttribute* parameter, int n) {
  // A text with blanks around it still holds its bits in place once they are cut off.
  const std::string text = TrimBlanks(parameter->GetAsString());
  // Checked before the text is cut, since the fixed positions below hold only for sixteen single
  // digits with one blank between them.
  if (text.size() != BitArrayTextLength)
    zarn_agent::RefuseParameter(parameter->GetName(), parameter->GetAsString(), "sixteen bits");
  KEL_ASSERT(
      n < BitArrayBits,
      fmt::format("Bit array contains only 16 bits: 0..15, but bit {} was requested", n).c_str());
  // The parameter holds bits 8 to 15 first and bits 0 to 7 after them. Swapping the halves, 15
  // characters each, puts bit n at character 2n: bit 0 comes from character 16 of the text and bit
  // 8 from character 0.
  const std::string joined = text.substr(16, 15) + " " + text.substr(0, 15);
  return joined[static_cast<size_t>(2 * n)] == '1';
}

// The writing counterpart of ReadBitArrayBit. It needs at least 31 characters, sixteen single
// digits with blanks between, and ignores whatever follows them. With only bits 0 and 15 set, "1 0
// 0 0 0 0 0 0 0 0 0 0 0 0 0 1" becomes "0 0 0 0 0 0 0 1 1 0 0 0 0 0 0 0 ". The blank at the end is
// cut off again on reading.
std::string TDimoraTwelveChannelQaldoAgent::SwapBitArrayHalves(const std::string& bits) {
  return bits.substr(16, 15) + " " + bits.substr(0, 15) + " ";
}

std::string TDimoraTwelveChannelQaldoAgent::ChannelBitsText(const std::string& channelBits) {
  // A unit that has never been reset has no channels: their bits are 0.
  std::vector<std::string> tokens = zarn_agent::SplitWords(channelBits);
  // Fills a short list with 0 and drops what lies beyond the channel count, so that the four bits
  // the callers append always land on positions 12 to 15.
  tokens.resize(TDimoraTwelveChannelUnit::TwelveChannels, "0");
  std::string text;
  for (const std::string& token : tokens) text += token + " ";
  return text;
}

TZarnGroup* TDimoraTwelveChannelQaldoAgent::FindRecallGroup(zarn_agent::TBusNumber number) {
  // Number 0 means that the scene recalls nothing, so no group is looked up or made for it.
  if (number.Value() == 0) return nullptr;
  TZarnApplication* trigger = FindApplicationByAddress(GetUnit(), TriggerControlApplicationNumber);
  KEL_ASSERT(trigger->Groups, "TriggerControllApplication.Groups not found");
  // The true lets a missing group be made, so a number read from the unit is not lost because the
  // project lacks that group.
  return trigger->Groups->GetGroupByNumber(number.Value(), true);
}

TLevel* TDimoraTwelveChannelQaldoAgent::FindRecallLevel(TZarnGroup* group,
                                                        zarn_agent::TBusNumber value) {
  // Without a group there is nowhere to look for a level, and value 0 stands for no level.
  if (!group || value.Value() == 0) return nullptr;
  KEL_ASSERT(group->Levels, "TriggerControllApplication.Group.Levels not found");
  // A named level with this value is preferred; the general lookup is used only when there is
  // none.
  if (TLevel* level = group->Levels->FindNamedLevel(value.Value())) return level;
  return group->Levels->GetLevel(value.Value(), true, true);
}

// Works like FindRecallGroup, but in the Enable Control application. It serves the unit's DMX
// switch address and its disable group.
TZarnGroup* TDimoraTwelveChannelQaldoAgent::FindEnableGroup(zarn_agent::TBusNumber number) {
  if (number.Value() == 0) return nullptr;
  TZarnApplication* enable = FindApplicationByAddress(GetUnit(), EnableControlApplicationNumber);
  KEL_ASSERT(enable->Groups, "EnableControllApplication.Groups not found");
  return enable->Groups->GetGroupByNumber(number.Value(), true);
}

// --- reading

void TDimoraTwelveChannelQaldoAgent::ReadChannel(TDimoraTwelveChannelUnit* unit, int n) {
  TDimoraChannel* channel = unit->ChannelAt(n);
  // Each channel has two patch entries, high byte first, and only the low eight bits of each
  // count. Entries "1 44" give 1 * 256 + 44 = 300, and so would "257 44".
  channel->SetDMXPatchInfo((Entry(DMXPatchInfo, 2 * n) % 256) * 256 +
                           Entry(DMXPatchInfo, 2 * n + 1) % 256);
  // A channel whose entry is missing from the list gets the unused group number, not 0, which
  // could be mistaken for a real address.
  channel->SetGroup(
      FindPrimaryApplicationGroup(unit, {GroupAddress, Entry(GroupAddress, n, UnusedGroupNumber)}));
  // Has to follow SetGroup, so that the group just read, not the one before it, is taken as the
  // previous group.
  channel->TakeGroupAsPrevious();
  channel->SetLightLevelOnPowerUp(Entry(LightLevelOnPowerUp, n));
  channel->SetChannelMinLevel(Entry(ChannelMinLevel, n));
  channel->SetChannelMaxLevel(Entry(ChannelMaxLevel, n));
  // A missing entry means 255 here, the top of the byte range, while the levels above fall back to
  // Entry's own default.
  channel->SetMaxChannelVoltage(Entry(MaxChannelVoltage, n, 255));
  channel->SetChannelDimmerCurve(Nibble(ChannelDimmerCurve, n, TDimoraDimmerCurvesInfo));
  channel->SetDMXZarnSwitchOverAction(ReadBitArrayBit(DMXZarnSwitchOverActionAndRestoreMode, n));
  channel->SetDMXZarnSwitchOverFadeTime(Nibble(DMXZarnSwitchOverFadeTime, n, TDimoraFadeTimesInfo));
  channel->SetZarnDMXSwitchOverFadeTime(Nibble(ZarnDMXSwitchOverFadeTime, n, TDimoraFadeTimesInfo));
  channel->SetZarnDisable(ReadBitArrayBit(ZarnDisable, n));
}

void TDimoraTwelveChannelQaldoAgent::ReadScene(TDimoraScene* scene, TQaldoAttribute* record) {
  // Only 1 switches the mode on; any other number leaves it off.
  scene->SetScenePresetMode(Entry(record, 0) == 1);
  TZarnGroup* recallGroup = FindRecallGroup({record, Entry(record, 1)});
  // A group made by this read is a choice of the scene as much as those there before.
  if (recallGroup && scene->ZarnRecallGroups->IndexOf(recallGroup) < 0)
    scene->ZarnRecallGroups->Add(recallGroup);
  scene->SetZarnRecallGroup(recallGroup);
  // The level is looked up inside the recall group, so the group has to be found first. A scene
  // without a group also ends up without a level.
  scene->SetZarnRecallLevel(FindRecallLevel(recallGroup, {record, Entry(record, 2)}));
  scene->SetZarnLinkGroup(Entry(record, 3));
  // The high byte comes first and also carries the ramp rate. Entries 83 and 5 make 0x5305: bits
  // 0, 2, 8 and 9 select those channels, and the top four bits give rate 5.
  const int32_t onMask = Entry(record, OnMaskEntry) * 256 + Entry(record, OnMaskEntry + 1);
  const int32_t offMask = Entry(record, OffMaskEntry) * 256 + Entry(record, OffMaskEntry + 1);
  for (int n = 0; n < scene->SceneOnOffChannels->GetCount(); ++n) {
    TDimoraSceneOnOffChannel* entry = scene->EntryAt(n);
    entry->SetPresetOnChannel((onMask >> n) & 1);
    entry->SetPresetOnChannelLevel(Entry(record, n + OnLevelsEntry));
    entry->SetPresetOffChannel((offMask >> n) & 1);
    entry->SetPresetOffChannelLevel(Entry(record, n + OffLevelsEntry));
  }
  // Taken from the high byte alone: 83 is 0x53, and its upper half is 5.
  scene->SetRampRateOn((Entry(record, OnMaskEntry) >> 4) & 0x0F);
  scene->SetRampRateOff((Entry(record, OffMaskEntry) >> 4) & 0x0F);
}

void TDimoraTwelveChannelQaldoAgent::CopyGatewayAttributesToEntity() {
  TDimoraTwelveChannelUnit* unit = GetDimoraUnit();
  inherited::CopyGatewayAttributesToEntity();
  // Comes before the setters below, which would otherwise have their values overwritten by the
  // defaults.
  unit->ResetToDefaults();
  unit->SetCheckSum(CheckSum->GetValue());
  unit->SetBurden(Burden->GetValue());
  unit->SetLocalToggleEnable(LocalToggleEnable->GetValue());
  unit->SetNetworkPriority(NetworkPriority->GetValue());
  unit->SetClockGenEnable(ClockGenEnable->GetValue());
  unit->SetAreaGroup(FindPrimaryApplicationGroup(unit, AreaGroupAddress));
  // The three learn flags are stored inverted in the parameters. They are turned round here and
  // again in CopyEntityToGatewayAttributes, so a parameter that is true means the flag is off.
  unit->SetLearnMode(!LearnMode->GetValue());
  unit->SetLearnAnyApplication(!LearnAnyApplication->GetValue());
  unit->SetLearnedFlag(!LearnedFlag->GetValue());
  unit->SetDMXZarnSwitchAddress(FindEnableGroup(DMXZarnSwitchAddress));
  unit->SetZarnDisableGroupAddress(FindEnableGroup(ZarnDisableGroupAddress));
  for (int n = 0; n < unit->Channels->GetCount(); ++n) ReadChannel(unit, n);
  // The restore mode shares its bit array with the switch-over actions that ReadChannel takes
  // channel by channel, which is why it is read for the unit as a whole.
  unit->SetRestoreMode(ReadBitArrayBit(DMXZarnSwitchOverActionAndRestoreMode, RestoreModeBit));
  // Bounded by both counts, so neither a scene without a record nor a record without a scene is
  // touched.
  for (int s = 0; s < unit->Scenes->GetCount() && s < static_cast<int>(PresetRecords.size()); ++s)
    ReadScene(unit->SceneAt(s), PresetRecords[static_cast<size_t>(s)]);
}

// --- writing

std::string TDimoraTwelveChannelQaldoAgent::BuildSceneMaskText(int32_t mask) {
  // High byte first, as ReadScene expects: 0x5305 becomes "83 5".
  return fmt::format("{} {}", (mask >> 8) & 0xFF, mask & 0xFF);
}

std::string TDimoraTwelveChannelQaldoAgent::SceneRecord(TDimoraScene* scene) {
  // Decides whether off channels are written. With the mode off, their bits stay 0 and the choice
  // is not there when the record is read back, but the off ramp rate and off levels are still
  // written. An off rate of 2 then gives the mask 0x2000, written as "32 0".
  const bool offPresets = scene->GetScenePresetMode();
  int32_t onMask = scene->GetRampRateOn() * RampRateFactor;
  int32_t offMask = scene->GetRampRateOff() * RampRateFactor;
  std::string onLevels, offLevels;
  for (int n = 0; n < scene->SceneOnOffChannels->GetCount(); ++n) {
    TDimoraSceneOnOffChannel* entry = scene->EntryAt(n);
    // The channel mask keeps an entry beyond the twelfth from setting bits of the ramp rate in the
    // upper four.
    if (entry->GetPresetOnChannel()) onMask |= (1 << n) & ChannelBits;
    if (offPresets && entry->GetPresetOffChannel()) offMask |= (1 << n) & ChannelBits;
    onLevels += fmt::format(" {}", entry->GetPresetOnChannelLevel());
    offLevels += fmt::format(" {}", entry->GetPresetOffChannelLevel());
  }
  // Each level brings its own leading blank, so the level texts follow the masks without one. A
  // further blank would not fit the single-blank layout of the record.
  return fmt::format("{} {} {} {} {}{} {}{}", offPresets ? 1 : 0,
                     NumberOrNone(scene->GetZarnRecallGroup()),
                     NumberOrNone(scene->GetZarnRecallLevel()), scene->GetZarnLinkGroup(),
                     BuildSceneMaskText(onMask), onLevels, BuildSceneMaskText(offMask), offLevels);
}

void TDimoraTwelveChannelQaldoAgent::CopyEntityToGatewayAttributes() {
  TDimoraTwelveChannelUnit* unit = GetDimoraUnit();
  inherited::CopyEntityToGatewayAttributes();
  CheckSum->SetValue(unit->GetCheckSum());
  Burden->SetValue(unit->GetBurden());
  LocalToggleEnable->SetValue(unit->GetLocalToggleEnable());
  NetworkPriority->SetValue(unit->GetNetworkPriority());
  ClockGenEnable->SetValue(unit->GetClockGenEnable());
  // Primary application groups and Enable Control groups mark "none" differently: the area group
  // is written as the unused address, while the two enable groups below are written as 0. The
  // finders used on reading rely on the same split.
  AreaGroupAddress->SetValue(GroupAddressOrUnused(unit->GetAreaGroup()));
  LearnMode->SetValue(!unit->GetLearnMode());
  LearnAnyApplication->SetValue(!unit->GetLearnAnyApplication());
  LearnedFlag->SetValue(!unit->GetLearnedFlag());
  GroupAddress->SetAsString(unit->Channels->GetGroupAddressText());
  LightLevelOnPowerUp->SetAsString(unit->Channels->GetLightLevelOnPowerUpText());
  DMXZarnSwitchAddress->SetValue(NumberOrNone(unit->GetDMXZarnSwitchAddress()));
  ZarnDisableGroupAddress->SetValue(NumberOrNone(unit->GetZarnDisableGroupAddress()));
  DMXPatchInfo->SetAsString(unit->Channels->GetPatchText());
  // Twelve channel bits and four zeros make the sixteen bits that the swap needs. The digits must
  // be single characters, since the halves are cut at fixed positions.
  ZarnDisable->SetAsString(
      SwapBitArrayHalves(ChannelBitsText(unit->Channels->GetZarnDisableText()) + "0 0 0 0 "));
  ChannelMinLevel->SetAsString(unit->Channels->GetMinLevelText());
  ChannelMaxLevel->SetAsString(unit->Channels->GetMaxLevelText());
  MaxChannelVoltage->SetAsString(unit->Channels->GetMaxVoltageText());
  ChannelDimmerCurve->SetAsString(unit->Channels->GetDimmerCurveText());
  // The restore mode becomes the last of the sixteen bits, position 15 before the swap. Reading
  // looks for it at RestoreModeBit, so the two must agree.
  DMXZarnSwitchOverActionAndRestoreMode->SetAsString(
      SwapBitArrayHalves(ChannelBitsText(unit->Channels->GetSwitchOverActionText()) + "0 0 0 " +
                         (unit->GetRestoreMode() ? "1" : "0")));
  DMXZarnSwitchOverFadeTime->SetAsString(unit->Channels->GetDmxToZarnFadeText());
  ZarnDMXSwitchOverFadeTime->SetAsString(unit->Channels->GetZarnToDmxFadeText());
  for (int s = 0; s < unit->Scenes->GetCount() && s < static_cast<int>(PresetRecords.size()); ++s)
    PresetRecords[static_cast<size_t>(s)]->SetAsString(SceneRecord(unit->SceneAt(s)));
}

void TDimoraTwelveChannelQaldoAgent::LoadWith(const TRequestList& requests) {
  // The condition holds only when programming parameters are requested without the database; a
  // request for both passes false. The load itself is the inherited one, handed over as a callback
  // so that it runs inside the wrapper.
  RunWithEventPortDown(
      *this, HasRequest("ProgrammingParameters", requests) && !HasRequest("Database", requests),
      [&] { inherited::LoadWith(requests); });
}

void TDimoraTwelveChannelQaldoAgent::SaveWith(const TRequestList& requests) {
  // The same condition as in LoadWith, so that saving and loading treat the event port alike for
  // the same requests.
  RunWithEventPortDown(
      *this, HasRequest("ProgrammingParameters", requests) && !HasRequest("Database", requests),
      [&] { inherited::SaveWith(requests); });
}

// --- the logic tier

void TDimoraTwelveChannelLogicQaldoAgent::Initialise() {
  inherited::Initialise();
  LogicGroupAddress = New<TQaldoAttribute>(Attributes(), "LogicGroupAddress", "", true);
  LogicAttributes = New<TQaldoAttribute>(Attributes(), "LogicAttributes", "", true);
}

TDimoraTwelveChannelLogicUnit* TDimoraTwelveChannelLogicQaldoAgent::GetLogicUnit() {
  auto* unit = dynamic_cast<TDimoraTwelveChannelLogicUnit*>(Target);
  KEL_ASSERT(unit, "KeshObject is not TDimoraTwelveChannelLogicUnit");
  return unit;
}

void TDimoraTwelveChannelLogicQaldoAgent::CopyGatewayAttributesToEntity() {
  TDimoraTwelveChannelLogicUnit* unit = GetLogicUnit();
  // Has to come first, because the base copy resets the unit to its defaults before filling it.
  inherited::CopyGatewayAttributesToEntity();
  for (int n = 0; n < unit->LogicGroups->GetCount(); ++n) {
    TGOCLogicGroup* logicGroup = unit->LogicGroups->LogicGroupAt(n);
    logicGroup->SetGroup(FindPrimaryApplicationGroup(
        unit, {LogicGroupAddress, Entry(LogicGroupAddress, n, UnusedGroupNumber)}));
    for (int m = 0; m < logicGroup->LogicAttributes->GetCount(); ++m) {
      // The index is m alone, so every logic group receives the same attributes from one shared
      // list. Bit 0 is the use flag and bit 7 the OR flag: 1 means use only, 128 OR only and 129
      // both.
      const int32_t entry = Entry(LogicAttributes, m);
      logicGroup->LogicAttributes->AttributeAt(m)->SetUseLogic(entry & 0x01);
      logicGroup->LogicAttributes->AttributeAt(m)->SetLogicOR(entry & 0x80);
    }
  }
}

void TDimoraTwelveChannelLogicQaldoAgent::CopyEntityToGatewayAttributes() {
  TDimoraTwelveChannelLogicUnit* unit = GetLogicUnit();
  inherited::CopyEntityToGatewayAttributes();
  LogicGroupAddress->SetAsString(unit->LogicGroups->GetLogicGroupAddressText());
  // Since the list is shared, the first group's attributes are written for all; a difference in a
  // later group does not reach the unit. Without any group the text is empty.
  LogicAttributes->SetAsString(
      unit->LogicGroups->GetCount() > 0
          ? unit->LogicGroups->LogicGroupAt(0)->LogicAttributes->GetLogicAttributesText()
          : std::string());
}

void InitialiseDimoraTwelveChannelAgents() {
  TQaldoAgentFactory* factory = QaldoAgentFactory();
  KEL_ASSERT(factory, "The gateway client's agent factory has not been made");
  // Each unit class gets its own agent, so that a logic unit is handled by the agent that also
  // knows the logic parameters.
  factory->RegisterAgent(TDimoraTwelveChannelUnit::StaticClass(),
                         TDimoraTwelveChannelQaldoAgent::StaticClass());
  factory->RegisterAgent(TDimoraTwelveChannelLogicUnit::StaticClass(),
                         TDimoraTwelveChannelLogicQaldoAgent::StaticClass());
}

void FinaliseDimoraTwelveChannelAgents() {
  FreeRegistrationsWhere(QaldoAgentFactory(), [](TKeshAgentRegistration* registration) {
    // Matches on the agent class and its descendants, so this one test also removes the logic
    // agent, which derives from the base agent.
    return registration->AgentClass->InheritsFrom(TDimoraTwelveChannelQaldoAgent::StaticClass());
  });
}
