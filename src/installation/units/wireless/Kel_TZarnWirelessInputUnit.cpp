/*
 * Sets up a wireless input unit's attributes and collections and keeps those that depend on each
 * other in step. Change handlers tie the learn flags together and rebuild the level list when the
 * key set control group changes. The lists of applications and remotes are drawn from the network
 * and refilled by their rebuild methods, while ResizeCollections sets the counts of keys, blocks,
 * channels and key sets. The unit can also create a remote to pair with, add it to the network and
 * save it.
 */
#include "installation/units/wireless/Kel_TZarnWirelessInputUnit.h"

#include <fmt/format.h>

#include "installation/units/wireless/WirelessInputModules.h"
#include "installation/entity/TSaveRoad.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/units/input/TUpdateBracket.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoUnitCatalog.h"

// The order matters: the conversions below take the ordinal as seconds less five, so es5Seconds
// has to stay first and the names have to rise by one second each.
const TEnumTypeInfo TExtraLongPressSecSettingInfo{
    {"es5Seconds", "es6Seconds", "es7Seconds", "es8Seconds", "es9Seconds", "es10Seconds"}};

namespace {

constexpr int32_t StepsPerSecond = 61;
constexpr int32_t ShortestExtraLongPress = 5;
constexpr int32_t LongestExtraLongPress = 10;

bool Listed(TZarnGroupManager* groups, TZarnGroup* group) { return groups->IndexOf(group) >= 0; }

// The value -1 stands for no application, so callers can compare numbers without testing for null
// first.
int32_t NumberOf(TZarnApplication* application) {
  return application ? application->GetNumber() : -1;
}

}  // namespace

// Ordinal 0 gives (0 + 5) * 61 = 305, and ordinal 5 gives 610.
int32_t ExtraLongPressToParameter(TEnumeratedTypeAttribute* attribute) {
  return (attribute->GetValue() + ShortestExtraLongPress) * StepsPerSecond;
}

// Division drops part seconds and the result is held within the enumeration: 400 / 61 is 6
// seconds, so ordinal 1; 700 gives 11 seconds and becomes es10Seconds; 100 gives 1 second, a
// negative ordinal, and becomes es5Seconds. A value that is not a whole number of seconds
// therefore does not convert back to itself.
void ExtraLongPressFromParameter(TEnumeratedTypeAttribute* attribute, int32_t value) {
  const int32_t seconds = value / StepsPerSecond;
  int32_t ordinal =
      seconds <= LongestExtraLongPress ? seconds - ShortestExtraLongPress : es10Seconds;
  if (ordinal < 0) ordinal = es5Seconds;
  attribute->SetValue(ordinal);
}

void TZarnWirelessInputUnit::Initialise() {
  inherited::Initialise();
  TAttributeManager* a = Attributes();
  Manufacturer = New<TIntegerAttribute>(a, "Manufacturer");
  ModelName = New<TStringAttribute>(a, "ModelName");
  InstalledKeys = New<TIntegerAttribute>(a, "InstalledKeys");
  InstalledChannels = New<TIntegerAttribute>(a, "InstalledChannels");
  ChannelRelayDelay = New<TIntegerAttribute>(a, "ChannelRelayDelay");
  AllowFactoryClear = New<TBooleanAttribute>(a, "AllowFactoryClear");
  FeatureSet = New<TIntegerAttribute>(a, "FeatureSet");
  KeyControlModifier = New<TIntegerAttribute>(a, "KeyControlModifier");
  TemperatureThreshold = New<TIntegerAttribute>(a, "TemperatureThreshold");
  LearnAllowed = New<TBooleanAttribute>(a, "LearnAllowed");
  // This handler and the two for the learn modes set each other's attributes; see
  // LearnAllowedChanged for why that comes to an end.
  LearnAllowed->OnChange = [this](TKeshAttribute*) { LearnAllowedChanged(); };
  LearnMasterMode = New<TBooleanAttribute>(a, "LearnMasterMode");
  LearnMasterMode->OnChange = [this](TKeshAttribute*) { LearnModeChanged(LearnMasterMode); };
  LearnNetworkAllowed = New<TBooleanAttribute>(a, "LearnNetworkAllowed");
  LearnNetworkAllowed->OnChange = [this](TKeshAttribute*) {
    LearnModeChanged(LearnNetworkAllowed);
  };
  LearnedFlag = New<TBooleanAttribute>(a, "LearnedFlag");
  LearnedFlag->OnChange = [this](TKeshAttribute* attribute) {
    if (OnLearnedFlagChanged) OnLearnedFlagChanged(this, attribute);
  };
  DefaultDNCYCTimer = New<TIntegerAttribute>(a, "DefaultDNCYCTimer");
  StatusRequestInterval = New<TIntegerAttribute>(a, "StatusRequestInterval");
  Password = New<TStringAttribute>(a, "Password");
  KeyDebounceDuration = New<TZarnMSecAttribute>(a, "KeyDebounceDuration");
  KeyDoubleClickDuration = New<TZarnMSecAttribute>(a, "KeyDoubleClickDuration");
  KeyLongPressDuration = New<TZarnMSecAttribute>(a, "KeyLongPressDuration");
  KeyExtraLongPressDuration = New<TExtraLongPressSecAttribute>(a, "KeyExtraLongPressDuration");
  OutputLevelSave = New<TBooleanAttribute>(a, "OutputLevelSave");
  OutputLevelRestore = New<TBooleanAttribute>(a, "OutputLevelRestore");
  KeyMaskAllowed = New<TBooleanAttribute>(a, "KeyMaskAllowed");
  KeyMaskSave = New<TBooleanAttribute>(a, "KeyMaskSave");
  // The attribute names count from 1 and the array from 0, so KeyEnableMask[0] is named
  // "KeyEnableMask1".
  for (size_t i = 0; i < KeyEnableMask.size(); ++i)
    KeyEnableMask[i] = New<TIntegerAttribute>(a, fmt::format("KeyEnableMask{}", i + 1));
  KeyMaskControlGroup = New<TObjectReferenceAttribute>(a, "KeyMaskControlGroup");
  for (size_t i = 0; i < KeyMaskControlLevel.size(); ++i)
    KeyMaskControlLevel[i] =
        New<TObjectReferenceAttribute>(a, fmt::format("KeyMask{}ControlLevel", i + 1));
  KeySetControlGroup = New<TObjectReferenceAttribute>(a, "KeySetControlGroup");
  KeySetControlGroup->OnChange = [this](TKeshAttribute*) { RebuildKeySetControlLevels(); };
  SelectedKeySet = New<TObjectReferenceAttribute>(a, "SelectedKeySet");
  KeySetOnPowerUp = New<TObjectReferenceAttribute>(a, "KeySetOnPowerUp");
  EnableKeySets = New<TBooleanAttribute>(a, "EnableKeySets");
  RestoreKeySetOnPowerup = New<TBooleanAttribute>(a, "RestoreKeySetOnPowerup");
  IndicatorActivityGroup = New<TObjectReferenceAttribute>(a, "IndicatorActivityGroup");
  IndicatorActivityLevel = New<TIntegerAttribute>(a, "IndicatorActivityLevel");
  IndicatorActivityTimeout = New<TIntegerAttribute>(a, "IndicatorActivityTimeout");
  IndicatorBackgroundGroup = New<TObjectReferenceAttribute>(a, "IndicatorBackgroundGroup");
  IndicatorBackgroundLevel = New<TIntegerAttribute>(a, "IndicatorBackgroundLevel");
  IndicatorNightlightGroup = New<TObjectReferenceAttribute>(a, "IndicatorNightlightGroup");
  IndicatorNightlightLevel = New<TIntegerAttribute>(a, "IndicatorNightlightLevel");
  InstallSWNumber = New<TIntegerAttribute>(a, "InstallSWNumber");
  SceneDirector = New<TObjectAttribute>(a, "SceneDirector");
  Remote1 = New<TObjectReferenceAttribute>(a, "Remote1");
  Remote2 = New<TObjectReferenceAttribute>(a, "Remote2");
  // In the names the remote counts from 1 and the position from 0: RemoteKeyMaps[1][3] is
  // "Remote2KeyMap3". RemoteKeyMapAttribute takes its arguments in the same way.
  for (int position = 0; position < RemoteKeyPositions; ++position)
    for (int remote = 0; remote < 2; ++remote)
      RemoteKeyMaps[static_cast<size_t>(remote)][static_cast<size_t>(position)] =
          New<TObjectReferenceAttribute>(a, fmt::format("Remote{}KeyMap{}", remote + 1, position));

  TCollectionManager* c = Collections();
  // The choice lists follow the network and the unit's choices; they are rebuilt, not saved.
  Applications1 = New<TZarnReferenceApplicationManager>(c, "Applications1");
  Applications2 = New<TZarnReferenceApplicationManager>(c, "Applications2");
  for (TZarnReferenceApplicationManager* list : {Applications1, Applications2}) {
    list->SetSortStyle(fcsAscending);
    list->SetIsStreamed(false);
  }
  Channels = New<TWirelessChannelCollection>(c, "Channels");
  InputKeys = New<TWirelessInputKeyCollection>(c, "InputKeys");
  InputBlocks = New<TWirelessInputBlockCollection>(c, "InputBlocks");
  KeySets = New<TWirelessKeySetCollection>(c, "KeySets");
  Macros = New<TSorrelMacrosCollection>(c, "Macros");
  KeySetControlGroupLevelsNoZero =
      New<TZarnReferenceLevelManager>(c, "KeySetControlGroupLevelsNoZero");
  // Not streamed, because RebuildKeySetControlLevels can fill it again from the control group.
  KeySetControlGroupLevelsNoZero->SetIsStreamed(false);
  Remotes = New<TZarnRemoteControlCollection>(c, "Remotes");
  // Not streamed either: RebuildRemotes collects the remotes from the network's unit list.
  Remotes->SetIsStreamed(false);

  // A stand-alone level made without a manager, which is why Finalise frees it by hand. It serves
  // as the "<Unused>" choice in KeySetControlGroupLevelsNoZero.
  UnusedLevel = New<TLevel>();
  UnusedLevel->TagName->SetAsString("<Unused>");
  SceneDirector->SetObject(New<TSorrelSceneDirector>(TCustomKeshObject::GetWorkSpace()));
}

void TZarnWirelessInputUnit::Finalise() {
  // This list may refer to UnusedLevel, so it has to be emptied before that level is freed.
  KeySetControlGroupLevelsNoZero->Clear();
  FreeAndNil(UnusedLevel);
  SceneDirector->SetObject(nullptr);
  inherited::Finalise();
}

// Takes remote 1 or 2 and a position from 0 to RemoteKeyPositions - 1. Anything else gives null,
// which makes GetRemoteKeyMap return null and SetRemoteKeyMap do nothing.
TObjectReferenceAttribute* TZarnWirelessInputUnit::RemoteKeyMapAttribute(int remote, int position) {
  if (remote < 1 || remote > 2 || position < 0 || position >= RemoteKeyPositions) return nullptr;
  return RemoteKeyMaps[static_cast<size_t>(remote - 1)][static_cast<size_t>(position)];
}

TWirelessInputKey* TZarnWirelessInputUnit::GetRemoteKeyMap(int remote, int position) {
  TObjectReferenceAttribute* attribute = RemoteKeyMapAttribute(remote, position);
  return attribute ? dynamic_cast<TWirelessInputKey*>(attribute->GetObject()) : nullptr;
}

void TZarnWirelessInputUnit::SetRemoteKeyMap(int remote, int position, TWirelessInputKey* key) {
  if (TObjectReferenceAttribute* attribute = RemoteKeyMapAttribute(remote, position))
    attribute->SetObject(key);
}

// Keeps the rule that neither learn mode is on while learning is not allowed. Switching a mode off
// here calls LearnModeChanged, which acts only on a mode that is on, so the handlers do not go
// round in circles.
void TZarnWirelessInputUnit::LearnAllowedChanged() {
  if (GetLearnAllowed()) return;
  if (GetLearnMasterMode()) SetLearnMasterMode(false);
  if (GetLearnNetworkAllowed()) SetLearnNetworkAllowed(false);
}

// The other half of the rule: switching a mode on also allows learning, while switching it off
// leaves the permission as it was.
void TZarnWirelessInputUnit::LearnModeChanged(TBooleanAttribute* attribute) {
  if (attribute->GetValue() && !GetLearnAllowed()) SetLearnAllowed(true);
}

// The application is matched by number, not by pointer, and the group must also be listed in
// Groups.
bool TZarnWirelessInputUnit::UsesGroup(TZarnGroup* group) {
  if (!group) return false;
  const int32_t number = NumberOf(group->GetApplication());
  if (number == NumberOf(GetApplication())) return Listed(Groups, group);
  // Tested only when there is a second application; otherwise a group without an application would
  // match at -1.
  if (GetApplication2() && number == NumberOf(GetApplication2())) return Listed(Groups, group);
  return false;
}

void TZarnWirelessInputUnit::ApplicationChanged() {
  inherited::ApplicationChanged();
  // Runs after the inherited handling, so a listener is told once the base class has dealt with
  // the change.
  if (OnApplicationChanged) OnApplicationChanged(this, ApplicationObject);
}

void TZarnWirelessInputUnit::Application2Changed() {
  inherited::Application2Changed();
  if (OnApplication2Changed) OnApplication2Changed(this, Application2Object);
}

void TZarnWirelessInputUnit::ResizeCollections() {
  // Always the full sixteen: the unit's parameters carry sixteen keys and blocks whatever
  // the model fits.
  InputKeys->SetCount(16);
  InputBlocks->SetCount(16);
  // Unlike the keys and blocks, channels and key sets follow the unit's own counts.
  Channels->SetCount(ChannelCount());
  KeySets->SetCount(KeySetCount());
  RebuildApplicationLists();
}

void TZarnWirelessInputUnit::RebuildApplicationLists() {
  // Both numbers are read before the lists are cleared, because the choices are found again by
  // number in the refilled lists.
  const int32_t primary = NumberOf(GetApplication());
  const int32_t secondary = NumberOf(GetApplication2());
  Applications1->Clear();
  Applications2->Clear();
  TZarnNetwork* network = GetNetwork();
  if (network) {
    Applications1->SetOwnerObject(network);
    Applications2->SetOwnerObject(network);
    for (int i = 0; i < network->Applications->GetCount(); ++i) {
      TZarnApplication* application = network->Applications->ApplicationAt(i);
      const int32_t number = application->GetNumber();
      // No wireless key unit can take these.
      if (number == TriggerControlApplicationNumber || number == EnableControlApplicationNumber)
        continue;
      // An application whose number is already in the first list is not added a second time.
      if (Applications1->GetApplication(number, false)) continue;
      // With 10 as primary and 20 as secondary, this list leaves out 20 and the other leaves out
      // 10, so neither list offers the other's choice. The unused application may be chosen for
      // both and stays in both.
      if (number != secondary || number == UnusedApplicationNumber)
        Applications1->AddReference(application);
      if (number != primary || number == UnusedApplicationNumber)
        Applications2->AddReference(application);
    }
  }
  // A choice that is no longer listed falls back to the unused application. A unit that had none
  // (-1) skips the lookup and goes straight to that fallback.
  if (primary != -1) SetApplication(Applications1->GetApplication(primary, false));
  if (!GetApplication())
    SetApplication(Applications1->GetApplication(UnusedApplicationNumber, false));
  if (secondary != -1) SetApplication2(Applications2->GetApplication(secondary, false));
  if (!GetApplication2())
    SetApplication2(Applications2->GetApplication(UnusedApplicationNumber, false));
}

void TZarnWirelessInputUnit::RebuildRemotes() {
  TUpdateBracket update(this);
  // Empties the list only; a remote made by the collection's own AddNew stays in its Made list
  // until the collection is finalised.
  Remotes->Clear();
  TZarnNetwork* network = GetNetwork();
  if (!network) return;
  for (int i = 0; i < network->Units->GetCount(); ++i)
    if (auto* remote = dynamic_cast<TZarnRemoteControl*>(network->Units->UnitAt(i)))
      Remotes->Add(remote);
}

// Tries the addresses in rising order, both ends included, and returns 0 when all are taken.
// Without a network nothing counts as taken, so the first address is returned.
int32_t TZarnWirelessInputUnit::FirstFreeRemoteAddress() {
  TZarnNetwork* network = GetNetwork();
  for (int32_t address = FirstRemoteAddress; address <= LastRemoteAddress; ++address)
    if (!network || !network->Units->FindByAddress(address)) return address;
  return 0;
}

// Returns null, with nothing added to the network, when the network, installation, factory, a free
// address or the catalogue type is lacking, or when the factory's unit is not a remote.
TZarnRemoteControl* TZarnWirelessInputUnit::CreatePairedRemote() {
  TZarnNetwork* network = GetNetwork();
  TZarnInstallation* installation = InstallationOf(this);
  if (!network || !installation || !UnitTypeFactory()) return nullptr;
  // A remote at address 0 would be no remote of the network's remote range at all.
  const int32_t address = FirstFreeRemoteAddress();
  if (address == 0) return nullptr;
  const std::string code =
      PairsWithPlusRemote() ? UnitCodes::RemoteTenKeyPlus : UnitCodes::RemoteTenKey;
  // TOwned holds the new unit until release() below passes it to the network, so the early returns
  // in between do not have to free it.
  TOwned<TZarnUnit> made(
      UnitTypeFactory()->CreateUnitIn(network->TCustomKeshObject::GetWorkSpace(), code, "0"));
  auto* remote = dynamic_cast<TZarnRemoteControl*>(made.get());
  if (!remote) return nullptr;
  remote->SetUnitType(code);
  TUnitType* type = FindUnitTypeByCode(installation->GetUnitCatalog()->Units, code);
  remote->SetFirmwareVersion("0");
  if (!type) return nullptr;
  remote->CatalogNumber->SetAsString(type->CatalogNumber->GetAsString());
  // Until it gets a serial number, FindBySerialNumber passes this remote over.
  remote->SetSerialNumber("");
  // Names are gathered from all units, not just remotes, and before the new one joins the list, so
  // its own name is not among them.
  TStringArray taken;
  for (int i = 0; i < network->Units->GetCount(); ++i)
    taken.push_back(network->Units->UnitAt(i)->GetTagName());
  remote->TagName->SetAsString(MakeUniqueNumberedName("Remote", taken));
  remote->SetUnitName("REMOTE");
  remote->SetAddress(address);
  remote->SetUnitAddress(address);
  remote->SetState("New");
  // From here on FirstFreeRemoteAddress sees this address as taken, so the next remote gets
  // another one. The address must therefore be set before this call.
  network->Units->Add(made.release());
  // The remote stood once added: the project save that follows it follows it.
  TSaveRoad road(true, network->GetProject());
  road.Save([&] { SaveNewOrTakeOut(remote, {}); });
  road.Run([&] { SaveProjectOfNetwork(network); });
  return remote;
}

void TZarnWirelessInputUnit::RebuildKeySetControlLevels() {
  KeySetControlGroupLevelsNoZero->Clear();
  // The unused level comes first, and without a control group it is the only entry.
  KeySetControlGroupLevelsNoZero->AddReference(UnusedLevel);
  TZarnGroup* group = GetKeySetControlGroup();
  if (!group) return;
  // Levels with value 0 are left out, as are null items.
  for (int i = 0; i < group->Levels->GetCount(); ++i)
    if (TLevel* level = group->Levels->LevelAt(i); level && level->GetValue() != 0)
      KeySetControlGroupLevelsNoZero->AddReference(level);
  KeySetControlGroupLevelsNoZero->SetOwnerObject(group);
}

// Turns a key offset into a key set. With 4 keys to a set, offset 8 is index 2, while offset 6
// falls inside a set and gives null. An index must lie within both KeySetCount() and the actual
// list.
TWirelessKeySet* TZarnWirelessInputUnit::KeySetAtWindowOffset(int offset) {
  const int keys = KeyCount();
  if (keys <= 0 || offset < 0 || offset % keys != 0 || offset / keys >= KeySetCount())
    return nullptr;
  const int index = offset / keys;
  return index < KeySets->GetCount() ? KeySets->KeySetAt(index) : nullptr;
}

// The reverse of KeySetAtWindowOffset: with 4 keys to a set, index 2 gives 8. A null or unlisted
// key set has index -1, passes the assertion and gives 0, the same as the first set, so 0 does not
// prove that the set was found.
int TZarnWirelessInputUnit::WindowOffsetOfKeySet(TWirelessKeySet* keySet) {
  const int index = keySet ? KeySets->IndexOf(keySet) : -1;
  KEL_ASSERT(index < KeySetCount(), fmt::format("Unsupported key set index {}", index).c_str());
  return index >= 1 ? index * KeyCount() : 0;
}

void InitialiseWirelessInputUnits() {
  // The texts go by ordinal and must keep the order and number of the names in
  // TExtraLongPressSecSettingInfo: the third, es7Seconds, shows as "7 seconds".
  SetEnumDisplayTexts(&TExtraLongPressSecSettingInfo, {"5 seconds", "6 seconds", "7 seconds",
                                                       "8 seconds", "9 seconds", "10 seconds"});
}

void FinaliseWirelessInputUnits() {}
