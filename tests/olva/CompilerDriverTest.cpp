#include <filesystem>

#include "CompilerFixtures.h"
#include "kel_common/Kel_Crc32.h"
#include "olva/compiler/TdornCompiler.h"

namespace {

const char* const DataFiles[] = {"AudioData.dat", "AudioIndex.dat", "TextData.dat",
                                 "TextIndex.dat", "MenuConfig.dat", "UnitConfig.dat"};

class CompilerDriverTest : public TCompilerTest {
 public:
  void SetUp() override {
    TCompilerTest::SetUp();
    Unit->ShortSilenceWord->SetObject(Silence("<Silence>", 0, 15));
    Unit->LongSilenceWord->SetObject(Silence("<Long Silence>", 1, 300));
    Home = LibraryWord("home", 35, "home");
    Gate = CustomWord("gate", {1, 2, 3});
    User("1234", "5678");
    Device(56, 7, {Home, Gate})->ReportStatus->SetValue(true);
    TdornFirmwareMenuItem* welcome = Unit->MenuItems->AddItem();
    Say(welcome->Description, {Home, Unit->GetShortSilenceWord(), Gate});
    Unit->ShortSilenceLength->SetValue(300);
    Unit->WorkSpace()->SetModified(false);
    Compiler = MakeOwned<TdornCompiler>();
    Compiler->SetUnit(Unit);
    Compiler->ZarnProjectName = "ZARNPROJ";
    Compiler->ConfigurationProjectName = "Villa";
  }
  void TearDown() override {
    Compiler.reset();
    TCompilerTest::TearDown();
  }
  uint32_t CrcOf(const std::string& name) { return Crc32(ReadFile(File(name))); }

  TdornFirmwareWord* Home = nullptr;
  TdornCustomWord* Gate = nullptr;
  TOwned<TdornCompiler> Compiler;
};

}  // namespace

TEST_F(CompilerDriverTest, OneCallWritesTheSixFilesIntoTheProgramFolder) {
  Compiler->Compile();
  EXPECT_TRUE(Compiler->Compiled);
  for (const char* name : DataFiles) EXPECT_TRUE(std::filesystem::exists(File(name))) << name;
  EXPECT_EQ(Compiler->AudioCRC, CrcOf("AudioData.dat"));
  EXPECT_EQ(Compiler->MenuCRC, CrcOf("MenuConfig.dat"));
  EXPECT_EQ(Compiler->TextCRC, CrcOf("TextData.dat"));
  TByteArray config = Bytes("UnitConfig.dat");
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
  EXPECT_EQ(Hex(Slice(Bytes("AudioIndex.dat"), 0, 8)), Hex({0, 0, 0, 1, 0, 0, 1, 0x2D}));
  EXPECT_EQ(Hex(Slice(Bytes("MenuConfig.dat"), 0, 8)), Hex({0, 35, 0, 0, 0, 106, 0xFF, 0xFF}));
  EXPECT_EQ(Gate->LibraryIndex->GetValue(), -1);
  // Preparing and numbering are the compile's own business: the project is not changed.
  EXPECT_FALSE(Unit->WorkSpace()->GetModified());
}

TEST_F(CompilerDriverTest, ACompileWithoutAudioLibraryWritesNothing) {
  Library->AudioLibrary->SetObject(nullptr);
  Unit->WorkSpace()->SetModified(true);
  EXPECT_EQ(CompileFailure([&] { Compiler->Compile(); }), "No Audio Library has been selected");
  EXPECT_FALSE(Compiler->Compiled);
  for (const char* name : DataFiles) EXPECT_FALSE(std::filesystem::exists(File(name))) << name;
  EXPECT_TRUE(Unit->WorkSpace()->GetModified());
}

TEST_F(CompilerDriverTest, AMenuFileThatCannotBeSavedLeavesTheWordFilesAndThePreviousConfiguration) {
  std::ofstream(File("UnitConfig.dat")) << "previous";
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
  Compiler->SetUnit(Unit);
  EXPECT_FALSE(Compiler->Compiled);
  Compiler->Compile();
  for (size_t i = 0; i < std::size(DataFiles); ++i) {
    std::string again = ReadFile(File(DataFiles[i]));
    if (i == 5) {
      ASSERT_EQ(again.size(), first[i].size());
      again.replace(24, 8, first[i], 24, 8);
    }
    EXPECT_EQ(again, first[i]) << DataFiles[i];
  }
}
