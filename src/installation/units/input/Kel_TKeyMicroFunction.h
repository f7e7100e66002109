// The micro functions of wired key units: the commands a unit runs at one press stage of a
// key, named and numbered as the unit stores them. The catalogue of key functions (micro-
// function groups, key functions and their subsets) is built on them; all of it lives in one
// workspace of its own for the life of the process and never changes after the start.
#pragma once

#include <cstdint>
#include <string>

#include "keshxml/Kel_TEnumeratedTypeAttribute.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "keshxml/Kel_TStringAttribute.h"
#include "qaldo/TQaldoObject.h"

// The command value a unit stores is the ordinal.
enum TKeyMicroFunctionType : uint8_t {
  kmfIDLE,
  kmfSTORE1,
  kmfDNCYCLE,
  kmfMEMTOG2,
  kmfDNKEY,
  kmfUPKEY,
  kmfRECALL2,
  kmfRETRIG,
  kmfSTART,
  kmfRAMPOFF,
  kmfRAMPRCL1,
  kmfTOGGLE,
  kmfRECALL1,
  kmfONKEY,
  kmfENDRAMP,
  kmfOFFKEY
};
extern const TEnumTypeInfo TKeyMicroFunctionTypeInfo;

// The catalogue's own workspace: its objects are referred to from the units' workspaces and
// never saved with them.
class TKeyFunctionCatalogWorkSpace : public TKeshMemoryWorkSpace {
  KEL_CLASS(TKeyFunctionCatalogWorkSpace, TKeshMemoryWorkSpace)
 public:
  using inherited::inherited;
  std::string GetWorkSpaceType() override { return "KeyFunctionCatalog"; }
};

// None outside the life of the micro-function module.
TKeshWorkSpace* KeyFunctionCatalogWorkSpace();

class TKeyMicroFunction : public TZarnNonPersistantObject {
  KEL_CLASS(TKeyMicroFunction, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TIntegerAttribute* ZarnValue = nullptr;
  TStringAttribute* Description = nullptr;
  TEnumeratedTypeAttribute* FunctionType = nullptr;

  int32_t GetZarnValue() { return ZarnValue->GetValue(); }
  std::string GetDescription() { return Description->GetAsString(); }
  TKeyMicroFunctionType GetFunctionType() {
    return static_cast<TKeyMicroFunctionType>(FunctionType->GetValue());
  }
  std::string DoGetDisplayText() override { return GetDescription(); }

 protected:
  void Initialise() override;
};

class TKeyMicroFunctionManager : public TKeshObjectReferenceCollection {
  KEL_CLASS(TKeyMicroFunctionManager, TKeshObjectReferenceCollection)
 public:
  using inherited::inherited;
  void SetOwnsObjects(bool value) { OwnsObjects = value; }
  TKeyMicroFunction* MicroFunctionAt(int index) {
    return dynamic_cast<TKeyMicroFunction*>(GetItem(index));
  }
  // The first match in list order, or none.
  TKeyMicroFunction* FindByValue(int32_t value);
  TKeyMicroFunction* FindByFunctionType(int32_t ordinal);
};

// The process-wide list of micro functions; owns them.
class TKeyMicroFunctionFactory : public TKeyMicroFunctionManager {
  KEL_CLASS(TKeyMicroFunctionFactory, TKeyMicroFunctionManager)
 public:
  explicit TKeyMicroFunctionFactory(TCollectionManager* manager = nullptr, std::string name = {});
  // Nothing when an entry of the value exists: the first registration wins.
  void Register(int32_t value, const std::string& description, TKeyMicroFunctionType functionType);
  // The list, emptied and made non-owning, gets the commands a block may run when its timer
  // runs out, in the order they are offered.
  void FillTimerExpiryCommands(TKeyMicroFunctionManager* list);
};

// None outside the module's life.
TKeyMicroFunctionFactory* KeyMicroFunctionFactory();
// The catalogue's micro function of that value; nullptr before the catalogue starts or when it
// has none.
TKeyMicroFunction* MicroFunctionNumbered(int32_t number);
// Whether a block's timer may run the function when it expires.
bool IsTimerExpiryCommand(TKeyMicroFunctionType type);

// Module start (the catalogue workspace and the sixteen micro functions) and end.
void InitialiseKeyMicroFunctions();
void FinaliseKeyMicroFunctions();
