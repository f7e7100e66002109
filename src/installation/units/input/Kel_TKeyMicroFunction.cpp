/*
 * Holds the catalogue of commands a key unit can run at a press stage. Module start makes the
 * catalogue workspace, then registers each table entry as an object in it, owned by one factory
 * list. Lookups scan that list by stored value or by function type. A second, shorter table names
 * the commands allowed at timer expiry and serves both the offered list and the yes/no test.
 */
#include "installation/units/input/Kel_TKeyMicroFunction.h"

#include <algorithm>
#include <array>

namespace {

int KeyMicroFunctionInitCount = 0;
TKeyFunctionCatalogWorkSpace* CatalogWorkSpace = nullptr;
TKeyMicroFunctionFactory* TheKeyMicroFunctionFactory = nullptr;

struct TMicroFunctionEntry {
  TKeyMicroFunctionType Type;
  const char* Description;
};
// The row order sets only the list order; the number a unit stores comes from the enumerator.
const std::array<TMicroFunctionEntry, 16> MicroFunctions = {{
    {kmfIDLE, "Idle"},
    {kmfSTORE1, "Store 1"},
    {kmfDNCYCLE, "Downcycle"},
    {kmfMEMTOG2, "Memory Toggle 2"},
    {kmfDNKEY, "Down Key"},
    {kmfUPKEY, "Up Key"},
    {kmfRECALL2, "Recall 2"},
    {kmfRETRIG, "Retrigger Timer"},
    {kmfSTART, "Start"},
    {kmfRAMPOFF, "Ramp Off"},
    {kmfRAMPRCL1, "Ramp Recall 1"},
    {kmfTOGGLE, "Toggle"},
    {kmfRECALL1, "Recall 1"},
    {kmfONKEY, "On Key"},
    {kmfENDRAMP, "End Ramp"},
    {kmfOFFKEY, "Off Key"},
}};

// The core key agent turns any other command read from a unit into kmfOFFKEY.
const std::array<TKeyMicroFunctionType, 7> TimerExpiryCommands = {
    kmfIDLE, kmfOFFKEY, kmfDNKEY, kmfRAMPOFF, kmfRECALL1, kmfRECALL2, kmfRAMPRCL1};

}  // namespace

// The names follow the enumerators' order: kmfRAMPOFF is 9 and its name stands at index 9.
const TEnumTypeInfo TKeyMicroFunctionTypeInfo{
    {"kmfIDLE", "kmfSTORE1", "kmfDNCYCLE", "kmfMEMTOG2", "kmfDNKEY", "kmfUPKEY", "kmfRECALL2",
     "kmfRETRIG", "kmfSTART", "kmfRAMPOFF", "kmfRAMPRCL1", "kmfTOGGLE", "kmfRECALL1", "kmfONKEY",
     "kmfENDRAMP", "kmfOFFKEY"}};

TKeshWorkSpace* KeyFunctionCatalogWorkSpace() { return CatalogWorkSpace; }

void TKeyMicroFunction::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
  ZarnValue = New<TIntegerAttribute>(Attributes(), "ZarnValue");
  Description = New<TStringAttribute>(Attributes(), "Description");
  FunctionType =
      New<TEnumeratedTypeAttribute>(Attributes(), "FunctionType", &TKeyMicroFunctionTypeInfo);
}

// Entries that are empty or of another class are skipped. Value 13 finds kmfONKEY; 16 finds
// nothing.
TKeyMicroFunction* TKeyMicroFunctionManager::FindByValue(int32_t value) {
  for (int i = 0; i < GetCount(); ++i)
    if (TKeyMicroFunction* item = MicroFunctionAt(i); item && item->GetZarnValue() == value)
      return item;
  return nullptr;
}

TKeyMicroFunction* TKeyMicroFunctionManager::FindByFunctionType(int32_t ordinal) {
  for (int i = 0; i < GetCount(); ++i)
    if (TKeyMicroFunction* item = MicroFunctionAt(i); item && item->GetFunctionType() == ordinal)
      return item;
  return nullptr;
}

TKeyMicroFunctionFactory::TKeyMicroFunctionFactory(TCollectionManager* manager, std::string name)
    : TKeyMicroFunctionManager(manager, std::move(name)) {
  OwnsObjects = true;
}

void TKeyMicroFunctionFactory::Register(int32_t value, const std::string& description,
                                        TKeyMicroFunctionType functionType) {
  if (FindByValue(value)) return;
  auto* item = New<TKeyMicroFunction>(KeyFunctionCatalogWorkSpace());
  // Until Add the list does not own the item, so a failing setter has to free it here.
  try {
    item->ZarnValue->SetValue(value);
    item->Description->SetAsString(description);
    item->FunctionType->SetValue(functionType);
  } catch (...) {
    FreeObject(item);
    throw;
  }
  Add(item);
}

// The list must not be this factory itself, because Clear would empty the catalogue that is
// searched below.
void TKeyMicroFunctionFactory::FillTimerExpiryCommands(TKeyMicroFunctionManager* list) {
  list->Clear();
  // The commands added next stay owned by the catalogue; an owning list would free them a second
  // time.
  list->SetOwnsObjects(false);
  for (TKeyMicroFunctionType type : TimerExpiryCommands)
    if (TKeyMicroFunction* item = FindByFunctionType(type)) list->Add(item);
}

TKeyMicroFunctionFactory* KeyMicroFunctionFactory() { return TheKeyMicroFunctionFactory; }

TKeyMicroFunction* MicroFunctionNumbered(int32_t number) {
  return TheKeyMicroFunctionFactory ? TheKeyMicroFunctionFactory->FindByValue(number) : nullptr;
}

bool IsTimerExpiryCommand(TKeyMicroFunctionType type) {
  return std::find(TimerExpiryCommands.begin(), TimerExpiryCommands.end(), type) !=
         TimerExpiryCommands.end();
}

void InitialiseKeyMicroFunctions() {
  if (KeyMicroFunctionInitCount++ > 0) return;
  // The workspace comes first because Register creates every micro function in it.
  CatalogWorkSpace = New<TKeyFunctionCatalogWorkSpace>(false);
  TheKeyMicroFunctionFactory = New<TKeyMicroFunctionFactory>();
  // The type is passed as value and as type, so in this catalogue both lookups give the same
  // object for the same number.
  for (const TMicroFunctionEntry& entry : MicroFunctions)
    TheKeyMicroFunctionFactory->Register(entry.Type, entry.Description, entry.Type);
}

void FinaliseKeyMicroFunctions() {
  if (KeyMicroFunctionInitCount == 0 || --KeyMicroFunctionInitCount > 0) return;
  // The reverse of the start: the micro functions go while the workspace they were made in still
  // exists.
  FreeAndNil(TheKeyMicroFunctionFactory);
  FreeAndNil(CatalogWorkSpace);
}
