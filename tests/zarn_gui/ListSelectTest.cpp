// The two-list chooser on the label languages, as Edit Languages uses it: moves within the
// limits, the caller's veto, the texts built from the noun, and the answers.
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "GuiBaseFixtures.h"
#include "installation/gui/Kel_TfrmKeshObjectListSelect.h"
#include "keshgui/Kel_TKeshListBox.h"
#include "keshgui/ModalSeam.h"
#include "keshxml/Kel_TKeshCollectionVariable.h"
#include "qaldo/TLanguageTag.h"

namespace {

// Runs the chooser with ten languages and limits of 1 and 8. Execute blocks while the form is
// open, so a test hands its checks to Run as a body, which the modal answerer calls inside the
// shown form.
class ListSelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(LanguageTypeFactory(), nullptr);
    // The table's first entry is the empty choice; the languages follow it.
    ASSERT_GE(LanguageTypeFactory()->GetCount(), 11);
    // Starts at 1 to pass over the empty choice, so Languages[0] is the table's entry 1.
    for (int i = 1; i <= 10; ++i) Languages.push_back(LanguageTypeFactory()->GetItem(i));
    Form.ItemNoun = "Language";
    Form.MaxSelected = 8;
    Form.MinSelected = 1;
    // Shows the form and leaves it open for the test; the form closes in TearDown.
    SetModalAnswerer([this](QDialog& dialog) {
      // The answerer is also called for message boxes that the form raises while the body runs.
      // Their texts are kept in order in Messages for the test to compare.
      if (&dialog != &Form) {
        Messages.push_back(static_cast<QMessageBox&>(dialog).text().toStdString());
        return;
      }
      Body();
      Form.btnCancel->click();
    });
  }
  // The answerer captures this test object, so it must not outlive it.
  void TearDown() override { SetModalAnswerer(nullptr); }
  // Runs the body inside the shown form, with the first n languages selected.
  void Run(int selected, std::function<void()> body) {
    // Both lists are filled before Execute: with 2 selected, Languages[0] and [1] go to Selected
    // and the other eight to Available.
    for (int i = 0; i < static_cast<int>(Languages.size()); ++i)
      (i < selected ? Form.Selected : Form.Available)->Add(Languages[i]);
    Body = std::move(body);
    // Execute returns only after the answerer has run the body and clicked Cancel, hence the
    // expected false.
    EXPECT_FALSE(Form.Execute()) << "Cancel";
  }
  int SelectedCount() { return Form.Selected->GetCount(); }

  std::vector<TKeshObject*> Languages;
  TfrmKeshObjectListSelect Form;
  std::function<void()> Body;
  std::vector<std::string> Messages;
};

TEST_F(ListSelectTest, TheNounNamesTheFormAndTheListsShowTheVariables) {
  Run(2, [this] {
    EXPECT_EQ(Form.windowTitle().toStdString(), "Select Languages");
    EXPECT_EQ(Form.lblHeader->text().toStdString(), "Select Languages");
    EXPECT_EQ(Form.lblDetail->text().toStdString(), "Select from the list of available languages");
    EXPECT_EQ(Form.lstSelected->count(), 2);
    EXPECT_EQ(Form.lstAvailable->count(), 8);
    EXPECT_FALSE(Form.imgGraphic->pixmap().isNull());
    SavePicture(Form, "TfrmKeshObjectListSelect");
  });
}

TEST_F(ListSelectTest, AtTheUpperLimitNothingMovesIn) {
  Run(8, [this] {
    EXPECT_FALSE(Form.btnAdd->isEnabled());
    EXPECT_FALSE(Form.btnAddAll->isEnabled());
    Form.lstAvailable->SelectRow(0);
    // Called directly because the buttons are disabled: the actions must check the limit
    // themselves. Each refusal gives its own message, so two are expected.
    Form.AddAction();
    Form.AddAllAction();
    EXPECT_EQ(SelectedCount(), 8);
    EXPECT_EQ(Messages, (std::vector<std::string>{"Cannot select any more items.",
                                                  "Cannot select any more items."}));
    int events = 0;
    // With a handler set, the limit goes to the handler instead of a message box: events becomes 1
    // while Messages stays at 2.
    Form.OnSelectLimit = [&](TfrmKeshObjectListSelect* sender) {
      EXPECT_EQ(sender, &Form);
      ++events;
    };
    Form.AddAction();
    EXPECT_EQ(events, 1);
    EXPECT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Form.lstSelected->count(), 8);
  });
}

TEST_F(ListSelectTest, MovesStopAtTheLimitsAndDoubleClicksMoveToo) {
  Run(1, [this] {
    // One is selected and nine are available, so seven move before the limit of 8 is reached. The
    // two left over bring a single message.
    Form.AddAllAction();
    EXPECT_EQ(SelectedCount(), 8);
    EXPECT_EQ(Messages.size(), 1u) << "add all stops at the limit";
    Form.lstSelected->SelectRow(0);
    emit Form.lstSelected->itemDoubleClicked(Form.lstSelected->item(0));
    EXPECT_EQ(SelectedCount(), 7);
    // A language moved back goes to the end of the available list, not to its former place.
    EXPECT_EQ(Form.Available->GetItem(Form.Available->GetCount() - 1), Languages[0]);
    EXPECT_TRUE(Form.btnAdd->isEnabled());
    // Seven are selected, six move out and one stays, as MinSelected is 1.
    Form.RemoveAllAction();
    EXPECT_EQ(SelectedCount(), 1);
    EXPECT_EQ(Messages.back(), "Cannot unselect any more items.");
    EXPECT_FALSE(Form.btnRemove->isEnabled());
    EXPECT_FALSE(Form.btnRemoveAll->isEnabled());
  });
}

// A click on an item decides "<" for that item, whatever was selected before it: the list
// opens with its first (here protected) item selected.
TEST_F(ListSelectTest, AClickedItemDecidesTheRemoveButton) {
  Run(2, [this] {
    TKeshObject* kept = Languages[0];
    // The handler only ever sets allow to false, so an item it does not name keeps the form's own
    // default.
    Form.OnCanUnselect = [kept](TfrmKeshObjectListSelect*, TKeshObject* object, bool& allow) {
      if (object == kept) allow = false;
    };
    Form.show();
    // The clicks below are real mouse events aimed at item positions, so the window has to be on
    // screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    Form.UpdateButtons();
    ASSERT_EQ(Form.lstSelected->GetSelectedRow(), 0);
    EXPECT_FALSE(Form.btnRemove->isEnabled()) << "the protected item";
    auto click = [this](int row) {
      QTest::mouseClick(Form.lstSelected->viewport(), Qt::LeftButton, {},
                        Form.lstSelected->visualItemRect(Form.lstSelected->item(row)).center());
    };
    click(1);
    EXPECT_TRUE(Form.btnRemove->isEnabled());
    click(0);
    EXPECT_FALSE(Form.btnRemove->isEnabled());
    // Row 0 is the protected item, so the other row is chosen again before the button is used.
    click(1);
    Form.btnRemove->click();
    EXPECT_EQ(SelectedCount(), 1);
  });
}

TEST_F(ListSelectTest, AtTheLowerLimitAndUnderAVetoNothingMovesOut) {
  Run(2, [this] {
    TKeshObject* kept = Languages[0];
    Form.OnCanUnselect = [kept](TfrmKeshObjectListSelect*, TKeshObject* object, bool& allow) {
      if (object == kept) allow = false;
    };
    Form.lstSelected->SelectRow(0);
    Form.UpdateButtons();
    EXPECT_FALSE(Form.btnRemove->isEnabled()) << "the protected item is selected";
    // Remove All stays enabled because the second item can still move, although the chosen one
    // cannot.
    EXPECT_TRUE(Form.btnRemoveAll->isEnabled());
    // The veto holds for the action as well as for the button: nothing moves and no message
    // appears.
    Form.RemoveAction();
    EXPECT_EQ(SelectedCount(), 2);
    Form.lstSelected->SelectRow(1);
    EXPECT_TRUE(Form.btnRemove->isEnabled());
    Form.RemoveAction();
    EXPECT_EQ(SelectedCount(), 1);
    EXPECT_EQ(Form.Selected->GetItem(0), kept);
    int events = 0;
    Form.OnUnselectLimit = [&](TfrmKeshObjectListSelect*) { ++events; };
    // One item is left, which is the lower limit, and it is also the protected one. The limit
    // handler is still called, once.
    Form.RemoveAction();
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(Messages.empty());
  });
}

TEST_F(ListSelectTest, OkAnswersTrueAndTheVariablesHoldTheMoves) {
  // Replaces the answerer from SetUp, which would cancel. Run is not used either, so the lists
  // hold only what this test adds.
  SetModalAnswerer([this](QDialog&) {
    Form.lstAvailable->SelectRow(0);
    Form.btnAdd->click();
    Form.btnOK->click();
  });
  // A detail text set by the caller takes the place of the one built from the noun.
  Form.DetailText = "Choose the label languages";
  Form.Available->Add(Languages[3]);
  EXPECT_TRUE(Form.Execute());
  EXPECT_EQ(Form.lblDetail->text().toStdString(), "Choose the label languages");
  ASSERT_EQ(SelectedCount(), 1);
  // Selected began empty, so its one entry is the language moved in the dialog, still there after
  // the form has closed.
  EXPECT_EQ(Form.Selected->GetItem(0), Languages[3]);
}

}  // namespace
