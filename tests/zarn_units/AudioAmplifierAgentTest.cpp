// The audio amplifier agent against the simulator: its parameters after the computer
// interface's, each read into the model and written back, the live zone and the amplifier's
// own firmware read after every read, the zone's levels ramped after a write to the unit,
// and the single ramp request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "AudioAmplifierFixture.h"
#include "GatewayModelTest.h"
#include "support/ReplyClock.h"
#include "installation/units/interface/TZarnAudioAmplifierQaldoAgent.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoUnitCodes.h"

using ::testing::HasSubstr;

namespace {

using Lines = std::vector<std::string>;

class AudioAmplifierAgentTest : public ztest::GatewayModelTest {
 protected:
  std::string FixtureText() override { return ztest::AudioAmplifierFixture(); }
  TAudioAmplifierUnit* Amplifier(int32_t address) {
    auto* unit = dynamic_cast<TAudioAmplifierUnit*>(Main->Units->FindByAddress(address));
    EXPECT_NE(unit, nullptr) << address;
    return unit;
  }
  // The unit as the last network scan found it on the bus.
  void FoundOnTheBus(TAudioAmplifierUnit* unit) {
    TZarnUnit* found = Main->PhysicalUnits->CreateUnit();
    found->SetAddress(unit->GetAddress());
    found->SetUnitType(unit->GetUnitType());
  }
  static Lines Matching(const Lines& lines, const std::string& start) {
    Lines found;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
                 [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    return found;
  }
  // The parameters a write sends to its session, by name.
  std::map<std::string, std::string> Written() {
    std::map<std::string, std::string> sets;
    for (const std::string& line : Matching(Sent(), "pp set ")) {
      const size_t name = line.find(' ', 7) + 1;
      const size_t blank = line.find(' ', name);
      sets[line.substr(name, blank - name)] =
          blank == std::string::npos ? "" : line.substr(blank + 1);
    }
    return sets;
  }
};

TEST_F(AudioAmplifierAgentTest, TheAmplifiersParametersFollowTheInterfacesInTheirOrder) {
  TOwned<TKeshAgent> agent(QaldoAgentFactory()->CreateAgentFor(Amplifier(9)->ClassType()));
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(agent->ClassName(), "TZarnAudioAmplifierQaldoAgent");
  Lines names;
  for (int i = 0; i < agent->Attributes()->GetCount(); ++i)
    names.push_back(agent->Attributes()->GetAttribute(i)->GetName());
  const auto clock = std::find(names.begin(), names.end(), "ClockGenEnable");
  ASSERT_NE(clock, names.end());
  EXPECT_EQ(Lines(clock + 1, names.end()), (Lines{"ZoneNumber",
                                                  "AudioSyncEnable",
                                                  "LabelSyncEnable",
                                                  "UsePnP",
                                                  "MasterSlave",
                                                  "LEDControl",
                                                  "Volume",
                                                  "Balance",
                                                  "Bass",
                                                  "Treble",
                                                  "MuteLevel",
                                                  "PUPMute",
                                                  "HighPriority",
                                                  "SpeakersOn",
                                                  "IRKeyCodes",
                                                  "IRManufacturerCode",
                                                  "AlternateApplication",
                                                  "AlternateVolumeControlGroup",
                                                  "AlternateBassControlGroup",
                                                  "AlternateTrebleControlGroup",
                                                  "AlternateNextSourceGroup",
                                                  "AlternatePrevSourceGroup",
                                                  "AlternateButtonAGroup",
                                                  "AlternateButtonBGroup",
                                                  "AlternateLanguageGroup",
                                                  "AlternateAbsoluteSourceGroup"}));
}

TEST_F(AudioAmplifierAgentTest,
       ANeverProgrammedAmplifierReadsAtMiddleLevelsAndIsWrittenBackAsRead) {
  TAudioAmplifierUnit* unit = Amplifier(8);
  unit->SetActiveZoneNumber(5);
  Sent();
  unit->LoadWith({"ProgrammingParameters"});
  const Lines read = Sent();
  // Not on the bus: zone 0 without asking the unit; its own firmware is asked all the same.
  EXPECT_EQ(unit->GetActiveZoneNumber(), 0);
  EXPECT_THAT(read, ::testing::Not(::testing::Contains(HasSubstr("psync"))));
  EXPECT_EQ(Matching(read, "get !70 "), Lines{"get !70 FirmwareVersion"});
  EXPECT_EQ(unit->Version2->GetAsString(), "3.2");

  EXPECT_EQ(unit->Volume->GetValue(), 0);
  for (TIntegerAttribute* level : {unit->Balance, unit->Bass, unit->Treble})
    EXPECT_EQ(level->GetValue(), 128);
  EXPECT_EQ(unit->MuteLevel->GetValue(), 1);
  EXPECT_FALSE(unit->LEDControl->GetValue());
  EXPECT_EQ(unit->GetMasterSlave(), msMaster);
  EXPECT_TRUE(unit->PUPClearMute->GetValue());
  // The remote is recognised before the manufacturer code is taken.
  EXPECT_EQ(unit->GetIRRemoteType(), rtAmpIRRemote);
  EXPECT_EQ(unit->IRManufacturerCode->GetValue(), 77);
  EXPECT_EQ(unit->GetAlternateApplication(), Main->Applications->Find(56));
  EXPECT_EQ(unit->GetAlternateGroup(0), Kitchen);

  unit->SaveWith({"ProgrammingParameters", "Database"});
  auto sets = Written();
  const std::map<std::string, std::string> expected = {
      {"ZoneNumber", "3"},
      {"UsePnP", "1"},
      {"MasterSlave", "255"},
      {"LEDControl", "254"},
      {"Volume", "0"},
      {"Balance", "128"},
      {"MuteLevel", "1"},
      {"PUPMute", "0"},
      {"IRKeyCodes", ztest::AmplifierRemoteCodes()},
      {"IRManufacturerCode", "77"},
      {"AlternateApplication", "56"},
      {"AlternateVolumeControlGroup", "7"},
      {"AlternateBassControlGroup", "255"}};
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(sets.count(name));
    EXPECT_EQ(sets.at(name), value);
  }
  unit->LoadWith({"ProgrammingUnlock", "Database"});
}

TEST_F(AudioAmplifierAgentTest, ASlaveWithItsOwnLevelsAndHandEnteredCodesIsReadAsItIs) {
  TAudioAmplifierUnit* unit = Amplifier(9);
  unit->Version2->SetAsString("old");
  unit->LoadWith({"ProgrammingParameters"});
  EXPECT_EQ(unit->Volume->GetValue(), 250);
  EXPECT_EQ(unit->Balance->GetValue(), 100);
  EXPECT_EQ(unit->GetMasterSlave(), msSlave);
  EXPECT_TRUE(unit->LEDControl->GetValue());
  EXPECT_EQ(unit->MuteLevel->GetValue(), 20);
  EXPECT_EQ(unit->GetIRRemoteType(), rtOther);
  EXPECT_EQ(unit->IRManufacturerCode->GetValue(), 5);
  // The amplifier gives no firmware of its own.
  EXPECT_EQ(unit->Version2->GetAsString(), "");
  TZarnApplication* alternate = unit->GetAlternateApplication();
  ASSERT_NE(alternate, nullptr);
  EXPECT_EQ(alternate, Main->Applications->Find(100));

  Sent();
  unit->SaveWith({"ProgrammingParameters"});
  auto sets = Written();
  EXPECT_EQ(sets["MasterSlave"], "0");
  EXPECT_EQ(sets["LEDControl"], "255");
  EXPECT_EQ(sets["Balance"], "100");
  // Codes the parameter lacks are keys the remote does not have.
  EXPECT_EQ(sets["IRKeyCodes"], "1 2 3 255 255 255 255 255 255 255 255 255 255 255 255 255 ");
  EXPECT_EQ(sets["AlternateApplication"], "100");
  unit->LoadWith({"ProgrammingUnlock"});
}

TEST_F(AudioAmplifierAgentTest, AWriteToTheUnitRampsTheLiveZonesFourGroups) {
  TAudioAmplifierUnit* unit = Amplifier(8);
  FoundOnTheBus(unit);
  Sent();
  unit->LoadWith({"ProgrammingParameters"});
  EXPECT_THAT(Sent(), ::testing::IsSupersetOf({"do !70 Psync", "get !70 Zone"}));
  ASSERT_EQ(unit->GetActiveZoneNumber(), 9);
  unit->Volume->SetValue(200);

  unit->SaveWith({"ProgrammingParameters"});
  EXPECT_EQ(Matching(Sent(), "ramp "),
            (Lines{"ramp 254/205/73 200 0s force", "ramp 254/205/74 128 0s force",
                   "ramp 254/205/75 128 0s force", "ramp 254/205/76 128 0s force"}));
  unit->LoadWith({"ProgrammingUnlock"});
  // The project database's copy is no live amplifier.
  unit->SaveWith({"ProgrammingParameters", "Database"});
  EXPECT_EQ(Matching(Sent(), "ramp "), Lines{});
  unit->LoadWith({"ProgrammingUnlock", "Database"});

  // A single ramp goes out alone, whatever else is asked.
  Sent();
  unit->SaveWith(
      {"CommandRamp", "ProgrammingParameters", "RampingGroupAddress=12", "LevelValue=90"});
  EXPECT_EQ(Sent(), Lines{"ramp 254/205/12 90 0s force"});
}

// The unit answered the write; the zone's ramps after it met a lost connection: the write is
// told as saved, with what failed after it.
TEST_F(AudioAmplifierAgentTest, ARampAfterTheWriteThatFailsLeavesTheWriteSaved) {
  TAudioAmplifierUnit* unit = Amplifier(8);
  FoundOnTheBus(unit);
  unit->LoadWith({"ProgrammingParameters"});
  unit->Volume->SetValue(200);
  Server->Fault("disconnect for ramp times 1");
  EXPECT_THROW(unit->SaveWith({"ProgrammingParameters"}), EQaldoUnitSavedThenFailed);
}

// A zone the gateway does not give, unanswered or refused, keeps the zone known, and the
// amplifier's firmware is read after it all the same.
TEST_F(AudioAmplifierAgentTest, AZoneTheGatewayDoesNotGiveKeepsTheZoneKnown) {
  ztest::TReplyClock clock(Server->Sim());
  plat::TScopedClock scoped(clock);
  TAudioAmplifierUnit* unit = Amplifier(8);
  for (const std::string& fault :
       {std::string("delay 6000 for get times 1"), qtest::Answer("get", "408 Busy"),
        qtest::Answer("get", "420 Access denied: Insufficient access level")}) {
    SCOPED_TRACE(fault);
    unit->SetActiveZoneNumber(5);
    unit->Version2->SetAsString("old");
    Server->Fault(fault);
    EXPECT_NO_THROW(unit->LoadWith({"Zone", "VeskFirmwareVersion"}));
    EXPECT_EQ(unit->GetActiveZoneNumber(), 5);
    EXPECT_EQ(unit->Version2->GetAsString(), "3.2");
  }
  unit->LoadWith({"Zone"});
  EXPECT_EQ(unit->GetActiveZoneNumber(), 9);
}

TEST_F(AudioAmplifierAgentTest, SingleSettingsAreReadAndWrittenInASessionOfTheirOwnOrTheOneOpen) {
  TAudioAmplifierUnit* unit = Amplifier(9);
  unit->SetMasterSlave(msMaster);
  Sent();
  unit->LoadWith({"MasterSlave", "LoadPnPAndZone"});
  EXPECT_EQ(unit->GetMasterSlave(), msSlave);
  EXPECT_EQ(unit->ProgrammedZoneNumber->GetValue(), 3);
  EXPECT_TRUE(unit->UsePnP->GetValue());
  const Lines loads = Sent();
  EXPECT_EQ(Matching(loads, "pp start ").size(), 2u);
  EXPECT_EQ(Matching(loads, "pp end ").size(), 2u);
  EXPECT_FALSE(unit->HasNetworkSession());

  // With the unit's session open the write goes there, and the session stays.
  unit->LoadWith({"ProgrammingParameters"});
  const std::string session = unit->LiveSessionName;
  unit->UsePnP->SetValue(false);
  unit->ProgrammedZoneNumber->SetValue(6);
  Sent();
  unit->SaveWith({"UsePnP", "ProgrammingParameters"});
  EXPECT_EQ(Matching(Sent(), "pp "),
            (Lines{"pp set " + session + " UsePnP 0", "pp set " + session + " ZoneNumber 6"}));
  EXPECT_EQ(unit->LiveSessionName, session);
  unit->LoadWith({"ProgrammingUnlock"});
}

// The single settings' sessions of their own go again when the start, the load or a write
// meets a fault, and the failure reaches the caller.
TEST_F(AudioAmplifierAgentTest, ASettingsSessionOfItsOwnGoesAgainWhenItFails) {
  TAudioAmplifierUnit* unit = Amplifier(9);
  for (const char* verb : {"MasterSlave", "LoadPnPAndZone"}) {
    SCOPED_TRACE(verb);
    ExpectGivenBackAfterEveryFault(unit, ztest::FaultsAt({"pp start", "pp load"}),
                                   [&] { unit->LoadWith({verb}); });
  }
  ExpectGivenBackAfterEveryFault(unit, ztest::FaultsAt({"pp start", "pp load", "pp set"}),
                                 [&] { unit->SaveWith({"UsePnP"}); });
}

}  // namespace
