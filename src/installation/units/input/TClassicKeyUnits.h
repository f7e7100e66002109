// The classic key units: key units with one, two or four keys, with an infrared receiver or
// with group-value broadcast, a clock unit, and two auxiliary-input units whose inputs are
// wired contacts. Each model fixes its key count and a few capability answers; a model with
// siblings counts a unit of a sibling's type code as the same model, so that a unit found
// on the network matches a database unit of a sibling.
#pragma once

#include <string>
#include <vector>

#include "installation/units/input/TZarnKeyInputUnit.h"

// The auxiliary-input family: every key, also one added later, derives its function the
// auxiliary way.
class TZarnKeyAuxInputUnit : public TZarnKeyInputUnit {
  KEL_CLASS(TZarnKeyAuxInputUnit, TZarnKeyInputUnit)
 public:
  using inherited::inherited;
  std::string SubsetFamilyKey() override { return "AUX"; }
  void SetUpKeys() override;
};

class TClassicKeyUnit1 : public TZarnKeyInputUnit {
  KEL_CLASS(TClassicKeyUnit1, TZarnKeyInputUnit)
 public:
  using inherited::inherited;
  int KeyCount() override { return 1; }
  bool IsSameModelAs(TZarnUnit* unit) override;

 protected:
  void Initialise() override;
};

class TClassicKeyUnit2 : public TZarnKeyInputUnit {
  KEL_CLASS(TClassicKeyUnit2, TZarnKeyInputUnit)
 public:
  using inherited::inherited;
  int KeyCount() override { return 2; }
  bool IsSameModelAs(TZarnUnit* unit) override;

 protected:
  void Initialise() override;
};

class TClassicKeyUnit4 : public TZarnKeyInputUnit {
  KEL_CLASS(TClassicKeyUnit4, TZarnKeyInputUnit)
 public:
  using inherited::inherited;
  int KeyCount() override { return 4; }
  bool IsSameModelAs(TZarnUnit* unit) override;

 protected:
  void Initialise() override;
};

class TClassicIRKeyUnit4A : public TZarnKeyInputUnit {
  KEL_CLASS(TClassicIRKeyUnit4A, TZarnKeyInputUnit)
 public:
  using inherited::inherited;
  int KeyCount() override { return 4; }
  bool HasInfraredBank() override { return true; }
  bool IsSameModelAs(TZarnUnit* unit) override;

 protected:
  void Initialise() override;
};

class TClassicIRKeyUnit4B : public TZarnKeyInputUnit {
  KEL_CLASS(TClassicIRKeyUnit4B, TZarnKeyInputUnit)
 public:
  using inherited::inherited;
  int KeyCount() override { return 4; }
  bool HasInfraredBank() override { return true; }
  bool IsSameModelAs(TZarnUnit* unit) override;

 protected:
  void Initialise() override;
};

class TClassicBroadcastKeyUnit2 : public TZarnKeyInputUnit {
  KEL_CLASS(TClassicBroadcastKeyUnit2, TZarnKeyInputUnit)
 public:
  using inherited::inherited;
  int KeyCount() override { return 2; }
  bool SupportsBroadcast() override { return true; }
  bool HasIndicatorBrightness() override { return false; }
  bool IsSameModelAs(TZarnUnit* unit) override;

 protected:
  void Initialise() override;
};

class TClassicBroadcastKeyUnit4 : public TZarnKeyInputUnit {
  KEL_CLASS(TClassicBroadcastKeyUnit4, TZarnKeyInputUnit)
 public:
  using inherited::inherited;
  int KeyCount() override { return 4; }
  bool SupportsBroadcast() override { return true; }
  bool HasIndicatorBrightness() override { return false; }
  bool IsSameModelAs(TZarnUnit* unit) override;

 protected:
  void Initialise() override;
};

class TAuxInputKeyUnit4 : public TZarnKeyAuxInputUnit {
  KEL_CLASS(TAuxInputKeyUnit4, TZarnKeyAuxInputUnit)
 public:
  using inherited::inherited;
  int KeyCount() override { return 4; }
  bool HasIndicatorBrightness() override { return false; }

 protected:
  void Initialise() override;
};

class TDinRailAuxInputUnit4 : public TZarnKeyAuxInputUnit {
  KEL_CLASS(TDinRailAuxInputUnit4, TZarnKeyAuxInputUnit)
 public:
  using inherited::inherited;
  int KeyCount() override { return 4; }
  bool SupportsBroadcast() override { return true; }
  bool HasIndicatorBrightness() override { return false; }

 protected:
  void Initialise() override;
};

class TClockKeyUnit2 : public TZarnKeyInputUnit {
  KEL_CLASS(TClockKeyUnit2, TZarnKeyInputUnit)
 public:
  using inherited::inherited;
  int KeyCount() override { return 2; }
  bool SupportsLearn() override { return false; }
  std::string SubsetFamilyKey() override { return "CLK"; }
  bool HasIndicatorBrightness() override { return false; }

 protected:
  void Initialise() override;
};

// The ten models' classes, in the order their modules start.
std::vector<TClass> ClassicKeyUnitClasses();

// Module start: the ten models under their type codes for any firmware. The end takes them out.
void InitialiseClassicKeyUnits();
void FinaliseClassicKeyUnits();
