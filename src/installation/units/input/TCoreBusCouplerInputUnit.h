// Bus couplers: switch-range units without a key plate, whose eight "keys" are contact
// inputs. Each input the model has may be a latching switch, and each block may send its
// group's state when the unit powers up; those settings are held in one record per input and
// per block, linked to their key and block again after every load. In the Pexa range the
// first three inputs drive the indicators of inputs 5 to 7.
#pragma once

#include <vector>

#include "installation/units/input/TTevKeyUnits.h"

class TInputKeyCoupler : public TZarnNonPersistantObject {
  KEL_CLASS(TInputKeyCoupler, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* InputKey = nullptr;
  TBooleanAttribute* BistableSwitch = nullptr;

  TInputKey* GetInputKey();
  void SetInputKey(TInputKey* key) { InputKey->SetObject(key); }
  bool GetBistableSwitch() { return BistableSwitch->GetValue(); }
  void SetBistableSwitch(bool value) { BistableSwitch->SetValue(value); }

 protected:
  void Initialise() override;
};

class TInputKeyCouplerCollection : public TKeshObjectCollection {
  KEL_CLASS(TInputKeyCouplerCollection, TKeshObjectCollection)
 public:
  explicit TInputKeyCouplerCollection(TCollectionManager* manager = nullptr,
                                      std::string name = "KeyCouplers");
  TKeshObject* AddNew() override;
  TInputKeyCoupler* GetItem(int index) override;

 protected:
  void Construct() override;
};

class TInputBlockCoupler : public TZarnNonPersistantObject {
  KEL_CLASS(TInputBlockCoupler, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* Block = nullptr;
  TBooleanAttribute* GroupAssertOnPowerup = nullptr;

  TInputBlock* GetBlock();
  void SetBlock(TInputBlock* block) { Block->SetObject(block); }
  bool GetGroupAssertOnPowerup() { return GroupAssertOnPowerup->GetValue(); }
  void SetGroupAssertOnPowerup(bool value) { GroupAssertOnPowerup->SetValue(value); }

 protected:
  void Initialise() override;
};

class TInputBlockCouplerCollection : public TKeshObjectCollection {
  KEL_CLASS(TInputBlockCouplerCollection, TKeshObjectCollection)
 public:
  explicit TInputBlockCouplerCollection(TCollectionManager* manager = nullptr,
                                        std::string name = "BlockCouplers");
  TKeshObject* AddNew() override;
  TInputBlockCoupler* GetItem(int index) override;

 protected:
  void Construct() override;
};

class TCoreBusCouplerInputUnit : public TCoreTevProInputUnit {
  KEL_CLASS(TCoreBusCouplerInputUnit, TCoreTevProInputUnit)
 public:
  using inherited::inherited;
  // The key collection always holds eight inputs; the model's KeyCount says how many couple.
  static constexpr int CouplerInputs = 8;
  TInputKeyCouplerCollection* KeyCouplers = nullptr;
  TInputBlockCouplerCollection* BlockCouplers = nullptr;

  bool SupportsLearn() override { return true; }
  int InputKeyCountOverride() override { return CouplerInputs; }
  int SecondKeyCount() override { return CouplerInputs; }
  bool IsStandard() override { return false; }
  bool IsCoupler() override { return true; }
  bool SupportsSecondApplicationBlocks() override { return true; }
  void AfterLoad() override;

  // At least KeyCount records, record i on key i.
  void LinkKeyCouplers();
  // At least one record per block, record i on block i.
  void LinkBlockCouplers();
  TInputKeyCoupler* KeyCouplerAt(int index) { return KeyCouplers->GetItem(index); }
  TInputBlockCoupler* BlockCouplerAt(int index) { return BlockCouplers->GetItem(index); }

 protected:
  void Initialise() override;
};

class TZarnCouplerProInputUnit : public TCoreBusCouplerInputUnit {
  KEL_CLASS(TZarnCouplerProInputUnit, TCoreBusCouplerInputUnit)
 public:
  using inherited::inherited;
  bool HasInfraredBank() override { return true; }
  bool IsSameModelAs(TZarnUnit* unit) override;
};

class TZarnCouplerPexaInputUnit : public TCoreBusCouplerInputUnit {
  KEL_CLASS(TZarnCouplerPexaInputUnit, TCoreBusCouplerInputUnit)
 public:
  using inherited::inherited;
  bool HasInfraredBank() override { return false; }
  bool IsSameModelAs(TZarnUnit* unit) override;
  // A Pexa input's indicator is not switched off on the unused group.
  void ResetUnusedKeyIndicator(TInputKey* key) override {}
  // The partners of source and target copy their indicators too.
  bool AssignPairFunction(TInputKey* source, TInputKey* target) override;
  // The partner follows the key's indicator; both take the function's indicator behaviour.
  void KeyFunctionChanged(TInputKey* key) override;
  // Input 5, 6 or 7 for the first, second or third input; none for the others.
  TInputKey* PartnerKey(TInputKey* key);
};

OLVA_TEV_MODEL(TCouplerUnit8, TZarnCouplerProInputUnit, 8)
OLVA_TEV_MODEL(TPexaCouplerUnit1, TZarnCouplerPexaInputUnit, 1)
OLVA_TEV_MODEL(TPexaCouplerUnit2, TZarnCouplerPexaInputUnit, 2)
OLVA_TEV_MODEL(TPexaCouplerUnit3, TZarnCouplerPexaInputUnit, 3)

// The Pexa models in the order they register.
std::vector<TClass> PexaCouplerUnitClasses();

// Module start: the four model registrations. The end takes them out.
void InitialiseBusCouplerUnits();
void FinaliseBusCouplerUnits();
