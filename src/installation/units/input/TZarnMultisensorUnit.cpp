/*
 * Keeps the blocks, keys and settings of a sensor unit consistent while they change. Each block is
 * paired with a bank switch that mirrors its stored light levels as lux, and each key with an
 * occupancy record that mirrors its function as three flags. Changes travel both ways through
 * attribute handlers, so update brackets and hold flags stop a change from returning to its
 * source. Flags on a key rule out switching on its blocks, and broadcasting on a block removes
 * occupancy functions from its keys. Initialise makes the pairs and AfterLoad renews them.
 */
#include "installation/units/input/TZarnMultisensorUnit.h"

#include <algorithm>

#include "installation/units/input/TUpdateBracket.h"
#include "installation/units/UnitParameters.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/units/UnitRegistrations.h"
#include "kel_common/Kel_BusValues.h"
#include "kel_common/Kel_Strings.h"
#include "keshxml/Kel_ObjectXML.h"
#include "qaldo/QaldoUnitCodes.h"

namespace {

int ZarnMultisensorUnitInitCount = 0;

// Scene functions are not included; SyncFromKey tests for them separately.
bool IsOccupancyFunction(TKeyMacroFunctionType type) {
  return type == TKeyMacroFunctionType::kfPIRManualOn ||
         type == TKeyMacroFunctionType::kfPIRAutoOn || type == TKeyMacroFunctionType::kfPIRSunset;
}

// Set in a row, the flags reach the key's function only as a whole: each single change would
// otherwise run the rules on a mix of old and new flags.
struct TFlagHold {
  explicit TFlagHold(bool& flag) : Flag(flag), Was(flag) { Flag = true; }
  // The earlier value is put back, not plain false. KeyFunctionChanged holds InKeyUpdate around
  // FlagsFromFunction, which holds it again; when the inner hold ends, the flag must stay true for
  // the outer one.
  ~TFlagHold() { Flag = Was; }
  TFlagHold(const TFlagHold&) = delete;
  TFlagHold& operator=(const TFlagHold&) = delete;
  bool& Flag;
  bool Was;
};

}  // namespace

const TEnumTypeInfo TZarnMultisensorInfraredBankInfo{
    {"irMBankAB", "irMBankCD", "irMBankEF", "irMBankGH", "irMBankNone"}};
const TEnumTypeInfo TZarnMultisensorPowerUpStateInfo{{"pfDisabled", "pfEnabled", "pfRestore"}};
const TEnumTypeInfo TZarnPotentiometerFunctionInfo{
    {"ptUnused", "ptLightThreshold", "ptBlockTimer", "ptPIRSensitivity"}};
const TEnumTypeInfo TZarnMultisensorIndicatorControlInfo{
    {"icNoneA", "icBlock1", "icPECell", "icNoneB"}};

// --- TInputBlockBankSwitch

void TInputBlockBankSwitch::Initialise() {
  inherited::Initialise();
  SetName("InputBlockBankSwitch");
  Block = New<TObjectReferenceAttribute>(Attributes(), "Block");
  OnReferenceChanged(Block, [this] { BlockChanged(); });
  SwitchAllowed = New<TBooleanAttribute>(Attributes(), "SwitchAllowed");
  SwitchAllowed->OnChange = [this](TKeshAttribute*) { SwitchAllowedChanged(); };
  SwitchActive = New<TBooleanAttribute>(Attributes(), "SwitchActive");
  SwitchActive->OnChange = [this](TKeshAttribute*) { SwitchActiveChanged(); };
  EnableGroupOff = New<TBooleanAttribute>(Attributes(), "EnableGroupOff");
  LowLevelLux = New<TIntegerAttribute>(Attributes(), "LowLevelLux");
  LowLevelLux->OnChange = [this](TKeshAttribute*) { LevelLuxChanged(false); };
  HighLevelLux = New<TIntegerAttribute>(Attributes(), "HighLevelLux");
  HighLevelLux->OnChange = [this](TKeshAttribute*) { LevelLuxChanged(true); };
}

void TInputBlockBankSwitch::Finalise() {
  // Once the owner link is cut, GetUnit returns null, so a handler that still runs during teardown
  // finds no unit to act on.
  Collection = nullptr;
  inherited::Finalise();
}

TInputBlock* TInputBlockBankSwitch::GetBlock() { return ReferenceTo<TInputBlock>(Block); }

void TInputBlockBankSwitch::SetBlock(TInputBlock* block) {
  // Setting the block that is already set still refreshes the switch. LinkBankSwitches relies on
  // this when it pairs the same objects a second time.
  if (block == GetBlock())
    BlockChanged();
  else
    Block->SetObject(block);
}

// Null until AddNew has set Collection, and again from Finalise on; callers have to test the
// result.
TZarnMultisensorUnit* TInputBlockBankSwitch::GetUnit() {
  return Collection ? dynamic_cast<TZarnMultisensorUnit*>(Collection->GetKeshObject()) : nullptr;
}

// While XML is read the attributes arrive one after another, and a rule run on a half-read object
// could overwrite values with ones derived from old data.
bool TInputBlockBankSwitch::HooksActive() {
  return GetState() == fosAlive && !IsReadingObjectXML();
}

void TInputBlockBankSwitch::BlockChanged() {
  TInputBlock* block = GetBlock();
  // LevelLuxChanged writes to the block inside this object's own update, and the block's level
  // handler then calls back here. The IsInOwnUpdate test ends that loop.
  if (!HooksActive() || IsInOwnUpdate(this) || !block || block->GetState() != fosAlive) return;
  // Permission comes first: if it is withdrawn, switching is already off when the lux values
  // arrive, so the two levels no longer pull each other along.
  UpdateSwitchAllowed();
  UpdateLuxFromBlock();
}

// Switching is allowed only if no key that uses this block has an occupancy flag. One flagged key
// is enough to forbid it, so the scan stops there.
void TInputBlockBankSwitch::UpdateSwitchAllowed() {
  TZarnMultisensorUnit* unit = GetUnit();
  TInputBlock* block = GetBlock();
  if (!unit || !block) return;
  bool flagged = false;
  // LinkBankSwitches first runs before the unit has created OccupancyKeys. The loop is then
  // skipped and switching counts as allowed.
  for (int i = 0; unit->OccupancyKeys && i < unit->InputKeys->GetCount() && !flagged; ++i) {
    TInputKey* key = unit->KeyAt(i);
    TInputKeyOccupancy* record =
        key && key->HasBlock(block) ? unit->OccupancyKeys->FindByKey(key) : nullptr;
    flagged = record && !record->HasNoFlags();
  }
  SetSwitchAllowed(!flagged);
}

void TInputBlockBankSwitch::UpdateLuxFromBlock() {
  TZarnMultisensorUnit* unit = GetUnit();
  TInputBlock* block = GetBlock();
  if (!unit || !block) return;
  // Both levels are read before either is set, because setting high can pull low along and rewrite
  // the block's second level. With 500 and 300 held and 200 and 100 read, setting high to 200
  // moves low to 200 first, and the last line then brings it to the 100 that was read.
  const int32_t high = unit->LuxCodeToLuxOfScale(block->GetLightStoredLevel1());
  const int32_t low = unit->LuxCodeToLuxOfScale(block->GetLightStoredLevel2());
  if (GetHighLevelLux() != high) SetHighLevelLux(high);
  if (GetLowLevelLux() != low) SetLowLevelLux(low);
}

// Withdrawing permission also ends active switching. Granting it again does not turn switching
// back on.
void TInputBlockBankSwitch::SwitchAllowedChanged() {
  if (!GetSwitchAllowed() && GetSwitchActive()) SetSwitchActive(false);
}

// True when active switching has high below low and one side must follow. Equal levels give false,
// which ends the chain of nested level changes. During the unit's own update nothing follows, so
// levels set there one by one are kept as given.
bool TInputBlockBankSwitch::LevelsFollow() {
  TZarnMultisensorUnit* unit = GetUnit();
  return GetSwitchActive() && GetHighLevelLux() < GetLowLevelLux() && unit && !IsInOwnUpdate(unit);
}

void TInputBlockBankSwitch::SwitchActiveChanged() {
  // If the levels are crossed when switching starts, high wins: with high 200 and low 300, low
  // becomes 200.
  if (LevelsFollow()) SetLowLevelLux(GetHighLevelLux());
}

// Writes the changed lux value to the block as a light code, then repairs the order of the pair.
// For example, with switching active, high 400 and low 300, setting high to 200 stores the code
// for 200, then moves low to 200. That nested change stores its own code and stops, since 200 is
// not below 200.
void TInputBlockBankSwitch::LevelLuxChanged(bool high) {
  TZarnMultisensorUnit* unit = GetUnit();
  TInputBlock* block = GetBlock();
  if (!HooksActive() || !unit || !block) return;
  {
    // The bracket on this object keeps the block's level handler from writing a lux value
    // converted back from the code over the one just set.
    TUpdateBracket own(this);
    TUpdateBracket blockUpdate(block);
    if (high)
      block->SetLightStoredLevel1(unit->LuxToLuxCodeOfScale(GetHighLevelLux()) & 0xFF);
    else
      block->SetLightStoredLevel2(unit->LuxToLuxCodeOfScale(GetLowLevelLux()) & 0xFF);
  }
  // While switching, low never exceeds high: the side that moved takes the other along.
  if (!LevelsFollow()) return;
  if (high)
    SetLowLevelLux(GetHighLevelLux());
  else
    SetHighLevelLux(GetLowLevelLux());
}

// --- TInputBlockBankSwitchCollection

TInputBlockBankSwitchCollection::TInputBlockBankSwitchCollection(TCollectionManager* manager,
                                                                 std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TInputBlockBankSwitchCollection::Construct() {
  inherited::Construct();
  TagText = "InputBlockBankSwitches";
}

TKeshObject* TInputBlockBankSwitchCollection::AddNew() {
  auto* bankSwitch = AddNewInOwnerWorkSpace<TInputBlockBankSwitch>(this);
  // The link is set only after the object has been created, so handlers that run before this line
  // find no unit.
  bankSwitch->Collection = this;
  AcknowledgeChange();
  Changed();
  return bankSwitch;
}

TInputBlockBankSwitch* TInputBlockBankSwitchCollection::FindByBlock(TInputBlock* block) {
  // Without this test a null block would match the first switch that has no block set.
  if (!block) return nullptr;
  for (int i = 0; i < GetCount(); ++i)
    if (TInputBlockBankSwitch* bankSwitch = BankSwitchAt(i);
        bankSwitch && bankSwitch->GetBlock() == block)
      return bankSwitch;
  return nullptr;
}

// --- TInputKeyOccupancy

void TInputKeyOccupancy::Initialise() {
  inherited::Initialise();
  SetName("InputKeyOccupancy");
  InputKey = New<TObjectReferenceAttribute>(Attributes(), "InputKey");
  LightAndMovement = New<TBooleanAttribute>(Attributes(), "LightAndMovement");
  DarkAndMovement = New<TBooleanAttribute>(Attributes(), "DarkAndMovement");
  Sunset = New<TBooleanAttribute>(Attributes(), "Sunset");
  // One handler serves all three flags, because the function they stand for depends on the
  // combination.
  for (TBooleanAttribute* flag : {LightAndMovement, DarkAndMovement, Sunset})
    flag->OnChange = [this](TKeshAttribute*) { FlagsChanged(); };
}

void TInputKeyOccupancy::Finalise() {
  Collection = nullptr;
  inherited::Finalise();
}

TInputKey* TInputKeyOccupancy::GetInputKey() { return ReferenceTo<TInputKey>(InputKey); }

void TInputKeyOccupancy::SetInputKey(TInputKey* key) {
  // The reference has no change handler of its own. Setting the attribute directly would leave the
  // flags as they were for the previous key; this setter takes them from the new one.
  InputKey->SetObject(key);
  KeyFunctionChanged();
}

TZarnMultisensorUnit* TInputKeyOccupancy::GetUnit() {
  return Collection ? dynamic_cast<TZarnMultisensorUnit*>(Collection->GetKeshObject()) : nullptr;
}

// Entry point for a key whose function changed. While InFlagsUpdate is set, the change came from
// this record's own flags, and reading it back would only repeat it.
void TInputKeyOccupancy::KeyFunctionChanged() {
  TZarnMultisensorUnit* unit = GetUnit();
  if (!unit || unit->GetState() == fosDestroying || GetState() == fosDestroying || InFlagsUpdate)
    return;
  // Flags set below still run FlagsChanged and so update the bank switches, but the hold keeps
  // them from setting the key's function again.
  TFlagHold hold(InKeyUpdate);
  SyncFromKey();
}

void TInputKeyOccupancy::SyncFromKey() {
  TInputKey* key = GetInputKey();
  if (!key) return;
  const TKeyMacroFunctionType type = key->ChosenFunctionType();
  // A scene function takes the same path as the three occupancy functions. If its type is none of
  // those three, FlagsFromFunction clears all flags, yet WasOccupancyFunction is set, so leaving a
  // scene function also runs the step below.
  if (IsOccupancyFunction(type) || key->IsSceneFunction()) {
    WasOccupancyFunction = true;
    FlagsFromFunction();
    return;
  }
  if (WasOccupancyFunction) {
    TZarnMultisensorUnit* unit = GetUnit();
    // The unit's handler gets ClearOnLeave along with the record. Without a handler ClearOnLeave
    // is false, and the flags outlive the function they came from.
    if (unit && unit->OnOccupancyFunctionLeft)
      unit->OnOccupancyFunctionLeft(this, ClearOnLeave, WasOccupancyFunction);
    else
      ClearOnLeave = false;
    if (ClearOnLeave) FlagsFromFunction();
  }
  // Clearing this makes the leave step run once per departure; a further change between ordinary
  // functions does nothing here.
  WasOccupancyFunction = false;
}

void TInputKeyOccupancy::FlagsFromFunction() {
  TInputKey* key = GetInputKey();
  // A key without a macro function leaves the flags unchanged; it does not clear them.
  if (!key || !key->GetMacroFunction()) return;
  const TKeyMacroFunctionType type = key->ChosenFunctionType();
  // Flags taken from the key never go back to it.
  TFlagHold hold(InKeyUpdate);
  // At most one flag ends up set: kfPIRAutoOn gives false, true, false, and a type outside the
  // three gives false for each.
  SetLightAndMovement(type == TKeyMacroFunctionType::kfPIRManualOn);
  SetDarkAndMovement(type == TKeyMacroFunctionType::kfPIRAutoOn);
  SetSunset(type == TKeyMacroFunctionType::kfPIRSunset);
}

void TInputKeyOccupancy::FlagsChanged() {
  if (GetState() != fosAlive || IsReadingObjectXML()) return;
  // The flags reach the key only if the unit's handler asks for it; without a handler they change
  // the bank switches alone.
  bool applyToKey = false;
  TZarnMultisensorUnit* unit = GetUnit();
  if (unit && unit->OnOccupancyFlagsChanged) unit->OnOccupancyFlagsChanged(this, applyToKey);
  if (applyToKey && !InKeyUpdate) {
    // The key reports its new function back through KeyFunctionChanged, which returns at once
    // while this hold lasts.
    TFlagHold hold(InFlagsUpdate);
    FunctionFromFlags();
  }
  // This also runs when the flags came from the key or were not applied to it, since switching
  // depends on the flags and not on where they came from.
  UpdateBankSwitches();
}

void TInputKeyOccupancy::FunctionFromFlags() {
  TInputKey* key = GetInputKey();
  if (!key) return;
  const int set = GetLightAndMovement() + GetDarkAndMovement() + GetSunset();
  // Two or three flags have no single function, so the key keeps the one it has: light and sunset
  // together give 2 and stop here. No flag gives 0 and makes the key unused.
  if (set > 1) return;
  TKeyMacroFunctionType type = TKeyMacroFunctionType::kfUnused;
  if (GetLightAndMovement())
    type = TKeyMacroFunctionType::kfPIRManualOn;
  else if (GetDarkAndMovement())
    type = TKeyMacroFunctionType::kfPIRAutoOn;
  else if (GetSunset())
    type = TKeyMacroFunctionType::kfPIRSunset;
  key->SetFunction(type);
}

void TInputKeyOccupancy::UpdateBankSwitches() {
  TZarnMultisensorUnit* unit = GetUnit();
  TInputKey* key = GetInputKey();
  if (!unit || !key || !unit->LightLevelBanks) return;
  // Judged by this key's flags for all blocks the key uses. A set flag turns switching off there,
  // while no flag only gives permission and activates nothing.
  const bool none = HasNoFlags();
  for (int b = 0; b < key->BlockCount(); ++b) {
    TInputBlockBankSwitch* bankSwitch = unit->LightLevelBanks->FindByBlock(key->BlockAt(b));
    if (!bankSwitch) continue;
    if (!none) bankSwitch->SetSwitchActive(false);
    bankSwitch->SetSwitchAllowed(none);
  }
}

// --- TInputKeyOccupancyCollection

TInputKeyOccupancyCollection::TInputKeyOccupancyCollection(TCollectionManager* manager,
                                                           std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TInputKeyOccupancyCollection::Construct() {
  inherited::Construct();
  TagText = "InputKeyOccupancies";
}

TKeshObject* TInputKeyOccupancyCollection::AddNew() {
  auto* record = AddNewInOwnerWorkSpace<TInputKeyOccupancy>(this);
  record->Collection = this;
  AcknowledgeChange();
  Changed();
  return record;
}

TInputKeyOccupancy* TInputKeyOccupancyCollection::FindByKey(TInputKey* key) {
  // A null key must not match a record whose key reference is empty.
  if (!key) return nullptr;
  for (int i = 0; i < GetCount(); ++i)
    if (TInputKeyOccupancy* record = OccupancyAt(i); record && record->GetInputKey() == key)
      return record;
  return nullptr;
}

// --- TZarnMultisensorUnit

void TZarnMultisensorUnit::Initialise() {
  inherited::Initialise();
  SetName("TZarnMultisensorUnit");
  // The initial value is set while the attribute is created, before a handler can be attached to
  // it.
  auto integer = [this](const char* name, int32_t initial) {
    auto* attribute = New<TIntegerAttribute>(Attributes(), name, "", false);
    attribute->SetValue(initial);
    return attribute;
  };
  auto reading = [&](const char* name) {
    // A reading starts at -1, which sets it apart from a reading of 0, and is registered with
    // KeepOnReset, unlike the plain settings.
    auto* attribute = integer(name, -1);
    KeepOnReset(attribute);
    return attribute;
  };
  auto boolean = [this](const char* name) {
    return New<TBooleanAttribute>(Attributes(), name, "", false);
  };
  auto reference = [this](const char* name) {
    return New<TObjectReferenceAttribute>(Attributes(), name, "", false);
  };
  auto enumerated = [this](const char* name, const TEnumTypeInfo* info) {
    return New<TEnumeratedTypeAttribute>(Attributes(), name, info, "", false);
  };
  InfraredBankM = enumerated("InfraredBankM", &TZarnMultisensorInfraredBankInfo);
  InfraredKeyOffset = reference("InfraredKeyOffset");
  InfraredLightLevelActive = boolean("InfraredLightLevelActive");
  InfraredLightLevelKey = reference("InfraredLightLevelKey");
  InfraredOccupancyActive = boolean("InfraredOccupancyActive");
  InfraredOccupancyKey = reference("InfraredOccupancyKey");
  IndicatorControl = enumerated("IndicatorControl", &TZarnMultisensorIndicatorControlInfo);
  LightLevelTargetLux = integer("LightLevelTargetLux", 0);
  LightLevelMarginPerc = integer("LightLevelMarginPerc", 0);
  LightLevelScale = integer("LightLevelScale", 0);
  LightLevelAmbientLux = reading("LightLevelAmbientLux");
  LightLevelMaintActive = boolean("LightLevelMaintActive");
  LightLevelMaintBlock = reference("LightLevelMaintBlock");
  LightLevelMaintEnableGroup = reference("LightLevelMaintEnableGroup");
  LightLevelMaintEnableGroupOff = boolean("LightLevelMaintEnableGroupOff");
  LightLevelBroadcastActive = boolean("LightLevelBroadcastActive");
  LightLevelBroadcastActive->OnChange = [this](TKeshAttribute*) { BroadcastChanged(); };
  LightLevelBroadcastBlock = reference("LightLevelBroadcastBlock");
  OnReferenceChanged(LightLevelBroadcastBlock, [this] { BroadcastChanged(); });
  LightLevelBroadcastRaisedBlock = reference("LightLevelBroadcastRaisedBlock");
  LightLevelBanks = New<TInputBlockBankSwitchCollection>(Collections(), "LightLevelBanks");
  // This needs the blocks and LightLevelBanks but comes before OccupancyKeys exists, which
  // UpdateSwitchAllowed allows for. LinkOccupancyKeys later brings in the flags of the keys.
  LinkBankSwitches();
  OccupancyEnableGroup = reference("OccupancyEnableGroup");
  OccupancyEnableGroupOff = boolean("OccupancyEnableGroupOff");
  OccupancyManualOn = boolean("OccupancyManualOn");
  OccupancyKeys = New<TInputKeyOccupancyCollection>(Collections(), "OccupancyKeys");
  LinkOccupancyKeys();
  PowerUpLightLevelState = enumerated("PowerUpLightLevelState", &TZarnMultisensorPowerUpStateInfo);
  PowerUpOccupancyState = enumerated("PowerUpOccupancyState", &TZarnMultisensorPowerUpStateInfo);
  PotentiometerAFunction = enumerated("PotentiometerAFunction", &TZarnPotentiometerFunctionInfo);
  PotentiometerABlock = reference("PotentiometerABlock");
  PotentiometerAReading = reading("PotentiometerAReading");
  PotentiometerBFunction = enumerated("PotentiometerBFunction", &TZarnPotentiometerFunctionInfo);
  PotentiometerBBlock = reference("PotentiometerBBlock");
  PotentiometerBReading = reading("PotentiometerBReading");
  CorridorLinkActive = boolean("CorridorLinkActive");
  CorridorLinkGroup = reference("CorridorLinkGroup");
  CorridorLinkCorridorBlock = reference("CorridorLinkCorridorBlock");
  CorridorLinkOfficeBlock = reference("CorridorLinkOfficeBlock");
}

void TZarnMultisensorUnit::AfterLoad() {
  inherited::AfterLoad();
  // Loading can leave other blocks, keys or records than Initialise linked, so missing partners
  // are added and the pairs and handlers are set again.
  LinkBankSwitches();
  LinkOccupancyKeys();
}

// Block and switch are paired by index: with 8 blocks and 5 switches, three are added. Switches
// beyond the number of blocks are left as they are.
void TZarnMultisensorUnit::LinkBankSwitches() {
  while (LightLevelBanks->GetCount() < Blocks->GetCount()) LightLevelBanks->AddNew();
  for (int i = 0; i < Blocks->GetCount(); ++i) {
    TInputBlock* block = BlockAt(i);
    LightLevelBanks->BankSwitchAt(i)->SetBlock(block);
    // A stored level set on the block reaches its bank switch as lux.
    for (TIntegerAttribute* level : {block->LightStoredLevel1, block->LightStoredLevel2})
      level->OnChange = [this, block](TKeshAttribute*) {
        // The switch is looked up at the time of the change and not captured, so the handler holds
        // no pointer to a switch that may have been replaced.
        if (TInputBlockBankSwitch* bankSwitch = LightLevelBanks->FindByBlock(block))
          bankSwitch->BlockChanged();
      };
  }
}

// Records are paired with keys by index. Setting the key also takes the flags from its present
// function, through SetInputKey.
void TZarnMultisensorUnit::LinkOccupancyKeys() {
  while (OccupancyKeys->GetCount() < InputKeys->GetCount()) OccupancyKeys->AddNew();
  for (int i = 0; i < InputKeys->GetCount(); ++i)
    OccupancyKeys->OccupancyAt(i)->SetInputKey(KeyAt(i));
}

bool TZarnMultisensorUnit::HasCurrentFirmware() {
  return CompareVersionTexts(GetFirmwareVersion(), "1.9.03") >= 0;
}

// The lower bounds are inclusive: firmware 1.8.01 itself already uses lsStep18_5, and 1.9.03 uses
// lsStep10, the same limit as in HasCurrentFirmware.
TZarnLuxScale TZarnMultisensorUnit::LuxScale() {
  const std::string firmware = GetFirmwareVersion();
  if (CompareVersionTexts(firmware, "1.8.01") < 0) return lsTwoRange;
  if (CompareVersionTexts(firmware, "1.9.03") < 0) return lsStep18_5;
  return lsStep10;
}

// The same code stands for different lux values depending on the firmware version, so a stored
// code has to be converted with the scale of its own unit.
int32_t TZarnMultisensorUnit::LuxCodeToLuxOfScale(int32_t code) {
  switch (LuxScale()) {
    case lsTwoRange: return LuxCodeToLux(code);
    case lsStep18_5: return LuxCodeToLuxX18_5(code);
    default: return LuxCodeToLuxX10(code);
  }
}

// Counterpart of LuxCodeToLuxOfScale. Both have to choose the function by the same scale, or a
// level would change its meaning on the way to the block and back.
int32_t TZarnMultisensorUnit::LuxToLuxCodeOfScale(int32_t lux) {
  switch (LuxScale()) {
    case lsTwoRange: return LuxToLuxCode(lux);
    case lsStep18_5: return LuxToLuxCodeX18_5(lux);
    default: return LuxToLuxCodeX10(lux);
  }
}

void TZarnMultisensorUnit::SetUpKeys() {
  inherited::SetUpKeys();
  for (int i = 0; i < InputKeys->GetCount(); ++i)
    if (TInputKey* key = KeyAt(i)) key->SetMultisensorKey(true);
}

bool TZarnMultisensorUnit::RulesActive() { return GetState() == fosAlive && !IsReadingObjectXML(); }

void TZarnMultisensorUnit::KeyBlocksChanged(TInputKey* key) {
  inherited::KeyBlocksChanged(key);
  // The base class can report keys before Initialise has created the records, hence the null test.
  if (!RulesActive() || !OccupancyKeys) return;
  // Clearing comes before moving. While broadcasting is active, the flags of keys on its block are
  // removed, which leaves MoveBroadcastBlock no reason to move; with broadcasting inactive nothing
  // is cleared and the block reference may move instead.
  ClearBroadcastKeys();
  MoveBroadcastBlock();
  if (TInputKeyOccupancy* record = OccupancyKeys->FindByKey(key)) record->FlagsFromFunction();
  // The key joined or left blocks: each block's switching follows the keys that now use it,
  // also when the key's flags stay as they were.
  for (int b = 0; LightLevelBanks && b < LightLevelBanks->GetCount(); ++b)
    LightLevelBanks->BankSwitchAt(b)->BlockChanged();
}

void TZarnMultisensorUnit::ClearBroadcastKeys() {
  TInputBlock* broadcast = GetLightLevelBroadcastBlock();
  if (!GetLightLevelBroadcastActive() || !broadcast) return;
  for (int i = 0; i < OccupancyKeys->GetCount(); ++i) {
    TInputKeyOccupancy* record = OccupancyKeys->OccupancyAt(i);
    TInputKey* key = record ? record->GetInputKey() : nullptr;
    // Only a key's first block counts here. A key that has the broadcast block in a later position
    // keeps its flags.
    if (!key || key->FirstBlock() != broadcast) continue;
    record->SetLightAndMovement(false);
    record->SetDarkAndMovement(false);
    record->SetSunset(false);
  }
}

// Takes the broadcast reference off a block whose key has occupancy flags. If it points to block
// 1, key 1 on block 1 is flagged and key 2 on block 2 is not, it moves to block 2. If each key
// with a first block is flagged, there is no target and it stays.
void TZarnMultisensorUnit::MoveBroadcastBlock() {
  TInputBlock* broadcast = GetLightLevelBroadcastBlock();
  if (!broadcast) return;
  bool flagged = false;
  TInputBlock* target = nullptr;
  for (int i = 0; i < InputKeys->GetCount(); ++i) {
    TInputKey* key = KeyAt(i);
    TInputKeyOccupancy* record = OccupancyKeys->FindByKey(key);
    // FindByKey returns null for a null key, so this test also covers the key used below.
    if (!record) continue;
    if (!record->HasNoFlags() && key->FirstBlock() == broadcast) flagged = true;
    // The first unflagged key decides. Its block may be the broadcast block itself, and then the
    // reference does not move.
    if (!target && record->HasNoFlags() && key->FirstBlock()) target = key->FirstBlock();
  }
  if (flagged && target) SetLightLevelBroadcastBlock(target);
}

void TZarnMultisensorUnit::KeyFunctionChanged(TInputKey* key) {
  inherited::KeyFunctionChanged(key);
  // A function can be reported before Initialise has created the records; there is nothing to
  // update then.
  if (TInputKeyOccupancy* record = OccupancyKeys ? OccupancyKeys->FindByKey(key) : nullptr)
    record->KeyFunctionChanged();
}

void TZarnMultisensorUnit::UpdateBlockSharing() {
  ShareMovementBlock(this, TKeyMacroFunctionType::kfPIRManualOn,
                     TKeyMacroFunctionType::kfPIRAutoOn);
}

// Applies the broadcast settings to all blocks in one pass, whichever of the two attributes
// changed. First the other blocks lose what broadcasting gave them, then the broadcasting block
// gets its timer, and last its keys lose their occupancy functions.
void TZarnMultisensorUnit::BroadcastChanged() {
  if (!RulesActive()) return;
  const bool active = GetLightLevelBroadcastActive();
  TInputBlock* broadcast = GetLightLevelBroadcastBlock();
  TKeyMicroFunction* start =
      KeyMicroFunctionFactory() ? KeyMicroFunctionFactory()->FindByFunctionType(kmfSTART) : nullptr;
  // Null while broadcasting is off, so each block is then treated as not broadcasting, loses its
  // override and, if it was raised, gets its timer back.
  TInputBlock* broadcasting = active ? broadcast : nullptr;
  for (int i = 0; i < Blocks->GetCount(); ++i) {
    TInputBlock* block = BlockAt(i);
    block->SetTimerExpiryCommandOverride(block == broadcasting ? start : nullptr);
    if (block == broadcasting) continue;
    // Only the block this rule raised gets its timer back; a 30-second timer set by hand stays.
    if (block == GetLightLevelBroadcastRaisedBlock()) {
      // If the timer no longer has the broadcast value, it was changed after the raise, and that
      // newer value is kept.
      if (block->GetTimer() == BroadcastTimer)
        block->SetTimer(static_cast<uint16_t>(block->GetTimerCached()));
      // The mark is cleared inside the loop, before a new block can be marked below; clearing it
      // afterwards would lose the new mark.
      LightLevelBroadcastRaisedBlock->SetObject(nullptr);
    }
    block->SetTimerCached(0);
  }
  // Only a timer of 0 is raised. If broadcasting moves from block 1, raised from 0, to block 2
  // with timer 0, block 1 is back at 0 and block 2 gets BroadcastTimer and the mark. A block with
  // a timer of 60 keeps it and is not marked, so nothing is restored on it later.
  if (broadcasting && broadcasting->GetTimer() == 0) {
    broadcasting->SetTimerCached(0);
    broadcasting->SetTimer(BroadcastTimer);
    LightLevelBroadcastRaisedBlock->SetObject(broadcasting);
  }
  // Occupancy functions and active broadcasting exclude each other on a block. Here a key counts
  // if it uses the block in any position, not just as its first.
  if (!active || !broadcast) return;
  for (int i = 0; i < InputKeys->GetCount(); ++i)
    if (TInputKey* key = KeyAt(i);
        key && key->HasBlock(broadcast) && IsOccupancyFunction(key->ChosenFunctionType()))
      key->SetFunction(TKeyMacroFunctionType::kfUnused);
}

TInputKey* TZarnMultisensorUnit::GetInfraredKeyOffset() {
  return ReferenceTo<TInputKey>(InfraredKeyOffset);
}
TInputKey* TZarnMultisensorUnit::GetInfraredLightLevelKey() {
  return ReferenceTo<TInputKey>(InfraredLightLevelKey);
}
TInputKey* TZarnMultisensorUnit::GetInfraredOccupancyKey() {
  return ReferenceTo<TInputKey>(InfraredOccupancyKey);
}
TInputBlock* TZarnMultisensorUnit::GetLightLevelMaintBlock() {
  return ReferenceTo<TInputBlock>(LightLevelMaintBlock);
}
TZarnGroup* TZarnMultisensorUnit::GetLightLevelMaintEnableGroup() {
  return ReferenceTo<TZarnGroup>(LightLevelMaintEnableGroup);
}
TInputBlock* TZarnMultisensorUnit::GetLightLevelBroadcastBlock() {
  return ReferenceTo<TInputBlock>(LightLevelBroadcastBlock);
}
TInputBlock* TZarnMultisensorUnit::GetLightLevelBroadcastRaisedBlock() {
  return ReferenceTo<TInputBlock>(LightLevelBroadcastRaisedBlock);
}
TZarnGroup* TZarnMultisensorUnit::GetOccupancyEnableGroup() {
  return ReferenceTo<TZarnGroup>(OccupancyEnableGroup);
}
TInputBlock* TZarnMultisensorUnit::GetPotentiometerABlock() {
  return ReferenceTo<TInputBlock>(PotentiometerABlock);
}
TInputBlock* TZarnMultisensorUnit::GetPotentiometerBBlock() {
  return ReferenceTo<TInputBlock>(PotentiometerBBlock);
}
TZarnGroup* TZarnMultisensorUnit::GetCorridorLinkGroup() {
  return ReferenceTo<TZarnGroup>(CorridorLinkGroup);
}
TInputBlock* TZarnMultisensorUnit::GetCorridorLinkCorridorBlock() {
  return ReferenceTo<TInputBlock>(CorridorLinkCorridorBlock);
}
TInputBlock* TZarnMultisensorUnit::GetCorridorLinkOfficeBlock() {
  return ReferenceTo<TInputBlock>(CorridorLinkOfficeBlock);
}

// --- TMultisensorUnit8

void TMultisensorUnit8::Initialise() {
  inherited::Initialise();
  // The base class has just set its own name, so this has to come after the inherited call.
  SetName(ClassName());
}

// --- conversions

TZarnMultisensorInfraredBank ToZarnMultisensorInfraredBank(int32_t value) {
  // The disabled bank is not accepted here, although it belongs to the enumeration.
  if (value < irMBankAB || value > irMBankGH)
    throw Exception("Invalid TZarnMultisensorInfraredBank index");
  return static_cast<TZarnMultisensorInfraredBank>(value);
}

int32_t ZarnMultisensorInfraredBankToInt(int32_t ordinal) {
  // Only the low seven bits count: 0x83 becomes 3.
  const int32_t bank = ordinal & 0x7F;
  if (bank < irMBankAB || bank > irMBankNone)
    throw Exception("Invalid TZarnMultisensorInfraredBank value");
  // A disabled bank gives 0, the same number as Bank AB, so the result alone does not tell the two
  // apart.
  return bank == irMBankNone ? 0 : bank;
}

TZarnPotentiometerFunction ToZarnPotentiometerFunction(int32_t value) {
  if (value < ptUnused || value > ptPIRSensitivity)
    throw Exception("Invalid TZarnPotentiometerFunction index");
  return static_cast<TZarnPotentiometerFunction>(value);
}

int32_t ZarnPotentiometerFunctionToInt(int32_t ordinal) {
  if (ordinal < ptUnused || ordinal > ptPIRSensitivity)
    throw Exception("Invalid TZarnPotentiometerFunction value");
  return ordinal;
}

TZarnMultisensorIndicatorControl ToZarnMultisensorIndicatorControl(int32_t value) {
  if (value < icNoneA || value > icNoneB)
    throw Exception("Invalid TZarnMultisensorIndicatorControl index");
  return static_cast<TZarnMultisensorIndicatorControl>(value);
}

int32_t ZarnMultisensorIndicatorControlToInt(int32_t ordinal) {
  if (ordinal < icNoneA || ordinal > icNoneB)
    throw Exception("Invalid TZarnMultisensorIndicatorControl value");
  return ordinal;
}

// --- module

void InitialiseMultisensorUnits() {
  if (ZarnMultisensorUnitInitCount++ > 0) return;
  SetEnumDisplayTexts(&TZarnMultisensorInfraredBankInfo,
                      {"Bank AB", "Bank CD", "Bank EF", "Bank GH", "Disabled"});
  SetEnumDisplayTexts(&TZarnMultisensorPowerUpStateInfo, {"Disabled", "Enabled", "Restore"});
  SetEnumDisplayTexts(&TZarnPotentiometerFunctionInfo,
                      {"Unused", "Light Level & Sunset Adjust", "Block Timer Adjust",
                       "Occupancy Sensitivity Adjust"});
  // The first and last values share the text "Fixed", so a text cannot be turned back into one
  // definite value.
  SetEnumDisplayTexts(&TZarnMultisensorIndicatorControlInfo,
                      {"Fixed", "Block 1 Level", "PE Cell Level", "Fixed"});
  // The factory has to exist before the next line registers a unit type with it.
  EnsureUnitTypeFactory();
  UnitTypeFactory()->RegisterUnitType<TMultisensorUnit8>(UnitCodes::Multisensor, LowestFirmware,
                                                         HighestFirmware);
}

void FinaliseMultisensorUnits() {
  // Only the call that matches the first start goes on to free registrations. An extra call at 0
  // returns before the decrement, so the count stays usable for a later start.
  if (ZarnMultisensorUnitInitCount == 0 || --ZarnMultisensorUnitInitCount > 0) return;
  // The filter compares the class, so registrations of other unit types in the shared factory
  // remain.
  FreeRegistrationsWhere(UnitTypeFactory(), [](TUnitTypeRegistration* registration) {
    return registration->UnitClass == TMultisensorUnit8::StaticClass();
  });
}
