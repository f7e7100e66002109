// The PIR, light-level and temperature sensors on the in-memory bus: their registrations and
// learn support, and their agents' copies (the PIR's first-key indicator and enable logic, the
// light-level indicator mode, the temperature thresholds as target and margin) and the light
// cell's conversion to lux.
#include <gtest/gtest.h>

#include <string>

#include "qaldo/QaldoExceptions.h"
#include "AgentCopy.h"
#include "InputBusFixture.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/units/input/TSensorQaldoAgents.h"
#include "qaldo/QaldoUnitCodes.h"

using namespace ztest;

namespace {

// Adds units by code and firmware for the agent tests. The default firmware 1.2.63 is the lowest
// version that the learn test expects to pass. Most tests then write the unit's parameters to a
// text map, or copy such a map in, without a live read.
class SensorAgentTest : public InputBusTest {
 protected:
  template <class T>
  T* Add(const std::string& code, const std::string& firmware = "1.2.63") {
    return AddModel<T>(code, firmware);
  }
  TZarnGroup* Group(int number) { return Lighting->Groups->GetGroupByNumber(number, true); }
};

TEST_F(SensorAgentTest, EachCodeMakesItsModelWithItsAgent) {
  // Several codes share one model, and both PIR models share one agent. The light-level and
  // temperature units are saved under the general element name "ZarnUnit", so the class name and
  // the element name have to be checked separately.
  const struct {
    const char* code;
    const char* model;
    const char* element;
    const char* agent;
  } rows[] = {{UnitCodes::PirSensor4A1, "TPirSensorUnit4A", "TPirSensorUnit4A",
               "TZarnPirSensorInputQaldoAgent"},
              {UnitCodes::PirSensor4A4, "TPirSensorUnit4A", "TPirSensorUnit4A",
               "TZarnPirSensorInputQaldoAgent"},
              {UnitCodes::PirSensor4B2, "TPirSensorUnit4B", "TPirSensorUnit4B",
               "TZarnPirSensorInputQaldoAgent"},
              {UnitCodes::LightLevelSensor1, "TLightLevelSensorUnit", "ZarnUnit",
               "TLightLevelSensorQaldoAgent"},
              {UnitCodes::LightLevelSensor2, "TLightLevelSensorUnit", "ZarnUnit",
               "TLightLevelSensorQaldoAgent"},
              {UnitCodes::TemperatureSensor, "TTemperatureSensorUnit", "ZarnUnit",
               "TTemperatureSensorQaldoAgent"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    TZarnUnit* unit = Add<TZarnUnit>(row.code);
    EXPECT_EQ(unit->ClassName(), row.model);
    EXPECT_EQ(unit->GetName(), row.element);
    EXPECT_EQ(UnitAgentOf(unit)->ClassName(), row.agent);
  }
  auto* pir = Add<TPirSensorUnit4A>(UnitCodes::PirSensor4A2);
  EXPECT_EQ(pir->Blocks->GetCount(), 4);
  EXPECT_EQ(pir->InputKeys->GetCount(), 4);
  EXPECT_EQ(pir->SubsetFamilyKey(), "PIRSENSOR");
  EXPECT_TRUE(pir->KeyAt(3)->GetMacroFunction()->PirSensorKey);
  // The two PIR classes count as the same model for this comparison, although their learn support
  // differs.
  EXPECT_TRUE(pir->IsSameModelAs(Add<TPirSensorUnit4B>(UnitCodes::PirSensor4B1)));
  EXPECT_FALSE(pir->IsSameModelAs(Add<TZarnUnit>(UnitCodes::TemperatureSensor)));
}

// Versions compare as text here: 1.10.0 is below 1.2.63.
TEST_F(SensorAgentTest, LearnNeedsFirmware1_2_63AsTextAndNeverOnTheSecondPirModel) {
  // The third character decides: in 1.10.0 it is '1', below the '2' of 1.2.63, while in 1.3 it is
  // '3', above it. Comparing the parts as numbers would turn the 1.10.0 rows around.
  const struct {
    const char* code;
    const char* firmware;
    bool learns;
  } rows[] = {
      {UnitCodes::PirSensor4A1, "1.2.63", true},   {UnitCodes::PirSensor4A1, "1.3", true},
      {UnitCodes::PirSensor4A1, "1.10.0", false},  {UnitCodes::PirSensor4B1, "1.3", false},
      {UnitCodes::LightLevelSensor1, "1.3", true}, {UnitCodes::TemperatureSensor, "1.10.0", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.code) + " " + row.firmware);
    EXPECT_EQ(Add<TZarnLearnUnit>(row.code, row.firmware)->SupportsLearn(), row.learns);
  }
}

// Covers both directions of the PIR agent's copy: from the model to parameter texts, then from
// texts that differ from the written ones back into the same unit.
TEST_F(SensorAgentTest, APirSensorWritesItsFirstKeysIndicatorAndItsEnableLogic) {
  auto* unit = Add<TPirSensorUnit4A>(UnitCodes::PirSensor4A1);
  TInputIndicator* first = unit->KeyAt(0)->GetIndicator();
  first->SetBlockNumber(3);
  first->SetLEDFunction(isAlwaysOn);
  // The third key gets settings of its own so that the written texts can show they are left out:
  // the places after the first stay 0.
  unit->KeyAt(2)->GetIndicator()->SetBlockNumber(4);
  unit->KeyAt(2)->GetIndicator()->SetLEDFunction(isIndicateStatus);
  unit->SetEnableGroup(Group(9));
  unit->SetEnableGroupOff(true);
  const TParameterTexts written = ParametersWritten(unit);
  // Block numbers count from 1 in the model and from 0 in the parameter, so block 3 is written as
  // 2.
  EXPECT_EQ(written.at("IndicatorBlockAssignment"), "2 0 0 0");
  EXPECT_EQ(written.at("IndicatorFunction"), "3 0 0 0");
  EXPECT_EQ(written.at("EnableGroupAddress"), "9");
  // The logic is inverted: 0 stands for acting when the enable group is off.
  EXPECT_EQ(written.at("EnableGroupLogic"), "0");
  // One word for each of the four keys.
  EXPECT_EQ(zarn_agent::SplitWords(written.at("JPCommand")).size(), 4u);

  // On reading, "0" alone means off; any other number tried here, 7 as well as 255, means on.
  const struct {
    const char* logic;
    bool off;
  } rows[] = {{"0", true}, {"7", false}, {"255", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.logic);
    CopyParametersIn(unit, {{"EnableGroupLogic", row.logic},
                            {"EnableGroupAddress", "12"},
                            {"IndicatorBlockAssignment", "1 3 3 3"},
                            {"IndicatorFunction", "2 1 1 1"}});
    EXPECT_EQ(unit->GetEnableGroupOff(), row.off);
    EXPECT_EQ(unit->GetEnableGroup(), Group(12));
    // The first word 1 becomes block 2, the same shift by one as in writing.
    EXPECT_EQ(unit->KeyAt(0)->GetIndicator()->BlockNumber, 2);
    EXPECT_EQ(unit->KeyAt(0)->GetIndicator()->GetLEDFunction(), isStatusAndTimer);
  }
  EXPECT_EQ(unit->KeyAt(2)->GetIndicator()->BlockNumber, 4);
}

TEST_F(SensorAgentTest, ThePirMovementKeysShareBlockTwo) {
  auto* unit = Add<TPirSensorUnit4A>(UnitCodes::PirSensor4A1);
  // Both keys are cleared first, so that block 2 is the one block they hold and they are certain
  // to share it.
  for (int key : {0, 1}) {
    unit->KeyAt(key)->ClearBlocks();
    unit->KeyAt(key)->AddBlockByNumber(2);
  }
  unit->KeyAt(0)->SetFunction(TKeyMacroFunctionType::kfPIRDayMove);
  unit->KeyAt(1)->SetFunction(TKeyMacroFunctionType::kfPIRNightMove);
  // PreferOwnBlock is worked out by UpdateBlockSharing from the keys' present functions, so the
  // tests call it after each change of function. Different functions on the shared block set the
  // flag on both keys.
  unit->UpdateBlockSharing();
  EXPECT_TRUE(unit->KeyAt(0)->PreferOwnBlock);
  EXPECT_TRUE(unit->KeyAt(1)->PreferOwnBlock);
  unit->KeyAt(1)->SetFunction(TKeyMacroFunctionType::kfPIRDayMove);
  unit->UpdateBlockSharing();
  // With equal functions the flags must go back to false: the update has to clear an earlier
  // result, not just set new ones.
  EXPECT_FALSE(unit->KeyAt(0)->PreferOwnBlock);
  EXPECT_FALSE(unit->KeyAt(1)->PreferOwnBlock);
}

TEST_F(SensorAgentTest, TheLightLevelIndicatorModeIsHeldAsItsCode) {
  auto* unit = Add<TLightLevelSensorUnit>(UnitCodes::LightLevelSensor1);
  // A light-level sensor without a group writes 255, not an empty text.
  EXPECT_EQ(ParametersWritten(unit).at("LevelGroupAddress"), "255");
  CopyParametersIn(
      unit, {{"LED", "0"}, {"TargetLUX", "120"}, {"Hystersis", "15"}, {"OnOffGroupAddress", "21"}});
  // Code 0 is read as the level mode but held as 1. Writing therefore gives "1" back, not the "0"
  // that was read.
  EXPECT_EQ(unit->GetIndicator(), lliLevel);
  EXPECT_EQ(unit->LED->GetValue(), 1);
  EXPECT_EQ(unit->GetOnOffGroup(), Group(21));
  TParameterTexts written = ParametersWritten(unit);
  EXPECT_EQ(written.at("LED"), "1");
  EXPECT_EQ(written.at("TargetLUX"), "120");
  EXPECT_EQ(written.at("Hystersis"), "15");
  EXPECT_EQ(written.at("IndicatorFunction"), "2");
  EXPECT_EQ(written.at("OnOffGroupAddress"), "21");

  unit->SetIndicator(lliEnable);
  EXPECT_EQ(ParametersWritten(unit).at("LED"), "3");
  // The exception is caught by hand because its exact text matters. ADD_FAILURE is reached only
  // when the copy did not throw.
  try {
    CopyParametersIn(unit, {{"LED", "4"}});
    ADD_FAILURE() << "the load went through";
  } catch (const EQaldoUnitParameterFormatError& e) {
    EXPECT_EQ(std::string(e.what()), "LED read as \"4\": the unit holds a number from 0 to 3");
  }
  // SetIndicator takes a mode, not the stored code. The code 3 is what lliEnable writes, yet 3 is
  // not a mode and is refused.
  EXPECT_THROW(unit->SetIndicator(3), Exception);
}

// An odd margin writes its extra degree below the target; reading it back gives target and
// margin again.
TEST_F(SensorAgentTest, TemperatureTargetAndMarginAreWrittenAsTwoThresholds) {
  // The high threshold is the target plus half the margin rounded down, and the low one is high
  // minus the margin. For 21 and 3 that gives 21 + 1 = 22 and 22 - 3 = 19; for -2 and 3 it gives
  // -1 and -4.
  const struct {
    int target, margin;
    const char* high;
    const char* low;
  } rows[] = {{21, 3, "22", "19"}, {21, 4, "23", "19"}, {-2, 3, "-1", "-4"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.margin);
    auto* unit = Add<TTemperatureSensorUnit>(UnitCodes::TemperatureSensor);
    unit->SetTargetTemperature(row.target);
    unit->SetMarginTemperature(row.margin);
    const TParameterTexts written = ParametersWritten(unit);
    EXPECT_EQ(written.at("TemperatureHigh"), row.high);
    EXPECT_EQ(written.at("TemperatureLow"), row.low);

    // A second unit does the reading, so the values cannot be left over from the setters above.
    // Margin is high minus low, 22 - 19 = 3, and target is high minus half of that, 22 - 1 = 21.
    auto* read = Add<TTemperatureSensorUnit>(UnitCodes::TemperatureSensor);
    CopyParametersIn(read, {{"TemperatureHigh", row.high}, {"TemperatureLow", row.low}});
    EXPECT_EQ(read->GetTargetTemperature(), row.target);
    EXPECT_EQ(read->GetMarginTemperature(), row.margin);
  }
  auto* unit = Add<TTemperatureSensorUnit>(UnitCodes::TemperatureSensor);
  EXPECT_EQ(ParametersWritten(unit).at("EnableGroupAddress"), "255");
  CopyParametersIn(unit, {{"IndicatorIndex", "2"},
                          {"OffsetMode", "0"},
                          {"OffsetGroupAddress", "30"},
                          {"TemperatureOffset", "3"},
                          {"ControlGroupAddress", "31"}});
  // Index and parameter are not equal numbers: "2" is index 0 and, below, "0" is index 1. Writing
  // must turn each back into its own text.
  EXPECT_EQ(unit->GetIndicatorIndex(), 0);
  EXPECT_TRUE(unit->GetModeHeating());
  EXPECT_EQ(unit->GetEconomyGroup(), Group(30));
  EXPECT_EQ(unit->GetControlGroup(), Group(31));
  TParameterTexts written = ParametersWritten(unit);
  EXPECT_EQ(written.at("IndicatorIndex"), "2");
  EXPECT_EQ(written.at("IndicatorFunction"), "2");
  EXPECT_EQ(written.at("OffsetMode"), "0");
  EXPECT_EQ(written.at("TemperatureOffset"), "3");
  // Copies in the opposite pair on the same unit, so both settings have to change from what the
  // first copy left.
  CopyParametersIn(unit, {{"IndicatorIndex", "0"}, {"OffsetMode", "255"}});
  EXPECT_EQ(unit->GetIndicatorIndex(), 1);
  // For the mode, "0" means heating and "255" not heating.
  EXPECT_FALSE(unit->GetModeHeating());
  written = ParametersWritten(unit);
  EXPECT_EQ(written.at("IndicatorIndex"), "0");
  EXPECT_EQ(written.at("OffsetMode"), "255");
}

TEST_F(SensorAgentTest, TheLightCellsByteGrowsToLuxByAPowerOf2_718) {
  // Doubling the byte multiplies the result by about 6.6: 100 gives 148 and 200 gives 973. The
  // last row has a bit set above the low byte and gives the same 25 lux as 52 alone, so the higher
  // bits must be dropped before the conversion.
  const struct {
    int32_t raw, lux;
  } rows[] = {{0, 0},     {26, 4},    {52, 25},    {100, 148},
              {128, 289}, {200, 973}, {255, 1883}, {0x100 + 52, 25}};
  for (const auto& row : rows) EXPECT_EQ(LightCellToLux(row.raw), row.lux) << row.raw;
}

}  // namespace
