/*
 * Drives dialog directors through their whole life over an edited object: Execute creates the
 * form, clicks on its buttons come back to the director, and destroying the director releases the
 * form. For a modal run the answerer must be set before Execute, because it plays the user while
 * the form is open. The answerer and the form factory are global, so the fixture puts both back
 * after each test. Further tests cover the commit of nested controls, toolbar positions kept in
 * the user's key store, and toolbars that hide and show with their form.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>

#include "ShellFixtures.h"
#include "keshgui/ModalSeam.h"
#include "platform/KeyStore.h"
#include "shell/Kel_IKelAwareControl.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TKel.h"

namespace {

class DialogDirectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Ws = MakeOwned<TKeshMemoryWorkSpace>();
    Thing = MakeOwned<TEditedThing>(Ws.get());
  }
  // The directors are locals of the test body and are gone by now, so the flush deletes the forms
  // they released before the next test begins. The answerer and MakeForm may hold references to
  // such locals, so neither may outlive the test.
  void TearDown() override {
    SetModalAnswerer(nullptr);
    TTestDirector::MakeForm = MakeOkCancelForm;
    FlushDeferredDeletes();
  }
  // A director of the class for the thing, with a count of its finished calls.
  template <class D = TTestDirector>
  TOwned<D> Make(uint8_t mode = dmModal) {
    auto director = MakeOwned<D>();
    director->DisplayMode = mode;
    director->EditedObject = Thing.get();
    // Capturing the fixture is sound because it outlives the directors made in a test body.
    // Directors of one test share the counter.
    director->OnFinished = [this](TDialogDirector*) { ++FinishedCalls; };
    return director;
  }
  TOwned<TKeshMemoryWorkSpace> Ws;
  TOwned<TEditedThing> Thing;
  int FinishedCalls = 0;
};

// The name must be that of a push button somewhere below the dialog, as the result is used
// unchecked. The click runs the connected handlers before it returns.
void Click(QDialog& dialog, const char* name) { dialog.findChild<QPushButton*>(name)->click(); }

TEST_F(DialogDirectorTest, ModalAnswersWhetherTheFormClosedWithOk) {
  struct Case {
    const char* Button;
    bool Result;
    int Finished;  // Cancel tells its own Finished before the modal road's
  };
  const Case cases[] = {{"btnOk", true, 1}, {"btnCancel", false, 2}};
  for (const Case& c : cases) {
    // Without the reset the Cancel case would read 1 + 2 = 3.
    FinishedCalls = 0;
    auto director = Make();
    SetModalAnswerer([&](QDialog& dialog) { Click(dialog, c.Button); });
    EXPECT_EQ(director->Execute(), c.Result) << c.Button;
    EXPECT_EQ(FinishedCalls, c.Finished) << c.Button;
    EXPECT_TRUE(director->IsFinished);
    EXPECT_FALSE(director->Form->isVisible());
  }
}

TEST_F(DialogDirectorTest, OkWithAnInvalidObjectLeavesTheFormOpen) {
  auto director = Make();
  Thing->Valid = false;
  bool openAfterOk = false;
  // Both clicks happen in one answerer call: the first is refused by Validate and leaves the form
  // visible, the second finds the object valid and ends the modal run with true.
  SetModalAnswerer([&](QDialog& dialog) {
    Click(dialog, "btnOk");
    openAfterOk = dialog.isVisible();
    Thing->Valid = true;
    Click(dialog, "btnOk");
  });
  EXPECT_TRUE(director->Execute());
  EXPECT_TRUE(openAfterOk);
}

TEST_F(DialogDirectorTest, ABorderlessFormShownModallyGetsABorderAndGrows) {
  struct Case {
    bool Frameless;
    QSize Shown;
  };
  // The frameless form of 200 x 100 must be shown 5 wider and 20 higher, as 205 x 120; the
  // bordered one keeps its size.
  const Case cases[] = {{true, {205, 120}}, {false, {200, 100}}};
  for (const Case& c : cases) {
    TTestDirector::MakeForm = [&] {
      QDialog* form = MakeOkCancelForm();
      if (c.Frameless) form->setWindowFlags(Qt::FramelessWindowHint);
      form->setMinimumSize(0, 0);
      form->resize(200, 100);
      return form;
    };
    auto director = Make();
    QSize shown;
    // Starts as true so that the check below fails if the answerer never ran.
    bool frameless = true;
    SetModalAnswerer([&](QDialog& dialog) {
      shown = dialog.size();
      frameless = dialog.windowFlags() & Qt::FramelessWindowHint;
      Click(dialog, "btnOk");
    });
    EXPECT_TRUE(director->Execute());
    EXPECT_EQ(shown, c.Shown) << c.Frameless;
    EXPECT_FALSE(frameless);
  }
}

TEST_F(DialogDirectorTest, ModelessShowsAtOnceAndOtherModesOnlyBuild) {
  auto modeless = Make(dmModeless);
  EXPECT_TRUE(modeless->Execute());
  EXPECT_TRUE(modeless->Form->isVisible());
  EXPECT_FALSE(modeless->IsFinished);
  EXPECT_EQ(FinishedCalls, 0);

  // Mode 2 stands for the modes that are neither modal nor modeless: Execute answers false
  // although the form has been made.
  auto placed = Make(2);
  EXPECT_FALSE(placed->Execute());
  ASSERT_NE(placed->Form, nullptr);
  EXPECT_FALSE(placed->Form->isVisible());

  // Cancel of a modeless form: finished once, form closed.
  Click(*modeless->Form, "btnCancel");
  EXPECT_TRUE(modeless->IsFinished);
  EXPECT_FALSE(modeless->Form->isVisible());
  EXPECT_EQ(modeless->Form->result(), mrCancel);
  // Both directors count here, so 1 also shows that the placed one reported nothing.
  EXPECT_EQ(FinishedCalls, 1);
}

// The binding goes by object name and not by caption: this button reads "Cancel" but is called
// btnClose, so its click must leave the director unfinished.
TEST_F(DialogDirectorTest, OnlyAButtonNamedBtnCancelIsBoundToCancel) {
  TTestDirector::MakeForm = [] {
    auto* form = new QDialog;
    auto* close = new QPushButton("Cancel", form);
    close->setObjectName("btnClose");
    return form;
  };
  auto director = Make(dmModeless);
  director->Execute();
  Click(*director->Form, "btnClose");
  EXPECT_FALSE(director->IsFinished);
}

TEST_F(DialogDirectorTest, ActivationOfTheFormReachesTheDirector) {
  auto director = Make(dmModeless);
  director->Execute();
  // Showing the form may already have activated it, so the test compares with the count after
  // Execute instead of with zero.
  const int before = director->Activations;
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(director->Form, &activate);
  EXPECT_EQ(director->Activations, before + 1);
}

TEST_F(DialogDirectorTest, DestroyReleasesTheFormLaterAndCutsItsConnections) {
  auto director = Make(dmModeless);
  director->Execute();
  // A QPointer becomes null when its object is destroyed, which tells a form still awaiting
  // deletion from one that is gone.
  QPointer<QDialog> form = director->Form;
  director.reset();
  ASSERT_NE(form, nullptr);
  // The form is still there, but its buttons reach no director.
  Click(*form, "btnCancel");
  EXPECT_EQ(FinishedCalls, 0);
  FlushDeferredDeletes();
  EXPECT_EQ(form, nullptr);
}

// A line edit that writes back into a shared journal; "fail" refuses.
class TJournalEdit : public QLineEdit, public IKelAwareControl {
 public:
  // The journal is held by reference and must outlive the edit.
  TJournalEdit(QWidget* parent, std::vector<std::string>& journal, bool bound = true)
      : QLineEdit(parent), Journal(journal), Bound(bound) {}
  bool IsBound() const override { return Bound; }
  void UpdateKeshAttribute() override {
    // A refusal throws before the push, so a refused text never gets into the journal.
    if (text() == "fail") throw Exception("refused");
    Journal.push_back(text().toStdString());
  }

 private:
  std::vector<std::string>& Journal;
  bool Bound;
};

TEST_F(DialogDirectorTest, CommitControlsWritesBoundControlsThroughBoxesPanelsAndPages) {
  // Declared before the form, so that it is destroyed after the edits that refer to it.
  std::vector<std::string> journal;
  QDialog form;
  auto edit = [&](QWidget* parent, const char* text, bool bound = true) {
    auto* e = new TJournalEdit(parent, journal, bound);
    e->setText(text);
    return e;
  };
  edit(&form, "first");
  auto* box = new QGroupBox(&form);
  edit(box, "in box");
  edit(box, "unbound", false);
  auto* panel = new QFrame(&form);
  auto* inner = new QWidget(panel);
  edit(inner, "in panel");
  auto* pages = new QTabWidget(&form);
  auto* page1 = new QWidget;
  auto* page2 = new QWidget;
  pages->addTab(page1, "One");
  pages->addTab(page2, "Two");
  // Made before the edit of page one but expected after it: the commit follows the order of the
  // pages, not that in which the edits were made.
  edit(page2, "page two");
  edit(page1, "page one");
  // The commit does not reach into a scroll area: this edit is bound, yet its text is missing from
  // the expected journal.
  auto* scroll = new QScrollArea(&form);
  auto* scrolled = new QWidget;
  edit(scrolled, "in scroll area");
  scroll->setWidget(scrolled);
  edit(&form, "last");

  // Never executed: CommitControls works on the form it is handed, not on one the director made.
  auto director = Make();
  director->CommitControls(&form);
  EXPECT_EQ(journal, (std::vector<std::string>{"first", "in box", "in panel", "page one",
                                               "page two", "last"}));

  journal.clear();
  // Comes after "in box" in the same box, so the commit stops there. What was written earlier
  // stays, and the panel, the pages and "last" are not reached.
  edit(box, "fail");
  EXPECT_THROW(director->CommitControls(&form), Exception);
  EXPECT_EQ(journal, (std::vector<std::string>{"first", "in box"}));
}

// A form with a dock host and two toolbars.
QDialog* MakeToolbarForm() {
  QDialog* form = MakeOkCancelForm();
  auto* host = new QMainWindow(form);
  // The host's name is also the name of the value stored under the class's key.
  host->setObjectName("dckMain");
  for (const char* name : {"tbFile", "tbEdit"}) {
    auto* bar = new QToolBar(host);
    bar->setObjectName(name);
    bar->addAction(name);
    host->addToolBar(Qt::TopToolBarArea, bar);
  }
  form->layout()->addWidget(host);
  return form;
}

// Needs a director that has been executed, since Form is made there.
Qt::ToolBarArea AreaOf(TDialogDirector& director, const char* bar) {
  auto* host = director.Form->findChild<QMainWindow*>("dckMain");
  return host->toolBarArea(host->findChild<QToolBar*>(bar));
}

void MoveBar(TDialogDirector& director, const char* bar, Qt::ToolBarArea area) {
  auto* host = director.Form->findChild<QMainWindow*>("dckMain");
  // For a bar the window already holds, addToolBar moves it instead of adding it twice.
  host->addToolBar(area, host->findChild<QToolBar*>(bar));
}

TEST_F(DialogDirectorTest, ToolbarPositionsAreKeptPerClassAndTheLastDestroyedWins) {
  TTestDirector::MakeForm = MakeToolbarForm;
  const std::string key = std::string(DefaultRegistryBase) + "TOtherTestDirector";
  // Removes positions left by an earlier run, which would otherwise upset the first check for the
  // top area.
  plat::TKeyStore::Hive(plat::THive::User).DeleteKey(key);
  auto a = Make<TOtherTestDirector>(dmModeless);
  auto b = Make<TOtherTestDirector>(dmModeless);
  a->Execute();
  b->Execute();
  EXPECT_EQ(a->ToolbarKey(), key);
  EXPECT_EQ(AreaOf(*a, "tbEdit"), Qt::TopToolBarArea);
  MoveBar(*a, "tbEdit", Qt::BottomToolBarArea);
  MoveBar(*b, "tbEdit", Qt::LeftToolBarArea);
  // The order decides the result: a stores the bottom area, then b overwrites it with the left
  // one, which c must find.
  a.reset();
  b.reset();
  EXPECT_TRUE(plat::TKeyStore::Hive(plat::THive::User).ValueExists(key, "dckMain"));

  // Mode 2 is enough here, as stored positions are applied without the form being shown.
  auto c = Make<TOtherTestDirector>(2);
  c->Execute();
  EXPECT_EQ(AreaOf(*c, "tbEdit"), Qt::LeftToolBarArea);
  EXPECT_EQ(AreaOf(*c, "tbFile"), Qt::TopToolBarArea);

  // Another class has a key of its own.
  auto d = Make(2);
  d->Execute();
  EXPECT_EQ(AreaOf(*d, "tbEdit"), Qt::TopToolBarArea);
}

TEST_F(DialogDirectorTest, HideAndShowFormTakeTheToolbarsAlong) {
  TTestDirector::MakeForm = [] {
    QDialog* form = MakeToolbarForm();
    auto* floating = new QToolBar(form);
    floating->setObjectName("tbFloating");
    // As a tool window the bar is not shown or hidden merely as a child of the form, so the
    // director has to take it along.
    floating->setWindowFlags(Qt::Tool);
    return form;
  };
  auto director = Make(dmModeless);
  director->Execute();
  auto* floating = director->Form->findChild<QToolBar*>("tbFloating");
  // Changing window flags hides a widget, and showing the form does not show its child windows, so
  // the bar is shown by hand.
  floating->show();
  director->HideForm();
  EXPECT_FALSE(director->Form->isVisible());
  EXPECT_FALSE(floating->isVisible());
  director->ShowForm();
  EXPECT_TRUE(director->Form->isVisible());
  EXPECT_TRUE(floating->isVisible());
}

}  // namespace
