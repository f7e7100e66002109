// The computer interface models: which class the unit-type factory builds for each code and
// firmware, what each class allows of the clock and burden options, the burden rule of the
// unit dialog, and the catalogue's start and end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UnitModelTest.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/units/ZarnUnits.h"
#include "installation/units/interface/TComputerInterfaceUnit.h"
#include "qaldo/QaldoUnitCodes.h"
#include "qaldo/TQaldoWorkSpace.h"

namespace {

// The application made in SetUp gives the tests something with a name to assign, so that a model
// that shows the name can be told from one that answers with a fixed text.
class ComputerInterfaceUnitTest : public ztest::UnitModelTest {
 protected:
  void SetUp() override {
    // The base set-up must run first, because the next line already uses Network.
    UnitModelTest::SetUp();
    Lighting = Network->Applications->CreateApplication();
    Lighting->SetAddress(56);
    Lighting->TagName->SetAsString("Lighting");
  }
  // A unit of another class is reported here with its code and firmware, but null is still
  // returned. EXPECT does not stop the test, so a caller that wants to stop has to assert for
  // itself.
  TComputerInterfaceUnit* MakeInterface(const std::string& code, const std::string& firmware) {
    auto* unit = dynamic_cast<TComputerInterfaceUnit*>(Make(code, firmware));
    EXPECT_NE(unit, nullptr) << code << " " << firmware;
    return unit;
  }

  // A plain pointer to an application created through the network's list; the fixture does not
  // delete it.
  TZarnApplication* Lighting = nullptr;
};

// One of each model class, with the code and firmware that build it.
struct TModel {
  const char* Code;
  const char* Firmware;
  const char* ClassName;
};
const TModel InterfaceModels[] = {
    {UnitCodes::PcUsb, "2.0", "TComputerInterfaceUnit2"},
    {UnitCodes::PcUsb, "3.1", "TComputerInterfaceUnit3"},
    {UnitCodes::TelephoneInterface, "4.2", "TComputerInterfaceUnit4"},
    {UnitCodes::PcDali, "1.0", "TComputerInterfaceUnit4Dali"},
    {UnitCodes::PcCompact, "4.0", "TComputerInterfaceUnit4NoBurden"},
    {UnitCodes::PcTouchPanel, "1.0", "TComputerInterfaceUnit4NoStatus"},
    {UnitCodes::PcClockMaster, "1.0", "TComputerInterfaceUnitFixedClock"},
};

TEST_F(ComputerInterfaceUnitTest, TheFactoryTriesTheRegistrationsInTheirOrder) {
  // A row stands for one registration per code, all with the same class and firmware range. The
  // first row therefore expands to four entries, and the whole table to 25.
  struct TRow {
    std::vector<const char*> Codes;
    const char* ClassName;
    const char* Lowest;
    const char* Highest;
  };
  using namespace UnitCodes;
  // The sequence of rows, and of codes within a row, is part of what is checked. PcCompact has two
  // neighbouring ranges that meet between 4.4.00 and 4.4.01.
  const TRow rows[] = {
      {{PcSerial, PcSerialIsolated, PcUsb, PcEthernet}, "TComputerInterfaceUnit2", "0", "2.9"},
      {{PcSerial, PcSerialIsolated, PcUsb, PcEthernet}, "TComputerInterfaceUnit3", "3", "9"},
      {{PcSerial4, PcUsb4, TelephoneInterface, PcBuildingManagement, PcAudioVisual, PcClimate},
       "TComputerInterfaceUnit4",
       "0",
       "9"},
      {{PcTouchPanel}, "TComputerInterfaceUnit4NoStatus", "0", "9"},
      {{PcEthernet4, PcWebServer}, "TComputerInterfaceUnit4", "0", "9"},
      {{PcCompact}, "TComputerInterfaceUnit4NoBurden", "0", "4.4.00"},
      {{PcCompact}, "TComputerInterfaceUnit4", "4.4.01", "9"},
      {{PcClockMaster}, "TComputerInterfaceUnitFixedClock", "0", "9"},
      {{PcDali}, "TComputerInterfaceUnit4Dali", "0", "9"},
      // The families built on the fourth generation follow.
      {{DaliGateway}, "TDaliGatewayUnit", "0", "9"},
      {{DaliGatewayPlus}, "TDaliGatewayUnitWithRestore", "0", "9"},
      {{AudioAmplifier}, "TAudioAmplifierUnitModel1", "0", "9"},
      {{AudioAmplifierPlus}, "TAudioAmplifierUnitModel2", "0", "9"},
  };
  std::vector<std::string> expected, registered;
  for (const TRow& row : rows)
    for (const char* code : row.Codes)
      expected.push_back(std::string(code) + " " + row.ClassName + " " + row.Lowest + ".." +
                         row.Highest);
  // Registrations of unrelated units are skipped. The filter takes descendants too, which is why
  // the gateway and amplifier classes have rows of their own above.
  for (TUnitTypeRegistration* r : *UnitTypeFactory())
    if (r->UnitClass->InheritsFrom(TComputerInterfaceUnit::StaticClass()))
      registered.push_back(r->TypeName + " " + r->UnitClass->ClassName() + " " + r->MinFirmware +
                           ".." + r->MaxFirmware);
  // Comparing the joined strings as vectors catches a missing, extra, repeated or moved
  // registration, and a changed class or limit.
  EXPECT_EQ(registered, expected);

  // Versions compare part by part: 2.10 lies between the first generation's two ranges.
  const struct {
    // The cases sit on the limits of the ranges to show that both ends belong to them: 0 and 9 for
    // the telephone interface, 2.9 and 3.0 for the serial one. In 2.10 the second part is 10,
    // above the 9 of 2.9, while the first is still below 3, so neither range takes it and the
    // generic unit is built.
    std::string Code, Firmware, ClassName;
  } cases[] = {
      {PcSerial, "2.9", "TComputerInterfaceUnit2"},
      {PcSerial, "3.0", "TComputerInterfaceUnit3"},
      {PcSerial, "2.10", "TZarnUnitGeneric"},
      {PcCompact, "4.4.00", "TComputerInterfaceUnit4NoBurden"},
      {PcCompact, "4.4.01", "TComputerInterfaceUnit4"},
      {TelephoneInterface, "0", "TComputerInterfaceUnit4"},
      {TelephoneInterface, "9", "TComputerInterfaceUnit4"},
      {"pc_tel", "5.13.2", "TComputerInterfaceUnit4"},
  };
  for (const auto& c : cases) {
    TZarnUnit* unit = Make(c.Code, c.Firmware);
    EXPECT_EQ(unit->ClassName(), c.ClassName) << c.Code << " " << c.Firmware;
  }
  // Counted from zero this is the third case, PcSerial at 2.10: a unit that fell back to the
  // generic class still keeps the code it was made with.
  EXPECT_EQ(Network->Units->UnitAt(2)->GetUnitType(), PcSerial);
}

TEST_F(ComputerInterfaceUnitTest, EachModelSaysWhichOptionsItHas) {
  const struct {
    const char* ClassName;
    // The flags are independent of one another. TComputerInterfaceUnit4NoBurden accepts the burden
    // at any address yet does not show the option, while TComputerInterfaceUnit3 shows it without
    // accepting it everywhere.
    bool BurdenAnywhere, ShowsBurden, ShowsClock, ClockEditable, Dali, ShowsStatus;
    const char* ApplicationName;
  } rows[] = {
      {"TComputerInterfaceUnit2", false, false, false, false, false, true, "<Unused>"},
      {"TComputerInterfaceUnit3", false, true, true, true, false, true, "<Unused>"},
      {"TComputerInterfaceUnit4", true, true, true, true, false, true, "<Unused>"},
      {"TComputerInterfaceUnit4Dali", true, true, true, true, true, true, "Lighting"},
      {"TComputerInterfaceUnit4NoBurden", true, false, true, true, false, true, "<Unused>"},
      {"TComputerInterfaceUnit4NoStatus", true, true, true, true, false, false, "<Unused>"},
      {"TComputerInterfaceUnitFixedClock", false, false, true, false, false, true, "<Unused>"},
  };
  // Both tables are walked with one index, so a difference in length has to stop the test before
  // the loop.
  ASSERT_EQ(std::size(rows), std::size(InterfaceModels));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(row.ClassName);
    TComputerInterfaceUnit* unit =
        MakeInterface(InterfaceModels[i].Code, InterfaceModels[i].Firmware);
    ASSERT_NE(unit, nullptr);
    // This also guards the pairing of the two tables: entries in a different order fail here by
    // name.
    EXPECT_EQ(unit->ClassName(), row.ClassName);
    EXPECT_EQ(unit->BurdenAtAnyAddress(), row.BurdenAnywhere);
    EXPECT_EQ(unit->ShowsBurdenOption(), row.ShowsBurden);
    EXPECT_EQ(unit->ShowsClockOption(), row.ShowsClock);
    EXPECT_EQ(unit->ClockOptionEditable(), row.ClockEditable);
    EXPECT_EQ(unit->IsDaliInterface(), row.Dali);
    EXPECT_EQ(unit->ShowsUnitStatus(), row.ShowsStatus);
    // Both applications are set: only the DALI interface names one.
    unit->SetApplication(Lighting);
    unit->SetApplication2(Lighting);
    EXPECT_EQ(unit->GetApplicationName(), row.ApplicationName);
    // The second application reads as unused in all seven models, the DALI interface included,
    // although it has just been set.
    EXPECT_EQ(unit->GetApplication2Name(), "<Unused>");
  }
  // A new unit with no application set gives an empty name here, not the "<Unused>" text of the
  // other models.
  TComputerInterfaceUnit* dali = MakeInterface(UnitCodes::PcDali, "1.0");
  EXPECT_EQ(dali->GetApplicationName(), "");
}

// The relation is asked from the side of the DALI interface. Its own code is among the refused
// ones, so two PcDali units do not count as the same model.
TEST_F(ComputerInterfaceUnitTest, TheDaliInterfaceIsTheSameModelAsTheDaliGatewaysOnly) {
  TComputerInterfaceUnit* dali = MakeInterface(UnitCodes::PcDali, "1.0");
  const struct {
    std::string Code;
    bool Same;
  } cases[] = {
      {UnitCodes::DaliGateway, true}, {UnitCodes::DaliGatewayPlus, true}, {"dali_gw_plus", true},
      {UnitCodes::PcDali, false},     {UnitCodes::PcUsb4, false},         {"DIM4", false},
  };
  for (const auto& c : cases) {
    TZarnUnit* other = Make(c.Code, "1.0");
    // The type is set explicitly so that the comparison sees the code of the row, whichever class
    // Make built for it.
    other->SetUnitType(c.Code);
    EXPECT_EQ(dali->IsSameModelAs(other), c.Same) << c.Code;
  }
  // A null unit is accepted as an argument and matches nothing.
  EXPECT_FALSE(dali->IsSameModelAs(nullptr));
}

TEST_F(ComputerInterfaceUnitTest, TheBurdenMayBeChosenOnlyWithTheClockAndWhereTheModelAllowsIt) {
  const struct {
    const char* Code;
    const char* Firmware;
    int32_t Address;
    bool Clock;
    // The expected answer of UpdateBurdenOption. With the clock on, the third-generation model is
    // refused at address 2 and allowed at 1, whereas the fourth-generation rows are allowed at 2,
    // 37 and 255.
    bool Allowed;
  } rows[] = {
      {UnitCodes::PcSerial, "3.0", 2, true, false},
      {UnitCodes::PcSerial, "3.0", 1, true, true},
      {UnitCodes::TelephoneInterface, "4.2", 2, true, true},
      {UnitCodes::TelephoneInterface, "4.2", 255, true, true},
      {UnitCodes::PcCompact, "4.4.01", 37, true, true},
  };
  for (const auto& row : rows) {
    TComputerInterfaceUnit* unit = MakeInterface(row.Code, row.Firmware);
    unit->SetUnitAddress(row.Address);
    unit->SetClockGenEnable(row.Clock);
    // The burden is switched on beforehand, so that a refusal has something to clear.
    unit->SetBurden(true);
    SCOPED_TRACE(unit->ClassName() + " at " + std::to_string(row.Address));
    // The call both answers and acts: where the burden is not allowed it also resets the option,
    // which the next line reads. The two checks must stay in this order.
    EXPECT_EQ(unit->UpdateBurdenOption(), row.Allowed);
    EXPECT_EQ(unit->GetBurden(), row.Allowed);
  }
  // Without clock generation the burden goes, in every model and at address 1 too.
  for (const TModel& model : InterfaceModels) {
    TComputerInterfaceUnit* unit = MakeInterface(model.Code, model.Firmware);
    // Address 1 is where TComputerInterfaceUnit3 was allowed the burden above, so for that model
    // the missing clock alone explains the refusal.
    unit->SetUnitAddress(1);
    unit->SetClockGenEnable(false);
    unit->SetBurden(true);
    EXPECT_FALSE(unit->UpdateBurdenOption()) << model.ClassName;
    EXPECT_FALSE(unit->GetBurden()) << model.ClassName;
  }
}

TEST_F(ComputerInterfaceUnitTest, TheCatalogueEndTakesOutWhatItsStartRegistered) {
  // The checks that follow use EXPECT, so a failed one does not end the test before
  // InitialiseZarnUnits puts the registrations back.
  FinaliseZarnUnits();
  // With its registration gone the code is still accepted, and the factory falls back to the
  // generic unit.
  EXPECT_EQ(Make(UnitCodes::TelephoneInterface, "4.2")->ClassName(), "TZarnUnitGeneric");
  // The agent factory is asked by class, which still exists after the catalogue's end. Null
  // therefore shows that the agent's registration was removed too.
  TOwned<TKeshAgent> agent(
      QaldoAgentFactory()->CreateAgentFor(TComputerInterfaceUnit4::StaticClass()));
  EXPECT_EQ(agent, nullptr);
  // Started again, the catalogue registers each type once.
  InitialiseZarnUnits();
  EXPECT_EQ(Make(UnitCodes::TelephoneInterface, "4.2")->ClassName(), "TComputerInterfaceUnit4");
  // The comparison adds 1 for a match and 0 otherwise. A start that added to leftovers of the
  // first one would give 2 here.
  int registrations = 0;
  for (TUnitTypeRegistration* registration : *UnitTypeFactory())
    registrations += registration->TypeName == UnitCodes::TelephoneInterface;
  EXPECT_EQ(registrations, 1);
}

}  // namespace
