// Every value a unit sends, one parameter at a time, in every family: a value the unit cannot
// hold fails the read with the parameter format error naming the parameter, or is taken as the
// unit takes it (its low eight bits, or held to its range) and written back as a value the unit
// holds; a value it can hold is read. Whatever was read can be written, and what was written
// can be read again. A sweep of all parameters at once would see only the first refusal.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "AudioAmplifierFixture.h"
#include "ClassicKeyFixture.h"
#include "DaliGatewayFixture.h"
#include "DinRailOutputFixture.h"
#include "DmxOutputFixture.h"
#include "DynamicLabelFixture.h"
#include "FamilyAgentTest.h"
#include "InterfaceUnitFixture.h"
#include "MeasurementFixture.h"
#include "SensorFixture.h"
#include "TevKeyFixture.h"
#include "WirelessGatewayFixture.h"
#include "WirelessInputFixture.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoAttribute.h"
#include "sim/Commands.h"
#include "sim/Database.h"

namespace unit_value_sweep {

// What the unit holds of a parameter, item by item: numbers from Min to Max, or any text.
struct THeld {
  int64_t Min = 0;
  int64_t Max = 255;
  bool Text = false;
};
constexpr THeld Byte{};
constexpr THeld Word{0, 65535};
constexpr THeld Flag{0, 1};
constexpr THeld Text{0, 0, true};
// An index that is -1 for none.
constexpr THeld IndexOrNone{-1, 255};

// The parameters every unit's agent reads as texts.
const std::map<std::string, THeld> BaseTexts = {
    {"OID", Text},   {"FirmwareVersion", Text}, {"Project", Text}, {"SerialNo", Text},
    {"State", Text}, {"UnitName", Text},        {"UnitType", Text}};

struct TFamily {
  const char* Name;  // of the test case
  std::function<std::string()> Fixture;
  int32_t Address;
  // Parameters that hold other than a byte, by name or by a pattern of the shell's.
  std::map<std::string, THeld> Held = {};
  // Parameters the sweep leaves out, by name or pattern.
  std::vector<std::string> Skipped = {};
  // A family of many parameters is swept in this many cases, each taking every Parts-th
  // parameter, so that no case runs long.
  size_t Parts = 1;
};

// One case of the sweep: a family, or one part of it.
struct TSweepCase {
  const TFamily* Family;
  size_t Part;
};

void PrintTo(const TSweepCase& sweep, std::ostream* out) {
  *out << sweep.Family->Name << " part " << sweep.Part + 1;
}

bool Matches(const std::string& pattern, const std::string& name) {
  return fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
}

THeld HeldOf(const TFamily& family, const std::string& name) {
  for (const auto& [pattern, held] : family.Held)
    if (Matches(pattern, name)) return held;
  if (auto base = BaseTexts.find(name); base != BaseTexts.end()) return base->second;
  return Byte;
}

// The values no unit sends for a number, and the edges of what it may: each in the first item
// of a list, the edges in the second too.
const std::vector<std::string> HostileValues = {"-1",         "256",        "1000", "65536",
                                                "2147483647", "2147483648", "abc",  ""};
const std::vector<std::string> SecondItemValues = {"-1", "256"};

const std::vector<TFamily> Families = {
    {"ClassicKeyUnit", ztest::ClassicKeyFixture, 30, {{"StatusReportInterval", Word}}, {}, 2},
    {"SceneKeyUnit", ztest::ClassicKeyFixture, 40, {{"StatusReportInterval", Word}}},
    {"SceneController", ztest::ClassicKeyFixture, 41, {{"StatusReportInterval", Word}}, {}, 2},
    {"SwitchRangeUnit",
     ztest::TevKeyFixture,
     52,
     {{"StatusReportInterval", Word},
      {"TimerDuration", Word},
      {"CorridorGroupBlock", IndexOrNone},
      {"CorridorOfficeGroupBlock", IndexOrNone}},
     {},
     3},
    {"ExtendedSwitchRangeUnit",
     ztest::TevKeyFixture,
     51,
     {{"StatusReportInterval", Word},
      {"TimerDuration", Word},
      {"CorridorGroupBlock", IndexOrNone},
      {"CorridorOfficeGroupBlock", IndexOrNone}},
     {},
     5},
    {"DynamicLabelUnit",
     ztest::DynamicLabelFixture,
     5,
     {{"StatusReportInterval", Word},
      {"TimerDuration", Word},
      {"CorridorGroupBlock", IndexOrNone},
      {"CorridorOfficeGroupBlock", IndexOrNone},
      {"LCDM*", Text}},
     {},
     5},
    {"Multisensor",
     ztest::SensorFixture,
     60,
     {{"StatusReportInterval", Word},
      {"TimerDuration", Word},
      {"CorridorGroupBlock", IndexOrNone},
      {"CorridorOfficeGroupBlock", IndexOrNone},
      {"*Block", IndexOrNone},
      {"*IRKey", IndexOrNone},
      {"IRBankKeyOffset", IndexOrNone}},
     {},
     5},
    {"PirSensor", ztest::PirSensorFixture, 63, {{"StatusReportInterval", Word}}, {}, 2},
    {"MeasurementUnit",
     ztest::MeasurementFixture,
     12,
     {{"Port0_ChannelDescription", Text}, {"Port0_Element?_Threshold", Word}},
     // The other ports are read by the same code as the first.
     {"Port1_*", "Port2_*", "Port3_*"},
     8},
    {"DinRailDimmer", ztest::DinRailOutputFixture, 20, {}, {}, 2},
    {"DinRailRelay", ztest::DinRailOutputFixture, 22, {}, {}, 2},
    {"UniversalDimmer", ztest::DinRailOutputFixture, 23, {}, {}, 2},
    {"MarshallingBox", ztest::DinRailOutputFixture, 24, {}, {}, 2},
    {"DmxDimmer", ztest::DmxOutputFixture, 31, {}, {}, 10},
    {"FirstGenerationDimmer", ztest::DmxOutputFixture, 41},
    {"AudioAmplifier", ztest::AudioAmplifierFixture, 8},
    {"DaliGateway", ztest::DaliGatewayFixture, 5},
    {"ComputerInterface", ztest::InterfaceUnitFixture, 3},
    {"Bridge", ztest::WirelessGatewayFixture, 3},
    {"WirelessGateway", ztest::WirelessGatewayFixture, 5},
    {"WirelessKeyUnit",
     ztest::WirelessInputFixture,
     20,
     {{"DefaultDNCYCTimer", Word},
      {"StatusRequestInterval", Word},
      {"ChannelRelayDelay", Word},
      {"KeyExtraLongPressDuration", Word},
      {"KeyCurrentMask", Word},
      {"KeyEnableMask?", Word},
      {"InstallSWNumber", Word},
      {"Password", Text},
      {"ModelName", Text}},
     // The other keys' events are read by the same code as the first key's.
     {"Key[2-9]*", "Key1[0-9]*"},
     16},
};

std::vector<std::string> Items(const std::string& text) { return QaldoListItems(text); }

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : " ") + item;
  return text;
}

// The text with item position replaced by the value (an empty value leaves the item out);
// none when the list is shorter.
std::optional<std::string> WithItem(const std::string& text, size_t position,
                                    const std::string& value) {
  std::vector<std::string> items = Items(text);
  if (items.empty() && position == 0) return value;
  if (position >= items.size()) return std::nullopt;
  if (value.empty()) {
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(position));
  } else {
    items[position] = value;
  }
  return Joined(items);
}

bool Holds(THeld held, const std::string& item) {
  int32_t value = 0;
  return held.Text || (QaldoItemNumber(item, value) && value >= held.Min && value <= held.Max);
}

class UnitValueSweepTest : public ztest::FamilyAgentTest,
                           public ::testing::WithParamInterface<TSweepCase> {
 protected:
  const TFamily& Family() { return *GetParam().Family; }
  std::string FixtureText() override { return Family().Fixture(); }

  sim::ParamList& LiveParams() {
    return Server->Sim()
        .State()
        .Db.FindProject("HOME")
        ->LiveNet(254)
        .FindUnit(Family().Address)
        ->Params;
  }
  sim::ParamList Snapshot() {
    std::lock_guard lock(Server->Sim().State().Mutex);
    return LiveParams();
  }
  void Restore(const sim::ParamList& params) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    LiveParams() = params;
  }
  void SetLive(const std::string& name, const std::string& value) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::FindParam(LiveParams(), name)->Value = value;
  }
  std::string Live(const std::string& name) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    return sim::FindParam(LiveParams(), name)->Value;
  }

  // The unit read; the read's failure, none when it read.
  std::optional<std::string> ReadFails(TZarnUnit* unit) {
    std::optional<std::string> failure;
    try {
      unit->LoadWith({"ProgrammingParameters"});
    } catch (const EQaldoUnitParameterFormatError& e) {
      failure = e.what();
    } catch (const std::exception& e) {
      failure = std::string("not a refusal by name: ") + e.what();
    }
    unit->LoadWith({"ProgrammingUnlock"});
    return failure;
  }

  void Sweep(TZarnUnit* unit, const std::string& name, const std::string& value, size_t position,
             const std::string& sent) {
    const THeld held = HeldOf(Family(), name);
    SCOPED_TRACE(name + " = \"" + sent + "\"");
    SetLive(name, sent);
    const std::optional<std::string> failure = ReadFails(unit);
    // A text that is no number, or more than one of 32 bits, never becomes a number.
    int32_t number = 0;
    if (!held.Text && !value.empty() && !QaldoItemNumber(value, number)) {
      EXPECT_TRUE(failure) << "taken as a number";
    }
    if (failure) {
      // A text the model cannot hold (a name too long) fails as the model says, naming it.
      if (held.Text) {
        EXPECT_NE(failure->find('"' + name + '"'), std::string::npos) << *failure;
      } else {
        EXPECT_FALSE(Holds(held, value)) << *failure;
        EXPECT_EQ(failure->rfind(name + " read as ", 0), 0u) << *failure;
      }
      return;
    }
    // Read: it is written again, and what the unit then holds is its own and reads again.
    bool written = false;
    try {
      for (const std::string& line : Sets(unit, {"ProgrammingParameters"}))
        written = written || SameText(line.substr(0, line.find(' ')), name);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the write fails: " << e.what();
    }
    unit->LoadWith({"ProgrammingUnlock"});
    for (const std::string& item : written ? Items(Live(name)) : std::vector<std::string>())
      EXPECT_TRUE(Holds(held, item)) << "written back as \"" << Live(name) << "\"";
    const std::optional<std::string> again = ReadFails(unit);
    EXPECT_FALSE(again) << "read after the write: " << again.value_or("");
  }
};

TEST_P(UnitValueSweepTest, EachValueIsRefusedByNameOrTakenAsTheUnitHoldsIt) {
  const TFamily& family = Family();
  TZarnUnit* unit = Unit(family.Address);
  ASSERT_NE(unit, nullptr);
  ASSERT_EQ(ReadFails(unit), std::nullopt);
  const sim::ParamList original = Snapshot();
  size_t swept = 0;
  for (const std::string& name : ParameterNames(unit)) {
    bool skipped = false;
    for (const std::string& pattern : family.Skipped) skipped = skipped || Matches(pattern, name);
    if (skipped || !sim::FindParam(original, name) || swept++ % family.Parts != GetParam().Part)
      continue;
    const std::string text = sim::FindParam(original, name)->Value;
    for (size_t position = 0; position < 2; ++position)
      for (const std::string& value : position == 0 ? HostileValues : SecondItemValues) {
        const std::optional<std::string> sent = WithItem(text, position, value);
        if (!sent) continue;
        Sweep(unit, name, value, position, *sent);
        Restore(original);
      }
  }
}

std::vector<TSweepCase> SweepCases() {
  std::vector<TSweepCase> cases;
  for (const TFamily& family : Families)
    for (size_t part = 0; part < family.Parts; ++part) cases.push_back({&family, part});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Families, UnitValueSweepTest, ::testing::ValuesIn(SweepCases()),
                         [](const ::testing::TestParamInfo<TSweepCase>& info) {
                           const TFamily& family = *info.param.Family;
                           return std::string(family.Name) +
                                  (family.Parts == 1
                                       ? std::string()
                                       : "Part" + std::to_string(info.param.Part + 1));
                         });

}  // namespace unit_value_sweep
