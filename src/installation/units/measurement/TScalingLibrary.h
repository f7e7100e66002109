// A scaling library: how the raw reading of an analogue measurement input maps to a value in
// engineering units, as a list of points, axis scale factors, a range, a monotonic flag and
// the three coefficients of a quadratic. Nothing here evaluates the curve: the library is a
// stored description that its agent reads and writes whole. The module also names the input
// ranges a measurement port can take.
#pragma once

#include <cstdint>
#include <string>

#include "keshxml/Kel_TBooleanAttribute.h"
#include "keshxml/Kel_TEnumeratedTypeAttribute.h"
#include "keshxml/Kel_TFloatAttribute.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TPersistableObject.h"

// One point of a library: the raw X and the engineering Y.
class TCoordinate : public TKeshObject {
  KEL_CLASS(TCoordinate, TKeshObject)
 public:
  using inherited::inherited;
  TIntegerAttribute* X = nullptr;
  TIntegerAttribute* Y = nullptr;

  int32_t GetX() { return X->GetValue(); }
  void SetX(int32_t value) { X->SetValue(value); }
  int32_t GetY() { return Y->GetValue(); }
  void SetY(int32_t value) { Y->SetValue(value); }
  // "(X,Y)" without blanks.
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
};

// The library's points in order; owns them.
class TCoordinateCollection : public TKelCollection {
  KEL_CLASS(TCoordinateCollection, TKelCollection)
 public:
  using inherited::inherited;
  // A new point in the collection's workspace, appended.
  TCoordinate* AddCoordinate();
  TKeshObject* AddNew() override { return AddCoordinate(); }
  TKeshObject* AddNewForElement(const std::string&) override { return AddCoordinate(); }
  TCoordinate* CoordinateAt(int index) { return dynamic_cast<TCoordinate*>(GetItem(index)); }
};

class TScalingLibrary : public TPersistableObject {
  KEL_CLASS(TScalingLibrary, TPersistableObject)
 public:
  using inherited::inherited;
  TCoordinateCollection* Coordinates = nullptr;
  TFloatAttribute* XScaleFactor = nullptr;
  TFloatAttribute* YScaleFactor = nullptr;
  TFloatAttribute* XRange = nullptr;
  TBooleanAttribute* Monotonic = nullptr;
  TFloatAttribute* CoefficientA = nullptr;
  TFloatAttribute* CoefficientB = nullptr;
  TFloatAttribute* CoefficientC = nullptr;
  // The number of points the library declares; not tied to the points held.
  TIntegerAttribute* Points = nullptr;
  // Cleared when a library file's reading starts, set when it ends: a library whose reading
  // failed half way says so. Not saved.
  bool Loaded = false;

  TCoordinateCollection* GetCoordinates() { return Coordinates; }
  double GetXScaleFactor() { return XScaleFactor->GetValue(); }
  void SetXScaleFactor(double value) { XScaleFactor->SetValue(value); }
  double GetYScaleFactor() { return YScaleFactor->GetValue(); }
  void SetYScaleFactor(double value) { YScaleFactor->SetValue(value); }
  double GetXRange() { return XRange->GetValue(); }
  void SetXRange(double value) { XRange->SetValue(value); }
  bool GetMonotonic() { return Monotonic->GetValue(); }
  void SetMonotonic(bool value) { Monotonic->SetValue(value); }
  double GetCoefficientA() { return CoefficientA->GetValue(); }
  void SetCoefficientA(double value) { CoefficientA->SetValue(value); }
  double GetCoefficientB() { return CoefficientB->GetValue(); }
  void SetCoefficientB(double value) { CoefficientB->SetValue(value); }
  double GetCoefficientC() { return CoefficientC->GetValue(); }
  void SetCoefficientC(double value) { CoefficientC->SetValue(value); }
  int32_t GetPoints() { return Points->GetValue(); }
  void SetPoints(int32_t value) { Points->SetValue(value); }
  bool GetLoaded() const { return Loaded; }
  void SetLoaded(bool value) { Loaded = value; }
  std::string DoGetDisplayText() override { return {}; }

 protected:
  void Initialise() override;
};

// The input range of a measurement port; the port keeps the ordinal as a plain integer.
enum TInputTypeRange : uint8_t {
  itrDigitalInput,
  itr0to1V,
  itr0to5V,
  itr0to10V,
  itr0to20V,
  itr0to20mA,
  itr4to20mA,
  itr0to500ohms,
  itr0to1000ohms,
  itr0to3000ohms,
  itr0to10Kohms
};
extern const TEnumTypeInfo TInputTypeRangeInfo;

// Module start: the display texts of the input ranges. The end has nothing to take back.
void InitialiseScalingLibraries();
void FinaliseScalingLibraries();
