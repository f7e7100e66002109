// The multisensor agent's copies on the in-memory bus: occupancy flags as bit masks over the
// keys, the light-level target and margin on each firmware's scale, the broadcast, the
// infrared bank, the power-up states and the parameters that are always or never written.
#include <gtest/gtest.h>

#include <string>

#include "AgentCopy.h"
#include "InputBusFixture.h"
#include "installation/units/input/Kel_TZarnMultisensorQaldoAgent.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "qaldo/QaldoUnitCodes.h"

using namespace ztest;

namespace {

// Fixture that calls the agent's two copies directly: ParametersWritten gives the texts a unit
// would send, by parameter name, and CopyParametersIn puts such texts into a model. No server
// takes part. Where a test checks both directions it reads into a second unit, so that a value
// left behind by a setter cannot pass for one that was read. The firmware is chosen when the unit
// is added, because it decides the light-level scale.
class MultisensorAgentTest : public InputBusTest {
 protected:
  TZarnMultisensorUnit* AddMultisensor(const std::string& firmware = "1.9.03") {
    return AddModel<TZarnMultisensorUnit>(UnitCodes::Multisensor, firmware);
  }
  // Keys are numbered from 1 in the tests, as the bits are explained, but the records are indexed
  // from 0.
  static TInputKeyOccupancy* Record(TZarnMultisensorUnit* unit, int key) {
    return unit->OccupancyKeys->OccupancyAt(key - 1);
  }
};

TEST_F(MultisensorAgentTest, TheModelTakesTheMultisensorAgent) {
  TZarnMultisensorUnit* unit = AddMultisensor();
  EXPECT_EQ(UnitAgentOf(unit)->ClassName(), "TZarnMultisensorQaldoAgent");
}

// Key n is bit n - 1 of a mask, with one mask for each kind of flag. Keys 1 and 3 give 1 + 4 = 5,
// key 2 gives 2, and 128 is key 8.
TEST_F(MultisensorAgentTest, OccupancyFlagsAreBitsOfTheirKeys) {
  TZarnMultisensorUnit* unit = AddMultisensor();
  Record(unit, 1)->SetLightAndMovement(true);
  Record(unit, 3)->SetLightAndMovement(true);
  Record(unit, 2)->SetSunset(true);
  const TParameterTexts written = ParametersWritten(unit);
  EXPECT_EQ(written.at("PIRLightMovement"), "5");
  // A mask without flags is still written, as 0, which clears bits the unit may have held.
  EXPECT_EQ(written.at("PIRDarkMovement"), "0");
  EXPECT_EQ(written.at("PIRDark"), "2");

  TZarnMultisensorUnit* read = AddMultisensor();
  CopyParametersIn(read, {{"PIRLightMovement", "5"}, {"PIRDarkMovement", "128"}, {"PIRDark", "2"}});
  // Goes over all eight keys, so a flag set on a wrong key fails as well as one not set.
  for (int key = 1; key <= 8; ++key) {
    SCOPED_TRACE(key);
    EXPECT_EQ(Record(read, key)->GetLightAndMovement(), key == 1 || key == 3);
    EXPECT_EQ(Record(read, key)->GetDarkAndMovement(), key == 8);
    EXPECT_EQ(Record(read, key)->GetSunset(), key == 2);
  }
}

// The 18.5 scale reads a code by truncation: 55 steps are 1017 lux.
TEST_F(MultisensorAgentTest, TargetAndMarginAreLuxCodesOfTheFirmwaresScale) {
  // On 1.9.03 a step is 10 lux: 500 is code 50, and a margin of 20 percent is 10 steps. On 1.8.01,
  // 1000 / 18.5 is 54.05 and is written as 55; 55 * 18.5 is 1017.5 and reads as 1017, so a lux
  // value can change on its way through the unit. On 1.7.00 a margin of half gives 14 against a
  // target of 151, so there the codes are not in proportion to lux.
  const struct {
    const char* firmware;
    int lux, percent;
    const char* target;
    const char* margin;
    int luxRead;
  } rows[] = {{"1.9.03", 500, 20, "50", "10", 500},
              {"1.8.01", 1000, 20, "55", "11", 1017},
              {"1.7.00", 2000, 50, "151", "14", 2000}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.firmware);
    TZarnMultisensorUnit* unit = AddMultisensor(row.firmware);
    unit->SetLightLevelTargetLux(row.lux);
    unit->SetLightLevelMarginPerc(row.percent);
    const TParameterTexts written = ParametersWritten(unit);
    EXPECT_EQ(written.at("PECTargetLux"), row.target);
    EXPECT_EQ(written.at("PECMarginLux"), row.margin);

    // Has the same firmware as the writer, because a code means a different lux value on another
    // scale.
    TZarnMultisensorUnit* read = AddMultisensor(row.firmware);
    CopyParametersIn(read, {{"PECTargetLux", row.target}, {"PECMarginLux", row.margin}});
    EXPECT_EQ(read->GetLightLevelTargetLux(), row.luxRead);
    EXPECT_EQ(read->GetLightLevelMarginPerc(), row.percent);
  }
  TZarnMultisensorUnit* unit = AddMultisensor("1.9.03");
  // A percentage of a target of 0 cannot be worked out; the margin then reads as 0 whatever its
  // code is.
  CopyParametersIn(unit, {{"PECTargetLux", "0"}, {"PECMarginLux", "7"}});
  EXPECT_EQ(unit->GetLightLevelMarginPerc(), 0);
}

TEST_F(MultisensorAgentTest, BroadcastIsReadOnForOneToSixAndWrittenAsFour) {
  // The values on both sides of each limit: 1 and 6 are on, 0 and 7 are off.
  const struct {
    const char* value;
    bool active;
  } rows[] = {{"0", false}, {"1", true}, {"6", true}, {"7", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value);
    TZarnMultisensorUnit* unit = AddMultisensor();
    CopyParametersIn(unit, {{"BroadcastActive", row.value}, {"BroadcastBlock", "2"}});
    EXPECT_EQ(unit->GetLightLevelBroadcastActive(), row.active);
    // The block is read even when the broadcast is off, so switching it on later finds its block.
    EXPECT_EQ(unit->GetLightLevelBroadcastBlock(), unit->BlockAt(2));
  }
  TZarnMultisensorUnit* unit = AddMultisensor();
  unit->SetLightLevelBroadcastBlock(unit->BlockAt(4));
  unit->SetLightLevelBroadcastActive(true);
  const TParameterTexts written = ParametersWritten(unit);
  // The flag has one written form, so a unit that held another value from 1 to 6 gets 4 on the
  // next full write.
  EXPECT_EQ(written.at("BroadcastActive"), "4");
  EXPECT_EQ(written.at("BroadcastBlock"), "4");
}

// A timer the unit holds is its own: after a read, switching the broadcast off keeps it.
TEST_F(MultisensorAgentTest, AReadTakesTheTimersAsTheUnitHoldsThem) {
  TZarnMultisensorUnit* unit = AddMultisensor();
  unit->SetLightLevelBroadcastBlock(unit->BlockAt(2));
  unit->SetLightLevelBroadcastActive(true);
  // Switching the broadcast on made the model raise this block's timer and remember the block. The
  // test needs that memory, since the read below has to clear it.
  ASSERT_EQ(unit->GetLightLevelBroadcastRaisedBlock(), unit->BlockAt(2));
  // The timer list has one byte for each block, counted from 0, so the third, 0x1E, gives block 2
  // a timer of 30.
  CopyParametersIn(unit, {{"BroadcastActive", "4"},
                          {"BroadcastBlock", "2"},
                          {"TimerLowByte", "0x00 0x00 0x1E 0x00 0x00 0x00 0x00 0x00"}});
  EXPECT_EQ(unit->GetLightLevelBroadcastRaisedBlock(), nullptr);
  // With no raised block remembered, switching off has nothing to undo. If the read had left it,
  // the 30 from the unit would be lost here.
  unit->SetLightLevelBroadcastActive(false);
  EXPECT_EQ(unit->BlockAt(2)->GetTimer(), 30);
}

// Switching on in the model, the unit's low level above its high one: the read keeps both.
TEST_F(MultisensorAgentTest, AReadKeepsTheStoredLevelsTheUnitHolds) {
  TZarnMultisensorUnit* unit = AddMultisensor("1.9.03");
  // Already on before the read, so the levels arrive while the model's rule about high and low is
  // in force.
  unit->LightLevelBanks->BankSwitchAt(0)->SetSwitchActive(true);
  CopyParametersIn(unit, {{"LightLevelStore1", "0x10 0x00 0x00 0x00 0x00 0x00 0x00 0x00"},
                          {"LightLevelStore2", "0x20 0x00 0x00 0x00 0x00 0x00 0x00 0x00"},
                          {"BlockBankSwitchActive", "1 0 0 0 0 0 0 0"}});
  // The first store is the high level and the second the low one. On this firmware 0x10 is 16
  // steps or 160 lux and 0x20 is 32 steps or 320 lux, and neither may be moved to suit the other.
  EXPECT_EQ(unit->BlockAt(0)->GetLightStoredLevel1(), 0x10);
  EXPECT_EQ(unit->BlockAt(0)->GetLightStoredLevel2(), 0x20);
  EXPECT_EQ(unit->LightLevelBanks->BankSwitchAt(0)->GetHighLevelLux(), 160);
  EXPECT_EQ(unit->LightLevelBanks->BankSwitchAt(0)->GetLowLevelLux(), 320);
  EXPECT_TRUE(unit->LightLevelBanks->BankSwitchAt(0)->GetSwitchActive());
}

TEST_F(MultisensorAgentTest, DisabledInfraredIsItsOwnBankWhateverTheBankParameterHolds) {
  TZarnMultisensorUnit* unit = AddMultisensor();
  // Two parameters make up one model value. The disable flag decides first, so bank 2 is ignored
  // here and counts only in the next copy, where the flag is 0.
  CopyParametersIn(unit, {{"DisableIR", "1"}, {"IRBank", "2"}});
  EXPECT_EQ(unit->GetInfraredBankM(), irMBankNone);
  CopyParametersIn(unit, {{"DisableIR", "0"}, {"IRBank", "2"}});
  EXPECT_EQ(unit->GetInfraredBankM(), irMBankEF);

  unit->SetInfraredBankM(irMBankNone);
  TParameterTexts written = ParametersWritten(unit);
  // Switching infrared off writes 0 as the bank, so an earlier bank is not kept in the unit.
  EXPECT_EQ(written.at("IRBank"), "0");
  EXPECT_EQ(written.at("DisableIR"), "1");
  // Choosing a bank also has to clear the disable flag, or the unit would still ignore infrared.
  unit->SetInfraredBankM(irMBankGH);
  written = ParametersWritten(unit);
  EXPECT_EQ(written.at("IRBank"), "3");
  EXPECT_EQ(written.at("DisableIR"), "0");
}

TEST_F(MultisensorAgentTest, PowerUpStatesUseTheLightLevelTableAndTheStoreFlags) {
  TZarnMultisensorUnit* unit = AddMultisensor();
  // Two different states, so that the light-level and the occupancy store flags cannot be
  // confused.
  unit->SetPowerUpLightLevelState(pfEnabled);
  unit->SetPowerUpOccupancyState(pfRestore);
  const TParameterTexts written = ParametersWritten(unit);
  const std::vector<std::string> table = zarn_agent::SplitWords(written.at("LightLevel"));
  // Must hold before the ninth entry is read below. That entry carries the power-up level, and the
  // default of -1 makes a text that is no number fail the comparison with 255.
  ASSERT_GT(table.size(), 8u);
  EXPECT_EQ(StrToIntDef(table[8], -1), 255);
  EXPECT_EQ(written.at("PECLevelStore"), "0");
  EXPECT_EQ(written.at("PIRLevelStore"), "1");

  // The store flag is looked at first, and 1 means restore whatever the table holds. Otherwise
  // only 255 in the ninth entry means enabled: 7 does not, and a table too short to have the entry
  // reads as disabled.
  const struct {
    const char* store;
    const char* table;
    TZarnMultisensorPowerUpState state;
  } rows[] = {{"1", "0 0 0 0 0 0 0 0 0", pfRestore},
              {"0", "0 0 0 0 0 0 0 0 255", pfEnabled},
              {"0", "0 0 0 0 0 0 0 0 7", pfDisabled},
              {"0", "0 0 0", pfDisabled}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.table);
    CopyParametersIn(unit, {{"PECLevelStore", row.store}, {"LightLevel", row.table}});
    EXPECT_EQ(unit->GetPowerUpLightLevelState(), row.state);
  }
}

// Sets some references and leaves others empty, so both written forms appear: an unused group is
// 255, an unused key or block is -1.
TEST_F(MultisensorAgentTest, JoinEnablersAreAlwaysWrittenUnusedAndCalibrationNever) {
  TZarnMultisensorUnit* unit = AddMultisensor();
  unit->SetOccupancyEnableGroup(Lighting->Groups->GetGroupByNumber(12, true));
  unit->SetInfraredOccupancyKey(unit->KeyAt(3));
  unit->SetPotentiometerABlock(unit->BlockAt(6));
  unit->SetPotentiometerAFunction(ptBlockTimer);
  const TParameterTexts written = ParametersWritten(unit);
  // None of these can be set to a group in this test, yet each must be in the written texts; at()
  // throws for a name that is not there.
  for (const char* join :
       {"SingleJoinEnablerGroup", "DualJoinEnablerGroup", "SingleJoinEnablerControlGroup",
        "DualJoinEnablerControlGroup", "PECEnablerGroup", "CorridorLinkEnablerGroup"})
    EXPECT_EQ(written.at(join), "255") << join;
  // Counted instead of looked up, since the point is that the names are absent and a write leaves
  // the unit's calibration alone.
  EXPECT_EQ(written.count("PECCalibrationFactor"), 0u);
  EXPECT_EQ(written.count("PECCalibrationNegative"), 0u);
  EXPECT_EQ(written.at("PIREnablerGroup"), "12");
  // Keys and blocks are written by their index from 0, so KeyAt(3) is "3".
  EXPECT_EQ(written.at("PIRFunctionIRKey"), "3");
  EXPECT_EQ(written.at("PECFunctionIRKey"), "-1");
  EXPECT_EQ(written.at("PotentiometerATimerBlock"), "6");
  EXPECT_EQ(written.at("PotentiometerAFunction"), "2");
  EXPECT_EQ(written.at("PotentiometerBTimerBlock"), "-1");

  // Indexes outside the keys and blocks read as none.
  unit->SetInfraredLightLevelKey(unit->KeyAt(2));
  // The eight keys have indexes 0 to 7, so 8 is the first one outside and 7 the last that is
  // accepted. 255 and -1 read as none too.
  CopyParametersIn(unit, {{"PIRFunctionIRKey", "8"},
                          {"PECFunctionIRKey", "255"},
                          {"PotentiometerATimerBlock", "-1"},
                          {"IRBankKeyOffset", "7"}});
  EXPECT_EQ(unit->GetInfraredOccupancyKey(), nullptr);
  EXPECT_EQ(unit->GetInfraredLightLevelKey(), nullptr);
  EXPECT_EQ(unit->GetPotentiometerABlock(), nullptr);
  EXPECT_EQ(unit->GetInfraredKeyOffset(), unit->KeyAt(7));
}

TEST_F(MultisensorAgentTest, BankSwitchListsFollowTheBlocksAndSwitchOffBlocksOfFlaggedKeys) {
  TZarnMultisensorUnit* unit = AddMultisensor();
  // The lists are shorter than the eight blocks on purpose. PIRDarkMovement 1 flags key 1, and the
  // first allocation entry is 2.
  CopyParametersIn(unit, {{"BlockBankSwitchActive", "1 1 0 1"},
                          {"BlockGroupLogic", "0 1"},
                          {"BlockAllocation", "2 0 0 0 0 0 0 0"},
                          {"PIRDarkMovement", "1"}});
  EXPECT_TRUE(unit->LightLevelBanks->BankSwitchAt(0)->GetSwitchActive());
  // Its own entry in the list is 1, so it is off only because of the flagged key. Bank switch 2 is
  // off by its entry of 0.
  EXPECT_FALSE(unit->LightLevelBanks->BankSwitchAt(1)->GetSwitchActive());
  EXPECT_FALSE(unit->LightLevelBanks->BankSwitchAt(2)->GetSwitchActive());
  // The list has four words, yet the eighth switch is on: a short list does not leave the later
  // ones off. The same goes for the sixth group flag below, from a list of two.
  EXPECT_TRUE(unit->LightLevelBanks->BankSwitchAt(7)->GetSwitchActive());
  EXPECT_FALSE(unit->LightLevelBanks->BankSwitchAt(0)->GetEnableGroupOff());
  EXPECT_TRUE(unit->LightLevelBanks->BankSwitchAt(5)->GetEnableGroupOff());
  const TParameterTexts written = ParametersWritten(unit);
  // However short the list that was read, a write sends one word for each of the eight blocks.
  EXPECT_EQ(zarn_agent::SplitWords(written.at("BlockBankSwitchActive")).size(), 8u);
}

}  // namespace
