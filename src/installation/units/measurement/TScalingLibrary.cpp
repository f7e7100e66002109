/*
 * Creates the named attributes of a scaling library and its points, and holds the names and
 * display texts of the input ranges. A library gets its point collection in Initialise, and
 * AddCoordinate then appends to that collection in the owner's workspace. The range texts are set
 * separately, by InitialiseScalingLibraries.
 */
#include "installation/units/measurement/TScalingLibrary.h"

#include "qaldo/TQaldoObject.h"

std::string TCoordinate::DoGetDisplayText() {
  return "(" + std::to_string(GetX()) + "," + std::to_string(GetY()) + ")";
}

void TCoordinate::Initialise() {
  inherited::Initialise();
  SetName("Coordinates");
  X = New<TIntegerAttribute>(Attributes(), "X");
  Y = New<TIntegerAttribute>(Attributes(), "Y");
}

TCoordinate* TCoordinateCollection::AddCoordinate() {
  return AddNewInOwnerWorkSpace<TCoordinate>(this);
}

void TScalingLibrary::Initialise() {
  inherited::Initialise();
  Coordinates = New<TCoordinateCollection>(Collections(), "Coordinates");
  XScaleFactor = New<TFloatAttribute>(Attributes(), "XScaleFactor");
  YScaleFactor = New<TFloatAttribute>(Attributes(), "YScaleFactor");
  XRange = New<TFloatAttribute>(Attributes(), "XRange");
  Monotonic = New<TBooleanAttribute>(Attributes(), "Monotonic");
  CoefficientA = New<TFloatAttribute>(Attributes(), "CoefficientA");
  CoefficientB = New<TFloatAttribute>(Attributes(), "CoefficientB");
  CoefficientC = New<TFloatAttribute>(Attributes(), "CoefficientC");
  Points = New<TIntegerAttribute>(Attributes(), "Points");
}

// The position in this list is the ordinal a port stores, so the names, the enum and the display
// texts below must stay in the same order. Ordinal 6, for example, is itr4to20mA and shows as "4
// to 20mA".
const TEnumTypeInfo TInputTypeRangeInfo{{"itrDigitalInput", "itr0to1V", "itr0to5V", "itr0to10V",
                                         "itr0to20V", "itr0to20mA", "itr4to20mA", "itr0to500ohms",
                                         "itr0to1000ohms", "itr0to3000ohms", "itr0to10Kohms"}};

void InitialiseScalingLibraries() {
  SetEnumDisplayTexts(&TInputTypeRangeInfo, {"Digital Input", "0 to 1V", "0 to 5V", "0 to 10V",
                                             "0 to 20V", "0 to 20mA", "4 to 20mA", "0 to 500ohms",
                                             "0 to 1000ohms", "0 to 3000ohms", "0 to 10Kohms"});
}

void FinaliseScalingLibraries() {}
