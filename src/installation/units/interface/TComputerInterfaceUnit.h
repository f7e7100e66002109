// The computer interface units: what each generation and variant allows of the clock and
// burden options it shares with every unit, and the unit-type registrations that build them.
#pragma once

#include <string>

#include "installation/entity/TZarnUnit.h"

class TComputerInterfaceUnit : public TZarnUnit {
  KEL_CLASS(TComputerInterfaceUnit, TZarnUnit)
 public:
  using inherited::inherited;
  // "<Unused>": an interface is listed without applications.
  std::string GetApplicationName() override;
  std::string GetApplication2Name() override;
  // When false, only a unit at address 1 may put its burden on the bus.
  virtual bool BurdenAtAnyAddress() { return false; }
  virtual bool ShowsBurdenOption() { return true; }
  virtual bool ShowsClockOption() { return true; }
  virtual bool ClockOptionEditable() { return true; }
  virtual bool IsDaliInterface() { return false; }
  virtual bool ShowsUnitStatus() { return true; }

  // The burden rule of the unit dialog, run when it loads and whenever clock generation is
  // switched: the burden may be on only while the unit generates the clock and sits at
  // address 1 or may carry it anywhere. Otherwise the burden is switched off. True when the
  // burden may be chosen.
  bool UpdateBurdenOption();
};

// Second generation: neither option exists.
class TComputerInterfaceUnit2 : public TComputerInterfaceUnit {
  KEL_CLASS(TComputerInterfaceUnit2, TComputerInterfaceUnit)
 public:
  using inherited::inherited;
  bool ShowsBurdenOption() override { return false; }
  bool ShowsClockOption() override { return false; }
  bool ClockOptionEditable() override { return false; }
};

class TComputerInterfaceUnit3 : public TComputerInterfaceUnit {
  KEL_CLASS(TComputerInterfaceUnit3, TComputerInterfaceUnit)
 public:
  using inherited::inherited;
};

// Fourth generation, the telephone interface unit among them.
class TComputerInterfaceUnit4 : public TComputerInterfaceUnit {
  KEL_CLASS(TComputerInterfaceUnit4, TComputerInterfaceUnit)
 public:
  using inherited::inherited;
  bool BurdenAtAnyAddress() override { return true; }
};

// The DALI-capable interface: it works in its primary application and stands in for the
// DALI gateways when units are matched by model.
class TComputerInterfaceUnit4Dali : public TComputerInterfaceUnit4 {
  KEL_CLASS(TComputerInterfaceUnit4Dali, TComputerInterfaceUnit4)
 public:
  using inherited::inherited;
  bool IsDaliInterface() override { return true; }
  // The primary application's tag name; empty without one.
  std::string GetApplicationName() override;
  // True exactly for the two DALI gateway types.
  bool IsSameModelAs(TZarnUnit* unit) override;
};

class TComputerInterfaceUnit4NoBurden : public TComputerInterfaceUnit4 {
  KEL_CLASS(TComputerInterfaceUnit4NoBurden, TComputerInterfaceUnit4)
 public:
  using inherited::inherited;
  bool ShowsBurdenOption() override { return false; }
};

class TComputerInterfaceUnit4NoStatus : public TComputerInterfaceUnit4 {
  KEL_CLASS(TComputerInterfaceUnit4NoStatus, TComputerInterfaceUnit4)
 public:
  using inherited::inherited;
  bool ShowsUnitStatus() override { return false; }
};

// Always generates the clock (its agent reads it so) and has no burden.
class TComputerInterfaceUnitFixedClock : public TComputerInterfaceUnit {
  KEL_CLASS(TComputerInterfaceUnitFixedClock, TComputerInterfaceUnit)
 public:
  using inherited::inherited;
  bool ShowsBurdenOption() override { return false; }
  bool ClockOptionEditable() override { return false; }
};

// Module start: the computer interface types and their firmware ranges in the unit-type
// factory, made first when missing. The end takes them out again.
void InitialiseComputerInterfaceUnits();
void FinaliseComputerInterfaceUnits();
