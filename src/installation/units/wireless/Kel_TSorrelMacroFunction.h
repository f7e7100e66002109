// Key functions of wireless keys: what the installer chooses for a key ("Toggle Dim Up Cycle",
// "Scene Set", ...). The catalogue's templates name the micro-function groups each function
// stands for; a key's own TSorrelMacroFunction carries its function and the six micro
// functions it sends, loads them when a function is chosen and finds the function again when
// micro functions are set one by one or read back from a unit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "installation/units/wireless/Kel_TSorrelMicroFunctionGroup.h"
#include "installation/units/input/TLock.h"

enum class TSorrelMacroFunctionType : uint8_t {
  kfOn,
  kfOff,
  kfOnOff,
  kfToggleDimUpcycle,
  kfToggleDimDncycle,
  kfMemToggleDimUpcycle,
  kfMemToggleDimDncycle,
  kfToggleUpDimmer,
  kfToggleDownDimmer,
  kfOnUp,
  kfOffDown,
  kfTimer,
  kfTimerFullOn,
  kfBellPress,
  kfDimmerUp,
  kfDimmerDown,
  kfSoftUp,
  kfSoftDown,
  kfPreset1,
  kfPreset2,
  kfUnused,
  kfScene,
  kfSceneSet,
  kfSceneOff,
  kfSceneUp,
  kfSceneDown,
  kfSceneSetUp,
  kfSceneOffDown,
  kfSceneToggle,
  kfSceneTrigger,
  kfMacro,
  kfAdvanced,
  kfFullOn,
  kfRamp,
  kfIncrement,
  kfDecrement,
  kfControlEnable
};
extern const TEnumTypeInfo TSorrelMacroFunctionTypeInfo;

// A key function of the catalogue; its first group is the function's default form.
class TSorrelMacroFunctionTemplate : public TZarnNonPersistantObject {
  KEL_CLASS(TSorrelMacroFunctionTemplate, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TStringAttribute* Description = nullptr;
  TEnumeratedTypeAttribute* FunctionType = nullptr;
  // The function the neighbouring key of a pair takes; kfUnused when there is none.
  TEnumeratedTypeAttribute* PairFunctionType = nullptr;
  TSorrelMicroFunctionGroupReferenceCollection* MicroFunctionGroups = nullptr;  // not owning

  std::string GetDescription() { return Description->GetAsString(); }
  TSorrelMacroFunctionType GetFunctionType() {
    return static_cast<TSorrelMacroFunctionType>(FunctionType->GetValue());
  }
  TSorrelMacroFunctionType GetPairFunctionType() {
    return static_cast<TSorrelMacroFunctionType>(PairFunctionType->GetValue());
  }
  // None for a template without groups.
  TSorrelMicroFunctionGroup* GetFirstMicroFunctionGroup();
  std::string DoGetDisplayText() override { return GetDescription(); }

 protected:
  void Initialise() override;
};

class TSorrelMacroFunctionTemplateReferenceCollection : public TKeshObjectReferenceCollection {
  KEL_CLASS(TSorrelMacroFunctionTemplateReferenceCollection, TKeshObjectReferenceCollection)
 public:
  using inherited::inherited;
  TSorrelMacroFunctionTemplate* GetTemplate(int index) {
    return dynamic_cast<TSorrelMacroFunctionTemplate*>(GetItem(index));
  }
  // A new template of the catalogue workspace, appended.
  TSorrelMacroFunctionTemplate* AddNew();
  int AddTemplate(TSorrelMacroFunctionTemplate* templ) { return Add(templ); }
  // The first template of the type in list order, or none.
  TSorrelMacroFunctionTemplate* FindByFunctionType(TSorrelMacroFunctionType type);
  // The first group, templates in order and each template's groups in order, whose six
  // micro functions have these command types; false, and both none, without one.
  bool FindByMicroFunctions(const TSorrelStateTypes& types, TSorrelMacroFunctionTemplate*& templ,
                            TSorrelMicroFunctionGroup*& group);

 protected:
  void Construct() override;
};

// Owns its templates.
class TSorrelMacroFunctionTemplateCollection
    : public TSorrelMacroFunctionTemplateReferenceCollection {
  KEL_CLASS(TSorrelMacroFunctionTemplateCollection, TSorrelMacroFunctionTemplateReferenceCollection)
 public:
  explicit TSorrelMacroFunctionTemplateCollection(TCollectionManager* manager = nullptr,
                                                  std::string name = {});
};

// The process-wide catalogue. Its registration order is the search order of both lookups and
// so decides between functions of one group: "Scene Set" before "<Scene>", "Unused" before
// "<Custom>".
class TSorrelMacroFunctionFactory : public TSorrelMacroFunctionTemplateCollection {
  KEL_CLASS(TSorrelMacroFunctionFactory, TSorrelMacroFunctionTemplateCollection)
 public:
  explicit TSorrelMacroFunctionFactory(TCollectionManager* manager = nullptr,
                                       std::string name = "SorrelMacroFunctionFactory")
      : TSorrelMacroFunctionTemplateCollection(manager, std::move(name)) {}
  // Nothing when the function type exists: the first registration wins. The table's group of
  // each group type is appended in the given order; a type without a group is skipped.
  void Register(TSorrelMacroFunctionType functionType, TSorrelMacroFunctionType pairFunctionType,
                const std::string& description,
                const std::vector<TSorrelMicroFunctionGroupType>& groupTypes);
};

// None outside the module's life.
TSorrelMacroFunctionFactory* SorrelMacroFunctionFactory();

// The key function of one key, owned by the key.
class TSorrelMacroFunction : public TZarnNonPersistantObject {
  KEL_CLASS(TSorrelMacroFunction, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TStringAttribute* Description = nullptr;
  TEnumeratedTypeAttribute* FunctionType = nullptr;
  TEnumeratedTypeAttribute* PairFunctionType = nullptr;
  // Held while a caller sets several micro functions in a row and derives once at the end.
  TLock UpdateLock;

  std::string GetDescription() { return Description->GetAsString(); }
  void SetDescription(const std::string& text) { Description->SetAsString(text); }
  TSorrelMacroFunctionType GetFunctionType() {
    return static_cast<TSorrelMacroFunctionType>(FunctionType->GetValue());
  }
  // Outside an update the own group takes the first group of the type's template.
  void SetFunctionType(TSorrelMacroFunctionType type);
  TSorrelMacroFunctionType GetPairFunctionType() {
    return static_cast<TSorrelMacroFunctionType>(PairFunctionType->GetValue());
  }
  void SetPairFunctionType(TSorrelMacroFunctionType type) {
    PairFunctionType->SetValue(static_cast<int32_t>(type));
  }
  // The six micro functions the key carries, with their group type.
  TSorrelMicroFunctionGroup* GetMicroFunctionGroup() { return Group; }
  TSorrelMicroFunction* GetMicroFunction(int state) { return Group->MicroFunctionOf(state); }
  TSorrelMicroFunction* GetJP() { return GetMicroFunction(mkpsShortPress); }
  TSorrelMicroFunction* GetSR() { return GetMicroFunction(mkpsShortRelease); }
  TSorrelMicroFunction* GetLP() { return GetMicroFunction(mkpsLongPress); }
  TSorrelMicroFunction* GetLR() { return GetMicroFunction(mkpsLongRelease); }
  TSorrelMicroFunction* GetDC() { return GetMicroFunction(mkpsDoubleClick); }
  TSorrelMicroFunction* GetXR() { return GetMicroFunction(mkpsExclusiveRelease); }
  std::string DoGetDisplayText() override { return GetDescription(); }

  // The template's header and its first group (the unused group for a template without
  // groups); nothing for none.
  void AssignTemplate(TSorrelMacroFunctionTemplate* templ);
  // The own group takes the first group of the template of the function type; false when
  // the type has no template.
  bool ApplyTemplateGroup();
  // Unless UpdateLock is held, the function follows the new micro function.
  void SetMicroFunction(int state, TSorrelMicroFunction* microFunction);
  // The function found from the six micro functions: the matching template with its group
  // type, else "<Scene>", "<Macro>" or "<Custom>" by what the states hold, with the unused
  // group type; a scene function preferred as a trigger becomes "Remote Scene Trigger". The
  // micro functions stay. False, changing nothing, while a state has none.
  bool DeriveFromMicroFunctions(bool preferSceneTrigger);
  bool HasSceneMicroFunction();
  bool HasMacroMicroFunction();

 protected:
  void Initialise() override;
  void Finalise() override;

 private:
  bool HasMicroFunctionWhere(bool (TSorrelMicroFunction::*test)());

  TSorrelMicroFunctionGroup* Group = nullptr;  // owned
};
