// Keys of a wireless input unit, the key sets that group them and the keys' indicators. A key
// holds its key function twice, as the catalogue template the installer chose and as its own
// copy whose micro functions say what each key-press state sends, and keeps both and its six
// events' commands in step.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "installation/units/wireless/Kel_TKeyEvent.h"
#include "installation/units/wireless/Kel_TSorrelMacroFunction.h"
#include "installation/units/wireless/Kel_TWirelessCommon.h"
#include "installation/units/wireless/Kel_TWirelessInputBlock.h"
#include "installation/units/wireless/Kel_TWirelessScene.h"
#include "installation/units/input/TLock.h"
#include "keshxml/Kel_TBooleanAttribute.h"

KEL_EXCEPTION(EInvalidKeyPressState, Exception)

enum TSorrelIndicatorColor : uint8_t { micNone, micOrange };
extern const TEnumTypeInfo TSorrelIndicatorColorInfo;

enum TSorrelIndicatorMode : uint8_t {
  imAlwaysOff,
  imAlwaysOn,
  imStatusOfBlock,
  imStatusOfBlockInverse,
  imStatusOfBlockTimer,
  imStatusOfBlockTimerInverse,
  imLinkedToOutput
};
extern const TEnumTypeInfo TSorrelIndicatorModeInfo;

class TWirelessInputKeyCollection;
class TWirelessKeySetCollection;

class TWirelessInputIndicator : public TZarnNonPersistantObject {
  KEL_CLASS(TWirelessInputIndicator, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TEnumeratedTypeAttribute* IndicatorMode = nullptr;
  TIntegerAttribute* BlockNumber = nullptr;
  TEnumeratedTypeAttribute* ColorOn = nullptr;
  TEnumeratedTypeAttribute* ColorOff = nullptr;
  TIntegerAttribute* LowerLimit = nullptr;
  TIntegerAttribute* UpperLimit = nullptr;

  int32_t GetIndicatorMode() { return IndicatorMode->GetValue(); }
  void SetIndicatorMode(int32_t ordinal) { IndicatorMode->SetValue(ordinal); }
  int32_t GetBlockNumber() { return BlockNumber->GetValue(); }
  void SetBlockNumber(int32_t value) { BlockNumber->SetValue(value); }
  int32_t GetColorOn() { return ColorOn->GetValue(); }
  void SetColorOn(int32_t ordinal) { ColorOn->SetValue(ordinal); }
  int32_t GetColorOff() { return ColorOff->GetValue(); }
  void SetColorOff(int32_t ordinal) { ColorOff->SetValue(ordinal); }
  int32_t GetLowerLimit() { return LowerLimit->GetValue(); }
  void SetLowerLimit(int32_t value) { LowerLimit->SetValue(value); }
  int32_t GetUpperLimit() { return UpperLimit->GetValue(); }
  void SetUpperLimit(int32_t value) { UpperLimit->SetValue(value); }

 protected:
  void Initialise() override;
};

class TWirelessInputKey : public TZarnNonPersistantObject {
  KEL_CLASS(TWirelessInputKey, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  static constexpr int StateCount = 6;
  TObjectAttribute* JPEvent = nullptr;
  TObjectAttribute* SREvent = nullptr;
  TObjectAttribute* LPEvent = nullptr;
  TObjectAttribute* LREvent = nullptr;
  TObjectAttribute* DCEvent = nullptr;
  TObjectAttribute* XREvent = nullptr;
  TBooleanAttribute* KeyEnabled = nullptr;
  TObjectReferenceAttribute* Group = nullptr;
  TEnumeratedTypeAttribute* ApplicationType = nullptr;
  TObjectReferenceAttribute* SorrelMacroFunctionTemplate = nullptr;
  TObjectReferenceAttribute* SorrelMacroFunction = nullptr;
  TObjectAttribute* InputIndicator = nullptr;  // not streamed: the unit's parameters tell
  TObjectReferenceAttribute* Scene = nullptr;
  TWirelessInputBlockReferenceCollection* AssociatedBlocks = nullptr;

  int32_t Number = 0;                                 // position in the unit from 1, set when added
  TWirelessInputKeyCollection* Collection = nullptr;  // not owned
  TLock TemplateLock;
  TLock StateLock;
  std::function<void(TWirelessInputKey* Key)> OnSceneChanged;

  // The event of a key-press state 0..5; none outside.
  TKeyEvent* EventOf(int state);
  TKeyEvent* GetJPEvent() { return EventOf(0); }
  TKeyEvent* GetSREvent() { return EventOf(1); }
  TKeyEvent* GetLPEvent() { return EventOf(2); }
  TKeyEvent* GetLREvent() { return EventOf(3); }
  TKeyEvent* GetDCEvent() { return EventOf(4); }
  TKeyEvent* GetXREvent() { return EventOf(5); }
  bool GetKeyEnabled() { return KeyEnabled->GetValue(); }
  void SetKeyEnabled(bool value) { KeyEnabled->SetValue(value); }
  TZarnGroup* GetGroup() { return dynamic_cast<TZarnGroup*>(Group->GetObject()); }
  void SetGroup(TZarnGroup* group) { Group->SetObject(group); }
  int32_t GetApplicationType() { return ApplicationType->GetValue(); }
  void SetApplicationType(int32_t ordinal) { ApplicationType->SetValue(ordinal); }
  TSorrelMacroFunctionTemplate* GetTemplate();
  // The change handler runs also when the template is the one the key has.
  void SetTemplate(TSorrelMacroFunctionTemplate* templ);
  TSorrelMacroFunction* GetSorrelMacroFunction() { return OwnFunction; }
  TWirelessInputIndicator* GetIndicator();
  TSorrelScene* GetScene() { return dynamic_cast<TSorrelScene*>(Scene->GetObject()); }
  void SetScene(TSorrelScene* scene) { Scene->SetObject(scene); }

  // The command type of the micro function the own key function gives the state; -1 without.
  int32_t CommandTypeOfState(int state);
  void SetStateMicroFunction(int state, TSorrelMicroFunction* microFunction);
  void ApplyTemplate();
  // Raises EInvalidKeyPressState outside 0..5.
  void UpdateEventCommand(int state);
  void UpdateAllEventCommands();
  void SyncTemplateFromMacroFunction();
  void RefreshForScene();
  void UpdateSceneBlocks();
  bool HasSceneCommand();
  bool HasControlEnableCommand();
  TZarnGroup* FirstDataGroup();
  // "Key n" by its position.
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
  void Finalise() override;

 private:
  void EnsureKeyEvents();
  void TemplateChanged();
  void SceneChanged();
  bool HasCommandWhere(bool (TKeyCommand::*test)());

  std::array<TObjectAttribute*, StateCount> Events{};
  TSorrelMacroFunction* OwnFunction = nullptr;  // owned
  int TemplateHandlerRuns = 0;
};

class TWirelessInputKeyCollection : public TKeshObjectCollection {
  KEL_CLASS(TWirelessInputKeyCollection, TKeshObjectCollection)
 public:
  explicit TWirelessInputKeyCollection(TCollectionManager* manager = nullptr,
                                       std::string name = "InputKeys");
  TWirelessInputKey* KeyAt(int index) { return dynamic_cast<TWirelessInputKey*>(GetItem(index)); }
  virtual void SetCount(int count);
  TKeshObject* AddNew() override;
  // 1-based; none outside 1..count.
  TWirelessInputKey* KeyByNumber(int number);

 protected:
  void Construct() override;
};

// Keys of a key set; refers, never owns.
class TWirelessInputKeyReferenceCollection : public TKeshObjectReferenceCollection {
  KEL_CLASS(TWirelessInputKeyReferenceCollection, TKeshObjectReferenceCollection)
 public:
  using inherited::inherited;
  TWirelessInputKey* KeyAt(int index) { return dynamic_cast<TWirelessInputKey*>(GetItem(index)); }

 protected:
  void Construct() override;
};

class TWirelessKeySet : public TZarnNonPersistantObject {
  KEL_CLASS(TWirelessKeySet, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TWirelessInputKeyReferenceCollection* AssociatedKeys = nullptr;
  TObjectReferenceAttribute* KeySetSelector = nullptr;  // a level of the key-set control group
  int32_t Number = 0;
  int32_t KeyOffset = 0;
  TWirelessKeySetCollection* Collection = nullptr;  // not owned

  TLevel* GetKeySetSelector() { return dynamic_cast<TLevel*>(KeySetSelector->GetObject()); }
  void SetKeySetSelector(TLevel* level) { KeySetSelector->SetObject(level); }
  // "Key Set n" by its position.
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
};

class TWirelessKeySetCollection : public TKeshObjectCollection {
  KEL_CLASS(TWirelessKeySetCollection, TKeshObjectCollection)
 public:
  explicit TWirelessKeySetCollection(TCollectionManager* manager = nullptr,
                                     std::string name = "KeySets");
  TWirelessKeySet* KeySetAt(int index) { return dynamic_cast<TWirelessKeySet*>(GetItem(index)); }
  virtual void SetCount(int count);
  TKeshObject* AddNew() override;

 protected:
  void Construct() override;
};
