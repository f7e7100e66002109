// The measurement input unit's model: four ports of eight elements, the hysteresis range,
// the element's group that follows its application by number, and the measurement units with
// the codes the unit's parameters carry for them.
#include <gtest/gtest.h>

#include "InputBusFixture.h"
#include "installation/units/measurement/TMeasurementInputUnit.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshObject.h"
#include "qaldo/QaldoUnitCodes.h"

using namespace ztest;

namespace {

// Fixture for the model alone: units are added to the in-memory bus and changed through their
// setters, with no agent reading or writing parameters. Tests about groups call ClearRequests just
// before the step they examine, so that GroupSaveLog then lists only the groups which that step
// saved.
class MeasurementUnitTest : public InputBusTest {
 protected:
  // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value. A
  // failed cast is reported here and null is returned, so a caller that wants to stop has to
  // assert for itself.
  TMeasurementInputUnit* AddMeasurementUnit() {
    auto* unit = dynamic_cast<TMeasurementInputUnit*>(AddUnit(UnitCodes::MeasurementInput4, "1.0"));
    EXPECT_NE(unit, nullptr);
    return unit;
  }
};

// Walks the whole tree of a unit that nobody has filled in. Numbers start at 0, texts empty and
// references null.
TEST_F(MeasurementUnitTest, ANewUnitHasFourEmptyPortsOfEightEmptyElements) {
  TMeasurementInputUnit* unit = AddMeasurementUnit();
  ASSERT_NE(unit, nullptr);
  EXPECT_TRUE(unit->OffersChangesOnly);
  EXPECT_EQ(unit->GetTriggerGroup(), nullptr);
  EXPECT_EQ(unit->GetBroadcastMinimumInterval(), 0);
  EXPECT_FALSE(unit->GetClockEnabled());
  // Fatal, because the loop and the calls after it index the ports.
  ASSERT_EQ(unit->MevraPorts->GetCount(), TMeasurementInputUnit::PortCount);
  for (int p = 0; p < unit->MevraPorts->GetCount(); ++p) {
    SCOPED_TRACE(p);
    TMeasurementInputPort* port = unit->Port(p);
    // Port and element each know their owner; the same links are checked again after a load from
    // XML.
    EXPECT_EQ(port->Unit, unit);
    EXPECT_EQ(port->GetScaleFactorA(), 0);
    EXPECT_EQ(port->GetHysteresis(), 0);
    EXPECT_EQ(port->GetUnits(), 0);
    EXPECT_EQ(port->GetNetwork(), nullptr);
    EXPECT_FALSE(port->DirectLevel->GetValue());
    EXPECT_EQ(port->GetLibraryArray(), "");
    ASSERT_EQ(port->MevraPortElements->GetCount(), TMeasurementInputPort::ElementCount);
    for (int e = 0; e < port->MevraPortElements->GetCount(); ++e) {
      TMeasurementInputPortElement* element = port->Element(e);
      EXPECT_EQ(element->Port, port);
      EXPECT_EQ(element->GetThreshold(), 0);
      EXPECT_EQ(element->GetApplication(), nullptr);
      EXPECT_EQ(element->GetGroup(), nullptr);
      EXPECT_EQ(element->GetActionSelector(), nullptr);
    }
  }
  // Topping up never adds beyond the counts.
  unit->EnsurePorts();
  // Both calls find their lists full already, so the counts must stay at four and eight.
  unit->Port(0)->EnsureElements();
  EXPECT_EQ(unit->MevraPorts->GetCount(), TMeasurementInputUnit::PortCount);
  EXPECT_EQ(unit->Port(0)->MevraPortElements->GetCount(), TMeasurementInputPort::ElementCount);
  // Other units offer no changes-only save.
  auto* generic = New<TZarnUnit>(Ws.get());
  EXPECT_FALSE(generic->OffersChangesOnly);
  // This unit was made directly and not added through the fixture's AddUnit, so the test frees it.
  FreeObject(generic);
}

TEST_F(MeasurementUnitTest, HysteresisOutsideZeroToAHundredPercentIsRefused) {
  TMeasurementInputPort* port = AddMeasurementUnit()->Port(0);
  // Both ends of the range are accepted, and the nearest refused values lie just outside them. 255
  // is refused although it is the byte that stands for 100 percent in the unit's parameter: the
  // model holds percent, not the encoded byte.
  struct {
    double percent;
    bool accepted;
  } cases[] = {{0, true}, {100, true}, {42.5, true}, {-0.1, false}, {100.01, false}, {255, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    // Starts each case from a known value, so that a refused one can be seen to leave the 50 in
    // place.
    port->SetHysteresis(50);
    if (c.accepted) {
      port->SetHysteresis(c.percent);
      EXPECT_EQ(port->GetHysteresis(), c.percent);
    } else {
      EXPECT_THROW(port->SetHysteresis(c.percent), EKeshAttributeValidationException);
      EXPECT_EQ(port->GetHysteresis(), 50);
    }
  }
}

// Takes one element through the cases in turn: no group before, a group whose number is carried
// over, and no application at all. Each step builds on the state the one before left.
TEST_F(MeasurementUnitTest, AnElementsGroupFollowsItsApplicationByNumber) {
  TMeasurementInputUnit* unit = AddMeasurementUnit();
  TMeasurementInputPortElement* element = unit->Port(2)->Element(5);
  element->SetApplication(Lighting);
  // Without a group before, group 255 of the application.
  ASSERT_NE(element->GetGroup(), nullptr);
  EXPECT_EQ(element->GetGroup()->GetApplication(), Lighting);
  EXPECT_EQ(element->GetGroup()->GetAddress(), 255);
  // The second argument asks for the group to be made if it is not there. This happens before the
  // log is cleared, so group 9 of the lighting application does not appear in it.
  element->SetGroup(Lighting->Groups->GetGroupByNumber(9, true));
  ClearRequests();
  // Trigger control has no group 9: it is made there.
  element->SetApplication(TriggerControl);
  ASSERT_NE(element->GetGroup(), nullptr);
  EXPECT_EQ(element->GetGroup()->GetApplication(), TriggerControl);
  EXPECT_EQ(element->GetGroup()->GetAddress(), 9);
  // One save and no more, logged as application and group number: 202 is trigger control.
  EXPECT_EQ(GroupSaveLog, std::vector<std::string>{"202/9"});
  // Another element is left alone.
  EXPECT_EQ(unit->Port(2)->Element(4)->GetGroup(), nullptr);
  // A group cannot stay without its application, so clearing the one clears the other.
  element->SetApplication(nullptr);
  EXPECT_EQ(element->GetGroup(), nullptr);
}

// Makes the same change as the test before, from group 9 to trigger control, but between
// BeginUpdate and EndUpdate. Filling in a unit sets application and group separately, and a group
// made in between would be saved to the project for nothing.
TEST_F(MeasurementUnitTest, WhileTheUnitIsFilledInItsUpdateAnApplicationMakesNoGroup) {
  TMeasurementInputUnit* unit = AddMeasurementUnit();
  TMeasurementInputPortElement* element = unit->Port(0)->Element(0);
  element->SetGroup(Lighting->Groups->GetGroupByNumber(9, true));
  ClearRequests();
  unit->BeginUpdate();
  element->SetApplication(TriggerControl);
  unit->EndUpdate();
  // Checked after EndUpdate, so the group is not made late either.
  EXPECT_TRUE(GroupSaveLog.empty());
  // Looked up with false, since a lookup with true would make the very group whose absence is
  // tested.
  EXPECT_EQ(TriggerControl->Groups->GetGroupByNumber(9, false), nullptr);
}

// Sets values on the last port and the last element only, so they come back in place only if the
// ones before them keep their positions.
TEST_F(MeasurementUnitTest, AUnitReadFromItsXMLHasItsPortsAndElementsAndMakesNoGroup) {
  TMeasurementInputUnit* unit = AddMeasurementUnit();
  unit->Port(3)->SetHysteresis(12.5);
  unit->Port(3)->SetLibraryArray("1 2 3");
  TMeasurementInputPortElement* element = unit->Port(3)->Element(7);
  // An application without a group: reading it must not make group 255 for it.
  unit->BeginUpdate();
  element->SetApplication(TriggerControl);
  unit->EndUpdate();
  element->SetThreshold(800);
  // The XML must hold an application without a group, or the copy would not meet the case at all.
  ASSERT_EQ(element->GetGroup(), nullptr);
  const std::string xml = GetXMLText(unit);
  ClearRequests();
  // The copy has its four ports before it is loaded. Loading must fill or replace them, not add
  // four more.
  TMeasurementInputUnit* copy = AddMeasurementUnit();
  copy->LoadFromXMLText(xml);
  ASSERT_EQ(copy->MevraPorts->GetCount(), TMeasurementInputUnit::PortCount);
  TMeasurementInputPort* port = copy->Port(3);
  // The owners must be the copy and its own port, not the unit the XML was taken from.
  EXPECT_EQ(port->Unit, copy);
  EXPECT_EQ(port->GetHysteresis(), 12.5);
  EXPECT_EQ(port->GetLibraryArray(), "1 2 3");
  ASSERT_EQ(port->MevraPortElements->GetCount(), TMeasurementInputPort::ElementCount);
  EXPECT_EQ(port->Element(7)->Port, port);
  EXPECT_EQ(port->Element(7)->GetThreshold(), 800);
  EXPECT_EQ(port->Element(7)->GetApplication(), TriggerControl);
  EXPECT_EQ(port->Element(7)->GetGroup(), nullptr);
  EXPECT_TRUE(GroupSaveLog.empty());
  EXPECT_EQ(TriggerControl->Groups->GetGroupByNumber(255, false), nullptr);
}

TEST(MeasurementUnitKindTest, TextsAndCodesOfTheMeasurementUnits) {
  // The values come from the shared repository through the type's info, so no bus or unit is
  // needed.
  TEnumeratedValues* values =
      EnumeratedControllerRepository()->ValuesFor(&TMeasurementUnitKindInfo);
  // Ordinals run from 0 to 41, one more than the last row below.
  ASSERT_EQ(values->GetCount(), 42);
  // The degree sign is two bytes in UTF-8. The literal is split before the C because C is a
  // hexadecimal digit and would otherwise be taken into the escape.
  EXPECT_EQ(values->GetItem(0)->DisplayText,
            "\xC2\xB0"
            "C");
  // In these rows ordinal and code are equal up to 39. The last two part: ordinal 40 has code 254
  // and ordinal 41 has 255, so an ordinal must not be sent as a code.
  struct {
    int32_t ordinal;
    const char* identifier;
    const char* text;
    int32_t code;
  } cases[] = {{1, "utgAmps", "Amps", 1},
               {4, "utgZeroFalse", "False=0 Else True", 4},
               {10, "utgKgPerCubicMtr", "Kg/m3", 10},
               {20, "utgMetresPerSecSq", "Metres/Sec2", 20},
               {27, "utgDecibels", "Decibels", 27},
               {39, "utgWebers", "Webers", 39},
               {40, "utgNONE", "NO UNITS", 254},
               {41, "utgCUSTOM", "CUSTOM", 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier);
    EXPECT_EQ(TMeasurementUnitKindInfo.IdentifierOf(c.ordinal), c.identifier);
    EXPECT_EQ(values->GetItem(c.ordinal)->DisplayText, c.text);
    // Both directions are checked, so a row fails if the two conversions disagree.
    EXPECT_EQ(MeasurementUnitKindToCode(c.ordinal), c.code);
    EXPECT_EQ(MeasurementUnitCodeToKind(c.code), c.ordinal);
  }
  // Codes that stand for nothing read as no units; ordinals outside the type write as it.
  for (int32_t code : {40, 100, 253, 256, -1})
    EXPECT_EQ(MeasurementUnitCodeToKind(code), utgNONE) << code;
  // 42 is the first ordinal past the type; 254 is the code for no units.
  for (int32_t ordinal : {42, 200, -1})
    EXPECT_EQ(MeasurementUnitKindToCode(ordinal), 254) << ordinal;
}

}  // namespace
