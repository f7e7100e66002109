// A network's labelling languages in the model: rebuilt from the stored entries with the
// user's preferred languages (the installation tools' preferences), and written back as
// entries, stale ones deleted and missing ones created, through the entries' agent.
#include <string>
#include <vector>

#include "ZarnTestSupport.h"
#include "installation/entity/TobrinPreferences.h"
#include "kel_common/Kel_Preferences.h"
#include "qaldo/TLanguageTag.h"

using namespace ztest;
using Lines = std::vector<std::string>;
using Ids = std::vector<int32_t>;

namespace {

class NetworkLanguageTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    Agents->RegisterAgent(TNetworkLanguageType::StaticClass(), TRecordingAgent::StaticClass());
    InitialiseKelPreferences();
    RegisterTobrinPreferences();
    BuildTree();
  }
  void TearDown() override {
    FinaliseKelPreferences();
    ModelTest::TearDown();
  }
  static void SetPreference(int number, int32_t value) {
    for (int i = 0; i < PreferenceManager()->GetCount(); ++i)
      if (auto* item = dynamic_cast<TIntegerPreference*>(PreferenceManager()->GetItem(i));
          item && item->Description == DefaultLanguagePreferenceName(number))
        item->Value = value;
  }
  static TLanguageType* Language(int32_t id) { return LanguageTypeFactory()->FindByIdentifier(id); }
  void AddEntries(const std::vector<std::pair<int32_t, std::string>>& entries) {
    for (const auto& [id, value] : entries) {
      TNetworkLanguageType* entry = Network->Languages->AddLanguage();
      entry->SetID(id);
      entry->SetTagValue(value);
    }
  }
  Lines Entries() {
    Lines lines;
    for (int i = 0; i < Network->Languages->GetCount(); ++i) {
      TNetworkLanguageType* entry = Network->Languages->ItemAt(i);
      lines.push_back(std::to_string(entry->GetID()) + " " + entry->GetTagValue());
    }
    return lines;
  }
  Ids LanguageIds() {
    Ids ids;
    for (int i = 0; i < Network->LanguageTypes->GetCount(); ++i)
      ids.push_back(Network->LanguageTypes->GetItem(i)->GetIdentifier());
    return ids;
  }
};

TEST_F(NetworkLanguageTest, TheEightLanguagePreferencesStartWithTheFirstLanguageOnly) {
  for (int number = 1; number <= PreferredLanguageCount; ++number) {
    const TIntegerPreference* item = TobrinPreferences().DefaultLanguage[number - 1];
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Description, DefaultLanguagePreferenceName(number));
    EXPECT_EQ(item->Value, number == 1 ? 1 : -1);
  }
  EXPECT_EQ(DefaultLanguagePreferenceName(8), "Default Language 8");
}

TEST_F(NetworkLanguageTest, LoadingRebuildsTheLanguagesAndTheDefaultFromTheEntries) {
  struct TCase {
    std::string Name;
    std::vector<std::pair<int32_t, std::string>> Entries;
    Ids Preferred;
    Ids Languages;
    int32_t Default;
  };
  for (const TCase& row : std::vector<TCase>{
           {"stored languages first, English added, the default needs not be in use",
            {{0, "80"}, {74, "French"}},
            {},
            {74, 1},
            80},
           {"no default entry: English", {{74, "French"}, {74, "French"}}, {}, {74, 1}, 1},
           {"a default the table lacks: English", {{0, "63"}}, {}, {1}, 1},
           {"the last default entry wins", {{0, "74"}, {0, "86"}}, {}, {1}, 86},
           {"unknown languages are left out, preferences follow",
            {{15, "?"}, {86, "Italian"}},
            {80, 0, 74},
            {86, 80, 74},
            1},
       }) {
    SCOPED_TRACE(row.Name);
    Network->Languages->Clear();
    AddEntries(row.Entries);
    for (int n = 1; n <= 8; ++n)
      SetPreference(n, n <= static_cast<int>(row.Preferred.size()) ? row.Preferred[n - 1] : 0);
    // What the network held before is replaced.
    Network->LanguageTypes->Add(Language(202));
    Network->SetDefaultLanguageType(Language(202));
    Network->LoadLanguageTypes();
    EXPECT_EQ(LanguageIds(), row.Languages);
    ASSERT_NE(Network->GetDefaultLanguageType(), nullptr);
    EXPECT_EQ(Network->GetDefaultLanguageType()->GetIdentifier(), row.Default);
  }
  EXPECT_TRUE(RequestLog.empty());
}

TEST_F(NetworkLanguageTest, SavingDeletesStaleEntriesAndCreatesMissingOnes) {
  AddEntries({{0, "1"}, {74, "French"}, {0, "80"}, {80, "German"}});
  // The installer's choice replaces the languages the entries give.
  Network->LanguageTypes->Clear();
  Network->LanguageTypes->Add(Language(1));
  Network->LanguageTypes->Add(Language(80));
  Network->SetDefaultLanguageType(Language(80));
  Network->SaveLanguageTypes();
  // Walked from the last: German stays, the later default stays, French and the earlier
  // default go; English gets an entry.
  EXPECT_EQ(RequestLog, (Lines{"TNetworkLanguageType delete", "TNetworkLanguageType delete",
                               "TNetworkLanguageType save CreateNetworkLanguageType"}));
  EXPECT_EQ(Entries(), (Lines{"0 80", "80 German", "1 English"}));

  // A changed default is written into the default entry.
  RequestLog.clear();
  Network->SetDefaultLanguageType(Language(1));
  Network->SaveLanguageTypes();
  EXPECT_EQ(RequestLog, Lines{"TNetworkLanguageType save"});
  EXPECT_EQ(Entries(), (Lines{"0 1", "80 German", "1 English"}));

  // Without entries and without a default, every language and the default "1" are added.
  RequestLog.clear();
  Network->Languages->Clear();
  // The entries gone, the languages are English alone; the installer chooses German again.
  Network->LanguageTypes->Add(Language(80));
  Network->SetDefaultLanguageType(nullptr);
  Network->SaveLanguageTypes();
  EXPECT_EQ(RequestLog, (Lines{"TNetworkLanguageType save CreateNetworkLanguageType",
                               "TNetworkLanguageType save CreateNetworkLanguageType",
                               "TNetworkLanguageType save"}));
  EXPECT_EQ(Entries(), (Lines{"1 English", "80 German", "0 1"}));
}

}  // namespace
