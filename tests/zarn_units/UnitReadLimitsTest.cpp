// What a unit sends is checked before a read builds on it, whatever the family: a count, an
// index or an address beyond what the model holds, a number the unit cannot hold and a text
// that is no number all fail the read with the parameter format error, which names the
// parameter. A save whose answer does not come in time leaves its outcome unknown.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ClassicKeyFixture.h"
#include "DinRailOutputFixture.h"
#include "FamilyAgentTest.h"
#include "MeasurementFixture.h"
#include "WirelessInputFixture.h"
#include "installation/units/output/TUniversalDimmerUnit.h"
#include "platform/Clock.h"
#include "qaldo/QaldoExceptions.h"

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
    {"FittedChannelsBeyondTheDimmers", ztest::DinRailOutputFixture, 23, "InterLockingChannel",
     "5000", Beyond("InterLockingChannel", "5000", 4), true},
    {"FittedChannelsBeyondSixteenBits", ztest::DinRailOutputFixture, 23, "InterLockingChannel",
     "65536", Beyond("InterLockingChannel", "65536", 4), true},
    {"NegativeFittedChannels", ztest::DinRailOutputFixture, 23, "InterLockingChannel", "-1",
     Beyond("InterLockingChannel", "-1", 4), true},
    {"ErrorGroupBeyondTheBus", ztest::DinRailOutputFixture, 23, "EnableErrorGroup", "256",
     Beyond("EnableErrorGroup", "256", 255), true},
    {"WirelessChannelsBeyondTheUnits", ztest::WirelessInputFixture, 20, "InstalledChannels", "5000",
     Beyond("InstalledChannels", "5000", 2), true},
    // Numbers the unit cannot hold, in any place of a list.
    {"IntervalByteBeyondAByte", ztest::MeasurementFixture, 12, "Port0_DeltaT", "8388608 0",
     Beyond("Port0_DeltaT", "8388608", 255)},
    {"ElementApplicationBeyondTheBus", ztest::MeasurementFixture, 12, "Port0_Element0_Application",
     "256", Beyond("Port0_Element0_Application", "256", 255)},
    {"IndicatorFunctionBeyondItsFour", ztest::ClassicKeyFixture, 30, "IndicatorFunction", "1 7 2 0",
     "IndicatorFunction read as \"7\": the unit holds a number from 0 to 3"},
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
};

class UnitReadLimitsTest : public ztest::FamilyAgentTest,
                           public ::testing::WithParamInterface<THostileValue> {
 protected:
  std::string FixtureText() override {
    const THostileValue& c = GetParam();
    return WithValue(c.Fixture(), c.Address, c.Parameter, c.Value);
  }
};

TEST_P(UnitReadLimitsTest, AValueTheUnitCannotHoldFailsTheRead) {
  const THostileValue& c = GetParam();
  TZarnUnit* unit = Unit(c.Address);
  ASSERT_NE(unit, nullptr);
  const std::string before = unit->GetXML();
  ExpectFailure<EQaldoUnitParameterFormatError>([&] { unit->LoadWith({"ProgrammingParameters"}); },
                                                c.Error);
  if (c.LeftAsItWas) {
    EXPECT_EQ(unit->GetXML(), before);
  }
  unit->LoadWith({"ProgrammingUnlock"});
}

INSTANTIATE_TEST_SUITE_P(HostileValues, UnitReadLimitsTest, ::testing::ValuesIn(HostileValues),
                         [](const ::testing::TestParamInfo<THostileValue>& info) {
                           return std::string(info.param.Name);
                         });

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
