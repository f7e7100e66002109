/*
 * Keeps a settings record for each coupled input and each block of a bus coupler, and registers
 * the coupler models. The unit creates its two record collections once, links record i to key i or
 * block i, and links them again after a load without replacing the records already there. The Pexa
 * variant also carries indicator changes of its first three inputs over to partner inputs.
 * Registration is counted, so a start call needs a matching end call.
 */
#include "installation/units/input/TCoreBusCouplerInputUnit.h"

#include <algorithm>

#include "installation/entity/TUnitTypeFactory.h"
#include "installation/units/UnitRegistrations.h"
#include "qaldo/QaldoUnitCodes.h"

namespace {

// Counts the start calls still open: the models are registered on the step from 0 to 1 and freed
// on the step from 1 to 0.
int CoreBusCouplerInputUnitInitCount = 0;

std::vector<TClass> CouplerUnitClasses() {
  std::vector<TClass> classes = {TCouplerUnit8::StaticClass()};
  const std::vector<TClass> pexa = PexaCouplerUnitClasses();
  classes.insert(classes.end(), pexa.begin(), pexa.end());
  return classes;
}

}  // namespace

// --- records

void TInputKeyCoupler::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
  InputKey = New<TObjectReferenceAttribute>(Attributes(), "InputKey", "", false, false);
  BistableSwitch = New<TBooleanAttribute>(Attributes(), "BistableSwitch", "", false);
}

// The cast gives null when the reference is empty or holds another kind of object, so callers have
// to check.
TInputKey* TInputKeyCoupler::GetInputKey() {
  return dynamic_cast<TInputKey*>(InputKey->GetObject());
}

TInputKeyCouplerCollection::TInputKeyCouplerCollection(TCollectionManager* manager,
                                                       std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TInputKeyCouplerCollection::Construct() {
  inherited::Construct();
  TagText = "InputKeyCouplerChanneles";
}

TKeshObject* TInputKeyCouplerCollection::AddNew() {
  auto* coupler = AddNewInOwnerWorkSpace<TInputKeyCoupler>(this);
  AcknowledgeChange();
  Changed();
  return coupler;
}

TInputKeyCoupler* TInputKeyCouplerCollection::GetItem(int index) {
  return dynamic_cast<TInputKeyCoupler*>(inherited::GetItem(index));
}

void TInputBlockCoupler::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
  Block = New<TObjectReferenceAttribute>(Attributes(), "Block", "", false, false);
  GroupAssertOnPowerup = New<TBooleanAttribute>(Attributes(), "GroupAssertOnPowerup", "", false);
}

TInputBlock* TInputBlockCoupler::GetBlock() {
  return dynamic_cast<TInputBlock*>(Block->GetObject());
}

TInputBlockCouplerCollection::TInputBlockCouplerCollection(TCollectionManager* manager,
                                                           std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TInputBlockCouplerCollection::Construct() {
  inherited::Construct();
  TagText = "InputBlockCouplerChanneles";
}

TKeshObject* TInputBlockCouplerCollection::AddNew() {
  auto* coupler = AddNewInOwnerWorkSpace<TInputBlockCoupler>(this);
  AcknowledgeChange();
  Changed();
  return coupler;
}

TInputBlockCoupler* TInputBlockCouplerCollection::GetItem(int index) {
  return dynamic_cast<TInputBlockCoupler*>(inherited::GetItem(index));
}

// --- TCoreBusCouplerInputUnit

void TCoreBusCouplerInputUnit::Initialise() {
  inherited::Initialise();
  // The collection has to exist before it is linked. The inherited step comes earlier still,
  // because the links read keys and blocks that this class does not create itself.
  KeyCouplers = New<TInputKeyCouplerCollection>(Collections(), "KeyCouplers");
  LinkKeyCouplers();
  BlockCouplers = New<TInputBlockCouplerCollection>(Collections(), "BlockCouplers");
  LinkBlockCouplers();
}

void TCoreBusCouplerInputUnit::AfterLoad() {
  inherited::AfterLoad();
  LinkKeyCouplers();
  LinkBlockCouplers();
}

// Missing records are added and none is removed, so existing settings stay and a second call adds
// nothing. With KeyCount 2 and one record, one more is added, then records 0 and 1 point at keys 0
// and 1. Records past the count keep their old link.
void TCoreBusCouplerInputUnit::LinkKeyCouplers() {
  // A negative KeyCount is taken as no inputs.
  const int count = std::max(KeyCount(), 0);
  while (KeyCouplers->GetCount() < count) KeyCouplers->AddNew();
  for (int i = 0; i < count; ++i) KeyCouplerAt(i)->SetInputKey(KeyAt(i));
}

void TCoreBusCouplerInputUnit::LinkBlockCouplers() {
  while (BlockCouplers->GetCount() < Blocks->GetCount()) BlockCouplers->AddNew();
  for (int i = 0; i < Blocks->GetCount(); ++i) BlockCouplerAt(i)->SetBlock(BlockAt(i));
}

// A unit of the same family counts as the same model whatever its size, and null as a different
// one.
bool TZarnCouplerProInputUnit::IsSameModelAs(TZarnUnit* unit) {
  return unit && unit->InheritsFrom(TZarnCouplerProInputUnit::StaticClass());
}

// --- TZarnCouplerPexaInputUnit

bool TZarnCouplerPexaInputUnit::IsSameModelAs(TZarnUnit* unit) {
  return unit && unit->InheritsFrom(TZarnCouplerPexaInputUnit::StaticClass());
}

TInputKey* TZarnCouplerPexaInputUnit::PartnerKey(TInputKey* key) {
  // Index 0 gives key number 5 and index 2 gives number 7; a null key or an index from 3 up gives
  // null. The link runs one way, so a partner's own changes are not copied back.
  const int position = key ? InputKeys->IndexOf(key) : -1;
  return position >= 0 && position < 3 ? InputKeys->KeyByNumber(position + 5) : nullptr;
}

bool TZarnCouplerPexaInputUnit::AssignPairFunction(TInputKey* source, TInputKey* target) {
  // The inherited assignment runs first, so the partners copy the indicators as it left them. Its
  // result is returned whatever happens to the partners.
  const bool result = inherited::AssignPairFunction(source, target);
  // The source must have a macro function here. The partners are touched only when its pair type
  // is in use and the factory knows that type.
  const TKeyMacroFunctionType pair = source->GetMacroFunction()->GetPairFunctionType();
  if (pair == TKeyMacroFunctionType::kfUnused || !KeyMacroFunctionFactory() ||
      !KeyMacroFunctionFactory()->FindByFunctionType(pair))
    return result;
  if (TInputKey* partner = PartnerKey(source)) partner->CopyIndicatorFrom(source);
  if (TInputKey* partner = PartnerKey(target)) partner->CopyIndicatorFrom(target);
  return result;
}

void TZarnCouplerPexaInputUnit::KeyFunctionChanged(TInputKey* key) {
  // A key without a partner, or a null key, ends here before any indicator function is set.
  TInputKey* partner = PartnerKey(key);
  if (!partner) return;
  // The copy comes before the functions are set, so it cannot overwrite the function chosen for
  // the partner below.
  partner->CopyIndicatorFrom(key);
  TTev4IndicatorFunction own = isN4StatusAndTimer;
  TTev4IndicatorFunction partners = isN4DualStatusAndTimer;
  if (key->ChosenFunctionType() == TKeyMacroFunctionType::kfScene) {
    partners = isN4AlwaysOn;
  } else if (key->ChosenFunctionType() == TKeyMacroFunctionType::kfSceneModify) {
    own = isN4AlwaysOff;
    partners = isN4AlwaysOn;
  }
  // Each key is handled by itself: one without an indicator or an extension is skipped, and the
  // other still gets its function.
  for (auto [which, function] : {std::pair{key, own}, std::pair{partner, partners}})
    if (TInputIndicator* indicator = which->GetIndicator())
      if (TInputIndicatorExtensionTev* extension = indicator->FindExtension())
        extension->SetTev4Function(function);
}

// --- module

std::vector<TClass> PexaCouplerUnitClasses() {
  // Agent binding and the end of the module both work from this list. A new Pexa model needs an
  // entry here as well as its own RegisterUnitType call.
  return {TPexaCouplerUnit1::StaticClass(), TPexaCouplerUnit2::StaticClass(),
          TPexaCouplerUnit3::StaticClass()};
}

void InitialiseBusCouplerUnits() {
  if (CoreBusCouplerInputUnitInitCount++ > 0) return;
  EnsureUnitTypeFactory();
  TUnitTypeFactory* factory = UnitTypeFactory();
  using namespace UnitCodes;
  factory->RegisterUnitType<TCouplerUnit8>(Coupler8, LowestFirmware, HighestFirmware);
  factory->RegisterUnitType<TPexaCouplerUnit1>(PexaCoupler1, LowestFirmware, HighestFirmware);
  factory->RegisterUnitType<TPexaCouplerUnit2>(PexaCoupler2, LowestFirmware, HighestFirmware);
  factory->RegisterUnitType<TPexaCouplerUnit3>(PexaCoupler3, LowestFirmware, HighestFirmware);
}

void FinaliseBusCouplerUnits() {
  // An end call with no start open does nothing, so the count never falls below 0.
  if (CoreBusCouplerInputUnitInitCount == 0 || --CoreBusCouplerInputUnitInitCount > 0) return;
  const std::vector<TClass> classes = CouplerUnitClasses();
  FreeUnitTypeRegistrationsOf(UnitTypeFactory(), classes);
}
