/*
 * Runs the whole compiler on small projects and reads back, byte by byte, the data files it leaves
 * in a temporary program folder. The main fixture builds a unit with silences, a library word, a
 * custom word, a user, a device and a menu phrase, and gives it to the compiler before a test
 * calls Compile. Besides the files, the tests watch the Compiled flag and the project's modified
 * flag, on success and on failure. A second fixture loads its project from XML and uses the
 * built-in word table.
 */
#include <filesystem>

#include "CompilerFixtures.h"
#include "kel_common/Kel_Crc32.h"
#include "olva/model/BuiltInWordTable.h"
#include "olva/compiler/TdornCompiler.h"
#include "olva/model/TdornFirmwareLibrary.h"

namespace {

// The order matters: the test that compiles twice picks out UnitConfig.dat by its index, 5.
const char* const DataFiles[] = {"AudioData.dat", "AudioIndex.dat", "TextData.dat",
                                 "TextIndex.dat", "MenuConfig.dat", "UnitConfig.dat"};

class CompilerDriverTest : public TCompilerTest {
 public:
  void SetUp() override {
    TCompilerTest::SetUp();
    // Made with 15 samples while ShortSilenceLength is set to 300 below, so a test can tell that
    // the compile applied the project's length.
    Unit->ShortSilenceWord->SetObject(Silence("<Silence>", 0, 15));
    Unit->LongSilenceWord->SetObject(Silence("<Long Silence>", 1, 300));
    Home = LibraryWord("home", 35, "home");
    Gate = CustomWord("gate", {1, 2, 3});
    User("1234", "5678");
    Device(56, 7, {Home, Gate})->ReportStatus->SetValue(true);
    TdornFirmwareMenuItem* welcome = Unit->MenuItems->AddItem();
    Say(welcome->Description, {Home, Unit->GetShortSilenceWord(), Gate});
    Unit->ShortSilenceLength->SetValue(300);
    // Cleared once the project is built, so that a flag found set after a compile was set by the
    // compile.
    Unit->WorkSpace()->SetModified(false);
    Compiler = MakeOwned<TdornCompiler>();
    Compiler->SetUnit(Unit);
    Compiler->ZarnProjectName = "ZARNPROJ";
    Compiler->ConfigurationProjectName = "Villa";
  }
  void TearDown() override {
    // The compiler goes first, while the unit it was given still exists; the base then frees the
    // project.
    Compiler.reset();
    TCompilerTest::TearDown();
  }
  uint32_t CrcOf(const std::string& name) { return Crc32(ReadFile(File(name))); }

  TdornFirmwareWord* Home = nullptr;
  TdornCustomWord* Gate = nullptr;
  TOwned<TdornCompiler> Compiler;
};

TEST_F(CompilerDriverTest, OneCallWritesTheSixFilesIntoTheProgramFolder) {
  Compiler->Compile();
  EXPECT_TRUE(Compiler->Compiled);
  for (const char* name : DataFiles) EXPECT_TRUE(std::filesystem::exists(File(name))) << name;
  EXPECT_EQ(Compiler->AudioCRC, CrcOf("AudioData.dat"));
  EXPECT_EQ(Compiler->MenuCRC, CrcOf("MenuConfig.dat"));
  EXPECT_EQ(Compiler->TextCRC, CrcOf("TextData.dat"));
  TByteArray config = Bytes("UnitConfig.dat");
  // The checksums are stored low byte first, in the order audio, menu, text, whereas the index and
  // menu files hold their numbers high byte first.
  auto le = [](uint32_t v) {
    return TByteArray{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  };
  TByteArray crcs = le(Compiler->AudioCRC);
  for (uint32_t crc : {Compiler->MenuCRC, Compiler->TextCRC}) {
    TByteArray bytes = le(crc);
    crcs.insert(crcs.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(Hex(Slice(config, 12, 12)), Hex(crcs));
  EXPECT_EQ(Slice(config, 32, 8), TByteArray({'Z', 'A', 'R', 'N', 'P', 'R', 'O', 'J'}));
  EXPECT_EQ(Slice(config, 44, 6), TByteArray({'V', 'i', 'l', 'l', 'a', 0}));

  // The short silence took the project's length; the custom word was numbered 106 for the
  // compile and gave the number back afterwards.
  EXPECT_EQ(Unit->GetShortSilenceWord()->ID->GetAsString(), "<SILENCE Duration=300>");
  // The second number of an 8-byte index entry is the size, one more than the recording: 300
  // samples give 301 = 0x12D.
  EXPECT_EQ(Hex(Slice(Bytes("AudioIndex.dat"), 0, 8)), Hex({0, 0, 0, 1, 0, 0, 1, 0x2D}));
  // The phrase as two-byte word numbers: home 35, short silence 0, gate 106, then 0xFFFF as its
  // end.
  EXPECT_EQ(Hex(Slice(Bytes("MenuConfig.dat"), 0, 8)), Hex({0, 35, 0, 0, 0, 106, 0xFF, 0xFF}));
  EXPECT_EQ(Gate->LibraryIndex->GetValue(), -1);
  // Preparing and numbering are the compile's own business: the project is not changed.
  EXPECT_FALSE(Unit->WorkSpace()->GetModified());
}

TEST_F(CompilerDriverTest, LongProjectNamesAreCutToTheirRoomInTheRecord) {
  Compiler->ZarnProjectName = "ZARNPROJECT";
  // 45 characters for a room of 32 bytes that ends in a zero: the 5 of the first part and 26 of
  // the 40 x's make 31. The accented letter takes one byte, 0xE9.
  Compiler->ConfigurationProjectName = "Caf\u00e9 " + std::string(40, 'x');
  Compiler->Compile();
  const TByteArray config = Bytes("UnitConfig.dat");
  EXPECT_EQ(Slice(config, 32, 8), TByteArray({'Z', 'A', 'R', 'N', 'P', 'R', 'O', 'J'}));
  TByteArray title = {'C', 'a', 'f', 0xE9, ' '};
  title.resize(31, 'x');
  title.push_back(0);
  EXPECT_EQ(Hex(Slice(config, 44, 32)), Hex(title));
}

TEST_F(CompilerDriverTest, ACompileWithoutAudioLibraryWritesNothing) {
  Library->AudioLibrary->SetObject(nullptr);
  // Set beforehand to show that a failed compile does not clear the flag either.
  Unit->WorkSpace()->SetModified(true);
  EXPECT_EQ(CompileFailure([&] { Compiler->Compile(); }), "No Audio Library has been selected");
  EXPECT_FALSE(Compiler->Compiled);
  for (const char* name : DataFiles) EXPECT_FALSE(std::filesystem::exists(File(name))) << name;
  EXPECT_TRUE(Unit->WorkSpace()->GetModified());
}

TEST_F(CompilerDriverTest,
       AMenuFileThatCannotBeSavedLeavesTheWordFilesAndThePreviousConfiguration) {
  std::ofstream(File("UnitConfig.dat")) << "previous";
  // The folder does not exist, so saving the menu fails. The four word files must be written
  // before that point and UnitConfig.dat not yet touched.
  Compiler->MenuFile = File("missing/MenuConfig.dat");
  EXPECT_ANY_THROW(Compiler->Compile());
  EXPECT_FALSE(Compiler->Compiled);
  for (const char* name : {"AudioData.dat", "AudioIndex.dat", "TextData.dat", "TextIndex.dat"})
    EXPECT_TRUE(std::filesystem::exists(File(name))) << name;
  EXPECT_EQ(ReadFile(File("UnitConfig.dat")), "previous");
}

TEST_F(CompilerDriverTest, CompilingTwiceGivesTheSameFilesButForTheCompileTime) {
  Compiler->Compile();
  std::vector<std::string> first;
  for (const char* name : DataFiles) first.push_back(ReadFile(File(name)));
  // Giving the compiler a unit, even the same one, takes Compiled back to false.
  Compiler->SetUnit(Unit);
  EXPECT_FALSE(Compiler->Compiled);
  Compiler->Compile();
  for (size_t i = 0; i < std::size(DataFiles); ++i) {
    std::string again = ReadFile(File(DataFiles[i]));
    // Bytes 24 to 31 hold the compile time, so those of the first run are laid over the second
    // before the comparison; the rest must match exactly.
    if (i == 5) {
      ASSERT_EQ(again.size(), first[i].size());
      again.replace(24, 8, first[i], 24, 8);
    }
    EXPECT_EQ(again, first[i]) << DataFiles[i];
  }
}

const TBuiltInWordRow& BuiltIn(const std::string& word) {
  for (size_t i = 0; i < BuiltInWordRowCount; ++i)
    if (BuiltInWordRows[i].Word == word) return BuiltInWordRows[i];
  throw std::runtime_error("no built-in word " + word);
}

// A program folder whose archive holds a one-byte recording of every built-in word.
class LoadedProjectCompileTest : public TCompilerTest {
 public:
  // Called by the base SetUp while it writes the archive. IDs that begin with '<', such as the
  // silences, are placeholders and get no recording.
  std::vector<std::pair<std::string, TByteArray>> ArchiveEntries() override {
    std::vector<std::pair<std::string, TByteArray>> entries;
    for (size_t i = 0; i < BuiltInWordRowCount; ++i)
      if (BuiltInWordRows[i].ID[0] != '<')
        entries.push_back({std::string(BuiltInWordRows[i].ID) + ".vra", {7}});
    return entries;
  }
};

TEST_F(LoadedProjectCompileTest, ALoadedProjectSendsTheSystemWordsAndTheWordsItSays) {
  auto path = [](const char* word) { return std::string("DORN|") + BuiltIn(word).Oid; };
  Unit->LoadFromXMLText(
      "<FirmwareUnit><ShortSilenceLength>20</ShortSilenceLength><MenuItems><MenuItem>"
      "<ID>MW_WELCOME</ID><Description><OID>" +
      path("home") + "</OID><OID>" + path("gate") + "</OID><OID>" + path("<Device Description>") +
      "</OID></Description></MenuItem>"
      "</MenuItems></FirmwareUnit>");
  ASSERT_EQ(Library->Words->GetCount(), 632);
  // As the project opener and the word library page do.
  Library->AudioLibraries->Refresh();
  // This is the Voice.vlf written by the base fixture; with no audio library selected the compile
  // would fail.
  Library->AudioLibrary->SetObject(Library->AudioLibraries->FindByDescription("Voice"));

  auto compiler = MakeOwned<TdornCompiler>();
  compiler->SetUnit(Unit);
  compiler->Compile();
  // Word numbers again: home 35, gate 106, the device description placeholder 0x1389 = 5001, and
  // the end mark.
  EXPECT_EQ(Hex(Slice(Bytes("MenuConfig.dat"), 0, 8)),
            Hex({0, 35, 0, 106, 0x13, 0x89, 0xFF, 0xFF}));
  // Every system word is sent, the silences with the project's lengths; the numbers the
  // system leaves free stay empty, and the one word the project says besides is number 106.
  TByteArray index = Bytes("AudioIndex.dat");
  for (uint32_t j = 0; j < 800; ++j) {
    // Each byte is widened before its shift, since a value of 0x80 or more moved up 24 bits as an
    // int would reach the sign bit.
    uint32_t size = uint32_t(index[8 * j + 4]) << 24 | uint32_t(index[8 * j + 5]) << 16 |
                    uint32_t(index[8 * j + 6]) << 8 | index[8 * j + 7];
    // Sizes are again one more than the recording: 20 + 1 for the short silence, 10 + 1 for the
    // long one, whose length the XML leaves unset, and 1 + 1 for a one-byte recording.
    uint32_t expected = j == 0                                           ? 21
                        : j == 1                                         ? 11
                        : (j <= 106 && !(j >= 85 && j <= 89) && j != 98) ? 2
                                                                         : 0;
    EXPECT_EQ(size, expected) << "word " << j;
  }
}

}  // namespace
