// The sensors' live reads against the simulator: what is sent and waited for, what a reading
// holds when the unit cannot be asked or answers no number, and that a reading is told even
// when it repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "FamilyAgentTest.h"
#include "SensorFixture.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/units/input/Kel_TZarnMultisensorQaldoAgent.h"
#include "installation/units/input/TSensorQaldoAgents.h"

namespace {

using ztest::Lines;

// Runs readings against a simulated server whose units come from SensorFixture. Unit addresses
// choose the case: 60, 70 and 71 answer, while others are away or give an answer that is no
// number. Sent returns the commands logged since its last call and empties the log, so a bare call
// marks the start of what is compared next.
class SensorLiveReadTest : public ztest::FamilyAgentTest {
 protected:
  std::string FixtureText() override { return ztest::SensorFixture(); }
  TZarnMultisensorUnit* Multisensor(int32_t address) {
    auto* unit = dynamic_cast<TZarnMultisensorUnit*>(Unit(address));
    EXPECT_NE(unit, nullptr) << address;
    return unit;
  }
  // A failed reading does not come back as an exception here: the result has to be taken from the
  // attribute after the load, where failure is a value of its own.
  static int32_t AmbientLight(TZarnMultisensorUnit* unit) {
    unit->LoadWith({TZarnMultisensorQaldoAgent::AmbientLightVerb});
    return unit->GetLightLevelAmbientLux();
  }
};

TEST_F(SensorLiveReadTest, AmbientLightSyncsTheParametersThenReadsTheLiveValue) {
  TZarnMultisensorUnit* unit = Multisensor(60);
  const std::string path = unit->GetObjectPath();
  // Read from the server, the unit has not been asked yet.
  EXPECT_EQ(unit->GetLightLevelAmbientLux(), -1);
  EXPECT_EQ(unit->GetPotentiometerBReading(), -1);
  // Discards the commands that fetching the unit caused, so that the list below holds the reading
  // alone.
  Sent();
  int told = 0;
  unit->LightLevelAmbientLux->OnChange = [&](TKeshAttribute*) { ++told; };
  // The live value, not the light-level table of the same name, as the unit reports it.
  EXPECT_EQ(AmbientLight(unit), 87);
  // The sync has to go first, since the value is fetched from the server after the unit has passed
  // it on.
  EXPECT_EQ(Sent(), (Lines{"do " + path + " Psync", "get " + path + " LightLevel"}));
  EXPECT_EQ(told, 1);
  EXPECT_EQ(AmbientLight(unit), 87);
  // The second reading is again 87, yet the handler runs. A listener waiting for a result would
  // otherwise not learn that a repeated reading had finished.
  EXPECT_EQ(told, 2);

  // Two outcomes are kept apart: a unit that cannot be reached gives ReadFailed, and an answer
  // that is no number gives -1, the same value as a unit not yet asked.
  EXPECT_EQ(AmbientLight(Multisensor(61)), TZarnMultisensorQaldoAgent::ReadFailed);
  EXPECT_EQ(AmbientLight(Multisensor(62)), -1);
}

// The programming parameter "LightLevel" is the light-level table, apart from the live value of
// the same name.
TEST_F(SensorLiveReadTest, AMultisensorIsReadChangedAndWrittenBack) {
  auto* unit = Read<TZarnMultisensorUnit>(60);
  ASSERT_NE(unit, nullptr);
  EXPECT_TRUE(unit->OccupancyKeys->OccupancyAt(0)->GetLightAndMovement());
  EXPECT_TRUE(unit->OccupancyKeys->OccupancyAt(1)->GetSunset());
  EXPECT_TRUE(unit->OccupancyKeys->OccupancyAt(2)->GetLightAndMovement());
  EXPECT_FALSE(unit->GetLightLevelBroadcastActive());
  // The block is kept although broadcasting is off, so switching it on later finds its block.
  EXPECT_EQ(unit->GetLightLevelBroadcastBlock(), unit->BlockAt(2));
  EXPECT_EQ(unit->GetInfraredBankM(), irMBankNone);
  EXPECT_EQ(unit->GetLightLevelTargetLux(), 500);
  EXPECT_EQ(unit->GetLightLevelMarginPerc(), 20);
  EXPECT_EQ(unit->GetPowerUpLightLevelState(), pfRestore);
  EXPECT_EQ(unit->BlockAt(2)->GetLightLevel(), 0x12);
  // Reading the programming parameters has filled the table named LightLevel but must leave the
  // live reading untouched.
  EXPECT_EQ(unit->GetLightLevelAmbientLux(), -1);

  unit->OccupancyKeys->OccupancyAt(1)->SetSunset(false);
  unit->SetLightLevelTargetLux(800);
  unit->SetPowerUpLightLevelState(pfEnabled);
  const auto written = Write(unit);
  // One bit for each key: keys 0 and 2 give 1 + 4 = 5. Key 1 had the sunset bit, which was cleared
  // above, so PIRDark is 0.
  EXPECT_EQ(written.at("PIRLightMovement"), "5");
  EXPECT_EQ(written.at("PIRDark"), "0");
  // The target is written in tens of lux, 800 as 80. The margin is a percentage in the model but
  // goes out in the same unit, 20 % of 80 = 16, so a change of target alone changes both
  // parameters.
  EXPECT_EQ(written.at("PECTargetLux"), "80");
  EXPECT_EQ(written.at("PECMarginLux"), "16");
  EXPECT_EQ(written.at("IRBank"), "0");
  EXPECT_EQ(written.at("DisableIR"), "1");
  EXPECT_EQ(written.at("BroadcastActive"), "0");
  EXPECT_EQ(written.at("PECLevelStore"), "0");
  EXPECT_EQ(written.at("SingleJoinEnablerGroup"), "255");
  // The calibration factor must be left out of the write altogether, not written with a default.
  EXPECT_EQ(written.count("PECCalibrationFactor"), 0u);
  const std::vector<std::string> table = zarn_agent::SplitWords(written.at("LightLevel"));
  // The size is asserted first because the next line takes the ninth word directly. The default -1
  // turns an unreadable word into a failed comparison.
  ASSERT_EQ(table.size(), 10u);
  EXPECT_EQ(StrToIntDef(table[8], -1), 255);
}

// The sync may take four seconds and the reading two; a slower answer fails the reading.
TEST_F(SensorLiveReadTest, AmbientLightWaitsFourSecondsForTheSyncAndTwoForTheValue) {
  ztest::TReplyClock clock(Server->Sim());
  // Declared after the clock it refers to, so it is destroyed first and the clock outlives its
  // use.
  plat::TScopedClock scoped(clock);
  TZarnMultisensorUnit* unit = Multisensor(60);
  const std::string sync = "do " + unit->GetObjectPath() + " Psync";
  const std::string get = "get " + unit->GetObjectPath() + " LightLevel";
  // Delays lie 100 ms on either side of each limit. A sync that runs out of time ends the reading
  // before any get is sent, so that row expects one command; a late or refused get expects both.
  const struct {
    const char* fault;
    int32_t lux;
    Lines sent;
  } rows[] = {{"delay 3900 for do times 1", 87, {sync, get}},
              {"delay 4100 for do times 1", TZarnMultisensorQaldoAgent::ReadFailed, {sync}},
              {"delay 1900 for get times 1", 87, {sync, get}},
              {"delay 2100 for get times 1", TZarnMultisensorQaldoAgent::ReadFailed, {sync, get}},
              {"error \"402 Parameter LightLevel not found\" for get times 1",
               TZarnMultisensorQaldoAgent::ReadFailed,
               {sync, get}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fault);
    // Puts a neutral value in place so that the result of the row before cannot pass for this one.
    unit->LightLevelAmbientLux->SetValue(0);
    // "times 1" lets the fault act on one command and then lapse, so the rows do not affect each
    // other.
    Server->Fault(row.fault);
    Sent();
    EXPECT_EQ(AmbientLight(unit), row.lux);
    // The stop of a command that timed out may reach the log later: it is not compared.
    Lines sent = Sent();
    std::erase_if(sent, [](const std::string& line) { return line.rfind("STOP ", 0) == 0; });
    EXPECT_EQ(sent, row.sent);
  }
}

TEST_F(SensorLiveReadTest, PotentiometersAreReadAfterASyncWhoseFailureDoesNotMatter) {
  TZarnMultisensorUnit* unit = Multisensor(60);
  const std::string path = unit->GetObjectPath();
  // The refused sync does not stop this reading, whereas a timed-out sync ends the ambient light
  // reading. Both potentiometers are still asked.
  Server->Fault("error \"408 Operation failed: bus busy\" for do times 1");
  Sent();
  unit->LoadWith({TZarnMultisensorQaldoAgent::PotentiometersVerb});
  EXPECT_EQ(Sent(),
            (Lines{"do " + path + " Psync", "get " + path + " PotA", "get " + path + " PotB"}));
  // Each potentiometer is judged by itself: one gives 12 while the other, with no number in its
  // answer, gives -1.
  EXPECT_EQ(unit->GetPotentiometerAReading(), 12);
  EXPECT_EQ(unit->GetPotentiometerBReading(), -1);

  TZarnMultisensorUnit* away = Multisensor(61);
  away->LoadWith({TZarnMultisensorQaldoAgent::PotentiometersVerb});
  EXPECT_EQ(away->GetPotentiometerAReading(), TZarnMultisensorQaldoAgent::ReadFailed);
  EXPECT_EQ(away->GetPotentiometerBReading(), TZarnMultisensorQaldoAgent::ReadFailed);
}

TEST_F(SensorLiveReadTest, TheLightLevelSensorReadsItsLightCellAsLux) {
  auto* unit = dynamic_cast<TLightLevelSensorUnit*>(Unit(70));
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->GetAmbientLux(), -1);
  int told = 0;
  unit->AmbientLux->OnChange = [&](TKeshAttribute*) { ++told; };
  Sent();
  for (int i = 1; i <= 2; ++i) {
    unit->LoadWith({TLightLevelSensorQaldoAgent::AmbientLightVerb});
    // 289 lux is what LightCellToLux gives for a raw 128, so the attribute holds the converted
    // value and not the byte.
    EXPECT_EQ(unit->GetAmbientLux(), 289);
    EXPECT_EQ(told, i);
  }
  // The same line twice, one for each load: this sensor is asked directly, with no sync in front.
  EXPECT_EQ(Sent(), Lines(2, "getstatus " + unit->GetObjectPath() + "  $99"));

  auto* away = dynamic_cast<TLightLevelSensorUnit*>(Unit(72));
  away->LoadWith({TLightLevelSensorQaldoAgent::AmbientLightVerb});
  EXPECT_EQ(away->GetAmbientLux(), TLightLevelSensorQaldoAgent::ReadFailed);
}

TEST_F(SensorLiveReadTest, TheTemperatureSensorReadsWholeDegreesAndTheirFraction) {
  auto* unit = dynamic_cast<TTemperatureSensorUnit*>(Unit(71));
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->GetAmbientTemperature(), -1);
  int told = 0;
  unit->AmbientTemperature->OnChange = [&](TKeshAttribute*) { ++told; };
  Sent();
  for (int i = 1; i <= 2; ++i) {
    unit->LoadWith({TTemperatureSensorQaldoAgent::AmbientTemperatureVerb});
    // 22.5 has an exact binary form, so plain equality is sound for this value.
    EXPECT_EQ(unit->GetAmbientTemperature(), 22.5);
    EXPECT_EQ(told, i);
  }
  const std::string path = unit->GetObjectPath();
  // Each load asks twice, whole degrees first and then the fraction, and tells its result once,
  // after both are in.
  EXPECT_EQ(Sent(), (Lines{"getstatus " + path + "  $0E", "getstatus " + path + "  $0F",
                           "getstatus " + path + "  $0E", "getstatus " + path + "  $0F"}));

  // Off the bus, or the fraction refused: no temperature.
  for (int32_t address : {73, 74}) {
    auto* failed = dynamic_cast<TTemperatureSensorUnit*>(Unit(address));
    failed->LoadWith({TTemperatureSensorQaldoAgent::AmbientTemperatureVerb});
    EXPECT_EQ(failed->GetAmbientTemperature(), TTemperatureSensorQaldoAgent::ReadFailed) << address;
  }
  // Unit 74 comes last in the loop, so this last line shows that its whole degrees were accepted
  // and the fraction was asked for. Whole degrees alone are not kept as a temperature.
  EXPECT_EQ(Sent().back(), "getstatus " + Unit(74)->GetObjectPath() + "  $0F");
}

TEST_F(SensorLiveReadTest, TheSensorsVerbsAreRegistered) {
  const auto& verbs = QaldoAgentFactory()->Verbs;
  // Exactly 1 also rules out a verb registered twice.
  for (const char* verb : {TLightLevelSensorQaldoAgent::AmbientLightVerb,
                           TTemperatureSensorQaldoAgent::AmbientTemperatureVerb})
    EXPECT_EQ(std::count(verbs.begin(), verbs.end(), verb), 1) << verb;
}

// Served to whoever sends them, but offered to no one.
TEST_F(SensorLiveReadTest, TheMultisensorVerbsAreNotRegistered) {
  const auto& verbs = QaldoAgentFactory()->Verbs;
  // The tests above send these verbs with success, so serving a verb does not depend on this list.
  // The multisensor's AmbientLightVerb must also differ in text from the light-level sensor's
  // constant of the same name, which is in the list once.
  for (const char* verb : {TZarnMultisensorQaldoAgent::AmbientLightVerb,
                           TZarnMultisensorQaldoAgent::PotentiometersVerb})
    EXPECT_EQ(std::count(verbs.begin(), verbs.end(), verb), 0) << verb;
}

}  // namespace
