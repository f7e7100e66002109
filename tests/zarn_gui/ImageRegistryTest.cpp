/*
 * Checks how an image factory turns a registered group, key and file name into a picture, a list
 * position, a saved file and a description, and then checks the program's own picture table and
 * two form helpers. Most tests build a factory of their own, so entries registered in one do not
 * reach another. The order of calls matters: a group's image list is filled when ImageList is
 * first asked for it, and positions mean something only after that.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QLabel>
#include <filesystem>

#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/gui/Kel_TImageFactory.h"
#include "support/TempFolder.h"

namespace {

TEST(ImageRegistry, IndexIsZeroBeforeTheListPositionAfterAndMinusOneForUnknownKeys) {
  TImageFactory factory;
  factory.RegisterImage("G", "one", "Images\\new24.bmp", ikBitmap);
  factory.RegisterImage("G", "missing", "Images\\no_such_picture.bmp", ikBitmap);
  factory.RegisterImage("G", "photo", "Images\\FormIcon_TEV.jpg", ikJpeg);
  factory.RegisterImage("G", "two", "Images\\print24.bmp", ikBitmap);
  // No list is built yet, so a registered key answers 0 although "two" was registered last. Zero
  // alone does not tell a caller that the picture is in a list.
  EXPECT_EQ(factory.ImageIndex("G", "two"), 0);
  EXPECT_EQ(factory.ImageIndex("G", "nothing"), -1);
  EXPECT_EQ(factory.ImageIndex("Nope", "two"), -1);

  TImageList* list = factory.ImageList("G");
  ASSERT_NE(list, nullptr);
  // The missing bitmap and the JPEG stay out of the list.
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(factory.ImageIndex("G", "one"), 0);
  // Positions count the pictures that got into the list: "missing" and "photo" drop out, so "two",
  // registered fourth, stands at position 1.
  EXPECT_EQ(factory.ImageIndex("G", "two"), 1);
  // A registered key that was left out answers 0, the same as the first picture; -1 is for a key
  // or group that is not registered.
  EXPECT_EQ(factory.ImageIndex("G", "missing"), 0);
  EXPECT_EQ(factory.ImageIndex("G", "photo"), 0);

  // Registered after the fill: never in the list.
  factory.RegisterImage("G", "late", "Images\\delete24.bmp", ikBitmap);
  EXPECT_EQ(factory.ImageList("G")->Count(), 2);
  EXPECT_EQ(factory.ImageIndex("G", "late"), 0);
}

TEST(ImageRegistry, AMissingFileShowsTheRedCross) {
  TImageFactory factory;
  factory.RegisterImage("G", "missing", "Images\\no_such_picture.bmp", ikBitmap);
  factory.RegisterImage("G", "cross", RedCrossBitmapFile, ikBitmap);
  const QImage* missing = factory.Bitmap("G", "missing");
  ASSERT_NE(missing, nullptr);
  const QImage cross = *factory.Bitmap("G", "cross");
  EXPECT_EQ(*missing, cross);
  // UnitFaces falls back to a group that does not exist.
  factory.RegisterImage("UnitFaces", "X", "Images\\unitline_none.bmp", ikBitmap);
  // Bitmap can return null even for a registered key, so a caller must check the pointer.
  EXPECT_EQ(factory.Bitmap("UnitFaces", "X"), nullptr);
}

// Only regular files are read: a FIFO would wait for a writer for ever, a folder has nothing.
TEST(ImageRegistry, APictureThatIsNoRegularFileShowsTheRedCross) {
  TTempFolder folder{"registry"};
  ASSERT_EQ(::mkfifo((folder.Path + "/fifo.bmp").c_str(), 0600), 0);
  std::filesystem::create_directory(folder.Path + "/folder.bmp");
  TImageFactory factory;
  factory.RegisterImage("G", "cross", RedCrossBitmapFile, ikBitmap);
  const QImage cross = *factory.Bitmap("G", "cross");
  for (const char* name : {"fifo.bmp", "folder.bmp"}) {
    factory.RegisterImage("G", name, folder.Path + "/" + name, ikBitmap);
    // LoadImage reports the refusal while Bitmap still hands out a picture, so a caller who needs
    // to know of a failed read must look at this result.
    EXPECT_FALSE(factory.Entry("G", name)->LoadImage()) << name;
    EXPECT_EQ(*factory.Bitmap("G", name), cross) << name;
  }
}

// A full disk is a file-size limit (the suite ignores the signal it would raise): the failed
// write must not leave a picture cut short, nor report success.
TEST(ImageRegistry, AFailedSaveSaysSoAndLeavesTheOldFile) {
  TTempFolder folder{"registry"};
  const std::string path = folder.Path + "/picture.bmp";
  TImageFactory factory;
  factory.RegisterImage("G", "picture", path, ikBitmap);
  // The pointer leads to the entry's own image: what is assigned through it is what SaveImage
  // writes.
  QImage* picture = factory.Entry("G", "picture")->GetGraphic();
  *picture = QImage(62, 16, QImage::Format_RGB32);
  picture->fill(Qt::white);
  ASSERT_TRUE(factory.SaveImage("G", "picture"));
  const auto oldSize = std::filesystem::file_size(path);

  *picture = QImage(200, 200, QImage::Format_RGB32);
  picture->fill(Qt::black);
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Only the soft limit is lowered. A process without privileges could not raise the hard limit
  // again.
  struct rlimit limited = old;
  // The black picture cannot fit: 200 by 200 pixels need at least 5000 bytes uncompressed, even at
  // one bit each.
  limited.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  // The result is kept until the old limit is back, because the limit holds for the whole process
  // and would also hit files the test runner writes.
  const bool saved = factory.SaveImage("G", "picture");
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(saved);
  EXPECT_EQ(std::filesystem::file_size(path), oldSize);
  // Reading the file again replaces the 200 by 200 picture in memory, so the size checked next is
  // that of the file on disk.
  EXPECT_TRUE(factory.Entry("G", "picture")->LoadImage());
  EXPECT_EQ(factory.Entry("G", "picture")->GetGraphic()->size(), QSize(62, 16));
  EXPECT_FALSE(factory.SaveImage("G", "unknown"));
}

TEST(ImageRegistry, NamesResolveInTheProgramFolderWithoutRegardToCase) {
  TImageFactory factory;
  factory.RegisterImage("G", "pause", "images\\PAUSE24.BMP", ikBitmap);
  factory.RegisterImage("G", "drive", "C:\\pictures\\x.bmp", ikBitmap);
  EXPECT_TRUE(factory.Entry("G", "pause")->LoadImage());
  EXPECT_EQ(factory.GetFileName("G", "drive"), "C:\\pictures\\x.bmp");
  std::map<std::string, std::string> described;
  factory.SetDescription("G", "pause", "Pause");
  EXPECT_TRUE(factory.ListImages("G", &described));
  // Only "pause" was given a description; "drive" is registered too but stays out of the map.
  EXPECT_EQ(described, (std::map<std::string, std::string>{{"pause", "Pause"}}));
  EXPECT_FALSE(factory.ListImages("G", nullptr));
}

TEST(ImageTable, GroupsHoldTheirPicturesAndEveryFileExists) {
  // This factory is shared by the whole process, so the counts below hold only while no test
  // registers into these groups through it.
  TImageFactory* factory = ImageFactory();
  ASSERT_NE(factory, nullptr);
  const std::pair<const char*, int> counts[] = {
      {"BrowserIcons", 39}, {"ButtonIcons", 25}, {"TreeNodes", 18}, {"FormIcons", 6}};
  for (const auto& [group, count] : counts)
    EXPECT_EQ(factory->FindGroup(group)->Count(), count) << group;
  TImageCacheList* forms = factory->FindGroup("FormIcons");
  for (int i = 0; i < forms->Count(); ++i) EXPECT_TRUE(forms->EntryAt(i)->IsJpeg());
  TImageList* browser = factory->ImageList("BrowserIcons");
  // The list is as long as the group, so all 39 pictures could be read as bitmaps; one that failed
  // would have been left out.
  EXPECT_EQ(browser->Count(), 39);
  EXPECT_EQ(browser->Width, 24);
  EXPECT_EQ(browser->Height, 24);
  for (int g = 0; g < factory->GroupCount(); ++g) {
    TImageCacheList* group = factory->GroupAt(g);
    for (int i = 0; i < group->Count(); ++i)
      EXPECT_TRUE(std::filesystem::exists(ResolveProgramFile(group->EntryAt(i)->FileName)))
          << group->Name << " " << group->EntryAt(i)->FileName;
  }
}

TEST(PictureHelpers, AFormsLogoLabelShowsTheRegisteredPicture) {
  QWidget form;
  // The form is the label's parent and deletes it, so the test does not.
  auto* logo = new QLabel(&form);
  logo->setObjectName("imgLogo");
  LoadFormPicture(&form, "BrowserIcons", "Edit");
  EXPECT_EQ(logo->pixmap().size(), QSize(24, 24));
}

TEST(PictureHelpers, ColourHtmlTextWrapsTheTextInAFontTag) {
  EXPECT_EQ(ColourHtmlText("abc", clRed), "<FONT color =\"clRed\">abc</FONT>");
  // A colour without a known name leaves the attribute empty, but the tag is still written around
  // the text.
  EXPECT_EQ(ColourHtmlText("abc", 0x123456), "<FONT color =\"\">abc</FONT>");
}

}  // namespace
