// Micro-function groups: one micro function per press stage of a key, the form in which a
// key function is written to a unit and recognised again when read back; and the press
// stages themselves.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "installation/units/input/Kel_TKeyMicroFunction.h"
#include "keshxml/Kel_TObjectAttribute.h"

enum TKeyMicroFunctionGroupType : uint8_t {
  kfgCustom,
  kfgOn,
  kfgOff,
  kfgOnOff,
  kfgDimmer_Toggle,
  kfgDimmer_Memory,
  kfgOnUp,
  kfgOffDown,
  kfgTimer_Toggle,
  kfgTimer_Retrigger,
  kfgTimer_ScnToggle,
  kfgTimer_ScnRetrigger,
  kfgBellPress,
  kfgDimmerUp,
  kfgDimmerDown,
  kfgSoftUp,
  kfgSoftDown,
  kfgPreset1,
  kfgPreset2,
  kfgTriggerAction1,
  kfgTriggerAction2,
  kfgUnused,
  kfgClockTimer,
  kfgAuxOnOff,
  kfgPIRManualOn,
  kfgPIRAutoOn,
  kfgPIRDayMove,
  kfgPIRNightMove,
  kfgPIRSunset,
  kfgPIRSecurity
};
extern const TEnumTypeInfo TKeyMicroFunctionGroupTypeInfo;

// Stage 0 is the group's JP micro function, 1 SR, 2 LP, 3 LR.
enum TKeyPressStage : uint8_t { kpsShortPress, kpsShortRelease, kpsLongPress, kpsLongRelease };
extern const TEnumTypeInfo TKeyPressStageInfo;
inline constexpr int KeyPressStageCount = 4;

// The micro-function types of the four stages, in stage order.
using TKeyStageTypes = std::array<TKeyMicroFunctionType, KeyPressStageCount>;

class TKeyMicroFunctionGroup : public TZarnNonPersistantObject {
  KEL_CLASS(TKeyMicroFunctionGroup, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TEnumeratedTypeAttribute* GroupType = nullptr;
  TStringAttribute* Description = nullptr;
  TObjectReferenceAttribute* JP = nullptr;
  TObjectReferenceAttribute* SR = nullptr;
  TObjectReferenceAttribute* LP = nullptr;
  TObjectReferenceAttribute* LR = nullptr;

  TKeyMicroFunctionGroupType GetGroupType() {
    return static_cast<TKeyMicroFunctionGroupType>(GroupType->GetValue());
  }
  void SetGroupType(TKeyMicroFunctionGroupType type) { GroupType->SetValue(type); }
  std::string GetDescription() { return Description->GetAsString(); }
  // A stage outside 0..3 fails an assertion.
  TKeyMicroFunction* GetStage(int stage);
  // Nothing when the stage holds the micro function already.
  void SetStage(int stage, TKeyMicroFunction* microFunction);
  // Every stage holds a micro function.
  bool HasAllStages();
  // Every stage holds a micro function of the given type.
  bool HasStageTypes(const TKeyStageTypes& types);
  // The group takes the type, description and four micro functions of the source; a missing
  // source stands for the catalogue's unused group. The identity stays the group's own.
  void CopyFrom(TKeyMicroFunctionGroup* source);

 protected:
  void Initialise() override;

 private:
  TObjectReferenceAttribute* StageAttribute(int stage);
};

class TKeyMicroFunctionGroupReferenceCollection : public TKeshObjectReferenceCollection {
  KEL_CLASS(TKeyMicroFunctionGroupReferenceCollection, TKeshObjectReferenceCollection)
 public:
  using inherited::inherited;
  TKeyMicroFunctionGroup* GroupAt(int index) {
    return dynamic_cast<TKeyMicroFunctionGroup*>(GetItem(index));
  }

 protected:
  void Construct() override;
};

class TKeyMicroFunctionGroupCollection : public TKeyMicroFunctionGroupReferenceCollection {
  KEL_CLASS(TKeyMicroFunctionGroupCollection, TKeyMicroFunctionGroupReferenceCollection)
 public:
  explicit TKeyMicroFunctionGroupCollection(TCollectionManager* manager = nullptr,
                                            std::string name = {});
};

// The process-wide list of groups, in ascending order of their types; owns them.
class TKeyMicroFunctionGroupFactory : public TKeyMicroFunctionGroupCollection {
  KEL_CLASS(TKeyMicroFunctionGroupFactory, TKeyMicroFunctionGroupCollection)
 public:
  using inherited::inherited;
  // Nothing when a group of the type exists. Each stage takes the registered micro function
  // of its type, none when that is missing.
  void Register(TKeyMicroFunctionGroupType groupType, const std::string& description,
                TKeyMicroFunctionType jp, TKeyMicroFunctionType sr, TKeyMicroFunctionType lp,
                TKeyMicroFunctionType lr);
  // The first match, or none.
  TKeyMicroFunctionGroup* FindByGroupType(int32_t ordinal);
};

// None outside the module's life.
TKeyMicroFunctionGroupFactory* KeyMicroFunctionGroupFactory();

// Module start and end of the press-stage display texts.
void InitialiseKeyPressStages();
inline void FinaliseKeyPressStages() {}
// Module start (the 26 groups) and end; after the micro functions.
void InitialiseKeyMicroFunctionGroups();
void FinaliseKeyMicroFunctionGroups();
