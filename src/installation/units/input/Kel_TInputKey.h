// Keys, blocks and indicators of a wired key unit. A block is a group slot of the unit (its
// group, on the primary or secondary application, with timer and light levels); a key holds
// a key function and drives the groups of the blocks it refers to; its indicator is its LED.
// The hooks here keep the two rows consistent: a key's primary group is the group of its one
// block, a group given to a key finds or frees a block for it, and scene keys own exactly
// their default block.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "installation/units/input/Kel_TKeyMacroFunction.h"
#include "installation/units/input/TLock.h"
#include "keshxml/Kel_TBooleanAttribute.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "installation/entity/TZarnApplication.h"

class TCoreKeyInputUnit;
class TInputBlockCollection;
class TInputIndicatorExtensionTev;
class TInputKey;
class TInputKeyCollection;
class TInputKeyExtensionTev;

enum TIndicatorFunction : uint8_t { isAlwaysOff, isIndicateStatus, isStatusAndTimer, isAlwaysOn };
extern const TEnumTypeInfo TIndicatorFunctionInfo;

enum TKeyApplicationState : uint8_t { kaPrimary, kaSecondary, kaBoth };
extern const TEnumTypeInfo TKeyApplicationStateInfo;

// Application selectors of blocks and keys.
inline constexpr int PrimarySelector = 0;
inline constexpr int SecondarySelector = 1;
inline constexpr int AnySelector = 2;

class TInputBlock : public TZarnObject {
  KEL_CLASS(TInputBlock, TZarnObject)
 public:
  using inherited::inherited;
  TIntegerAttribute* LightLevel = nullptr;
  TIntegerAttribute* LightStoredLevel1 = nullptr;
  TIntegerAttribute* LightStoredLevel2 = nullptr;
  TObjectReferenceAttribute* Group = nullptr;
  TIntegerAttribute* Timer = nullptr;  // unsigned 16 bits
  TIntegerAttribute* TimerCached = nullptr;
  TIntegerAttribute* TimerMin = nullptr;  // unsigned 16 bits
  TObjectReferenceAttribute* TimerExpiryCommand = nullptr;
  TObjectReferenceAttribute* TimerExpiryCommandOverride = nullptr;
  TBooleanAttribute* SecondaryApplication = nullptr;
  TObjectReferenceAttribute* Application = nullptr;
  // Held while a caller sets the group and re-derives the keys itself.
  TLock BlockLock;
  TInputBlockCollection* Collection = nullptr;  // the owner's; not owned

  int32_t GetLightLevel() { return LightLevel->GetValue(); }
  void SetLightLevel(int32_t value) { LightLevel->SetValue(value); }
  int32_t GetLightStoredLevel1() { return LightStoredLevel1->GetValue(); }
  void SetLightStoredLevel1(int32_t value) { LightStoredLevel1->SetValue(value); }
  int32_t GetLightStoredLevel2() { return LightStoredLevel2->GetValue(); }
  void SetLightStoredLevel2(int32_t value) { LightStoredLevel2->SetValue(value); }
  TZarnGroup* GetGroup();
  void SetGroup(TZarnGroup* group) { Group->SetObject(group); }
  uint16_t GetTimer() { return static_cast<uint16_t>(Timer->GetValue()); }
  void SetTimer(uint16_t value) { Timer->SetValue(value); }
  int32_t GetTimerCached() { return TimerCached->GetValue(); }
  void SetTimerCached(int32_t value) { TimerCached->SetValue(value); }
  uint16_t GetTimerMin() { return static_cast<uint16_t>(TimerMin->GetValue()); }
  void SetTimerMin(uint16_t value) { TimerMin->SetValue(value); }
  TKeyMicroFunction* GetTimerExpiryCommand();
  void SetTimerExpiryCommand(TKeyMicroFunction* command) { TimerExpiryCommand->SetObject(command); }
  TKeyMicroFunction* GetTimerExpiryCommandOverride();
  void SetTimerExpiryCommandOverride(TKeyMicroFunction* command) {
    TimerExpiryCommandOverride->SetObject(command);
  }
  bool IsSecondary() { return SecondaryApplication->GetValue(); }
  void SetSecondary(bool value) { SecondaryApplication->SetValue(value); }
  // Takes the unit's application of its side first when it has none.
  TZarnApplication* GetApplication();
  void SetApplication(TZarnApplication* application);
  bool IsOnSelector(int selector);
  // The unit's secondary application when the block is secondary, else its primary one.
  void UpdateApplication();
  // Every key of the unit outside its own update takes the application state of its blocks.
  void RecomputeKeyApplicationStates();
  // 1-based; 0 outside a collection.
  int Number();
  TCoreKeyInputUnit* GetUnit();
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
  void Finalise() override;

 private:
  void OnTimerChanged();
  void OnGroupChanged();
  void OnSecondaryApplicationChanged();
  void OnApplicationChanged();
};

// A key's list of the unit's blocks; refers, never owns.
class TInputBlockReferenceCollection : public TKeshObjectReferenceCollection {
  KEL_CLASS(TInputBlockReferenceCollection, TKeshObjectReferenceCollection)
 public:
  using inherited::inherited;
  TInputBlock* BlockAt(int index) { return dynamic_cast<TInputBlock*>(GetItem(index)); }

 protected:
  void Construct() override;
};

// The unit's blocks; owns them.
class TInputBlockCollection : public TKeshObjectCollection {
  KEL_CLASS(TInputBlockCollection, TKeshObjectCollection)
 public:
  explicit TInputBlockCollection(TCollectionManager* manager = nullptr,
                                 std::string name = "Blocks");
  int32_t RequestedCount = 0;

  TKeshObject* AddNew() override;
  // Appends blocks until there are count; never removes.
  void SetCount(int count);
  // None outside the range.
  TInputBlock* BlockAt(int index);
  TInputBlock* FindBlockByGroup(TZarnGroup* group);
  // The two blocks exchange their settings, each inside one update; TimerMin and Application
  // stay with the slot.
  void SwapBlocks(TInputBlock* a, TInputBlock* b);

  // Parameter lists of the agents: one item per block joined by the separator.
  std::string GroupList(const std::string& separator);
  std::string LightLevelList(const std::string& separator);
  std::string LightStoredLevel1List(const std::string& separator);
  std::string LightStoredLevel2List(const std::string& separator);
  // The override, else the command; a block with neither writes "Off Key", which a unit runs
  // as no change of its group.
  std::string TimerExpiryCommandList(const std::string& separator);
  std::string TimerHighByteList(const std::string& separator);
  std::string TimerLowByteList(const std::string& separator);

 protected:
  void Construct() override;
};

class TInputIndicator : public TZarnNonPersistantObject {
  KEL_CLASS(TInputIndicator, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TEnumeratedTypeAttribute* LEDFunction = nullptr;
  TObjectAttribute* ExtensionTev = nullptr;
  // The 1-based block whose group the LED shows; 0 until set. Not saved.
  int32_t BlockNumber = 0;
  TInputKey* Key = nullptr;  // the owner; not owned

  TIndicatorFunction GetLEDFunction() {
    return static_cast<TIndicatorFunction>(LEDFunction->GetValue());
  }
  void SetLEDFunction(TIndicatorFunction value) { LEDFunction->SetValue(value); }
  void SetBlockNumber(int32_t number);
  bool HasExtensions();
  void EnsureExtension();
  void FreeExtension();
  // Fails its assertion when the unit has no extensions or the extension is missing.
  TInputIndicatorExtensionTev* GetExtension();
  TInputIndicatorExtensionTev* FindExtension();

 protected:
  void Initialise() override;
};

class TInputKey : public TZarnObject {
  KEL_CLASS(TInputKey, TZarnObject)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* MacroFunctionTemplate = nullptr;
  // The key's own key function; made and freed by the key, so never saved as a reference.
  TObjectReferenceAttribute* MacroFunction = nullptr;
  TObjectReferenceAttribute* PrimaryGroup = nullptr;
  TObjectAttribute* ExtensionTev = nullptr;
  TObjectAttribute* InputIndicator = nullptr;
  TInputBlockReferenceCollection* BlockListNew = nullptr;
  TEnumeratedTypeAttribute* ApplicationState = nullptr;
  TObjectReferenceAttribute* Application = nullptr;

  TInputBlockCollection* Blocks = nullptr;  // the unit's; not owned
  TInputKeyCollection* Keys = nullptr;      // the owner; not owned
  bool KeepOtherBlocks = true;
  bool PreferOwnBlock = false;
  TLock TemplateLock;
  TLock StageLock;
  TLock GroupLock;

  TKeyMacroFunctionTemplate* GetTemplate();
  void SetTemplate(TKeyMacroFunctionTemplate* templ) { MacroFunctionTemplate->SetObject(templ); }
  // The catalogue's template of the type; none is nothing.
  void SetFunction(TKeyMacroFunctionType type);
  TKeyMacroFunction* GetMacroFunction();
  TZarnGroup* GetPrimaryGroup();
  void SetPrimaryGroup(TZarnGroup* group);
  TKeyApplicationState GetApplicationState() {
    return static_cast<TKeyApplicationState>(ApplicationState->GetValue());
  }
  void SetApplicationState(TKeyApplicationState state) { ApplicationState->SetValue(state); }
  TZarnApplication* GetApplication();
  void SetApplication(TZarnApplication* application);
  TInputIndicator* GetIndicator();
  bool HasExtensions();
  TInputKeyExtensionTev* GetExtension();
  TInputKeyExtensionTev* FindExtension();
  void EnsureExtensions();
  void FreeExtensions();

  int BlockCount() { return BlockListNew->GetCount(); }
  TInputBlock* BlockAt(int index) { return BlockListNew->BlockAt(index); }
  TInputBlock* FirstBlock();
  bool HasBlock(TInputBlock* block);
  bool HasBlockOnApplication(int selector);
  void AddBlock(TInputBlock* block);
  void RemoveBlock(TInputBlock* block);
  void ClearBlocks();
  void CopyBlocksFrom(TInputKey* key);
  void AddBlockByNumber(int number);
  void RemoveBlockByNumber(int number);
  int FirstOwnBlockNumber(int defaultNumber);
  // The unit block at the key's position, none when the unit has fewer.
  TInputBlock* DefaultBlock();
  TZarnGroup* EffectiveGroup();
  // The chosen function decides, also for a scene-modify key that runs another one.
  TKeyMacroFunctionType ChosenFunctionType();
  bool IsSceneFunction() { return IsScene() || IsSceneModify(); }
  bool IsScene() { return ChosenFunctionType() == TKeyMacroFunctionType::kfScene; }
  bool IsSceneModify() { return ChosenFunctionType() == TKeyMacroFunctionType::kfSceneModify; }
  bool IsOnApplication(int selector, bool excludeBoth);
  std::string StageCommandText(int stage);
  void SetStageMicroFunction(int stage, TKeyMicroFunction* microFunction);
  void DeriveFunctionFromStages();
  void CopyIndicatorFrom(TInputKey* key);
  void RebindPrimaryGroupFromBlocks();
  void UpdateIndicatorBlock();
  // kaBoth with blocks on both sides, kaSecondary with secondary blocks only, else kaPrimary.
  void UpdateApplicationStateFromBlocks();
  void SetKeepOtherBlocks(bool value) { KeepOtherBlocks = value; }
  void SetPreferOwnBlock(bool value) { PreferOwnBlock = value; }
  void SetMultisensorKey(bool value) { GetMacroFunction()->MultisensorKey = value; }
  void SetPirSensorKey(bool value) { GetMacroFunction()->PirSensorKey = value; }
  void SetAuxiliaryKey(bool value) { GetMacroFunction()->AuxiliaryKey = value; }
  // 0-based; -1 outside a collection.
  int Position();
  TCoreKeyInputUnit* GetUnit();
  // Outside an update of its own: the attribute changes bracket the key as well.
  bool OutsideOwnUpdate();
  std::string DoGetDisplayText() override;
  // The key's own function is not saved: it takes the saved choice again.
  void AfterLoad() override;

 protected:
  void Initialise() override;
  void Finalise() override;

 private:
  bool HooksActive();
  void OnTemplateChanged();
  void OnPrimaryGroupChanged();
  void OnApplicationStateChanged();
  void AllocateBlockForPrimaryGroup();
  TInputBlock* ChooseBlockForGroup();
  TInputBlock* FirstFreeBlock();
  bool IsFreeBlock(TInputBlock* block);
  void PrepareBlock(TInputBlock* block);
  void AllocateSceneBlock();
  void UpdateKeyApplication();
  void ApplyApplicationStateToBlocks();
  void DefaultIndicatorFunctions();
  void SyncTemplateFromFunction();
  void AfterBlockListChanged(TInputBlock* block);

  TKeyMacroFunction* OwnFunction = nullptr;  // owned
};

// The unit's keys; owns them and hands each the unit's blocks.
class TInputKeyCollection : public TKeshObjectCollection {
  KEL_CLASS(TInputKeyCollection, TKeshObjectCollection)
 public:
  explicit TInputKeyCollection(TCollectionManager* manager = nullptr,
                               std::string name = "InputKeys");
  TInputBlockCollection* Blocks = nullptr;  // not owned

  TKeshObject* AddNew() override;
  void SetBlocks(TInputBlockCollection* blocks);
  // Appends or deletes the last keys, then the unit sets up its keys.
  void SetCount(int count);
  TInputKey* KeyAt(int index) { return dynamic_cast<TInputKey*>(GetItem(index)); }
  // 1-based; none outside 1..count.
  TInputKey* KeyByNumber(int number);
  TInputKey* FindOtherKeyWithBlock(TInputBlock* block, TInputKey* key);
  void SwapBlockReferences(TInputBlock* a, TInputBlock* b);
  void EnsureExtensions();
  // One item per key joined by the separator.
  std::string StageCommandList(int stage, const std::string& separator);

 protected:
  void Construct() override;
};

// The low seven bits of the ordinal.
int32_t IndicatorFunctionToValue(TIndicatorFunction value);
// 0..3; anything else fails its assertion.
TIndicatorFunction IndicatorFunctionFromValue(int32_t value);
// The handler runs once for each new object of the reference: the framework tells a change of
// a reference from inside its update and again when the update ends, and tells a set of the
// same object as well.
void OnReferenceChanged(TObjectReferenceAttribute* attribute, std::function<void()> handler);
// "0x" and two upper-case hexadecimal digits of the low byte.
std::string HexByteText(int32_t value);

// Module start (display texts) and end.
void InitialiseInputKeys();
void FinaliseInputKeys();
