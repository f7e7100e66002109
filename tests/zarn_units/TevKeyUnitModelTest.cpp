// The switch-range models: which class a type code makes at which firmware, the range answers
// the agents choose their encodings by, and the corridor block's timer floor.
#include <gtest/gtest.h>

#include <string>

#include "InputBusFixture.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/units/input/TTevKeyUnits.h"
#include "qaldo/QaldoUnitCodes.h"

using namespace ztest;

namespace {

using TevKeyUnitModelTest = InputBusTest;

// The rows sit on both sides of the firmware steps. LumaroKey6 is generic at 1.2.9, a Tev class at
// 1.3.0 and still at 1.5.02, and a TevPro class at 1.5.03. ClassicRangeKey4 goes straight from
// generic at 1.4 to TevPro at 1.5, and MorvikInfraredKey2 is TevPro even at 0.1.
TEST_F(TevKeyUnitModelTest, TheFirmwareChoosesTheClassOfACode) {
  using namespace UnitCodes;
  struct TRow {
    const char* Code;
    const char* Firmware;
    const char* Class;
  };
  const TRow rows[] = {
      {LumaroKey6, "1.5.02", "TTevLumaroKeyUnit6"},
      {LumaroKey6, "1.5.03", "TTevProLumaroKeyUnit6"},
      {LumaroKey6, "1.3.0", "TTevLumaroKeyUnit6"},
      {LumaroKey6, "1.2.9", "TZarnUnitGeneric"},
      {MorvikKey4, "1.4.1", "TTevMorvikKeyUnit4"},
      {MorvikKey4, "2.0", "TTevProMorvikKeyUnit4"},
      {StandardKey8, "1.5.10", "TTevProStandardKeyUnit8"},
      {StandardKey2, "1.5.01", "TTevStandardKeyUnit2"},
      {ClassicRangeKey4, "1.4", "TZarnUnitGeneric"},
      {ClassicRangeKey4, "1.5", "TTevProClassicKeyUnit4"},
      {ClassicRangeInfraredKey4B, "1.6", "TTevProClassicIRKeyUnit4B"},
      {MorvikInfraredKey2, "0.1", "TTevProMorvikIRKeyUnit2"},
      {MorvikInfraredKey6, "1.5.02", "TTevProMorvikIRKeyUnit6"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::string(row.Code) + " " + row.Firmware);
    TZarnUnit* unit = AddUnit(row.Code, row.Firmware);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->ClassName(), row.Class);
    // A new key unit is expected to carry its class name as its own name; a unit that is no
    // TCoreKeyInputUnit is checked by class alone.
    if (auto* key = dynamic_cast<TCoreKeyInputUnit*>(unit)) {
      EXPECT_EQ(key->GetName(), row.Class);
    }
  }
}

TEST_F(TevKeyUnitModelTest, EachRangeAnswersForItsEncodings) {
  using namespace UnitCodes;
  struct TRow {
    const char* Code;
    const char* Firmware;
    int Keys;
    bool Infrared, Standard, Lumaro, Morvik, Classic, Pro, SecondBlocks;
  };
  const TRow rows[] = {
      {LumaroKey3, "1.4", 3, false, false, true, false, false, false, false},
      {LumaroKey3, "1.6", 3, false, false, true, false, false, true, true},
      {MorvikKey6, "1.4", 6, false, false, false, true, false, false, false},
      {MorvikKey6, "1.6", 6, false, false, false, true, false, true, true},
      {MorvikInfraredKey4, "1.6", 4, true, false, false, true, false, true, true},
      {StandardKey4, "1.4", 4, true, true, false, false, false, false, false},
      {StandardKey4, "1.6", 4, true, true, false, false, false, true, true},
      {ClassicRangeKey1, "1.6", 1, false, false, false, false, true, true, true},
      {ClassicRangeInfraredKey4A, "1.6", 4, true, false, false, false, true, true, true},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::string(row.Code) + " " + row.Firmware);
    auto* unit = dynamic_cast<TZarnTevInputUnit*>(AddUnit(row.Code, row.Firmware));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->KeyCount(), row.Keys);
    // The number of blocks does not follow the number of keys: the unit with one key has eight as
    // well.
    EXPECT_EQ(unit->BlockCount(), 8);
    EXPECT_EQ(unit->HasInfraredBank(), row.Infrared);
    EXPECT_EQ(unit->IsStandard(), row.Standard);
    EXPECT_EQ(unit->IsLumaro(), row.Lumaro);
    EXPECT_EQ(unit->IsMorvik(), row.Morvik);
    EXPECT_EQ(unit->IsClassic(), row.Classic);
    EXPECT_EQ(unit->IsPro(), row.Pro);
    auto* pro = dynamic_cast<TCoreTevProInputUnit*>(unit);
    // The answer of IsPro and the class itself have to agree. The same code changes sides with the
    // firmware: StandardKey4 is not Pro at 1.4 and is at 1.6.
    EXPECT_EQ(pro != nullptr, row.Pro);
    // The remaining questions belong to TCoreTevProInputUnit, so SecondBlocks counts only in rows
    // where Pro is true.
    if (!pro) continue;
    EXPECT_EQ(pro->SupportsSecondApplicationBlocks(), row.SecondBlocks);
    EXPECT_EQ(pro->SubsetFamilyKey(), "TEVPRO");
    EXPECT_EQ(pro->SecondSubsetFamilyKey(), "TEVPRO_S");
  }
}

// The floor of 2 needs two things at once: the link is on and the block is the corridor block. The
// steps change one of them at a time, so each setter has to work the floor out again, and moving
// the corridor block must also give the block it leaves its 0 back.
TEST_F(TevKeyUnitModelTest, TheCorridorBlockCannotTimeOutBelowTwoWhileTheLinkIsOn) {
  auto* unit = dynamic_cast<TCoreTevProInputUnit*>(AddUnit(UnitCodes::StandardKey4, "1.5.03"));
  ASSERT_NE(unit, nullptr);
  TInputBlock* block2 = unit->BlockAt(1);
  TInputBlock* block5 = unit->BlockAt(4);
  unit->SetCorridorGroupBlock(block2);
  EXPECT_EQ(block2->GetTimerMin(), 0);
  unit->SetCorridorLinkEnable(true);
  EXPECT_EQ(block2->GetTimerMin(), 2);
  unit->SetCorridorGroupBlock(block5);
  EXPECT_EQ(block2->GetTimerMin(), 0);
  EXPECT_EQ(block5->GetTimerMin(), 2);
  unit->SetCorridorLinkEnable(false);
  EXPECT_EQ(block5->GetTimerMin(), 0);
  unit->SetCorridorGroupBlock(nullptr);
  // With the link on but no block chosen there is nothing to raise: the setter must cope with
  // null, and block 5 must not regain the floor it had.
  unit->SetCorridorLinkEnable(true);
  EXPECT_EQ(block2->GetTimerMin(), 0);
  EXPECT_EQ(block5->GetTimerMin(), 0);
}

TEST_F(TevKeyUnitModelTest, BankAndColourCodesOutsideTheirTablesAreRefused) {
  EXPECT_EQ(TevProInfraredBankFromValue(3), irPBankGH);
  // Code 3 is the last bank, so 4 and -1 try the first numbers past either end.
  EXPECT_THROW(TevProInfraredBankFromValue(4), Exception);
  EXPECT_THROW(TevProInfraredBankFromValue(-1), Exception);
  EXPECT_THROW(TevProInfraredBankToValue(4), Exception);
  EXPECT_EQ(NightlightColourFromValue(1), nlcBlue);
  EXPECT_EQ(NightlightColourFromValue(2), nlcOrange);
  EXPECT_EQ(NightlightColourToValue(nlcBlue), 1);
  // Codes and model values are different numbers: code 2 reads as nlcOrange, but 2 handed over as
  // a model value lies outside the colours and is refused.
  EXPECT_THROW(NightlightColourToValue(2), Exception);
}

}  // namespace
