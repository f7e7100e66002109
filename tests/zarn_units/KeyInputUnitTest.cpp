// The key unit model: which block a key takes for its group, scene keys on their own block,
// key functions that touch the timer, the moves of keys and blocks when the unit's
// applications change, and the parameter encodings the agents write.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "KeyUnitFixture.h"
#include "installation/units/input/Kel_TKeyMicroFunction.h"

using namespace ztest;

namespace {

// The 1-based numbers of the key's blocks in list order.
std::vector<int> BlockNumbers(TInputKey* key) {
  // List order is the order in which blocks were attached, not number order, so the tests compare
  // with lists such as {3, 1} or {1, 4, 2}.
  std::vector<int> numbers;
  for (int i = 0; i < key->BlockCount(); ++i) numbers.push_back(key->BlockAt(i)->Number());
  return numbers;
}

// Reads the type through the key's template and dereferences it unchecked, so the key must have a
// template by then.
TKeyMacroFunctionType FunctionOf(TInputKey* key) { return key->GetTemplate()->GetFunctionType(); }

class KeyInputUnitTest : public KeyUnitTest {
 protected:
  // A unit on lighting whose keys all are "On" keys without blocks.
  TTestKeyUnit* AddOnKeys() {
    // Each call adds a new unit, so a test that loops over cases starts each one with fresh keys
    // and blocks. The groups belong to the applications and are not renewed with the unit.
    TTestKeyUnit* unit = AddKeyUnit(Lighting);
    for (int i = 0; i < unit->InputKeys->GetCount(); ++i)
      unit->KeyAt(i)->SetFunction(TKeyMacroFunctionType::kfOn);
    return unit;
  }
};

// Which block is chosen depends on who holds what at the time of SetPrimaryGroup. In the third
// case keys 1 and 2 share block 3; writing group 10 into it would change key 2 as well, so key 1
// gets its default block 1 in addition and ends with {3, 1}. In the second case key 1 holds block
// 3 alone, so the block itself is switched from group 13 to 10.
TEST_F(KeyInputUnitTest, AKeyGivenAGroupTakesTheBlockTheRulesChoose) {
  struct {
    const char* rule;
    // Matters when the present block is shared: from {3}, true gives {3, 1} and false gives {1}.
    bool keepOtherBlocks;
    std::vector<int> key1Before, key2Before;  // block numbers held before
    int group;                                // given to key 1
    std::vector<int> key1After;
    int primaryGroup;  // of key 1 afterwards; 0 for none
    // A 1-based block number like those in the lists. For {3, 1} it is 1, the block that carries
    // the given group, although block 3 comes first in the list.
    int indicatorBlock;
    int blockOfGroup;  // the block that carries the group afterwards
    // Stays 13 unless block 3 itself was reused for the new group, which happens only in the
    // second case, where it becomes 10.
    int block3Group;
  } cases[] = {
      {"no block: the free default block", true, {}, {}, 10, {1}, 10, 1, 1, 13},
      {"a free block of its own is reused", true, {3}, {}, 10, {3}, 10, 3, 3, 10},
      {"a shared block stays, the default block is added",
       true,
       {3},
       {3},
       10,
       {3, 1},
       10,
       1,
       1,
       13},
      {"a shared block is left for the default block", false, {3}, {3}, 10, {1}, 10, 1, 1, 13},
      {"the group of block 3 moves the key to block 3", true, {1}, {3}, 13, {3}, 13, 3, 3, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    TTestKeyUnit* unit = AddOnKeys();
    // Block 3 has a group before the key asks for one. The last case can therefore find group 13
    // already on a block, and the other cases show whether block 3 was overwritten.
    unit->BlockAt(2)->SetGroup(LightingGroup(13));
    TInputKey* key1 = unit->KeyAt(0);
    TInputKey* key2 = unit->KeyAt(1);
    for (int number : c.key1Before) key1->AddBlockByNumber(number);
    for (int number : c.key2Before) key2->AddBlockByNumber(number);
    // Must come before SetPrimaryGroup, which drops or keeps the shared block according to this
    // flag.
    key1->SetKeepOtherBlocks(c.keepOtherBlocks);
    key1->SetPrimaryGroup(LightingGroup(c.group));
    EXPECT_EQ(BlockNumbers(key1), c.key1After);
    // Whatever key 1 does, the other key's references must not move.
    EXPECT_EQ(BlockNumbers(key2), c.key2Before);
    ASSERT_NE(key1->GetPrimaryGroup(), nullptr);
    EXPECT_EQ(key1->GetPrimaryGroup()->GetAddress(), c.primaryGroup);
    EXPECT_EQ(key1->GetIndicator()->BlockNumber, c.indicatorBlock);
    EXPECT_EQ(unit->Blocks->FindBlockByGroup(LightingGroup(c.group))->Number(), c.blockOfGroup);
    EXPECT_EQ(unit->BlockAt(2)->GetGroup()->GetAddress(), c.block3Group);
  }
}

// The list keeps the order of attachment, 1, 4, 2, while the indicator goes by block number: once
// block 1 is gone it falls on 2, though 4 comes first in the list. When a single block is left,
// that block's group is the primary group again.
TEST_F(KeyInputUnitTest, AKeyOfTwoBlocksHasNoPrimaryGroupAndShowsTheFirstInUnitOrder) {
  TTestKeyUnit* unit = AddOnKeys();
  TInputKey* key = unit->KeyAt(0);
  key->SetPrimaryGroup(LightingGroup(10));
  ASSERT_EQ(key->GetPrimaryGroup(), LightingGroup(10));
  key->AddBlockByNumber(4);
  key->AddBlockByNumber(2);
  EXPECT_EQ(BlockNumbers(key), (std::vector<int>{1, 4, 2}));
  EXPECT_EQ(key->GetPrimaryGroup(), nullptr);
  key->RemoveBlockByNumber(1);
  key->UpdateIndicatorBlock();
  EXPECT_EQ(key->GetIndicator()->BlockNumber, 2);
  key->RemoveBlockByNumber(4);
  EXPECT_EQ(key->GetPrimaryGroup(), unit->BlockAt(1)->GetGroup());

  // Block numbers end at 4, so 5 trips the assertion. Searching with rfind from position 0 matches
  // only the start of the message, which leaves whatever follows the file name out of the
  // comparison.
  EXPECT_EQ(AssertionOf([&] {
              key->AddBlockByNumber(5);
            }).rfind("TInputKey : invalid block number (Kel_TInputKey.cpp", 0),
            0u);
}

// Key 3 shares block 1 with key 2, while its default block 3 is held by keys 1 and 2. To free
// block 3, the settings of blocks 1 and 3 are exchanged and the other keys' references follow them
// to block 1, so those keys go on controlling group 13 with the same levels and timer. Key 3 is
// left alone on block 3, which then gets group 255.
TEST_F(KeyInputUnitTest, ASceneKeyTakesItsDefaultBlockOnTheUnusedGroup) {
  TTestKeyUnit* unit = AddOnKeys();
  TInputBlock* block1 = unit->BlockAt(0);
  TInputBlock* block3 = unit->BlockAt(2);
  TKeyMicroFunction* recall = KeyMicroFunctionFactory()->FindByFunctionType(kmfRECALL1);
  TKeyMicroFunction* off = KeyMicroFunctionFactory()->FindByFunctionType(kmfOFFKEY);
  // Filled by position, both in the calls of set and in read, so a field moved here must be moved
  // there too.
  struct TBlockSettings {
    int group, level, stored1, stored2, timer, cached, timerMin;
    TKeyMicroFunction *command, *override;
  };
  auto set = [](TInputBlock* block, TZarnGroup* group, const TBlockSettings& s) {
    // The minimum is in place before the timer, which is raised to it when lower. The timers used
    // here, 400 and 900, exceed both minimums, 100 and 50, so they also survive the exchange
    // unchanged.
    block->SetTimerMin(static_cast<uint16_t>(s.timerMin));
    block->SetGroup(group);
    block->SetLightLevel(s.level);
    block->SetLightStoredLevel1(s.stored1);
    block->SetLightStoredLevel2(s.stored2);
    block->SetTimer(static_cast<uint16_t>(s.timer));
    block->SetTimerCached(s.cached);
    block->SetTimerExpiryCommand(s.command);
    block->SetTimerExpiryCommandOverride(s.override);
  };
  // Returns a copy of the values, so the checks below work on one snapshot of each block. The
  // block must have a group, as its address is read unchecked.
  auto read = [](TInputBlock* block) {
    return TBlockSettings{block->GetGroup()->GetAddress(),
                          block->GetLightLevel(),
                          block->GetLightStoredLevel1(),
                          block->GetLightStoredLevel2(),
                          block->GetTimer(),
                          block->GetTimerCached(),
                          block->GetTimerMin(),
                          block->GetTimerExpiryCommand(),
                          block->GetTimerExpiryCommandOverride()};
  };
  set(block1, LightingGroup(11), {11, 1, 2, 3, 400, 5, 100, recall, nullptr});
  set(block3, LightingGroup(13), {13, 7, 8, 9, 900, 10, 50, off, recall});
  TInputKey* key1 = unit->KeyAt(0);
  TInputKey* key2 = unit->KeyAt(1);
  TInputKey* key3 = unit->KeyAt(2);
  // Key 2 holds both blocks on purpose: when block 3's references move to block 1 it must end with
  // {1}, not with block 1 twice.
  key1->AddBlockByNumber(3);
  key2->AddBlockByNumber(1);
  key2->AddBlockByNumber(3);
  key3->AddBlockByNumber(1);

  // This one call triggers the exchange, the move of the references and the change to the unused
  // group.
  key3->SetFunction(TKeyMacroFunctionType::kfScene);

  const TBlockSettings now1 = read(block1);
  const TBlockSettings now3 = read(block3);
  // Block 1 took block 3's settings but keeps its minimum time.
  EXPECT_EQ(now1.group, 13);
  // Comparing whole lists shows all the values at once on a mismatch. The last one, 100, is block
  // 1's own minimum; the five before it came from block 3.
  EXPECT_EQ(std::vector<int>(
                {now1.level, now1.stored1, now1.stored2, now1.timer, now1.cached, now1.timerMin}),
            std::vector<int>({7, 8, 9, 900, 10, 100}));
  EXPECT_EQ(now1.command, off);
  EXPECT_EQ(now1.override, recall);
  // Block 3 took block 1's, then the unused group of the primary application.
  EXPECT_EQ(now3.group, 255);
  // The false argument looks the group up without making it, so the check cannot create the group
  // it expects to find.
  EXPECT_EQ(block3->GetGroup(), Lighting->Groups->GetGroupByNumber(255, false));
  EXPECT_FALSE(block3->IsSecondary());
  EXPECT_EQ(std::vector<int>(
                {now3.level, now3.stored1, now3.stored2, now3.timer, now3.cached, now3.timerMin}),
            std::vector<int>({1, 2, 3, 400, 5, 50}));
  EXPECT_EQ(now3.command, recall);
  EXPECT_EQ(now3.override, nullptr);
  // The references followed the settings, and the scene key alone holds its block.
  EXPECT_EQ(BlockNumbers(key1), std::vector<int>{1});
  EXPECT_EQ(BlockNumbers(key2), std::vector<int>{1});
  EXPECT_EQ(BlockNumbers(key3), std::vector<int>{3});
  EXPECT_EQ(unit->InputKeys->FindOtherKeyWithBlock(block3, key3), nullptr);

  // Scenes live on the primary application only.
  unit->SetApplication2(TriggerControl);
  // The move is not refused; the key loses its scene function and shows "Unused".
  key3->SetApplicationState(kaSecondary);
  EXPECT_EQ(FunctionOf(key3), TKeyMacroFunctionType::kfUnused);
  EXPECT_EQ(key3->GetMacroFunction()->GetDescription(), "Unused");
}

// Choosing the timer function fills in 300 seconds only where the block's timer is 0; a value set
// earlier, such as 20, is kept. The minimum is enforced from both sides, when the timer is set and
// when the minimum itself is raised.
TEST_F(KeyInputUnitTest, TheTimerStartsAtFiveMinutesAndNeverBelowItsMinimum) {
  TTestKeyUnit* unit = AddOnKeys();
  TInputKey* key = unit->KeyAt(0);
  key->SetPrimaryGroup(LightingGroup(10));
  TInputBlock* block = key->FirstBlock();
  ASSERT_EQ(block->GetTimer(), 0);
  key->SetFunction(TKeyMacroFunctionType::kfTimer);
  EXPECT_EQ(block->GetTimer(), 300);
  // A timer already set stays.
  block->SetTimer(20);
  // Leaving the timer function and coming back makes the second choice a real change of function,
  // which is the moment the default would be written.
  key->SetFunction(TKeyMacroFunctionType::kfOn);
  key->SetFunction(TKeyMacroFunctionType::kfTimer);
  EXPECT_EQ(block->GetTimer(), 20);

  struct {
    int timerMin, timer, expected;
  } cases[] = {
      {600, 20, 600},           // the minimum raises the timer
      {600, 700, 700},          // above it stays
      {40000, 0xFFFF, 0xFFFF},  // compared unsigned: 0xFFFF is the longest time
      {0xFFFF, 100, 0xFFFF},
  };
  // The last row is the one that tells the comparisons apart: as a signed 16-bit number 0xFFFF
  // would be -1, below 100, and the timer would stay at 100.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timer);
    // Clears the minimum of the previous case. Otherwise 100 in the last row would be raised to
    // 40000 on being set, before the case's own minimum arrives.
    block->SetTimerMin(0);
    block->SetTimer(static_cast<uint16_t>(c.timer));
    block->SetTimerMin(static_cast<uint16_t>(c.timerMin));
    EXPECT_EQ(block->GetTimer(), c.expected);
    // The first check raised the minimum over an existing timer; this one sets the timer under an
    // existing minimum. Both orders must give the same result.
    block->SetTimer(static_cast<uint16_t>(c.timer));
    EXPECT_EQ(block->GetTimer(), c.expected);
  }
}

// Setting the primary application to the unused one reaches further than the keys: the secondary
// application and the brightness group are reset as well.
TEST_F(KeyInputUnitTest, AnUnusedPrimaryApplicationClearsItsKeysAndTheSecondaryOne) {
  TTestKeyUnit* unit = AddOnKeys();
  unit->SetApplication2(TriggerControl);
  // Only the first two keys get a group, so the loop below covers keys with and without earlier
  // blocks.
  unit->KeyAt(0)->SetPrimaryGroup(LightingGroup(10));
  unit->KeyAt(1)->SetPrimaryGroup(LightingGroup(12));
  ClearRequests();

  unit->SetApplication(Unused);

  TZarnGroup* unusedGroup = Unused->Groups->GetGroupByNumber(255, false);
  ASSERT_NE(unusedGroup, nullptr);
  for (int i = 0; i < unit->InputKeys->GetCount(); ++i) {
    SCOPED_TRACE(i);
    TInputKey* key = unit->KeyAt(i);
    EXPECT_EQ(key->GetPrimaryGroup(), unusedGroup);
    // Each key ends on its own default block, key 1 on block 1 and so on, although all of them now
    // stand for the same group.
    EXPECT_EQ(BlockNumbers(key), std::vector<int>{i + 1});
    EXPECT_FALSE(key->KeepOtherBlocks);
    EXPECT_EQ(key->GetIndicator()->GetLEDFunction(), isAlwaysOff);
  }
  EXPECT_EQ(unit->GetApplication2(), Unused);
  EXPECT_EQ(unit->GetIndicatorBrightnessGroup(), unusedGroup);
}

// What counts is the application moved to. A trigger function falls back to unused on lighting but
// is kept on trigger control, even when the key received it on lighting. kfOn is allowed on both
// and survives either way.
TEST_F(KeyInputUnitTest, ANewApplicationKeepsOnlyTheFunctionsTheFamilyAllowsThere) {
  struct {
    TZarnApplication *from, *to;
    TKeyMacroFunctionType expected;
  } cases[] = {
      {TriggerControl, Lighting, TKeyMacroFunctionType::kfUnused},
      {Lighting, TriggerControl, TKeyMacroFunctionType::kfTrigger1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to->GetNumber());
    TTestKeyUnit* unit = AddKeyUnit(c.from);
    unit->KeyAt(0)->SetFunction(TKeyMacroFunctionType::kfTrigger1);
    unit->KeyAt(1)->SetFunction(TKeyMacroFunctionType::kfOn);
    unit->SetApplication(c.to);
    EXPECT_EQ(FunctionOf(unit->KeyAt(0)), c.expected);
    EXPECT_EQ(FunctionOf(unit->KeyAt(1)), TKeyMacroFunctionType::kfOn);
    // Blocks and keys moved along, keeping their group numbers.
    EXPECT_EQ(unit->BlockAt(0)->GetApplication(), c.to);
    EXPECT_EQ(unit->KeyAt(0)->GetApplication(), c.to);
  }
}

// The brightness group and the groups of the blocks must stay apart. Group 12 on key 2's block
// leaves brightness on 10; when key 1's block takes 10, it is the brightness group that gives way
// and goes to 255.
TEST_F(KeyInputUnitTest, ABlockOnTheBrightnessGroupSendsItToTheUnusedGroup) {
  TTestKeyUnit* unit = AddOnKeys();
  unit->SetIndicatorBrightnessGroup(LightingGroup(10));
  unit->KeyAt(1)->SetPrimaryGroup(LightingGroup(12));
  EXPECT_EQ(unit->GetIndicatorBrightnessGroup(), LightingGroup(10));
  unit->KeyAt(0)->SetPrimaryGroup(LightingGroup(10));
  EXPECT_EQ(unit->GetIndicatorBrightnessGroup(), LightingGroup(255));
}

TEST_F(KeyInputUnitTest, APairFunctionGivesTheTargetThePartnerWithTheSameBlocks) {
  TTestKeyUnit* unit = AddOnKeys();
  TInputKey* source = unit->KeyAt(0);
  TInputKey* target = unit->KeyAt(1);
  source->SetPrimaryGroup(LightingGroup(10));
  source->GetIndicator()->SetLEDFunction(isAlwaysOn);
  // The target starts on a block of its own, so {1} afterwards proves that its blocks were
  // replaced and not added to.
  target->SetPrimaryGroup(LightingGroup(12));
  EXPECT_TRUE(unit->AssignPairFunction(source, target));
  EXPECT_EQ(FunctionOf(target), TKeyMacroFunctionType::kfOff);
  EXPECT_EQ(BlockNumbers(target), std::vector<int>{1});
  EXPECT_EQ(target->GetIndicator()->GetLEDFunction(), isAlwaysOn);

  // A timer has no partner: nothing changes.
  source->SetFunction(TKeyMacroFunctionType::kfTimer);
  target->SetFunction(TKeyMacroFunctionType::kfOn);
  // With an empty list on the target, any block copied from the source, which still holds block 1,
  // would show up. The call returns true all the same, so its result does not tell whether a
  // partner was assigned.
  target->ClearBlocks();
  EXPECT_TRUE(unit->AssignPairFunction(source, target));
  EXPECT_EQ(FunctionOf(target), TKeyMacroFunctionType::kfOn);
  EXPECT_EQ(target->BlockCount(), 0);

  // A key of a second unit serves as a source that the first unit must refuse.
  TTestKeyUnit* other = AddOnKeys();
  EXPECT_EQ(AssertionOf([&] {
              unit->AssignPairFunction(source, nullptr);
            }).rfind("TargetKey cannot be nil (Kel_TCoreKeyInputUnit.cpp", 0),
            0u);
  EXPECT_EQ(AssertionOf([&] {
              unit->AssignPairFunction(other->KeyAt(0), target);
            }).rfind("SourceKey does not belong to this unit (Kel_TCoreKeyInputUnit.cpp", 0),
            0u);
}

// Refused, a group that the new application lacks is not made: the block falls back to the
// unused group, which the unit's area group has made there.
TEST_F(KeyInputUnitTest, BlocksKeepTheirGroupNumbersInANewApplicationUnlessTheHandlerSaysNo) {
  for (bool create : {true, false}) {
    SCOPED_TRACE(create ? "made" : "refused");
    TTestKeyUnit* unit = AddOnKeys();
    unit->KeyAt(0)->SetPrimaryGroup(LightingGroup(10));
    int asked = 0;
    // The handler answers through the reference parameter: the value it leaves there decides
    // whether the missing group is made.
    unit->OnMissingGroup = [&](TObject*, bool& createMissing) {
      ++asked;
      createMissing = create;
    };
    // Each pass moves to a different application. Group 10 made on trigger control in the first
    // pass would otherwise be found in the second, and the refusal would have nothing to refuse.
    TZarnApplication* target = create ? TriggerControl : EnableControl;
    unit->SetApplication(target);
    EXPECT_GT(asked, 0);
    EXPECT_EQ(target->Groups->GetGroupByNumber(10, false) != nullptr, create);
    // Made, the block keeps number 10 in the new application; refused, it lands on 255.
    TZarnGroup* expected = target->Groups->GetGroupByNumber(create ? 10 : 255, false);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(unit->BlockAt(0)->GetGroup(), expected);
    EXPECT_EQ(unit->KeyAt(0)->GetPrimaryGroup(), expected);
    EXPECT_EQ(unit->KeyAt(0)->GetApplication(), target);
  }
}

// While an agent's read fills the unit, a change of application moves nothing and makes no
// group; the agent runs the steps itself afterwards.
TEST_F(KeyInputUnitTest, AReadFillsTheUnitWithoutMovingItsKeys) {
  TTestKeyUnit* unit = AddOnKeys();
  unit->KeyAt(0)->SetPrimaryGroup(LightingGroup(10));
  ClearRequests();
  // The application must change between BeginUpdate and EndUpdate for the moves to be held back.
  // EndUpdate does not catch up on them: the block is still on lighting's group 10 afterwards,
  // although the unit is already on trigger control.
  unit->BeginUpdate();
  unit->SetApplication(TriggerControl);
  unit->EndUpdate();
  EXPECT_EQ(unit->BlockAt(0)->GetGroup(), LightingGroup(10));
  EXPECT_EQ(TriggerControl->Groups->GetCount(), 0);
  EXPECT_TRUE(GroupSaveLog.empty());

  // Runs the postponed steps: group 10 is made on trigger control, and block and key move to it.
  unit->ReapplyPrimaryApplication();
  EXPECT_EQ(unit->BlockAt(0)->GetGroup(), TriggerControl->Groups->GetGroupByNumber(10, false));
  EXPECT_EQ(unit->KeyAt(0)->GetPrimaryGroup(), unit->BlockAt(0)->GetGroup());
}

TEST_F(KeyInputUnitTest, LearnNeedsFirmwareFromTheTextOneTwoSixtyThree) {
  // Versions are compared as text, character by character. "1.10.00" is therefore too old, because
  // its third character '1' sorts before the '2' of "1.2.63", and "1.5.03" passes because '5'
  // sorts after it.
  for (auto [firmware, learns] : std::vector<std::pair<const char*, bool>>{{"1.2.63", true},
                                                                           {"1.3.0", true},
                                                                           {"1.5.03", true},
                                                                           {"1.2.62", false},
                                                                           {"1.10.00", false}}) {
    EXPECT_EQ(AddKeyUnit(nullptr, firmware)->SupportsLearn(), learns) << firmware;
  }
}

// One number carries both source and level. The low values name a source, 0 the extra block and 1
// or 3 the first block, so a level of 0 percent is written as 4 and 100 percent as 255. Read back,
// 200 is about 78 percent of 255 and becomes the 80 percent step.
TEST_F(KeyInputUnitTest, IndicatorBrightnessAndInfraredBankEncodings) {
  TTestKeyUnit* unit = AddKeyUnit(nullptr);
  unit->SetIndicatorBrightnessSource(ibsAsLevel);
  unit->SetIndicatorBrightnessLevel(ibl_0Percent);
  EXPECT_EQ(unit->GetIndicatorBrightnessValue(), 4);
  unit->SetIndicatorBrightnessLevel(ibl_100Percent);
  EXPECT_EQ(unit->GetIndicatorBrightnessValue(), 255);
  struct {
    int value;
    TIndicatorBrightnessSource source;
    TIndicatorBrightnessLevel level;
  } reads[] = {{200, ibsAsLevel, ibl_80Percent},
               {0, ibsExtraBlock, ibl_0Percent},
               {1, ibsFirstBlock, ibl_0Percent},
               {3, ibsFirstBlock, ibl_0Percent},
               {4, ibsAsLevel, ibl_0Percent}};
  for (const auto& r : reads) {
    SCOPED_TRACE(r.value);
    // No row expects 50 percent, so a read that left the old level standing would be noticed.
    unit->SetIndicatorBrightnessLevel(ibl_50Percent);
    unit->SetIndicatorBrightnessFromValue(r.value);
    EXPECT_EQ(unit->GetIndicatorBrightnessSource(), r.source);
    EXPECT_EQ(unit->GetIndicatorBrightnessLevel(), r.level);
  }

  // Sixteen values fall on eleven steps, as value * 10 / 15 rounded to the nearest: 4 gives 2.67
  // and so 3, 5 gives 3.33 and also 3.
  std::vector<int> steps;
  for (int value = 0; value <= 15; ++value) steps.push_back(IndicatorBrightnessValueToLevel(value));
  EXPECT_EQ(steps, (std::vector<int>{0, 1, 1, 2, 3, 3, 4, 5, 5, 6, 7, 7, 8, 9, 9, 10}));
  // A unit never written sends 0xFF: its brightest, as any value beyond 15.
  for (const auto& [value, step] : std::map<int, int>{{16, 10}, {255, 10}, {-1, 0}})
    EXPECT_EQ(IndicatorBrightnessValueToLevel(value), step) << value;
  // The way back is step * 1.5 rounded down: 3 gives 4.5 and so 4. Each step survives the round
  // trip, for instance 7 to 10 to 7, but a value need not: 5 becomes step 3 and returns as 4.
  std::vector<int> values;
  for (int step = 0; step <= 10; ++step) values.push_back(LevelToIndicatorBrightnessValue(step));
  EXPECT_EQ(values, (std::vector<int>{0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15}));
  // Unlike the reading direction, which limits values outside its range, a step above 10 is
  // refused.
  EXPECT_EQ(AssertionOf([] {
              LevelToIndicatorBrightnessValue(11);
            }).rfind("Ordinal value is out of range (Kel_TCoreKeyInputUnit.cpp", 0),
            0u);

  unit->SetInfraredBankValue(3);
  EXPECT_EQ(unit->GetInfraredBankValue(), 3);
  EXPECT_EQ(unit->InfraredBank->GetAsString(), "Bank C");
  for (int bad : {4, -1}) {
    // ADD_FAILURE is reached only when the setter returns normally; an exception of another type
    // would leave the loop and fail the test.
    try {
      unit->SetInfraredBankValue(bad);
      ADD_FAILURE() << "no exception for " << bad;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message, "Invalid TZarnInfraredBank value");
    }
  }
  // The two refused values left the earlier bank in place.
  EXPECT_EQ(unit->GetInfraredBankValue(), 3);

  EXPECT_EQ(IndicatorFunctionToValue(isAlwaysOn), 3);
  EXPECT_EQ(IndicatorFunctionFromValue(2), isStatusAndTimer);
  EXPECT_EQ(AssertionOf([] {
              IndicatorFunctionFromValue(4);
            }).rfind("IndicatorFunction : invalid range (Kel_TInputKey.cpp", 0),
            0u);
}

// Blocks without a value still take their place in a list, since an item's position tells which
// block or key it belongs to.
TEST_F(KeyInputUnitTest, ParameterListsHaveOneItemPerBlockOrKey) {
  TTestKeyUnit* unit = AddKeyUnit(nullptr);
  TInputBlockCollection* blocks = unit->Blocks;
  // 0 marks a block left without group, which the list writes as 0xFF. Group numbers appear in
  // decimal, the other lists in two-digit hex.
  const int groups[] = {10, 0, 12, 13};
  for (int i = 0; i < 4; ++i)
    if (groups[i]) blocks->BlockAt(i)->SetGroup(LightingGroup(groups[i]));
  EXPECT_EQ(blocks->GroupList(" "), "10 0xFF 12 13");

  blocks->BlockAt(0)->SetLightLevel(10);
  blocks->BlockAt(1)->SetLightLevel(255);
  blocks->BlockAt(2)->SetLightStoredLevel1(0xAB);
  blocks->BlockAt(3)->SetLightStoredLevel2(1);
  // The timer is split over two lists: 0x12AF gives 0x12 in the high bytes and 0xAF in the low
  // bytes.
  blocks->BlockAt(0)->SetTimer(0x12AF);
  blocks->BlockAt(3)->SetTimer(0xFFFF);
  blocks->BlockAt(0)->SetTimerExpiryCommand(
      KeyMicroFunctionFactory()->FindByFunctionType(kmfRECALL1));
  // Block 2 gets the same command as block 1 and an override on top. The list shows 0x04 for it
  // instead of 0x0C, so the override wins.
  blocks->BlockAt(1)->SetTimerExpiryCommand(
      KeyMicroFunctionFactory()->FindByFunctionType(kmfRECALL1));
  blocks->BlockAt(1)->SetTimerExpiryCommandOverride(
      KeyMicroFunctionFactory()->FindByFunctionType(kmfDNKEY));
  EXPECT_EQ(blocks->LightLevelList(" "), "0x0A 0xFF 0x00 0x00");
  EXPECT_EQ(blocks->LightStoredLevel1List(","), "0x00,0x00,0xAB,0x00");
  EXPECT_EQ(blocks->LightStoredLevel2List(" "), "0x00 0x00 0x00 0x01");
  EXPECT_EQ(blocks->TimerHighByteList(" "), "0x12 0x00 0x00 0xFF");
  EXPECT_EQ(blocks->TimerLowByteList(" "), "0xAF 0x00 0x00 0xFF");
  // A block without a command writes "Off Key".
  EXPECT_EQ(blocks->TimerExpiryCommandList(" "), "0x0C 0x04 0x0F 0x0F");

  TKeyMicroFunction* off = KeyMicroFunctionFactory()->FindByFunctionType(kmfOFFKEY);
  TKeyMicroFunction* idle = KeyMicroFunctionFactory()->FindByFunctionType(kmfIDLE);
  // Keys alternate between idle, written 0x00, and "Off Key", written 0x0F, so a mix-up in key
  // order would change the text.
  for (int i = 0; i < 4; ++i)
    unit->KeyAt(i)->SetStageMicroFunction(kpsLongPress, i % 2 ? off : idle);
  EXPECT_EQ(unit->InputKeys->StageCommandList(kpsLongPress, " "), "0x00 0x0F 0x00 0x0F");
}

}  // namespace
