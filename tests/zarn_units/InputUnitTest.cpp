// The learn and input unit bases: the learn flags that imply each other, and the area group
// that keeps its number when the unit moves to another application, made there when missing,
// but never while the unit is read.
#include <gtest/gtest.h>

#include "InputBusFixture.h"
#include "installation/units/input/TZarnInputUnit.h"
#include "keshxml/Kel_TKeshCachedObject.h"
#include "keshxml/Kel_TKeshStudio.h"

using namespace ztest;

namespace {

const char* const InputCode = "INPUTTEST";

class InputUnitTest : public InputBusTest {
 protected:
  void SetUp() override {
    InputBusTest::SetUp();
    RegisterModel<TZarnInputUnit>(InputCode);
  }
  TZarnInputUnit* AddInputUnit() {
    auto* unit = dynamic_cast<TZarnInputUnit*>(AddUnit(InputCode, "1.0"));
    EXPECT_NE(unit, nullptr);
    return unit;
  }
  // A unit on the lighting application with its group 12 as area group.
  TZarnInputUnit* AddLightingUnit() {
    TZarnInputUnit* unit = AddInputUnit();
    unit->SetApplication(Lighting);
    unit->SetAreaGroup(Lighting->Groups->GetGroupByNumber(12, true));
    ClearRequests();
    return unit;
  }
};

TEST_F(InputUnitTest, LearningAnyApplicationImpliesLearnModeWhicheverChanges) {
  struct {
    const char* step;
    bool learnMode, anyApplication;  // before
    bool setAny;                     // else LearnMode is set
    bool value;
    bool expectMode, expectAny;
  } cases[] = {
      {"any on without learn mode", false, false, true, true, true, true},
      {"learn mode off while any is on", true, true, false, false, false, false},
      {"learn mode off while any is off", true, false, false, false, false, false},
      {"any off leaves learn mode", true, true, true, false, true, false},
      {"learn mode on leaves any off", false, false, false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    TZarnInputUnit* unit = AddInputUnit();
    unit->SetLearnMode(c.learnMode);
    unit->SetLearnAnyApplication(c.anyApplication);
    ASSERT_EQ(unit->GetLearnMode(), c.learnMode);
    if (c.setAny)
      unit->SetLearnAnyApplication(c.value);
    else
      unit->SetLearnMode(c.value);
    EXPECT_EQ(unit->GetLearnMode(), c.expectMode);
    EXPECT_EQ(unit->GetLearnAnyApplication(), c.expectAny);
  }
  EXPECT_FALSE(AddInputUnit()->SupportsLearn());
}

TEST_F(InputUnitTest, TheAreaGroupKeepsItsNumberInTheNewApplication) {
  TZarnInputUnit* unit = AddLightingUnit();
  // Trigger control has no group 12: it is made and saved there.
  unit->SetApplication(TriggerControl);
  ASSERT_NE(unit->GetAreaGroup(), nullptr);
  EXPECT_EQ(unit->GetAreaGroup()->GetApplication(), TriggerControl);
  EXPECT_EQ(unit->GetAreaGroup()->GetAddress(), 12);
  EXPECT_EQ(GroupSaveLog, std::vector<std::string>{"202/12"});
  // Back on lighting, the group that is there is taken.
  ClearRequests();
  unit->SetApplication(Lighting);
  EXPECT_EQ(unit->GetAreaGroup(), Lighting->Groups->GetGroupByNumber(12, false));
  EXPECT_TRUE(GroupSaveLog.empty());
  // Without an application nothing is bound.
  unit->SetApplication(nullptr);
  EXPECT_EQ(unit->GetAreaGroup(), Lighting->Groups->GetGroupByNumber(12, false));
}

TEST_F(InputUnitTest, AUnitWithoutAreaGroupLandsOnTheUnusedGroup) {
  TZarnInputUnit* unit = AddInputUnit();
  unit->SetApplication(EnableControl);
  ASSERT_NE(unit->GetAreaGroup(), nullptr);
  EXPECT_EQ(unit->GetAreaGroup()->GetApplication(), EnableControl);
  EXPECT_EQ(unit->GetAreaGroup()->GetAddress(), 255);
  EXPECT_EQ(GroupSaveLog, std::vector<std::string>{"203/255"});
}

// An agent's read copies the unit's parameters inside the unit's update and sets the area
// group itself: the application it reports first must not make groups in the project.
TEST_F(InputUnitTest, NoGroupIsMadeWhileAReadFillsTheUnit) {
  TZarnInputUnit* unit = AddLightingUnit();
  TZarnGroup* area = unit->GetAreaGroup();
  unit->BeginUpdate();
  unit->SetApplication(TriggerControl);
  EXPECT_EQ(unit->GetAreaGroup(), area);
  unit->EndUpdate();
  EXPECT_EQ(unit->GetAreaGroup(), area);
  EXPECT_TRUE(GroupSaveLog.empty());
  EXPECT_EQ(TriggerControl->Groups->GetCount(), 0);
}

// Read from a saved project (a load placeholder) or rebuilt as its model class from a plain
// unit, the unit takes its application and area group as they were saved.
TEST_F(InputUnitTest, AUnitBuiltFromXmlKeepsItsSavedGroups) {
  TZarnGroup* saved = Lighting->Groups->GetGroupByNumber(12, true);
  ClearRequests();
  for (bool withArea : {true, false}) {
    SCOPED_TRACE(withArea ? "with area group" : "without area group");
    auto* placeholder = New<TKeshCachedObject>(Ws.get(), Network->GetSessionID(), "TZarnInputUnit",
                                               "Units", withArea ? "60" : "61");
    placeholder->AddAttributeText("UNITTYPE", InputCode);
    placeholder->AddAttributeText("FIRMWAREVERSION", "1.0");
    placeholder->AddAttributeText("ApplicationObject", ObjectPathOf(Lighting));
    if (withArea) placeholder->AddAttributeText("AreaGroup", ObjectPathOf(saved));
    Network->Units->AddDeferred(Ws.get(), placeholder->GetSessionID());
    auto* unit =
        dynamic_cast<TZarnInputUnit*>(Network->Units->UnitAt(Network->Units->GetCount() - 1));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetApplication(), Lighting);
    EXPECT_EQ(unit->GetAreaGroup(), withArea ? saved : nullptr);
  }

  TZarnUnit* plain = Network->Units->CreateUnit();
  plain->SetUnitType(InputCode);
  plain->SetFirmwareVersion("1.0");
  plain->SetApplication(TriggerControl);
  const int index = Network->Units->IndexOf(plain);
  ASSERT_TRUE(Network->Units->RebuildUnitAt(index, true));
  auto* rebuilt = dynamic_cast<TZarnInputUnit*>(Network->Units->UnitAt(index));
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->GetApplication(), TriggerControl);
  EXPECT_EQ(rebuilt->GetAreaGroup(), nullptr);

  EXPECT_TRUE(GroupSaveLog.empty());
  EXPECT_EQ(Lighting->Groups->GetCount(), 1);
  EXPECT_EQ(TriggerControl->Groups->GetCount(), 0);
  // Built, it follows a change of application again.
  rebuilt->SetApplication(Lighting);
  EXPECT_EQ(rebuilt->GetAreaGroup(), Lighting->Groups->GetGroupByNumber(255, false));
}

}  // namespace
