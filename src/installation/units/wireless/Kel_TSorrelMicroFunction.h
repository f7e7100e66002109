// The micro functions of wireless keys: the command a key sends in one key-press state, by
// the code the unit stores and its key-command type. Their table covers the same 29 types as
// the key commands, with the macro command at the code the unit stores (224).
#pragma once

#include <cstdint>
#include <string>

#include "installation/units/wireless/Kel_TKeyCommand.h"

class TSorrelMicroFunction : public TZarnNonPersistantObject {
  KEL_CLASS(TSorrelMicroFunction, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TIntegerAttribute* ZarnValue = nullptr;
  TStringAttribute* Description = nullptr;
  TEnumeratedTypeAttribute* FunctionType = nullptr;  // TKeyCommandType

  int32_t GetZarnValue() { return ZarnValue->GetValue(); }
  void SetZarnValue(int32_t value) { ZarnValue->SetValue(value); }
  std::string GetDescription() { return Description->GetAsString(); }
  void SetDescription(const std::string& text) { Description->SetAsString(text); }
  TKeyCommandType GetFunctionType() {
    return static_cast<TKeyCommandType>(FunctionType->GetValue());
  }
  void SetFunctionType(int32_t ordinal) { FunctionType->SetValue(ordinal); }
  bool IsSceneFunction() { return IsSceneCommandType(GetFunctionType()); }
  bool IsMacroFunction() { return GetFunctionType() == cmdMacro; }
  std::string DoGetDisplayText() override { return GetDescription(); }

 protected:
  void Initialise() override;
};

// Owns its micro functions.
class TSorrelMicroFunctionManager : public TKeshObjectReferenceCollection {
  KEL_CLASS(TSorrelMicroFunctionManager, TKeshObjectReferenceCollection)
 public:
  explicit TSorrelMicroFunctionManager(TCollectionManager* manager = nullptr,
                                       std::string name = {});
  TSorrelMicroFunction* MicroFunctionAt(int index) {
    return dynamic_cast<TSorrelMicroFunction*>(GetItem(index));
  }
  // A new micro function of the catalogue workspace, appended.
  TSorrelMicroFunction* AddNew();
  // The first match in list order, or none.
  TSorrelMicroFunction* FindByValue(int32_t value);
  // The first match in list order; without one the table's "Idle", so that a command type
  // no micro function has still leaves a key state with a micro function.
  TSorrelMicroFunction* FindByType(int32_t ordinal);
  // Nothing when a micro function of the value exists: the first registration wins.
  void Register(int32_t value, const std::string& description, TKeyCommandType functionType);
};

// The process-wide table.
class TSorrelMicroFunctionFactory : public TSorrelMicroFunctionManager {
  KEL_CLASS(TSorrelMicroFunctionFactory, TSorrelMicroFunctionManager)
 public:
  using inherited::inherited;
};

// None outside the module's life.
TSorrelMicroFunctionFactory* SorrelMicroFunctionFactory();
