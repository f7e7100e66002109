// The process-wide table that turns a unit type code and a firmware version into an object of
// the right unit model class. The unit catalogue's modules register their classes at start;
// the first registration whose type and firmware range fit wins, and a type no registration
// covers gives a generic unit that keeps the type code.
#pragma once

#include <functional>
#include <string>

#include "kel_common/Kel_TObjectManager.h"
#include "installation/entity/TZarnUnit.h"

class TKeshWorkSpace;

// Firmware bounds of a registration that covers every version.
inline constexpr const char* LowestFirmware = "0";
inline constexpr const char* HighestFirmware = "9";

// A unit whose type no registration covers.
class TZarnUnitGeneric : public TZarnUnit {
  KEL_CLASS(TZarnUnitGeneric, TZarnUnit)
 public:
  using inherited::inherited;
  // "<Unused>", whatever its applications.
  std::string GetApplicationName() override;

 protected:
  void Initialise() override;
};

// Makes a unit of one model class in a workspace.
using TZarnUnitMaker = std::function<TZarnUnit*(TKeshWorkSpace* workSpace)>;

class TUnitTypeRegistration : public TBASEObject {
  KEL_CLASS(TUnitTypeRegistration, TBASEObject)
 public:
  std::string TypeName;  // upper case
  TClass UnitClass = nullptr;
  std::string MinFirmware;
  std::string MaxFirmware;
  TZarnUnitMaker Maker;

  // Both bounds belong to the range; parts compared as whole numbers.
  bool HoldsFirmware(const std::string& firmware) const;
};

class TUnitTypeFactory : public TTypedObjectManager<TUnitTypeRegistration> {
  KEL_CLASS(TUnitTypeFactory, TTypedObjectManager<TUnitTypeRegistration>)
 public:
  // Where units are made: the global gateway workspace, once it exists. Not owned.
  TKeshWorkSpace* WorkSpace = nullptr;

  // Appended with the upper-cased type name; no check for duplicates or overlaps.
  void RegisterUnitType(const std::string& typeName, TClass unitClass, TZarnUnitMaker maker,
                        const std::string& minFirmware, const std::string& maxFirmware);
  template <class T>
  void RegisterUnitType(const std::string& typeName, const std::string& minFirmware,
                        const std::string& maxFirmware) {
    RegisterUnitType(
        typeName, T::StaticClass(),
        [](TKeshWorkSpace* workSpace) -> TZarnUnit* { return New<T>(workSpace); }, minFirmware,
        maxFirmware);
  }
  // Asserts a workspace. The first fitting registration's class, else a generic unit with the
  // upper-cased type; the caller owns the object until it adds it to a collection.
  TZarnUnit* CreateUnit(const std::string& typeName, const std::string& firmware);
  // Made in the given workspace rather than the factory's.
  TZarnUnit* CreateUnitIn(TKeshWorkSpace* workSpace, const std::string& typeName,
                          const std::string& firmware);
};

// The process-wide factory (nullptr before the first registering module starts).
TUnitTypeFactory* UnitTypeFactory();
// Every registering module calls it first.
void EnsureUnitTypeFactory();
void FinaliseUnitTypeFactory();
