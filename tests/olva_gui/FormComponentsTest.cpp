/*
 * Checks building blocks of the forms by themselves: the layout of button panels, the OK, Cancel
 * and Help strip, the program's version texts, saved window bounds and the wizard's heading.
 * Layouts are compared as exact pixel rectangles, and clicks run inside a real modal loop that an
 * answerer drives. The answerer, the help handler and the version strings are shared by the whole
 * program, so a test that needs them sets its own. The tests of saved bounds share one key in the
 * user's store and delete it before they begin.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMargins>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QTest>

#include "keshgui/ModalSeam.h"
#include "keshgui/WindowBounds.h"
#include "shell/TPersistentFormSize.h"
#include "olva/gui/TWizardForm.h"
#include "olva/gui/TWupApplicationInfo.h"
#include "olva/gui/TWupBtnPanel.h"
#include "olva/gui/TWupfrmButtons.h"
#include "platform/KeyStore.h"

TEST(WupBtnPanel, ChildrenShareTheWidthOrTheHeightAndHiddenOnesLeaveTheView) {
  struct Case {
    TCompAlign Alignment;
    int Border;
    QRect Expected[3];
  };
  // With a border of 3, the 300 pixels less 6 give three steps of 98, so children start at 3, 101
  // and 199. Each is 98 less 6, or 92, wide and 30 less 6, or 24, high. Without a border the
  // thirds are plain: 100 across or 10 down.
  for (const Case& c :
       std::vector<Case>{{alHorizontal, 0, {{0, 0, 100, 30}, {100, 0, 100, 30}, {200, 0, 100, 30}}},
                         {alHorizontal, 3, {{3, 3, 92, 24}, {101, 3, 92, 24}, {199, 3, 92, 24}}},
                         {alVertical, 0, {{0, 0, 300, 10}, {0, 10, 300, 10}, {0, 20, 300, 10}}}}) {
    TWupBtnPanel panel;
    panel.SetChildAlignment(c.Alignment);
    panel.SetBorderWidth(c.Border);
    panel.resize(300, 30);
    QPushButton* buttons[3];
    for (auto*& b : buttons) b = new QPushButton(&panel);
    panel.ArrangeChildren();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(buttons[i]->geometry(), c.Expected[i]) << i;
  }
  // An invisible child makes room and goes below the panel.
  TWupBtnPanel panel;
  panel.resize(300, 30);
  auto* a = new QPushButton(&panel);
  auto* b = new QPushButton(&panel);
  auto* hidden = new QPushButton(&panel);
  // Two visible children share the width, 150 each. The hidden one goes to y 30, the panel's
  // height, just out of view.
  hidden->hide();
  panel.ArrangeChildren();
  EXPECT_EQ(a->geometry(), QRect(0, 0, 150, 30));
  EXPECT_EQ(b->geometry(), QRect(150, 0, 150, 30));
  EXPECT_EQ(hidden->y(), 30);
  hidden->show();
  // Showing the child is enough to arrange the panel again, now in thirds; ArrangeChildren is not
  // called here.
  EXPECT_EQ(hidden->geometry(), QRect(200, 0, 100, 30));
}

TEST(WupfrmButtons, VisibleButtonsSizeThePanelAndHiddenOnesGoAbove) {
  QDialog form;
  auto* buttons = new TWupfrmButtons(&form);
  // Three buttons of 75 with gaps of 4 make 233, and Help, the third, starts at 2 times 79, or
  // 158.
  EXPECT_EQ(buttons->size(), QSize(233, 25));
  EXPECT_EQ(buttons->btnHelp->geometry(), QRect(158, 0, 75, 25));
  EXPECT_TRUE(buttons->btnOK->isDefault());

  buttons->SetVisibleButtons(fbOK);
  EXPECT_EQ(buttons->width(), 75);
  EXPECT_EQ(buttons->btnOK->geometry(), QRect(0, 0, 75, 25));
  // A hidden button is parked one button height above the panel, so it takes no part in the width.
  EXPECT_EQ(buttons->btnCancel->y(), -25);

  buttons->SetVisibleButtons(fbCANCEL | fbHELP);
  buttons->SetEnabledButtons(fbCANCEL);
  // Two buttons and one gap make 154, and Help moves up to 79, the second place. What is visible
  // and what is enabled are separate sets: Help shows but is off.
  EXPECT_EQ(buttons->width(), 154);
  EXPECT_EQ(buttons->btnCancel->x(), 0);
  EXPECT_EQ(buttons->btnHelp->x(), 79);
  EXPECT_FALSE(buttons->btnHelp->isEnabled());

  buttons->SetHints({"Save", "Forget"});
  EXPECT_EQ(buttons->btnCancel->toolTip(), "Forget");
  // Hints are given out in button order, here for OK and Cancel; Help, beyond the end of the list,
  // keeps its own.
  EXPECT_EQ(buttons->btnHelp->toolTip(), "Help");
}

TEST(WupfrmButtons, ClicksEndTheModalLoopOrRunTheirHandlersAndHelpFallsBackToTheContents) {
  std::vector<int> helped;
  SetHelpContextHandler([&](int context) { helped.push_back(context); });
  struct Case {
    // A pointer to member lets one loop body click either button, each time in a fresh form.
    QPushButton* TWupfrmButtons::*Button;
    int Result;
  };
  for (const Case& c : std::vector<Case>{{&TWupfrmButtons::btnOK, QDialog::Accepted},
                                         {&TWupfrmButtons::btnCancel, QDialog::Rejected}}) {
    QDialog form;
    auto* buttons = new TWupfrmButtons(&form);
    // The answerer refers to this pass's form and buttons, so each pass installs a new one before
    // it runs the dialog.
    SetModalAnswerer([&](QDialog&) { (buttons->*c.Button)->click(); });
    EXPECT_EQ(ExecModal(form), c.Result);
  }
  {
    // Escape presses Cancel, whose handler keeps the form open.
    QDialog form;
    auto* buttons = new TWupfrmButtons(&form);
    int cancels = 0;
    // With a handler set, Cancel no longer ends the dialog, so the form is still visible after
    // Escape.
    buttons->OnCancelClick = [&](QObject*) { ++cancels; };
    SetModalAnswerer([&](QDialog& dialog) {
      QTest::keyClick(&dialog, Qt::Key_Escape);
      EXPECT_TRUE(dialog.isVisible());
      // Releasing Ctrl with the Cancel key is the second way to cancel; together with Escape it
      // makes the count of 2.
      QKeyEvent breakKey(QEvent::KeyRelease, Qt::Key_Cancel, Qt::ControlModifier);
      QApplication::sendEvent(&dialog, &breakKey);
      // Help is pressed once before the form has a context, which gives the contents, and once
      // after it got 9.
      buttons->btnHelp->click();
      SetFormHelpContext(&dialog, 9);
      buttons->btnHelp->click();
      // As Cancel only counts here, the loop has to be ended directly. The 5 is neither Accepted
      // nor Rejected, so it can come from this call alone.
      dialog.done(5);
    });
    EXPECT_EQ(ExecModal(form), 5);
    EXPECT_EQ(cancels, 2);
  }
  EXPECT_EQ(helped, (std::vector<int>{HelpContentsContext, 9}));
  // Both handlers hold references to locals of this test and must not outlive it.
  SetModalAnswerer(nullptr);
  SetHelpContextHandler(nullptr);
}

TEST(WupApplicationInfo, ShortVersionTextAndRegistryKey) {
  struct Case {
    const char* FileVersion;
    const char* Short;
  };
  for (const Case& c :
       std::vector<Case>{{"3.2.0.230", "Version 3.2.0"}, {"7", "Version "}, {"", ""}}) {
    SetProgramVersionStrings({{"FileVersion", c.FileVersion}});
    EXPECT_EQ(TWupApplicationInfo().GetShortVersionText(), c.Short) << c.FileVersion;
  }
  SetProgramVersionStrings({{"CompanyName", "Quarvelco"}, {"ProductName", "Olva"}});
  TWupApplicationInfo info;
  EXPECT_EQ(info.ProductName, "Olva");
  EXPECT_EQ(info.Comments, "");
  EXPECT_EQ(info.GetRegistryKey(), "Software\\Quarvelco\\Olva");
  SetProgramVersionStrings({});
  // Without a company name its level is left out of the key, with no empty level in its place.
  EXPECT_EQ(TWupApplicationInfo().GetRegistryKey(), "Software\\Olva");
  EXPECT_LE(TWupApplicationInfo::GetComputerName().size(), 15u);
  EXPECT_FALSE(TWupApplicationInfo::GetUserName().empty());
}

TEST(PersistentFormSize, AMaximisedFormKeepsItsNormalBoundsAndFirstStartKeepsTheDesign) {
  const std::string key = "Software\\Quarvelco\\FormSizeTest";
  plat::TKeyStore::Hive(plat::THive::User).DeleteKey(key);
  // A window not on the screen yet is placed with the frame of the last one framed: one is
  // framed here, so that the frame counted with is known whatever was framed before.
  QWidget framed;
  PlaceWindowFrame(&framed, QRect(30, 40, 200, 100));
  framed.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&framed));
  const QRect inside = framed.geometry();
  const QRect frame = framed.frameGeometry();
  // The frame's width on each side is measured, not assumed, so the last check holds for whatever
  // frame the platform draws, or none.
  const QMargins margins(inside.left() - frame.left(), inside.top() - frame.top(),
                         frame.right() - inside.right(), frame.bottom() - inside.bottom());
  framed.hide();
  TPersistentFormSize size;
  size.RegistryKey = key;
  QWidget form;
  form.setGeometry(50, 60, 400, 300);
  size.RestoreBounds(&form);  // nothing stored yet
  EXPECT_EQ(form.size(), QSize(400, 300));
  // A Width of -1 means that no bounds have been read, and the form then keeps its designed size.
  EXPECT_EQ(size.Width, -1);

  form.setGeometry(10, 20, 500, 350);
  size.SaveBounds(&form);
  form.resize(640, 480);
  form.setWindowState(Qt::WindowMaximized);
  // The form was made 640 by 480 before it was maximised, yet the stored size stays 500 by 350:
  // saving a maximised form updates the state and leaves the bounds saved last.
  size.SaveBounds(&form);
  plat::TKeyStore& user = plat::TKeyStore::Hive(plat::THive::User);
  const std::string section = key + "\\PersistentFormSize";
  EXPECT_EQ(user.ReadInteger(section, "WindowState"), 2);
  EXPECT_EQ(user.ReadInteger(section, "Width"), 500);
  EXPECT_EQ(user.ReadInteger(section, "Height"), 350);

  QWidget next;
  next.resize(100, 100);
  TPersistentFormSize restore;
  restore.RegistryKey = key;
  restore.RestoreBounds(&next);
  EXPECT_TRUE(next.windowState() & Qt::WindowMaximized);
  next.setWindowState(Qt::WindowNoState);
  // The stored rectangle counts as the outer frame for a form not shown yet, so the inside is
  // smaller by the measured margins.
  EXPECT_EQ(next.geometry(), QRect(10, 20, 500, 350).marginsRemoved(margins));
}

// A form restored as it shows (as the phrase builder is) and saved as it closes comes back
// where it was left, however often it opens: the frame around it does not count.
TEST(PersistentFormSize, AFormOpenedAgainComesBackWhereItWasLeft) {
  const std::string key = "Software\\Quarvelco\\FormSizeTest";
  plat::TKeyStore::Hive(plat::THive::User).DeleteKey(key);
  TPersistentFormSize size;
  size.RegistryKey = key;
  {
    QWidget form;
    form.setGeometry(300, 261, 420, 300);
    form.show();
    // The form is saved while it shows, so it has its real frame at that moment.
    size.SaveBounds(&form);
  }
  // Each pass saves what it restored, so an error of one frame's width would add up from opening
  // to opening and show by the third.
  for (int opening = 0; opening < 3; ++opening) {
    QWidget form;
    form.show();
    size.RestoreBounds(&form);
    // The window system may still move or resize the form after the restore; its events are
    // handled before the geometry is compared.
    QApplication::processEvents();
    EXPECT_EQ(form.geometry(), QRect(300, 261, 420, 300)) << opening;
    size.SaveBounds(&form);
  }
}

// Bounds as large as the screen's free area are the window's frame: the window restored with
// them, before it shows or after, lies on the screen frame and all.
TEST(PersistentFormSize, BoundsAsLargeAsTheScreenKeepTheFrameOnIt) {
  const std::string key = "Software\\Quarvelco\\FormSizeTest";
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const bool shownFirst : {false, true}) {
    SCOPED_TRACE(shownFirst);
    plat::TKeyStore::Hive(plat::THive::User).DeleteKey(key);
    TPersistentFormSize size;
    size.RegistryKey = key;
    // The bounds are written straight from the fields, without a window, so they equal the
    // screen's free area exactly.
    size.Left = screen.left();
    size.Top = screen.top();
    size.Width = screen.width();
    size.Height = screen.height();
    size.WriteValues();
    QWidget form;
    if (shownFirst) form.show();
    size.RestoreBounds(&form);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.frameGeometry(), screen);
  }
}

namespace {

// A wizard whose second page looks at its heading as the page's work starts, before any event
// is handled (the transfer works at once, inside its page's entry).
class THeadingWizard : public TWizardForm {
 public:
  THeadingWizard() {
    // The first subtitle is short and the second long, so the heading has to grow at the change of
    // page.
    First = AddPage("First", "First", "One short line.", wbNext);
    Second = AddPage("Second", "Second",
                     "The current Olva project is being transfered to the unit. The progress "
                     "indicators provide feedback on the transfer progress.",
                     wbCancel);
  }
  TWizardPage* First;
  TWizardPage* Second;
  // Checks inside an override that never runs would pass unnoticed, so the test also requires this
  // flag.
  bool Entered = false;

 protected:
  void PageEntered(TWizardPage* page) override {
    if (page != Second) return;
    Entered = true;
    QWidget* heading = SubtitleLabel->parentWidget();
    // The label must already be as high as its wrapped text needs at its present width. This is
    // asked during the page change, when no later layout event can have helped.
    EXPECT_GE(SubtitleLabel->height(), SubtitleLabel->heightForWidth(SubtitleLabel->width()));
    EXPECT_TRUE(heading->rect().contains(SubtitleLabel->geometry()))
        << heading->height() << " " << SubtitleLabel->geometry().bottom();
    // The page's top is mapped to the wizard's coordinates, so that it can be compared with the
    // heading's bottom: the grown heading must not cover the page.
    EXPECT_LE(heading->geometry().bottom(), Second->mapTo(this, QPoint(0, 0)).y());
  }
};

}  // namespace

TEST(WizardForm, APageThatWorksAtOnceShowsItsWholeSubtitleTheFirstTime) {
  THeadingWizard wizard;
  wizard.resize(600, 440);
  wizard.show();
  // The first page's layout is settled here. No events are handled after SetActivePage, so the
  // second page's heading has to be right by then.
  QApplication::processEvents();
  wizard.SetActivePage(wizard.Second);
  EXPECT_TRUE(wizard.Entered);
}
