/*
 * Checks the form that edits one label graphic: what its description field lets in, when OK and
 * Cancel close it, and how Load and Clear change the picture. Each test makes its own form, works
 * it through its widgets and reads the result back from them. File dialogs and message boxes are
 * answered by hooks that outlast the form and capture local variables, so a test that sets one
 * calls InitialiseFileDialogs or clears the answerer before it ends.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QMessageBox>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "installation/gui/Kel_TPaintImage.h"
#include "installation/gui/Kel_TfrmLbxGraphicEdit.h"
#include "kel_common/Kel_FileDialogs.h"
#include "keshgui/BitmapImage.h"
#include "keshgui/FileDialogs.h"
#include "keshgui/ModalSeam.h"
#include "support/TempFolder.h"

namespace {

TEST(LbxGraphicEdit, ACommaNeverReachesTheDescription) {
  TfrmLbxGraphicEdit form;
  EXPECT_EQ(form.edtDesc->maxLength(), 32);
  form.edtDesc->setFocus();
  for (const char* key : {"a", ",", "b"}) {
    // The field enters the text of the event and not its key code, so "b" arrives as b although it
    // is sent with Key_A.
    QKeyEvent press(QEvent::KeyPress, key[0] == ',' ? Qt::Key_Comma : Qt::Key_A, Qt::NoModifier,
                    key);
    QApplication::sendEvent(form.edtDesc, &press);
  }
  EXPECT_EQ(form.edtDesc->text(), "ab");
  // Pasted: the commas go and the caret stays after what was typed.
  form.edtDesc->setText("");
  // The whole string arrives at once, as with a paste, so a filter on key presses alone would let
  // these commas through.
  form.edtDesc->insert("x,y,,z");
  EXPECT_EQ(form.edtDesc->text(), "xyz");
  // Six characters went in and three were kept, so the caret has to come back from 6 to 3.
  EXPECT_EQ(form.edtDesc->cursorPosition(), 3);
  EXPECT_FALSE(form.edtDesc->hasSelectedText());
  EXPECT_EQ(form.GetDescription(), "xyz");
}

// The gallery's index holds a graphic a line: a line break would cut its line in two and a
// leading "//" make it a comment, and either way the picture would be lost.
TEST(LbxGraphicEdit, WhatTheIndexCannotHoldNeverReachesTheDescription) {
  // Commas and line breaks go first, then the leading slashes are looked at: ",//x" becomes "//x"
  // and then "/x". Slashes go until no pair leads the text, so "///" ends as "/", while the pair
  // inside "a//b" stays. Caret counts in the kept text.
  const struct {
    const char* Pasted;
    const char* Kept;
    int Caret;
  } cases[] = {
      {"Arrow\r\nLeft", "ArrowLeft", 9},
      {"Up\nDown", "UpDown", 6},
      {"//Arrow", "/Arrow", 6},
      {"///", "/", 1},
      {",//x", "/x", 2},
      {"a//b", "a//b", 4},
  };
  for (const auto& c : cases) {
    TfrmLbxGraphicEdit form;
    form.edtDesc->insert(QString::fromUtf8(c.Pasted));
    EXPECT_EQ(form.edtDesc->text().toStdString(), c.Kept) << c.Pasted;
    EXPECT_EQ(form.edtDesc->cursorPosition(), c.Caret) << c.Pasted;
    EXPECT_EQ(form.GetDescription(), c.Kept) << c.Pasted;
  }
}

TEST(LbxGraphicEdit, OkAsksTheCloseQueryAndStaysOpenWhenRefused) {
  TfrmLbxGraphicEdit form;
  bool allow = false;
  int asked = 0;
  form.OnCloseQuery = [&](TfrmLbxGraphicEdit*) {
    ++asked;
    return allow;
  };
  form.show();
  // Blanks and a comma do not count as a description, so OK stops before the close query and asked
  // stays 0.
  form.SetDescription(" , ");
  form.accept();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(asked, 0);
  form.SetDescription("Lamp");
  form.accept();
  EXPECT_TRUE(form.isVisible());
  allow = true;
  form.accept();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // Cancel is never refused.
  form.show();
  form.reject();
  EXPECT_FALSE(form.isVisible());
  // Three times OK gave two questions: the first stopped at the description. Cancel added none.
  EXPECT_EQ(asked, 2);
}

TEST(LbxGraphicEdit, ALoadedFileShowsItsTopLeftPartAndTheIconStaysItsOwnSize) {
  TTempFolder folder("lbx-graphic-edit");
  const std::string file = folder.Path + "/load.bmp";
  QImage large(80, 20, QImage::Format_RGB32);
  large.fill(Qt::white);
  large.setPixel(0, 0, qRgb(0, 0, 0));
  // This pixel lies outside the 62 by 16 icon and falls away when the 80 by 20 picture is loaded.
  large.setPixel(70, 18, qRgb(0, 0, 0));
  ASSERT_TRUE(large.save(QString::fromStdString(file), "BMP"));
  SetFileDialogHook([&](TFileDialogRequest& request) {
    EXPECT_EQ(request.Filter, "Bitmap files (*.bmp)|*.BMP");
    request.FileName = file;
    return true;
  });
  TfrmLbxGraphicEdit form;
  form.tbiLoad->click();
  // click returns after the form has read the file, so both the hook and the file can go before
  // the picture is checked.
  InitialiseFileDialogs();
  std::filesystem::remove(file);
  EXPECT_EQ(form.imgEdit->GetPixel(0, 0), 0x000000u);
  const QImage* bitmap = form.GetBitmap();
  ASSERT_EQ(bitmap->size(), QSize(62, 16));
  EXPECT_EQ(bitmap->pixel(0, 0), qRgb(0, 0, 0));
  form.tbiClear->click();
  EXPECT_EQ(form.GetBitmap()->pixel(0, 0), qRgb(255, 255, 255));
}

// Load reads through the program's picture reader: a picture of one bit per pixel stays one,
// and what is no bitmap (a pipe, which would never end, or text) is reported and changes
// nothing.
TEST(LbxGraphicEdit, LoadKeepsAOneBitPictureAndRefusesWhatIsNoBitmap) {
  TTempFolder folder("lbx-graphic-load");
  const std::string mono = folder.Path + "/mono.bmp", pipe = folder.Path + "/pipe.bmp",
                    text = folder.Path + "/text.bmp";
  QImage picture(62, 16, QImage::Format_RGB32);
  picture.fill(Qt::white);
  picture.setPixel(3, 2, qRgb(0, 0, 0));
  // The file itself is written with one bit per pixel, so the depth checked later comes from what
  // was loaded.
  ASSERT_TRUE(MonochromeImage(picture).save(QString::fromStdString(mono), "BMP"));
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  {
    std::FILE* file = std::fopen(text.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("no bitmap", file);
    // Closing writes the buffered text out, so the file has its content when the form reads it.
    std::fclose(file);
  }
  std::string chosen;
  // The hook looks at chosen when it is called, so setting that string before a click picks the
  // next file.
  SetFileDialogHook([&](TFileDialogRequest& request) {
    request.FileName = chosen;
    return true;
  });
  std::vector<std::string> messages;
  SetModalAnswerer([&](QDialog& dialog) {
    // A cast to a reference throws for any other kind of dialog, so an unexpected one cannot pass
    // for a message.
    messages.push_back(dynamic_cast<QMessageBox&>(dialog).text().toStdString());
    dialog.accept();
  });
  TfrmLbxGraphicEdit form;
  chosen = mono;
  form.tbiLoad->click();
  EXPECT_TRUE(IsMonochromeImage(*form.GetBitmap()));
  EXPECT_EQ(form.GetBitmap()->pixel(3, 2), qRgb(0, 0, 0));
  EXPECT_TRUE(messages.empty());
  for (const std::string& refused : {pipe, text}) {
    chosen = refused;
    form.tbiLoad->click();
    // The black pixel came from mono.bmp, the last picture accepted; an emptied picture would be
    // white here.
    EXPECT_EQ(form.GetBitmap()->pixel(3, 2), qRgb(0, 0, 0)) << refused;
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"Invalid bitmap format", "Invalid bitmap format"}));
  SetModalAnswerer(nullptr);
  InitialiseFileDialogs();
}

}  // namespace
