/*
 * Checks how ExecuteFileDialog turns a request into a QFileDialog and writes the chosen path back
 * only when the dialog is accepted, with a modal answerer acting as the user.
 */
#include <gtest/gtest.h>

#include <QFileDialog>
#include <filesystem>

#include "kel_common/Kel_FileDialogs.h"
#include "keshgui/FileDialogs.h"
#include "keshgui/ModalSeam.h"
#include "support/TempFolder.h"

namespace {

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { InitialiseFileDialogs(); }
  void TearDown() override {
    SetModalAnswerer(nullptr);
    FinaliseFileDialogs();
  }
  TTempFolder Folder{"filedialog"};
  // Refers into Folder, which must therefore be declared first.
  const std::string& Dir = Folder.Path;
};

TEST_F(FileDialogTest, SaveDialogTakesExtensionFilterAndFolder) {
  QStringList filters;
  QString suffix, folder;
  SetModalAnswerer([&](QDialog& d) {
    auto& f = dynamic_cast<QFileDialog&>(d);
    filters = f.nameFilters();
    suffix = f.defaultSuffix();
    folder = f.directory().absolutePath();
    EXPECT_EQ(f.acceptMode(), QFileDialog::AcceptSave);
    // The name has no extension on purpose: the default suffix turns "curve" into "curve.txt".
    f.selectFile(QString::fromStdString(Dir + "/curve"));
    // accept is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(&f, "accept");
  });
  TFileDialogRequest r;
  r.Save = true;
  r.DefaultExt = "txt";
  // Captions and patterns alternate between bars, and semicolons separate patterns: "All
  // files|*.*;*" becomes "All files (*.* *)".
  r.Filter = "Scaling (*.txt)|*.txt|All files|*.*;*";
  r.InitialDir = Dir;
  ASSERT_TRUE(ExecuteFileDialog(r));
  EXPECT_EQ(r.FileName, Dir + "/curve.txt");
  EXPECT_EQ(filters, (QStringList{"Scaling (*.txt) (*.txt)", "All files (*.* *)"}));
  EXPECT_EQ(suffix, "txt");
  EXPECT_EQ(folder.toStdString(), Dir);
}

TEST_F(FileDialogTest, CancelledOpenDialogKeepsTheName) {
  SetModalAnswerer([](QDialog& d) {
    EXPECT_EQ(dynamic_cast<QFileDialog&>(d).acceptMode(), QFileDialog::AcceptOpen);
    d.reject();
  });
  TFileDialogRequest r;
  r.FileName = "before.txt";
  EXPECT_FALSE(ExecuteFileDialog(r));
  EXPECT_EQ(r.FileName, "before.txt");
}

}  // namespace
