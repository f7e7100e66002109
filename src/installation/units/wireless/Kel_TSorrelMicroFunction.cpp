/*
 * Keeps the table that links the code stored for a key command, its description and its command
 * type. Initialisation copies the static rows into the process-wide factory, which is a manager
 * like any other and is searched with the same methods. The two searches treat a miss differently:
 * an unknown code gives none, while an unknown type falls back to the factory's idle entry.
 * Micro-function groups resolve their command types here, so this table has to be filled before
 * theirs.
 */
#include "installation/units/wireless/Kel_TSorrelMicroFunction.h"

#include "installation/units/wireless/WirelessCatalogModules.h"

namespace {

int SorrelMicroFunctionInitCount = 0;
TSorrelMicroFunctionFactory* TheSorrelMicroFunctionFactory = nullptr;

struct TSorrelMicroFunctionEntry {
  int32_t Value;
  const char* Description;
  TKeyCommandType Type;
};
// The codes have gaps, for instance from 20 to 128 and from 197 to 224, so a row's position is not
// its code and searches compare values. The cmdIdle row must stay, as FindByType falls back to it.
const TSorrelMicroFunctionEntry SorrelMicroFunctions[] = {
    {0, "Idle", cmdIdle},
    {1, "Store 1", cmdSTORE1},
    {2, "Dncycle", cmdDNCYC},
    {3, "Memory Toggle 2", cmdMEMTOG2},
    {4, "Down Key", cmdDNKEY},
    {5, "Up Key", cmdUPKEY},
    {6, "Recall 2", cmdRECALL2},
    {7, "Retrigger Timer", cmdRETRIG},
    {8, "Start", cmdSTART},
    {9, "Ramp Off", cmdRAMPOFF},
    {10, "Ramp Recall 1", cmdRAMPRCL1},
    {11, "Toggle", cmdTOGGLE},
    {12, "Recall 1", cmdRECALL1},
    {13, "On Key", cmdONKEY},
    {14, "End Ramp", cmdENDRAMP},
    {15, "Off Key", cmdOFFKEY},
    {16, "Ramp", cmdRAMP},
    {17, "Full On", cmdFULLON},
    {18, "Increment", cmdINCREMENT},
    {19, "Decrement", cmdDECREMENT},
    {20, "Upcycle", cmdUPCYC},
    {128, "Enable Control", cmdCtrlEnable},
    {192, "Scene Set", cmdSceneSet},
    {193, "Scene Down", cmdSceneDown},
    {194, "Scene Up", cmdSceneUp},
    {195, "Scene Stop", cmdSceneStop},
    {196, "Scene Off", cmdSceneOff},
    {197, "Scene Toggle", cmdSceneToggle},
    {224, "Macro", cmdMacro},
};

TSorrelMicroFunction* FirstOfType(TSorrelMicroFunctionManager* list, int32_t ordinal) {
  return FirstCatalogItem<TSorrelMicroFunction>(
      list, [ordinal](TSorrelMicroFunction* item) { return item->GetFunctionType() == ordinal; });
}

}  // namespace

void TSorrelMicroFunction::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
  // The getters and setters use these attributes without a null check, so they may be called only
  // once Initialise has run.
  ZarnValue = New<TIntegerAttribute>(Attributes(), "ZarnValue");
  Description = New<TStringAttribute>(Attributes(), "Description");
  FunctionType = New<TEnumeratedTypeAttribute>(Attributes(), "FunctionType", &TKeyCommandTypeInfo);
}

TSorrelMicroFunctionManager::TSorrelMicroFunctionManager(TCollectionManager* manager,
                                                         std::string name)
    : TKeshObjectReferenceCollection(manager, std::move(name)) {
  // Set in the constructor, so the factory, which inherits it, owns its items too.
  OwnsObjects = true;
}

TSorrelMicroFunction* TSorrelMicroFunctionManager::AddNew() {
  return AddCatalogItem<TSorrelMicroFunction>(this, [](TSorrelMicroFunction*) {});
}

TSorrelMicroFunction* TSorrelMicroFunctionManager::FindByValue(int32_t value) {
  return FirstCatalogItem<TSorrelMicroFunction>(
      this, [value](TSorrelMicroFunction* item) { return item->GetZarnValue() == value; });
}

TSorrelMicroFunction* TSorrelMicroFunctionManager::FindByType(int32_t ordinal) {
  // This list is searched before the shared table. The idle item returned on a miss belongs to the
  // factory, so it need not be a member of this list and must not be freed by the caller. Without
  // a factory the result is null.
  if (TSorrelMicroFunction* found = FirstOfType(this, ordinal)) return found;
  return TheSorrelMicroFunctionFactory ? FirstOfType(TheSorrelMicroFunctionFactory, cmdIdle)
                                       : nullptr;
}

void TSorrelMicroFunctionManager::Register(int32_t value, const std::string& description,
                                           TKeyCommandType functionType) {
  // Only the code has to be unique. Two codes may share a type, and FindByType then gives the one
  // registered first.
  if (FindByValue(value)) return;
  AddCatalogItem<TSorrelMicroFunction>(this, [&](TSorrelMicroFunction* item) {
    item->SetZarnValue(value);
    item->SetDescription(description);
    item->SetFunctionType(functionType);
  });
}

TSorrelMicroFunctionFactory* SorrelMicroFunctionFactory() { return TheSorrelMicroFunctionFactory; }

void InitialiseSorrelMicroFunctions() {
  StartCatalogTable(SorrelMicroFunctionInitCount, TheSorrelMicroFunctionFactory,
                    [](TSorrelMicroFunctionFactory* table) {
                      // Row order becomes list order, which decides the first match in both
                      // searches.
                      for (const TSorrelMicroFunctionEntry& entry : SorrelMicroFunctions)
                        table->Register(entry.Value, entry.Description, entry.Type);
                    });
}

void FinaliseSorrelMicroFunctions() {
  EndCatalogTable(SorrelMicroFunctionInitCount, TheSorrelMicroFunctionFactory);
}
