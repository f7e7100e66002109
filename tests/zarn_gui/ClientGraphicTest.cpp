#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "installation/gui/Kel_TClientGraphic.h"
#include "kel_common/Kel_Exception.h"
#include "platform/Signals.h"
#include "support/ExpectFailure.h"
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
      // Only a file of the gallery's own folder is one of its pictures.
      {"5,Victim,../victim.txt", false, 5, "", ""},
      {"5,Root,/etc/passwd", false, 5, "", ""},
      {"5,Sub,sub/Pic5.bmp", false, 5, "", ""},
      {"5,Back,..\\victim.txt", false, 5, "", ""},
      {"5,Up,..", false, 5, "", ""},
      {"5,Here,.", false, 5, "", ""},
      {"5,Dots,..Pic5.bmp", true, 5, "Dots", "..Pic5.bmp"},
      // The index is no picture of its own gallery, in whatever letter case it is named.
      {"5,Index,INDEX.TXT", false, 5, "", ""},
      {"5,Index,index.txt", false, 5, "", ""},
      {"5,Index,Index.Txt", false, 5, "", ""},
      {"5,Near,index.txt.bmp", true, 5, "Near", "index.txt.bmp"},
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

TEST_F(Gallery, AnIndexThatCannotBeReadRaisesTheFileError) {
  // A folder where the index should be gives the readers' own error, not the stream's.
  fs::create_directory(Dir + "/Images/LBXD/index.txt");
  std::vector<std::string> list;
  ExpectFailure<EInOutError>(
      [&] { Factory.ListGraphics(gkDynamic, &list); },
      "Cannot open file \"" + Dir + "/Images/LBXD/index.txt\". Is a directory");
  fs::remove_all(Dir + "/Images/LBXD");
  EXPECT_THROW(Factory.ListGraphics(gkDynamic, &list), EInOutError);
}

// Names in an index that reach out of the gallery's folder are no pictures of it: saving the
// number writes a picture of the folder's own, deleting a number removes nothing outside it,
// and their lines stay as they were.
TEST_F(Gallery, NothingOutsideTheFolderIsWrittenOrDeleted) {
  std::ofstream(Dir + "/Images/victim.txt") << "victim";
  fs::create_directories(Dir + "/Images/LBXD/sub");
  std::ofstream(Dir + "/Images/LBXD/sub/Pic7.bmp") << "inner";
  fs::create_symlink("../victim.txt", Dir + "/Images/LBXD/Link.bmp");
  const std::string hostile =
      "5,Victim,../victim.txt\r\n6,Root," + Dir +
      "/Images/victim.txt\r\n7,Sub,sub/Pic7.bmp\r\n8,Back,..\\victim.txt\r\n";
  WriteIndex(hostile + "9,Link,Link.bmp\r\n");
  EXPECT_EQ(List(), std::vector<std::string>{"9=Link"});
  for (int32_t number : {5, 6, 7, 8}) EXPECT_EQ(Factory.GetGraphic(gkDynamic, number), nullptr);

  for (int32_t number : {5, 6, 7, 8}) Factory.DeleteGraphic(gkDynamic, number);
  Factory.SaveGraphic(gkDynamic, 5, "Mine", Picture(1));
  EXPECT_THROW(Factory.SaveGraphic(gkDynamic, 9, "Through", Picture(1)), EInOutError);
  EXPECT_EQ(ReadFile(Dir + "/Images/victim.txt"), "victim");
  EXPECT_EQ(ReadFile(Dir + "/Images/LBXD/sub/Pic7.bmp"), "inner");
  EXPECT_TRUE(fs::exists(Dir + "/Images/LBXD/Pic5.bmp"));
  EXPECT_EQ(Index(), hostile + "9,Link,Link.bmp\r\n5,Mine,Pic5.bmp\r\n");

  // Deleting the link's graphic takes the link, not what it points at.
  Factory.DeleteGraphic(gkDynamic, 9);
  EXPECT_FALSE(fs::is_symlink(Dir + "/Images/LBXD/Link.bmp"));
  EXPECT_EQ(ReadFile(Dir + "/Images/victim.txt"), "victim");
}

// A line naming the index as its picture is no graphic: deleting its number cannot take the
// index, and every other graphic stays readable.
TEST_F(Gallery, TheIndexIsNeverAPictureOfItsGallery) {
  const std::string index = "5,Index,INDEX.TXT\r\n6,Six,Pic6.bmp\r\n";
  WriteIndex(index);
  EXPECT_EQ(List(), std::vector<std::string>{"6=Six"});
  Factory.DeleteGraphic(gkDynamic, 5);
  EXPECT_EQ(Index(), index);
  Factory.SaveGraphic(gkDynamic, 5, "Five", Picture(1));
  EXPECT_TRUE(fs::exists(Dir + "/Images/LBXD/Pic5.bmp"));
  TImageFactory fresh;
  TClientGraphicFactory again(&fresh);
  std::vector<std::string> list;
  ASSERT_TRUE(again.ListGraphics(gkDynamic, &list));
  EXPECT_EQ(list, (std::vector<std::string>{"6=Six", "5=Five"}));
}

// The index keeps a graphic a line, its fields separated by commas: a description that would
// cut its line, be cut itself or make the line a comment is refused, and nothing changes; the
// same text made fit by GalleryDescriptionText is read back as saved, with its picture.
TEST_F(Gallery, ADescriptionTheIndexCannotHoldIsRefused) {
  const std::string index = "40,Old,Pic40.bmp\r\n";
  WriteIndex(index);
  const struct {
    const char* Description;
    const char* Fitting;
  } cases[] = {
      {"Arrow\r\nLeft", "ArrowLeft"},
      {"Up\nDown", "UpDown"},
      {"Cr\rOnly", "CrOnly"},
      {"//Lamp", "/Lamp"},
      {"a,b", "ab"},
      {"", ""},
  };
  int32_t number = 41;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Description);
    EXPECT_FALSE(IsGalleryDescription(c.Description));
    EXPECT_THROW(Factory.SaveGraphic(gkDynamic, 40, c.Description, Picture(3)), EInOutError);
    EXPECT_THROW(Factory.SaveGraphic(gkDynamic, number, c.Description, Picture(3)), EInOutError);
    EXPECT_EQ(Index(), index);
    EXPECT_FALSE(fs::exists(Dir + "/Images/LBXD/Pic" + std::to_string(number) + ".bmp"));
    EXPECT_EQ(GalleryDescriptionText(c.Description), c.Fitting);
    if (*c.Fitting) {
      Factory.SaveGraphic(gkDynamic, number, c.Fitting, Picture(3));
      TImageFactory fresh;
      TClientGraphicFactory again(&fresh);
      std::vector<std::string> list;
      ASSERT_TRUE(again.ListGraphics(gkDynamic, &list));
      EXPECT_EQ(list.back(), std::to_string(number) + "=" + c.Fitting);
      QImage* read = again.GetGraphic(gkDynamic, number);
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(read->pixel(3, 0), qRgb(0, 0, 0));
      Factory.DeleteGraphic(gkDynamic, number);
    }
    ++number;
  }
  EXPECT_EQ(Index(), index);
}

// An index that is a link is not written through: the file it points at stays as it was, and
// no picture is left without its line.
TEST_F(Gallery, AnIndexThatIsALinkIsNeverWritten) {
  const std::string outside = Dir + "/outside.txt";
  std::ofstream(outside, std::ios::binary) << "8,Eight,Pic8.bmp\n";
  fs::create_symlink(outside, Dir + "/Images/LBXD/index.txt");
  EXPECT_EQ(List(), std::vector<std::string>{"8=Eight"});
  EXPECT_THROW(Factory.SaveGraphic(gkDynamic, 9, "Nine", Picture(1)), EInOutError);
  EXPECT_THROW(Factory.SaveGraphic(gkDynamic, 8, "Eight again", Picture(1)), EInOutError);
  EXPECT_THROW(Factory.DeleteGraphic(gkDynamic, 8), EInOutError);
  EXPECT_EQ(ReadFile(outside), "8,Eight,Pic8.bmp\n");
  EXPECT_TRUE(fs::is_symlink(Dir + "/Images/LBXD/index.txt"));
  EXPECT_FALSE(fs::exists(Dir + "/Images/LBXD/Pic9.bmp"));
  EXPECT_FALSE(fs::exists(Dir + "/Images/LBXD/Pic8.bmp"));
  EXPECT_EQ(List(), std::vector<std::string>{"8=Eight"});
}

// A picture and its index line change together or not at all: after each failing save the old
// picture is whole, no new picture stands without its line, the index is as it was and no
// temporary file is left. A full disk is a file-size limit in a child process, which the
// failure must not kill; an index that cannot be written is a read-only one.
TEST_F(Gallery, AFailedSaveLeavesThePictureAndTheIndexAsTheyWere) {
  const std::string folder = Dir + "/Images/LBXD";
  const std::string index = "40,Old,Pic40.bmp\r\n";
  const struct {
    const char* Fault;
    int32_t Number;
    bool FullDisk;
  } cases[] = {
      {"full disk, rewritten picture", 40, true},
      {"full disk, new picture", 41, true},
      {"read-only index, rewritten picture", 40, false},
      {"read-only index, new picture", 41, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fault);
    if (fs::exists(folder + "/index.txt"))
      fs::permissions(folder + "/index.txt", fs::perms::owner_write, fs::perm_options::add);
    WriteIndex(index);
    TImageFactory registry;
    TClientGraphicFactory factory(&registry);
    factory.SaveGraphic(gkDynamic, 40, "Old", Picture(0));
    const std::string picture = ReadFile(folder + "/Pic40.bmp");
    ASSERT_GT(picture.size(), 1024u);

    if (c.FullDisk) {
      pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        plat::IgnoreFileSizeSignal();
        struct rlimit limit {
          1024, 1024
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int code = 1;
        try {
          factory.SaveGraphic(gkDynamic, c.Number, "New", Picture(5));
        } catch (const EInOutError&) {
          code = 0;
        }
        ::_exit(code);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not fail";
    } else {
      fs::permissions(folder + "/index.txt", fs::perms::all & ~fs::perms::owner_write &
                                                 ~fs::perms::group_write &
                                                 ~fs::perms::others_write);
      EXPECT_THROW(factory.SaveGraphic(gkDynamic, c.Number, "New", Picture(5)), EInOutError);
      // The registry still shows what the disk holds.
      EXPECT_EQ(factory.GetGraphic(gkDynamic, c.Number) != nullptr, c.Number == 40);
      std::vector<std::string> list;
      ASSERT_TRUE(factory.ListGraphics(gkDynamic, &list));
      EXPECT_EQ(list, std::vector<std::string>{"40=Old"});
    }
    EXPECT_EQ(ReadFile(folder + "/Pic40.bmp"), picture);
    EXPECT_FALSE(fs::exists(folder + "/Pic41.bmp"));
    EXPECT_EQ(Index(), index);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 2) << "a temporary file was left";
    fs::remove(folder + "/Pic40.bmp");
  }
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
