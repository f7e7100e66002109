// Micro-function groups of wireless keys: one micro function per key-press state, the pattern
// a key function stands for (on when pressed, toggle on release and dim while held, ...).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "installation/units/wireless/Kel_TSorrelKeyPressState.h"
#include "installation/units/wireless/Kel_TSorrelMicroFunction.h"
#include "keshxml/Kel_TObjectAttribute.h"

enum TSorrelMicroFunctionGroupType : uint8_t {
  mkfgCustom,
  mkfgOn,
  mkfgOff,
  mkfgOnOff,
  mkfgDimmerDncycle_Toggle,
  mkfgDimmerDncycle_Memory,
  mkfgDimmerUpcycle_Toggle,
  mkfgDimmerUpcycle_Memory,
  mkfgToggleUpDimmer,
  mkfgToggleDownDimmer,
  mkfgOnUp,
  mkfgOffDown,
  mkfgTimer_Toggle,
  mkfgTimer_Retrigger,
  mkfgTimer_FullOn,
  mkfgBellPress,
  mkfgDimmerUp,
  mkfgDimmerDown,
  mkfgSoftUp,
  mkfgSoftDown,
  mkfgPreset1,
  mkfgPreset2,
  mkfgFullOn,
  mkfgRamp,
  mkfgIncrement,
  mkfgDecrement,
  mkfgSceneSet,
  mkfgSceneSetUp,
  mkfgSceneUp,
  mkfgSceneOff,
  mkfgSceneToggle,
  mkfgSceneOffDown,
  mkfgSceneDown,
  mkfgSceneTrigger,
  mkfgControlEnable,
  mkfgMacro,
  mkfgUnused
};
extern const TEnumTypeInfo TSorrelMicroFunctionGroupTypeInfo;

// Key-command types (or their ordinals) of the six states, in state order.
using TSorrelStateTypes = std::array<int32_t, SorrelKeyPressStateCount>;

class TSorrelMicroFunctionGroup : public TZarnNonPersistantObject {
  KEL_CLASS(TSorrelMicroFunctionGroup, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TEnumeratedTypeAttribute* GroupType = nullptr;
  TStringAttribute* Description = nullptr;
  TObjectReferenceAttribute* JP = nullptr;
  TObjectReferenceAttribute* SR = nullptr;
  TObjectReferenceAttribute* LP = nullptr;
  TObjectReferenceAttribute* LR = nullptr;
  TObjectReferenceAttribute* DC = nullptr;
  TObjectReferenceAttribute* XR = nullptr;

  TSorrelMicroFunctionGroupType GetGroupType() {
    return static_cast<TSorrelMicroFunctionGroupType>(GroupType->GetValue());
  }
  void SetGroupType(int32_t ordinal) { GroupType->SetValue(ordinal); }
  std::string GetDescription() { return Description->GetAsString(); }
  void SetDescription(const std::string& text) { Description->SetAsString(text); }

  // A state outside 0..5 fails the assertion "Unexpected Key press..." and gives none.
  TSorrelMicroFunction* MicroFunctionOf(int state);
  // Nothing when the state holds the micro function already; a state outside 0..5 fails
  // as above and changes nothing.
  void SetMicroFunction(int state, TSorrelMicroFunction* microFunction);
  TSorrelMicroFunction* GetJP() { return MicroFunctionOf(mkpsShortPress); }
  TSorrelMicroFunction* GetSR() { return MicroFunctionOf(mkpsShortRelease); }
  TSorrelMicroFunction* GetLP() { return MicroFunctionOf(mkpsLongPress); }
  TSorrelMicroFunction* GetLR() { return MicroFunctionOf(mkpsLongRelease); }
  TSorrelMicroFunction* GetDC() { return MicroFunctionOf(mkpsDoubleClick); }
  TSorrelMicroFunction* GetXR() { return MicroFunctionOf(mkpsExclusiveRelease); }
  void SetJP(TSorrelMicroFunction* item) { SetMicroFunction(mkpsShortPress, item); }
  void SetSR(TSorrelMicroFunction* item) { SetMicroFunction(mkpsShortRelease, item); }
  void SetLP(TSorrelMicroFunction* item) { SetMicroFunction(mkpsLongPress, item); }
  void SetLR(TSorrelMicroFunction* item) { SetMicroFunction(mkpsLongRelease, item); }
  void SetDC(TSorrelMicroFunction* item) { SetMicroFunction(mkpsDoubleClick, item); }
  void SetXR(TSorrelMicroFunction* item) { SetMicroFunction(mkpsExclusiveRelease, item); }

  // Every state holds a micro function.
  bool HasAllMicroFunctions();
  // Every state holds a micro function of the given command type.
  bool HasStateTypes(const TSorrelStateTypes& types);
  // The group takes the type, description and six micro functions of the source; no source
  // stands for the table's mkfgUnused group. The identity stays the group's own.
  void AssignGroup(TSorrelMicroFunctionGroup* source);

 protected:
  void Initialise() override;

 private:
  TObjectReferenceAttribute* StateAttribute(int state);
};

class TSorrelMicroFunctionGroupReferenceCollection : public TKeshObjectReferenceCollection {
  KEL_CLASS(TSorrelMicroFunctionGroupReferenceCollection, TKeshObjectReferenceCollection)
 public:
  using inherited::inherited;
  TSorrelMicroFunctionGroup* GroupAt(int index) {
    return dynamic_cast<TSorrelMicroFunctionGroup*>(GetItem(index));
  }
  // A new group of the catalogue workspace, appended.
  TSorrelMicroFunctionGroup* AddNew();
  // The first match in list order, or none.
  TSorrelMicroFunctionGroup* FindByType(int32_t ordinal);

 protected:
  void Construct() override;
};

class TSorrelMicroFunctionGroupCollection : public TSorrelMicroFunctionGroupReferenceCollection {
  KEL_CLASS(TSorrelMicroFunctionGroupCollection, TSorrelMicroFunctionGroupReferenceCollection)
 public:
  explicit TSorrelMicroFunctionGroupCollection(TCollectionManager* manager = nullptr,
                                               std::string name = {});
  // Nothing when a group of the type exists. Each state takes the table's micro function of
  // its command type ("Idle" for a type none has).
  void Register(TSorrelMicroFunctionGroupType groupType, const std::string& description,
                const TSorrelStateTypes& states);
};

// The process-wide table, in registration order.
class TSorrelMicroFunctionGroupFactory : public TSorrelMicroFunctionGroupCollection {
  KEL_CLASS(TSorrelMicroFunctionGroupFactory, TSorrelMicroFunctionGroupCollection)
 public:
  using inherited::inherited;
};

// None outside the module's life.
TSorrelMicroFunctionGroupFactory* SorrelMicroFunctionGroupFactory();
