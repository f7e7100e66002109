// The switch range in its four ranges (Lumaro, Morvik, standard, classic). From firmware
// 1.5.03 on a unit offers more: infrared code sets and four banks, a key-disable group, a
// corridor link, joined applications and blocks on the second application. The same type code
// makes the first-firmware class below that version and the extended class from it on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "installation/units/input/TZarnKeyInputUnit.h"

// The ordinals 0..3 are also the numbers the conversion functions below accept. A new bank needs a
// name in the type info, a display text at module start and a new upper bound in both conversions,
// which now end at irPBankGH.
enum TZarnTevProInfraredBank : uint8_t { irPBankAB, irPBankCD, irPBankEF, irPBankGH };
extern const TEnumTypeInfo TZarnTevProInfraredBankInfo;
// Orange is 0 and is also the colour any unknown number is read as; see NightlightColourFromValue.
enum TZarnTevProNightlightColour : uint8_t { nlcOrange, nlcBlue };
extern const TEnumTypeInfo TZarnTevProNightlightColourInfo;

// Holds the settings that the extended firmware adds to a switch-range unit, each as an attribute
// with typed access. The first-firmware classes do not derive from it, so a cast to this class
// tells the two generations apart.
class TCoreTevProInputUnit : public TZarnTevInputUnit {
  KEL_CLASS(TCoreTevProInputUnit, TZarnTevInputUnit)
 public:
  using inherited::inherited;
  // The attribute pointers stay null until Initialise has created them. The accessors use them
  // without a check, so none may be called earlier.
  TEnumeratedTypeAttribute* InfraredBankP = nullptr;
  TBooleanAttribute* InfraredQuarvel = nullptr;
  TBooleanAttribute* InfraredNEC = nullptr;
  // Reference attributes hold a plain object; the setter below fixes its type on the way in and
  // the getter restores it on the way out.
  TObjectReferenceAttribute* KeyDisableGroup = nullptr;
  TBooleanAttribute* KeyDisableGroupInvert = nullptr;
  TIntegerAttribute* HardwareConfiguration = nullptr;
  // A change here is passed on at once to the corridor group block, whose timer minimum becomes 2
  // or 0.
  TBooleanAttribute* CorridorLinkEnable = nullptr;
  TObjectReferenceAttribute* CorridorMasterGroup = nullptr;
  // The block under the timer floor. Replacing it frees the old block and limits the new one,
  // through handlers set in Initialise.
  TObjectReferenceAttribute* CorridorGroupBlock = nullptr;
  // Plain reference without handlers: setting it changes no timer.
  TObjectReferenceAttribute* CorridorOfficeGroupBlock = nullptr;
  TObjectReferenceAttribute* JoinPrimaryApplication = nullptr;
  TObjectReferenceAttribute* JoinSecondaryApplication = nullptr;
  TObjectReferenceAttribute* DualJoinPrimaryApplication = nullptr;
  TObjectReferenceAttribute* DualJoinSecondaryApplication = nullptr;

  // Overridden at this level, so every extended model of any range shares the two keys, and the
  // first-firmware models keep what their own base answers.
  std::string SubsetFamilyKey() override { return "TEVPRO"; }
  std::string SecondSubsetFamilyKey() override { return "TEVPRO_S"; }
  // Off here and switched on by TZarnTevProInputUnit, from which all ranges of extended models
  // descend.
  virtual bool SupportsSecondApplicationBlocks() { return false; }

  TZarnTevProInfraredBank GetInfraredBankP() {
    // The cast does not check the range, so the attribute must hold an ordinal from 0 to 3. Raw
    // numbers should pass through TevProInfraredBankFromValue first, which raises on others.
    return static_cast<TZarnTevProInfraredBank>(InfraredBankP->GetValue());
  }
  void SetInfraredBankP(TZarnTevProInfraredBank bank) { InfraredBankP->SetValue(bank); }
  bool GetInfraredQuarvel() { return InfraredQuarvel->GetValue(); }
  void SetInfraredQuarvel(bool value) { InfraredQuarvel->SetValue(value); }
  bool GetInfraredNEC() { return InfraredNEC->GetValue(); }
  void SetInfraredNEC(bool value) { InfraredNEC->SetValue(value); }
  TZarnGroup* GetKeyDisableGroup();
  void SetKeyDisableGroup(TZarnGroup* group) { KeyDisableGroup->SetObject(group); }
  bool GetKeyDisableGroupInvert() { return KeyDisableGroupInvert->GetValue(); }
  void SetKeyDisableGroupInvert(bool value) { KeyDisableGroupInvert->SetValue(value); }
  int32_t GetHardwareConfiguration() { return HardwareConfiguration->GetValue(); }
  void SetHardwareConfiguration(int32_t value) { HardwareConfiguration->SetValue(value); }
  bool GetCorridorLinkEnable() { return CorridorLinkEnable->GetValue(); }
  // Reaches beyond this unit: through the attribute's change handler it also sets the timer
  // minimum of the referenced corridor block.
  void SetCorridorLinkEnable(bool value) { CorridorLinkEnable->SetValue(value); }
  TZarnGroup* GetCorridorMasterGroup();
  void SetCorridorMasterGroup(TZarnGroup* group) { CorridorMasterGroup->SetObject(group); }
  TInputBlock* GetCorridorGroupBlock();
  // Assign blocks through this attribute and not around it, because its handlers are what lift the
  // limit from the previous block and put it on the new one.
  void SetCorridorGroupBlock(TInputBlock* block) { CorridorGroupBlock->SetObject(block); }
  TInputBlock* GetCorridorOfficeGroupBlock();
  void SetCorridorOfficeGroupBlock(TInputBlock* block) {
    CorridorOfficeGroupBlock->SetObject(block);
  }
  TZarnApplication* GetJoinPrimaryApplication();
  void SetJoinPrimaryApplication(TZarnApplication* application) {
    JoinPrimaryApplication->SetObject(application);
  }
  TZarnApplication* GetJoinSecondaryApplication();
  void SetJoinSecondaryApplication(TZarnApplication* application) {
    JoinSecondaryApplication->SetObject(application);
  }
  TZarnApplication* GetDualJoinPrimaryApplication();
  void SetDualJoinPrimaryApplication(TZarnApplication* application) {
    DualJoinPrimaryApplication->SetObject(application);
  }
  TZarnApplication* GetDualJoinSecondaryApplication();
  void SetDualJoinSecondaryApplication(TZarnApplication* application) {
    DualJoinSecondaryApplication->SetObject(application);
  }

 protected:
  // An override must call the inherited version before it touches these attributes, as
  // TZarnTevProInputUnit does.
  void Initialise() override;

 private:
  // The corridor block may not time out below 2 while the link is on.
  void ApplyCorridorTimerFloor();
};

// The base of all extended ranges. It answers no to IsStandard, so each range switches on just its
// own flag and the standard range has to say yes again.
class TZarnTevProInputUnit : public TCoreTevProInputUnit {
  KEL_CLASS(TZarnTevProInputUnit, TCoreTevProInputUnit)
 public:
  using inherited::inherited;
  // Created by this class's own Initialise, after the shared attributes, and null until then.
  TEnumeratedTypeAttribute* NightlightColour = nullptr;

  bool IsPro() override { return true; }
  bool IsStandard() override { return false; }
  bool SupportsSecondApplicationBlocks() override { return true; }
  TZarnTevProNightlightColour GetNightlightColour() {
    // An unchecked cast, as for the infrared bank: the attribute has to hold 0 or 1.
    // NightlightColourFromValue turns any number into one of these.
    return static_cast<TZarnTevProNightlightColour>(NightlightColour->GetValue());
  }
  void SetNightlightColour(TZarnTevProNightlightColour colour) {
    NightlightColour->SetValue(colour);
  }

 protected:
  void Initialise() override;
};

// The ranges. A Lumaro or Morvik unit has no infrared receiver unless its model says so.
class TZarnTevLumaroInputUnit : public TZarnTevInputUnit {
  KEL_CLASS(TZarnTevLumaroInputUnit, TZarnTevInputUnit)
 public:
  using inherited::inherited;
  // These answers are fixed per range, so the models below inherit them and add only a key count
  // and a name.
  bool HasInfraredBank() override { return false; }
  bool IsStandard() override { return false; }
  bool IsLumaro() override { return true; }
};

// A sibling of the first-firmware Lumaro class, not a descendant. Both answer yes to IsLumaro, so
// that flag finds the range in either generation, while IsPro or the base class tells which one it
// is.
class TZarnTevProLumaroInputUnit : public TZarnTevProInputUnit {
  KEL_CLASS(TZarnTevProLumaroInputUnit, TZarnTevProInputUnit)
 public:
  using inherited::inherited;
  bool HasInfraredBank() override { return false; }
  bool IsStandard() override { return false; }
  bool IsLumaro() override { return true; }
};

class TZarnTevMorvikInputUnit : public TZarnTevInputUnit {
  KEL_CLASS(TZarnTevMorvikInputUnit, TZarnTevInputUnit)
 public:
  using inherited::inherited;
  bool HasInfraredBank() override { return false; }
  bool IsStandard() override { return false; }
  bool IsMorvik() override { return true; }
};

// Says no to an infrared bank for the plain Morvik models; the infrared family below derives from
// it and reverses that one answer.
class TZarnTevProMorvikInputUnit : public TZarnTevProInputUnit {
  KEL_CLASS(TZarnTevProMorvikInputUnit, TZarnTevProInputUnit)
 public:
  using inherited::inherited;
  bool HasInfraredBank() override { return false; }
  bool IsStandard() override { return false; }
  bool IsMorvik() override { return true; }
};

// Stays a Morvik unit in all other respects: IsMorvik is still true and IsStandard still false, so
// code that asks for the range treats both kinds alike.
class TZarnTevProMorvikIRInputUnit : public TZarnTevProMorvikInputUnit {
  KEL_CLASS(TZarnTevProMorvikIRInputUnit, TZarnTevProMorvikInputUnit)
 public:
  using inherited::inherited;
  bool HasInfraredBank() override { return true; }
};

// Overrides nothing, so a first-firmware standard unit gives the answers of TZarnTevInputUnit
// itself.
class TZarnTevStandardInputUnit : public TZarnTevInputUnit {
  KEL_CLASS(TZarnTevStandardInputUnit, TZarnTevInputUnit)
 public:
  using inherited::inherited;
};

class TZarnTevProStandardInputUnit : public TZarnTevProInputUnit {
  KEL_CLASS(TZarnTevProStandardInputUnit, TZarnTevProInputUnit)
 public:
  using inherited::inherited;
  // Needed because TZarnTevProInputUnit answers false; without it an extended standard unit would
  // belong to no range.
  bool IsStandard() override { return true; }
};

// Exists in the extended generation only. IsStandard is not repeated here, as the false from
// TZarnTevProInputUnit already holds.
class TZarnTevProClassicInputUnit : public TZarnTevProInputUnit {
  KEL_CLASS(TZarnTevProClassicInputUnit, TZarnTevProInputUnit)
 public:
  using inherited::inherited;
  bool HasInfraredBank() override { return false; }
  bool IsClassic() override { return true; }
};

// Turns the infrared answer back on for the classic range and keeps IsClassic true.
class TZarnTevProClassicIRInputUnit : public TZarnTevProClassicInputUnit {
  KEL_CLASS(TZarnTevProClassicIRInputUnit, TZarnTevProClassicInputUnit)
 public:
  using inherited::inherited;
  bool HasInfraredBank() override { return true; }
};

// A model: its range (or a family built on the range), its key count, and its own class
// name as element name.
#define OLVA_TEV_MODEL(Class, Parent, Keys)  \
  class Class : public Parent {              \
    KEL_CLASS(Class, Parent)                 \
   public:                                   \
    using inherited::inherited;              \
    int KeyCount() override { return Keys; } \
                                             \
   protected:                                \
    void Initialise() override {             \
      inherited::Initialise();               \
      SetName(ClassName());                  \
    }                                        \
  };

// Each line makes a complete class. Its Initialise runs the inherited chain first and sets the
// name last, so a TTevProLumaroKeyUnit4 ends up with its own class name and not the one
// TCoreTevProInputUnit gave. A new model also needs a registration at module start and an entry in
// one of the class lists below. The last two models share range and key count and differ only in
// their class and the type code they are registered under.
OLVA_TEV_MODEL(TTevLumaroKeyUnit1, TZarnTevLumaroInputUnit, 1)
OLVA_TEV_MODEL(TTevLumaroKeyUnit2, TZarnTevLumaroInputUnit, 2)
OLVA_TEV_MODEL(TTevLumaroKeyUnit3, TZarnTevLumaroInputUnit, 3)
OLVA_TEV_MODEL(TTevLumaroKeyUnit4, TZarnTevLumaroInputUnit, 4)
OLVA_TEV_MODEL(TTevLumaroKeyUnit6, TZarnTevLumaroInputUnit, 6)
OLVA_TEV_MODEL(TTevLumaroKeyUnit8, TZarnTevLumaroInputUnit, 8)
OLVA_TEV_MODEL(TTevMorvikKeyUnit2, TZarnTevMorvikInputUnit, 2)
OLVA_TEV_MODEL(TTevMorvikKeyUnit4, TZarnTevMorvikInputUnit, 4)
OLVA_TEV_MODEL(TTevMorvikKeyUnit6, TZarnTevMorvikInputUnit, 6)
OLVA_TEV_MODEL(TTevStandardKeyUnit2, TZarnTevStandardInputUnit, 2)
OLVA_TEV_MODEL(TTevStandardKeyUnit4, TZarnTevStandardInputUnit, 4)
OLVA_TEV_MODEL(TTevStandardKeyUnit6, TZarnTevStandardInputUnit, 6)
OLVA_TEV_MODEL(TTevStandardKeyUnit8, TZarnTevStandardInputUnit, 8)

OLVA_TEV_MODEL(TTevProLumaroKeyUnit1, TZarnTevProLumaroInputUnit, 1)
OLVA_TEV_MODEL(TTevProLumaroKeyUnit2, TZarnTevProLumaroInputUnit, 2)
OLVA_TEV_MODEL(TTevProLumaroKeyUnit3, TZarnTevProLumaroInputUnit, 3)
OLVA_TEV_MODEL(TTevProLumaroKeyUnit4, TZarnTevProLumaroInputUnit, 4)
OLVA_TEV_MODEL(TTevProLumaroKeyUnit6, TZarnTevProLumaroInputUnit, 6)
OLVA_TEV_MODEL(TTevProLumaroKeyUnit8, TZarnTevProLumaroInputUnit, 8)
OLVA_TEV_MODEL(TTevProMorvikKeyUnit2, TZarnTevProMorvikInputUnit, 2)
OLVA_TEV_MODEL(TTevProMorvikKeyUnit4, TZarnTevProMorvikInputUnit, 4)
OLVA_TEV_MODEL(TTevProMorvikKeyUnit6, TZarnTevProMorvikInputUnit, 6)
OLVA_TEV_MODEL(TTevProStandardKeyUnit2, TZarnTevProStandardInputUnit, 2)
OLVA_TEV_MODEL(TTevProStandardKeyUnit4, TZarnTevProStandardInputUnit, 4)
OLVA_TEV_MODEL(TTevProStandardKeyUnit6, TZarnTevProStandardInputUnit, 6)
OLVA_TEV_MODEL(TTevProStandardKeyUnit8, TZarnTevProStandardInputUnit, 8)

OLVA_TEV_MODEL(TTevProMorvikIRKeyUnit2, TZarnTevProMorvikIRInputUnit, 2)
OLVA_TEV_MODEL(TTevProMorvikIRKeyUnit4, TZarnTevProMorvikIRInputUnit, 4)
OLVA_TEV_MODEL(TTevProMorvikIRKeyUnit6, TZarnTevProMorvikIRInputUnit, 6)
OLVA_TEV_MODEL(TTevProClassicKeyUnit1, TZarnTevProClassicInputUnit, 1)
OLVA_TEV_MODEL(TTevProClassicKeyUnit2, TZarnTevProClassicInputUnit, 2)
OLVA_TEV_MODEL(TTevProClassicKeyUnit4, TZarnTevProClassicInputUnit, 4)
OLVA_TEV_MODEL(TTevProClassicIRKeyUnit4A, TZarnTevProClassicIRInputUnit, 4)
OLVA_TEV_MODEL(TTevProClassicIRKeyUnit4B, TZarnTevProClassicIRInputUnit, 4)

// The thirteen first-firmware models, in the order their modules start.
std::vector<TClass> TevFirstFirmwareUnitClasses();
// The extended models: later-firmware Lumaro, Morvik, infrared Morvik, standard, classic range.
std::vector<TClass> TevProUnitClasses();

// 0..3 as they are; anything else raises "Invalid TZarnTevProInfraredBank index".
TZarnTevProInfraredBank TevProInfraredBankFromValue(int32_t value);
// The ordinal 0..3; anything else raises "Invalid TZarnTevProInfraredBank value".
int32_t TevProInfraredBankToValue(int32_t ordinal);
// 1 is Blue, anything else Orange.
TZarnTevProNightlightColour NightlightColourFromValue(int32_t value);
// 0 Orange, 1 Blue; anything else raises "Invalid TZarnTevProNightlightColour value".
int32_t NightlightColourToValue(int32_t ordinal);

// Module start: display texts and the 34 model registrations. The end takes them out.
void InitialiseTevKeyUnits();
// Calls are counted, so each start needs one end, and the registrations stay until the last one.
// An end without a start does nothing.
void FinaliseTevKeyUnits();
