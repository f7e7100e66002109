/*
 * Runs the graphic manager between its two stores: the master gallery, kept as picture files and
 * an index in a temporary program folder, and the graphics of the demonstration project on the
 * test server. Tests fill the gallery with AddMaster, make a manager, press its buttons or call
 * its methods, and then compare the lists, the pictures and what the server received. Edit plays
 * the user in the edit form, so it must be set before an action that opens that form. Pictures are
 * told apart by the column of their one black pixel.
 */
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TobrinFixtures.h"
#include "installation/gui/Kel_TClientGraphic.h"
#include "installation/gui/Kel_TPaintImage.h"
#include "installation/gui/Kel_TfrmLbxGraphicEdit.h"
#include "installation/gui/Kel_TfrmLbxGraphicManager.h"
#include "keshgui/BitmapImage.h"
#include "keshgui/ModalSeam.h"
#include "qaldo/TLbxGraphic.h"
#include "qaldo/TQaldoFileAgent.h"
#include "shell/Kel_Screen.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The manager on the demonstration project, with a master gallery in a program folder and a
// registry of its own. Edit forms are answered by Edit; every message box shown is recorded.
class LbxGraphicManager : public DemoBrowser {
 protected:
  void SetUp() override {
    DemoBrowser::SetUp();
    fs::create_directories(Dir + "/Images/LBXD");
    SavedHome = std::getenv("OLVA_HOME");
    // The program folder now is the temporary one, so the gallery reads and writes there. The
    // variable belongs to the whole process, which is why TearDown puts the old value back.
    setenv("OLVA_HOME", Dir.c_str(), 1);
    WriteIndex("");
    SetModalAnswerer([this](QDialog& dialog) {
      if (auto* box = dynamic_cast<QMessageBox*>(&dialog)) {
        Messages.push_back(box->text().toStdString());
        // Accepting the box stands for the user closing it, so the code that showed it can go on.
        box->accept();
      } else if (auto* form = dynamic_cast<TfrmLbxGraphicEdit*>(&dialog)) {
        if (Edit) Edit(*form);
      }
    });
  }
  void TearDown() override {
    SetModalAnswerer(nullptr);
    // The base fixture was set up with the real program folder, and it gets that folder back
    // before it is torn down.
    setenv("OLVA_HOME", SavedHome.c_str(), 1);
    DemoBrowser::TearDown();
  }
  void WriteIndex(const std::string& text) {
    // The stream is a temporary object, so the text is written out and the file closed at the end
    // of this statement.
    std::ofstream(Dir + "/Images/LBXD/index.txt", std::ios::binary) << text;
  }
  // A master graphic with a black pixel in the column.
  void AddMaster(int32_t number, const std::string& description, int column) {
    QImage picture(62, 16, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // The column must lie between 0 and 61, as the picture is 62 pixels wide.
    picture.setPixel(column, 0, qRgb(0, 0, 0));
    // A number already in use is overwritten, which the import test relies on to change the
    // picture of 2000.
    Gallery.SaveGraphic(gkDynamic, number, description, picture);
  }
  // What AddMaster stored before this call is in the master list at once; a test that adds more
  // afterwards calls RefreshMasterList.
  std::unique_ptr<TfrmLbxGraphicManager> Manager() {
    auto manager = std::make_unique<TfrmLbxGraphicManager>(nullptr, &Gallery);
    manager->SetProject(Project);
    return manager;
  }
  static void Select(QTreeWidget* list, const std::vector<int>& rows) {
    list->clearSelection();
    for (int row : rows) {
      // NoUpdate moves the current item without touching the selection, so the rows add up and the
      // last one given ends as the current one. An empty list of rows just clears the selection.
      list->setCurrentItem(list->topLevelItem(row), 0, QItemSelectionModel::NoUpdate);
      list->topLevelItem(row)->setSelected(true);
    }
  }
  bool Received(const std::string& text) {
    for (const std::string& line : Server->ReceivedLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  TTempFolder Folder{"lbx-manager"};
  // Refers into Folder, so Folder has to stay declared before it; Gallery needs Registry before it
  // in the same way, since members are built in the order of their declaration.
  const std::string& Dir = Folder.Path;
  std::string SavedHome;
  TImageFactory Registry;
  TClientGraphicFactory Gallery{&Registry};
  std::function<void(TfrmLbxGraphicEdit&)> Edit;
  std::vector<std::string> Messages;
};

TEST_F(LbxGraphicManager, NewProposesTheFirstFreeNumberFrom2000) {
  auto manager = Manager();
  std::string proposed;
  Edit = [&](TfrmLbxGraphicEdit& form) {
    proposed = form.GetNumberText() + "|" + form.GetDescription();
    form.imgEdit->SetPixel(5, 5, 0);
    form.accept();
  };
  EXPECT_EQ(manager->NewGraphic(), 2000);
  EXPECT_EQ(proposed, "2000|Picture 2000");
  EXPECT_EQ(Gallery.GetGraphic(gkDynamic, 2000)->pixel(5, 5), qRgb(0, 0, 0));

  AddMaster(2002, "Two", 0);
  manager->RefreshMasterList();
  // 2000 was taken by New and 2002 by AddMaster; the gap between them is filled before the
  // numbering goes past the highest.
  EXPECT_EQ(manager->NextFreeNumber(), 2001);
  // Cancelled: nothing made.
  Edit = [](TfrmLbxGraphicEdit& form) { form.reject(); };
  // A cancelled form gives -1, which cannot be mistaken for a number, as these start at 2000.
  EXPECT_EQ(manager->NewGraphic(), -1);
  EXPECT_EQ(Gallery.GetGraphic(gkDynamic, 2001), nullptr);
}

// A labelling unit shows two colours: a new icon is kept one bit per pixel in the master
// gallery and goes so to the project.
TEST_F(LbxGraphicManager, ANewIconIsStoredOneBitPerPixel) {
  auto manager = Manager();
  Edit = [&](TfrmLbxGraphicEdit& form) {
    form.imgEdit->SetPixel(5, 5, 0);
    form.accept();
  };
  ASSERT_EQ(manager->NewGraphic(), 2000);
  const std::string file = ReadFile(Dir + "/Images/LBXD/Pic2000.bmp");
  ASSERT_GT(file.size(), 28u);
  // In a BMP file the bits per pixel stand at byte 28: 14 bytes of file header and 14 more into
  // the header that follows.
  EXPECT_EQ(static_cast<uint8_t>(file[28]), 1) << "bits per pixel";

  manager->ImportToProject(2000);
  TLbxGraphic* graphic = Project->GetGraphics()->LbxGraphics->FindByIdentifier(2000);
  ASSERT_NE(graphic, nullptr);
  // Emptying the bitmap first makes sure that the pixels checked below come from Load, and so from
  // the stored file, and not from what the import left in memory.
  graphic->GetGraphic()->GetBitmap()->SetSize(0, 0);
  graphic->Load();
  const TBitmap* uploaded = graphic->GetGraphic()->GetBitmap();
  EXPECT_TRUE(uploaded->GetMonochrome());
  EXPECT_EQ(uploaded->GetPixel(5, 5), rgbBlack);
  EXPECT_EQ(uploaded->GetPixel(6, 5), rgbWhite);
}

// Copy, Edit and the preview act on the selected graphic, wherever the focus rectangle stands;
// the hourglass is only up while a picture is read, never over the editor.
TEST_F(LbxGraphicManager, TheSelectionIsWhatCopyEditAndThePreviewTake) {
  AddMaster(2000, "A", 7);
  AddMaster(2001, "B", 8);
  auto manager = Manager();
  QTreeWidget* list = manager->lvwLeft;
  list->clearSelection();
  // The focus goes to A and the selection to B, two states the list keeps apart. Without NoUpdate
  // this call would select A as well.
  list->setCurrentItem(list->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
  list->topLevelItem(1)->setSelected(true);
  // Column 8 is the mark of B and column 7 that of A, so black here and white there mean that B is
  // shown.
  EXPECT_EQ(manager->imgLeftPreview->GetPixel(8, 0), 0x000000u);
  EXPECT_EQ(manager->imgLeftPreview->GetPixel(7, 0), 0xFFFFFFu);

  std::vector<std::string> shown;
  Edit = [&](TfrmLbxGraphicEdit& form) {
    shown.push_back(form.GetNumberText() + "|" + form.GetDescription() + "|" +
                    (ScreenCursor() == crDefault ? "arrow" : "hourglass"));
    form.reject();
  };
  manager->tbiEdit->click();
  manager->tbiCopy->click();
  // Edit offers B under its own number, while Copy offers the first free number, 2002, and the
  // description with a counter.
  EXPECT_EQ(shown, (std::vector<std::string>{"2001|B|arrow", "2002|B (1)|arrow"}));
  EXPECT_EQ(ScreenCursor(), crDefault);
}

TEST_F(LbxGraphicManager, AnotherGraphicsDescriptionKeepsTheEditFormOpen) {
  AddMaster(2000, "Arrow", 0);
  AddMaster(2001, "Bell", 1);
  auto manager = Manager();
  bool stayedOpen = false;
  Edit = [&](TfrmLbxGraphicEdit& form) {
    // "Bell" belongs to 2001, so this accept is refused. "Arrow" is the graphic's own description
    // and passes, which shows that a graphic is not compared with itself.
    form.SetDescription("Bell");
    form.accept();
    // Read between the two accepts, because the second one closes the form before EditGraphic
    // returns.
    stayedOpen = form.isVisible();
    form.SetDescription("Arrow");
    form.accept();
  };
  manager->EditGraphic(2000);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(Messages, std::vector<std::string>{"A graphic already exists with this description."});
  std::vector<std::string> list;
  Gallery.ListGraphics(gkDynamic, &list);
  EXPECT_EQ(list, (std::vector<std::string>{"2000=Arrow", "2001=Bell"}));
}

TEST_F(LbxGraphicManager, ACopyTakesABracketedCounterAndACutDescription) {
  AddMaster(2000, "Arrow", 3);
  AddMaster(2001, "A description far longer than it may be", 4);
  auto manager = Manager();
  std::string proposed;
  Edit = [&](TfrmLbxGraphicEdit& form) {
    proposed = form.GetDescription();
    form.accept();
  };
  EXPECT_EQ(manager->CopyGraphic(2000), 2002);
  EXPECT_EQ(proposed, "Arrow (1)");
  // Column 3 is the mark of 2000, so the copy took over the picture as well as the description.
  EXPECT_EQ(Gallery.GetGraphic(gkDynamic, 2002)->pixel(3, 0), qRgb(0, 0, 0));
  EXPECT_EQ(manager->CopyGraphic(2001), 2003);
  // The description is cut to its first 26 characters before " (1)" is added. That makes 30,
  // within the 32 the edit field takes.
  EXPECT_EQ(proposed, "A description far longer t (1)");
}

TEST_F(LbxGraphicManager, DeleteAsksNothingAndRemovesEverySelectedGraphic) {
  AddMaster(2000, "A", 0);
  AddMaster(2001, "B", 1);
  AddMaster(2002, "C", 2);
  auto manager = Manager();
  // The chosen rows have one between them: a delete that went by row number would no longer find C
  // at row 2 once A is gone.
  Select(manager->lvwLeft, {0, 2});
  manager->tbiDelete->click();
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(manager->MasterList(), std::vector<std::string>{"2001=B"});
  EXPECT_EQ(manager->lvwLeft->topLevelItemCount(), 1);
}

TEST_F(LbxGraphicManager, ImportAddsTheNextIdentifierOrReplacesTheSameDescription) {
  AddMaster(2000, "Arrow", 0);
  AddMaster(2001, "Bell", 1);
  auto manager = Manager();
  Select(manager->lvwLeft, {0});
  manager->tbiProjectImport2->click();
  EXPECT_EQ(manager->ProjectList(), std::vector<std::string>{"2000=Arrow"});
  // The import must send two files: the picture, and the project's index that lists it.
  EXPECT_TRUE(Received("file upload tag\\DEMO-LBXD-Pic2000.bmp"));
  EXPECT_TRUE(Received("file upload tag\\DEMO-LBXD-index.txt"));

  // Same description again, another picture: the project graphic is replaced.
  AddMaster(2000, "Arrow", 9);
  // The description decides: "Arrow" is already in the project, so its entry keeps number 2000 and
  // takes the new picture, marked at column 9 instead of 0.
  manager->ImportToProject(2000);
  manager->RefreshProjectList();
  EXPECT_EQ(manager->ProjectList(), std::vector<std::string>{"2000=Arrow"});
  TLbxGraphic* graphic = Project->GetGraphics()->LbxGraphics->FindByIdentifier(2000);
  graphic->GetGraphic()->GetBitmap()->SetSize(0, 0);
  graphic->Load();
  EXPECT_EQ(graphic->GetGraphic()->GetBitmap()->GetPixel(9, 0), rgbBlack);

  // "Bell" is new to the project, so it is added under the next number and "Arrow" stays as it is.
  manager->ImportToProject(2001);
  manager->RefreshProjectList();
  EXPECT_EQ(manager->ProjectList(), (std::vector<std::string>{"2000=Arrow", "2001=Bell"}));
}

TEST_F(LbxGraphicManager, ExportOfAKnownDescriptionAddsABracketedOne) {
  AddMaster(2000, "Arrow", 0);
  auto manager = Manager();
  manager->ImportToProject(2000);
  manager->RefreshProjectList();
  // A fresh project object, as after opening the manager again: the picture is not read yet.
  Project->GetGraphics()->LbxGraphics->Clear();
  // After the clear the entries are read back from the stored index, without their pictures.
  manager->RefreshProjectList();
  // With no row selected, no preview has fetched the picture, so the export has to load it itself.
  Select(manager->lvwRight, {});
  manager->ExportToMaster(2000);
  // Where an import replaces the graphic of the same description, an export keeps both and adds a
  // counter to the new one, under the first free number.
  EXPECT_EQ(manager->MasterList(), (std::vector<std::string>{"2000=Arrow", "2001=Arrow (1)"}));
  EXPECT_EQ(Gallery.GetGraphic(gkDynamic, 2001)->pixel(0, 0), qRgb(0, 0, 0));
}

TEST_F(LbxGraphicManager, ProjectPreviewFailuresAreNamed) {
  auto manager = Manager();
  TProjectGraphics* graphics = Project->GetGraphics();
  TLbxGraphic* missing = graphics->LbxGraphics->AddGraphic();
  missing->SetIdentifier(2100);
  missing->SetDescription("Missing");
  missing->SetFileName("Pic2100.bmp");
  // The entry goes into the index but its picture is not uploaded, which leaves a listed graphic
  // with no file behind it.
  graphics->SaveWith({});
  manager->RefreshProjectList();
  Select(manager->lvwRight, {0});
  // One selection gives one message, although Select changes both the current item and the
  // selection.
  EXPECT_EQ(Messages, std::vector<std::string>{"File not found"});

  Messages.clear();
  auto agent = MakeOwned<TProjectGraphicsQaldoFileAgent>();
  agent->Target = graphics;
  // Puts plain text under the name the entry expects, so the file is now found but cannot be read
  // as a picture.
  ASSERT_TRUE(agent->UploadText("tag\\DEMO-LBXD-Pic2100.bmp", "no bitmap at all"));
  // Taking the selection away and setting it again makes the preview read the file once more.
  Select(manager->lvwRight, {});
  Select(manager->lvwRight, {0});
  EXPECT_EQ(Messages, std::vector<std::string>{"Invalid bitmap format"});
}

TEST_F(LbxGraphicManager, TheMasterPreviewShowsOneSelectedGraphicOnly) {
  AddMaster(2000, "A", 7);
  AddMaster(2001, "B", 8);
  auto manager = Manager();
  Select(manager->lvwLeft, {0});
  EXPECT_EQ(manager->imgLeftPreview->GetPixel(7, 0), 0x000000u);
  Select(manager->lvwLeft, {0, 1});
  // Column 8 is the mark of B, the row selected last. White here means the preview does not simply
  // follow the current item when two rows are selected.
  EXPECT_EQ(manager->imgLeftPreview->GetPixel(8, 0), 0xFFFFFFu);
  // New selects what it made.
  Edit = [](TfrmLbxGraphicEdit& form) { form.accept(); };
  manager->tbiNew->click();
  ASSERT_NE(manager->lvwLeft->currentItem(), nullptr);
  // 2000 and 2001 are taken, so New made 2002; the first column of the list holds the number.
  EXPECT_EQ(manager->lvwLeft->currentItem()->text(0), "2002");
  // The manager as the installer sees it, kept with the build's screenshots.
  manager->show();
  fs::create_directories(SCREENSHOT_DIR);
  // The folder and the file name are joined at compile time, so SCREENSHOT_DIR must be a string
  // literal.
  EXPECT_TRUE(manager->grab().save(SCREENSHOT_DIR "/lbx-graphics-manager.png"));
}

TEST_F(LbxGraphicManager, DeletingAProjectGraphicRewritesTheIndex) {
  AddMaster(2000, "Arrow", 0);
  auto manager = Manager();
  manager->ImportToProject(2000);
  manager->RefreshProjectList();
  Select(manager->lvwRight, {0});
  manager->tbiProjectDelete->click();
  EXPECT_TRUE(manager->ProjectList().empty());
  // Dropping the objects in memory forces the next refresh to go by the stored index. A delete
  // that had changed only the memory would bring "Arrow" back here.
  Project->GetGraphics()->LbxGraphics->Clear();
  manager->RefreshProjectList();
  EXPECT_TRUE(manager->ProjectList().empty());
}

}  // namespace
