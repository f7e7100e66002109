/*
 * Runs the numbered-error dialog, the plain message box and the text window without a user, and
 * checks their texts, buttons, keys and returned answers. A callback given to SetModalAnswerer
 * plays the user: Ask registers an error under a fresh number, installs the callback and returns
 * what ShowError makes of the button the callback pressed. Tests of captions and layout skip the
 * manager and call Setup on a TfrmError that is not run modally. The answerer, the help handler
 * and the manager's ShowHelp are shared by the whole program, so the fixture puts them back after
 * each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <functional>

#include "keshgui/Kel_TfrmError.h"
#include "keshgui/KeshGui.h"
#include "keshgui/ModalSeam.h"
#include "kel_common/Kel_Dialogs.h"
#include "platform/KeyStore.h"
#include "support/ShownText.h"

namespace {

// Searches by object name at any depth below the parent. A missing widget is recorded as a failure
// but still returned as null, so callers that dereference the result depend on the name being
// right.
template <class W = QWidget>
W* Child(QWidget& parent, const char* name) {
  W* w = parent.findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

void Press(QDialog& d, int key) {
  // keyClick delivers to exactly the widget it is given, so the key goes to the focused widget as
  // it would for a user. With no focus, or focus outside the dialog, the dialog itself receives
  // it.
  QWidget* target = QApplication::focusWidget();
  QTest::keyClick(target && d.isAncestorOf(target) ? target : &d, static_cast<Qt::Key>(key));
}

// Registers errors under fresh numbers and answers every dialog with the given action.
class ErrorDialogTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetModalAnswerer(nullptr);
    SetHelpContextHandler(nullptr);
    ErrorManager()->ShowHelp = true;
  }
  // The counter lives across tests, starting at 5001. A ticked "don't ask" answer is stored by
  // error number, so reusing one could suppress a dialog that a later test waits for.
  static int NextNumber() {
    static int n = 5000;
    return ++n;
  }
  // Returns the answer of one error shown with the given captions. The 12 is the help context that
  // the help test expects back, and "one" fills the %1 of the message. LastNumber is kept so that
  // a test can show the same error again.
  int Ask(std::vector<std::string> captions, uint8_t type, std::function<void(QDialog&)> act,
          int defaultButton = -1, bool allowDontAsk = false) {
    int number = NextNumber();
    ErrorManager()->RegisterErrorEx(number, 12, "Question %1", allowDontAsk, defaultButton, -1,
                                    captions, type);
    Dialogs = 0;
    // The action is copied into the answerer, which stays installed after Ask returns: a later
    // Show of the same number runs it again and adds to Dialogs.
    SetModalAnswerer([this, act](QDialog& d) {
      ++Dialogs;
      act(d);
    });
    LastNumber = number;
    return ErrorManager()->ShowError(number, {"one"});
  }
  int Dialogs = 0;
  int LastNumber = 0;
};

// Only the pointer is captured, so the name must outlive the returned action; string literals do.
auto Click(const char* name) {
  return [name](QDialog& d) { Child<QPushButton>(d, name)->click(); };
}

// The caption joins a word for the type with the number, while the title depends on the type
// alone. The details follow the message after a blank line, one bulleted line for each.
TEST_F(ErrorDialogTest, CaptionTitleIconAndBulletedDetails) {
  struct Case {
    uint8_t Type;
    const char* Caption;
    const char* Title;
  };
  const Case cases[] = {{dtWarning, "Warning - 2271", "Warning"},
                        {dtError, "Error - 2271", "An error has occurred"},
                        {dtInformation, "Information - 2271", "Information"},
                        {dtConfirmation, "Confirm - 2271", "Please confirm the following"}};
  for (const Case& c : cases) {
    TOwned<TKelError> e(New<TKelError>());
    e->Number = 2271;
    e->DialogType = c.Type;
    e->Buttons = {"OK"};
    TfrmError form;
    form.Setup(e.get(), "The file is locked.", {"first reason", "second reason"});
    EXPECT_EQ(form.windowTitle(), c.Caption);
    EXPECT_EQ(form.lblTitle->text(), c.Title);
    EXPECT_FALSE(form.imgIcon->pixmap().isNull());
    EXPECT_EQ(
        form.lblMessage->text(),
        QString::fromUtf8("The file is locked.\n\n\u2022 first reason\n\u2022 second reason"));
  }
}

TEST_F(ErrorDialogTest, ButtonsFollowTheCaptions) {
  struct Case {
    std::vector<std::string> Captions;
    bool Help;
    // Counted from 1. A value that fits no caption, such as -1, or 7 with three captions, falls
    // back to btn1.
    int DefaultButton;
    std::vector<QString> Shown;  // btn1..btn6 texts, empty when hidden
    const char* Cancel;          // nullptr: Escape presses nothing
    const char* Default;
  };
  // Help takes the first place after the captions, so three captions put it on btn4. Escape
  // belongs to Cancel or Close before No, whatever the letter case: with Retry, CLOSE, Cancel it
  // is btn2, and with No on btn3 and Cancel on btn5 it is btn5. A lone OK also serves as the way
  // out.
  const Case cases[] = {
      {{"OK"}, true, -1, {"OK", "&Help", "", "", "", ""}, "btn1", "btn1"},
      {{"ok"}, false, 2, {"ok", "", "", "", "", ""}, "btn1", "btn1"},
      {{"Yes", "No", "Cancel"}, true, 2, {"Yes", "No", "Cancel", "&Help", "", ""}, "btn3", "btn2"},
      {{"Yes", "No"}, false, 1, {"Yes", "No", "", "", "", ""}, "btn2", "btn1"},
      {{"Yes", "Yes To All", "No"},
       false,
       -1,
       {"Yes", "Yes To All", "No", "", "", ""},
       "btn3",
       "btn1"},
      {{"Retry", "Ignore"}, false, -1, {"Retry", "Ignore", "", "", "", ""}, nullptr, "btn1"},
      {{"Retry", "CLOSE", "Cancel"},
       false,
       7,
       {"Retry", "CLOSE", "Cancel", "", "", ""},
       "btn2",
       "btn1"},
      {{"Yes", "Yes To All", "No", "No To All", "Cancel"},
       true,
       5,
       {"Yes", "Yes To All", "No", "No To All", "Cancel", "&Help"},
       "btn5",
       "btn5"},
  };
  for (const Case& c : cases) {
    TOwned<TKelError> e(New<TKelError>());
    e->Buttons = c.Captions;
    e->DefaultButton = c.DefaultButton;
    TfrmError form;
    form.Help = c.Help;
    form.Setup(e.get(), "m", {});
    const char* names[] = {"btn1", "btn2", "btn3", "btn4", "btn5", "btn6"};
    for (int i = 0; i < 6; ++i) {
      auto* b = Child<QPushButton>(form, names[i]);
      // The form has not been shown, so isVisible would be false for all six buttons; isVisibleTo
      // tells whether a button would appear together with the form.
      EXPECT_EQ(b->isVisibleTo(&form) ? b->text() : QString(), c.Shown[i])
          << c.Captions[0] << " " << names[i];
    }
    EXPECT_EQ(form.CancelButton() ? form.CancelButton()->objectName() : QString(),
              c.Cancel ? QString(c.Cancel) : QString());
    EXPECT_TRUE(Child<QPushButton>(form, c.Default)->isDefault()) << c.Captions[0];
  }
}

// The answer is the button's position counted from 1, not a Qt result code: "No To All" on btn4
// gives 4.
TEST_F(ErrorDialogTest, EveryButtonAnswersItsNumber) {
  const std::vector<std::string> five{"Yes", "Yes To All", "No", "No To All", "Cancel"};
  const char* names[] = {"btn1", "btn2", "btn3", "btn4", "btn5"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Ask(five, dtConfirmation, Click(names[i])), i + 1);
  // Closed by the window's own button: the answer Escape gives, none without a way out.
  auto close = [](QDialog& d) { d.close(); };
  EXPECT_EQ(Ask({"Yes", "No"}, dtConfirmation, close), 2);
  EXPECT_EQ(Ask({"Yes", "No", "Cancel"}, dtConfirmation, close), 3);
  EXPECT_EQ(Ask({"Retry", "Ignore"}, dtConfirmation, close), 0);
}

// Accepting a message that offers one answer (its OK, with Help beside it or not) sends nothing
// on; accepting a question's answer among several does.
TEST_F(ErrorDialogTest, OnlyAnAnswerAmongSeveralSendsTheWorkOn) {
  int sentOn = 0;
  // The hook refers to a local variable and the fixture does not reset it, so the test clears it
  // before it ends.
  SetModalAcceptedHook([&sentOn] { ++sentOn; });
  const struct {
    std::vector<std::string> Captions;
    bool Help;
    int SentOn;
  } cases[] = {{{"OK"}, true, 0}, {{"OK"}, false, 0}, {{"Yes", "No"}, true, 1},
               {{"Yes", "No"}, false, 1}};
  for (const auto& c : cases) {
    // Labels a failure with the case: two captions with help give 12, one caption without help
    // gives 1.
    SCOPED_TRACE(c.Captions.size() + (c.Help ? 10 : 0));
    ErrorManager()->ShowHelp = c.Help;
    sentOn = 0;
    // The answer is 1 in all four cases, so only the hook's count tells a lone OK from a choice
    // among several.
    EXPECT_EQ(Ask(c.Captions, dtConfirmation, Click("btn1")), 1);
    EXPECT_EQ(sentOn, c.SentOn);
  }
  SetModalAcceptedHook(nullptr);
}

// Escape gives the way out even when another button is the default: Yes and No with default 1
// still answer 2. Return and Enter press the default, and the 9, which fits no caption, leaves
// that at the first button.
TEST_F(ErrorDialogTest, EscapeAndEnterKeys) {
  auto key = [](int k) { return [k](QDialog& d) { Press(d, k); }; };
  EXPECT_EQ(Ask({"OK"}, dtInformation, key(Qt::Key_Escape)), 1);
  EXPECT_EQ(Ask({"Yes", "No", "Cancel"}, dtConfirmation, key(Qt::Key_Escape)), 3);
  EXPECT_EQ(Ask({"Yes", "Close"}, dtConfirmation, key(Qt::Key_Escape)), 2);
  EXPECT_EQ(Ask({"Yes", "No"}, dtConfirmation, key(Qt::Key_Escape), 1), 2);
  EXPECT_EQ(Ask({"Retry", "Ignore"}, dtConfirmation,
                [](QDialog& d) {
                  Press(d, Qt::Key_Escape);
                  EXPECT_TRUE(d.isVisible()) << "no way out: Escape does nothing";
                  Child<QPushButton>(d, "btn2")->click();
                }),
            2);
  EXPECT_EQ(Ask({"Yes", "No", "Cancel"}, dtConfirmation, key(Qt::Key_Return), 2), 2);
  EXPECT_EQ(Ask({"Yes", "No", "Cancel"}, dtConfirmation, key(Qt::Key_Enter), 3), 3);
  EXPECT_EQ(Ask({"Yes", "No"}, dtConfirmation, key(Qt::Key_Return), 9), 1);
}

TEST_F(ErrorDialogTest, DontAskAgainBox) {
  QString shown;
  auto tickAndPress2 = [&shown](QDialog& d) {
    auto* box = Child<QCheckBox>(d, "chkDontAsk");
    // Visibility is read while the dialog is open; an empty text records that the box was not
    // offered.
    shown = box->isVisible() ? box->text() : QString();
    // Ticking from code works on a hidden box too, which lets the last case prove that such a tick
    // stores nothing.
    box->setChecked(true);
    Child<QPushButton>(d, "btn2")->click();
  };
  EXPECT_EQ(Ask({"Yes", "No"}, dtConfirmation, tickAndPress2, -1, true), 2);
  EXPECT_EQ(shown, "Don't ask me again");
  EXPECT_EQ(Dialogs, 1);
  // Nothing sets the manager's key: the answers lie under "DontAskAgain" at the top.
  EXPECT_EQ(plat::TKeyStore::Hive(plat::THive::User)
                .ReadInteger("DontAskAgain", "[ErrorNumber " + std::to_string(LastNumber) + "]"),
            2);
  // Shown again: the stored answer, and no dialog.
  Dialogs = 0;
  EXPECT_EQ(ErrorManager()->Show(LastNumber), 2);
  EXPECT_EQ(Dialogs, 0);

  // A fresh number, so the answer stored above does not apply. The box's wording follows the type:
  // a confirmation says "ask", a warning says "show".
  EXPECT_EQ(Ask({"OK", "Details"}, dtWarning, tickAndPress2, -1, true), 2);
  EXPECT_EQ(shown, "Don't show me again");
  EXPECT_EQ(Ask({"OK", "Details"}, dtWarning, tickAndPress2, -1, false), 2);
  EXPECT_EQ(shown, "");
  Dialogs = 0;
  ErrorManager()->Show(LastNumber);
  EXPECT_EQ(Dialogs, 1) << "a box that is not offered cannot suppress";
}

TEST_F(ErrorDialogTest, HelpOpensTheContextAndKeepsTheDialogOpen) {
  std::vector<int> contexts;
  SetHelpContextHandler([&contexts](int context) { contexts.push_back(context); });
  // Help sits on btn3, after the two captions. Pressing it reports the context but gives no
  // answer, so btn1 is still needed to end the dialog with 1.
  EXPECT_EQ(Ask({"Yes", "No"}, dtConfirmation,
                [](QDialog& d) {
                  auto* help = Child<QPushButton>(d, "btn3");
                  EXPECT_EQ(help->text(), "&Help");
                  help->click();
                  EXPECT_TRUE(d.isVisible());
                  Child<QPushButton>(d, "btn1")->click();
                }),
            1);
  EXPECT_EQ(contexts, std::vector<int>{12});

  ErrorManager()->ShowHelp = false;
  // The action presses nothing, so the run ends without an answer and Ask returns 0.
  EXPECT_EQ(Ask({"Yes", "No"}, dtConfirmation,
                [](QDialog& d) { EXPECT_FALSE(Child<QPushButton>(d, "btn3")->isVisible()); }),
            0);
}

TEST_F(ErrorDialogTest, RendersOffscreen) {
  TOwned<TKelError> e(New<TKelError>());
  e->Number = 3157;
  e->DialogType = dtConfirmation;
  e->AllowDontAsk = true;
  e->Buttons = {"Yes", "Yes To All", "No", "No To All", "Cancel"};
  TfrmError form;
  form.Setup(e.get(), "Replace the existing unit \"Kitchen\"?", {"It is used by 3 groups."});
  // Grabbing lays the form out and draws it without showing it, so it has to come before the
  // positions are read.
  QImage image = form.grab().toImage();
  ASSERT_FALSE(image.isNull());
  // Every button, the help button and the box fit in the window.
  for (const char* name : {"btn1", "btn6", "chkDontAsk"}) {
    QWidget* w = Child(form, name);
    // A widget's own position is relative to its direct parent, so its corner is mapped to the
    // form before the rectangles are compared.
    QRect r(w->mapTo(&form, QPoint(0, 0)), w->size());
    EXPECT_TRUE(form.rect().contains(r)) << name;
  }
}

// ShowMessageParams opens a QMessageBox rather than the error form, and its title is the bare type
// word without the number.
TEST_F(ErrorDialogTest, PlainMessageBoxHasOneOkButton) {
  int number = NextNumber();
  ErrorManager()->RegisterError(number, 0, "Saved %1.", dtInformation);
  QString text, title;
  SetModalAnswerer([&](QDialog& d) {
    auto* box = qobject_cast<QMessageBox*>(&d);
    // Leaves only the callback when it fails; the test itself goes on to the checks below.
    ASSERT_NE(box, nullptr);
    text = box->text();
    title = box->windowTitle();
    EXPECT_EQ(box->buttons().size(), 1);
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(ErrorManager()->ShowMessageParams(number, {"the project"}), 1);
  EXPECT_EQ(text, "Saved the project.");
  EXPECT_EQ(title, "Information");
}

// A name in a label, a message box or a tooltip reads as the text it is; a label that says its
// caption is markup keeps it.
TEST_F(ErrorDialogTest, LabelsBoxesAndTipsShowNamesAsText) {
  // Holds closed tags, a bare ampersand and an unclosed tag, so reading it as markup would lose
  // characters from the comparison.
  const std::string name = "<B>x</B> & <FONT color=red>r";
  int number = NextNumber();
  ErrorManager()->RegisterError(number, 0, "Saved %1.", dtInformation);
  std::string boxText;
  SetModalAnswerer([&](QDialog& d) {
    // Qt gives the text label inside a QMessageBox this object name.
    boxText = ShownText(Child<QLabel>(d, "qt_msgbox_label"));
    d.reject();
  });
  ErrorManager()->ShowMessageParams(number, {name});
  EXPECT_EQ(boxText, "Saved " + name + ".");

  QWidget window;
  // A QLabel's default format guesses from the content and would take this name for rich text; no
  // format is set here, unlike the label below.
  QLabel label(QString::fromStdString(name), &window);
  QLabel marked("<B>bold</B>", &window);
  marked.setTextFormat(Qt::RichText);
  window.show();
  EXPECT_EQ(ShownText(&label), name);
  EXPECT_EQ(ShownText(&marked), "bold");

  QToolTip::showText(window.mapToGlobal(QPoint()), QString::fromStdString(name), &window);
  QLabel* tip = nullptr;
  // Qt shows a tooltip in a top-level label of its own, so it is not found below the window. The
  // visibility test passes over a label left from an earlier tip.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == "qtooltip_label" && top->isVisible()) tip = qobject_cast<QLabel*>(top);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(ShownText(tip), name);
  QToolTip::hideText();
}

TEST_F(ErrorDialogTest, TextWindowShowsTheTextWithAnOkButton) {
  // The checks run inside the callback, while the window is open; pressing Ok then makes
  // ShowTextWindow return 1.
  SetModalAnswerer([](QDialog& d) {
    EXPECT_EQ(d.size(), QSize(400, 400));
    EXPECT_EQ(Child<QPlainTextEdit>(d, "memText")->toPlainText(), "line 1\nline 2");
    auto* ok = Child<QPushButton>(d, "btnOk");
    EXPECT_EQ(ok->text(), "Ok");
    ok->click();
  });
  EXPECT_EQ(ShowTextWindow("line 1\nline 2"), 1);
}

}  // namespace
