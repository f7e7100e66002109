// The DALI gateway agent against the simulator: the parameters after the computer
// interface's, each read into the model and written back, the error groups and levels made
// in their applications, the maps as text, the action list, the secondary application's name
// and the hints of a failed read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DaliGatewayFixture.h"
#include "GatewayModelTest.h"
#include "installation/units/interface/TZarnDaliGatewayQaldoAgent.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "qaldo/QaldoExceptions.h"

namespace {

using Lines = std::vector<std::string>;

// The fixture loads two gateways the tests use, unit 5 without restore and unit 6 with it, and
// turns a save into a map from parameter name to written text.
class DaliGatewayAgentTest : public ztest::GatewayModelTest {
 protected:
  std::string FixtureText() override { return ztest::DaliGatewayFixture(); }
  TDaliGatewayUnit* Gateway(int32_t address) {
    // A missing unit and a unit of another class both come out as null, reported with the address.
    auto* unit = dynamic_cast<TDaliGatewayUnit*>(Main->Units->FindByAddress(address));
    EXPECT_NE(unit, nullptr) << address;
    return unit;
  }
  // Read, written back and its session ended: the parameters written, by name.
  std::map<std::string, std::string> WriteBack(TDaliGatewayUnit* unit) {
    unit->LoadWith({"ProgrammingParameters"});
    // The session name is taken after the load and before the unlock, while the session is live.
    const std::string prefix = "pp set " + unit->LiveSessionName + " ";
    // Clears the lines of the load, so that the loop below collects those of the save.
    Sent();
    unit->SaveWith({"ProgrammingParameters"});
    // A map drops the order of the lines and keeps the last value if a name is written twice.
    // Order is checked separately, through ParameterNames.
    std::map<std::string, std::string> sets;
    for (const std::string& line : Sent())
      if (line.rfind(prefix, 0) == 0) {
        const std::string rest = line.substr(prefix.size());
        const size_t blank = rest.find(' ');
        // The split is at the first blank, so a value may contain blanks itself: "Application 255
        // 95" becomes the name Application with the value "255 95". A line without a blank gives
        // the whole rest as name and an empty value.
        sets[rest.substr(0, blank)] = blank == std::string::npos ? "" : rest.substr(blank + 1);
      }
    unit->LoadWith({"ProgrammingUnlock"});
    return sets;
  }
  static Lines ParameterNames(TZarnUnit* unit) {
    TOwned<TKeshAgent> agent(QaldoAgentFactory()->CreateAgentFor(unit->ClassType()));
    Lines names;
    // Testing the agent in the loop condition makes a class without an agent give an empty list.
    // No target is needed, because just the attribute names are read.
    for (int i = 0; agent && i < agent->Attributes()->GetCount(); ++i)
      names.push_back(agent->Attributes()->GetAttribute(i)->GetName());
    return names;
  }
};

TEST_F(DaliGatewayAgentTest, TheGatewaysParametersFollowTheInterfacesInTheirOrder) {
  const Lines names = ParameterNames(Gateway(5));
  // Both gateways must offer the same parameters, although one of the two has no restore; the
  // names include RestoreLevel for both.
  ASSERT_EQ(names, ParameterNames(Gateway(6)));
  const auto clock = std::find(names.begin(), names.end(), "ClockGenEnable");
  // The search must succeed before clock + 1 is formed below, since stepping past the end iterator
  // is undefined.
  ASSERT_NE(clock, names.end());
  // The expected tail is built in pieces: ten names for each of the two channels, one parameter in
  // front and the two maps behind, 23 in all.
  Lines own;
  for (const char* channel : {"DaliA", "DaliB"})
    for (const char* name :
         {"RampMatching", "RestoreLevel", "ErrorReportingStatus", "ErrorRefreshTime",
          "EnableErrorGroup", "EnableErrorLevel", "DisableErrorGroup", "DisableErrorLevel",
          "TriggerErrorGroup", "TriggerErrorAcSel"})
      own.push_back(std::string(channel) + name);
  own.insert(own.begin(), "DaliMonitorRate");
  own.insert(own.end(), {"ZarnToDali", "DaliToZarn"});
  EXPECT_EQ(Lines(clock + 1, names.end()), own);
}

TEST_F(DaliGatewayAgentTest, APlainGatewayIsReadAndWrittenBackAsItWas) {
  TDaliGatewayUnit* unit = Gateway(5);
  const auto sets = WriteBack(unit);
  const TDaliChannel& a = unit->Channel(TDaliGatewayUnit::ChannelA);
  // The model holds 1 where the text written back is 10, so the two forms must not be taken for
  // the same number.
  EXPECT_EQ(unit->GetDaliMonitorRate(), 1);
  EXPECT_TRUE(a.RampMatching->GetValue());
  EXPECT_TRUE(a.ErrorReportingStatus->GetValue());
  // A refresh time of 255 in the text becomes a cleared flag and a time of 0 in the model, and
  // goes out as 255 again.
  EXPECT_FALSE(a.EnableErrorRefreshTime->GetValue());
  EXPECT_EQ(a.ErrorRefreshTime->GetValue(), 0);

  // Group 12 of the enable-control application, made and saved, with the placeholder level.
  auto* group = dynamic_cast<TZarnGroup*>(a.EnableErrorGroup->GetObject());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetAddress(), 12);
  EXPECT_EQ(group->GetApplication()->GetNumber(), 203);
  EXPECT_FALSE(group->HasPlaceholderOid());
  // The level is written as 255 in the table below; in the model that is the shared placeholder
  // object, not null.
  EXPECT_EQ(a.EnableErrorLevel->GetObject(), unit->GetPlaceholderLevel());
  EXPECT_EQ(unit->GetPlaceholderLevel()->GetTagName(), "<Unused>");
  // Action selector 7 of group 4 in the trigger-control application.
  auto* trigger = dynamic_cast<TZarnGroup*>(a.TriggerErrorGroup->GetObject());
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(trigger->GetApplication()->GetNumber(), 202);
  auto* selector = dynamic_cast<TLevel*>(a.TriggerErrorAcSel->GetObject());
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(selector->GetGroup(), trigger);
  EXPECT_EQ(selector->GetValue(), 7);

  // A report-back entry of channel A switches its mapping on, and the maps stay as read.
  EXPECT_EQ(unit->GetToZarnMapping(TDaliGatewayUnit::ChannelA), dcOneToOne);
  // Channel B has no such entry and stays disabled, so the mapping is decided for each channel
  // separately.
  EXPECT_EQ(unit->GetToZarnMapping(TDaliGatewayUnit::ChannelB), dcDisabled);
  // The two maps are inverse here: 5 leads to 70 and 70 back to 5. An entry of 255 means no
  // target, as the neighbouring code 71 shows.
  EXPECT_EQ(unit->GetZarnToDali(5), 70);
  EXPECT_EQ(unit->GetDaliToZarn(70), 5);
  EXPECT_EQ(unit->GetDaliToZarn(0), 255);
  EXPECT_EQ(unit->GetDaliToZarn(71), 255);

  // Only the parameters listed are compared; further ones in the save do not fail the test. In
  // Application the second number, 95, is the secondary application.
  const std::map<std::string, std::string> expected = {
      {"Application", "255 95"},
      {"DaliMonitorRate", "10"},
      {"DaliARampMatching", "1"},
      {"DaliAErrorReportingStatus", "1"},
      {"DaliAErrorRefreshTime", "255"},
      {"DaliAEnableErrorGroup", "12"},
      {"DaliAEnableErrorLevel", "255"},
      {"DaliADisableErrorGroup", "255"},
      {"DaliADisableErrorLevel", "255"},
      {"DaliATriggerErrorGroup", "4"},
      {"DaliATriggerErrorAcSel", "7"},
      {"DaliBRampMatching", "0"},
      {"DaliBErrorReportingStatus", "0"},
      {"DaliBErrorRefreshTime", "255"},
      {"ZarnToDali", ztest::DaliFixtureZarnToDali()},
      {"DaliToZarn", ztest::DaliFixtureDaliToZarn()}};
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    // Without the name, at() would throw, so the test stops here with the name in the trace.
    ASSERT_TRUE(sets.count(name));
    EXPECT_EQ(sets.at(name), value);
  }
}

TEST_F(DaliGatewayAgentTest, TheRestoreModelKeepsStatusCorrectionAndARefreshOnlyWhileReporting) {
  TDaliGatewayUnit* unit = Gateway(6);
  ASSERT_TRUE(unit->HasRestore());
  auto sets = WriteBack(unit);
  const TDaliChannel& a = unit->Channel(TDaliGatewayUnit::ChannelA);
  const TDaliChannel& b = unit->Channel(TDaliGatewayUnit::ChannelB);
  EXPECT_TRUE(a.RampMatching->GetValue());
  EXPECT_TRUE(a.StatusCorrection->GetValue());
  EXPECT_EQ(a.RestoreLevel->GetValue(), 40);
  // Two flags share one number. The plain gateway writes 1 for ramp matching alone; with status
  // correction on as well it is 3, so the correction adds 2.
  EXPECT_EQ(sets["DaliARampMatching"], "3");
  EXPECT_EQ(sets["DaliARestoreLevel"], "40");
  EXPECT_TRUE(b.EnableErrorRefreshTime->GetValue());
  EXPECT_EQ(sets["DaliBErrorRefreshTime"], "30");
  // The secondary application is the gateway's; its primary is always 255.
  EXPECT_EQ(sets["Application"], "255 56");
  // Empty maps name no target anywhere.
  for (int i = 0; i < 256; ++i) {
    // ASSERT ends the test at the first wrong entry, where EXPECT could report up to 512.
    ASSERT_EQ(unit->GetZarnToDali(i), 255) << i;
    ASSERT_EQ(unit->GetDaliToZarn(i), 255) << i;
  }
  EXPECT_EQ(unit->GetToZarnMapping(TDaliGatewayUnit::ChannelA), dcDisabled);

  // Reporting switched off: the refresh goes out as none, whatever time is kept.
  unit->LoadWith({"ProgrammingParameters"});
  // Only the reporting flag is changed after a fresh read; the refresh flag and the time of 30 are
  // left as they are.
  b.ErrorReportingStatus->SetValue(false);
  unit->SaveWith({"ProgrammingParameters"});
  unit->LoadWith({"ProgrammingUnlock"});
  // WriteBack loads the unit anew first, so 255 is what the earlier save left on the server and
  // not a remnant in the model.
  EXPECT_EQ(WriteBack(unit)["DaliBErrorRefreshTime"], "255");
}

TEST_F(DaliGatewayAgentTest, EveryReadRebuildsTheActionListAndNamesApplication95Dali) {
  TDaliGatewayUnit* unit = Gateway(5);
  // Two reads are needed to tell rebuilding from appending: a list that grew would hold 394
  // entries after the second.
  for (int read = 0; read < 2; ++read) {
    unit->LoadWith({"ProgrammingParameters"});
    unit->LoadWith({"ProgrammingUnlock"});
    ASSERT_EQ(unit->DaliActions->GetCount(), 197);
  }
  struct TRow {
    // Position and code differ from the second channel on. Channel A takes 0 to 97 for both;
    // channel B starts at position 98 with code 128, an offset of 30, so position 193 has code
    // 223. The last entry, 196, jumps to 255.
    int Index;
    int Code;
    const char* Name;
    bool Scene;
  };
  for (const TRow& row :
       {TRow{0, 0, "DALI A Unit 0", false}, TRow{64, 64, "DALI A Group 1", false},
        TRow{80, 80, "DALI A Scene 1", true}, TRow{97, 97, "DALI A Off", false},
        TRow{98, 128, "DALI B Unit 0", false}, TRow{193, 223, "DALI B Scene 16", true},
        TRow{195, 225, "DALI B Off", false}, TRow{196, 255, "Unused", false}}) {
    TDaliAction* action = unit->DaliActions->ActionAt(row.Index);
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(action->GetAddress(), row.Code);
    EXPECT_EQ(action->GetTagName(), row.Name);
    EXPECT_EQ(action->Scene, row.Scene);
  }
  EXPECT_EQ(unit->GetApplication2Name(), "Dali");
  // The name is checked on the server as well as in the model, so the read must also have saved
  // it.
  EXPECT_EQ(ServerValue("!32/TagName"), "Dali");
  // Another name stays.
  Gateway(6)->LoadWith({"ProgrammingParameters"});
  Gateway(6)->LoadWith({"ProgrammingUnlock"});
  // The secondary application of this gateway is 56, and its name is left alone by the same kind
  // of read.
  EXPECT_EQ(Gateway(6)->GetApplication2Name(), "Lighting");
}

TEST_F(DaliGatewayAgentTest, AFailedReadSuggestsUnpluggingTheUnit) {
  // The fault must be in place before the load for the read to fail.
  Server->Fault(qtest::Answer("pp load", "408 Operation failed: Read failed"));
  qtest::ExpectFailure<EQaldoUnitParameterLoadFailed>(
      [&] { Gateway(5)->LoadWith({"ProgrammingParameters"}); },
      "Is unit connected to Zarn?|" + std::string(DaliUnplugHint) + "|");
  TOwned<TZarnDaliGatewayQaldoAgent> agent(New<TZarnDaliGatewayQaldoAgent>());
  // This agent has no target, so the hints do not depend on a unit. The text is spelled out here,
  // which also pins the wording that the check above takes from DaliUnplugHint.
  EXPECT_EQ(agent->Hints.HintsFor(EQaldoCommandTimeOut()),
            "Is unit connected to Zarn?|Try unplugging unit from Zarn for 10 seconds|");
}

}  // namespace
