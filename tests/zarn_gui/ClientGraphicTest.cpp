#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "installation/gui/Kel_TClientGraphic.h"
#include "kel_common/Kel_Exception.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// A program folder of its own with the master gallery's index, and a registry of its own, so
// that nothing the suite's other tests read is touched.
class Gallery : public ::testing::Test {
 protected:
  Gallery() {
    fs::create_directories(Dir + "/Images/LBXD");
    SavedHome = std::getenv("OLVA_HOME");
    setenv("OLVA_HOME", Dir.c_str(), 1);
  }
  ~Gallery() override { setenv("OLVA_HOME", SavedHome.c_str(), 1); }
  void WriteIndex(const std::string& text) {
    std::ofstream(Dir + "/Images/LBXD/index.txt", std::ios::binary) << text;
  }
  std::string Index() const {
    std::ifstream in(Dir + "/Images/LBXD/index.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<std::string> List() {
    std::vector<std::string> list{"stale"};
    EXPECT_TRUE(Factory.ListGraphics(gkDynamic, &list));
    return list;
  }
  static QImage Picture(int blackColumn) {
    QImage image(62, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(blackColumn, 0, qRgb(0, 0, 0));
    return image;
  }

  TTempFolder Folder{"gallery"};
  const std::string& Dir = Folder.Path;
  std::string SavedHome;
  TImageFactory Registry;
  TClientGraphicFactory Factory{&Registry};
};

TEST(GalleryIndexLine, TakesNumberedLinesAndIgnoresEveryOther) {
  struct Case {
    const char* line;
    bool taken;
    int32_t number;
    const char* description;
    const char* file;
  };
  const Case cases[] = {
      {"12,Arrow,Pic12.bmp", true, 12, "Arrow", "Pic12.bmp"},
      {"0012,Arrow,x.bmp", true, 12, "Arrow", "x.bmp"},
      {",,12,Arrow,x.bmp", true, 12, "Arrow", "x.bmp"},
      {"7,,Pic7.bmp", true, 7, "Pic7.bmp", ""},
      {"//x", false, 0, "", ""},
      {"0,zero,a.bmp", false, 0, "", ""},
      {"-3,minus,a.bmp", false, -3, "", ""},
      {"abc,def,g.bmp", false, 0, "", ""},
      {"5", false, 5, "", ""},
      {"5,//x", false, 5, "", ""},
      {"", false, 0, "", ""},
  };
  for (const Case& c : cases) {
    const TGalleryIndexLine line = ParseGalleryIndexLine(c.line);
    EXPECT_EQ(line.Taken, c.taken) << c.line;
    if (!c.taken) continue;
    EXPECT_EQ(line.Number, c.number) << c.line;
    EXPECT_EQ(line.Description, c.description) << c.line;
    EXPECT_EQ(line.FileName, c.file) << c.line;
  }
}

TEST_F(Gallery, RegistersTakenLinesUnderTheGalleryNameInIndexOrder) {
  WriteIndex(
      "//x\r\n12,Arrow,Pic12.bmp\r\n0,zero,a.bmp\r\n3,,Pic3.bmp\r\nabc,def,g.bmp\r\n5\r\n5,//"
      "x\r\n");
  EXPECT_EQ(Factory.GroupName(gkDynamic), "LBXD");
  EXPECT_EQ(Factory.GroupName(gkPredefined), "LBXP");
  EXPECT_EQ(Factory.GroupName(7), "LBXU");
  EXPECT_EQ(List(), (std::vector<std::string>{"12=Arrow", "3=Pic3.bmp"}));
  EXPECT_EQ(Registry.GetFileName("LBXD", "12"), Dir + "/Images/LBXD/Pic12.bmp");
  // A picture named but missing shows the registry's red cross rather than nothing.
  EXPECT_NE(Factory.GetGraphic(gkDynamic, 12), nullptr);
  EXPECT_EQ(Factory.GetGraphic(gkDynamic, 99), nullptr);
  EXPECT_FALSE(Factory.ListGraphics(gkDynamic, nullptr));
}

TEST_F(Gallery, SavingANewNumberWritesItsPictureAndAppendsALineKeepingTheOthersAsTheyWere) {
  const std::string kept = "//x\r\n0,zero,a.bmp\r\nabc,def,g.bmp\r\n5\r\n5,//x\r\n";
  WriteIndex(kept);
  Factory.SaveGraphic(gkDynamic, 2003, "Lamp", Picture(1));
  EXPECT_TRUE(fs::exists(Dir + "/Images/LBXD/Pic2003.bmp"));
  EXPECT_EQ(Index(), kept + "2003,Lamp,Pic2003.bmp\r\n");
  Factory.SaveGraphic(gkDynamic, 2003, "Lamp two", Picture(2));
  EXPECT_EQ(Index(), kept + "2003,Lamp two,Pic2003.bmp\r\n");

  // What was written is what a fresh reading finds.
  TImageFactory fresh;
  TClientGraphicFactory again(&fresh);
  QImage* read = again.GetGraphic(gkDynamic, 2003);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->pixel(2, 0), qRgb(0, 0, 0));
  EXPECT_EQ(read->pixel(1, 0), qRgb(255, 255, 255));
}

TEST_F(Gallery, AnExistingGraphicKeepsItsOwnFileName) {
  WriteIndex("40,Old,Custom.bmp\r\n");
  Factory.SaveGraphic(gkDynamic, 40, "New", Picture(0));
  EXPECT_EQ(Index(), "40,New,Custom.bmp\r\n");
  EXPECT_TRUE(fs::exists(Dir + "/Images/LBXD/Custom.bmp"));
  EXPECT_FALSE(fs::exists(Dir + "/Images/LBXD/Pic40.bmp"));
}

TEST_F(Gallery, AFailedWriteRaisesTheFileError) {
  WriteIndex("40,Old,missing/Custom.bmp\r\n");
  EXPECT_THROW(Factory.SaveGraphic(gkDynamic, 40, "New", Picture(0)), EInOutError);
  fs::remove_all(Dir + "/Images/LBXD");
  TImageFactory fresh;
  TClientGraphicFactory unread(&fresh);
  std::vector<std::string> list;
  EXPECT_THROW(unread.ListGraphics(gkDynamic, &list), EInOutError);
}

TEST_F(Gallery, DeletingRemovesThePictureAndEveryLineOfTheNumber) {
  WriteIndex("8,Eight,Pic8.bmp\r\n//x\r\n9,Nine,Pic9.bmp\r\n8,Again,Pic8b.bmp\r\n");
  Factory.SaveGraphic(gkDynamic, 8, "Eight", Picture(0));
  ASSERT_TRUE(fs::exists(Dir + "/Images/LBXD/Pic8.bmp"));
  Factory.DeleteGraphic(gkDynamic, 8);
  EXPECT_EQ(Index(), "//x\r\n9,Nine,Pic9.bmp\r\n");
  EXPECT_FALSE(fs::exists(Dir + "/Images/LBXD/Pic8.bmp"));
  EXPECT_EQ(Factory.GetGraphic(gkDynamic, 8), nullptr);
  // An unknown number changes nothing.
  Factory.DeleteGraphic(gkDynamic, 77);
  EXPECT_EQ(Index(), "//x\r\n9,Nine,Pic9.bmp\r\n");
}

TEST_F(Gallery, FindsAnotherGraphicByDescription) {
  WriteIndex("1,Arrow,a.bmp\r\n2,Arrow,b.bmp\r\n3,Bell,c.bmp\r\n");
  EXPECT_NE(Factory.FindGraphicByDescription(gkDynamic, "Arrow", 0), nullptr);
  EXPECT_NE(Factory.FindGraphicByDescription(gkDynamic, "Arrow", 1), nullptr);
  EXPECT_EQ(Factory.FindGraphicByDescription(gkDynamic, "Bell", 3), nullptr);
  EXPECT_EQ(Factory.FindGraphicByDescription(gkDynamic, "bell", 0), nullptr);
}

TEST(LanguagePictograms, EachLanguageHasItsRange) {
  ASSERT_NE(LanguagePictogramFactory(), nullptr);
  EXPECT_EQ(LanguagePictogramFactory()->Lines(),
            (std::vector<std::string>{"1=2000,2999", "2=8000,8999"}));
}

TEST(LocalGalleries, ThePredefinedIconsShipWithTheProgram) {
  std::vector<std::string> list;
  ASSERT_TRUE(ClientGraphicFactory()->ListGraphics(gkPredefined, &list));
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(ClientGraphicFactory()->GetGraphic(gkPredefined, 1)->size(), QSize(62, 16));
}

}  // namespace
