// The multisensor model: its occupancy records and bank switches linked to keys and blocks, the
// lux scale of its firmware, bank switching, the occupancy flags against the key functions,
// the light-level broadcast and the block shared by the two movement keys.
#include <gtest/gtest.h>

#include "AgentCopy.h"
#include "InputBusFixture.h"
#include "installation/units/input/TZarnMultisensorUnit.h"
#include "keshxml/Kel_TKeshObject.h"
#include "qaldo/QaldoUnitCodes.h"

using namespace ztest;

namespace {

// The helpers take one-based key and block numbers and turn them into positions in the unit's
// zero-based lists. Occupancy records and bank switches are looked up through the key or block
// they are linked to, not by position, so Record and Bank work only while the linking that
// ExpectLinked checks is intact.
class MultisensorUnitTest : public InputBusTest {
 protected:
  TZarnMultisensorUnit* AddMultisensor(const std::string& firmware = "1.9.03") {
    return AddModel<TZarnMultisensorUnit>(UnitCodes::Multisensor, firmware);
  }
  // The key on exactly the given block (1-based).
  static TInputKey* KeyOnBlock(TZarnMultisensorUnit* unit, int key, int block) {
    // Clearing first makes the given block the key's only one, whatever it was on before. The
    // key's function is not touched, so the helper can also move a key that already has one.
    TInputKey* k = unit->KeyAt(key - 1);
    k->ClearBlocks();
    k->AddBlockByNumber(block);
    return k;
  }
  static TInputKeyOccupancy* Record(TZarnMultisensorUnit* unit, int key) {
    return unit->OccupancyKeys->FindByKey(unit->KeyAt(key - 1));
  }
  static TInputBlockBankSwitch* Bank(TZarnMultisensorUnit* unit, int block) {
    return unit->LightLevelBanks->FindByBlock(unit->BlockAt(block - 1));
  }
  // The counts are asserted before the loop so that no index runs past a short list. A failed
  // ASSERT returns from this helper only; the calling test goes on.
  static void ExpectLinked(TZarnMultisensorUnit* unit) {
    ASSERT_EQ(unit->InputKeys->GetCount(), 8);
    ASSERT_EQ(unit->OccupancyKeys->GetCount(), 8);
    ASSERT_EQ(unit->Blocks->GetCount(), 8);
    ASSERT_EQ(unit->LightLevelBanks->GetCount(), 8);
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(unit->OccupancyKeys->OccupancyAt(i)->GetInputKey(), unit->KeyAt(i));
      EXPECT_EQ(unit->LightLevelBanks->BankSwitchAt(i)->GetBlock(), unit->BlockAt(i));
      EXPECT_TRUE(unit->KeyAt(i)->GetMacroFunction()->MultisensorKey);
    }
  }
};

TEST_F(MultisensorUnitTest, ANewUnitLinksARecordToEachKeyAndASwitchToEachBlockAlsoAfterLoading) {
  TZarnMultisensorUnit* unit = AddMultisensor();
  EXPECT_EQ(unit->ClassName(), "TMultisensorUnit8");
  EXPECT_EQ(unit->GetName(), "TMultisensorUnit8");
  EXPECT_EQ(unit->SubsetFamilyKey(), "MULTISENSOR");
  EXPECT_TRUE(unit->IsMultisensor());
  EXPECT_EQ(unit->GetLightLevelAmbientLux(), -1);
  EXPECT_EQ(unit->GetPotentiometerAReading(), -1);
  ExpectLinked(unit);

  // Key 2 goes on block 3, so key number and block number differ and a record or switch linked to
  // the wrong partner would show up after the load.
  KeyOnBlock(unit, 2, 3)->SetFunction(TKeyMacroFunctionType::kfPIRAutoOn);
  Bank(unit, 5)->SetEnableGroupOff(true);
  // The unit loads its own saved text over itself. Records and switches must be linked to the keys
  // and blocks as they stand after the load, so each is looked up again below rather than held
  // from before.
  unit->LoadFromXMLText(GetXMLText(unit));
  ExpectLinked(unit);
  EXPECT_TRUE(Record(unit, 2)->GetDarkAndMovement());
  // No test line forbids switching on block 3; it follows from key 2 on that block having an
  // occupancy function.
  EXPECT_FALSE(Bank(unit, 3)->GetSwitchAllowed());
  EXPECT_TRUE(Bank(unit, 5)->GetEnableGroupOff());
}

TEST_F(MultisensorUnitTest, TheLuxScaleFollowsTheFirmwareByDottedComparison) {
  const struct {
    const char* firmware;
    TZarnLuxScale scale;
    // On the 18.5 step, 55 * 18.5 = 1017.5 and the fraction is dropped, giving 1017. The two-range
    // scale and the step of 10 both give 550 for this code, so only the check of the scale itself
    // tells those two apart.
    int luxOfCode55;
  } rows[] = {{"1.8.00", lsTwoRange, 550},
              {"1.8.01", lsStep18_5, 1017},
              {"1.9.02", lsStep18_5, 1017},
              {"1.9.03", lsStep10, 550},
              {"1.10.0", lsStep10, 550}};
  // Version 1.10.0 must count as later than 1.9.03 because its parts are compared as numbers, 10
  // against 9. Compared as text it would sort before 1.8.00.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.firmware);
    TZarnMultisensorUnit* unit = AddMultisensor(row.firmware);
    EXPECT_EQ(unit->LuxScale(), row.scale);
    EXPECT_EQ(unit->LuxCodeToLuxOfScale(55), row.luxOfCode55);
    EXPECT_EQ(unit->HasCurrentFirmware(), row.scale == lsStep10);
  }
}

// While switching, the side that moved takes the other along; off, both keep their values. The
// block's stored levels follow as codes of the scale.
TEST_F(MultisensorUnitTest, AHighLevelBelowTheLowOneLowersItOnlyWhileSwitching) {
  TZarnMultisensorUnit* unit = AddMultisensor("1.9.03");
  TInputBlockBankSwitch* bank = Bank(unit, 1);
  // Switching has not been turned on here, so a low level of 500 above a high level of 300 is
  // allowed to stand. Stored level 1 carries the high side and stored level 2 the low side: on the
  // step of 10, 300 becomes 30 and 500 becomes 50.
  bank->SetLowLevelLux(500);
  bank->SetHighLevelLux(300);
  EXPECT_EQ(bank->GetLowLevelLux(), 500);
  EXPECT_EQ(unit->BlockAt(0)->GetLightStoredLevel1(), 30);
  EXPECT_EQ(unit->BlockAt(0)->GetLightStoredLevel2(), 50);

  // The high level is put back above the low one before switching starts, so the change seen next
  // comes from the setter and not from the activation. Lowering high to 200 then pulls low from
  // 500 to 200, and raising low to 600 pushes high up to 600.
  bank->SetHighLevelLux(800);
  bank->SetSwitchActive(true);
  bank->SetHighLevelLux(200);
  EXPECT_EQ(bank->GetLowLevelLux(), 200);
  EXPECT_EQ(unit->BlockAt(0)->GetLightStoredLevel2(), 20);
  bank->SetLowLevelLux(600);
  EXPECT_EQ(bank->GetHighLevelLux(), 600);

  // A block's levels set elsewhere come back as lux.
  unit->BlockAt(0)->SetLightStoredLevel1(90);
  // Code 90 on the step of 10 is 900 lux, which replaces the 600 last reached through the bank
  // switch.
  EXPECT_EQ(bank->GetHighLevelLux(), 900);
}

TEST_F(MultisensorUnitTest, AnOccupancyFunctionSetsItsFlagAndStopsBankSwitchingOnTheKeysBlocks) {
  TZarnMultisensorUnit* unit = AddMultisensor();
  TInputKey* key = KeyOnBlock(unit, 1, 4);
  // With the key on two blocks, the loop below proves that the function reaches each block of the
  // key and not just the first.
  key->AddBlockByNumber(5);
  // Both switches are on before the function is set, so finding them off afterwards is an effect
  // of the function.
  Bank(unit, 4)->SetSwitchActive(true);
  Bank(unit, 5)->SetSwitchActive(true);
  key->SetFunction(TKeyMacroFunctionType::kfPIRAutoOn);
  TInputKeyOccupancy* record = Record(unit, 1);
  EXPECT_FALSE(record->GetLightAndMovement());
  EXPECT_TRUE(record->GetDarkAndMovement());
  EXPECT_FALSE(record->GetSunset());
  for (int block : {4, 5}) {
    SCOPED_TRACE(block);
    EXPECT_FALSE(Bank(unit, block)->GetSwitchActive());
    EXPECT_FALSE(Bank(unit, block)->GetSwitchAllowed());
  }
  EXPECT_TRUE(Bank(unit, 6)->GetSwitchAllowed());

  // The key, its function kept, moves to block 6: block 6 stops switching, block 4 may again.
  Bank(unit, 6)->SetSwitchActive(true);
  // Only the key's block list changes here, with no new call to SetFunction, so the change of
  // blocks must itself bring the bank switches up to date.
  KeyOnBlock(unit, 1, 6);
  EXPECT_FALSE(Bank(unit, 6)->GetSwitchActive());
  EXPECT_FALSE(Bank(unit, 6)->GetSwitchAllowed());
  EXPECT_TRUE(Bank(unit, 4)->GetSwitchAllowed());
  // The written list is zero-based, so entry 5 belongs to block 6.
  EXPECT_EQ(QaldoListItems(ParametersWritten(unit).at("BlockBankSwitchActive")).at(5), "0");
}

TEST_F(MultisensorUnitTest, WithoutHandlersFlagsAndKeyFunctionsLeaveEachOtherAlone) {
  TZarnMultisensorUnit* unit = AddMultisensor();
  TInputKey* key = KeyOnBlock(unit, 3, 3);
  key->SetFunction(TKeyMacroFunctionType::kfPIRSunset);
  TInputKeyOccupancy* record = Record(unit, 3);
  ASSERT_TRUE(record->GetSunset());

  // The record now holds two flags, sunset from the function and this one. Neither this change nor
  // the key's move to kfOn may disturb the other side while no handler is set.
  record->SetLightAndMovement(true);
  EXPECT_EQ(key->ChosenFunctionType(), TKeyMacroFunctionType::kfPIRSunset);
  key->SetFunction(TKeyMacroFunctionType::kfOn);
  EXPECT_TRUE(record->GetLightAndMovement());
  EXPECT_TRUE(record->GetSunset());

  // With handlers the flags clear when the key leaves, and a single flag sets the function.
  unit->OnOccupancyFunctionLeft = [](TInputKeyOccupancy*, bool& clear, bool&) { clear = true; };
  // Each handler answers through its reference argument: clear lets the flags be emptied, apply
  // lets them choose the key's function.
  unit->OnOccupancyFlagsChanged = [](TInputKeyOccupancy*, bool& apply) { apply = true; };
  // A fresh key is used because key 3 still carries the two flags from the first half.
  TInputKey* other = KeyOnBlock(unit, 4, 4);
  other->SetFunction(TKeyMacroFunctionType::kfPIRManualOn);
  other->SetFunction(TKeyMacroFunctionType::kfOn);
  EXPECT_TRUE(Record(unit, 4)->HasNoFlags());
  // This is the mapping of kfPIRAutoOn to the dark flag run backwards; the record must be empty
  // first so that exactly one flag is set.
  Record(unit, 4)->SetDarkAndMovement(true);
  EXPECT_EQ(other->ChosenFunctionType(), TKeyMacroFunctionType::kfPIRAutoOn);
}

// Only the block the broadcast raised gets its timer back: a 30-second timer of its own stays,
// and the raised block is remembered over a save and load.
TEST_F(MultisensorUnitTest, ABroadcastingBlockRunsThirtySecondsAndStartsOnExpiry) {
  TZarnMultisensorUnit* unit = AddMultisensor();
  TInputBlock* third = unit->BlockAt(2);
  TInputBlock* own = unit->BlockAt(5);
  // This block's own timer equals the value the broadcast sets, so a timer of 30 alone cannot tell
  // which block was raised. The unit has to remember it.
  own->SetTimer(30);
  TInputKey* movement = KeyOnBlock(unit, 3, 3);
  movement->SetFunction(TKeyMacroFunctionType::kfPIRManualOn);
  unit->SetLightLevelBroadcastBlock(third);
  unit->SetLightLevelBroadcastActive(true);
  EXPECT_EQ(third->GetTimer(), 30);
  ASSERT_NE(third->GetTimerExpiryCommandOverride(), nullptr);
  EXPECT_EQ(third->GetTimerExpiryCommandOverride()->GetDisplayText(), "Start");
  EXPECT_EQ(own->GetTimerExpiryCommandOverride(), nullptr);
  // The movement key sat on the broadcasting block, and starting the broadcast took its function
  // away.
  EXPECT_EQ(movement->ChosenFunctionType(), TKeyMacroFunctionType::kfUnused);
  EXPECT_EQ(own->GetTimer(), 30);

  unit->LoadFromXMLText(GetXMLText(unit));
  // The comparison uses a block fetched after the load, so it holds whether or not loading keeps
  // the earlier block objects.
  ASSERT_EQ(unit->GetLightLevelBroadcastRaisedBlock(), unit->BlockAt(2));
  unit->SetLightLevelBroadcastActive(false);
  EXPECT_EQ(unit->BlockAt(2)->GetTimer(), 0);
  EXPECT_EQ(unit->BlockAt(2)->GetTimerExpiryCommandOverride(), nullptr);
  EXPECT_EQ(unit->BlockAt(5)->GetTimer(), 30);

  // Moving the broadcast hands the raise over: the old block back to 0, the new one raised.
  unit->SetLightLevelBroadcastActive(true);
  unit->SetLightLevelBroadcastBlock(unit->BlockAt(1));
  EXPECT_EQ(unit->BlockAt(2)->GetTimer(), 0);
  EXPECT_EQ(unit->BlockAt(1)->GetTimer(), 30);
  EXPECT_EQ(unit->GetLightLevelBroadcastRaisedBlock(), unit->BlockAt(1));
}

TEST_F(MultisensorUnitTest, TheTwoMovementKeysShareBlockTwo) {
  const struct {
    int secondBlock;
    bool sharing;
  } rows[] = {{2, true}, {3, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.secondBlock);
    // A new unit for each row keeps the preference set by the sharing row from carrying over into
    // the other.
    TZarnMultisensorUnit* unit = AddMultisensor();
    KeyOnBlock(unit, 1, 2)->SetFunction(TKeyMacroFunctionType::kfPIRManualOn);
    KeyOnBlock(unit, 2, row.secondBlock)->SetFunction(TKeyMacroFunctionType::kfPIRAutoOn);
    // Sharing is worked out from both keys together, so the update comes after both have their
    // block and function. With both on block 2 each key prefers its own block; with key 2 on block
    // 3 neither does.
    unit->UpdateBlockSharing();
    EXPECT_EQ(unit->KeyAt(0)->PreferOwnBlock, row.sharing);
    EXPECT_EQ(unit->KeyAt(1)->PreferOwnBlock, row.sharing);
  }
}

TEST_F(MultisensorUnitTest, ParameterCodesOutsideTheirTypesRaise) {
  // Code 3 is the last valid bank, which makes 4 the first one refused below. The messages say
  // "index" when a code is turned into the type and "value" for the way back.
  EXPECT_EQ(ToZarnMultisensorInfraredBank(3), irMBankGH);
  EXPECT_EQ(ZarnMultisensorInfraredBankToInt(irMBankNone), 0);
  EXPECT_EQ(ZarnMultisensorInfraredBankToInt(irMBankEF), 2);
  const struct {
    std::function<void()> convert;
    const char* message;
  } rows[] = {
      {[] { ToZarnMultisensorInfraredBank(4); }, "Invalid TZarnMultisensorInfraredBank index"},
      {[] { ZarnMultisensorInfraredBankToInt(5); }, "Invalid TZarnMultisensorInfraredBank value"},
      {[] { ToZarnPotentiometerFunction(4); }, "Invalid TZarnPotentiometerFunction index"},
      {[] { ZarnPotentiometerFunctionToInt(-1); }, "Invalid TZarnPotentiometerFunction value"},
      {[] { ToZarnMultisensorIndicatorControl(4); },
       "Invalid TZarnMultisensorIndicatorControl index"},
      {[] { ZarnMultisensorIndicatorControlToInt(9); },
       "Invalid TZarnMultisensorIndicatorControl value"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.message);
    try {
      row.convert();
      // Reached only if the conversion returned normally; without it a row that raises nothing
      // would pass unnoticed.
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), row.message);
    }
  }
}

}  // namespace
