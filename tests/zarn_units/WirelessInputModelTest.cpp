// The parts of a wireless key unit without a server: output channels, input blocks, scenes,
// and keys keeping their key function, template and six event commands in step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installation/units/wireless/Kel_TZarnWirelessInputUnit.h"
#include "kel_common/Kel_Exception.h"

namespace {

using TTexts = std::vector<std::string>;

// Walks the factory's table in order and returns the first entry whose description matches
// exactly, or nullptr when none does. The pointer is the table's own entry, so callers must not
// free it.
TSorrelMicroFunction* MicroNamed(const std::string& description) {
  TSorrelMicroFunctionFactory* table = SorrelMicroFunctionFactory();
  for (int i = 0; i < table->GetCount(); ++i)
    if (table->MicroFunctionAt(i)->GetDescription() == description)
      return table->MicroFunctionAt(i);
  return nullptr;
}

// Gives one text per key state, in state order. An event without a command still takes a place as
// "(none)", so the result has StateCount entries and a test can compare all states at once.
TTexts Commands(TWirelessInputKey* key) {
  TTexts texts;
  for (int state = 0; state < TWirelessInputKey::StateCount; ++state) {
    TKeyCommand* command = key->EventOf(state)->GetCommand();
    texts.push_back(command ? command->GetDescription() : "(none)");
  }
  return texts;
}

// Works for any collection with GetCount and GetItem whose items have GetDisplayText, which lets
// channels, blocks and key sets share it.
template <class C>
TTexts DisplayTexts(C* collection) {
  TTexts texts;
  for (int i = 0; i < collection->GetCount(); ++i)
    texts.push_back(collection->GetItem(i)->GetDisplayText());
  return texts;
}

// Googletest builds a new fixture for each test, so numbering such as "Key 1" starts afresh and no
// test sees another's unit.
class WirelessInputModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Ws = MakeOwned<TKeshMemoryWorkSpace>(false);
    Unit = MakeOwned<TZarnWirelessInputUnit>(Ws.get());
  }
  // The fixture keeps ownership through Groups and the caller gets a borrowed pointer. Levels are
  // created in the order given; an empty list creates none.
  TZarnGroup* MakeGroup(std::vector<int32_t> levels) {
    auto* group = New<TZarnGroup>(Ws.get());
    Groups.emplace_back(group);
    for (int32_t value : levels) group->Levels->CreateLevel()->SetValue(value);
    return group;
  }
  // AddNew's result is cast down to the wireless key type; a key of another type would come back
  // as nullptr, which the tests would then dereference.
  TWirelessInputKey* NewKey() {
    return dynamic_cast<TWirelessInputKey*>(Unit->InputKeys->AddNew());
  }

  // Members are destroyed in reverse order: the unit first, then the groups its commands may refer
  // to, and last the workspace that both were built on. Keep this declaration order.
  TOwned<TKeshMemoryWorkSpace> Ws;
  std::vector<TOwned<TZarnGroup>> Groups;
  TOwned<TZarnWirelessInputUnit> Unit;
};

TEST_F(WirelessInputModelTest, DimmingCurvesOutsideTheTypeReadAsIncandescent) {
  // The values -1 and 3 lie just outside the range 0 to 2 on either side. The fallback is
  // wdcIncandescent, not the zero value wdcNone.
  const struct {
    int32_t Value;
    TWirelessChannelDimmingCurve Curve;
  } cases[] = {{-1, wdcIncandescent},
               {0, wdcNone},
               {1, wdcIncandescent},
               {2, wdcFanControl},
               {3, wdcIncandescent}};
  for (const auto& c : cases)
    EXPECT_EQ(IntegerToWirelessChannelDimmingCurve(c.Value), c.Curve) << c.Value;
  EXPECT_EQ(WirelessChannelDimmingCurveToInteger(wdcFanControl), 2);
  TEnumeratedValues* types =
      EnumeratedControllerRepository()->ValuesFor(&TWirelessChannelOutputTypeInfo);
  TTexts shown;
  for (int i = 0; i < types->GetCount(); ++i) shown.push_back(types->GetItem(i)->DisplayText);
  EXPECT_EQ(shown, (TTexts{"Dimmer", "Relay", "wotLatchingRelay"}));
}

TEST_F(WirelessInputModelTest, ChannelsAreNumberedAndShrinkFromTheEnd) {
  Unit->Channels->SetCount(2);
  EXPECT_EQ(DisplayTexts(Unit->Channels), (TTexts{"1", "2"}));
  TWirelessChannel* first = Unit->Channels->ChannelAt(0);
  EXPECT_EQ(first->GetOutputType(), wotDimmer);
  EXPECT_EQ(first->GetDimmingCurve(), wdcNone);
  EXPECT_EQ(first->GetApplicationType(), uapPrimary);
  EXPECT_EQ(first->GetGroup(), nullptr);
  // Relay and 77 are set so that the checks after the shrink can tell the surviving channel from
  // one created anew with the default wotDimmer.
  first->SetOutputType(wotRelay);
  first->SetSavedLevel(77);
  // The rejected value must leave the earlier one in place, which the wotRelay check further down
  // confirms.
  EXPECT_THROW(first->SetOutputType(3), Exception);
  Unit->Channels->SetCount(1);
  // Asking for the count already reached must remove nothing: the collection stays at 1 and still
  // holds the same channel object.
  Unit->Channels->SetCount(1);
  ASSERT_EQ(Unit->Channels->GetCount(), 1);
  EXPECT_EQ(Unit->Channels->ChannelAt(0), first);
  EXPECT_EQ(first->GetOutputType(), wotRelay);
  EXPECT_EQ(first->GetSavedLevel(), 77);
}

TEST_F(WirelessInputModelTest, BlocksOwnTheirExpiryEventsAndKeysOnlyReferToThem) {
  TWirelessInputBlockCollection* blocks = Unit->InputBlocks;
  blocks->SetCount(16);
  TTexts numbers;
  for (int i = 1; i <= 16; ++i) numbers.push_back(std::to_string(i));
  EXPECT_EQ(DisplayTexts(blocks), numbers);
  TWirelessInputBlock* block = blocks->BlockAt(0);
  ASSERT_NE(block->GetExpiryEvent(), nullptr);
  EXPECT_EQ(block->GetExpiryEvent()->GetEventType(), ketTimerExpiry);
  // The event object exists from the start, but a command has yet to be given to it.
  EXPECT_EQ(block->GetExpiryEvent()->GetCommand(), nullptr);
  EXPECT_EQ(block->GetGroup(), nullptr);
  EXPECT_EQ(block->GetApplicationType(), uapPrimary);
  EXPECT_EQ(block->GetMemory1() + block->GetMemory2(), 0);

  // A key's list refers: clearing it frees nothing (the sanitizer would see a double free).
  TWirelessInputKey* key = NewKey();
  EXPECT_FALSE(key->AssociatedBlocks->BlocksChanged);
  key->AssociatedBlocks->AddBlock(blocks->BlockAt(9));
  EXPECT_TRUE(key->AssociatedBlocks->BlocksChanged);
  key->AssociatedBlocks->Clear();
  EXPECT_EQ(blocks->BlockAt(9)->GetDisplayText(), "10");
  // Index 1 is block 2, which survives the cut to 8 below, so the key's list is not left pointing
  // at a freed block.
  key->AssociatedBlocks->AddBlock(blocks->BlockAt(1));
  // Shrinking frees blocks 9 to 16 with their events (the sanitizer would see a leak).
  blocks->SetCount(8);
  EXPECT_EQ(blocks->GetCount(), 8);
  EXPECT_EQ(blocks->BlockAt(0), block);
}

TEST_F(WirelessInputModelTest, ScenesShowWhetherTheyCarryCommands) {
  TSorrelSceneDirector* director = Unit->GetSceneDirector();
  ASSERT_NE(director, nullptr);
  auto* scene = dynamic_cast<TSorrelScene*>(director->Scenes->AddNew());
  EXPECT_EQ(scene->GetDisplayText(), "Remote Scene 1");
  auto* vector = dynamic_cast<TSorrelSceneVector*>(director->Vectors->AddNew());
  // An empty vector is not enough to change the text. It becomes "Scene 1" only once the vector
  // holds a command.
  scene->SetVector(vector);
  EXPECT_EQ(scene->GetDisplayText(), "Remote Scene 1");
  vector->Commands->AddNew();
  EXPECT_EQ(scene->GetDisplayText(), "Scene 1");
  EXPECT_EQ(vector->GetDisplayText(), "Scene 1");

  // Rebuilt after a clear, the n-th new scene shows n.
  director->Scenes->Clear();
  TTexts shown;
  for (int i = 0; i < 3; ++i) shown.push_back(director->Scenes->AddNew()->GetDisplayText());
  EXPECT_EQ(shown, (TTexts{"Remote Scene 1", "Remote Scene 2", "Remote Scene 3"}));

  // This scene is built directly and never added to director->Scenes; asking for its text must
  // then raise an assertion.
  TOwned<TSorrelScene> loose = MakeOwned<TSorrelScene>(Ws.get());
  EXPECT_THROW(loose->GetDisplayText(), EAssertionFailed);
}

TEST_F(WirelessInputModelTest, ACommandsLevelReachesItsGroupOnlyWhenTheVectorAppliesLevels) {
  TZarnGroup* group = MakeGroup({});
  auto* vector = dynamic_cast<TSorrelSceneVector*>(Unit->GetSceneDirector()->Vectors->AddNew());
  auto* command = dynamic_cast<TSorrelSceneCommand*>(vector->Commands->AddNew());
  EXPECT_EQ(command->GetVector(), vector);
  command->SetGroup(group);
  // The starting level is read instead of assumed, so the checks hold whatever a new group's
  // target level is.
  const int32_t before = group->GetTargetLevel()->GetValue();
  command->SetLevel(before + 40);
  // A new vector does not apply levels, so the group keeps its old target although the command's
  // level was set.
  EXPECT_EQ(group->GetTargetLevel()->GetValue(), before);
  vector->ApplyLevelsToGroups = true;
  command->SetLevel(before + 50);
  EXPECT_EQ(group->GetTargetLevel()->GetValue(), before + 50);
}

TEST_F(WirelessInputModelTest, ANewKeyHasSixTypedEventsWithoutCommands) {
  TWirelessInputKey* key = NewKey();
  EXPECT_EQ(key->GetDisplayText(), "Key 1");
  for (int state = 0; state < TWirelessInputKey::StateCount; ++state) {
    ASSERT_NE(key->EventOf(state), nullptr);
    // Relies on the event types being consecutive and in state order: state 0 expects
    // ketJustPressed, state 5 expects ketJustPressed + 5.
    EXPECT_EQ(key->EventOf(state)->GetEventType(), ketJustPressed + state);
  }
  EXPECT_EQ(Commands(key), TTexts(6, "(none)"));
  EXPECT_FALSE(key->GetKeyEnabled());
  ASSERT_NE(key->GetIndicator(), nullptr);
  EXPECT_EQ(key->GetIndicator()->GetIndicatorMode(), imAlwaysOff);
  EXPECT_EQ(key->GetIndicator()->GetColorOn(), micNone);
  EXPECT_EQ(key->GetIndicator()->IndicatorMode->GetAsString(), "Always Off");
  EXPECT_EQ(key->FirstDataGroup(), nullptr);
  // A try block is used because the message is checked too. Without ADD_FAILURE the test would
  // pass when nothing is thrown. States run from 0 to 5, so 6 is the first invalid one.
  try {
    key->UpdateEventCommand(6);
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidKeyPressState& e) {
    EXPECT_EQ(e.Message, "Invalid Key press state");
  }
  EXPECT_THROW(key->UpdateEventCommand(-1), EInvalidKeyPressState);
}

TEST_F(WirelessInputModelTest, ATemplateSetsTheKeysFunctionAndEventCommands) {
  TWirelessInputKey* key = NewKey();
  TSorrelMacroFunctionTemplate* on =
      SorrelMacroFunctionFactory()->FindByFunctionType(TSorrelMacroFunctionType::kfOn);
  key->SetTemplate(on);
  EXPECT_EQ(key->GetSorrelMacroFunction()->GetFunctionType(), TSorrelMacroFunctionType::kfOn);
  const TTexts onCommands = {"On Key", "Idle", "Idle", "Idle", "Idle", "Idle"};
  EXPECT_EQ(Commands(key), onCommands);

  // The same template again runs the handler: the key's own function takes it over again.
  key->GetSorrelMacroFunction()->SetDescription("edited");
  // The edited description makes the second call visible: if setting an unchanged template were
  // skipped, "edited" would remain.
  key->SetTemplate(on);
  EXPECT_EQ(key->GetSorrelMacroFunction()->GetDescription(), on->GetDescription());
  EXPECT_EQ(Commands(key), onCommands);

  // One state changed: only its event follows, and the template follows the derived type.
  key->SetStateMicroFunction(1, MicroNamed("Toggle"));
  TTexts expected = onCommands;
  expected[1] = "Toggle";
  EXPECT_EQ(Commands(key), expected);
  // The expected template is looked up from the type the key now reports, so the test does not fix
  // which type the changed states lead to.
  TSorrelMacroFunctionTemplate* derived = SorrelMacroFunctionFactory()->FindByFunctionType(
      key->GetSorrelMacroFunction()->GetFunctionType());
  EXPECT_EQ(key->GetTemplate(), derived);

  // Clearing the template changes nothing else.
  key->SetTemplate(nullptr);
  EXPECT_EQ(Commands(key), expected);
}

TEST_F(WirelessInputModelTest, AllSixStatesUnderTheStateLockDeriveTheFunctionOnce) {
  TWirelessInputKey* key = NewKey();
  const char* states[] = {"On Key", "Idle", "Idle", "Idle", "Idle", "Idle"};
  {
    // The holder's scope ends before RefreshForScene, so the lock is released by the time the
    // function, template and commands are checked.
    TLockHolder hold(key->StateLock);
    for (int state = 0; state < TWirelessInputKey::StateCount; ++state)
      key->SetStateMicroFunction(state, MicroNamed(states[state]));
  }
  key->RefreshForScene();
  EXPECT_EQ(key->GetSorrelMacroFunction()->GetFunctionType(), TSorrelMacroFunctionType::kfOn);
  EXPECT_EQ(key->GetTemplate(),
            SorrelMacroFunctionFactory()->FindByFunctionType(TSorrelMacroFunctionType::kfOn));
  EXPECT_EQ(Commands(key), TTexts(std::begin(states), std::end(states)));
}

TEST_F(WirelessInputModelTest, ASceneGivesItsIndexToTheSceneCommandsOnly) {
  TSorrelSceneDirector* director = Unit->GetSceneDirector();
  for (int i = 0; i < 3; ++i) director->Scenes->AddNew();
  TWirelessInputKey* key = NewKey();
  key->SetStateMicroFunction(0, MicroNamed("Scene Set"));
  key->SetStateMicroFunction(1, MicroNamed("Toggle"));
  // These asserts stop the test early if the commands were not set up, since the scene checks
  // below would then mean nothing.
  ASSERT_EQ(Commands(key)[0], "Scene Set");
  ASSERT_EQ(Commands(key)[1], "Toggle");
  EXPECT_TRUE(key->HasSceneCommand());
  EXPECT_FALSE(key->HasControlEnableCommand());
  int notified = 0;
  // Adds 1 only when the sender is this key, so a call with another sender would not count.
  key->OnSceneChanged = [&](TWirelessInputKey* sender) { notified += sender == key; };
  key->SetScene(director->Scenes->SceneAt(2));
  // The index is zero-based: the third scene gives 2, although its display text would end in 3.
  EXPECT_EQ(key->GetJPEvent()->GetDataSceneBlock(), 2);
  EXPECT_EQ(key->GetSREvent()->GetDataSceneBlock(), 0);
  // At least one call is required; the exact number is left open.
  EXPECT_GE(notified, 1);
}

TEST_F(WirelessInputModelTest, KeysAreFoundByNumberAndKeySetsNamedByPosition) {
  Unit->InputKeys->SetCount(16);
  // Numbers start at 1 and indexes at 0, so number 16 is the key at index 15. Numbers outside 1 to
  // 16 give nullptr instead of an exception.
  EXPECT_EQ(Unit->InputKeys->KeyByNumber(1), Unit->InputKeys->KeyAt(0));
  EXPECT_EQ(Unit->InputKeys->KeyByNumber(16)->GetDisplayText(), "Key 16");
  for (int number : {0, -1, 17}) EXPECT_EQ(Unit->InputKeys->KeyByNumber(number), nullptr) << number;
  Unit->KeySets->SetCount(2);
  EXPECT_EQ(DisplayTexts(Unit->KeySets), (TTexts{"Key Set 1", "Key Set 2"}));
  EXPECT_EQ(Unit->KeySets->KeySetAt(1)->Number, 2);
  Unit->InputKeys->SetCount(4);
  EXPECT_EQ(Unit->InputKeys->GetCount(), 4);
}

}  // namespace
