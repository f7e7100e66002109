// The first-generation output agent against the simulator: the per-channel lists of one
// item per channel, the sixteen group places, the area group's "0xFF", the logic function in
// bit 0 of the power-up delay, the seven copies of the light level and the inverted restore
// flag.
#include <gtest/gtest.h>

#include <string>

#include "DmxOutputFixture.h"
#include "FamilyAgentTest.h"
#include "ListText.h"
#include "installation/units/output/TZarn1RelayUnit.h"

namespace {

using ztest::Times;

// Reads units 40 and 41 of the DMX fixture, a relay with one channel and a dimmer with four. The
// tests check the objects after the load and then the text that Write produces from them, since
// several parameters are stored in another form than the unit's properties.
class FirstGenOutputAgentTest : public ztest::FamilyAgentTest {
 protected:
  std::string FixtureText() override { return ztest::DmxOutputFixture(); }
  // Hides the base's Read template within this class, so these tests pass just an address. A unit
  // of the wrong type is reported and comes back as null, without being loaded.
  TZarn1RelayUnit* Read(int32_t address) {
    auto* unit = dynamic_cast<TZarn1RelayUnit*>(Unit(address));
    EXPECT_NE(unit, nullptr) << address;
    if (unit) unit->LoadWith({"ProgrammingParameters"});
    return unit;
  }
  TZarnGroup* LightingGroup(int32_t number) {
    // The false asks only for a group that is already there, so a lookup made for a comparison
    // does not add one.
    return Main->Applications->Find(56)->Groups->GetGroupByNumber(number, false);
  }
};

TEST_F(FirstGenOutputAgentTest, AOneChannelRelayWritesOneItemPerChannelAndSixteenGroups) {
  TZarn1RelayUnit* unit = Read(40);
  ASSERT_NE(unit, nullptr);
  ASSERT_EQ(unit->Channels->GetCount(), 1);
  EXPECT_EQ(unit->GetAreaGroup(), LightingGroup(12));
  EXPECT_EQ(unit->GetLightLevel(), 0);
  TZarn1RelayChannel* channel = unit->ChannelAt(0);
  EXPECT_TRUE(channel->GetLogicFunction());
  EXPECT_EQ(channel->GetPowerUpDelay(), 6);
  EXPECT_EQ(unit->LogicGroupAt(5)->GetRelayLogicGroup(), LightingGroup(255));
  EXPECT_TRUE(unit->GetRestoreToPresetLevel());

  auto written = Write(unit);
  EXPECT_EQ(written.at("LogicGA0Associations"), "0 ");
  // The delay of 6 and the logic function in bit 0 make 7. A list with a single item is written
  // with a blank after it.
  EXPECT_EQ(written.at("LogicFunctionAndPowerUpDelay"), "7 ");
  EXPECT_EQ(written.at("GroupAddress"), Times(16, "255"));
  EXPECT_EQ(written.at("AreaGroupAddress"), "12");
  EXPECT_EQ(written.at("LightLevel"), Times(7, "0"));
  // The stored flag means the opposite of the property: restoring to the preset level is written
  // as 0.
  EXPECT_EQ(written.at("RestoreToPreviousLevel"), "0");

  channel->SetLogicFunction(false);
  // An odd delay on purpose: bit 0 belongs to the logic function, so 7 with the function off is
  // written as 6.
  channel->SetPowerUpDelay(7);
  channel->LogicAssociation(0)->SetValue(true);
  unit->SetAreaGroup(nullptr);
  unit->SetLightLevel(128);
  written = Write(unit);
  EXPECT_EQ(written.at("LogicFunctionAndPowerUpDelay"), "6 ");
  EXPECT_EQ(written.at("LogicGA0Associations"), "1 ");
  // No area group is written as the text "0xFF", while a group that is set is written in decimal,
  // as the 12 above.
  EXPECT_EQ(written.at("AreaGroupAddress"), "0xFF");
  EXPECT_EQ(written.at("LightLevel"), Times(7, "128"));
}

TEST_F(FirstGenOutputAgentTest, ADimmerReadsItsLogicGroupsAndHoldsTheLevelToAByte) {
  TZarn1RelayUnit* unit = Read(41);
  ASSERT_NE(unit, nullptr);
  ASSERT_EQ(unit->Channels->GetCount(), 4);
  // 255 is the highest value a byte can hold.
  EXPECT_EQ(unit->GetLightLevel(), 255);
  EXPECT_FALSE(unit->GetRestoreToPresetLevel());
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(unit->LogicGroupAt(i)->GetRelayLogicGroup(), LightingGroup(i + 1)) << i;
  // Short lists read as 0.
  EXPECT_EQ(unit->ChannelAt(3)->GetMinLevelTurnOn(), 0);
  const auto written = Write(unit);
  // Six logic groups and ten fillers of 255 make up the sixteen places.
  EXPECT_EQ(written.at("GroupAddress"), "1 2 3 4 5 6 " + Times(10, "255"));
  // The list that was read too short is written back in full, with one 0 for each of the four
  // channels.
  EXPECT_EQ(written.at("MinLevelTurnOn"), Times(4, "0"));
  EXPECT_EQ(written.at("LogicGA5Associations"), Times(4, "0"));
  EXPECT_EQ(written.at("RestoreToPreviousLevel"), "1");
  EXPECT_EQ(written.at("LightLevel"), Times(7, "255"));
}

}  // namespace
