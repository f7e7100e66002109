// The installation tool's settings: declared in a fixed order, first written with their
// defaults to the user hive only, and saved to the hive each belongs to, the not-saved ones
// never.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include <string>
#include <vector>

#include "installation/entity/TobrinPreferences.h"
#include "support/KeyStoreFolder.h"
#include "kel_common/Kel_Preferences.h"

using plat::THive;
using plat::TKeyStore;

namespace {

const std::string Key = "\\Software\\Quarvelco\\Tobrin\\Preferences";

// Expected to carry the MachineWide flag. Only FeedbackLogSize and MMICount can reach the machine
// hive, because the other four are also in NeverSaved.
const std::vector<std::string> MachineItems = {
    "FeedbackLogFile", "FeedbackLogSize",   "IlluminanceMeasurementUnit",
    "MMICount",        "QuarvelWebsiteURL", "KelDownloadsURL"};
// ShowDatabaseLabelsOption is the one name here that is not machine-wide: the first load still
// puts its "False" in the user hive, while a save leaves it out.
const std::vector<std::string> NeverSaved = {"FeedbackLogFile", "IlluminanceMeasurementUnit",
                                             "QuarvelWebsiteURL", "KelDownloadsURL",
                                             "ShowDatabaseLabelsOption"};

class TobrinPreferencesTest : public TKeyStoreFolderTest {
 protected:
  // The base fixture is set up first and torn down last, so the preference manager lives wholly
  // within the key store folder's lifetime. The application key is set to the same Key the tests
  // read back, so a different path here would make the lookups miss.
  void SetUp() override {
    TKeyStoreFolderTest::SetUp();
    InitialiseKelPreferences();
    PreferenceManager()->ApplicationKey = Key;
    RegisterTobrinPreferences();
  }
  void TearDown() override {
    FinaliseKelPreferences();
    TKeyStoreFolderTest::TearDown();
  }
  static TKeyStore& User() { return TKeyStore::Hive(THive::User); }
  static TKeyStore& Machine() { return TKeyStore::Hive(THive::Machine); }
  // Tests for presence, not content, so a false result means that neither hive holds the name
  // under Key.
  static bool InEither(const std::string& name) {
    return User().ValueExists(Key, name) || Machine().ValueExists(Key, name);
  }
};

TEST_F(TobrinPreferencesTest, AnEmptyStoreGetsTheUserDefaultsInDeclarationOrder) {
  // Value name and the text the first load writes; machine items are written by nobody.
  const std::vector<std::pair<std::string, std::string>> items = {
      {"Default COM Port", "COM1"},
      {"Default Interface Type", "serial"},
      {"Default Nbx Address", ""},
      {"AutoInvokeMacroFunctionDialog", "False"},
      {"AutoInvokeDatabaseUnitDialog", "False"},
      {"QaldoShutdownOnExit", "False"},
      {"QaldoShutdownOnExitAsk", "False"},
      {"UnitDialogOverride", "False"},
      {"UnitDialogModeAdvanced", "False"},
      {"ShowProjectManager", "True"},
      {"RememberProjectManagerVisibleState", "False"},
      {"ApplicationLogDisable", "False"},
      {"LoadChangePortDisable", "False"},
      {"Default Language 1", "1"},
      {"Default Language 2", "-1"},
      {"Default Language 3", "-1"},
      {"Default Language 4", "-1"},
      {"Default Language 5", "-1"},
      {"Default Language 6", "-1"},
      {"Default Language 7", "-1"},
      {"Default Language 8", "-1"},
      {"FeedbackLog", "False"},
      {"FeedbackLogFile", {}},
      {"FeedbackLogSize", {}},
      {"IlluminanceMeasurementUnit", {}},
      {"MMICount", {}},
      {"QuarvelWebsiteURL", {}},
      {"KelDownloadsURL", {}},
      {"AllowLegacyApplicationCreation", "False"},
      {"AllowUserDefinedApplicationCreation", "False"},
      {"LegacyDuplicateUnitsDetection", "True"},
      {"ShowDatabaseLabelsOption", "False"},
  };
  PreferenceManager()->LoadFromRegistry();
  // Fatal on purpose: the loop below uses the table's positions as item indexes, so a shorter list
  // must stop the test before GetItem is asked for an item beyond the end.
  ASSERT_EQ(PreferenceManager()->GetCount(), static_cast<int>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& [name, stored] = items[i];
    SCOPED_TRACE(name);
    EXPECT_EQ(PreferenceManager()->GetItem(static_cast<int>(i))->ValueName(), name);
    const bool machine =
        std::find(MachineItems.begin(), MachineItems.end(), name) != MachineItems.end();
    EXPECT_EQ(PreferenceManager()->GetItem(static_cast<int>(i))->MachineWide, machine);
    // A machine item must be absent from both hives after the first load, which is why its text in
    // the table is left empty and never compared.
    if (machine)
      EXPECT_FALSE(InEither(name));
    else
      EXPECT_EQ(User().ReadString(Key, name), stored);
  }
  const TTobrinPreferenceItems& p = TobrinPreferences();
  // Storing a default does not assign it: "True" went to the user hive above, yet the value in
  // memory is still false. The second load at the end finds the stored text and turns the value
  // true.
  EXPECT_FALSE(p.ShowProjectManager->Value) << "the first run keeps the current value";
  EXPECT_TRUE(p.LegacyDuplicateUnitsDetection->Value);
  // Machine-wide items have their default in memory although nothing is stored for them: the count
  // is 12 while neither hive has MMICount.
  EXPECT_EQ(p.MMICount->Value, 12);
  EXPECT_EQ(p.DefaultComPort->Value(), "COM1");
  EXPECT_EQ(p.AutoInvokeMacroFunctionDialog->Description,
            "Automatically invoke the detail dialog when a Macrofunction is selected");
  EXPECT_EQ(p.ApplicationLogDisable->Description, "Disable the Appliction Log");
  EXPECT_EQ(p.FeedbackLog->Description, "FeedbackLog");

  // The next run reads what the first one wrote.
  PreferenceManager()->LoadFromRegistry();
  EXPECT_TRUE(p.ShowProjectManager->Value);
}

// Nothing is loaded first; the values are set directly on the items. Each never-saved item given a
// value here is moved off its initial state or text, so its absence afterwards is not just an
// unchanged default being skipped.
TEST_F(TobrinPreferencesTest, SavingSkipsTheUnsavedItemsAndFallsBackFromAReadOnlyMachineHive) {
  const TTobrinPreferenceItems& p = TobrinPreferences();
  p.FeedbackLogFile->SetValue("/var/log/feedback.log");
  p.IlluminanceMeasurementUnit->Value = 1;
  p.ShowDatabaseLabelsOption->Value = true;
  p.FeedbackLogSize->Value = 512;
  p.MMICount->Value = 20;
  PreferenceManager()->SaveToRegistry();
  for (const std::string& name : NeverSaved) EXPECT_FALSE(InEither(name)) << name;
  EXPECT_EQ(Machine().ReadString(Key, "FeedbackLogSize"), "512");
  EXPECT_EQ(Machine().ReadString(Key, "MMICount"), "20");
  // With a writable machine hive the value goes there alone, without a second copy for the user.
  EXPECT_FALSE(User().ValueExists(Key, "MMICount"));

  // An installer who may not write the machine's settings keeps them in the user hive.
  ASSERT_EQ(::chmod((Dir + "/machine.reg").c_str(), 0444), 0);
  // The reset stands between the change of file mode and the next save, so that this save starts
  // from a store that meets the read-only file.
  TKeyStore::Reset();
  p.MMICount->Value = 16;
  PreferenceManager()->SaveToRegistry();
  EXPECT_EQ(User().ReadString(Key, "MMICount"), "16");
  // Only MMICount changed since the first save, but the size turns up here too: a save writes the
  // savable machine items again, changed or not, and the fallback applies to each of these two.
  EXPECT_EQ(User().ReadString(Key, "FeedbackLogSize"), "512");
  // The fallback leaves the old machine value alone, so the hives now differ: 20 for the machine,
  // 16 for the user.
  EXPECT_EQ(Machine().ReadString(Key, "MMICount"), "20");
  for (const std::string& name : NeverSaved) EXPECT_FALSE(InEither(name)) << name;
}

}  // namespace
