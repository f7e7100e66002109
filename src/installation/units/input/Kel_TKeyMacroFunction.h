// Key functions: what the installer chooses for a key ("On", "Dimmer", "Timer", ...). The
// catalogue's templates bundle the micro-function groups that stand for each function; a
// key's own TKeyMacroFunction carries its current function and the four micro functions the
// unit runs, and finds the function again from micro functions read back from a unit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "installation/units/input/Kel_TKeyMicroFunctionGroup.h"
#include "installation/units/input/TLock.h"

enum class TKeyMacroFunctionType : uint8_t {
  kfOn,
  kfOff,
  kfOnOff,
  kfDimmer,
  kfOnUp,
  kfOffDown,
  kfTimer,
  kfBellPress,
  kfDimmerUp,
  kfDimmerDown,
  kfSoftUp,
  kfSoftDown,
  kfPreset1,
  kfPreset2,
  kfTrigger1,
  kfTrigger2,
  kfUnused,
  kfScene,
  kfSceneModify,
  kfAdvanced,
  kfClockTimer,
  kfAuxOnOff,
  kfPIRManualOn,
  kfPIRAutoOn,
  kfPIRDayMove,
  kfPIRNightMove,
  kfPIRSunset,
  kfPIRSecurity
};
extern const TEnumTypeInfo TKeyMacroFunctionTypeInfo;

// A key function of the catalogue; its first group is the function's default form.
class TKeyMacroFunctionTemplate : public TZarnNonPersistantObject {
  KEL_CLASS(TKeyMacroFunctionTemplate, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TStringAttribute* Description = nullptr;
  TEnumeratedTypeAttribute* FunctionType = nullptr;
  // The function the neighbouring key of a pair takes; kfUnused when there is none.
  TEnumeratedTypeAttribute* PairFunctionType = nullptr;
  TKeyMicroFunctionGroupReferenceCollection* MicroFunctionGroups = nullptr;  // not owning

  std::string GetDescription() { return Description->GetAsString(); }
  TKeyMacroFunctionType GetFunctionType() {
    return static_cast<TKeyMacroFunctionType>(FunctionType->GetValue());
  }
  TKeyMacroFunctionType GetPairFunctionType() {
    return static_cast<TKeyMacroFunctionType>(PairFunctionType->GetValue());
  }
  TKeyMicroFunctionGroup* FirstGroup();
  std::string DoGetDisplayText() override { return GetDescription(); }

 protected:
  void Initialise() override;
};

class TKeyMacroFunctionTemplateReferenceCollection : public TKeshObjectReferenceCollection {
  KEL_CLASS(TKeyMacroFunctionTemplateReferenceCollection, TKeshObjectReferenceCollection)
 public:
  using inherited::inherited;
  TKeyMacroFunctionTemplate* TemplateAt(int index) {
    return dynamic_cast<TKeyMacroFunctionTemplate*>(GetItem(index));
  }
  // The first template of the function type, or none.
  TKeyMacroFunctionTemplate* FindByFunctionType(TKeyMacroFunctionType type);

 protected:
  void Construct() override;
};

class TKeyMacroFunctionTemplateCollection : public TKeyMacroFunctionTemplateReferenceCollection {
  KEL_CLASS(TKeyMacroFunctionTemplateCollection, TKeyMacroFunctionTemplateReferenceCollection)
 public:
  explicit TKeyMacroFunctionTemplateCollection(TCollectionManager* manager = nullptr,
                                               std::string name = {});
};

// A template with the one of its groups that matched.
struct TKeyFunctionMatch {
  TKeyMacroFunctionTemplate* Template = nullptr;
  TKeyMicroFunctionGroup* Group = nullptr;
};

// The process-wide list of key functions; owns them. Every lookup answers the first match in
// registration order, which decides between functions of equal micro functions.
class TKeyMacroFunctionFactory : public TKeyMacroFunctionTemplateCollection {
  KEL_CLASS(TKeyMacroFunctionFactory, TKeyMacroFunctionTemplateCollection)
 public:
  explicit TKeyMacroFunctionFactory(TCollectionManager* manager = nullptr,
                                    std::string name = "KeyMacroFunctionFactory")
      : TKeyMacroFunctionTemplateCollection(manager, std::move(name)) {}
  // Nothing when the function type exists. The catalogue group of each group type is
  // appended in the given order; a type without a group is skipped.
  void Register(TKeyMacroFunctionType functionType, TKeyMacroFunctionType pairFunctionType,
                const std::string& description,
                const std::vector<TKeyMicroFunctionGroupType>& groupTypes);
  // The first group, templates in order and each template's groups in order, whose four
  // stages have exactly these types.
  TKeyFunctionMatch FindByMicroFunctions(const TKeyStageTypes& types);
};

// None outside the module's life.
TKeyMacroFunctionFactory* KeyMacroFunctionFactory();
// The catalogue's template of a function; nullptr before the catalogue starts or when it has none.
TKeyMacroFunctionTemplate* CatalogTemplate(TKeyMacroFunctionType type);

// The key function of one key, owned by the key.
class TKeyMacroFunction : public TZarnNonPersistantObject {
  KEL_CLASS(TKeyMacroFunction, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TStringAttribute* Description = nullptr;
  TEnumeratedTypeAttribute* FunctionType = nullptr;
  TEnumeratedTypeAttribute* PairFunctionType = nullptr;
  // Holds the key's own group, made in this key function's workspace.
  TObjectAttribute* MicroFunctionGroup = nullptr;
  // Held while a caller sets several stages in a row and derives once at the end.
  TLock Lock;
  // Set by the unit model's key set-up; they decide between functions of equal micro functions.
  bool MultisensorKey = false;
  bool PirSensorKey = false;
  bool AuxiliaryKey = false;

  std::string GetDescription() { return Description->GetAsString(); }
  TKeyMacroFunctionType GetFunctionType() {
    return static_cast<TKeyMacroFunctionType>(FunctionType->GetValue());
  }
  TKeyMacroFunctionType GetPairFunctionType() {
    return static_cast<TKeyMacroFunctionType>(PairFunctionType->GetValue());
  }
  TKeyMicroFunctionGroup* GetGroup();
  TKeyMicroFunctionGroupType GetGroupType() { return GetGroup()->GetGroupType(); }
  TKeyMicroFunction* GetMicroFunction(int stage) { return GetGroup()->GetStage(stage); }
  TKeyMicroFunction* GetJP() { return GetMicroFunction(kpsShortPress); }
  TKeyMicroFunction* GetSR() { return GetMicroFunction(kpsShortRelease); }
  TKeyMicroFunction* GetLP() { return GetMicroFunction(kpsLongPress); }
  TKeyMicroFunction* GetLR() { return GetMicroFunction(kpsLongRelease); }
  std::string DoGetDisplayText() override { return GetDescription(); }

  // The template's fields and its first group (the unused group for a template without
  // groups); nothing for none.
  void AssignTemplate(TKeyMacroFunctionTemplate* templ);
  // Outside an update the own group takes the first group of the type's template.
  void SetFunctionType(TKeyMacroFunctionType type);
  void SetPairFunctionType(TKeyMacroFunctionType type);
  // The own group becomes the catalogue group of the type; outside an update the function
  // follows the new micro functions while the group type stays.
  void SetGroupType(TKeyMicroFunctionGroupType groupType);
  // Unless the lock is held, the function follows the new micro functions.
  void SetMicroFunction(int stage, TKeyMicroFunction* microFunction);
  // The function, and the group type, found from the four micro functions; false while a
  // stage has none.
  bool DeriveFunction();
  // The same, leaving the group type as it is.
  bool DeriveFunctionKeepGroup();
  // The own group takes the first group of the template of the function type; false when
  // the type has no template.
  bool ApplyFunctionTypeTemplate();

 protected:
  void Initialise() override;

 private:
  bool Derive(bool keepGroup);
  // Between functions of equal micro functions the kind of key decides.
  void ResolveAmbiguousFunction(TKeyFunctionMatch& match);
  void CopyTemplateFields(TKeyMacroFunctionTemplate* templ);
  void CopyTemplateGroup(TKeyMacroFunctionTemplate* templ);
  void Announce();
};

// Module start (the 28 key functions) and end; after the groups.
void InitialiseKeyMacroFunctions();
void FinaliseKeyMacroFunctions();
