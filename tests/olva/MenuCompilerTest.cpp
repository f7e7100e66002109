/*
 * Compiles menu items of a unit into MenuConfig.dat and compares the file byte for byte with
 * expected entries. Item fills the unit, Compile saves it with a new compiler and checks the
 * reported checksum against the file, and Entries builds what the file should hold. Tests add
 * items before compiling and read MenuCRC after it, as each compile replaces that value.
 */
#include "CompilerFixtures.h"
#include "kel_common/Kel_Crc32.h"
#include "olva/compiler/TdornMenuCompiler.h"

namespace {

class MenuCompilerTest : public TCompilerTest {
 public:
  void SetUp() override {
    TCompilerTest::SetUp();
    Home = LibraryWord("home", 35, "home");
    Away = LibraryWord("away", 36, "away");
  }
  TdornFirmwareMenuItem* Item(TDornMessageID id, TdornMenuItemType type,
                              std::initializer_list<TdornFirmwareWord*> words) {
    TdornFirmwareMenuItem* item = Unit->MenuItems->AddItem();
    item->ID->SetValue(id);
    item->MenuItemType->SetValue(type);
    Say(item->Description, words);
    return item;
  }
  TByteArray Compile() {
    TOwned<TdornMenuCompiler> compiler = MakeOwned<TdornMenuCompiler>();
    compiler->SetUnit(Unit);
    compiler->SaveToFile(File("MenuConfig.dat"));
    TByteArray file = Bytes("MenuConfig.dat");
    // The checksum covers the whole file as written. MenuCRC keeps it because the compiler is gone
    // when Compile returns.
    EXPECT_EQ(compiler->MenuCRC, Crc32(file.data(), file.size()));
    MenuCRC = compiler->MenuCRC;
    return file;
  }
  static TByteArray Entries(std::initializer_list<TByteArray> messages, size_t spares) {
    TByteArray out;
    for (const TByteArray& message : messages)
      out.insert(out.end(), message.begin(), message.end());
    for (size_t i = 0; i < spares; ++i) {
      // A spare is an empty phrase of 12 slots, where a message has 60.
      TByteArray spare = PhraseBytes(12, {});
      out.insert(out.end(), spare.begin(), spare.end());
    }
    return out;
  }

  TdornFirmwareWord* Home = nullptr;
  TdornFirmwareWord* Away = nullptr;
  uint32_t MenuCRC = 0;
};

TEST_F(MenuCompilerTest, TheSecuritySettingChoosesTheVariantOfAMessageAndSparesFillTheRest) {
  // A reference to a word the project does not have takes no slot.
  TdornFirmwareMenuItem* welcome = Item(MW_WELCOME, mitAll, {Home});
  welcome->Description->AddOID("DORN|{0000DEAD-0000-0000-0000-000000000000}");
  welcome->Description->Add(Away);
  // Two items share this ID and one is written: word 36 with security off, words 35 and 36 with it
  // on. The item not chosen still counts, so 4 of 200 places are used and 196 spares follow the
  // three messages.
  Item(MW_GOODBYE, mitSecurityOff, {Away});
  Item(MW_GOODBYE, mitSecurityOn, {Home, Away});
  Item(MW_MAIN_STATUS_SECURITY_INSTALLED, mitAll, {});

  EXPECT_EQ(
      Hex(Compile()),
      Hex(Entries({PhraseBytes(60, {35, 36}), PhraseBytes(60, {36}), PhraseBytes(60, {})}, 196)));
  uint32_t withoutSecurity = MenuCRC;
  Unit->UseSecuritySystemIntegration->SetValue(true);
  EXPECT_EQ(Hex(Compile()),
            Hex(Entries({PhraseBytes(60, {35, 36}), PhraseBytes(60, {35, 36}), PhraseBytes(60, {})},
                        196)));
  EXPECT_NE(MenuCRC, withoutSecurity);
}

TEST_F(MenuCompilerTest, AMessageKeepsFiftyNineWordsAndTwoHundredItemsLeaveNoSpare) {
  TdornFirmwareMenuItem* first = Item(MW_WELCOME, mitAll, {});
  for (int i = 0; i < 60; ++i) first->Description->Add(i % 2 ? Away : Home);
  // 200 items join the first, 201 in all, but the file ends after 200 entries of 120 bytes.
  for (int i = 1; i < 201; ++i) Item(MW_GOODBYE, mitAll, {Away});
  std::vector<uint16_t> fiftyNine;
  for (int i = 0; i < 59; ++i) fiftyNine.push_back(i % 2 ? 36 : 35);

  TByteArray file = Compile();
  ASSERT_EQ(file.size(), 200u * 120);
  EXPECT_EQ(Hex(Slice(file, 0, 120)), Hex(PhraseBytes(60, fiftyNine)));
  EXPECT_EQ(Hex(Slice(file, 199 * 120, 120)), Hex(PhraseBytes(60, {36})));

  // One word index of one message changes the checksum.
  uint32_t before = MenuCRC;
  Away->LibraryIndex->SetValue(37);
  Compile();
  EXPECT_NE(MenuCRC, before);
}

}  // namespace
