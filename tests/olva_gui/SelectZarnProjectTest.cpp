/*
 * Opens a project file whose bus project the gateway lacks and checks what the user's answer in
 * the selection dialog does to the open. Each test hands OpenAnswering a function that plays the
 * user; it runs inside Open, while the dialog is up, and the result is 0 or the number of the
 * error that ended the open. A choice must become the data module's current project, while a
 * refusal must leave no file open.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "keshgui/Kel_TKeshListBox.h"
#include "keshgui/ModalSeam.h"
#include "olva/ProjectFixtures.h"
#include "olva/gui/TfrmSelectZarnProject.h"

namespace {

class SelectZarnProject : public TProjectTest {
 protected:
  void SetUp() override {
    TProjectTest::SetUp();
    InitialiseSelectZarnProjectDialog();
  }
  void TearDown() override {
    // The answerer goes before the dialog's own clean-up and the base fixture's, which undo SetUp
    // in reverse order.
    SetModalAnswerer(nullptr);
    FinaliseSelectZarnProjectDialog();
    TProjectTest::TearDown();
  }
  // Opens a project that names a bus project the gateway lacks; the user acts on the form.
  int32_t OpenAnswering(const std::function<void(TfrmSelectZarnProject&)>& answer) {
    // The answer is captured by reference, so this answerer is good for the current call alone.
    // The cast holds only as long as the selection form is the one dialog that the open brings up.
    SetModalAnswerer([&](QDialog& dialog) { answer(static_cast<TfrmSelectZarnProject&>(dialog)); });
    std::string path =
        Write("Site.olv", StudioText(WorkSpaceText("TAGDB", "1.0", "GAMMA", "") +
                                     WorkSpaceText("DORN", "3.0", "", "<FirmwareUnit/>")));
    // Only the custom dialog exception becomes a number; another exception leaves the function and
    // fails the test.
    try {
      Open(path);
    } catch (const EKelCustomDialogException& e) {
      return e.GetErrorID();
    }
    return 0;
  }
};

TEST_F(SelectZarnProject, TheChosenBusProjectBecomesCurrent) {
  std::vector<std::string> rows;
  EXPECT_EQ(OpenAnswering([&](TfrmSelectZarnProject& form) {
              EXPECT_EQ(form.windowTitle().toStdString(), "Select Zarn Project");
              EXPECT_EQ(form.HeaderTitle->text().toStdString(), "Select the Zarn Project");
              EXPECT_EQ(form.FinishButton->text().toStdString(), "&OK");
              EXPECT_EQ(form.CancelButton->text().toStdString(), "Cancel");
              for (int i = 0; i < form.lbProjects->count(); ++i)
                rows.push_back(form.lbProjects->item(i)->text().toStdString());
              form.lbProjects->SelectRow(1);
              form.FinishButton->click();
            }),
            0);
  // The rows were collected during the open. GAMMA, which the file asks for, is not among them,
  // and row 1 counts from zero and so means BETA.
  EXPECT_EQ(rows, (std::vector<std::string>{"ALPHA", "BETA"}));
  EXPECT_EQ(DataModule->GetCurrentProject(), TagDataBase->Find("BETA"));
}

TEST_F(SelectZarnProject, TheProjectClickedWithTheMouseBecomesCurrent) {
  EXPECT_EQ(OpenAnswering([&](TfrmSelectZarnProject& form) {
              form.show();
              QListWidget* list = form.lbProjects;
              ASSERT_EQ(list->item(0)->text().toStdString(), "ALPHA");
              // The choice starts on ALPHA, so BETA can become current only through the mouse
              // click.
              list->setCurrentRow(0);
              // The click goes to the viewport because visualItemRect gives its rectangle in the
              // viewport's coordinates.
              QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                list->visualItemRect(list->item(1)).center());
              QTest::mouseClick(form.FinishButton, Qt::LeftButton);
            }),
            0);
  EXPECT_EQ(DataModule->GetCurrentProject(), TagDataBase->Find("BETA"));
}

TEST_F(SelectZarnProject, CancelOrNoChoiceFailsTheOpen) {
  const std::function<void(TfrmSelectZarnProject&)> answers[] = {
      [](TfrmSelectZarnProject& form) { form.CancelButton->click(); },
      [](TfrmSelectZarnProject& form) {
        // Row -1 takes the selection away, so OK is pressed with nothing chosen.
        form.lbProjects->SelectRow(-1);
        form.FinishButton->click();
      },
      // Closed without a button.
      [](TfrmSelectZarnProject&) {},
  };
  for (const auto& answer : answers) {
    EXPECT_EQ(OpenAnswering(answer), 16003);
    EXPECT_EQ(DataModule->GetFileName(), "");
  }
}

}  // namespace
