// One reaction of a wireless key (to a key-press state) or input block (to its timer): a
// command of the key-command table, the kind of application it goes to and the data the
// command needs. The level it targets follows its group: a new group gets the level of the
// same value, when it has one.
#pragma once

#include <cstdint>
#include <string>

#include "installation/units/wireless/Kel_TKeyCommand.h"
#include "keshxml/Kel_TObjectAttribute.h"

class TLevel;
class TZarnGroup;

// The first six are the key-press states in their order; the last is an input block's.
enum TKeyEventType : uint8_t {
  ketJustPressed,
  ketShortRelease,
  ketLongPress,
  ketLongRelease,
  ketDoubleClick,
  ketExclusiveRelease,
  ketTimerExpiry
};
extern const TEnumTypeInfo TKeyEventTypeInfo;

enum TKeyApplicationType : uint8_t { ectLighting, ectScene, ectEnableControl };
extern const TEnumTypeInfo TKeyApplicationTypeInfo;

class TKeyEvent : public TZarnNonPersistantObject {
  KEL_CLASS(TKeyEvent, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TEnumeratedTypeAttribute* EventType = nullptr;
  TEnumeratedTypeAttribute* ApplicationType = nullptr;
  TObjectReferenceAttribute* Command = nullptr;  // a TKeyCommand of the table
  TIntegerAttribute* DataMacroNumber = nullptr;
  TEnumeratedTypeAttribute* DataRampRate = nullptr;  // TZarnRampRate
  TIntegerAttribute* DataTimeSeconds = nullptr;
  TIntegerAttribute* DataLevel = nullptr;
  TObjectReferenceAttribute* DataGroup = nullptr;       // a TZarnGroup
  TObjectReferenceAttribute* DataGroupLevel = nullptr;  // a TLevel of that group
  TIntegerAttribute* DataSceneBlock = nullptr;

  TKeyEventType GetEventType() { return static_cast<TKeyEventType>(EventType->GetValue()); }
  void SetEventType(int32_t ordinal) { EventType->SetValue(ordinal); }
  TKeyApplicationType GetApplicationType() {
    return static_cast<TKeyApplicationType>(ApplicationType->GetValue());
  }
  void SetApplicationType(int32_t ordinal) { ApplicationType->SetValue(ordinal); }
  TKeyCommand* GetCommand();
  void SetCommand(TKeyCommand* command) { Command->SetObject(command); }
  int32_t GetDataMacroNumber() { return DataMacroNumber->GetValue(); }
  void SetDataMacroNumber(int32_t value) { DataMacroNumber->SetValue(value); }
  int32_t GetDataRampRate() { return DataRampRate->GetValue(); }
  void SetDataRampRate(int32_t ordinal) { DataRampRate->SetValue(ordinal); }
  int32_t GetDataTimeSeconds() { return DataTimeSeconds->GetValue(); }
  void SetDataTimeSeconds(int32_t value) { DataTimeSeconds->SetValue(value); }
  int32_t GetDataLevel() { return DataLevel->GetValue(); }
  void SetDataLevel(int32_t value) { DataLevel->SetValue(value); }
  TZarnGroup* GetDataGroup();
  void SetDataGroup(TZarnGroup* group);
  TLevel* GetDataGroupLevel();
  void SetDataGroupLevel(TLevel* level);
  int32_t GetDataSceneBlock() { return DataSceneBlock->GetValue(); }
  void SetDataSceneBlock(int32_t value) { DataSceneBlock->SetValue(value); }

  // The command's description; empty without one.
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;

 private:
  // The level moves to the new group's level of the same value, none when it has none; a
  // cleared group keeps the level.
  void DataGroupChanged();
};
