/*
 * Checks how firmware words, custom words, phrases and menu items behave in a unit, and how words
 * get their recordings from zip archives in the program folder. The model tests build a
 * TUnitProject in memory and compare phrase text, sort order and error messages. The
 * WordLibraryTest cases first point OLVA_HOME at a temporary folder and write archives there, and
 * then make the project, whose library lists what it finds. A word keeps the audio it has read
 * until ReleaseAudio, while a failed read leaves nothing to release.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <zip.h>

#include <filesystem>
#include <fstream>

#include "ModelFixtures.h"
#include "olva/model/Kel_BuiltInWords.h"
#include "support/TempFolder.h"

namespace {

const std::string TheOid = "{AA0F7A02-ED24-4174-8D84-C687F5370AB4}";
const std::string IsOid = "{B6C1105C-B2E2-4AA2-8792-CB714052E579}";

TdornCustomWord* AddCustomWord(TdornFirmwareUnit* unit, const std::string& text) {
  TdornCustomWord* word = unit->CustomWords->AddCustomWord();
  word->Word->SetAsString(text);
  return word;
}

// A program folder of its own for the word-library archives.
class WordLibraryTest : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    // The variable belongs to the whole process. It has to be set before a test makes its project,
    // because the word library looks for archives in the folder it names.
    setenv("OLVA_HOME", Dir.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("OLVA_HOME");
    TTempFolderTest::TearDown();
  }
  // An archive with one entry per (name, bytes).
  void WriteArchive(const std::string& name,
                    const std::vector<std::pair<std::string, TByteArray>>& entries) {
    int error = 0;
    // ZIP_TRUNCATE discards an archive already there under this name, so a loop can write the same
    // name for each case.
    zip_t* archive = zip_open((Dir + "/" + name).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [entry, bytes] : entries) {
      // The last argument 0 leaves the bytes with the caller. libzip reads them in zip_close, so
      // the entries must stay alive and unchanged until then; the loop binds by reference, since a
      // copy made per pass would be gone too early.
      zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
      ASSERT_GE(zip_file_add(archive, entry.c_str(), source, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
  }
  // Makes the headers of every entry of the archive declare the given uncompressed size.
  void DeclareEntrySize(const std::string& name, uint32_t size) {
    // The four bytes are overwritten in place, so the file keeps its length and the offsets stored
    // in it still hold. The entry's data and its compressed size stay as written, which leaves a
    // header that disagrees with the content.
    std::string path = Dir + "/" + name;
    std::string bytes = ReadFileBytes(path);
    // Finds signatures by a plain search through the raw bytes, so entry data must not contain one
    // by chance. The size goes in lowest byte first, as zip stores it: 0x40000000 becomes 00 00 00
    // 40.
    auto patch = [&](const std::string& signature, size_t offset) {
      for (size_t at = bytes.find(signature); at != std::string::npos;
           at = bytes.find(signature, at + 4))
        for (int i = 0; i < 4; ++i) bytes[at + offset + i] = static_cast<char>(size >> (8 * i));
    };
    patch(std::string("PK\x03\x04", 4), 22);  // local headers
    patch(std::string("PK\x01\x02", 4), 24);  // central directory
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST(FirmwarePhrase, APhraseReadsAsItsWordsWithCustomWordsInBraces) {
  TUnitProject project;
  TdornFirmwareUnit* unit = project.Unit.get();
  TdornFirmwareLibrary* library = unit->GetWordLibrary();
  TdornFirmwareWord* the = AddDefaultWord(library, TheOid, "the", -1, "the");
  TdornFirmwareWord* is = AddDefaultWord(library, IsOid, "is", -1, "is");
  TdornFirmwareWord* blank =
      AddDefaultWord(library, "{00000000-0000-0000-0000-000000000001}", "", -1, "blank");
  TdornCustomWord* gate = AddCustomWord(unit, "gate");
  TdornFirmwareDevice* device = unit->Devices->AddItem();
  TdornFirmwareWordRefCollection* phrase = device->Description;
  EXPECT_EQ(phrase->GetPhraseText(), "");
  EXPECT_EQ(device->GetDisplayText(), "<No Description>");

  phrase->Add(the);
  phrase->Add(gate);
  phrase->Add(is);
  EXPECT_EQ(phrase->GetPhraseText(), "the {gate} is");
  EXPECT_EQ(device->GetDisplayText(), "the {gate} is");
  phrase->Add(gate);
  phrase->Add(blank);
  // A phrase holds references in order and allows repeats: gate sits at 1 and again at 3, and the
  // blank word still takes its place at 4.
  ASSERT_EQ(phrase->GetCount(), 5);
  EXPECT_EQ(phrase->Word(3), gate);
  EXPECT_EQ(phrase->GetPhraseText(), "the {gate} is {gate} <Blank Word>");

  // Words are found by OID in the owner's workspace, in any letter case.
  TdornFirmwareWordRefCollection* message = device->NotifyMessage;
  EXPECT_TRUE(message->AddWordByOid(IsOid));
  EXPECT_TRUE(message->AddWordByOid("{aa0f7a02-ed24-4174-8d84-c687f5370ab4}"));
  // Neither call adds anything: the first OID belongs to the device, which is no word, and the
  // second to no object made here. The text below therefore has two words.
  EXPECT_FALSE(message->AddWordByOid(device->GetOIDText()));
  EXPECT_FALSE(message->AddWordByOid("{11111111-2222-3333-4444-555555555555}"));
  EXPECT_EQ(message->GetPhraseText(), "is the");
}

TEST(FirmwarePhrase, APhraseReadFromAFileFindsWordsMadeAfterIt) {
  TUnitProject project;
  TdornFirmwareUnit* unit = project.Unit.get();
  // The words do not exist yet when the phrase is read, so it must keep the OIDs and resolve them
  // later. The first OID carries the workspace prefix, the second has none, and the XML comment
  // between them is skipped.
  unit->LoadFromXMLText("<FirmwareUnit><Devices><FirmwareDevice><Description><OID>DORN|" + TheOid +
                        "</OID> <!-- FirmwareWord: the --><OID>" + IsOid +
                        "</OID></Description></FirmwareDevice></Devices></FirmwareUnit>");
  AddDefaultWord(unit->GetWordLibrary(), TheOid, "the", -1, "the");
  AddDefaultWord(unit->GetWordLibrary(), IsOid, "is", -1, "is");
  EXPECT_EQ(unit->Devices->Item(0)->Description->GetPhraseText(), "the is");
}

TEST(FirmwareMenuItems, ReadItemsAreSortedByMessageIdAndFoundByIt) {
  TUnitProject project;
  TdornFirmwareUnit* unit = project.Unit.get();
  std::string xml = "<FirmwareUnit><MenuItems>";
  for (const char* id : {"MW_GOODBYE", "MW_WELCOME", "MW_REPROGRAMMING_ENTERED",
                         "MW_MAIN_STATUS_SECURITY_INSTALLED"})
    xml += std::string("<MenuItem><ID>") + id + "</ID></MenuItem>";
  unit->LoadFromXMLText(xml + "</MenuItems></FirmwareUnit>");
  ASSERT_EQ(unit->MenuItems->GetCount(), 4);
  std::vector<int32_t> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(unit->MenuItems->Item(i)->ID->GetValue());
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 5, 12, 93}));
  EXPECT_EQ(unit->MenuItems->Item(0)->MenuItemType->GetValue(), mitAll);
  EXPECT_EQ(unit->MenuItems->Item(0)->MenuItemType->GetAsString(), "mitAll");

  // Item 1 holds value 5, as the list above shows, and MW_GOODBYE must lead to that same object;
  // an ID without an item gives null.
  EXPECT_EQ(unit->FindMenuItemById(MW_GOODBYE), unit->MenuItems->Item(1));
  EXPECT_EQ(unit->FindMenuItemById(MW_EXITING), nullptr);
  // Added while the sort is in force, an item takes its place; of two, the later one is found.
  TdornFirmwareMenuItem* second = unit->MenuItems->AddItem();
  second->ID->SetValue(MW_GOODBYE);
  unit->MenuItems->Move(unit->MenuItems->IndexOf(second), 3);
  EXPECT_EQ(unit->FindMenuItemById(MW_GOODBYE), second);
}

TEST(FirmwareCustomWords, CustomWordsRefuseABlankOrLongTextAndSurviveAClear) {
  TUnitProject project;
  TdornFirmwareUnit* unit = project.Unit.get();
  TdornCustomWord* gate = AddCustomWord(unit, "gate");
  EXPECT_EQ(gate->GetDisplayText(), "{gate}");
  EXPECT_EQ(MessageOf([&] { gate->Word->SetAsString(""); }),
            "Custom Word description cannot be blank");
  // 61 characters are one too many, and 60 are taken below. A refused text leaves the old one in
  // place, which is why the word still reads gate.
  EXPECT_EQ(MessageOf([&] { gate->Word->SetAsString(std::string(61, 'w')); }),
            "Length of \"Word\" exceeded MaxLength of 60");
  EXPECT_EQ(gate->Word->GetAsString(), "gate");
  gate->Word->SetAsString(std::string(60, 'w'));

  // Clear leaves the custom word in the collection, so gate keeps index 0 and the two words loaded
  // next land at 1 and 2, making three.
  unit->CustomWords->Clear();
  EXPECT_EQ(unit->CustomWords->GetCount(), 1);

  // An empty text read from a file is no offer and raises nothing.
  unit->LoadFromXMLText(
      "<FirmwareUnit><CustomWords><customword><Word></Word><AudioData>gAE=</AudioData>"
      "</customword><FirmwareWord><Word>plain</Word></FirmwareWord></CustomWords>"
      "</FirmwareUnit>");
  ASSERT_EQ(unit->CustomWords->GetCount(), 3);
  auto* read = dynamic_cast<TdornCustomWord*>(unit->CustomWords->Item(1));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Word->GetAsString(), "");
  EXPECT_EQ(read->GetDisplayText(), "{<Blank Word>}");
  EXPECT_EQ(read->GetAudio(), (TByteArray{128, 1}));
  EXPECT_EQ(unit->CustomWords->Item(2)->ClassName(), "TdornFirmwareWord");
}

TEST(FirmwareWords, PlaceholdersSoundAsSilenceAndWordsGiveTheirSpokenText) {
  TUnitProject project;
  TdornFirmwareLibrary* library = project.Unit->GetWordLibrary();
  TdornFirmwareWord* silence = AddDefaultWord(library, "{00000000-0000-0000-0000-0000000000A1}",
                                              "<Long Silence>", 1, "<SILENCE Duration=300>");
  EXPECT_TRUE(silence->IsPlaceholder());
  EXPECT_EQ(silence->GetAudio(), TByteArray(300, 128));
  silence->ID->SetAsString("<SILENCE Duration=10>");
  // The new ID has no effect while the old audio is held; after ReleaseAudio the length is taken
  // from the ID again and drops to 10.
  EXPECT_EQ(silence->GetAudio().size(), 300u);
  silence->ReleaseAudio();
  EXPECT_EQ(silence->GetAudio(), TByteArray(10, 128));
  silence->ID->SetAsString("<SILENCE Duration=>");
  silence->ReleaseAudio();
  // A missing number raises on each request, as nothing is stored by a failed one. For the same
  // reason the valid ID below works without another ReleaseAudio.
  EXPECT_THROW(silence->GetAudio(), EConvertError);
  EXPECT_THROW(silence->GetAudio(), EConvertError);
  silence->ID->SetAsString("<SILENCE Duration=2>");
  EXPECT_EQ(silence->GetAudio(), TByteArray(2, 128));

  struct Case {
    std::string Word, ID, Spoken;
  };
  // One word object is reused for all rows. The short silence of 15 gives a space and the long one
  // of 300 a line break. The press and followed-by rows end in a line break and home does not;
  // PRESS_SEVEN and Press_One show that the ID may be in capitals or mixed case.
  for (const Case& c : std::vector<Case>{
           {"<Silence>", "<SILENCE Duration=15>", " "},
           {"<Long Silence>", "<SILENCE Duration=300>", "\r\n"},
           {"press seven", "PRESS_SEVEN", "press seven\r\n"},
           {"press one", "Press_One", "press one\r\n"},
           {"followed by the hash key", "followed_by_hash", "followed by the hash key\r\n"},
           {"home", "home", "home"}}) {
    silence->Word->SetAsString(c.Word);
    silence->ID->SetAsString(c.ID);
    EXPECT_EQ(silence->GetSpokenText(), c.Spoken) << c.ID;
  }
}

TEST_F(WordLibraryTest, ArchivesOfTheProgramFolderAreListedAndGiveTheirRecordings) {
  // Both extensions count, .vlf and .VLF, while notes.txt stays out of the list. home.vra is in
  // both archives with different bytes, so the byte 9 further down can come only from the male
  // one.
  WriteArchive("English Male.vlf", {{"Press_One.vra", {1, 2, 3}}, {"home.vra", {9}}});
  WriteArchive("english female.VLF", {{"home.vra", {7}}});
  std::ofstream(Dir + "/notes.txt") << "x";
  TUnitProject project;
  TdornFirmwareLibrary* library = project.Unit->GetWordLibrary();
  TdornFirmwareAudioLibraryCollection* archives = library->AudioLibraries;
  ASSERT_EQ(archives->GetCount(), 2);
  ASSERT_NE(library->GetAudioLibrary(), nullptr);
  TdornFirmwareAudioLibrary* male = archives->FindByDescription("english male");
  ASSERT_NE(male, nullptr);
  EXPECT_EQ(male->ID->GetAsString(), "English Male.vlf");
  EXPECT_NE(archives->FindByDescription("English Female"), nullptr);
  archives->AddLibraryFile("ENGLISH MALE.VLF");
  EXPECT_EQ(archives->GetCount(), 2);

  library->AudioLibrary->SetObject(male);
  TdornFirmwareWord* one = AddDefaultWord(library, "{00000000-0000-0000-0000-0000000000B1}",
                                          "press one", -1, "press_one");
  EXPECT_EQ(one->GetAudio(), (TByteArray{1, 2, 3}));
  TdornFirmwareWord* missing =
      AddDefaultWord(library, "{00000000-0000-0000-0000-0000000000B2}", "away", -1, "away");
  for (int ask = 1; ask <= 2; ++ask)  // a failed read is not remembered as an empty recording
    EXPECT_EQ(MessageOf([&] { missing->GetAudio(); }), "Failed to locate audio for away") << ask;
  missing->ID->SetAsString("home");
  EXPECT_EQ(missing->GetAudio(), TByteArray{9});

  std::filesystem::remove(Dir + "/english female.VLF");
  // Refresh drops the archive whose file is gone and keeps the object of the one that remains, so
  // the library's reference to male still holds.
  archives->Refresh();
  ASSERT_EQ(archives->GetCount(), 1);
  EXPECT_EQ(archives->Item(0), male);
}

TEST_F(WordLibraryTest, ALibraryInAnEmptyFolderHasNoArchive) {
  TUnitProject project;
  TdornFirmwareLibrary* library = project.Unit->GetWordLibrary();
  EXPECT_EQ(library->AudioLibraries->GetCount(), 0);
  EXPECT_EQ(library->GetAudioLibrary(), nullptr);
  TdornFirmwareWord* word =
      AddDefaultWord(library, "{00000000-0000-0000-0000-0000000000C1}", "home", -1, "home");
  // With no archive at all the failure is an assertion, not the message about audio that could not
  // be located.
  EXPECT_THROW(word->GetAudio(), EAssertionFailed);
}

// An entry is read by the bytes it really holds, and one that declares or holds more than the
// unit could store as a word is damaged: the reader never allocates what a header claims.
TEST_F(WordLibraryTest, AnEntryBeyondTheLargestWordIsDamagedWhateverItsHeaderSays) {
  const TByteArray audio(4096, 0x80);
  struct TCase {
    std::string Name;
    size_t Held;
    uint32_t Declared;  // 0: as written
    bool Read;
  } cases[] = {
      {"declares 4 GB", audio.size(), 0xFFFFFFF0u, false},
      {"declares 1 GB", audio.size(), 0x40000000u, false},
      {"inflates beyond the largest word", LargestWordAudio + 1, 0, false},
      {"the largest word", LargestWordAudio, 0, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A project is made afresh for each row after the archive has been written and patched, so no
    // audio or listing from the row before can answer.
    WriteArchive("English Male.vlf", {{"home.vra", TByteArray(c.Held, 0x80)}});
    if (c.Declared) DeclareEntrySize("English Male.vlf", c.Declared);
    TUnitProject project;
    TdornFirmwareLibrary* library = project.Unit->GetWordLibrary();
    ASSERT_NE(library->GetAudioLibrary(), nullptr);
    TdornFirmwareWord* word =
        AddDefaultWord(library, "{00000000-0000-0000-0000-0000000000D1}", "home", -1, "home");
    if (c.Read) {
      EXPECT_EQ(word->GetAudio().size(), c.Held);
    } else {
      // Asked again, it fails again.
      for (int ask = 0; ask < 2; ++ask)
        EXPECT_EQ(MessageOf([&] { word->GetAudio(); }), "Failed to locate audio for home");
    }
  }
}

// Library IDs come from project files: a path is not followed out of the program folder.
TEST_F(WordLibraryTest, ALibraryIdThatIsAPathIsAMissingLibrary) {
  std::filesystem::create_directories(Dir + "/program");
  std::filesystem::create_directories(Dir + "/elsewhere");
  setenv("OLVA_HOME", (Dir + "/program").c_str(), 1);
  // Both archives share a name but hold different bytes, so the audio tells which was opened: 1,
  // 2, 3 would mean the path was followed.
  WriteArchive("elsewhere/Test.vlf", {{"home.vra", {1, 2, 3}}});
  WriteArchive("program/Test.vlf", {{"home.vra", {4, 5}}});
  TUnitProject project;
  TdornFirmwareLibrary* library = project.Unit->GetWordLibrary();
  TdornFirmwareAudioLibraryCollection* archives = library->AudioLibraries;
  TdornFirmwareWord* word =
      AddDefaultWord(library, "{00000000-0000-0000-0000-0000000000D2}", "home", -1, "home");
  for (const std::string& id :
       std::vector<std::string>{"../elsewhere/Test.vlf", Dir + "/elsewhere/Test.vlf", "..", "."}) {
    SCOPED_TRACE(id);
    TdornFirmwareAudioLibrary* archive = archives->AddItem();
    archive->ID->SetAsString(id);
    library->AudioLibrary->SetObject(archive);
    word->ReleaseAudio();
    EXPECT_EQ(MessageOf([&] { word->GetAudio(); }), "Failed to locate audio for home");
    archives->Refresh();
    EXPECT_EQ(archives->IndexOf(archive), -1);
  }
  ASSERT_EQ(archives->GetCount(), 1);
  // The one archive left is program/Test.vlf. The reference must be set again because it last
  // named an item that has been removed.
  library->AudioLibrary->SetObject(archives->Item(0));
  word->ReleaseAudio();
  EXPECT_EQ(word->GetAudio(), (TByteArray{4, 5}));
}

}  // namespace
