// The classic key agent against the simulator: the parameters in their order, a unit read,
// changed and written back, the light level table sent once more after a write, the
// learned-flag read with its own session, the broadcast and infrared models and the long wait
// of a key unit's read.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ClassicKeyFixture.h"
#include "FamilyAgentTest.h"
#include "installation/units/input/TClassicKeyUnits.h"
#include "installation/units/input/TZarnKeyInputQaldoAgent.h"
#include "qaldo/QaldoExceptions.h"

namespace {

using Lines = std::vector<std::string>;

// The tests run the agent against a simulated server and check both the model and the command
// lines sent. A read with "ProgrammingParameters" opens a session, named in LiveSessionName, that
// stays open until "ProgrammingUnlock"; each test that goes on with a unit has to end it, directly
// or through Write. Sent hands over the lines gathered so far, so a call whose result is dropped
// clears them before the step under test. Faults given to the server delay or break chosen
// commands, to show what the unit reports and whether its session is given back.
class ClassicKeyAgentTest : public ztest::FamilyAgentTest {
 protected:
  std::string FixtureText() override { return ztest::ClassicKeyFixture(); }
  TZarnKeyInputUnit* Read(int32_t address) {
    // A unit of another type is reported and comes back as null without being loaded. After a load
    // the session is still open.
    auto* unit = dynamic_cast<TZarnKeyInputUnit*>(Unit(address));
    EXPECT_NE(unit, nullptr) << address;
    if (unit) unit->LoadWith({"ProgrammingParameters"});
    return unit;
  }
  // The values a write sends, by parameter (a parameter sent twice keeps its last value), and
  // the session ended after it.
  std::map<std::string, std::string> Write(TZarnUnit* unit, const TRequestList& requests = {
                                                                "ProgrammingParameters"}) {
    // The map sorts by name, so it says nothing of the order in which the parameters went out.
    std::map<std::string, std::string> values;
    for (const std::string& line : Sets(unit, requests)) {
      // Only the first blank splits, so a list stays whole: "GroupAddress 1 2 0xFF 4 9" gives the
      // value "1 2 0xFF 4 9". A line without a blank becomes a name with empty text.
      const size_t blank = line.find(' ');
      values[line.substr(0, blank)] =
          blank == std::string::npos ? std::string() : line.substr(blank + 1);
    }
    // Ends the session after the write, so callers of Write need no unlock of their own.
    unit->LoadWith({"ProgrammingUnlock"});
    return values;
  }
  // With position 0, rfind tests the start of the line only. The callers end their command with a
  // blank so that a longer word does not match.
  static bool Has(const Lines& lines, const std::string& start) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.rfind(start, 0) == 0; });
  }
};

TEST_F(ClassicKeyAgentTest, TheParametersFollowTheBaseInTheChainsOrder) {
  const Lines names = ParameterNames(Unit(30));
  // The parameters before this one come from the base and are not compared here.
  const auto first = std::find(names.begin(), names.end(), "LearnAnyApp");
  ASSERT_NE(first, names.end());
  EXPECT_EQ(Lines(first, names.end()), (Lines{"LearnAnyApp",
                                              "LearnMode",
                                              "LearnedFlag",
                                              "AreaGroupAddress",
                                              "StatusReportInterval",
                                              "GroupAddress",
                                              "DebounceTime",
                                              "IndicatorBrightness",
                                              "LongPressTime",
                                              "EEPROMLevelStore",
                                              "RampRate",
                                              "InfraRedBank",
                                              "JPCommand",
                                              "SRCommand",
                                              "LPCommand",
                                              "LRCommand",
                                              "BlockAllocation",
                                              "IndicatorBlockAssignment",
                                              "IndicatorFunction",
                                              "LightIndex",
                                              "LightLevel",
                                              "LightLevelStore1",
                                              "LightLevelStore2",
                                              "TimerHighByte",
                                              "TimerLowByte",
                                              "TimerExpiryCommand",
                                              "GAVBroadcastFlag"}));
  // The whole list is the same for the other models, base part included. Unit 34 lists LearnMode
  // too, though it never sends it: being listed does not mean being written.
  for (int32_t address : {31, 32, 33, 34})
    EXPECT_EQ(ParameterNames(Unit(address)), names) << address;
}

TEST_F(ClassicKeyAgentTest, AClassicUnitIsReadChangedAndWrittenBack) {
  TZarnKeyInputUnit* unit = Read(30);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->ClassName(), "TClassicKeyUnit4");
  // The learn values are stored inverted: false here goes out as "1" in the map below.
  EXPECT_FALSE(unit->GetLearnMode());
  EXPECT_TRUE(unit->GetLearnedFlag());
  EXPECT_EQ(unit->GetAreaGroup()->GetAddress(), 255);
  EXPECT_EQ(unit->GetStatusReportInterval(), 30);
  EXPECT_EQ(unit->BlockAt(1)->GetGroup()->GetAddress(), 2);
  // The source and the group of the brightness are separate: the group, 9, is the fifth item of
  // GroupAddress, after those of the four blocks.
  EXPECT_EQ(unit->GetIndicatorBrightnessSource(), ibsFirstBlock);
  EXPECT_EQ(unit->GetIndicatorBrightnessGroup()->GetAddress(), 9);
  EXPECT_EQ(unit->BlockAt(0)->GetLightLevel(), 0x20);
  EXPECT_EQ(unit->BlockAt(1)->GetLightLevel(), 0x80);
  // The timer is split over two bytes: 0x01 * 256 + 0x2C = 256 + 44 = 300.
  EXPECT_EQ(unit->BlockAt(0)->GetTimer(), 300);
  EXPECT_EQ(unit->BlockAt(0)->GetTimerExpiryCommand()->GetDescription(), "Off Key");
  EXPECT_EQ(unit->BlockAt(3)->GetTimerExpiryCommand()->GetDescription(), "Down Key");
  EXPECT_EQ(unit->KeyAt(2)->GetPrimaryGroup(), unit->BlockAt(2)->GetGroup());
  // The session ends here, so the changes below are made on the model alone and the write comes
  // later.
  unit->LoadWith({"ProgrammingUnlock"});

  // A block without a group goes out as 0xFF in its place, the third, so the places of the others
  // do not move.
  unit->BlockAt(2)->SetGroup(nullptr);
  unit->SetIndicatorBrightnessSource(ibsAsLevel);
  // As a level the brightness goes out on a scale to 255: 40 percent is 102. Group 9 is still sent
  // in GroupAddress.
  unit->SetIndicatorBrightnessLevel(ibl_40Percent);
  // LightIndex is 4, so block 1 is item 5 of the twelve in the table, counted from 0. Items
  // outside places 4 to 7 go out as 0xFF.
  unit->BlockAt(1)->SetLightLevel(0x81);
  unit->SetAreaGroup(nullptr);
  const auto written = Write(unit);
  const std::map<std::string, std::string> expected = {
      {"LearnMode", "1"},
      {"LearnAnyApp", "1"},
      {"AreaGroupAddress", "0xFF"},
      {"StatusReportInterval", "30"},
      {"GroupAddress", "1 2 0xFF 4 9"},
      {"DebounceTime", "3"},
      {"IndicatorBrightness", "102"},
      {"LongPressTime", "25"},
      {"EEPROMLevelStore", "1"},
      {"RampRate", "0 4"},
      {"BlockAllocation", "1 2 4 8"},
      {"IndicatorBlockAssignment", "0 1 2 3"},
      {"IndicatorFunction", "1 1 2 0"},
      {"LightIndex", "4"},
      {"LightLevel", "0xFF 0xFF 0xFF 0xFF 0x20 0x81 0xFF 0x00 0xFF 0xFF 0xFF 0xFF"},
      {"LightLevelStore1", "0x01 0x02 0x03 0x04"},
      {"LightLevelStore2", "0x05 0x06 0x07 0x08"},
      {"TimerHighByte", "0x01 0x00 0x00 0x00"},
      {"TimerLowByte", "0x2C 0x00 0x0A 0x00"},
      {"TimerExpiryCommand", "0x0F 0x0F 0x00 0x04"},
      {"JPCommand", "0x0D 0x0B 0x05 0x00"}};
  // Only the named parameters are compared; others may be written as well. The count is asserted
  // first because at() throws on a missing name.
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(written.count(name));
    EXPECT_EQ(written.at(name), value);
  }
  // Read set and still set: the learned flag is not written; the model has no infrared bank
  // nor broadcast.
  for (const char* absent : {"LearnedFlag", "InfraRedBank", "GAVBroadcastFlag"})
    EXPECT_EQ(written.count(absent), 0u) << absent;
}

// The light level table goes out once more after the write and is saved again; not to the
// database.
TEST_F(ClassicKeyAgentTest, AWriteSendsTheLightLevelTableOnceMore) {
  TZarnKeyInputUnit* unit = Read(30);
  // Drops the lines of the read, so that only those of the write are counted.
  Sent();
  unit->SaveWith({"ProgrammingParameters"});
  Lines sent = Sent();
  const std::string set = "pp set " + unit->LiveSessionName + " LightLevel ";
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                          [&](const std::string& line) { return line.rfind(set, 0) == 0; }),
            2);
  // The search runs from the end. The lines from rbegin up to this place are therefore those sent
  // after the last table, and one of them must be a save.
  auto last = std::find_if(sent.rbegin(), sent.rend(),
                           [&](const std::string& line) { return line.rfind(set, 0) == 0; });
  ASSERT_NE(last, sent.rend());
  // The second sending carries all twelve items, not just the window of this unit.
  EXPECT_EQ(*last, set + "0xFF 0xFF 0xFF 0xFF 0x20 0x80 0xFF 0x00 0xFF 0xFF 0xFF 0xFF");
  EXPECT_TRUE(std::any_of(sent.rbegin(), last,
                          [](const std::string& line) { return line.rfind("pp save ", 0) == 0; }));
  unit->LoadWith({"ProgrammingUnlock"});

  unit->LoadWith({"ProgrammingParameters", "Database"});
  Sent();
  unit->SaveWith({"ProgrammingParameters", "Database"});
  sent = Sent();
  // The blanks on both sides keep LightLevelStore1 and LightLevelStore2 out of the count.
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                          [](const std::string& line) {
                            return line.find(" LightLevel ") != std::string::npos;
                          }),
            1);
  // The unlock names the database as well, like the load that opened this session.
  unit->LoadWith({"ProgrammingUnlock", "Database"});
}

// The unit answered the write; the light level table sent once more after it met a lost
// connection: the write is told as saved, with what failed after it.
TEST_F(ClassicKeyAgentTest, ALightLevelRewriteThatFailsLeavesTheWriteSaved) {
  TZarnKeyInputUnit* unit = Read(30);
  const std::string rewrite = "\"pp set " + unit->LiveSessionName + " LightLevel\" times 1";
  // Two rules, each for one match, and their order counts: the delay of 0 uses up the LightLevel
  // line of the write itself, so the disconnect falls on the one sent after it.
  Server->Fault("delay 0 for " + rewrite);
  Server->Fault("disconnect for " + rewrite);
  // The type of the exception is the point: it tells the caller that the unit holds the new values
  // although the call failed.
  EXPECT_THROW(unit->SaveWith({"ProgrammingParameters"}), EQaldoUnitSavedThenFailed);
}

TEST_F(ClassicKeyAgentTest, TheLearnedFlagsSessionGoesAgainWhenItsStartOrLoadFails) {
  TZarnUnit* unit = Unit(30);
  ASSERT_NE(unit, nullptr);
  // Only the start and the load fail here; a failing "pp get" is covered by the next test.
  const std::vector<ztest::TStepFault> faults = ztest::FaultsAt({"pp start", "pp load"});
  ExpectGivenBackAfterEveryFault(unit, faults, [&] { unit->LoadWith({"ParameterLearnedFlag"}); });
}

TEST_F(ClassicKeyAgentTest, TheLearnedFlagIsReadInASessionOfItsOwnUnlessOneIsOpen) {
  TZarnKeyInputUnit* unit = dynamic_cast<TZarnKeyInputUnit*>(Unit(30));
  Sent();
  // With no session open, this one request runs the whole way from lock to unlock and leaves no
  // session name behind. The loop below checks that each command was sent, not their order.
  unit->LoadWith({"ParameterLearnedFlag"});
  EXPECT_TRUE(unit->GetLearnedFlag());
  Lines sent = Sent();
  for (const char* command :
       {"pp lock ", "pp start ", "pp load ", "pp get ", "pp end ", "pp unlock "})
    EXPECT_TRUE(Has(sent, command)) << command;
  EXPECT_TRUE(unit->LiveSessionName.empty());

  // A failed read still ends the session and lets the lock go.
  Server->Fault(qtest::Answer("pp get", "408 Operation failed: Read failed"));
  EXPECT_ANY_THROW(unit->LoadWith({"ParameterLearnedFlag"}));
  sent = Sent();
  EXPECT_TRUE(Has(sent, "pp end "));
  EXPECT_TRUE(Has(sent, "pp unlock "));
  EXPECT_TRUE(unit->LiveSessionName.empty());

  // A session a read left open stays open.
  Read(30);
  const std::string session = unit->LiveSessionName;
  ASSERT_FALSE(session.empty());
  // The model's flag is turned round first, so the true found after the read must have come from
  // the unit.
  unit->SetLearnedFlag(false);
  Sent();
  unit->LoadWith({"ParameterLearnedFlag"});
  EXPECT_TRUE(unit->GetLearnedFlag());
  sent = Sent();
  // The open session is used for the read: it is neither started again nor ended, and its name
  // stays the same.
  EXPECT_FALSE(Has(sent, "pp end "));
  EXPECT_FALSE(Has(sent, "pp start "));
  EXPECT_EQ(unit->LiveSessionName, session);
  unit->LoadWith({"ProgrammingUnlock"});
}

TEST_F(ClassicKeyAgentTest, BroadcastAndInfraredModelsWriteTheirOwnParameters) {
  TZarnKeyInputUnit* infrared = Read(31);
  EXPECT_EQ(infrared->GetInfraredBankValue(), irNone);
  // Ends the session of the read before the model is changed.
  infrared->LoadWith({"ProgrammingUnlock"});
  infrared->SetInfraredBankValue(irBankC);
  // Bank C is stored as 2; the banks count from 0.
  EXPECT_EQ(Write(infrared).at("InfraRedBank"), "2");

  for (int32_t address : {32, 33}) {
    SCOPED_TRACE(address);
    TZarnKeyInputUnit* unit = Read(address);
    EXPECT_TRUE(unit->GetGroupAddressValuesBroadcast());
    unit->LoadWith({"ProgrammingUnlock"});
    unit->SetGroupAddressValuesBroadcast(false);
    const auto written = Write(unit);
    // This flag has two written values: 255 for off and, as the unit tests show, 0 for on.
    EXPECT_EQ(written.at("GAVBroadcastFlag"), "255");
    EXPECT_EQ(written.count("IndicatorBrightness"), 0u);
  }

  // The clock unit sends no learn parameter whatever its firmware.
  const auto clock = Write(Read(34));
  for (const char* absent : {"LearnMode", "LearnAnyApp", "LearnedFlag", "IndicatorBrightness"})
    EXPECT_EQ(clock.count(absent), 0u) << absent;
  // One command for each key, so two for this model against four for unit 30.
  EXPECT_EQ(clock.at("JPCommand"), "0x0D 0x0B");
}

TEST_F(ClassicKeyAgentTest, AReadWaitsUpToNineSeconds) {
  // The wait is measured on this clock: it stands at exactly 8900 after the read, the delay given
  // to the server.
  ztest::TReplyClock clock(Server->Sim());
  plat::TScopedClock scoped(clock);
  // 8900 and 9100 lie 100 ms on either side of the limit of 9000. The first must pass and still
  // bring the values, the second must time out.
  Server->Fault("delay 8900 for \"pp get\" times 1");
  TZarnKeyInputUnit* unit = Read(30);
  EXPECT_EQ(clock.NowMs(), 8900);
  EXPECT_EQ(unit->BlockAt(0)->GetTimer(), 300);
  unit->LoadWith({"ProgrammingUnlock"});

  Server->Fault("delay 9100 for \"pp get\" times 1");
  EXPECT_THROW(unit->LoadWith({"ProgrammingParameters"}), EQaldoUnitParameterLoadTimeout);
  // The unlock is sent after the failed read too, as after one that succeeds.
  unit->LoadWith({"ProgrammingUnlock"});
}

}  // namespace
