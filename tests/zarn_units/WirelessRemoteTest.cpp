// Remote controls and the key-function subsets of wireless input units: the remote models'
// key codes and registrations, finding a paired remote by serial number, and the subset a
// unit family offers per application.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installation/entity/TUnitTypeFactory.h"
#include "installation/units/wireless/Kel_TSorrelMacrofunctionSubset.h"
#include "installation/units/wireless/Kel_TWirelessRemote10.h"
#include "qaldo/QaldoUnitCodes.h"

namespace {

class WirelessRemoteTest : public ::testing::Test {
 protected:
  void SetUp() override { Ws = MakeOwned<TKeshMemoryWorkSpace>(false); }
  // The caller gets a borrowed pointer: Remotes owns the new remote until the fixture goes, so a
  // list under test that freed it would cause a second free at teardown.
  TZarnRemoteControl* MakeRemote(const std::string& serial) {
    auto* remote = New<TWirelessRemote10>(Ws.get());
    Remotes.emplace_back(remote);
    remote->SerialNumber->SetAsString(serial);
    return remote;
  }

  // Declared before Remotes, so it is destroyed after them: members go in reverse order, and the
  // remotes are freed while the workspace they were made in still exists.
  TOwned<TKeshMemoryWorkSpace> Ws;
  std::vector<TOwned<TZarnRemoteControl>> Remotes;
};

TEST_F(WirelessRemoteTest, TenKeyRemoteMapsPositionsToKeyCodes) {
  TOwned<TWirelessRemote10> remote = MakeOwned<TWirelessRemote10>(Ws.get());
  EXPECT_EQ(remote->KeyCount(), 10);
  // The table holds each code from 0 to 15 once, in falling runs: 4 to 0, 12 to 5, then 15 to 13.
  // Position 5, for instance, gives 12.
  const int expected[] = {4, 3, 2, 1, 0, 12, 11, 10, 9, 8, 7, 6, 5, 15, 14, 13};
  for (int position = 0; position < 16; ++position)
    EXPECT_EQ(remote->KeyCodeAt(position), expected[position]);
  EXPECT_THROW(remote->KeyCodeAt(16), EAssertionFailed);
  EXPECT_THROW(remote->KeyCodeAt(-1), EAssertionFailed);

  TOwned<TZarnRemoteControl> plain = MakeOwned<TZarnRemoteControl>(Ws.get());
  EXPECT_EQ(plain->KeyCount(), 0);
  // The base class has no keys, yet position 0 yields 0 rather than the assertion the ten-key
  // model raises out of range.
  EXPECT_EQ(plain->KeyCodeAt(0), 0);
  plain->TagName->SetAsString("Hall remote");
  EXPECT_EQ(plain->GetDisplayText(), "Hall remote");
  EXPECT_EQ(plain->GetApplicationName(), "<Unused>");
  EXPECT_EQ(plain->GetApplication2Name(), "<Unused>");
}

TEST_F(WirelessRemoteTest, BothModelsAreRegisteredStandardFirst) {
  std::vector<std::string> rows;
  // Walking the whole factory and keeping the classes derived from TZarnRemoteControl makes the
  // comparison cover order and number too: a third remote model would fail the test.
  for (TUnitTypeRegistration* registration : *UnitTypeFactory())
    if (registration->UnitClass->InheritsFrom(TZarnRemoteControl::StaticClass()))
      rows.push_back(registration->TypeName + " " + registration->UnitClass->ClassName() + " " +
                     registration->MinFirmware + ".." + registration->MaxFirmware);
  EXPECT_EQ(rows, (std::vector<std::string>{
                      std::string(UnitCodes::RemoteTenKey) + " TWirelessRemote10 0..9",
                      std::string(UnitCodes::RemoteTenKeyPlus) + " TWirelessRemote10Plus 0..9"}));
  TOwned<TZarnUnit> plus(
      UnitTypeFactory()->CreateUnitIn(Ws.get(), UnitCodes::RemoteTenKeyPlus, "9"));
  EXPECT_EQ(plus->ClassName(), "TWirelessRemote10Plus");
  EXPECT_EQ(dynamic_cast<TZarnRemoteControl*>(plus.get())->KeyCodeAt(5), 12);
}

TEST_F(WirelessRemoteTest, RemoteIsFoundByItsExactTrimmedSerialNumber) {
  TOwned<TZarnRemoteControlCollection> list = MakeOwned<TZarnRemoteControlCollection>();
  // Remotes without a serial number are in the list on purpose, so that the searches for an empty
  // or blank text below would hit them if blanks were compared like other numbers.
  TZarnRemoteControl* none = MakeRemote("");
  TZarnRemoteControl* blank = MakeRemote("   ");
  TZarnRemoteControl* numbered = MakeRemote("12.345");
  TZarnRemoteControl* lettered = MakeRemote(" Ab12 ");
  for (TZarnRemoteControl* remote : {none, blank, numbered, lettered}) list->Add(remote);
  // Both sides are trimmed: the stored " Ab12 " is found by "Ab12", and the stored "12.345" by a
  // padded text. Case counts, and "12.34" shows that a mere prefix is no match.
  struct {
    const char* Text;
    TZarnRemoteControl* Found;
  } const cases[] = {
      {"12.345", numbered}, {"  12.345 ", numbered}, {"Ab12", lettered}, {"ab12", nullptr},
      {"AB12", nullptr},    {"", nullptr},           {"   ", nullptr},   {"12.34", nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(list->FindBySerialNumber(c.Text), c.Found) << '"' << c.Text << '"';
}

TEST_F(WirelessRemoteTest, SetCountMakesAndFreesItsOwnRemotes) {
  TOwned<TZarnRemoteControl> owner = MakeOwned<TZarnRemoteControl>(Ws.get());
  TOwned<TZarnRemoteControlCollection> list = MakeOwned<TZarnRemoteControlCollection>();
  list->SetOwnerObject(owner.get());
  TZarnRemoteControl* paired = MakeRemote("1.1");
  list->Add(paired);
  // One remote is there already, so this makes two more; the shrink to 1 below takes from the end
  // and so keeps the paired one.
  list->SetCount(3);
  ASSERT_EQ(list->GetCount(), 3);
  EXPECT_EQ(list->RemoteAt(0), paired);
  EXPECT_EQ(list->RemoteAt(1)->GetWorkSpace(), Ws.get());
  list->SetCount(1);
  EXPECT_EQ(list->GetCount(), 1);
  EXPECT_EQ(list->RemoteAt(0), paired);
  list->SetCount(2);
  list.reset();
  // The remote it did not make outlives it.
  EXPECT_EQ(paired->GetSerialNumber(), "1.1");
}

TEST(WirelessSubsetTest, FindSubsetFallsBackUnlessExact) {
  TSorrelMacroFunctionSubsetFactory* registry = SorrelMacroFunctionSubsetFactory();
  // An exact search needs name and key, the name in any case. Otherwise a missing key falls back
  // to key 0 of the same name: "KAV" with 56 gets the subset at index 1, the one "kav" with 0
  // finds.
  struct {
    const char* Name;
    int32_t Key;
    bool ExactOnly;
    int Subset;  // index in the registry, -1 for none
  } const cases[] = {
      {"kav", 255, false, 2}, {"KAV", 56, false, 1}, {"KAV_NOSCENETOGGLE", 255, false, 0},
      {"KAV", 56, true, -1},  {"kav", 0, true, 1},   {"OTHER", 0, false, -1},
      {"", 255, false, -1},
  };
  for (const auto& c : cases) {
    TSorrelMacroFunctionTemplateSubset* expected =
        c.Subset < 0 ? nullptr : registry->SubsetAt(c.Subset);
    EXPECT_EQ(registry->FindSubset(c.Name, c.Key, c.ExactOnly), expected) << c.Name << " " << c.Key;
  }
  EXPECT_EQ(registry->FindSubset("kav", 255, false)->GetCount(), 1);
  EXPECT_EQ(registry->FindSubset("KAV", 56, false)->GetCount(), 35);
}

TEST(WirelessSubsetTest, NamelessSubsetServesAKeyOfEveryName) {
  // A registry of its own keeps these entries out of the one the process shares.
  TOwned<TSorrelMacroFunctionSubsetFactory> registry =
      MakeOwned<TSorrelMacroFunctionSubsetFactory>();
  registry->RegisterSubset("", 56, {TSorrelMacroFunctionType::kfOn});
  registry->RegisterSubset("KAV", 0, {TSorrelMacroFunctionType::kfOff});
  EXPECT_EQ(registry->FindSubset("OTHER", 56, false), registry->SubsetAt(0));
  // The same name's key 0 comes before the nameless one.
  EXPECT_EQ(registry->FindSubset("kav", 56, false), registry->SubsetAt(1));
  EXPECT_EQ(registry->FindSubset("OTHER", 56, true), nullptr);
  // A subset without functions still counts as registered: the search returns an empty subset, not
  // null.
  registry->RegisterSubset("EMPTY", 3, {});
  EXPECT_EQ(registry->SubsetCount(), 3);
  EXPECT_EQ(registry->FindSubset("empty", 3, true)->GetCount(), 0);
}

// The catalogue's list as it stands, put back when the scope ends: a test that extends the
// registry every unit of the process shares leaves it to the next one as it found it.
class TSubsetItemsRestorer {
 public:
  explicit TSubsetItemsRestorer(TSorrelMacroFunctionTemplateSubset* subset)
      : Subset(subset), Count(subset->GetCount()) {}
  // Deletes from the end, so the indexes of the items still to go stay valid and the first Count
  // items are untouched. It also runs when an assertion leaves the test early.
  ~TSubsetItemsRestorer() {
    while (Subset->GetCount() > Count) Subset->Delete(Subset->GetCount() - 1);
  }
  TSubsetItemsRestorer(const TSubsetItemsRestorer&) = delete;
  TSubsetItemsRestorer& operator=(const TSubsetItemsRestorer&) = delete;

 private:
  TSorrelMacroFunctionTemplateSubset* Subset;
  int Count;
};

TEST(WirelessSubsetTest, RegisteringANameAndKeyAgainExtendsOneSubset) {
  TSorrelMacroFunctionSubsetFactory* registry = SorrelMacroFunctionSubsetFactory();
  // Must come before the restorer, whose constructor reads the count through this pointer.
  ASSERT_NE(registry->FindSubset("KAV", 255, true), nullptr);
  TSubsetItemsRestorer restore(registry->FindSubset("KAV", 255, true));
  registry->RegisterSubset("kav", 255,
                           {TSorrelMacroFunctionType::kfOn, TSorrelMacroFunctionType::kfOff});
  registry->RegisterSubsetItem("KAV", 255, TSorrelMacroFunctionType::kfMacro);
  // Name matching ignores case, so "kav" has added to the subset "KAV" and no fourth one appears;
  // the first spelling stays as its name.
  EXPECT_EQ(registry->SubsetCount(), 3);
  TSorrelMacroFunctionTemplateSubset* subset = registry->FindSubset("KAV", 255, true);
  std::vector<std::string> texts;
  for (int i = 0; i < subset->GetCount(); ++i)
    texts.push_back(subset->GetTemplate(i)->GetDescription());
  EXPECT_EQ(texts, (std::vector<std::string>{"Unused", "On", "Off", "<Macro>"}));
  EXPECT_EQ(subset->Name, "KAV");
}

}  // namespace
