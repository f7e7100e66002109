/*
 * Models the blocks, keys and indicators of a key input unit and keeps them in step while they are
 * edited. A block holds a group with its levels and timer; a key refers to blocks and has a
 * primary group, a function and an indicator. Change handlers carry edits both ways: a new primary
 * group makes the key look for a block, and a changed block or block list sets the primary group
 * again. Locks and update brackets mark which side began, so that the two paths don't set each
 * other off. The collections make the members and set the back pointers through which they reach
 * each other and the unit. Much of this stays quiet while XML is read.
 */
#include "installation/units/input/Kel_TInputKey.h"

#include <fmt/format.h>

#include <memory>
#include <vector>

#include "installation/units/input/Kel_TCoreKeyInputUnit.h"
#include "installation/units/input/Kel_TInputKeyExtensionTev.h"
#include "installation/units/input/TUpdateBracket.h"
#include "installation/entity/TStandardZarnApplications.h"
#include "installation/entity/ZarnCollections.h"
#include "keshxml/Kel_ObjectXML.h"

namespace {

// Counts open InitialiseInputKeys calls, so that the display texts are set when it leaves 0 and
// not by nested calls.
int InputKeyInitCount = 0;

// No group counts as the unused number, so a block without a group can still be carried over to
// another application.
int32_t GroupNumber(TZarnGroup* group) { return group ? group->GetAddress() : UnusedGroupNumber; }

template <class F>
std::string JoinBlocks(TInputBlockCollection* blocks, const std::string& separator, F item) {
  std::string out;
  for (int i = 0; i < blocks->GetCount(); ++i) {
    if (i > 0) out += separator;
    out += item(blocks->BlockAt(i));
  }
  return out;
}

}  // namespace

// Four names for the values 0 to 3, the range IndicatorFunctionFromValue accepts.
const TEnumTypeInfo TIndicatorFunctionInfo{
    {"isAlwaysOff", "isIndicateStatus", "isStatusAndTimer", "isAlwaysOn"}};
const TEnumTypeInfo TKeyApplicationStateInfo{{"kaPrimary", "kaSecondary", "kaBoth"}};

// Runs the handler only when the reference has come to another object: setting A, A again and then
// B runs it twice. The last session id, 0 for no object, lives in a shared number because the
// stored function outlives this call. A notice during an update is passed over without storing the
// id, so a later notice still compares with the object before the update.
void OnReferenceChanged(TObjectReferenceAttribute* attribute, std::function<void()> handler) {
  auto last = std::make_shared<int32_t>(0);
  attribute->OnChange = [last, handler = std::move(handler)](TKeshAttribute* sender) {
    if (sender->IsUpdating()) return;
    TKeshObject* now = static_cast<TObjectReferenceAttribute*>(sender)->GetObject();
    const int32_t id = now ? now->TCustomKeshObject::GetSessionID() : 0;
    if (id == *last) return;
    *last = id;
    // The id is stored before this call, so a notice for the same object raised by the handler
    // itself ends at the comparison.
    handler();
  };
}

// Keeps the low eight bits: 300 is 0x12C and gives 0x2C. TimerLowByteList relies on this cut.
std::string HexByteText(int32_t value) { return fmt::format("0x{:02X}", value & 0xFF); }

// --- TInputBlock

void TInputBlock::Initialise() {
  inherited::Initialise();
  SetName("InputBlock");
  LightLevel = New<TIntegerAttribute>(Attributes(), "LightLevel");
  LightStoredLevel1 = New<TIntegerAttribute>(Attributes(), "LightStoredLevel1");
  LightStoredLevel2 = New<TIntegerAttribute>(Attributes(), "LightStoredLevel2");
  Group = New<TObjectReferenceAttribute>(Attributes(), "Group");
  OnReferenceChanged(Group, [this] { OnGroupChanged(); });
  Timer = New<TIntegerAttribute>(Attributes(), "Timer");
  // Timer and TimerMin share one handler, so the minimum holds whichever of them is changed.
  Timer->OnChange = [this](TKeshAttribute*) { OnTimerChanged(); };
  TimerCached = New<TIntegerAttribute>(Attributes(), "TimerCached");
  TimerMin = New<TIntegerAttribute>(Attributes(), "TimerMin");
  TimerMin->OnChange = [this](TKeshAttribute*) { OnTimerChanged(); };
  TimerExpiryCommand = New<TObjectReferenceAttribute>(Attributes(), "TimerExpiryCommand");
  TimerExpiryCommandOverride =
      New<TObjectReferenceAttribute>(Attributes(), "TimerExpiryCommandOverride");
  SecondaryApplication = New<TBooleanAttribute>(Attributes(), "SecondaryApplication");
  SecondaryApplication->OnChange = [this](TKeshAttribute*) { OnSecondaryApplicationChanged(); };
  Application = New<TObjectReferenceAttribute>(Attributes(), "Application");
  OnReferenceChanged(Application, [this] { OnApplicationChanged(); });
}

void TInputBlock::Finalise() {
  // Cleared before the inherited teardown, so a handler that still runs finds no unit and returns.
  Collection = nullptr;
  inherited::Finalise();
}

TZarnGroup* TInputBlock::GetGroup() { return dynamic_cast<TZarnGroup*>(Group->GetObject()); }

TKeyMicroFunction* TInputBlock::GetTimerExpiryCommand() {
  return dynamic_cast<TKeyMicroFunction*>(TimerExpiryCommand->GetObject());
}

TKeyMicroFunction* TInputBlock::GetTimerExpiryCommandOverride() {
  return dynamic_cast<TKeyMicroFunction*>(TimerExpiryCommandOverride->GetObject());
}

// Null for a block in no collection or in one owned by another kind of object; the handlers below
// take that as nothing to do.
TCoreKeyInputUnit* TInputBlock::GetUnit() {
  return Collection ? dynamic_cast<TCoreKeyInputUnit*>(Collection->GetKeshObject()) : nullptr;
}

// Counts from 1; 0 means the block is in no collection.
int TInputBlock::Number() { return Collection ? Collection->IndexOf(this) + 1 : 0; }

std::string TInputBlock::DoGetDisplayText() {
  TZarnGroup* group = GetGroup();
  std::string groupText = group ? group->GetDisplayText() : std::string();
  if (!Collection) return groupText;
  return std::to_string(Number()) + " : " + groupText;
}

// Looks the application up on first use and stores it, so this getter can change the attribute and
// set off OnApplicationChanged.
TZarnApplication* TInputBlock::GetApplication() {
  if (!Application->GetObject()) UpdateApplication();
  return dynamic_cast<TZarnApplication*>(Application->GetObject());
}

void TInputBlock::SetApplication(TZarnApplication* application) {
  Application->SetObject(application);
}

// AnySelector matches both kinds of block; any selector other than SecondarySelector is taken as
// primary.
bool TInputBlock::IsOnSelector(int selector) {
  if (selector == AnySelector) return true;
  return IsSecondary() == (selector == SecondarySelector);
}

void TInputBlock::UpdateApplication() {
  auto* unit = Collection ? dynamic_cast<TZarnInputUnit*>(Collection->GetKeshObject()) : nullptr;
  if (unit) SetApplication(unit->GetApplicationBySelector(IsSecondary()));
}

void TInputBlock::OnTimerChanged() {
  // Setting the timer brings control back here, but the value then equals the minimum and the
  // comparison ends it. With a minimum of 10, a timer of 4 becomes 10.
  if (GetTimer() < GetTimerMin()) SetTimer(GetTimerMin());
}

void TInputBlock::OnGroupChanged() {
  TCoreKeyInputUnit* unit = GetUnit();
  if (!Collection || Collection->IsUpdating() || !GetGroup()) return;
  if (!unit || unit->GetState() != fosAlive || IsReadingObjectXML()) return;
  // A held BlockLock means the group is being set on behalf of a key or moved to another
  // application, so the keys keep their primary groups. The brightness check below still runs.
  if (!BlockLock.IsLocked())
    for (int i = 0; i < unit->InputKeys->GetCount(); ++i)
      if (TInputKey* key = unit->KeyAt(i); key && key->HasBlock(this))
        key->RebindPrimaryGroupFromBlocks();
  unit->CheckIndicatorBrightnessGroup(this);
}

// Asks the unit's keys in general and not just those holding this block, because a key that has
// just lost the block needs a new state too.
void TInputBlock::RecomputeKeyApplicationStates() {
  TCoreKeyInputUnit* unit = GetUnit();
  if (!unit) return;
  // Marks this block as updating. A changed key state sets the selector of the key's blocks, and
  // ApplyApplicationStateToBlocks passes over a block marked so; without the mark it could
  // overwrite the choice that started all this.
  TUpdateBracket update(this);
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i)
    if (TInputKey* key = unit->KeyAt(i); key && key->OutsideOwnUpdate())
      key->UpdateApplicationStateFromBlocks();
}

void TInputBlock::OnSecondaryApplicationChanged() {
  if (IsReadingObjectXML()) return;
  // The block goes to its new application before the keys work out their states and groups from
  // it.
  UpdateApplication();
  RecomputeKeyApplicationStates();
}

// Carries the block's group number over: a block on group 5 gets group 5 of the new application.
// If that number is missing, OnMissingGroup is asked, and the value of createMissing after the
// call decides whether the group is made.
void TInputBlock::OnApplicationChanged() {
  // A unit being read takes its groups as read: moving the block makes no groups then.
  TCoreKeyInputUnit* unit = GetUnit();
  TZarnApplication* application = dynamic_cast<TZarnApplication*>(Application->GetObject());
  if (!unit || !application || !unit->MayRebindGroups()) return;
  const int32_t number = GroupNumber(GetGroup());
  bool createMissing = true;
  if (!application->Groups->GetGroupByNumber(number, false) && unit->OnMissingGroup)
    unit->OnMissingGroup(unit, createMissing);
  // Keeps OnGroupChanged from setting the keys' primary groups again because of this move.
  TLockHolder hold(BlockLock);
  SetGroup(application->Groups->GetGroupByNumber(number, createMissing));
}

// --- block collections

void TInputBlockReferenceCollection::Construct() {
  inherited::Construct();
  TagText = "InputBlocks";
}

TInputBlockCollection::TInputBlockCollection(TCollectionManager* manager, std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TInputBlockCollection::Construct() {
  inherited::Construct();
  TagText = "InputBlocks";
}

TKeshObject* TInputBlockCollection::AddNew() {
  auto* block = AddNewInOwnerWorkSpace<TInputBlock>(this);
  // Set before the change is announced, so a listener can already ask the block for its number and
  // unit.
  block->Collection = this;
  AcknowledgeChange();
  Changed();
  return block;
}

// Only adds. With 4 blocks present, a count of 2 leaves all 4 and is kept in RequestedCount.
void TInputBlockCollection::SetCount(int count) {
  RequestedCount = count;
  while (GetCount() < count) AddNew();
}

// Null outside the range, which DefaultBlock relies on for a key with position -1 or with more
// keys than blocks.
TInputBlock* TInputBlockCollection::BlockAt(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  return dynamic_cast<TInputBlock*>(GetItem(index));
}

TInputBlock* TInputBlockCollection::FindBlockByGroup(TZarnGroup* group) {
  // Without this test a null group would match the first block that has no group.
  if (!group) return nullptr;
  for (int i = 0; i < GetCount(); ++i)
    if (TInputBlock* block = BlockAt(i); block && block->GetGroup() == group) return block;
  return nullptr;
}

// Exchanges the settings and not the places: both blocks keep their numbers and the keys that
// refer to them. To let the keys follow their settings a caller must also use SwapBlockReferences,
// as AllocateSceneBlock does.
void TInputBlockCollection::SwapBlocks(TInputBlock* a, TInputBlock* b) {
  if (!a || !b || a == b) return;
  struct TSettings {
    bool Secondary;
    TZarnGroup* Group;
    int32_t Level, Stored1, Stored2;
    uint16_t Timer;
    int32_t Cached;
    TKeyMicroFunction *Command, *Override;
  };
  auto read = [](TInputBlock* block) {
    return TSettings{block->IsSecondary(),
                     block->GetGroup(),
                     block->GetLightLevel(),
                     block->GetLightStoredLevel1(),
                     block->GetLightStoredLevel2(),
                     block->GetTimer(),
                     block->GetTimerCached(),
                     block->GetTimerExpiryCommand(),
                     block->GetTimerExpiryCommandOverride()};
  };
  auto write = [](TInputBlock* block, const TSettings& s) {
    TUpdateBracket update(block);
    // Goes before the group, because a new selector can move the block to another application and
    // replace its group.
    block->SetSecondary(s.Secondary);
    block->SetGroup(s.Group);
    block->SetLightLevel(s.Level);
    block->SetLightStoredLevel1(s.Stored1);
    block->SetLightStoredLevel2(s.Stored2);
    // TimerMin is not exchanged, so a block can raise the timer it receives to its own minimum.
    block->SetTimer(s.Timer);
    block->SetTimerCached(s.Cached);
    block->SetTimerExpiryCommand(s.Command);
    block->SetTimerExpiryCommandOverride(s.Override);
  };
  // Both are read before either is written, or the second write would give back the values just
  // written.
  const TSettings first = read(a);
  const TSettings second = read(b);
  write(a, second);
  write(b, first);
}

std::string TInputBlockCollection::GroupList(const std::string& separator) {
  return JoinBlocks(this, separator, [](TInputBlock* block) {
    // Group numbers are written in decimal, while a block without a group appears as 0xFF.
    TZarnGroup* group = block->GetGroup();
    return group ? std::to_string(WrittenNumber(group)) : std::string("0xFF");
  });
}

std::string TInputBlockCollection::LightLevelList(const std::string& separator) {
  return JoinBlocks(this, separator,
                    [](TInputBlock* block) { return HexByteText(block->GetLightLevel()); });
}

std::string TInputBlockCollection::LightStoredLevel1List(const std::string& separator) {
  return JoinBlocks(this, separator,
                    [](TInputBlock* block) { return HexByteText(block->GetLightStoredLevel1()); });
}

std::string TInputBlockCollection::LightStoredLevel2List(const std::string& separator) {
  return JoinBlocks(this, separator,
                    [](TInputBlock* block) { return HexByteText(block->GetLightStoredLevel2()); });
}

std::string TInputBlockCollection::TimerExpiryCommandList(const std::string& separator) {
  return JoinBlocks(this, separator, [](TInputBlock* block) {
    // The override goes before the block's own command; with neither, the code of kmfOFFKEY is
    // written, so each block has an entry.
    TKeyMicroFunction* command = block->GetTimerExpiryCommandOverride();
    if (!command) command = block->GetTimerExpiryCommand();
    return HexByteText(command ? command->GetZarnValue() : static_cast<int32_t>(kmfOFFKEY));
  });
}

// The timer is sent as two lists of bytes: 300 gives 0x01 here and 0x2C in TimerLowByteList.
std::string TInputBlockCollection::TimerHighByteList(const std::string& separator) {
  return JoinBlocks(this, separator,
                    [](TInputBlock* block) { return HexByteText(block->GetTimer() >> 8); });
}

std::string TInputBlockCollection::TimerLowByteList(const std::string& separator) {
  return JoinBlocks(this, separator,
                    [](TInputBlock* block) { return HexByteText(block->GetTimer()); });
}

// --- TInputIndicator

void TInputIndicator::Initialise() {
  inherited::Initialise();
  SetName("InputIndicator");
  LEDFunction = New<TEnumeratedTypeAttribute>(Attributes(), "LEDFunction", &TIndicatorFunctionInfo);
  ExtensionTev = New<TObjectAttribute>(Attributes(), "ExtensionTev");
}

void TInputIndicator::SetBlockNumber(int32_t number) {
  TUpdateBracket update(this);
  BlockNumber = number;
}

bool TInputIndicator::HasExtensions() { return Key && Key->HasExtensions(); }

TInputIndicatorExtensionTev* TInputIndicator::FindExtension() {
  return dynamic_cast<TInputIndicatorExtensionTev*>(ExtensionTev->GetObject());
}

void TInputIndicator::EnsureExtension() {
  // HasExtensions comes first because it also proves that Key is set, which the next line uses. An
  // extension already there is kept, so repeated calls do no harm.
  if (!HasExtensions() || FindExtension()) return;
  ExtensionTev->SetObject(New<TInputIndicatorExtensionTev>(Key->TCustomKeshObject::GetWorkSpace()));
}

void TInputIndicator::FreeExtension() { ExtensionTev->SetObject(nullptr); }

// For callers that can't go on without the extension; FindExtension gives null where this one
// asserts.
TInputIndicatorExtensionTev* TInputIndicator::GetExtension() {
  TInputIndicatorExtensionTev* extension = FindExtension();
  KEL_ASSERT(HasExtensions() && extension, "Assertion failure");
  return extension;
}

// --- TInputKey

void TInputKey::Initialise() {
  inherited::Initialise();
  SetName("InputKey");
  MacroFunctionTemplate = New<TObjectReferenceAttribute>(Attributes(), "MacroFunctionTemplate");
  OnReferenceChanged(MacroFunctionTemplate, [this] { OnTemplateChanged(); });
  MacroFunction = New<TObjectReferenceAttribute>(Attributes(), "MacroFunction");
  // Not streamed, since AfterLoad builds the function again from the template or the extension.
  MacroFunction->SetIsStreamed(false);
  PrimaryGroup = New<TObjectReferenceAttribute>(Attributes(), "PrimaryGroup");
  OnReferenceChanged(PrimaryGroup, [this] { OnPrimaryGroupChanged(); });
  ExtensionTev = New<TObjectAttribute>(Attributes(), "ExtensionTev");
  // Streamed only while it holds the extension: an empty one has nothing to read into.
  ExtensionTev->SetIsStreamed(false);
  InputIndicator = New<TObjectAttribute>(Attributes(), "InputIndicator");
  InputIndicator->SetIsStreamed(false);
  auto* indicator = New<TInputIndicator>(TCustomKeshObject::GetWorkSpace());
  // The indicator learns through Key whether its unit has extensions, so without this it would
  // never get one.
  indicator->Key = this;
  InputIndicator->SetObject(indicator);
  BlockListNew = New<TInputBlockReferenceCollection>(Collections(), "BlockListNew");
  BlockListNew->OnChange = [this](TKeshObjectReferenceCollection*) {
    if (TCoreKeyInputUnit* unit = GetUnit()) unit->KeyBlocksChanged(this);
  };
  ApplicationState =
      New<TEnumeratedTypeAttribute>(Attributes(), "ApplicationState", &TKeyApplicationStateInfo);
  ApplicationState->OnChange = [this](TKeshAttribute*) { OnApplicationStateChanged(); };
  Application = New<TObjectReferenceAttribute>(Attributes(), "Application");
  // The handlers for template and primary group test OwnFunction before they touch function or
  // blocks, so making it last keeps them from working on a half-built key.
  OwnFunction = New<TKeyMacroFunction>(TCustomKeshObject::GetWorkSpace());
  MacroFunction->SetObject(OwnFunction);
}

void TInputKey::Finalise() {
  FreeExtensions();
  InputIndicator->SetObject(nullptr);
  MacroFunction->SetObject(nullptr);
  inherited::Finalise();
  // Freed last, once MacroFunction no longer points to it.
  FreeAndNil(OwnFunction);
}

// OnTemplateChanged does nothing while XML is read, so the function is brought up to date here. A
// scene modify key takes it from the extension, another key from its template.
void TInputKey::AfterLoad() {
  inherited::AfterLoad();
  TKeyMacroFunctionTemplate* templ = GetTemplate();
  if (!OwnFunction || !templ) return;
  if (!IsSceneModify())
    OwnFunction->AssignTemplate(templ);
  else if (TInputKeyExtensionTev* extension = FindExtension())
    extension->FunctionFromExtension();
}

TCoreKeyInputUnit* TInputKey::GetUnit() {
  return Keys ? dynamic_cast<TCoreKeyInputUnit*>(Keys->GetKeshObject()) : nullptr;
}

// Counts from 0, while block numbers and KeyByNumber count from 1; -1 means the key is in no
// collection.
int TInputKey::Position() { return Keys ? Keys->IndexOf(this) : -1; }

bool TInputKey::OutsideOwnUpdate() { return !IsInOwnUpdate(this); }

// Guards the handlers for template, primary group and application state: a key being read or not
// alive takes its values as they come, without changing blocks or functions.
bool TInputKey::HooksActive() { return GetState() == fosAlive && !IsReadingObjectXML(); }

std::string TInputKey::DoGetDisplayText() {
  if (!Keys) return inherited::DoGetDisplayText();
  TKeyMacroFunction* function = GetMacroFunction();
  return std::to_string(Position() + 1) + " : " +
         (function ? function->GetDisplayText() : std::string());
}

TKeyMacroFunctionTemplate* TInputKey::GetTemplate() {
  return dynamic_cast<TKeyMacroFunctionTemplate*>(MacroFunctionTemplate->GetObject());
}

// Sets the template and leaves it to OnTemplateChanged to pass the function on. A type without a
// template in the catalog changes nothing.
void TInputKey::SetFunction(TKeyMacroFunctionType type) {
  if (TKeyMacroFunctionTemplate* templ = CatalogTemplate(type)) SetTemplate(templ);
}

TKeyMacroFunction* TInputKey::GetMacroFunction() { return OwnFunction; }

TZarnGroup* TInputKey::GetPrimaryGroup() {
  return dynamic_cast<TZarnGroup*>(PrimaryGroup->GetObject());
}

void TInputKey::SetPrimaryGroup(TZarnGroup* group) {
  // Null set over null is announced by hand, so listeners hear of it although the reference stays
  // the same.
  if (!group && !GetPrimaryGroup()) {
    PrimaryGroup->AcknowledgeChange();
    PrimaryGroup->Changed();
    return;
  }
  PrimaryGroup->SetObject(group);
}

// Filled on first use like the block's application, so reading it can change the attribute.
TZarnApplication* TInputKey::GetApplication() {
  if (!Application->GetObject()) UpdateKeyApplication();
  return dynamic_cast<TZarnApplication*>(Application->GetObject());
}

void TInputKey::SetApplication(TZarnApplication* application) {
  Application->SetObject(application);
}

TInputIndicator* TInputKey::GetIndicator() {
  return dynamic_cast<TInputIndicator*>(InputIndicator->GetObject());
}

bool TInputKey::HasExtensions() {
  TCoreKeyInputUnit* unit = GetUnit();
  return unit && unit->HasKeyExtensions();
}

TInputKeyExtensionTev* TInputKey::FindExtension() {
  return dynamic_cast<TInputKeyExtensionTev*>(ExtensionTev->GetObject());
}

TInputKeyExtensionTev* TInputKey::GetExtension() {
  TInputKeyExtensionTev* extension = FindExtension();
  KEL_ASSERT(HasExtensions() && extension, "Assertion failure");
  return extension;
}

void TInputKey::EnsureExtensions() {
  if (!HasExtensions()) return;
  if (!FindExtension()) {
    auto* extension = New<TInputKeyExtensionTev>(TCustomKeshObject::GetWorkSpace());
    // The extension knows its key before it is attached, so anything that SetObject sets off can
    // already use it.
    extension->SetKey(this);
    ExtensionTev->SetObject(extension);
    ExtensionTev->SetIsStreamed(true);
  }
  // Stands outside the test above because the indicator's extension may be missing even when the
  // key's is there.
  if (TInputIndicator* indicator = GetIndicator()) indicator->EnsureExtension();
}

void TInputKey::FreeExtensions() {
  // The way back to the key is cut before the extension is let go.
  if (TInputKeyExtensionTev* extension = FindExtension()) extension->SetKey(nullptr);
  ExtensionTev->SetObject(nullptr);
  ExtensionTev->SetIsStreamed(false);
  if (TInputIndicator* indicator = GetIndicator()) indicator->FreeExtension();
}

// --- block list

TInputBlock* TInputKey::FirstBlock() { return BlockCount() > 0 ? BlockAt(0) : nullptr; }

// A null block gives false, so callers can pass DefaultBlock's result without a test.
bool TInputKey::HasBlock(TInputBlock* block) { return block && BlockListNew->IndexOf(block) >= 0; }

bool TInputKey::HasBlockOnApplication(int selector) {
  for (int i = 0; i < BlockCount(); ++i)
    if (TInputBlock* block = BlockAt(i); block && block->IsOnSelector(selector)) return true;
  return false;
}

// Does nothing within the key's own update: whoever opened the bracket settles state and group
// itself. Otherwise the rebinding would overwrite the primary group that
// AllocateBlockForPrimaryGroup is finding a block for.
void TInputKey::AfterBlockListChanged(TInputBlock* block) {
  if (!OutsideOwnUpdate()) return;
  if (block) block->RecomputeKeyApplicationStates();
  RebindPrimaryGroupFromBlocks();
}

void TInputKey::AddBlock(TInputBlock* block) {
  if (!block || HasBlock(block)) return;
  {
    // The inner braces close the update before AfterBlockListChanged is called; with the bracket
    // still open that method would return at once. RemoveBlock is built the same way.
    TUpdateBracket update(this);
    BlockListNew->Add(block);
  }
  AfterBlockListChanged(block);
}

void TInputKey::RemoveBlock(TInputBlock* block) {
  if (!HasBlock(block)) return;
  {
    TUpdateBracket update(this);
    BlockListNew->Remove(block);
  }
  AfterBlockListChanged(block);
}

// Leaves the application state alone, which PrepareBlock needs: it clears the list and then gives
// the new block the key's selector.
void TInputKey::ClearBlocks() {
  BlockListNew->Clear();
  if (OutsideOwnUpdate()) RebindPrimaryGroupFromBlocks();
}

// key must be another key, since this key's own list is emptied before the copying starts.
void TInputKey::CopyBlocksFrom(TInputKey* key) {
  ClearBlocks();
  for (int i = 0; i < key->BlockCount(); ++i) AddBlock(key->BlockAt(i));
}

void TInputKey::AddBlockByNumber(int number) {
  KEL_ASSERT(Blocks, (ClassName() + ".BlockCollection is nil").c_str());
  // Block numbers start at 1: with 8 blocks, 1 to 8 are accepted and 8 means index 7.
  KEL_ASSERT(number >= 1 && number <= Blocks->GetCount(),
             (ClassName() + " : invalid block number").c_str());
  AddBlock(Blocks->BlockAt(number - 1));
}

void TInputKey::RemoveBlockByNumber(int number) {
  KEL_ASSERT(Blocks, (ClassName() + ".BlockCollection is nil").c_str());
  KEL_ASSERT(number >= 1 && number <= Blocks->GetCount(),
             (ClassName() + " : invalid block number").c_str());
  RemoveBlock(Blocks->BlockAt(number - 1));
}

// Searches the unit's blocks and not the key's list, so the lowest number wins: a key given block
// 4 and then block 2 returns 2.
int TInputKey::FirstOwnBlockNumber(int defaultNumber) {
  if (Blocks)
    for (int i = 0; i < Blocks->GetCount(); ++i)
      if (HasBlock(Blocks->BlockAt(i))) return i + 1;
  return defaultNumber;
}

// The block at the key's own position: the third key has the third block. Null if there are fewer
// blocks than that.
TInputBlock* TInputKey::DefaultBlock() { return Blocks ? Blocks->BlockAt(Position()) : nullptr; }

// Free means that no other key holds the block; one held by this key alone still counts as free.
bool TInputKey::IsFreeBlock(TInputBlock* block) {
  return block && Keys && !Keys->FindOtherKeyWithBlock(block, this);
}

TInputBlock* TInputKey::FirstFreeBlock() {
  if (Blocks)
    for (int i = 0; i < Blocks->GetCount(); ++i)
      if (IsFreeBlock(Blocks->BlockAt(i))) return Blocks->BlockAt(i);
  return nullptr;
}

TZarnGroup* TInputKey::EffectiveGroup() {
  TZarnGroup* primary = GetPrimaryGroup();
  // A real primary group settles it. A key with several blocks has none, so one of its blocks on
  // the key's application is chosen below, the default block first and then in list order.
  if (primary && !IsUnusedObject(primary)) return primary;
  // The state's value is used as a selector, so the state and selector constants must keep
  // matching values.
  const int selector = GetApplicationState();
  TInputBlock* own = DefaultBlock();
  if (HasBlock(own) && own->IsOnSelector(selector)) return own->GetGroup();
  for (int i = 0; i < BlockCount(); ++i)
    if (TInputBlock* block = BlockAt(i); block && block->IsOnSelector(selector))
      return block->GetGroup();
  return nullptr;
}

// The template is asked first because the own function of a scene modify key doesn't follow it.
TKeyMacroFunctionType TInputKey::ChosenFunctionType() {
  if (TKeyMacroFunctionTemplate* templ = GetTemplate()) return templ->GetFunctionType();
  return OwnFunction ? OwnFunction->GetFunctionType() : TKeyMacroFunctionType::kfUnused;
}

bool TInputKey::IsOnApplication(int selector, bool excludeBoth) {
  switch (GetApplicationState()) {
    case kaPrimary: return selector == PrimarySelector;
    case kaSecondary: return selector == SecondarySelector;
    // A key on both applications counts for either selector, unless the caller shuts such keys
    // out.
    default: return !excludeBoth;
  }
}

std::string TInputKey::StageCommandText(int stage) {
  TKeyMicroFunction* micro = OwnFunction ? OwnFunction->GetMicroFunction(stage) : nullptr;
  // Bit 7 is dropped, so 0x8A would be written as 0x0A; a stage without a function gives 0x00.
  return HexByteText(micro ? micro->GetFunctionType() & 0x7F : 0);
}

// --- primary group and blocks

void TInputKey::RebindPrimaryGroupFromBlocks() {
  KEL_ASSERT(Blocks, "BlockCollection property not assigned");
  // Tells OnPrimaryGroupChanged that the group comes from the blocks. Without the lock that
  // handler would go on to choose a block for it and change the list being read here.
  TLockHolder hold(GroupLock);
  if (BlockCount() == 1) {
    TInputBlock* block = BlockAt(0);
    KEL_ASSERT(Blocks->IndexOf(block) >= 0, "Block not found in BlockCollection");
    SetPrimaryGroup(block->GetGroup());
  } else {
    // None or several blocks name no single group, so the key has no primary group then.
    SetPrimaryGroup(nullptr);
  }
}

void TInputKey::UpdateApplicationStateFromBlocks() {
  TUpdateBracket update(this);
  const bool primary = HasBlockOnApplication(PrimarySelector);
  const bool secondary = HasBlockOnApplication(SecondarySelector);
  // A key without blocks falls back to kaPrimary.
  SetApplicationState(primary && secondary ? kaBoth : secondary ? kaSecondary : kaPrimary);
}

void TInputKey::OnPrimaryGroupChanged() {
  if (!OwnFunction || !HooksActive()) return;
  // With the lock free the group was set from outside and the blocks must follow. Each step uses
  // the one before: the block is found, the state is taken from it, and the indicator gets its
  // number.
  if (!GroupLock.IsLocked()) {
    AllocateBlockForPrimaryGroup();
    UpdateApplicationStateFromBlocks();
    UpdateIndicatorBlock();
  }
  if (TCoreKeyInputUnit* unit = GetUnit()) unit->ResetUnusedKeyIndicator(this);
  DefaultIndicatorFunctions();
}

void TInputKey::DefaultIndicatorFunctions() {
  TZarnGroup* group = GetPrimaryGroup();
  if (!group || IsUnusedObject(group)) return;
  TInputIndicator* indicator = GetIndicator();
  if (!indicator) return;
  // Only a function that is off gives way, so a function chosen earlier stays when the group
  // changes.
  if (indicator->GetLEDFunction() == isAlwaysOff) indicator->SetLEDFunction(isStatusAndTimer);
  if (TInputIndicatorExtensionTev* extension = indicator->FindExtension()) {
    if (extension->GetTev3Function() == isN3AlwaysOff)
      extension->SetTev3Function(isN3StatusAndTimer);
    if (extension->GetTev4Function() == isN4AlwaysOff)
      extension->SetTev4Function(isN4StatusAndTimer);
  }
}

// The selector is set before the callers set the group, because a change of selector can replace
// the block's group.
void TInputKey::PrepareBlock(TInputBlock* block) {
  if (!KeepOtherBlocks) ClearBlocks();
  block->SetSecondary(GetApplicationState() == kaSecondary);
}

// Tries the default block if the key holds it alone, then a free block from its list, then a free
// default block, then the unit's first free block. If none is free the default block is shared. So
// the third key, holding block 1 with another key and block 5 alone, gets block 5. PreferOwnBlock
// takes a block the key holds even if it is shared.
TInputBlock* TInputKey::ChooseBlockForGroup() {
  TInputBlock* own = DefaultBlock();
  TInputBlock* chosen = nullptr;
  if (PreferOwnBlock) {
    chosen = HasBlock(own) ? own : FirstBlock();
  } else if (HasBlock(own) && IsFreeBlock(own)) {
    chosen = own;
  } else {
    for (int i = 0; i < BlockCount() && !chosen; ++i)
      if (IsFreeBlock(BlockAt(i))) chosen = BlockAt(i);
  }
  if (!chosen) chosen = IsFreeBlock(own) ? own : FirstFreeBlock();
  return chosen ? chosen : own;
}

void TInputKey::AllocateBlockForPrimaryGroup() {
  TZarnGroup* group = GetPrimaryGroup();
  if (!group || !Blocks) return;
  // Holds back the rebinding in AddBlock and ClearBlocks, which would replace the primary group
  // this method is working for.
  TUpdateBracket update(this);
  const std::string noDefault = "Can't find default block for key " + std::to_string(Position());
  // The unused group is not looked up among the blocks: the key gets a free block to carry it, not
  // one shared with other unused keys, as long as one is free.
  if (IsUnusedObject(group)) {
    TInputBlock* own = DefaultBlock();
    TInputBlock* block = IsFreeBlock(own) ? own : FirstFreeBlock();
    if (!block) block = own;
    KEL_ASSERT(block, noDefault.c_str());
    PrepareBlock(block);
    {
      // Keys that hold this block keep their primary groups while it is set to unused.
      TLockHolder hold(block->BlockLock);
      block->SetGroup(group);
    }
    AddBlock(block);
    return;
  }
  // A group already on a block is shared and not put on a second one. The list is left alone if
  // that block is the key's only one.
  if (TInputBlock* shared = Blocks->FindBlockByGroup(group)) {
    if (!(BlockCount() == 1 && BlockAt(0) == shared)) ClearBlocks();
    AddBlock(shared);
    return;
  }
  TInputBlock* block = ChooseBlockForGroup();
  KEL_ASSERT(block, noDefault.c_str());
  PrepareBlock(block);
  // BlockLock is not held here, so other keys on this block have their primary groups set again
  // from it.
  block->SetGroup(group);
  AddBlock(block);
}

// --- key function

void TInputKey::OnTemplateChanged() {
  if (!HooksActive()) return;
  TKeyMacroFunctionTemplate* templ = GetTemplate();
  if (!templ) return;
  // A timer function with time 0 gets 300 as a start; a time already set is kept.
  if (templ->GetFunctionType() == TKeyMacroFunctionType::kfTimer)
    if (TInputBlock* first = FirstBlock(); first && first->GetTimer() == 0) first->SetTimer(300);
  if (!OwnFunction) return;
  if (IsSceneFunction()) AllocateSceneBlock();
  // TemplateLock is held when SyncTemplateFromFunction has just derived the template from the
  // stages; assigning it back would overwrite them.
  if (!TemplateLock.IsLocked() && !IsSceneModify()) OwnFunction->AssignTemplate(templ);
  TInputKeyExtensionTev* extension = FindExtension();
  if (extension && IsSceneModify()) {
    // A scene modify key needs a ramp function beside its scene, so a missing or unused one
    // becomes the dimmer. A choice already made stays.
    TKeyMacroFunctionTemplate* ramp = extension->GetSceneRampTemplate();
    if (!ramp || ramp->GetFunctionType() == TKeyMacroFunctionType::kfUnused) {
      TLockHolder hold(extension->ExtensionLock);
      extension->SetSceneRampTemplate(CatalogTemplate(TKeyMacroFunctionType::kfDimmer));
    }
  }
  if (extension && IsScene()) extension->LabelFlavour->SetValue(if1);
  // Comes last, so the unit sees the key with its blocks and function settled.
  if (TCoreKeyInputUnit* unit = GetUnit()) unit->KeyFunctionChanged(this);
}

// Leaves the key alone on its default block with the unused group. If the second key holds just
// block 5, blocks 5 and 2 exchange settings and references, so the key ends on block 2 and the
// keys that were on 2 go on with the same settings on 5.
void TInputKey::AllocateSceneBlock() {
  TInputBlock* own = DefaultBlock();
  TInputBlock* target = HasBlock(own) ? own : FirstBlock();
  if (!target) target = own;
  if (!target || !Blocks || !Keys) return;
  // Counts down because RemoveBlock shortens the list.
  for (int i = BlockCount() - 1; i >= 0; --i)
    if (BlockAt(i) != target) RemoveBlock(BlockAt(i));
  if (!HasBlock(target)) AddBlock(target);
  if (target != own && own) {
    TUpdateBracket updateTarget(target);
    TUpdateBracket updateOwn(own);
    // Settings and references must be exchanged together, or the other keys would find themselves
    // on another group.
    Blocks->SwapBlocks(target, own);
    Keys->SwapBlockReferences(target, own);
  }
  // Keys that share the block lose it here, since its group is about to be set to unused.
  for (int i = 0; i < Keys->GetCount(); ++i)
    if (TInputKey* other = Keys->KeyAt(i); other && other != this) other->RemoveBlock(own);
  // Set before GetApplication is asked, so the unused group comes from the primary application.
  own->SetSecondary(false);
  TZarnApplication* application = own->GetApplication();
  own->SetGroup(application ? application->Groups->GetGroupByNumber(UnusedGroupNumber, false)
                            : nullptr);
}

void TInputKey::SetStageMicroFunction(int stage, TKeyMicroFunction* microFunction) {
  // Under StageLock the stage is stored without touching the template, which allows several stages
  // to be set in a row. DeriveFunctionFromStages can then settle function and template in one go.
  if (StageLock.IsLocked()) {
    TLockHolder hold(OwnFunction->Lock);
    OwnFunction->SetMicroFunction(stage, microFunction);
    return;
  }
  OwnFunction->SetMicroFunction(stage, microFunction);
  if (!OwnFunction->IsUpdating()) SyncTemplateFromFunction();
}

void TInputKey::DeriveFunctionFromStages() {
  OwnFunction->DeriveFunction();
  SyncTemplateFromFunction();
}

// The way back from OnTemplateChanged: picks the catalog template that matches the function. For a
// scene modify key the result goes into the extension's ramp template, because the key's own
// template says that it is a scene key.
void TInputKey::SyncTemplateFromFunction() {
  TKeyMacroFunctionTemplate* templ = CatalogTemplate(OwnFunction->GetFunctionType());
  if (IsSceneModify()) {
    TInputKeyExtensionTev* extension = FindExtension();
    if (!extension) return;
    TLockHolder hold(extension->ExtensionLock);
    extension->SetSceneRampTemplate(templ);
    return;
  }
  // Keeps OnTemplateChanged from assigning the template to the function it was just taken from.
  TLockHolder hold(TemplateLock);
  SetTemplate(templ);
}

// --- application state

void TInputKey::UpdateKeyApplication() {
  TCoreKeyInputUnit* unit = GetUnit();
  if (!unit) return;
  switch (GetApplicationState()) {
    case kaSecondary: SetApplication(unit->GetApplication2()); break;
    case kaBoth: {
      // A key on both applications has no single one of its own, so the default block decides if
      // held, then the first block, and without blocks the unit's application.
      TInputBlock* own = DefaultBlock();
      TInputBlock* block = HasBlock(own) ? own : FirstBlock();
      SetApplication(block ? block->GetApplication() : unit->GetApplication());
      break;
    }
    default: SetApplication(unit->GetApplication());
  }
}

void TInputKey::ApplyApplicationStateToBlocks() {
  KEL_ASSERT(BlockListNew, "BlockListNew property not assigned");
  const TKeyApplicationState state = GetApplicationState();
  // kaBoth says nothing about a single block, so the blocks keep their selectors.
  if (state == kaBoth) return;
  // A block in an update is passed over, as it may be the one whose change led to this state.
  for (int i = 0; i < BlockCount(); ++i)
    if (TInputBlock* block = BlockAt(i); block && !block->IsUpdating())
      block->SetSecondary(state == kaSecondary);
}

void TInputKey::OnApplicationStateChanged() {
  if (!HooksActive()) return;
  UpdateKeyApplication();
  ApplyApplicationStateToBlocks();
  if (Blocks) RebindPrimaryGroupFromBlocks();
  // A scene function is kept on the primary application alone, in line with AllocateSceneBlock,
  // which puts the scene's block there.
  if (GetApplicationState() != kaPrimary && IsSceneFunction())
    SetFunction(TKeyMacroFunctionType::kfUnused);
}

// --- indicator

void TInputKey::UpdateIndicatorBlock() {
  TInputIndicator* indicator = GetIndicator();
  if (!indicator) return;
  {
    TUpdateBracket update(this);
    // 0 means the key holds no block; the indicator then keeps its former number.
    const int number = FirstOwnBlockNumber(0);
    if (number > 0) indicator->SetBlockNumber(number);
    // Announced even if the number is the same, because the block behind it may have changed.
    indicator->AcknowledgeChange();
    indicator->Changed();
  }
  if (TCoreKeyInputUnit* unit = GetUnit()) unit->ResetUnusedKeyIndicator(this);
}

void TInputKey::CopyIndicatorFrom(TInputKey* key) {
  TInputIndicator* mine = GetIndicator();
  TInputIndicator* theirs = key->GetIndicator();
  if (!mine || !theirs) return;
  mine->SetBlockNumber(theirs->BlockNumber);
  mine->SetLEDFunction(theirs->GetLEDFunction());
  // The color is copied only if both indicators have an extension; nothing is made for it here.
  if (TInputIndicatorExtensionTev* to = mine->FindExtension())
    if (TInputIndicatorExtensionTev* from = theirs->FindExtension())
      to->SetOnColor(from->GetOnColor());
}

// --- TInputKeyCollection

TInputKeyCollection::TInputKeyCollection(TCollectionManager* manager, std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TInputKeyCollection::Construct() {
  inherited::Construct();
  TagText = "InputKeys";
}

TKeshObject* TInputKeyCollection::AddNew() {
  TKeshObject* owner = GetKeshObject();
  KEL_ASSERT(owner, "Collection has no owner object");
  auto* key = New<TInputKey>(owner->TCustomKeshObject::GetWorkSpace());
  // Set before Add, so whatever Add sets off can reach blocks and unit. EnsureExtensions below
  // also needs Keys to ask the unit whether it has extensions.
  key->Blocks = Blocks;
  key->Keys = this;
  Add(key);
  // A key read from XML reads its extension into the one made here.
  key->EnsureExtensions();
  AcknowledgeChange();
  Changed();
  return key;
}

// Brings keys already present over to the given blocks; keys made later take them in AddNew.
void TInputKeyCollection::SetBlocks(TInputBlockCollection* blocks) {
  Blocks = blocks;
  for (int i = 0; i < GetCount(); ++i)
    if (TInputKey* key = KeyAt(i)) {
      key->Blocks = blocks;
      key->Keys = this;
    }
}

// Unlike the block collection this one also shrinks. Keys go from the end, so the others keep
// their positions and with them their default blocks. The unit sets up its keys even if the count
// was right already.
void TInputKeyCollection::SetCount(int count) {
  while (GetCount() < count) AddNew();
  while (GetCount() > count && GetCount() > 0) Delete(GetCount() - 1);
  KEL_ASSERT(GetCount() == count, "Assertion failure");
  if (auto* unit = dynamic_cast<TCoreKeyInputUnit*>(GetKeshObject())) unit->SetUpKeys();
}

// Counts from 1 and gives null for other numbers, where KeyAt takes an index from 0.
TInputKey* TInputKeyCollection::KeyByNumber(int number) {
  if (number < 1 || number > GetCount()) return nullptr;
  return KeyAt(number - 1);
}

TInputKey* TInputKeyCollection::FindOtherKeyWithBlock(TInputBlock* block, TInputKey* key) {
  for (int i = 0; i < GetCount(); ++i)
    if (TInputKey* other = KeyAt(i); other && other != key && other->HasBlock(block)) return other;
  return nullptr;
}

// Makes each key that holds one of the two blocks hold the other instead. A key with both or
// neither would end up the same and is passed over.
void TInputKeyCollection::SwapBlockReferences(TInputBlock* a, TInputBlock* b) {
  for (int i = 0; i < GetCount(); ++i) {
    TInputKey* key = KeyAt(i);
    if (!key) continue;
    // Both answers are taken before the list changes, as the removal below would alter them.
    const bool hasA = key->HasBlock(a);
    const bool hasB = key->HasBlock(b);
    if (hasA == hasB) continue;
    key->RemoveBlock(hasA ? a : b);
    key->AddBlock(hasA ? b : a);
    // The key's block number is another one now, so the indicator has to follow.
    key->UpdateIndicatorBlock();
  }
}

void TInputKeyCollection::EnsureExtensions() {
  for (int i = 0; i < GetCount(); ++i)
    if (TInputKey* key = KeyAt(i)) key->EnsureExtensions();
}

std::string TInputKeyCollection::StageCommandList(int stage, const std::string& separator) {
  std::string out;
  for (int i = 0; i < GetCount(); ++i) {
    if (i > 0) out += separator;
    out += KeyAt(i)->StageCommandText(stage);
  }
  return out;
}

// --- module

int32_t IndicatorFunctionToValue(TIndicatorFunction value) { return value & 0x7F; }

TIndicatorFunction IndicatorFunctionFromValue(int32_t value) {
  // Callers must bring the value into 0 to 3 first; nothing is masked off here, unlike in
  // IndicatorFunctionToValue.
  KEL_ASSERT(value >= 0 && value <= 3, "IndicatorFunction : invalid range");
  return static_cast<TIndicatorFunction>(value);
}

void InitialiseInputKeys() {
  // The count goes up on nested calls too, so that each can be paired with a FinaliseInputKeys.
  if (InputKeyInitCount++ > 0) return;
  SetEnumDisplayTexts(&TIndicatorFunctionInfo, {"Always Off", "Status", "State/Time", "Always On"});
}

void FinaliseInputKeys() {
  // Doesn't go below 0, so a surplus call can't keep the next InitialiseInputKeys from setting the
  // texts.
  if (InputKeyInitCount > 0) --InputKeyInitCount;
}
