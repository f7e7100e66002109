#include <gtest/gtest.h>

#include <QLabel>
#include <filesystem>

#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/gui/Kel_TImageFactory.h"

namespace {

TEST(ImageRegistry, IndexIsZeroBeforeTheListPositionAfterAndMinusOneForUnknownKeys) {
  TImageFactory factory;
  factory.RegisterImage("G", "one", "Images\\new24.bmp", ikBitmap);
  factory.RegisterImage("G", "missing", "Images\\no_such_picture.bmp", ikBitmap);
  factory.RegisterImage("G", "photo", "Images\\FormIcon_TEV.jpg", ikJpeg);
  factory.RegisterImage("G", "two", "Images\\print24.bmp", ikBitmap);
  EXPECT_EQ(factory.ImageIndex("G", "two"), 0);
  EXPECT_EQ(factory.ImageIndex("G", "nothing"), -1);
  EXPECT_EQ(factory.ImageIndex("Nope", "two"), -1);

  TImageList* list = factory.ImageList("G");
  ASSERT_NE(list, nullptr);
  // The missing bitmap and the JPEG stay out of the list.
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(factory.ImageIndex("G", "one"), 0);
  EXPECT_EQ(factory.ImageIndex("G", "two"), 1);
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
  EXPECT_EQ(factory.Bitmap("UnitFaces", "X"), nullptr);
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
  EXPECT_EQ(described, (std::map<std::string, std::string>{{"pause", "Pause"}}));
  EXPECT_FALSE(factory.ListImages("G", nullptr));
}

TEST(ImageTable, GroupsHoldTheirPicturesAndEveryFileExists) {
  TImageFactory* factory = ImageFactory();
  ASSERT_NE(factory, nullptr);
  const std::pair<const char*, int> counts[] = {
      {"BrowserIcons", 39}, {"ButtonIcons", 25}, {"TreeNodes", 18}, {"FormIcons", 6}};
  for (const auto& [group, count] : counts)
    EXPECT_EQ(factory->FindGroup(group)->Count(), count) << group;
  TImageCacheList* forms = factory->FindGroup("FormIcons");
  for (int i = 0; i < forms->Count(); ++i) EXPECT_TRUE(forms->EntryAt(i)->IsJpeg());
  TImageList* browser = factory->ImageList("BrowserIcons");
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
  auto* logo = new QLabel(&form);
  logo->setObjectName("imgLogo");
  LoadFormPicture(&form, "BrowserIcons", "Edit");
  EXPECT_EQ(logo->pixmap().size(), QSize(24, 24));
}

TEST(PictureHelpers, ColourHtmlTextWrapsTheTextInAFontTag) {
  EXPECT_EQ(ColourHtmlText("abc", clRed), "<FONT color =\"clRed\">abc</FONT>");
  EXPECT_EQ(ColourHtmlText("abc", 0x123456), "<FONT color =\"\">abc</FONT>");
}

}  // namespace
