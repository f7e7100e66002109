/*
 * Tests how preferences travel between memory and the two hives of a key store, along with the
 * lenient number reader and the registry helpers. The fixture gives a test its own store and a
 * preference manager. A test declares items, plants strings straight into the hives, lets the
 * manager load or save, and then compares the items with the stored strings. Items have to be
 * declared, and marked machine-wide or not to be saved, before the load or save that should
 * respect it.
 */
#include <gtest/gtest.h>

#include <limits>

#include "kel_common/Kel_LenientNumbers.h"
#include "kel_common/Kel_Preferences.h"
#include "support/ExpectFailure.h"
#include "support/KeyStoreFolder.h"

using plat::THive;
using plat::TKeyStore;

namespace {

const std::string Key = "\\Software\\Quarvelco\\Olva\\Preferences";

// A key store of its own in a temporary folder, and the preference module around the test.
class PreferencesTest : public TKeyStoreFolderTest {
 protected:
  // The store has to stand before the preference module starts, and the module before Manager() is
  // dereferenced to set the key. TearDown goes the other way round, so the module still has its
  // store while it shuts down.
  void SetUp() override {
    TKeyStoreFolderTest::SetUp();
    InitialiseKelPreferences();
    Manager().ApplicationKey = Key;
  }
  void TearDown() override {
    FinaliseKelPreferences();
    TKeyStoreFolderTest::TearDown();
  }

  static TPreferenceManager& Manager() { return *PreferenceManager(); }
  static TKeyStore& User() { return TKeyStore::Hive(THive::User); }
  static TKeyStore& Machine() { return TKeyStore::Hive(THive::Machine); }

  // Hands a new item to the manager and returns a plain pointer to it, which the tests use but do
  // not free.
  template <class T, class... Args>
  T* Declare(Args&&... args) {
    T* item = New<T>(std::forward<Args>(args)...);
    Manager().Add(item);
    return item;
  }
};

TEST(LenientNumbers, ReadWhateverDigitsTheTextHolds) {
  struct Case {
    const char* Text;
    int32_t Integer;
  };
  // Other characters are skipped, and the last point or comma is the decimal one while earlier
  // ones are dropped: "1.2.39" reads as 12.39 and is cut to 12. Cutting goes towards zero, so
  // "-7.9" gives -7. Values beyond 32 bits stop at the nearest limit instead of wrapping.
  const Case cases[] = {
      {"12ab3", 123},
      {"5-", -5},
      {"", 0},
      {"abc", 0},
      {"-7.9", -7},
      {"1,5", 1},
      {"1.2.39", 12},
      {".5", 0},
      {"7.", 7},
      {"1 000", 1000},
      {"--3", -3},
      {"99999999999", std::numeric_limits<int32_t>::max()},
      {"-99999999999", std::numeric_limits<int32_t>::min()},
  };
  for (const Case& c : cases) EXPECT_EQ(LenientTextToInteger(c.Text), c.Integer) << c.Text;
  EXPECT_DOUBLE_EQ(LenientTextToNumber("1,5"), 1.5);
  EXPECT_DOUBLE_EQ(LenientTextToNumber("x1.2.5y"), 12.5);
  EXPECT_DOUBLE_EQ(LenientTextToNumber("-.25"), -0.25);
}

TEST_F(PreferencesTest, UserItemsFallBackToTheMachineHiveAndThenToTheirDefault) {
  auto* fresh = Declare<TBooleanPreference>("Show Tips", true);
  auto* fromMachine = Declare<TStringPreference>("Installer", "");
  auto* fromUser = Declare<TIntegerPreference>("Port", 0, 0, 65535);
  auto* lower = Declare<TBooleanPreference>("Expert", false);
  // Renames the stored value only, so it has to come before the load; the item was declared as
  // "Port" but is looked up as "QaldoPort".
  fromUser->SetValueName("QaldoPort");
  Machine().WriteString(Key, "Installer", "Acme Lights");
  // The comma counts as a decimal separator here too: the text reads as 20.023 and the port
  // becomes 20, not 20023.
  User().WriteString(Key, "qaldoport", "20,023x");  // value names ignore case
  User().WriteString(Key, "Expert", "true");

  Manager().LoadFromRegistry();
  EXPECT_FALSE(fresh->Value) << "the first run keeps the current value";
  EXPECT_EQ(User().ReadString(Key, "Show Tips"), "True");
  EXPECT_EQ(fromMachine->Value(), "Acme Lights");
  // A value found in the machine hive is also copied to the user hive, where the next load meets
  // it first.
  EXPECT_EQ(User().ReadString(Key, "Installer"), "Acme Lights");
  EXPECT_EQ(fromUser->Value, 20);
  EXPECT_FALSE(lower->Value) << "only \"True\" as written is true";

  // The next run finds the written values.
  fresh->Value = false;
  Manager().LoadFromRegistry();
  EXPECT_TRUE(fresh->Value);
}

TEST_F(PreferencesTest, MachineWideItemsFallBackToTheUserHiveOnly) {
  auto* inUser = Declare<TIntegerPreference>("Language", 0, 0, 99);
  auto* nowhere = Declare<TStringPreference>("Server", "localhost");
  auto* both = Declare<TIntegerPreference>("Timeout", 0, 0, 0);
  // The three pointers have two different types, and a braced list in a range-for needs a single
  // one, hence the casts to the base.
  for (auto* item : {static_cast<TKelPreference*>(inUser), static_cast<TKelPreference*>(nowhere),
                     static_cast<TKelPreference*>(both)})
    item->MachineWide = true;
  User().WriteString(Key, "Language", "9");
  User().WriteString(Key, "Timeout", "1");
  Machine().WriteString(Key, "Timeout", "2");

  Manager().LoadFromRegistry();
  EXPECT_EQ(inUser->Value, 9);
  // With a value in both hives the machine one wins for such an item. The zeros in the declaration
  // do not limit what is loaded, as 2 comes through.
  EXPECT_EQ(both->Value, 2);
  EXPECT_EQ(nowhere->Value(), "localhost");
  // Unlike user items, machine-wide items leave the hives alone on loading: neither the default
  // nor the value found in the user hive is written anywhere.
  EXPECT_FALSE(User().ValueExists(Key, "Server"));
  EXPECT_FALSE(Machine().ValueExists(Key, "Server"));
  EXPECT_FALSE(Machine().ValueExists(Key, "Language"));
}

TEST_F(PreferencesTest, SaveWritesEachHiveAndNeverAnItemMarkedNotToBeSaved) {
  auto* user = Declare<TStringPreference>("Last Folder", "  /home/me\t\n");
  auto* machine = Declare<TBooleanPreference>("Audio", false);
  auto* kept = Declare<TIntegerPreference>("Secret", 0, 0, 0);
  auto* neverWritten = Declare<TIntegerPreference>("Session", 5, 0, 0);
  machine->MachineWide = true;
  kept->DoNotSave = true;
  neverWritten->DoNotSave = true;
  EXPECT_EQ(user->Value(), "/home/me");
  User().WriteString(Key, "Secret", "41");

  Manager().LoadFromRegistry();
  EXPECT_EQ(kept->Value, 41) << "an item not to be saved is still loaded";
  // Without this the value left by the load would still be there, and its absence after saving
  // could not be checked.
  User().DeleteValue(Key, "Session");  // the load wrote its default

  machine->Value = true;
  kept->Value = 42;
  Manager().SaveToRegistry();
  EXPECT_EQ(User().ReadString(Key, "Last Folder"), "/home/me");
  EXPECT_EQ(Machine().ReadString(Key, "Audio"), "True");
  // The stored 41 stays although the item now holds 42: saving skips the item and does not delete
  // its old value either.
  EXPECT_EQ(User().ReadString(Key, "Secret"), "41");
  EXPECT_FALSE(User().ValueExists(Key, "Session"));
  EXPECT_FALSE(Machine().ValueExists(Key, "Secret"));
}

TEST_F(PreferencesTest, WrongValueTypeCountsAsMissing) {
  auto* item = Declare<TIntegerPreference>("Count", 3, 0, 10);
  // Stored as an integer, while preferences are kept as strings. The 7 is therefore not converted:
  // the default 3 applies and replaces it as the string "3".
  User().WriteInteger(Key, "Count", 7);
  Manager().LoadFromRegistry();
  EXPECT_EQ(item->Value, 3);
  EXPECT_EQ(User().ReadString(Key, "Count"), "3");
}

// Overrides neither string method, so that the base class versions run and raise with this class's
// name.
class TBarePreference : public TKelPreference {
  KEL_CLASS(TBarePreference, TKelPreference)
};
TEST(Preferences, KindThatDoesNotOverrideRaisesNamingItsClass) {
  TOwned<TBarePreference> item(New<TBarePreference>());
  ExpectFailure<EKelPreferenceError>([&] { item->GetRegistryString(); },
                                     "GetRegistryString has not been overriden in TBarePreference");
  try {
    item->LoadFromRegistryString("x");
    FAIL();
  } catch (const EKelPreferenceError& e) {
    EXPECT_EQ(e.Message, "LoadFromRegistryString has not been overriden in TBarePreference");
  }
}

TEST_F(PreferencesTest, RegistryHelpers) {
  const std::string key = "Software\\Quarvelco\\Olva";
  User().WriteString(key + "\\Window", "Left", "10");
  User().WriteString(key + "\\Window", "Top", "");
  // The incoming lines supply the names to look up, not fallback values. Left is found and becomes
  // 10; Top is stored empty and Width is not stored, so both lines are dropped rather than kept at
  // 0.
  std::vector<std::string> lines{"Left=0", "Top=0", "Width=0"};
  ReadRegistrySectionValues(key, "Window", lines);
  EXPECT_EQ(lines, std::vector<std::string>{"Left=10"});

  WriteRegistrySectionValues(key, "Window", {"Width=640", "Height=480"});
  EXPECT_EQ(User().ReadString(key + "\\Window", "Height"), "480");
  // An empty key must not fall back to the section written just before.
  WriteRegistrySectionValues("", "Window", {"Depth=1"});
  EXPECT_FALSE(User().ValueExists(key + "\\Window", "Depth"));

  Machine().WriteString(key, "Both", "machine");
  User().WriteString(key, "Both", "user");
  Machine().WriteString(key, "MachineOnly", "m");
  // The last argument picks the hive asked first, true meaning the machine. The other hive is
  // asked when the first lacks the value, and a value in neither gives an empty string. A leading
  // backslash on the key makes no difference.
  EXPECT_EQ(ReadRegistryStringEither(key, "Both", true), "machine");
  EXPECT_EQ(ReadRegistryStringEither(key, "Both", false), "user");
  EXPECT_EQ(ReadRegistryStringEither(key, "MachineOnly", false), "m");
  EXPECT_EQ(ReadRegistryStringEither("\\" + key, "MachineOnly", false), "m");
  EXPECT_EQ(ReadRegistryStringEither(key, "Nowhere", true), "");
}

}  // namespace
