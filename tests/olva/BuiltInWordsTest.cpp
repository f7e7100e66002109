/*
 * Checks the word library and the door bell library a unit holds after loading: sizes, order,
 * indices, texts, OIDs and the recordings behind them. Each test builds its own TUnitProject,
 * calls Reload and only then takes the unit from it, since the loaded state is what is checked.
 * IndexedWords turns a library into a map by index, while WordOfOid searches the unit's workspace.
 * Positions in the word library carry meaning: items 0 to 99, 100 to 605 and 606 to 631 are three
 * groups with different index rules.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "ModelFixtures.h"

namespace {

// Every built-in word of the library by its index; the index -1 words are left out.
std::map<int32_t, TdornFirmwareWord*> IndexedWords(TdornFirmwareLibrary* library) {
  std::map<int32_t, TdornFirmwareWord*> words;
  for (int i = 0; i < library->Words->GetCount(); ++i) {
    TdornFirmwareWord* word = library->Words->Item(i);
    int32_t index = word->LibraryIndex->GetValue();
    if (index == -1) continue;
    // emplace keeps the first word of a repeated index and reports false, so a duplicate fails the
    // calling test and also leaves the map smaller than the number of indexed words.
    EXPECT_TRUE(words.emplace(index, word).second) << "index " << index << " twice";
  }
  return words;
}

// The result is null as well when the OID belongs to an object of another class, so callers check
// it before use.
TdornFirmwareWord* WordOfOid(TdornFirmwareUnit* unit, const std::string& oid) {
  return dynamic_cast<TdornFirmwareWord*>(
      unit->TCustomKeshObject::GetWorkSpace()->FindObjectByOID(oid));
}

}  // namespace

TEST(BuiltInWords, EveryLoadedUnitHoldsTheWordsAndSoundsWithTheSilenceWordsBound) {
  TUnitProject project;
  project.Reload();
  TdornFirmwareUnit* unit = project.Unit.get();
  TdornFirmwareLibrary* words = unit->GetWordLibrary();
  TdornFirmwareLibrary* doorBell = unit->GetDoorBellLibrary();
  // ASSERT rather than EXPECT, because the loops below index up to these counts.
  ASSERT_EQ(words->Words->GetCount(), 632);
  ASSERT_EQ(doorBell->Words->GetCount(), 52);
  // Compared as pointers: the silence word must be the library's own first item, not an equal
  // copy.
  EXPECT_EQ(unit->GetShortSilenceWord(), words->Words->Item(0));
  EXPECT_EQ(unit->GetShortSilenceWord()->LibraryIndex->GetValue(), 0);
  EXPECT_EQ(unit->GetLongSilenceWord()->LibraryIndex->GetValue(), 1);
  EXPECT_EQ(unit->GetLongSilenceWord()->Word->GetAsString(), "<Long Silence>");

  // Creation order: 100 system words, 506 library words, 26 virtual words.
  for (int i = 0; i < 632; ++i) {
    // The position decides which rule holds: item 99 must have an index from 0 to 105, item 100
    // must have -1, and item 606 must have 5000 or more.
    int32_t index = words->Words->Item(i)->LibraryIndex->GetValue();
    if (i < 100) {
      EXPECT_TRUE(index >= 0 && index <= 105) << i;
    } else if (i < 606) {
      EXPECT_EQ(index, -1) << i;
    } else {
      EXPECT_GE(index, 5000) << i;
    }
  }
  // The 19 indices from 5000 to 5018 and the seven listed below make 26, one for each virtual
  // word.
  std::set<int32_t> virtualIndices;
  for (int32_t i = 5000; i <= 5018; ++i) virtualIndices.insert(i);
  for (int32_t i : {5030, 5031, 5032, 5033, 5034, 5040, 5041}) virtualIndices.insert(i);
  for (auto [index, word] : IndexedWords(words)) {
    // Of the 106 values from 0 to 105 these six are left free, which leaves exactly 100 for the
    // 100 system words; as no index may occur twice, each of the others is taken.
    EXPECT_FALSE((index >= 85 && index <= 89) || index == 98) << index;
    EXPECT_TRUE(index <= 105 || virtualIndices.count(index)) << index;
    EXPECT_EQ(word->GetWordLibrary(), words);
    if (index >= 5000) {
      // The ID of a virtual word is built from its index, so index 5013 must read <VIRTUAL
      // Address=5013>.
      EXPECT_EQ(word->ID->GetAsString(), "<VIRTUAL Address=" + std::to_string(index) + ">");
    }
  }
  EXPECT_EQ(IndexedWords(words).size(), 100u + 26u);

  for (int i = 0; i < 52; ++i) {
    TdornFirmwareWord* sound = doorBell->Words->Item(i);
    // Sounds have no index, so they can be told apart only by position, ID or OID.
    EXPECT_EQ(sound->LibraryIndex->GetValue(), -1);
    EXPECT_EQ(sound->GetWordLibrary(), doorBell);
  }
  EXPECT_EQ(doorBell->Words->Item(40)->ID->GetAsString(), "Door Knocker 1");
  EXPECT_EQ(doorBell->Words->Item(40)->Word->GetAsString(), "(Door Knocker 1");
}

TEST(BuiltInWords, DisplayTextsFollowTheIDsExceptWhereTheTableSaysOtherwise) {
  TUnitProject project;
  project.Reload();
  TdornFirmwareLibrary* words = project.Unit->GetWordLibrary();
  // Filled from the library words alone, since a system word may have the same ID. A missing ID
  // makes operator[] return an empty text, which then fails its comparison below.
  std::map<std::string, std::string> shown;
  for (int i = 100; i < 606; ++i)
    shown.emplace(words->Words->Item(i)->ID->GetAsString(),
                  words->Words->Item(i)->Word->GetAsString());
  EXPECT_EQ(shown["Wine_Cellar"], "wine cellar");
  EXPECT_EQ(shown["MINUTE"], "minute");
  EXPECT_EQ(shown["try again"], "try again");
  EXPECT_EQ(shown["PH_INVALID_USER"], "invalid user I.D.");
  EXPECT_EQ(shown["VACATION"], "vaction");
  EXPECT_EQ(shown["LITRE"], "litres");
  EXPECT_EQ(shown["Fault"], "Fault");
  // Index 55 belongs to a system word, which the map above leaves out, so it is looked up by index
  // instead.
  EXPECT_EQ(IndexedWords(words)[55]->Word->GetAsString(), "battery corrected");
}

// The OIDs that project files, old-format conversions and the pages use for their words.
TEST(BuiltInWords, TheWordsNamedElsewhereCarryTheirFixedOIDs) {
  TUnitProject project;
  project.Reload();
  TdornFirmwareUnit* unit = project.Unit.get();
  struct TCase {
    const char* Oid;
    const char* ID;
    int32_t Index;  // tells a system word from a library word of the same ID
  };
  // The index column also shows the group: "home" with 35 must be a system word, "for" with -1 a
  // library word, and 5013 a virtual one.
  const TCase cases[] = {
      {"{0B22FA9F-5745-46A1-A725-4D768AE21DBE}", "for", -1},
      {"{22DD98A2-E75A-4F78-9625-FEF0E2FD53AF}", "home", 35},
      {"{02BEB47E-E53E-4C7B-BA44-220B41386A4A}", "mode", -1},
      {"{98D2264E-7B8F-4D33-A56E-E9D618BDECF5}", "press_one", -1},
      {"{D3EA93DB-99B8-4829-8812-CEC02B2FD44C}", "away", 36},
      {"{3B60CD92-FD65-4C2B-858E-213B0455A478}", "press_two", -1},
      {"{AA0F7A02-ED24-4174-8D84-C687F5370AB4}", "the", -1},
      {"{90FD4244-7A60-439E-8E87-AEE0046AE5D5}", "number", -1},
      {"{516EDD59-9F44-43A1-8DFF-634B922ED20F}", "of", -1},
      {"{808C7BF2-5990-4FFD-A264-281948E14CAE}", "rings", -1},
      {"{B6C1105C-B2E2-4AA2-8792-CB714052E579}", "is", -1},
      {"{834D62D0-DED0-452A-B7FD-4E7091ECED81}", "<VIRTUAL Address=5013>", 5013},
      {"{1DDB9FB9-20E2-4189-80C9-6C9408C64EAA}", "<SILENCE Duration=300>", 1},
      {"{B2944580-1C9D-47D4-B1F6-DBBEDE265037}", "enter", -1},
      {"{D8D500A7-8E6A-4FBC-BEBF-AF03C1CDD9C4}", "new", -1},
      {"{6EC1BA2C-3B7B-4898-84B0-CE8BA09A3020}", "followed_by_hash", -1},
      {"{D70E8CE6-4394-4102-83ED-C35EB4896AFF}", "ZARN", -1},
      {"{A53BF66B-7A4A-44E8-AD4E-02C9BBA13CA8}", "connection", -1},
      {"{A99B702F-0295-44D2-8116-0807228D6090}", "entered", -1},
      {"{441E9D59-C252-4B0B-B56A-77116F02D5B2}", "reprogramming", -1},
      {"{EF380E87-6B1E-48B1-9638-EAB4772F0217}", "status_off", 83},
      {"{069C8AB1-8B17-44D2-AD44-4E44D9024DF8}", "status_on", 82},
      {"{09FC43F2-AED3-4425-AFDB-B33751FE0310}", "<VIRTUAL Address=5001>", 5001},
      {"{6DDFD4AA-E2CB-4A6C-975F-5D0A03C166B5}", "<VIRTUAL Address=5002>", 5002},
  };
  for (const TCase& c : cases) {
    TdornFirmwareWord* word = WordOfOid(unit, c.Oid);
    // Stops at the first OID that is not found, as the word is dereferenced next.
    ASSERT_NE(word, nullptr) << c.Oid;
    EXPECT_EQ(word->ID->GetAsString(), c.ID);
    EXPECT_EQ(word->LibraryIndex->GetValue(), c.Index) << c.ID;
  }

  // Every OID is a distinct GUID in braces, the sounds' included.
  const std::regex guid("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
  // One set serves both libraries, so an OID shared by a word and a sound fails just like one
  // repeated within a library.
  std::set<std::string> oids;
  for (TdornFirmwareLibrary* library : {unit->GetWordLibrary(), unit->GetDoorBellLibrary()})
    for (int i = 0; i < library->Words->GetCount(); ++i) {
      std::string oid = library->Words->Item(i)->GetOIDText();
      EXPECT_TRUE(std::regex_match(oid, guid)) << oid;
      EXPECT_TRUE(oids.insert(oid).second) << oid;
    }
  EXPECT_EQ(oids.size(), 632u + 52u);
}

TEST(BuiltInWords, APhraseOfBuiltInWordsRefersToTheRebuiltWordsAfterReloading) {
  TUnitProject project;
  project.Reload();
  TdornFirmwareUnit* unit = project.Unit.get();
  TdornFirmwareMenuItem* item = unit->MenuItems->AddItem();
  item->ID->SetValue(MW_WELCOME);
  // One system word and one virtual word, so that both kinds of reference go through the reload.
  ASSERT_TRUE(item->Description->AddWordByOid("{22DD98A2-E75A-4F78-9625-FEF0E2FD53AF}"));
  ASSERT_TRUE(item->Description->AddWordByOid("{834D62D0-DED0-452A-B7FD-4E7091ECED81}"));
  // Kept for its address alone; after the reload it is compared but not dereferenced.
  TdornFirmwareWord* oldHome = item->Description->Word(0);
  project.Reload();
  // The reload replaces the unit, so the pointer taken before it must not be used any more.
  unit = project.Unit.get();
  ASSERT_EQ(unit->MenuItems->GetCount(), 1);
  TdornFirmwareWordRefCollection* phrase = unit->MenuItems->Item(0)->Description;
  ASSERT_EQ(phrase->GetCount(), 2);
  // A different address together with the same index shows that the reference was resolved to the
  // new library's word and does not still point at the old one.
  EXPECT_NE(phrase->Word(0), oldHome);
  EXPECT_EQ(phrase->Word(0)->LibraryIndex->GetValue(), 35);
  EXPECT_EQ(phrase->Word(0)->GetWordLibrary(), unit->GetWordLibrary());
  // The phrase joins the display texts with a space, so index 5013 appears as <Ring Count> and not
  // by its ID.
  EXPECT_EQ(phrase->GetPhraseText(), "home <Ring Count>");
}

// The archives the build puts into the program folder.
TEST(BuiltInWords, TheProgramFolderHoldsARecordingOfEveryWordInEveryVoiceAndOfEverySound) {
  TUnitProject project;
  project.Reload();
  TdornFirmwareUnit* unit = project.Unit.get();
  TdornFirmwareLibrary* words = unit->GetWordLibrary();
  // Without a known voice the loop below could run over an empty collection and pass without
  // checking anything.
  ASSERT_NE(words->AudioLibraries->FindByDescription("English Male"), nullptr);
  for (int a = 0; a < words->AudioLibraries->GetCount(); ++a) {
    TdornFirmwareAudioLibrary* voice = words->AudioLibraries->Item(a);
    SCOPED_TRACE(voice->ID->GetAsString());
    // Selects the voice for the whole library; the words' GetAudio calls below are meant to answer
    // from it.
    words->AudioLibrary->SetObject(voice);
    for (int i = 0; i < words->Words->GetCount(); ++i) {
      TdornFirmwareWord* word = words->Words->Item(i);
      if (word->IsPlaceholder()) continue;
      // Drops the audio a word may still hold from the previous voice, which could otherwise hide
      // a recording missing from this one.
      word->ReleaseAudio();
      EXPECT_FALSE(word->GetAudio().empty()) << word->ID->GetAsString();
    }
  }
  TdornFirmwareLibrary* doorBell = unit->GetDoorBellLibrary();
  for (int i = 0; i < doorBell->Words->GetCount(); ++i) {
    TdornFirmwareWord* sound = doorBell->Words->Item(i);
    // Sounds are read once and with no voice selected, so there is nothing to release first.
    EXPECT_FALSE(sound->GetAudio().empty()) << sound->ID->GetAsString();
  }
}
