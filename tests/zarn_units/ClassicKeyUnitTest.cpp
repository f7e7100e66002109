// The classic key models and their agent's copy operations on the in-memory bus: parameters
// are given and taken as a map from name to text, the way the gateway hands them over. Which
// parameters each model writes, the learn flags by firmware text, the area group, the group
// and light level lists, timers, infrared bank codes, siblings by type code and auxiliary
// keys.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "AgentCopy.h"
#include "InputBusFixture.h"
#include "support/QaldoTestSupport.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/units/input/TClassicKeyUnits.h"
#include "installation/units/input/TZarnKeyInputQaldoAgent.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoUnitCodes.h"

using namespace ztest;

namespace {

// The tests check how the classic key models and their agent turn parameter text into model values
// and back, with no session or server between them. AddModel makes a unit with its type code and
// firmware, Read hands a map of texts to the agent, and Written collects what the agent would
// send. Many tests repeat Read, change and Written on one unit, so the state left by one step is
// the start of the next and their order matters. What is written need not equal what was read:
// values the unit cannot hold are replaced or make the read fail.
class ClassicKeyUnitTest : public InputBusTest {
 protected:
  // As a unit found on the bus: with its type code and firmware, on the lighting application
  // unless said otherwise.
  TZarnKeyInputUnit* AddModel(const char* code, const std::string& firmware = "1.2.63",
                              bool onLighting = true) {
    // A unit that is not a key input unit gives a recorded failure and null, so a caller that goes
    // on must assert first.
    auto* unit = dynamic_cast<TZarnKeyInputUnit*>(AddUnit(code, firmware));
    EXPECT_NE(unit, nullptr) << code;
    if (!unit) return nullptr;
    // Both are needed before the unit is used: siblings are matched by type code, and the firmware
    // text decides whether the learn parameters are written.
    unit->SetUnitType(code);
    unit->SetFirmwareVersion(firmware);
    if (onLighting) unit->SetApplication(Lighting);
    return unit;
  }
  static void Read(TZarnUnit* unit, const TParameterTexts& parameters) {
    CopyParametersIn(unit, parameters);
  }
  static TParameterTexts Written(TZarnUnit* unit) { return ParametersWritten(unit); }
  // Returns those of the given names that occur in the texts. A test can so compare the ones it
  // cares for and ignore all other parameters.
  static std::set<std::string> Present(const TParameterTexts& texts,
                                       std::initializer_list<const char*> names) {
    std::set<std::string> present;
    for (const char* name : names)
      if (texts.count(name)) present.insert(name);
    return present;
  }
};

// The parameters that only some models write. A name added here must also be added to the rows
// below of each model that writes it, since the sets are compared for equality.
const std::initializer_list<const char*> ModelDependent = {
    "LearnMode", "LearnAnyApp", "GAVBroadcastFlag", "IndicatorBrightness", "InfraRedBank"};

TEST_F(ClassicKeyUnitTest, EachModelWritesTheParametersItHas) {
  using namespace UnitCodes;
  // Written holds the expected part of ModelDependent, not everything the model sends.
  struct TRow {
    const char* Code;
    const char* Class;
    int Keys;
    std::set<std::string> Written;
  };
  const std::set<std::string> learnAndBrightness = {"LearnMode", "LearnAnyApp",
                                                    "IndicatorBrightness"};
  const std::set<std::string> broadcast = {"LearnMode", "LearnAnyApp", "GAVBroadcastFlag"};
  for (const TRow& row : {
           TRow{ClassicKey1, "TClassicKeyUnit1", 1, learnAndBrightness},
           TRow{ClassicKey2, "TClassicKeyUnit2", 2, learnAndBrightness},
           TRow{ClassicKey4, "TClassicKeyUnit4", 4, learnAndBrightness},
           TRow{ClassicInfraredKey4A,
                "TClassicIRKeyUnit4A",
                4,
                {"LearnMode", "LearnAnyApp", "IndicatorBrightness", "InfraRedBank"}},
           TRow{ClassicInfraredKey4B,
                "TClassicIRKeyUnit4B",
                4,
                {"LearnMode", "LearnAnyApp", "IndicatorBrightness", "InfraRedBank"}},
           TRow{ClassicBroadcastKey2, "TClassicBroadcastKeyUnit2", 2, broadcast},
           TRow{ClassicBroadcastKey4, "TClassicBroadcastKeyUnit4", 4, broadcast},
           TRow{AuxInputKey4, "TAuxInputKeyUnit4", 4, {"LearnMode", "LearnAnyApp"}},
           TRow{DinRailAuxInput4, "TDinRailAuxInputUnit4", 4, broadcast},
           // The clock unit never learns, whatever its firmware.
           TRow{ClockKey2, "TClockKeyUnit2", 2, {}},
       }) {
    SCOPED_TRACE(row.Class);
    // The default firmware, 1.2.63, is one that learns. Where a row lacks the learn parameters,
    // the model is the reason and not the firmware.
    TZarnKeyInputUnit* unit = AddModel(row.Code);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->ClassName(), row.Class);
    EXPECT_EQ(unit->GetName(), row.Class);
    EXPECT_EQ(unit->InputKeys->GetCount(), row.Keys);
    // The number of blocks does not follow the keys: a model with one key has four blocks too.
    EXPECT_EQ(unit->Blocks->GetCount(), 4);
    const TParameterTexts written = Written(unit);
    EXPECT_EQ(Present(written, ModelDependent), row.Written);
    // Nothing has been read yet, so there is no learned flag in the unit that would have to be
    // cleared.
    EXPECT_EQ(written.count("LearnedFlag"), 0u);
    // JPCommand has one item for each key: one word for ClassicKey1, two for ClockKey2.
    EXPECT_EQ(zarn_agent::SplitWords(written.at("JPCommand")).size(),
              static_cast<size_t>(row.Keys));
    // A new unit's indicators have no block yet: they show the first, never one before it.
    for (const std::string& item : zarn_agent::SplitWords(written.at("IndicatorBlockAssignment")))
      EXPECT_EQ(item, "0");
  }
}

// Learn support compares the firmware version as text: 1.10.0 is below 1.2.63.
TEST_F(ClassicKeyUnitTest, LearnParametersGoOnlyToFirmwareFrom1263AsText) {
  // The first differing character decides: in "1.10.0" the '1' after the point is below the '2' of
  // "1.2.63", while the '3' of "1.3" is above it.
  for (const auto& [firmware, learns] : std::map<std::string, bool>{
           {"1.2.62", false}, {"1.2.63", true}, {"1.10.0", false}, {"1.3", true}}) {
    SCOPED_TRACE(firmware);
    TZarnKeyInputUnit* unit = AddModel(UnitCodes::ClassicKey4, firmware);
    EXPECT_EQ(unit->SupportsLearn(), learns);
    const TParameterTexts written = Written(unit);
    // The two go together: a sum of 1, with only one of them written, fails in either case.
    EXPECT_EQ(written.count("LearnMode") + written.count("LearnAnyApp"), learns ? 2u : 0u);
    // A unit without learn keeps its model values whatever the unit sends.
    Read(unit, {{"LearnMode", "0"}, {"LearnAnyApp", "0"}, {"LearnedFlag", "0"}});
    // The unit sent "0", which reads as true because the values are inverted. A unit with learn
    // therefore takes true, and one without it stays at false.
    EXPECT_EQ(unit->GetLearnAnyApplication(), learns);
    EXPECT_EQ(unit->GetLearnedFlag(), learns);
  }
}

TEST_F(ClassicKeyUnitTest, TheLearnedFlagIsWrittenOnlyToClearAFlagTheUnitHad) {
  TZarnKeyInputUnit* unit = AddModel(UnitCodes::ClassicKey4);
  // Stored inverted: "1" reads as false.
  Read(unit, {{"LearnMode", "1"}, {"LearnAnyApp", "1"}, {"LearnedFlag", "1"}});
  EXPECT_FALSE(unit->GetLearnMode());
  EXPECT_FALSE(unit->GetLearnedFlag());
  // The unit reported no learned flag, so there is nothing to clear.
  EXPECT_EQ(Written(unit).count("LearnedFlag"), 0u);

  Read(unit, {{"LearnMode", "0"}, {"LearnAnyApp", "0"}, {"LearnedFlag", "0"}});
  EXPECT_TRUE(unit->GetLearnMode());
  EXPECT_TRUE(unit->GetLearnAnyApplication());
  // The read also keeps the flag as the unit had it; a later change is judged against that value.
  EXPECT_TRUE(unit->GetLearnedFlagOriginal());
  TParameterTexts written = Written(unit);
  // The flag is still as it was read, so it is left out, while LearnMode and LearnAnyApp go out
  // each time.
  EXPECT_EQ(written.count("LearnedFlag"), 0u);
  EXPECT_EQ(written.at("LearnMode"), "0");
  EXPECT_EQ(written.at("LearnAnyApp"), "0");

  // From true to false is the one change that is sent, and false is stored as "1".
  unit->SetLearnedFlag(false);
  written = Written(unit);
  EXPECT_EQ(written.at("LearnedFlag"), "1");
}

TEST_F(ClassicKeyUnitTest, NoAreaGroupIsWrittenAs0xFFAndReadAsTheUnusedGroup) {
  // The unit is left without the lighting application; the first write then has no area group to
  // send and puts 0xFF in its place.
  TZarnKeyInputUnit* unit = AddModel(UnitCodes::ClassicKey4, "1.2.63", false);
  EXPECT_EQ(Written(unit).at("AreaGroupAddress"), "0xFF");
  // Asking with false does not make the group. It must be missing here, or the check after the
  // read would not show that the read made it.
  ASSERT_EQ(Lighting->Groups->GetGroupByNumber(255, false), nullptr);
  Read(unit, {{"AreaGroupAddress", "0xFF"}, {"StatusReportInterval", "30"}});
  TZarnGroup* unused = Lighting->Groups->GetGroupByNumber(255, false);
  ASSERT_NE(unused, nullptr);
  EXPECT_EQ(unit->GetAreaGroup(), unused);
  EXPECT_EQ(unit->GetStatusReportInterval(), 30);
  Read(unit, {{"AreaGroupAddress", "12"}});
  EXPECT_EQ(unit->GetAreaGroup()->GetAddress(), 12);
  // A real group address goes out as a decimal number; only the missing group is written as 0xFF.
  EXPECT_EQ(Written(unit).at("AreaGroupAddress"), "12");
}

TEST_F(ClassicKeyUnitTest, GroupsBrightnessRampsAndTimersAsTheUnitHoldsThem) {
  TZarnKeyInputUnit* unit = AddModel(UnitCodes::ClassicKey4);
  // In GroupAddress the first four items belong to the blocks and the fifth to the indicator
  // brightness.
  Read(unit, {{"GroupAddress", "1 2 0xFF 4 9"},
              {"IndicatorBrightness", "2"},
              {"RampRate", "0 4"},
              {"TimerHighByte", "0x01 0 0 0"},
              {"TimerLowByte", "0x2C 0x1FF 0 0"},
              {"TimerExpiryCommand", "7 0x04 0x0F 3"},
              {"BlockAllocation", "1 2 12 0"}});
  EXPECT_EQ(unit->BlockAt(0)->GetGroup()->GetAddress(), 1);
  EXPECT_EQ(unit->BlockAt(2)->GetGroup()->GetAddress(), 255);
  // The number 2 in IndicatorBrightness is a code for the source and not a level.
  EXPECT_EQ(unit->GetIndicatorBrightnessSource(), ibsFirstBlock);
  EXPECT_EQ(unit->GetIndicatorBrightnessGroup()->GetAddress(), 9);
  // The second item of RampRate belongs to RampRate2; its code 4 is 20 seconds.
  EXPECT_EQ(unit->RampRate2->GetValue(), rr20Seconds);
  // The high byte counts 256 each: 1 * 256 + 0x2C = 300.
  EXPECT_EQ(unit->BlockAt(0)->GetTimer(), 300);
  // Only the low eight bits of an item are kept: 0x1FF becomes 0xFF, with a high byte of 0, and
  // goes back out as 0xFF.
  EXPECT_EQ(unit->BlockAt(1)->GetTimer(), 0xFF);
  // Only the timer-expiry functions stay; any other number is "Off Key".
  const char* expected[] = {"Off Key", "Down Key", "Off Key", "Off Key"};
  // Of the numbers read, 7, 4, 15 and 3, only 4 and 15 are expiry functions. The other two become
  // "Off Key" and are written back as 0x0F, not as they were read.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(unit->BlockAt(i)->GetTimerExpiryCommand()->GetDescription(), expected[i]) << i;
  // Key 3 uses blocks 3 and 4; the last key none.
  EXPECT_EQ(unit->KeyAt(2)->BlockCount(), 2);
  // The allocation is a bit mask: 12 is 4 + 8 and so names two blocks, 0 names none.
  EXPECT_EQ(unit->KeyAt(3)->BlockCount(), 0);

  unit->BlockAt(2)->SetGroup(nullptr);
  unit->SetIndicatorBrightnessSource(ibsAsLevel);
  unit->SetIndicatorBrightnessLevel(ibl_40Percent);
  TParameterTexts written = Written(unit);
  EXPECT_EQ(written.at("GroupAddress"), "1 2 0xFF 4 9");
  // 40 percent of 255 is 102.
  EXPECT_EQ(written.at("IndicatorBrightness"), "102");
  EXPECT_EQ(written.at("RampRate"), "0 4");
  EXPECT_EQ(written.at("TimerHighByte"), "0x01 0x00 0x00 0x00");
  EXPECT_EQ(written.at("TimerLowByte"), "0x2C 0xFF 0x00 0x00");
  EXPECT_EQ(written.at("TimerExpiryCommand"), "0x0F 0x04 0x0F 0x0F");
  EXPECT_EQ(written.at("BlockAllocation"), "1 2 12 0");
  // A level of 0 percent cannot go out as 0, because 0 is the code for the extra block, as the
  // next check shows. It is sent as 4.
  unit->SetIndicatorBrightnessLevel(ibl_0Percent);
  EXPECT_EQ(Written(unit).at("IndicatorBrightness"), "4");
  unit->SetIndicatorBrightnessSource(ibsExtraBlock);
  EXPECT_EQ(Written(unit).at("IndicatorBrightness"), "0");
  // No brightness at all: the brightness group is none, which the unit then puts on the unused
  // group.
  Read(unit, {{"GroupAddress", "1 2 3 4 9"}, {"IndicatorBrightness", ""}});
  EXPECT_EQ(unit->GetIndicatorBrightnessGroup()->GetAddress(), 255);
  // Without a brightness the source is the extra block, and the 9 in the fifth place of
  // GroupAddress is not taken as its group.
  EXPECT_EQ(unit->GetIndicatorBrightnessSource(), ibsExtraBlock);
}

// The unit's light level table is shared; a write sends it back at its read length with only
// this unit's window replaced.
TEST_F(ClassicKeyUnitTest, TheLightLevelTableIsWrittenBackAtItsReadLength) {
  TZarnKeyInputUnit* unit = AddModel(UnitCodes::ClassicKey4);
  // The index is the place where this unit's four levels start. No table has been read, so it is
  // only as long as needed: 4 + 4 = 8 items, those before the window filled with 0xFF.
  unit->SetLightLevelIndex(4);
  for (int i = 0; i < 4; ++i) unit->BlockAt(i)->SetLightLevel(0x20 + i);
  const std::string window = "0xFF 0xFF 0xFF 0xFF 0x20 0x21 0x22 0x23";
  EXPECT_EQ(Written(unit).at("LightLevel"), window);
  EXPECT_EQ(Written(unit).at("LightIndex"), "4");

  // Twelve items come in; places 4 to 7 are the levels of blocks 0 to 3.
  Read(unit, {{"LightIndex", "4"}, {"LightLevel", "1 2 3 4 0x40 0x41 0x42 0x43 9 10 11 12"}});
  EXPECT_EQ(unit->BlockAt(0)->GetLightLevel(), 0x40);
  EXPECT_EQ(unit->BlockAt(3)->GetLightLevel(), 0x43);
  unit->BlockAt(1)->SetLightLevel(0x80);
  // The length of twelve is kept. The items around the window go out as 0xFF and not as the 1 to 4
  // and 9 to 12 that were read.
  EXPECT_EQ(Written(unit).at("LightLevel"),
            "0xFF 0xFF 0xFF 0xFF 0x40 0x80 0x42 0x43 0xFF 0xFF 0xFF 0xFF");

  // A run of blanks separates two items, for the check of the read as for the table's reader:
  // the window stays in its place.
  Read(unit, {{"LightIndex", "4"},
              {"LightLevel", "1  2 3 4 0x50   0x51 0x52 0x53 9 10 11 12"},
              {"BlockAllocation", "5  6 7 8"}});
  // A split at every single blank would turn the start into "1", "", "2", "3", "4" and give block
  // 0 the level 4 instead of 0x50.
  EXPECT_EQ(unit->BlockAt(0)->GetLightLevel(), 0x50);
  EXPECT_EQ(unit->BlockAt(1)->GetLightLevel(), 0x51);
  EXPECT_EQ(unit->BlockAt(3)->GetLightLevel(), 0x53);
  // On the way out the items are joined by one blank, whatever the spacing was when read.
  EXPECT_EQ(Written(unit).at("BlockAllocation"), "5 6 7 8");
}

TEST_F(ClassicKeyUnitTest, InfraredBanksCrossBetweenUnitAndModel) {
  TZarnKeyInputUnit* unit = AddModel(UnitCodes::ClassicInfraredKey4A);
  // The codes 0 to 2 are the banks A to C, and 3 means no bank. All four go through one unit, so
  // each read must replace the bank of the one before.
  for (const auto& [value, bank] :
       std::map<int, TZarnInfraredBank>{{0, irBankA}, {1, irBankB}, {2, irBankC}, {3, irNone}}) {
    SCOPED_TRACE(value);
    Read(unit, {{"InfraRedBank", std::to_string(value)}});
    EXPECT_EQ(unit->GetInfraredBankValue(), bank);
    EXPECT_EQ(Written(unit).at("InfraRedBank"), std::to_string(value));
  }
  // A number outside the range fails the read and is not taken as "no bank". The message carries
  // the parameter, the text read and the range allowed.
  qtest::ExpectFailure<EQaldoUnitParameterFormatError>(
      [&] {
        Read(unit, {{"InfraRedBank", "5"}});
      },
      "InfraRedBank read as \"5\": the unit holds a number from 0 to 3");
  // The way out is guarded as well: a value that is no bank throws before any text is made from
  // it.
  qtest::ExpectFailure<Exception>([] { InfraredBankToParameter(4); },
                                  "Invalid TZarnInfraredBank value");
}

TEST_F(ClassicKeyUnitTest, KeysTakeTheirStagesIndicatorsAndBroadcastFlag) {
  // A model with two keys: the lists for keys and indicators have two items, while GroupAddress
  // still has four, one for each block.
  TZarnKeyInputUnit* unit = AddModel(UnitCodes::ClassicBroadcastKey2);
  Read(unit, {{"GAVBroadcastFlag", "0"},
              {"GroupAddress", "5 6 0xFF 0xFF"},
              {"BlockAllocation", "1 2"},
              {"JPCommand", "0x0B 0x05"},
              {"SRCommand", "0x00 0x0E"},
              {"LPCommand", "0x00 0x04"},
              {"LRCommand", "0x00 0x0E"},
              {"IndicatorBlockAssignment", "0 1"},
              {"IndicatorFunction", "1 3"}});
  // 0 means on for this flag, and 255 is written for off.
  EXPECT_TRUE(unit->GetGroupAddressValuesBroadcast());
  // The mask 1 gives key 0 the first block, whose group is 5.
  EXPECT_EQ(unit->KeyAt(0)->GetPrimaryGroup()->GetAddress(), 5);
  // The unit counts blocks from 0 and the indicator from 1, so the 1 read becomes block 2 and is
  // written back as 1 below.
  EXPECT_EQ(unit->KeyAt(1)->GetIndicator()->BlockNumber, 2);
  EXPECT_EQ(unit->KeyAt(1)->GetIndicator()->GetLEDFunction(), isAlwaysOn);
  TParameterTexts written = Written(unit);
  EXPECT_EQ(written.at("GAVBroadcastFlag"), "0");
  EXPECT_EQ(written.at("JPCommand"), "0x0B 0x05");
  EXPECT_EQ(written.at("LPCommand"), "0x00 0x04");
  EXPECT_EQ(written.at("IndicatorBlockAssignment"), "0 1");
  EXPECT_EQ(written.at("IndicatorFunction"), "1 3");
  // Any other flag is off.
  Read(unit, {{"GAVBroadcastFlag", "7"}});
  EXPECT_FALSE(unit->GetGroupAddressValuesBroadcast());
  // The 7 itself is not kept; off has one written form, 255.
  EXPECT_EQ(Written(unit).at("GAVBroadcastFlag"), "255");
  // A function the indicator does not have fails the read.
  ExpectFailure<EQaldoUnitParameterFormatError>(
      [&] {
        // The message names only the item that failed, "4", and not the whole list "4 0".
        Read(unit, {{"IndicatorFunction", "4 0"}});
      },
      "IndicatorFunction read as \"4\": the unit holds a number from 0 to 3");
}

TEST_F(ClassicKeyUnitTest, SiblingsMatchByTypeCodeAndNotTheirOwnType) {
  using namespace UnitCodes;
  TZarnUnit* one = AddModel(ClassicKey1);
  TZarnUnit* two = AddModel(ClassicKey2);
  TZarnUnit* four = AddModel(ClassicKey4);
  TZarnUnit* irA = AddModel(ClassicInfraredKey4A);
  TZarnUnit* irB = AddModel(ClassicInfraredKey4B);
  TZarnUnit* bc2 = AddModel(ClassicBroadcastKey2);
  TZarnUnit* bc4 = AddModel(ClassicBroadcastKey4);
  TZarnUnit* aux = AddModel(AuxInputKey4);
  TZarnUnit* otherAux = AddModel(AuxInputKey4);
  EXPECT_TRUE(one->IsSameModelAs(two));
  EXPECT_TRUE(one->IsSameModelAs(four));
  EXPECT_TRUE(four->IsSameModelAs(two));
  // Siblings are the other types of a family. A second unit with the very same type code does not
  // count, unlike under the base rule checked further down.
  EXPECT_FALSE(one->IsSameModelAs(AddModel(ClassicKey1)));
  // An equal number of keys is not enough: both have four, but the infrared models are a family of
  // their own, as are the broadcast models.
  EXPECT_FALSE(four->IsSameModelAs(irA));
  EXPECT_TRUE(irA->IsSameModelAs(irB));
  EXPECT_TRUE(irB->IsSameModelAs(irA));
  EXPECT_TRUE(bc2->IsSameModelAs(bc4));
  EXPECT_FALSE(bc2->IsSameModelAs(two));
  // The base rule: the same unit type.
  EXPECT_TRUE(aux->IsSameModelAs(otherAux));
  // Another auxiliary model with four inputs is still another unit type, so the base rule says no.
  EXPECT_FALSE(aux->IsSameModelAs(AddModel(DinRailAuxInput4)));
}

TEST_F(ClassicKeyUnitTest, EveryKeyOfAnAuxiliaryUnitIsAuxiliaryAlsoOneAddedLater) {
  auto* unit = dynamic_cast<TZarnKeyAuxInputUnit*>(AddModel(UnitCodes::AuxInputKey4));
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->SubsetFamilyKey(), "AUX");
  // Grows the list from 4 to 6 keys. The two new ones must be marked as auxiliary too, not just
  // those made with the unit.
  unit->InputKeys->SetCount(6);
  ASSERT_EQ(unit->InputKeys->GetCount(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(unit->KeyAt(i)->GetMacroFunction()->AuxiliaryKey) << i;
  // The counter-check: on an ordinary key the mark is off, so the loop above does not merely see a
  // default.
  EXPECT_FALSE(AddModel(UnitCodes::ClassicKey4)->KeyAt(0)->GetMacroFunction()->AuxiliaryKey);
  EXPECT_EQ(AddModel(UnitCodes::ClockKey2)->SubsetFamilyKey(), "CLK");
}

}  // namespace
