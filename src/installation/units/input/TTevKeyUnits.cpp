/*
 * Builds the attributes of the extended key units, keeps the timer minimum of a unit's corridor
 * block in step with its corridor link, converts bank and colour numbers, and registers the
 * key-unit models by type code and firmware. Initialise creates the attributes and hangs handlers
 * on the link switch and the corridor block; both end in ApplyCorridorTimerFloor, which reads the
 * two together. Module start and end share one counter, so the first start registers the models
 * and the last end removes them, by way of the two class lists.
 */
#include "installation/units/input/TTevKeyUnits.h"

#include <algorithm>

#include "installation/entity/TUnitTypeFactory.h"
#include "installation/units/UnitRegistrations.h"
#include "qaldo/QaldoUnitCodes.h"

namespace {

// Starts not yet matched by an end; the registrations stand while this is above 0.
int TevKeyUnitsInitCount = 0;

// Below this firmware a code makes its first-firmware class, from it on the extended one.
constexpr const char* FirstFirmwareLowest = "1.3.0";
// This bound and ExtendedLowest are neighbours and have to move together: otherwise a version
// would fall between the two ranges or into both.
constexpr const char* FirstFirmwareHighest = "1.5.02";
constexpr const char* ExtendedLowest = "1.5.03";
// The classic range has no first-firmware class, so its extended classes begin here and not at
// ExtendedLowest.
constexpr const char* ClassicRangeLowest = "1.5";

// Registers one type code twice, under ranges that do not overlap, so the firmware alone picks the
// class: a unit at 1.5.02 becomes First, one at 1.5.03 becomes Later.
template <class First, class Later>
void RegisterPair(TUnitTypeFactory* factory, const char* code) {
  factory->RegisterUnitType<First>(code, FirstFirmwareLowest, FirstFirmwareHighest);
  factory->RegisterUnitType<Later>(code, ExtendedLowest, HighestFirmware);
}

// For codes with a single class: the range starts at the given firmware and has no upper limit of
// its own.
template <class T>
void Register(TUnitTypeFactory* factory, const char* code, const char* lowest) {
  factory->RegisterUnitType<T>(code, lowest, HighestFirmware);
}

}  // namespace

// The names stand in the order of the enumerators, since a name belongs to an ordinal by its
// position: irPBankCD is 1 in both. The display texts set at module start follow the same order.
const TEnumTypeInfo TZarnTevProInfraredBankInfo{
    {"irPBankAB", "irPBankCD", "irPBankEF", "irPBankGH"}};
const TEnumTypeInfo TZarnTevProNightlightColourInfo{{"nlcOrange", "nlcBlue"}};

// --- TCoreTevProInputUnit

void TCoreTevProInputUnit::Initialise() {
  // The base goes first, so the name set next replaces the one it gave; a model class later
  // replaces this one in turn with its own class name.
  inherited::Initialise();
  SetName("TCoreTevProInputUnit");
  InfraredBankP =
      New<TEnumeratedTypeAttribute>(Attributes(), "InfraredBankP", &TZarnTevProInfraredBankInfo);
  InfraredQuarvel = New<TBooleanAttribute>(Attributes(), "InfraredQuarvel");
  InfraredNEC = New<TBooleanAttribute>(Attributes(), "InfraredNEC");
  KeyDisableGroup = New<TObjectReferenceAttribute>(Attributes(), "KeyDisableGroup");
  KeyDisableGroupInvert = New<TBooleanAttribute>(Attributes(), "KeyDisableGroupInvert");
  HardwareConfiguration = New<TIntegerAttribute>(Attributes(), "HardwareConfiguration");
  CorridorLinkEnable = New<TBooleanAttribute>(Attributes(), "CorridorLinkEnable");
  // The handler also reads CorridorGroupBlock, which is created further down, so the link should
  // not be switched before Initialise has finished.
  CorridorLinkEnable->OnChange = [this](TKeshAttribute*) { ApplyCorridorTimerFloor(); };
  CorridorMasterGroup = New<TObjectReferenceAttribute>(Attributes(), "CorridorMasterGroup");
  CorridorGroupBlock = New<TObjectReferenceAttribute>(Attributes(), "CorridorGroupBlock");
  // Works on the old block while it is still known. Moving from block A to block B with the link
  // on first resets A to 0, then the handler below gives B its 2. Assigning the same block again
  // leaves its minimum alone, and an old reference that is empty or not an input block is skipped.
  CorridorGroupBlock->OnChanging = [](TKeshAttribute* sender, TKeshObject* old, bool&,
                                      TKeshObject*& now) {
    // The block left behind times out freely again.
    if (auto* block = dynamic_cast<TInputBlock*>(old); block && block != now) block->SetTimerMin(0);
    (void)sender;
  };
  // Covers the other order of calls: if the link was switched on while no block was set, the floor
  // is applied once a block arrives.
  OnReferenceChanged(CorridorGroupBlock, [this] { ApplyCorridorTimerFloor(); });
  // Gets no handler, unlike CorridorGroupBlock: the timer floor concerns the group block only.
  CorridorOfficeGroupBlock =
      New<TObjectReferenceAttribute>(Attributes(), "CorridorOfficeGroupBlock");
  JoinPrimaryApplication = New<TObjectReferenceAttribute>(Attributes(), "JoinPrimaryApplication");
  JoinSecondaryApplication =
      New<TObjectReferenceAttribute>(Attributes(), "JoinSecondaryApplication");
  DualJoinPrimaryApplication =
      New<TObjectReferenceAttribute>(Attributes(), "DualJoinPrimaryApplication");
  DualJoinSecondaryApplication =
      New<TObjectReferenceAttribute>(Attributes(), "DualJoinSecondaryApplication");
}

// Runs after a change of either the link or the block and works out the minimum afresh from both,
// so the two may be set in any order. Switching the link off puts the minimum back to 0.
void TCoreTevProInputUnit::ApplyCorridorTimerFloor() {
  // Without a corridor block there is nothing to limit, and the link's state simply waits for one.
  if (TInputBlock* block = GetCorridorGroupBlock())
    block->SetTimerMin(GetCorridorLinkEnable() ? 2 : 0);
}

// This getter and those below narrow the untyped object of a reference attribute to the type its
// setter accepts.
TZarnGroup* TCoreTevProInputUnit::GetKeyDisableGroup() {
  return ReferenceTo<TZarnGroup>(KeyDisableGroup);
}
TZarnGroup* TCoreTevProInputUnit::GetCorridorMasterGroup() {
  return ReferenceTo<TZarnGroup>(CorridorMasterGroup);
}
TInputBlock* TCoreTevProInputUnit::GetCorridorGroupBlock() {
  return ReferenceTo<TInputBlock>(CorridorGroupBlock);
}
TInputBlock* TCoreTevProInputUnit::GetCorridorOfficeGroupBlock() {
  return ReferenceTo<TInputBlock>(CorridorOfficeGroupBlock);
}
TZarnApplication* TCoreTevProInputUnit::GetJoinPrimaryApplication() {
  return ReferenceTo<TZarnApplication>(JoinPrimaryApplication);
}
TZarnApplication* TCoreTevProInputUnit::GetJoinSecondaryApplication() {
  return ReferenceTo<TZarnApplication>(JoinSecondaryApplication);
}
TZarnApplication* TCoreTevProInputUnit::GetDualJoinPrimaryApplication() {
  return ReferenceTo<TZarnApplication>(DualJoinPrimaryApplication);
}
TZarnApplication* TCoreTevProInputUnit::GetDualJoinSecondaryApplication() {
  return ReferenceTo<TZarnApplication>(DualJoinSecondaryApplication);
}

// --- TZarnTevProInputUnit

void TZarnTevProInputUnit::Initialise() {
  // The base has to run first, as it creates the attributes all extended units share; this level
  // adds just the colour.
  inherited::Initialise();
  NightlightColour = New<TEnumeratedTypeAttribute>(Attributes(), "NightlightColour",
                                                   &TZarnTevProNightlightColourInfo);
}

// --- codes

TZarnTevProInfraredBank TevProInfraredBankFromValue(int32_t value) {
  // The check comes before the cast because the enum is stored in eight bits: without it 256 would
  // turn into 0 and pass for irPBankAB.
  if (value < irPBankAB || value > irPBankGH)
    throw Exception("Invalid TZarnTevProInfraredBank index");
  return static_cast<TZarnTevProInfraredBank>(value);
}

int32_t TevProInfraredBankToValue(int32_t ordinal) {
  // Takes a plain number instead of the enum, so an ordinal outside 0..3 is still visible here and
  // is refused before it is passed on.
  if (ordinal < irPBankAB || ordinal > irPBankGH)
    throw Exception("Invalid TZarnTevProInfraredBank value");
  return ordinal;
}

TZarnTevProNightlightColour NightlightColourFromValue(int32_t value) {
  // Reading is lenient where writing is strict: a 2 is read as nlcOrange and would be written back
  // as 0, while NightlightColourToValue raises on a 2.
  return value == 1 ? nlcBlue : nlcOrange;
}

int32_t NightlightColourToValue(int32_t ordinal) {
  if (ordinal != nlcOrange && ordinal != nlcBlue)
    throw Exception("Invalid TZarnTevProNightlightColour value");
  return ordinal;
}

// --- module

std::vector<TClass> TevFirstFirmwareUnitClasses() {
  // FinaliseTevKeyUnits removes registrations by these classes, so a model registered at module
  // start must also be listed here or in TevProUnitClasses, or its registration outlives the
  // module's end.
  return {TTevLumaroKeyUnit1::StaticClass(),   TTevLumaroKeyUnit2::StaticClass(),
          TTevLumaroKeyUnit3::StaticClass(),   TTevLumaroKeyUnit4::StaticClass(),
          TTevLumaroKeyUnit6::StaticClass(),   TTevLumaroKeyUnit8::StaticClass(),
          TTevMorvikKeyUnit2::StaticClass(),   TTevMorvikKeyUnit4::StaticClass(),
          TTevMorvikKeyUnit6::StaticClass(),   TTevStandardKeyUnit2::StaticClass(),
          TTevStandardKeyUnit4::StaticClass(), TTevStandardKeyUnit6::StaticClass(),
          TTevStandardKeyUnit8::StaticClass()};
}

// Longer than the first-firmware list by eight: the three infrared Morvik and five classic models
// exist as extended classes only.
std::vector<TClass> TevProUnitClasses() {
  return {TTevProLumaroKeyUnit1::StaticClass(),    TTevProLumaroKeyUnit2::StaticClass(),
          TTevProLumaroKeyUnit3::StaticClass(),    TTevProLumaroKeyUnit4::StaticClass(),
          TTevProLumaroKeyUnit6::StaticClass(),    TTevProLumaroKeyUnit8::StaticClass(),
          TTevProMorvikKeyUnit2::StaticClass(),    TTevProMorvikKeyUnit4::StaticClass(),
          TTevProMorvikKeyUnit6::StaticClass(),    TTevProMorvikIRKeyUnit2::StaticClass(),
          TTevProMorvikIRKeyUnit4::StaticClass(),  TTevProMorvikIRKeyUnit6::StaticClass(),
          TTevProStandardKeyUnit2::StaticClass(),  TTevProStandardKeyUnit4::StaticClass(),
          TTevProStandardKeyUnit6::StaticClass(),  TTevProStandardKeyUnit8::StaticClass(),
          TTevProClassicKeyUnit1::StaticClass(),   TTevProClassicKeyUnit2::StaticClass(),
          TTevProClassicKeyUnit4::StaticClass(),   TTevProClassicIRKeyUnit4A::StaticClass(),
          TTevProClassicIRKeyUnit4B::StaticClass()};
}

void InitialiseTevKeyUnits() {
  // The old count is tested, so the first call sees 0 and goes on; a second sees 1, counts itself
  // and leaves.
  if (TevKeyUnitsInitCount++ > 0) return;
  SetEnumDisplayTexts(&TZarnTevProInfraredBankInfo, {"Bank AB", "Bank CD", "Bank EF", "Bank GH"});
  SetEnumDisplayTexts(&TZarnTevProNightlightColourInfo, {"Orange", "Blue"});
  // Has to come before the factory is fetched, since the registrations below use the pointer
  // without a check.
  EnsureUnitTypeFactory();
  TUnitTypeFactory* factory = UnitTypeFactory();
  using namespace UnitCodes;
  // Thirteen codes with two classes each give 26 registrations, and the eight single ones below
  // bring them to 34, matching the 13 and 21 classes in the two lists.
  RegisterPair<TTevLumaroKeyUnit1, TTevProLumaroKeyUnit1>(factory, LumaroKey1);
  RegisterPair<TTevLumaroKeyUnit2, TTevProLumaroKeyUnit2>(factory, LumaroKey2);
  RegisterPair<TTevLumaroKeyUnit3, TTevProLumaroKeyUnit3>(factory, LumaroKey3);
  RegisterPair<TTevLumaroKeyUnit4, TTevProLumaroKeyUnit4>(factory, LumaroKey4);
  RegisterPair<TTevLumaroKeyUnit6, TTevProLumaroKeyUnit6>(factory, LumaroKey6);
  RegisterPair<TTevLumaroKeyUnit8, TTevProLumaroKeyUnit8>(factory, LumaroKey8);
  RegisterPair<TTevMorvikKeyUnit2, TTevProMorvikKeyUnit2>(factory, MorvikKey2);
  RegisterPair<TTevMorvikKeyUnit4, TTevProMorvikKeyUnit4>(factory, MorvikKey4);
  RegisterPair<TTevMorvikKeyUnit6, TTevProMorvikKeyUnit6>(factory, MorvikKey6);
  RegisterPair<TTevStandardKeyUnit2, TTevProStandardKeyUnit2>(factory, StandardKey2);
  RegisterPair<TTevStandardKeyUnit4, TTevProStandardKeyUnit4>(factory, StandardKey4);
  RegisterPair<TTevStandardKeyUnit6, TTevProStandardKeyUnit6>(factory, StandardKey6);
  RegisterPair<TTevStandardKeyUnit8, TTevProStandardKeyUnit8>(factory, StandardKey8);
  // Infrared Morvik codes make the extended class from the lowest firmware on, with no
  // first-firmware class to fall back to.
  Register<TTevProMorvikIRKeyUnit2>(factory, MorvikInfraredKey2, LowestFirmware);
  Register<TTevProMorvikIRKeyUnit4>(factory, MorvikInfraredKey4, LowestFirmware);
  Register<TTevProMorvikIRKeyUnit6>(factory, MorvikInfraredKey6, LowestFirmware);
  // A classic unit at 1.5.02 already gets its extended class, while a Lumaro unit at 1.5.02 still
  // gets the first-firmware one.
  Register<TTevProClassicKeyUnit1>(factory, ClassicRangeKey1, ClassicRangeLowest);
  Register<TTevProClassicKeyUnit2>(factory, ClassicRangeKey2, ClassicRangeLowest);
  Register<TTevProClassicKeyUnit4>(factory, ClassicRangeKey4, ClassicRangeLowest);
  Register<TTevProClassicIRKeyUnit4A>(factory, ClassicRangeInfraredKey4A, ClassicRangeLowest);
  Register<TTevProClassicIRKeyUnit4B>(factory, ClassicRangeInfraredKey4B, ClassicRangeLowest);
}

void FinaliseTevKeyUnits() {
  // The test for 0 keeps an end without a start from driving the count negative. After two starts
  // the first end goes from 2 to 1 and leaves; the second reaches 0 and removes the models.
  if (TevKeyUnitsInitCount == 0 || --TevKeyUnitsInitCount > 0) return;
  std::vector<TClass> classes = TevFirstFirmwareUnitClasses();
  const std::vector<TClass> later = TevProUnitClasses();
  classes.insert(classes.end(), later.begin(), later.end());
  // Works by class and not by type code, so both registrations of a paired code go.
  FreeUnitTypeRegistrationsOf(UnitTypeFactory(), classes);
}
