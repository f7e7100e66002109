/*
 * Models a DMX dimmer as a unit with channels and scenes, where entry n of a scene belongs to
 * channel n. Initialise leaves both collections empty; ResetToDefaults fills them to the sizes the
 * concrete unit class reports. A group change on a channel then reaches into the scenes: its
 * entries are copied to channels of the same group, and its own presets are switched as the group
 * number comes into or goes out of use. The channel collection also renders the channels' values
 * as text lists in channel order.
 */
#include "installation/units/output/TDimoraUnit.h"

#include <fmt/format.h>

#include "installation/units/output/TZarnDINRailOutputUnit.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/ZarnCollections.h"
#include "kel_common/Kel_Exception.h"
#include "qaldo/TQaldoObject.h"

const TEnumTypeInfo TDimoraDimmerCurvesInfo{
    {"bdcLite1", "bdcLite2", "bdcLite3", "bdcNonDim", "bdcLinRMS", "bdc1to1"}};
// Sixteen values, 0 to 15, so a fade time fits the single hexadecimal digit PackedText gives it; a
// seventeenth would print two digits and spoil the entry. The order must match the display texts
// in InitialiseDimoraUnits.
const TEnumTypeInfo TDimoraFadeTimesInfo{{"bftInstantaneous", "bft4s", "bft8s", "bft12s", "bft20s",
                                          "bft30s", "bft40s", "bft1min", "bft1point5min", "bft2min",
                                          "bft3min", "bft5min", "bft7min", "bft10min", "bft15min",
                                          "bft17min"}};

namespace {

bool HasUnusedNumber(TZarnGroup* group) { return IsUnusedObject(group); }
// A missing group counts as not in use, so callers may pass the result of GetGroup() unchecked.
bool HasUsedNumber(TZarnGroup* group) { return group && !IsUnusedObject(group); }

}  // namespace

// --- TDimoraChannel

void TDimoraChannel::Initialise() {
  inherited::Initialise();
  SetName("DimoraChannel");
  DMXPatchInfo = New<TIntegerAttribute>(Attributes(), "DMXPatchInfo");
  ChannelDimmerCurve =
      New<TEnumeratedTypeAttribute>(Attributes(), "ChannelDimmerCurve", &TDimoraDimmerCurvesInfo);
  DMXZarnSwitchOverAction = New<TBooleanAttribute>(Attributes(), "DMXZarnSwitchOverAction");
  DMXZarnSwitchOverFadeTime = New<TEnumeratedTypeAttribute>(
      Attributes(), "DMXZarnSwitchOverFadeTime", &TDimoraFadeTimesInfo);
  ZarnDMXSwitchOverFadeTime = New<TEnumeratedTypeAttribute>(
      Attributes(), "ZarnDMXSwitchOverFadeTime", &TDimoraFadeTimesInfo);
  MaxChannelVoltage = New<TIntegerAttribute>(Attributes(), "MaxChannelVoltage");
  ChannelMaxLevel = New<TIntegerAttribute>(Attributes(), "ChannelMaxLevel");
  ChannelMinLevel = New<TIntegerAttribute>(Attributes(), "ChannelMinLevel");
  ZarnDisable = New<TBooleanAttribute>(Attributes(), "ZarnDisable");
  DMXAlwaysChannelMode = New<TBooleanAttribute>(Attributes(), "DMXAlwaysChannelMode");
  // Must stay last, since the setters write to the attributes made above. It also means that a
  // newly added channel already holds its defaults, on which BuildChannels relies.
  SetDefaults();
}

void TDimoraChannel::SetDefaults() {
  SetDMXPatchInfo(0);
  SetChannelDimmerCurve(bdcLite1);
  SetDMXZarnSwitchOverAction(false);
  SetDMXZarnSwitchOverFadeTime(bftInstantaneous);
  SetZarnDMXSwitchOverFadeTime(bftInstantaneous);
  SetMaxChannelVoltage(255);
  SetChannelMaxLevel(255);
  SetChannelMinLevel(0);
  SetZarnDisable(false);
  SetDMXAlwaysChannelMode(false);
}

// Null when the parent is no dimmer unit; GroupChanged tests for this before it touches scenes.
TDimoraUnit* TDimoraChannel::GetUnit() { return dynamic_cast<TDimoraUnit*>(GetParent()); }

// Keeps the number and not the group, so the next change can be judged without the old object.
// NoGroup stands apart from UnusedGroupNumber because AdjustSceneEntries treats the two
// differently.
void TDimoraChannel::TakeGroupAsPrevious() {
  TZarnGroup* group = GetGroup();
  PreviousGroupNumber = group ? group->GetAddress() : NoGroup;
}

// The scenes are touched only while the channel is alive and has a unit, but the number is
// recorded in either case. Recording comes last because AdjustSceneEntries compares the new group
// with the number held before the change.
void TDimoraChannel::GroupChanged() {
  if (GetState() == fosAlive && GetUnit()) {
    PropagateSceneEntries();
    AdjustSceneEntries();
  }
  TakeGroupAsPrevious();
}

// This channel is the source: with channels 2 and 5 in one group, a group change on channel 5
// overwrites entry 2 with entry 5 in each scene, flags and levels alike.
void TDimoraChannel::PropagateSceneEntries() {
  TDimoraUnit* unit = GetUnit();
  TZarnGroup* group = GetGroup();
  // Channels without a group, or sharing the unused one, are not coupled. Without this test the
  // comparison below would match them with each other.
  if (unit->Scenes->GetCount() == 0 || !HasUsedNumber(group)) return;
  const int own = unit->Channels->IndexOfChannel(this);
  for (int n = 0; n < unit->Channels->GetCount(); ++n) {
    if (n == own || unit->ChannelAt(n)->GetGroup() != group) continue;
    for (int s = 0; s < unit->Scenes->GetCount(); ++s) {
      TDimoraScene* scene = unit->SceneAt(s);
      // A scene may have no entry for one of the two channels; it is then left as it is.
      if (scene->EntryAt(n) && scene->EntryAt(own)) scene->EntryAt(n)->Assign(scene->EntryAt(own));
    }
  }
}

// Switches this channel's preset flags when its group moves between unused and used; the levels
// are not changed here. An entry with on level 128 loses its on flag when the group goes out of
// use, and gets it back from that level when a used group returns.
void TDimoraChannel::AdjustSceneEntries() {
  TDimoraUnit* unit = GetUnit();
  TZarnGroup* group = GetGroup();
  const int own = unit->Channels->IndexOfChannel(this);
  // Only a step from the unused number counts. A first group after NoGroup, or a change from one
  // used group to another, leaves the flags alone.
  const bool cameIntoUse = HasUsedNumber(group) && PreviousGroupNumber == UnusedGroupNumber;
  const bool wentOutOfUse = HasUnusedNumber(group) && PreviousGroupNumber != NoGroup &&
                            PreviousGroupNumber != UnusedGroupNumber;
  if (!cameIntoUse && !wentOutOfUse) return;
  for (int s = 0; s < unit->Scenes->GetCount(); ++s) {
    TDimoraScene* scene = unit->SceneAt(s);
    TDimoraSceneOnOffChannel* entry = scene->EntryAt(own);
    if (!entry) continue;
    // The off presets are adjusted only in scenes with ScenePresetMode set; in the others they
    // keep their flags.
    const bool offPresets = scene->GetScenePresetMode();
    if (cameIntoUse) {
      // A level of 0 does not switch the preset on; the flag then stays as it was.
      if (entry->GetPresetOnChannelLevel() > 0) entry->SetPresetOnChannel(true);
      if (offPresets && entry->GetPresetOffChannelLevel() > 0) entry->SetPresetOffChannel(true);
    } else {
      entry->SetPresetOnChannel(false);
      if (offPresets) entry->SetPresetOffChannel(false);
    }
  }
}

TOutputChannel* TDimoraChannelCollection::AddChannel() {
  return AddNewInOwnerWorkSpace<TDimoraChannel>(this);
}

// Two decimal numbers per channel, high byte first, each followed by a blank: a patch value of 261
// (0x0105) gives "1 5 ".
std::string TDimoraChannelCollection::GetPatchText() {
  std::string text;
  for (int i = 0; i < GetCount(); ++i) {
    const int32_t patch = DimoraChannelAt(i)->GetDMXPatchInfo();
    text += fmt::format("{} {} ", (patch >> 8) & 0xFF, patch & 0xFF);
  }
  return text;
}

std::string TDimoraChannelCollection::GetMinLevelText() {
  return EntryText<TDimoraChannel>(
      [](TDimoraChannel* channel) { return channel->GetChannelMinLevel(); });
}

std::string TDimoraChannelCollection::GetMaxLevelText() {
  return EntryText<TDimoraChannel>(
      [](TDimoraChannel* channel) { return channel->GetChannelMaxLevel(); });
}

std::string TDimoraChannelCollection::GetMaxVoltageText() {
  return EntryText<TDimoraChannel>([](TDimoraChannel* channel) {
    const int32_t voltage = channel->GetMaxChannelVoltage();
    // A stored 0 is written as 255, the value SetDefaults uses; the attribute itself keeps its 0.
    return voltage == 0 ? 255 : voltage;
  });
}

std::string TDimoraChannelCollection::GetSwitchOverActionText() {
  return EntryText<TDimoraChannel>(
      [](TDimoraChannel* channel) { return channel->GetDMXZarnSwitchOverAction() ? 1 : 0; });
}

std::string TDimoraChannelCollection::GetZarnDisableText() {
  return EntryText<TDimoraChannel>(
      [](TDimoraChannel* channel) { return channel->GetZarnDisable() ? 1 : 0; });
}

// Two neighbouring channels share an entry, the later one in the high digit: values 2 for channel
// 0 and 11 for channel 1 give "$B2 ". TDimoraTwelveChannelQaldoAgent::Nibble expects this order,
// with the low digit for even channels.
std::string TDimoraChannelCollection::PackedText(
    TEnumeratedTypeAttribute* TDimoraChannel::*attribute) {
  std::string text;
  // Steps by whole pairs, so twelve channels give six entries; with an odd count the last channel
  // would get none.
  for (int i = 0; i + 1 < GetCount(); i += 2)
    text += fmt::format("${:X}{:X} ", (DimoraChannelAt(i + 1)->*attribute)->GetValue(),
                        (DimoraChannelAt(i)->*attribute)->GetValue());
  return text;
}

std::string TDimoraChannelCollection::GetDimmerCurveText() {
  return PackedText(&TDimoraChannel::ChannelDimmerCurve);
}

std::string TDimoraChannelCollection::GetDmxToZarnFadeText() {
  return PackedText(&TDimoraChannel::DMXZarnSwitchOverFadeTime);
}

std::string TDimoraChannelCollection::GetZarnToDmxFadeText() {
  return PackedText(&TDimoraChannel::ZarnDMXSwitchOverFadeTime);
}

// --- scenes

void TDimoraSceneOnOffChannel::Initialise() {
  inherited::Initialise();
  SetName("SceneOnOffChannel");
  PresetOnChannel = New<TBooleanAttribute>(Attributes(), "PresetOnChannel");
  PresetOffChannel = New<TBooleanAttribute>(Attributes(), "PresetOffChannel");
  PresetOnChannelLevel = New<TIntegerAttribute>(Attributes(), "PresetOnChannelLevel");
  PresetOffChannelLevel = New<TIntegerAttribute>(Attributes(), "PresetOffChannelLevel");
}

// Copies the off preset too, whatever the preset mode of the scene, so both entries end up with
// the same four values.
void TDimoraSceneOnOffChannel::Assign(TDimoraSceneOnOffChannel* other) {
  SetPresetOnChannel(other->GetPresetOnChannel());
  SetPresetOnChannelLevel(other->GetPresetOnChannelLevel());
  SetPresetOffChannel(other->GetPresetOffChannel());
  SetPresetOffChannelLevel(other->GetPresetOffChannelLevel());
}

TDimoraSceneOnOffChannelCollection::TDimoraSceneOnOffChannelCollection(TCollectionManager* manager,
                                                                       std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TDimoraSceneOnOffChannelCollection::Construct() {
  inherited::Construct();
  TagText = "DimoraSceneOnOffChannelCollection";
}

TDimoraSceneRecallGroupReferenceCollection::TDimoraSceneRecallGroupReferenceCollection(
    TCollectionManager* manager, std::string name)
    : TKeshObjectReferenceCollection(manager, std::move(name)) {}

void TDimoraSceneRecallGroupReferenceCollection::Construct() {
  inherited::Construct();
  TagText = "SceneRecallGroups";
}

void TDimoraScene::Initialise() {
  inherited::Initialise();
  SetName("DimoraScene");
  ScenePresetMode = New<TBooleanAttribute>(Attributes(), "ScenePresetMode");
  ZarnRecallGroup = New<TObjectReferenceAttribute>(Attributes(), "ZarnRecallGroup");
  // Ties the recall level to the group: a change of the group attribute runs RecallGroupChanged.
  ZarnRecallGroup->OnChange = [this](TKeshAttribute*) { RecallGroupChanged(); };
  ZarnRecallGroups =
      New<TDimoraSceneRecallGroupReferenceCollection>(Collections(), "ZarnRecallGroups");
  ZarnRecallLevel = New<TObjectReferenceAttribute>(Attributes(), "ZarnRecallLevel");
  ZarnLinkGroup = New<TIntegerAttribute>(Attributes(), "ZarnLinkGroup");
  SceneOnOffChannels = New<TDimoraSceneOnOffChannelCollection>(Collections(), "SceneOnOffChannels");
  RampRateOn = New<TEnumeratedTypeAttribute>(Attributes(), "RampRateOn", &TDimoraFadeTimesInfo);
  RampRateOff = New<TEnumeratedTypeAttribute>(Attributes(), "RampRateOff", &TDimoraFadeTimesInfo);
  RecallOffLevel = New<TIntegerAttribute>(Attributes(), "RecallOffLevel");
}

TDimoraUnit* TDimoraScene::GetUnit() { return dynamic_cast<TDimoraUnit*>(GetParent()); }

// The scene must already belong to a unit, because FillRecallGroups reaches the network through
// it. The channel count sets how many entries are made, and so up to which channel EntryAt can
// find one.
void TDimoraScene::SetDefaults(int channelCount) {
  KEL_ASSERT(GetUnit(), "A DMX scene has no unit");
  SetScenePresetMode(false);
  SetZarnLinkGroup(0);
  SetRampRateOff(bftInstantaneous);
  SetRampRateOn(bftInstantaneous);
  SceneOnOffChannels->Clear();
  for (int n = 0; n < channelCount; ++n) SceneOnOffChannels->AddOnOffChannel();
  SetRecallOffLevel(0);
  FillRecallGroups();
}

// Takes a snapshot of the Trigger Control application's groups; a group made later is missing
// until this runs again. Without a network or that application the list ends up empty.
void TDimoraScene::FillRecallGroups() {
  TDimoraUnit* unit = GetUnit();
  KEL_ASSERT(unit, "A DMX scene has no unit");
  ZarnRecallGroups->Clear();
  TZarnNetwork* network = unit->GetNetwork();
  if (!network) return;
  TZarnApplication* trigger = network->GetTriggerControlApplication();
  for (int i = 0; trigger && i < trigger->Groups->GetCount(); ++i)
    ZarnRecallGroups->Add(trigger->Groups->GroupAt(i));
}

// A level belongs to one group, so the old one would no longer fit. Code that sets both must
// therefore set the group first and the level after it, or the level is lost.
void TDimoraScene::RecallGroupChanged() { SetZarnRecallLevel(nullptr); }

TDimoraSceneCollection::TDimoraSceneCollection(TCollectionManager* manager, std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TDimoraSceneCollection::Construct() {
  inherited::Construct();
  TagText = "DimoraSceneCollection";
}

TDimoraScene* TDimoraSceneCollection::NewScene() {
  // Taken before the scene is added, so the count equals the new scene's zero-based position: the
  // first scene gets 0.
  const int index = GetCount();
  auto* scene = AddNewInOwnerWorkSpace<TDimoraScene>(this);
  scene->SceneIndex = index;
  return scene;
}

// Unlike NewScene alone, this also gives the scene its defaults and one on/off entry per channel.
TDimoraScene* TDimoraSceneCollection::AddScene(int channelCount) {
  TDimoraScene* scene = NewScene();
  scene->SetDefaults(channelCount);
  return scene;
}

// --- TDimoraUnit

void TDimoraUnit::Initialise() {
  inherited::Initialise();
  RestoreMode = New<TBooleanAttribute>(Attributes(), "RestoreMode");
  CodeVersion = New<TStringAttribute>(Attributes(), "CodeVersion");
  CompileDate = New<TStringAttribute>(Attributes(), "CompileDate");
  CompileTime = New<TStringAttribute>(Attributes(), "CompileTime");
  ZarnDisableGroupAddress = New<TObjectReferenceAttribute>(Attributes(), "ZarnDisableGroupAddress");
  DMXZarnSwitchAddress = New<TObjectReferenceAttribute>(Attributes(), "DMXZarnSwitchAddress");
  Channels = New<TDimoraChannelCollection>(Collections(), "Channels");
  Scenes = New<TDimoraSceneCollection>(Collections(), "Scenes");
  HookConfirmMissingGroups();
}

void TDimoraUnit::Finalise() {
  // Cleared before the inherited teardown, so that nothing in it can still call the handler.
  OnMissingGroups = nullptr;
  inherited::Finalise();
}

void TDimoraUnit::ResetToDefaults() {
  ResetAddresses();
  SetRestoreMode(false);
  CodeVersion->SetAsString("");
  CompileDate->SetAsString("");
  CompileTime->SetAsString("");
  BuildChannels();
  BuildScenes();
  HookConfirmMissingGroups();
}

// Resets by replacement: the old channels go and new ones bring their defaults from their own
// Initialise. ChannelCount() is virtual, so the concrete class sets the size.
void TDimoraUnit::BuildChannels() {
  Channels->Clear();
  for (int n = 0; n < ChannelCount(); ++n) Channels->AddChannel();
}

void TDimoraUnit::BuildScenes() {
  Scenes->Clear();
  // Sizes the entries by ChannelCount(), the same number BuildChannels uses, which keeps entry n
  // matched with channel n. The twelve-channel unit gets 33 scenes of 12 entries.
  for (int s = 0; s < SceneCount(); ++s) Scenes->AddScene(ChannelCount());
}

void TDimoraUnit::ApplicationChanged() {
  inherited::ApplicationChanged();
  if (MayFollowApplication()) MoveGroupsToApplication();
}

// Returns the attributes and not the groups they point to, so a caller can redirect them. Channels
// come first, then logic groups if the unit has any: 12 references for the plain twelve-channel
// unit, 13 for the tier with one logic group. The scenes' recall groups are not included.
std::vector<TObjectReferenceAttribute*> TDimoraUnit::GroupReferences() {
  std::vector<TObjectReferenceAttribute*> references;
  for (int i = 0; i < Channels->GetCount(); ++i) references.push_back(ChannelAt(i)->Group);
  if (TGOCLogicGroupCollection* logicGroups = GetLogicGroups())
    for (int i = 0; i < logicGroups->GetCount(); ++i)
      references.push_back(logicGroups->LogicGroupAt(i)->Group);
  return references;
}

void InitialiseDimoraUnits() {
  // The texts pair with the enumeration names by position, so a value added or moved in one list
  // needs the same change in the other.
  SetEnumDisplayTexts(&TDimoraDimmerCurvesInfo,
                      {"Lite 1", "Lite 2", "Lite 3", "Non Dim", "Lin RMS", "1:1"});
  SetEnumDisplayTexts(&TDimoraFadeTimesInfo, {"Instantaneous", "4 s", "8 s", "12 s", "20 s", "30 s",
                                              "40 s", "1 min", "1.5 min", "2 min", "3 min", "5 min",
                                              "7 min", "10 min", "15 min", "17 min"});
}

void FinaliseDimoraUnits() {}
