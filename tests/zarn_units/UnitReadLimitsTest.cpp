// What a unit sends is checked before a read builds on it, whatever the family: a count, an
// index or an address beyond what the model holds, a number the unit cannot hold and a text
// that is no number all fail the read with the parameter format error, which names the
// parameter. A save whose answer does not come in time leaves its outcome unknown.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ClassicKeyFixture.h"
#include "DaliGatewayFixture.h"
#include "DinRailOutputFixture.h"
#include "FamilyAgentTest.h"
#include "MeasurementFixture.h"
#include "WirelessInputFixture.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/units/input/TZarnKeyInputUnit.h"
#include "installation/units/output/TUniversalDimmerUnit.h"
#include "platform/Clock.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoAttribute.h"

namespace {

struct THostileValue {
  const char* Name;  // of the test case
  std::function<std::string()> Fixture;
  int32_t Address;
  const char* Parameter;
  std::string Value;  // as the simulator holds it
  std::string Error;  // the read's message
  // The check comes before the read changes the unit at all.
  bool LeftAsItWas = false;
  // Other parameters the case needs, as the simulator holds them.
  std::vector<std::pair<std::string, std::string>> Also = {};
  // What the gateway answers the read instead, where it is no value the simulator holds.
  std::string Fault = {};
};

std::string XmlText(const std::string& text) {
  std::string xml;
  for (char c : text) {
    switch (c) {
      case '"': xml += "&quot;"; break;
      case '&': xml += "&amp;"; break;
      case '<': xml += "&lt;"; break;
      default: xml += c;
    }
  }
  return xml;
}

// The fixture with the parameter of the unit at the address holding the value instead.
std::string WithValue(std::string xml, int32_t address, const std::string& parameter,
                      const std::string& value) {
  const std::string a = std::to_string(address);
  const size_t unit = xml.find("Address=\"" + a + "\" TagName=\"UNIT " + a + "\"");
  const std::string key = "<param name=\"" + parameter + "\" value=\"";
  const size_t at = xml.find(key, unit);
  if (unit == std::string::npos || at == std::string::npos || at > xml.find("</Unit>", unit)) {
    ADD_FAILURE() << "unit " << address << " has no parameter " << parameter;
    return xml;
  }
  const size_t start = at + key.size();
  return xml.replace(start, xml.find('"', start) - start, XmlText(value));
}

std::string NoNumber(const std::string& parameter, const std::string& text) {
  return parameter + " read as \"" + text + "\": no number the unit can hold";
}

std::string Beyond(const std::string& parameter, const std::string& text, int max) {
  return parameter + " read as \"" + text + "\": the unit holds a number from 0 to " +
         std::to_string(max);
}

const std::vector<THostileValue> HostileValues = {
    // Counts and addresses: nothing is built from them.
    {"FittedChannelsBeyondTheDimmers", ztest::DinRailOutputFixture, 23, "InterLockingChannel", "5",
     Beyond("InterLockingChannel", "5", 4), true},
    {"FittedChannelsBeyondSixteenBits", ztest::DinRailOutputFixture, 23, "InterLockingChannel",
     "65536", Beyond("InterLockingChannel", "65536", 255), true},
    {"NegativeFittedChannels", ztest::DinRailOutputFixture, 23, "InterLockingChannel", "-1",
     Beyond("InterLockingChannel", "-1", 255), true},
    {"ErrorGroupBeyondTheBus", ztest::DinRailOutputFixture, 23, "EnableErrorGroup", "256",
     Beyond("EnableErrorGroup", "256", 255), true},
    {"WirelessChannelsBeyondTheUnits", ztest::WirelessInputFixture, 20, "InstalledChannels", "3",
     Beyond("InstalledChannels", "3", 2), true},
    // Numbers the unit cannot hold, in any place of a list.
    {"IntervalByteBeyondAByte", ztest::MeasurementFixture, 12, "Port0_DeltaT", "8388608 0",
     Beyond("Port0_DeltaT", "8388608", 255)},
    {"ElementApplicationBeyondTheBus", ztest::MeasurementFixture, 12, "Port0_Element0_Application",
     "256", Beyond("Port0_Element0_Application", "256", 255)},
    {"IndicatorFunctionBeyondItsFour", ztest::ClassicKeyFixture, 30, "IndicatorFunction", "1 7 2 0",
     "IndicatorFunction read as \"7\": the unit holds a number from 0 to 3"},
    // The light-level window of a key unit and the bytes of its blocks.
    {"LightIndexBelowTheTable", ztest::ClassicKeyFixture, 30, "LightIndex", "-1",
     Beyond("LightIndex", "-1", 255)},
    {"LightIndexAtTheTopOfThirtyTwoBits", ztest::ClassicKeyFixture, 30, "LightIndex", "2147483647",
     Beyond("LightIndex", "2147483647", 255)},
    {"LightIndexFarBeyondTheTable", ztest::ClassicKeyFixture, 30, "LightIndex", "1000000",
     Beyond("LightIndex", "1000000", 255)},
    {"LightLevelBeyondAByte", ztest::ClassicKeyFixture, 30, "LightLevel",
     "0 0 0 0 0 256 0 0 0 0 0 0", Beyond("LightLevel", "256", 255)},
    {"TimerHighByteBeyondAByte", ztest::ClassicKeyFixture, 30, "TimerHighByte", "300 0 0 0",
     Beyond("TimerHighByte", "300", 255)},
    {"IndicatorBlockAtTheTopOfThirtyTwoBits", ztest::ClassicKeyFixture, 30,
     "IndicatorBlockAssignment", "0 2147483647 2 3",
     Beyond("IndicatorBlockAssignment", "2147483647", 255)},
    // Either map of a DALI gateway holds codes and groups of a byte; the maps are checked before
    // the gateway takes anything.
    {"DaliMapEntryBeyondTheCodes", ztest::DaliGatewayFixture, 6, "ZarnToDali", "1 300 2",
     Beyond("ZarnToDali", "300", 255), true},
    {"NegativeDaliMapEntry", ztest::DaliGatewayFixture, 6, "DaliToZarn", "-5",
     Beyond("DaliToZarn", "-5", 255), true},
    {"DaliMapEntryNoNumber", ztest::DaliGatewayFixture, 6, "DaliToZarn", "5 none",
     NoNumber("DaliToZarn", "none"), true},
    // A scene controller makes its control group on the server: never of a number off the bus.
    {"ControlGroupBeyondTheBus", ztest::ClassicKeyFixture, 41, "ControlAppGroupAddress", "256",
     Beyond("ControlAppGroupAddress", "256", 255), true},
    {"SceneLevelBeyondAByte", ztest::ClassicKeyFixture, 41, "PrimaryGroupAddressLevel",
     "255 128 0 10 20 30 40 50 60 70 80 90 100 110 300",
     Beyond("PrimaryGroupAddressLevel", "300", 255)},
    // A wireless key event: bytes, and a ramp rate of the sixteen the unit knows.
    {"KeyRampRateBeyondItsSixteen",
     ztest::WirelessInputFixture,
     20,
     "Key1Parameter1",
     "16 0 0 0 0 0",
     Beyond("Key1Parameter1", "16", 15),
     false,
     {{"Key1CommandLookup", "2 0 0 0 0 0"}}},
    {"ExpiryByteBeyondAByte", ztest::WirelessInputFixture, 20, "BlockExpiryParameter2",
     "0 300 0 0 0 0 0 0 0 0 0 0 0 0 0 0", Beyond("BlockExpiryParameter2", "300", 255)},
    {"FlagNeitherNorOne", ztest::MeasurementFixture, 12, "ClockGenEnable", "2",
     "ClockGenEnable read as \"2\": the unit holds a number from 0 to 1"},
    {"NumberBeyondThirtyTwoBits", ztest::MeasurementFixture, 12, "Port0_InputType", "4294967296",
     NoNumber("Port0_InputType", "4294967296")},
    // Texts that are no number are refused alike, whether they read as something or nothing.
    {"Letters", ztest::MeasurementFixture, 12, "Port0_InputType", "abc",
     NoNumber("Port0_InputType", "abc")},
    {"NothingAtAll", ztest::MeasurementFixture, 12, "Port0_InputType", "",
     NoNumber("Port0_InputType", "")},
    {"OnlyCharactersTheGatewayDrops", ztest::MeasurementFixture, 12, "Port0_InputType",
     "\xC3\xA9\xE2\x98\x8E", NoNumber("Port0_InputType", "")},
    {"AQuotedBlank", ztest::MeasurementFixture, 12, "Port0_InputType", "\" \"",
     NoNumber("Port0_InputType", "\" \"")},
    {"ABlank", ztest::MeasurementFixture, 12, "Port0_InputType", " ",
     NoNumber("Port0_InputType", "")},
    {"LettersInAList", ztest::ClassicKeyFixture, 30, "IndicatorFunction", "1 x 2 0",
     NoNumber("IndicatorFunction", "x")},
    // Every value a read refuses is named in its one refusal, the gateway's own included.
    {"TwoValuesBeyondTheModelInOneList",
     ztest::ClassicKeyFixture,
     30,
     "DebounceTime",
     "64",
     Beyond("DebounceTime", "64", 63) + "\n" + Beyond("LongPressTime", "64", 63),
     false,
     {{"LongPressTime", "64"}}},
    {"AValueBeyondTheModelAndOneTheGatewayCouldNotRead",
     ztest::MeasurementFixture,
     12,
     "ClockGenEnable",
     "0",
     "ClockGenEnable read as \"2\": the unit holds a number from 0 to 1\nBurden read as \"Number "
     "format error\": the unit holds a value the gateway could not read",
     false,
     {},
     "error \"315-ClockGenEnable=2\" \"408 Operation failed: Number format error in parameter: "
     "Burden\" \"315 UnitName=UNIT 12\" for \"pp get\" times 1"},
    // A value the gateway itself could not read from the unit: no number it could stand for.
    {"AValueTheGatewayCouldNotRead",
     ztest::MeasurementFixture,
     12,
     "ClockGenEnable",
     "0",
     "ClockGenEnable read as \"Number format error\": the unit holds a value the gateway could "
     "not read",
     false,
     {},
     "error \"315-Burden=0\" \"408 Operation failed: Number format error in parameter: "
     "ClockGenEnable\" \"315 UnitName=UNIT 12\" for \"pp get\" times 1"},
};

class UnitReadLimitsTest : public ztest::FamilyAgentTest,
                           public ::testing::WithParamInterface<THostileValue> {
 protected:
  std::string FixtureText() override {
    const THostileValue& c = GetParam();
    std::string xml = WithValue(c.Fixture(), c.Address, c.Parameter, c.Value);
    for (const auto& [parameter, value] : c.Also) xml = WithValue(xml, c.Address, parameter, value);
    return xml;
  }
};

TEST_P(UnitReadLimitsTest, AValueTheUnitCannotHoldFailsTheRead) {
  const THostileValue& c = GetParam();
  TZarnUnit* unit = Unit(c.Address);
  ASSERT_NE(unit, nullptr);
  const std::string before = unit->GetXML();
  if (!c.Fault.empty()) Server->Fault(c.Fault);
  Sent();
  ExpectFailure<EQaldoUnitParameterFormatError>([&] { unit->LoadWith({"ProgrammingParameters"}); },
                                                c.Error);
  if (c.LeftAsItWas) {
    EXPECT_EQ(unit->GetXML(), before);
  }
  // A read writes nothing, whatever it refused.
  for (const std::string& line : Sent()) EXPECT_EQ(line.rfind("pp set", 0), std::string::npos);
  unit->LoadWith({"ProgrammingUnlock"});
}

INSTANTIATE_TEST_SUITE_P(HostileValues, UnitReadLimitsTest, ::testing::ValuesIn(HostileValues),
                         [](const ::testing::TestParamInfo<THostileValue>& info) {
                           return std::string(info.param.Name);
                         });

// A key unit keeps only the low eight bits of a timer's low byte and of a key's block
// allocation: those are what it holds, read and written back.
class UnitEightBitsTest : public ztest::FamilyAgentTest {
 protected:
  std::string FixtureText() override {
    return WithValue(WithValue(ztest::ClassicKeyFixture(), 30, "TimerLowByte", "0x12C -1 0x0A 0"),
                     30, "BlockAllocation", "257 2 4 -248");
  }
};

TEST_F(UnitEightBitsTest, ATimerLowByteAndABlockAllocationAreTakenAsEightBits) {
  auto* unit = Read<TZarnKeyInputUnit>(30);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->BlockAt(0)->GetTimer(), 0x012C);
  EXPECT_EQ(unit->BlockAt(1)->GetTimer(), 0x00FF);
  EXPECT_EQ(unit->KeyAt(0)->BlockCount(), 1);
  EXPECT_EQ(unit->KeyAt(3)->BlockCount(), 1);
  const auto written = Write(unit);
  EXPECT_EQ(written.at("TimerLowByte"), "0x2C 0xFF 0x0A 0x00");
  EXPECT_EQ(written.at("BlockAllocation"), "1 2 4 8");
}

// The check of what a unit sent and the lists' own reading split and read items alike: a list
// the check lets through reads as the check read it.
TEST(UnitListItems, WhatTheCheckTakesTheListReadsAlike) {
  TOwned<TIntArrayQaldoAttribute> list = MakeOwned<TIntArrayQaldoAttribute>();
  for (const std::string text :
       {"5\x0b 6", "5\t6", " 7  8 ", "$2C 0x1F", "\x01", "5\x0b", "-3 +4", ""}) {
    SCOPED_TRACE(text);
    list->SetAsString(text);
    try {
      EXPECT_EQ(zarn_agent::ReadUnitNumbers("List", text, zarn_agent::AnyNumber), list->GetItems());
    } catch (const EQaldoUnitParameterFormatError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("List read as \"", 0), 0u) << e.what();
      EXPECT_NE(text.find_first_of("\x01\x0b"), std::string::npos) << e.what();
    }
  }
}

class UnitSaveOutcomeTest : public ztest::FamilyAgentTest {
 protected:
  std::string FixtureText() override { return ztest::DinRailOutputFixture(); }
};

// The gateway carries the save out but its answer comes after the save has stopped waiting:
// the unit holds the new values, and the failure says that nobody knows.
TEST_F(UnitSaveOutcomeTest, ASaveUnansweredInTimeHasAnUnknownOutcome) {
  ztest::TReplyClock clock(Server->Sim());
  plat::TScopedClock scoped(clock);
  auto* unit = dynamic_cast<TZarnDimmerUnit*>(Unit(20));
  ASSERT_NE(unit, nullptr);
  unit->LoadWith({"ProgrammingParameters"});
  unit->ChannelAt(1)->SetLightLevel(77);
  Server->Fault("delay 31000 for \"pp save\" times 1");
  ExpectFailure<EQaldoUnitSaveOutcomeUnknown>(
      [&] { unit->SaveWith({"ProgrammingParameters"}); },
      "The outcome of the unit's save is unknown: no answer to it was understood, and the unit "
      "may hold the new values. Read the unit before saving again.");
  unit->LoadWith({"ProgrammingUnlock"});
  unit->ChannelAt(1)->SetLightLevel(0);
  unit->LoadWith({"ProgrammingParameters"});
  EXPECT_EQ(unit->ChannelAt(1)->GetLightLevel(), 77);
  unit->LoadWith({"ProgrammingUnlock"});
}

}  // namespace
