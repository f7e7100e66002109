/*
 * Compiles small word libraries with TdornAudioCompiler and compares the four files it writes,
 * audio and text with an index each, byte for byte. A test adds words to the libraries and the
 * unit, refers to them from messages or devices, calls Compile and then reads back the numbers and
 * files. Numbers the library fixes are kept, while words at -1 are numbered from 106 on. The later
 * tests push the word count, the number range and the file sizes to their limits and one step past
 * them.
 */
#include <gmock/gmock.h>

#include "CompilerFixtures.h"
#include "kel_common/Kel_Crc32.h"
#include "olva/compiler/TdornAudioCompiler.h"
#include "olva/model/TdornFirmwareLibrary.h"

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

class WordCompilerTest : public TCompilerTest {
 public:
  // No byte value appears in two entries, so the audio file shows which recording landed where.
  // There is no entry for "gone", which the last test relies on.
  std::vector<std::pair<std::string, TByteArray>> ArchiveEntries() override {
    return {{"home.vra", {10, 11, 12}},
            {"away.vra", {20, 21}},
            {"blank.vra", {22}},
            {"alpha.vra", {23}},
            {"beta.vra", {24}}};
  }
  void SetUp() override {
    TCompilerTest::SetUp();
    // The door-bell sounds come from an archive of their own, as after loading.
    WriteWordArchive(File("DoorBell.lib"), {{"ding.vra", {40, 41, 42, 43}}});
    TdornFirmwareAudioLibrary* archive = Unit->GetDoorBellAudioLibrary();
    archive->ID->SetAsString("DoorBell.lib");
    // The library must point at its archive before a compile, since "ding" is found in
    // DoorBell.lib and not among ArchiveEntries.
    Unit->GetDoorBellLibrary()->AudioLibrary->SetObject(archive);
    Compiler = MakeOwned<TdornAudioCompiler>();
    Compiler->AudioIndexFile = File("AudioIndex.dat");
    Compiler->AudioDataFile = File("AudioData.dat");
    Compiler->TextIndexFile = File("TextIndex.dat");
    Compiler->TextDataFile = File("TextData.dat");
  }
  // The compiler goes before the base fixture is torn down, because its word list holds plain
  // pointers to words it was given.
  void TearDown() override {
    Compiler.reset();
    TCompilerTest::TearDown();
  }
  // The -1 leaves the sound without a number of its own, so the compiler has to assign one.
  TdornFirmwareWord* DoorBellSound(const std::string& word, const std::string& id) {
    return AddDefaultWord(Unit->GetDoorBellLibrary(), "{00000000-0000-0000-0001-000000000001}",
                          word, -1, id);
  }
  // Speaking the words from a menu item is what makes them referenced, and so numbered and sent.
  TdornFirmwareMenuItem* Message(std::initializer_list<TdornFirmwareWord*> words) {
    TdornFirmwareMenuItem* item = Unit->MenuItems->AddItem();
    Say(item->Description, words);
    return item;
  }
  // Follows the order of GetWords, which the tests expect to be ascending by number. It is only
  // meaningful after a Compile.
  std::vector<int32_t> Numbers() {
    std::vector<int32_t> numbers;
    for (TdornFirmwareWord* word : Compiler->GetWords())
      numbers.push_back(word->LibraryIndex->GetValue());
    return numbers;
  }

  TOwned<TdornAudioCompiler> Compiler;
};

// An index of entries (number, offset, size), the others (0, 0), in the entry width.
TByteArray Index(int width, const std::vector<std::array<uint32_t, 3>>& entries) {
  // Each of the 800 numbers has two big-endian fields, offset then size. With width 2, word 35
  // starts at byte 35 * 2 * 2 = 140: offset 3 gives 0, 3 and size 5 gives 0, 5 after it.
  TByteArray index(800u * 2 * width, 0);
  for (const auto& [number, offset, size] : entries)
    for (int half = 0; half < 2; ++half)
      for (int b = 0; b < width; ++b)
        index[(number * 2 + half) * width + b] =
            static_cast<uint8_t>((half ? size : offset) >> (8 * (width - 1 - b)));
  return index;
}

TEST_F(WordCompilerTest, TheProjectsWordsAreNumberedInWalkOrderAndWrittenByNumber) {
  TdornFirmwareWord* silence = Silence("<Silence>", 0, 3);
  LibraryWord("home", 35, "home");  // a system word: always sent, referenced or not
  TdornFirmwareWord* away = LibraryWord("away", -1, "away");
  TdornFirmwareWord* blank = LibraryWord("", -1, "blank");
  LibraryWord("unused", -1, "nowhere");  // no reference: neither numbered nor sent
  TdornFirmwareWord* device = LibraryWord("<Device Description>", 5001, "<VIRTUAL Address=5001>");
  TdornCustomWord* gate = CustomWord("gate", {1, 2});
  TdornFirmwareWord* ding = DoorBellSound("(Ding)", "ding");

  Unit->DoorBellWord->SetObject(ding);  // attributes come before collections
  // A word is numbered where the walk first meets it, so the second "away" and the later "gate"
  // add nothing: ding 106, away 107, gate 108, then blank 109 from the message.
  Device(56, 7, {away, gate, away});
  Message({gate, device, blank, silence});

  // The second run starts from the numbers ResetWordIndices left behind and must give the same
  // files again.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Compiler->Compile(Unit);
    // The data starts with one 0 byte, and each recording is followed by a 0 that its size
    // includes. Silence takes offset 1 and size 3 + 1, so home starts at 5. The virtual word 5001
    // is listed but has neither data nor an index entry.
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 35, 106, 107, 108, 109, 5001}));
    EXPECT_EQ(Hex(Bytes("AudioData.dat")), Hex({0,  128, 128, 128, 0,  10, 11, 12, 0, 40, 41,
                                                42, 43,  0,   20,  21, 0,  1,  2,  0, 22, 0}));
    EXPECT_EQ(
        Hex(Bytes("AudioIndex.dat")),
        Hex(Index(4,
                  {{0, 1, 4}, {35, 5, 4}, {106, 9, 5}, {107, 14, 3}, {108, 17, 3}, {109, 20, 2}})));
    // The length 26 is given because the text holds zero bytes, at which a plain literal would
    // end. "<Silence>" is stored as one space, and the empty word as its closing zero alone.
    std::string text = ReadFile(File("TextData.dat"));
    EXPECT_EQ(text, std::string("\0 \0home\0(Ding)\0away\0gate\0\0", 26));
    EXPECT_EQ(
        Hex(Bytes("TextIndex.dat")),
        Hex(Index(2,
                  {{0, 1, 2}, {35, 3, 5}, {106, 8, 7}, {107, 15, 5}, {108, 20, 5}, {109, 25, 1}})));
    EXPECT_EQ(Compiler->AudioCRC, Crc32(ReadFile(File("AudioData.dat"))));
    EXPECT_EQ(Compiler->TextCRC, Crc32(text));
    // Numbers the compile assigned go back to -1, while the fixed 5001 stays.
    Compiler->ResetWordIndices(Unit);
    for (TdornFirmwareWord* word :
         std::initializer_list<TdornFirmwareWord*>{away, blank, gate, ding})
      EXPECT_EQ(word->LibraryIndex->GetValue(), -1);
    EXPECT_EQ(device->LibraryIndex->GetValue(), 5001);
  }
  EXPECT_THAT(
      MessageOf([&] { Compiler->SaveToFile(File("x")); }),
      StartsWith("procedure TdornAudioCompiler.SaveToFile(FileName: String); not implemented"));
}

// Windows-1252 has one byte for the euro sign (0x80), the quote (0x92), the dash (0x96) and the
// ellipsis (0x85). It has no omega, which becomes a question mark.
TEST_F(WordCompilerTest, SpokenTextsReachTheUnitInWindows1252) {
  Message({CustomWord("\u20ACuro", {1}), CustomWord("\u2019\u2013\u2026\u03A9", {2})});
  Compiler->Compile(Unit);
  EXPECT_EQ(Hex(Bytes("TextData.dat")),
            Hex({0x00, 0x80, 0x75, 0x72, 0x6F, 0x00, 0x92, 0x96, 0x85, '?', 0x00}));
}

TEST_F(WordCompilerTest, TheCompleteLibraryIsNumberedInCollectionOrder) {
  Silence("<Silence>", 0, 1);
  LibraryWord("alpha", -1, "alpha");
  LibraryWord("beta", -1, "beta");
  LibraryWord("<Device ID>", 5000, "<VIRTUAL Address=5000>");
  DoorBellSound("(Ding)", "ding");
  CustomWord("gate", {1});
  // Nothing refers to these words; with this switch off they are numbered all the same.
  Compiler->ReferencedWordsOnly = false;
  Compiler->Compile(Unit);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{0, 106, 107, 108, 109, 5000}));
  EXPECT_EQ(Hex(Slice(Bytes("AudioData.dat"), 0, 3)), Hex({0, 128, 0}));
  // The lead byte, then silence 2, alpha 2, beta 2, ding 5 and gate 2, each with its closing zero.
  // The virtual word 5000 adds nothing.
  EXPECT_EQ(Bytes("AudioData.dat").size(), 1u + 2 + 2 + 2 + 5 + 2);
}

TEST_F(WordCompilerTest, EightHundredWordsFitAndOneMoreDoesNot) {
  // These 100 take the fixed numbers 0 to 99. With 694 custom words and 6 virtual ones they make
  // exactly 800.
  for (int i = 0; i < 100; ++i) Silence("s" + std::to_string(i), i, 1);
  TdornFirmwareMenuItem* item = Message({});
  for (int i = 0; i < 694; ++i) item->Description->Add(CustomWord("c" + std::to_string(i), {1}));
  for (int i = 0; i < 6; ++i)
    item->Description->Add(
        LibraryWord("v", 5000 + i, "<VIRTUAL Address=" + std::to_string(5000 + i) + ">"));
  EXPECT_EQ(CompileFailure([&] { Compiler->Compile(Unit); }), "");
  EXPECT_EQ(Numbers().size(), 800u);
  // After the 100 system words, position 793 holds the last custom word: 106 + 693 = 799, the
  // highest number with an index entry.
  EXPECT_EQ(Numbers()[793], 799);

  item->Description->Add(LibraryWord("v", 5006, "<VIRTUAL Address=5006>"));
  EXPECT_EQ(CompileFailure([&] { Compiler->Compile(Unit); }),
            "Project uses too many unique words. The DORN supports a maximum of 800 unique words, "
            "but this project uses 801");

  // The system numbers leave gaps: fewer words can still need a number past the last entry.
  item->Description->Clear();
  // The last round wraps to word 0 again, so 695 additions bring 694 different words; c694 is the
  // 695th. With 99 system words that is 794, below the word limit, yet the last number is 106 +
  // 694 = 800.
  for (int i = 0; i < 695; ++i) item->Description->Add(Unit->CustomWords->Item(i % 694));
  item->Description->Add(CustomWord("c694", {1}));
  Library->Words->Item(99)->LibraryIndex->SetValue(105);
  Library->Words->Item(98)->LibraryIndex->SetValue(104);
  Library->Words->Item(97)->LibraryIndex->SetValue(103);
  Library->Words->Item(96)->LibraryIndex->SetValue(102);
  Library->Words->Item(95)->LibraryIndex->SetValue(101);
  Library->Words->Item(94)->LibraryIndex->SetValue(-2);  // no system word: 99 of them
  EXPECT_EQ(CompileFailure([&] { Compiler->Compile(Unit); }),
            "Project uses too many unique words. The DORN has room for word numbers up to 799, "
            "but this project numbers a word 800");
}

TEST_F(WordCompilerTest, DataFilesHoldTheirCapacityAndNotAByteMore) {
  // The lead byte and the closing zero take the two bytes left free, which fills the 0x300000
  // bytes exactly.
  TdornCustomWord* big = CustomWord("big", TByteArray(0x300000 - 2, 7));
  Message({big});
  Compiler->Compile(Unit);
  EXPECT_EQ(Bytes("AudioData.dat").size(), 0x300000u);
  std::string text = ReadFile(File("TextData.dat"));

  big->AudioData->GetStream().push_back(7);
  // The new text would show in TextData.dat if the failing compile had saved any of it.
  big->Word->SetAsString("bigger");
  EXPECT_EQ(CompileFailure([&] { Compiler->Compile(Unit); }),
            "Memory capacity exceeded by TPhraseAudioWriter. Maximum allowed size is 3145728 "
            "bytes, current size is3145729 bytes.");
  // Nothing of the failing compile is saved.
  EXPECT_EQ(Bytes("AudioData.dat").size(), 0x300000u);
  EXPECT_EQ(ReadFile(File("TextData.dat")), text);

  // The text index holds 16-bit offsets and sizes: a text it cannot address stops the compile.
  big->AudioData->GetStream().resize(1);
  Message({LibraryWord(std::string(70000, 'x'), -1, "<SILENCE Duration=1>")});
  EXPECT_EQ(CompileFailure([&] { Compiler->Compile(Unit); }),
            "Memory capacity exceeded by TPhraseTextWriter. The text index can address 65535 "
            "bytes, but a text ends at byte 70009.");
}

TEST_F(WordCompilerTest, TwoWordsOfOneNumberAndAMissingRecordingStopTheCompile) {
  Silence("zero", 0, 1);
  Silence("five", 5, 1);
  Silence("cinq", 5, 2);
  // The word stack in the message lists the newest word first.
  EXPECT_THAT(MessageOf([&] { Compiler->Compile(Unit); }),
              StartsWith("A Library Word has a incorrect index, most likely a duplicate index "
                         "value of \"5\"\r\nWord Stack (upto last 10 words):\r\n 5 - cinq\r\n 5 - "
                         "five\r\n 0 - zero\r\n"));

  // Clears the duplicate by moving "cinq" to 6, so that the compile gets as far as the missing
  // recording.
  Library->Words->Item(2)->LibraryIndex->SetValue(6);
  Message({LibraryWord("gone", -1, "gone")});
  // The inner catch checks the message and throws again, so that EXPECT_THROW still sees the type.
  EXPECT_THROW(
      {
        try {
          Compiler->Compile(Unit);
        } catch (const ENoAudioSource& e) {
          EXPECT_EQ(e.Message, "Failed to locate audio for gone");
          throw;
        }
      },
      ENoAudioSource);
}

}  // namespace
