#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <vector>

#include "ShellFixtures.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/ModalSeam.h"
#include "kel_common/Kel_Dialogs.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "shell/Kel_Screen.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TKel.h"
#include "shell/Kel_TfrmBarcode.h"
#include "shell/Kel_TfrmDelay.h"
#include "shell/Kel_TfrmProgressBar.h"
#include "support/PostedInput.h"

// Catches the web pages the shell opens, instead of the desktop's browser.
class TUrlCatcher : public QObject {
  Q_OBJECT
 public:
  TUrlCatcher() {
    QDesktopServices::setUrlHandler("https", this, "Open");
    QDesktopServices::setUrlHandler("http", this, "Open");
  }
  ~TUrlCatcher() override {
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
  }
  std::vector<QUrl> Urls;

 public slots:
  void Open(const QUrl& url) { Urls.push_back(url); }
};

namespace {

TApplicationManager* Manager() { return Kel()->Manager; }

class ApplicationManagerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetModalAnswerer(nullptr);
    SetXmlReaderProbe(nullptr);
    Manager()->HideWaitForm();
    Manager()->HideProgress();
    while (Manager()->OpenDirectorCount() > 0) {
      Manager()->OpenDirectors.back()->SetFinished(true);
      Manager()->DirectorFinished(nullptr);
    }
    while (Manager()->WaitCount > 0) Manager()->EndWait();
    Manager()->Aborted = false;
    Manager()->CheckParser = false;
    TTestDirector::MakeForm = MakeOkCancelForm;
    TTestDirector::FailOpen = false;
    FlushDeferredDeletes();
  }
};

TEST(ApplicationObject, IsOneWithARunIdentifierWithoutBraces) {
  ASSERT_NE(Kel(), nullptr);
  EXPECT_EQ(Kel()->RunID.size(), 36u);
  EXPECT_EQ(Kel()->RunID.find_first_of("{}"), std::string::npos);
  try {
    New<TKel>();
    FAIL() << "a second application object was made";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Cannot create a second instance of TKel");
  }
  EXPECT_NE(Kel()->Manager, nullptr);
}

TEST_F(ApplicationManagerTest, WaitCounterNestsAndNeverGoesBelowZero) {
  Manager()->BeginWait();
  Manager()->BeginWait();
  Manager()->EndWait();
  EXPECT_EQ(Manager()->WaitCount, 1);
  EXPECT_EQ(ScreenCursor(), crHourGlass);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  Manager()->EndWait();
  Manager()->EndWait();
  EXPECT_EQ(Manager()->WaitCount, 0);
  EXPECT_EQ(ScreenCursor(), crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  Manager()->BeginWait();
  EXPECT_EQ(Manager()->WaitCount, 1);
}

TEST_F(ApplicationManagerTest, ProgressFormClampsItsPositionAndIsMadeOnce) {
  const std::pair<int, int> cases[] = {{150, 100}, {-5, 0}, {42, 42}, {0, 0}, {100, 100}};
  Manager()->ShowProgress("Transferring", 10);
  TfrmProgressBar* form = Manager()->ProgressForm;
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowTitle(), "One moment...");
  for (auto [percent, shown] : cases) {
    Manager()->ShowProgress("Step " + std::to_string(percent), percent);
    EXPECT_EQ(Manager()->ProgressForm, form);
    EXPECT_EQ(form->ProgressBar->value(), shown) << percent;
    EXPECT_EQ(form->lblDelay->text().toStdString(), "Step " + std::to_string(percent));
  }
  Manager()->PumpProgress();
  Manager()->HideProgress();
  EXPECT_EQ(Manager()->ProgressForm, nullptr);
  Manager()->HideProgress();
  Manager()->PumpProgress();
}

TEST_F(ApplicationManagerTest, WaitFormKeepsItsAnimationHiddenOnceHidden) {
  Manager()->ShowWaitForm("Scanning", false);
  TfrmDelay* form = Manager()->WaitForm;
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(form->Animate1->isVisible());
  Manager()->ShowWaitForm("Retrieving unit 1 of 4", true);
  EXPECT_EQ(Manager()->WaitForm, form);
  EXPECT_FALSE(form->Animate1->isVisible());
  EXPECT_EQ(form->lblDelay->text(), "Retrieving unit 1 of 4");
  Manager()->HideWaitForm();
  EXPECT_EQ(Manager()->WaitForm, nullptr);
  // A new form shows its animation again.
  Manager()->ShowWaitForm("Again");
  EXPECT_TRUE(Manager()->WaitForm->Animate1->isVisible());
}

TEST_F(ApplicationManagerTest, EscapeInTheWaitFormIsReportedUntilReset) {
  EXPECT_TRUE(Manager()->WaitFormCancelled());
  Manager()->ShowWaitForm("Scanning");
  EXPECT_FALSE(Manager()->WaitFormCancelled());
  QTest::keyClick(Manager()->WaitForm, Qt::Key_Escape);
  EXPECT_TRUE(Manager()->WaitForm->isVisible());
  EXPECT_TRUE(Manager()->WaitFormCancelled());
  EXPECT_TRUE(Manager()->WaitFormCancelled());
  Manager()->ResetWaitCancel();
  EXPECT_FALSE(Manager()->WaitFormCancelled());
}

// Every road by which work in the GUI thread pumps its events while it waits: a gateway
// command's wait, a busy loop's, the wait form's own, the wait form asked whether it was
// cancelled, and a gateway command's wait inside a run that named its own form.
struct TWorkRoad {
  const char* Name;
  std::function<void()> Pump;
  bool FormTakesInput;
};

std::vector<TWorkRoad> WorkRoads() {
  return {{"a gateway command waits", [] { plat::ProcessMessagesWhileWaiting(); }, false},
          {"a busy loop pumps", [] { ProcessApplicationMessages(); }, false},
          {"the wait form pumps", [] { PumpFormMessages(Manager()->WaitForm); }, true},
          {"the wait form is asked whether it was cancelled",
           [] {
             // The answer is the flag as it stood before this pump took the form's keys.
             EXPECT_FALSE(Manager()->WaitFormCancelled());
           },
           true},
          {"a gateway command waits in a run of the form",
           [] {
             TWorkForm run(Manager()->WaitForm);
             plat::ProcessMessagesWhileWaiting();
           },
           true}};
}

// A click, a key, the close box of another window, the tick of its timer or a refresh posted
// for it while work pumps starts nothing inside the work, whatever it waits on: the timer
// skips its tick and the refresh runs once the work has ended. The work's own form alone
// takes its keys.
TEST_F(ApplicationManagerTest, InputForAnotherWindowStartsNothingWhileWorkPumps) {
  for (const TWorkRoad& road : WorkRoads()) {
    SCOPED_TRACE(road.Name);
    QWidget other;
    auto* button = new QPushButton("Scan", &other);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    int ticks = 0;
    QTimer timer(&other);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    int refreshes = 0;
    other.show();
    Manager()->ShowWaitForm("Scanning");
    timer.start(0);
    PostKey(Manager()->WaitForm, Qt::Key_Escape);
    PostClick(button);
    PostKey(button, Qt::Key_Space);
    // As the window system hands on a click on the close box: to the window, not the widget.
    QCoreApplication::postEvent(other.windowHandle(), new QCloseEvent);
    AfterWork(&other, [&] { ++refreshes; });
    road.Pump();
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(other.isVisible());
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(Manager()->WaitForm->Cancelled, road.FormTakesInput);
    Manager()->HideWaitForm();
    timer.stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 1);
  }
}

// A question that work asks in the middle (a failure told from a timer while it waits) takes
// the installer's answer: the refusal of input is the work's, never the box's.
TEST_F(ApplicationManagerTest, AQuestionAskedInsideWorkTakesItsAnswer) {
  SetModalAnswerer([](QDialog& dialog) {
    auto& box = static_cast<QMessageBox&>(dialog);
    QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
  });
  for (const TWorkRoad& road : WorkRoads()) {
    SCOPED_TRACE(road.Name);
    Manager()->ShowWaitForm("Scanning");
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    QTimer::singleShot(0, [&] {
      QMessageBox box(QMessageBox::Question, "Scan", "Stop the scan?",
                      QMessageBox::Yes | QMessageBox::No);
      ExecModal(box);
      answer = box.standardButton(box.clickedButton());
    });
    road.Pump();
    EXPECT_EQ(answer, QMessageBox::No);
    Manager()->HideWaitForm();
  }
}

// A run that named its form is work from its start to its end: a refresh put off in one of its
// waits does not run inside a question the run asks between its waits (a run stopped, told
// before the run has ended), and runs once the run is over.
TEST_F(ApplicationManagerTest, ACallPutOffInARunWaitsForTheRunsEndThroughItsQuestions) {
  QWidget runForm;
  QWidget other;
  int refreshes = 0;
  int refreshesWhenAsked = -1;
  SetModalAnswerer([&](QDialog& dialog) {
    QCoreApplication::processEvents();
    refreshesWhenAsked = refreshes;
    dialog.done(0);
  });
  {
    TWorkForm run(&runForm);
    AfterWork(&other, [&] { ++refreshes; });
    plat::ProcessMessagesWhileWaiting();
    QMessageBox box(QMessageBox::Warning, "Transfer", "Unit Transfer Aborted", QMessageBox::Ok);
    ExecModal(box);
    EXPECT_EQ(refreshes, 0);
  }
  EXPECT_EQ(refreshesWhenAsked, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(refreshes, 1);
}

// A question is the middle of the action that asked it, whether that action waits on the
// gateway, runs between its waits or neither: the tick of another window's timer and a refresh
// put off for it wait for the answer. The question's own timer ticks and a step put off for
// its own dialog (a choice made in it) runs in its loop. A timer of no window (the model's, which
// saves a level a moment after a dialog's button set it) ticks in a question the installer
// opened, and waits for the answer to one that work or a run asked.
TEST_F(ApplicationManagerTest, NothingOfAnotherWindowStartsWhileAQuestionIsOpen) {
  const auto askBox = [] {
    QMessageBox box(QMessageBox::Question, "Scan", "Stop the scan?",
                    QMessageBox::Yes | QMessageBox::No);
    ExecModal(box);
  };
  const struct {
    const char* Name;
    std::function<void(const std::function<void()>&)> Ask;
    bool ModelTicksInside;
  } roads[] = {
      {"asked outside any work", [](const std::function<void()>& ask) { ask(); }, true},
      {"asked while a gateway command waits",
       [](const std::function<void()>& ask) {
         QTimer::singleShot(0, ask);
         plat::ProcessMessagesWhileWaiting();
       },
       false},
      {"asked by a run between its waits",
       [](const std::function<void()>& ask) {
         QWidget runForm;
         TWorkForm run(&runForm);
         ask();
       },
       false},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Name);
    QWidget other;
    other.show();
    QTimer timer(&other);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    int refreshes = 0;
    int ticksWhenAnswered = -1;
    int refreshesWhenAnswered = -1;
    int ownTicks = 0;
    int ownSteps = 0;
    QTimer model;
    model.setSingleShot(true);
    int modelTicks = 0;
    int modelTicksWhenAnswered = -1;
    QObject::connect(&model, &QTimer::timeout, [&] { ++modelTicks; });
    SetModalAnswerer([&](QDialog& dialog) {
      QTimer own(&dialog);
      QObject::connect(&own, &QTimer::timeout, [&] { ++ownTicks; });
      own.start(0);
      AfterWork(&dialog, [&] { ++ownSteps; });
      model.start(0);
      for (int events = 0; events < 1000 && (ownTicks == 0 || ownSteps == 0 ||
                                             (road.ModelTicksInside && modelTicks == 0));
           ++events)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      ticksWhenAnswered = ticks;
      refreshesWhenAnswered = refreshes;
      modelTicksWhenAnswered = modelTicks;
      dialog.done(0);
    });
    timer.start(0);
    AfterWork(&other, [&] { ++refreshes; });
    road.Ask(askBox);
    EXPECT_GT(ownTicks, 0);
    EXPECT_EQ(ownSteps, 1);
    EXPECT_EQ(ticksWhenAnswered, 0);
    EXPECT_EQ(refreshesWhenAnswered, 0);
    EXPECT_EQ(modelTicksWhenAnswered, road.ModelTicksInside ? 1 : 0);
    while (refreshes == 0 || ticks == 0 || modelTicks == 0)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(modelTicks, 1);
  }
}

// Counts the events of one type that an object receives.
class TEventCounter : public QObject {
 public:
  TEventCounter(QObject* watched, QEvent::Type type, int& count) : Type(type), Count(count) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == Type) ++Count;
    return false;
  }

 private:
  QEvent::Type Type;
  int& Count;
};

// A box or the wait form that goes holding the activation hands it back to the window that
// had it before, as a window manager does, so that the installer's keys and the window's
// shortcuts reach it again without a click; so does a box that goes before the window system
// has made it active. Windows that go one after another hand it to the window the installer was
// in last that still stands. A window the installer brought up meanwhile keeps the activation.
TEST_F(ApplicationManagerTest, AWindowThatGoesGivesTheActivationBackToTheOneBeforeIt) {
  QWidget window;
  QWidget other;
  for (QWidget* shown : {&window, &other}) {
    shown->resize(200, 100);
    shown->show();
  }
  auto isActive = [](QWidget* widget) { return QApplication::activeWindow() == widget; };
  auto untilActive = [&](QWidget* widget) {
    return QTest::qWaitFor([&] { return isActive(widget); });
  };
  auto answerOnceActive = [&](QDialog& dialog) {
    ASSERT_TRUE(untilActive(&dialog));
    dialog.accept();
  };
  auto box = [&] {
    QMessageBox asked(QMessageBox::Information, "Scan", "Scan complete", QMessageBox::Ok, &window);
    ExecModal(asked);
  };
  int activations = 0;
  TEventCounter counted(&window, QEvent::WindowActivate, activations);
  struct TRoad {
    const char* Name;
    std::function<void()> Acts;
    QWidget* Active;  // once every activation asked for has come
  };
  const TRoad roads[] = {
      {"a box answered once it is active",
       [&] {
         SetModalAnswerer(answerOnceActive);
         box();
       },
       &window},
      {"a box answered before the window system made it active",
       [&] {
         SetModalAnswerer([](QDialog& dialog) { dialog.accept(); });
         box();
       },
       &window},
      {"a box right after another",
       [&] {
         SetModalAnswerer(answerOnceActive);
         box();
         box();
       },
       &window},
      {"the wait form",
       [&] {
         Manager()->ShowWaitForm("Scanning");
         ASSERT_TRUE(untilActive(Manager()->WaitForm));
         Manager()->HideWaitForm();
       },
       &window},
      {"two windows over it, closed in the order they came",
       [&] {
         QWidget first;
         QWidget second;
         for (QWidget* shown : {&first, &second}) {
           shown->show();
           shown->activateWindow();
           ASSERT_TRUE(untilActive(shown));
         }
         first.close();
         second.close();
       },
       &window},
      {"the window the installer went back to, closed, then the other",
       [&] {
         QWidget first;
         QWidget second;
         for (QWidget* entered : {&first, &second, &first}) {
           entered->show();
           entered->activateWindow();
           ASSERT_TRUE(untilActive(entered));
         }
         first.close();
         ASSERT_TRUE(untilActive(&second));
         second.close();
       },
       &window},
      {"the wait form, while the installer brings another window up",
       [&] {
         Manager()->ShowWaitForm("Scanning");
         ASSERT_TRUE(untilActive(Manager()->WaitForm));
         other.activateWindow();
         ASSERT_TRUE(untilActive(&other));
         Manager()->HideWaitForm();
       },
       &other},
  };
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    window.activateWindow();
    ASSERT_TRUE(untilActive(&window));
    activations = 0;
    road.Acts();
    EXPECT_TRUE(untilActive(road.Active));
    if (road.Active == &window) continue;
    // The window system delivers activations in the order they were asked for: one handed to
    // the window wrongly has come by the time a later one has.
    QWidget last;
    last.show();
    last.activateWindow();
    ASSERT_TRUE(untilActive(&last));
    EXPECT_EQ(activations, 0);
  }
}

TEST_F(ApplicationManagerTest, WaitFormGoesWithItsOwner) {
  auto* owner = new QWidget;
  Manager()->ShowWaitForm("Scanning", true, owner);
  EXPECT_EQ(Manager()->WaitForm->parentWidget(), owner);
  delete owner;
  EXPECT_EQ(Manager()->WaitForm, nullptr);
  EXPECT_TRUE(Manager()->WaitFormCancelled());
  Manager()->HideWaitForm();
}

// Scans with a fake clock; the action runs inside the dialog, with the form and the clock.
std::string Scan(const std::function<void(TfrmBarcode&, plat::TFakeClock&)>& act) {
  plat::TFakeClock clock(1000);
  plat::TScopedClock scoped(clock);
  SetModalAnswerer([&](QDialog& dialog) {
    auto& form = static_cast<TfrmBarcode&>(dialog);
    EXPECT_EQ(form.windowTitle(), "Barcode Scan");
    act(form, clock);
  });
  return Manager()->ScanBarcode();
}

TEST_F(ApplicationManagerTest, BarcodeScanEndsWhenTheKeysStop) {
  bool openAt75 = false;
  const std::string code = Scan([&](TfrmBarcode& form, plat::TFakeClock& clock) {
    for (char c : std::string("12345")) {
      QTest::keyClick(form.Edit1, c);
      clock.Advance(10);
    }
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    clock.Advance(65);  // 75 ms after the last digit
    form.Timer1Timer();
    openAt75 = form.isVisible();
    clock.Advance(1);
    form.Timer1Timer();
  });
  EXPECT_TRUE(openAt75);
  EXPECT_EQ(code, "12345");
}

TEST_F(ApplicationManagerTest, BarcodeScanYieldsNothingForEnterOrEscape) {
  EXPECT_EQ(Scan([](TfrmBarcode& form, plat::TFakeClock& clock) {
              QTest::keyClick(form.Edit1, Qt::Key_Return);
              clock.Advance(500);
              form.Timer1Timer();
              EXPECT_TRUE(form.isVisible());
            }),
            "");
  EXPECT_EQ(Scan([](TfrmBarcode& form, plat::TFakeClock&) {
              QTest::keyClick(form.Edit1, '7');
              QTest::keyClick(form.Edit1, Qt::Key_Escape);
            }),
            "");
  EXPECT_EQ(Scan([](TfrmBarcode& form, plat::TFakeClock&) {
              QTest::keyClick(form.Edit1, '7');
              form.btnCancel->click();
            }),
            "");
}

TEST_F(ApplicationManagerTest, OpenDirectorOpensOneEditorPerObject) {
  auto ws = MakeOwned<TKeshMemoryWorkSpace>();
  auto a = MakeOwned<TEditedThing>(ws.get());
  auto b = MakeOwned<TEditedThing>(ws.get());
  Manager()->OpenDirector(a.get(), TTestDirector::StaticClass());
  ASSERT_EQ(Manager()->OpenDirectorCount(), 1);
  TDialogDirector* first = Manager()->OpenDirectors[0];
  EXPECT_EQ(first->DisplayMode, dmModeless);
  EXPECT_TRUE(first->Form->isVisible());
  Manager()->OpenDirector(a.get(), TTestDirector::StaticClass());
  EXPECT_EQ(Manager()->OpenDirectorCount(), 1);
  EXPECT_EQ(TTestDirector::Live, 1);

  Manager()->OpenDirector(b.get(), TTestDirector::StaticClass());
  EXPECT_EQ(Manager()->OpenDirectorCount(), 2);
  EXPECT_TRUE(Manager()->IsObjectEdited(a.get()));
  EXPECT_EQ(Manager()->FindDirector(a.get()), first);
  EXPECT_EQ(Manager()->FindDirector(b.get()), Manager()->OpenDirectors[1]);

  // Cancel in the editor of a frees it and takes it off the list.
  first->Form->findChild<QPushButton*>("btnCancel")->click();
  EXPECT_EQ(Manager()->OpenDirectorCount(), 1);
  EXPECT_FALSE(Manager()->IsObjectEdited(a.get()));
  EXPECT_EQ(Manager()->FindDirector(a.get()), nullptr);
  EXPECT_EQ(TTestDirector::Live, 1);
}

TEST_F(ApplicationManagerTest, ADirectorThatFailsToOpenIsFreedAndItsErrorPasses) {
  auto ws = MakeOwned<TKeshMemoryWorkSpace>();
  auto a = MakeOwned<TEditedThing>(ws.get());
  TTestDirector::FailOpen = true;
  EXPECT_THROW(Manager()->OpenDirector(a.get(), TTestDirector::StaticClass()), EDirectorFailed);
  EXPECT_EQ(Manager()->OpenDirectorCount(), 0);
  EXPECT_EQ(TTestDirector::Live, 0);
  TTestDirector::FailOpen = false;
  Manager()->OpenDirector(a.get(), TTestDirector::StaticClass());
  EXPECT_EQ(Manager()->OpenDirectorCount(), 1);
}

TEST_F(ApplicationManagerTest, CheckOpenDirectorsFreesEditorsWhoseFormIsHiddenOrGone) {
  auto ws = MakeOwned<TKeshMemoryWorkSpace>();
  auto a = MakeOwned<TEditedThing>(ws.get());
  auto b = MakeOwned<TEditedThing>(ws.get());
  auto c = MakeOwned<TEditedThing>(ws.get());
  EXPECT_FALSE(Manager()->CheckOpenDirectors());
  for (TEditedThing* t : {a.get(), b.get(), c.get()})
    Manager()->OpenDirector(t, TTestDirector::StaticClass());
  EXPECT_TRUE(Manager()->CheckOpenDirectors());
  EXPECT_EQ(Manager()->OpenDirectorCount(), 3);

  Manager()->OpenDirectors[0]->Form->hide();
  delete Manager()->OpenDirectors[1]->Form.data();
  EXPECT_TRUE(Manager()->CheckOpenDirectors());
  ASSERT_EQ(Manager()->OpenDirectorCount(), 1);
  EXPECT_EQ(Manager()->FindDirector(c.get()), Manager()->OpenDirectors[0]);
  EXPECT_EQ(TTestDirector::Live, 1);

  Manager()->OpenDirectors[0]->Form->hide();
  EXPECT_FALSE(Manager()->CheckOpenDirectors());
  EXPECT_EQ(Manager()->OpenDirectorCount(), 0);
}

TEST_F(ApplicationManagerTest, XmlReaderCheck) {
  bool abort = true;
  EXPECT_TRUE(Manager()->CheckXmlParser(abort, true));
  EXPECT_FALSE(abort);

  SetXmlReaderProbe([] { return false; });
  EXPECT_FALSE(Manager()->CheckXmlParser(abort, false));
  EXPECT_FALSE(abort);

  TUrlCatcher urls;
  struct Case {
    const char* Button;
    bool Abort;
    int Urls;
  };
  const Case cases[] = {{"btn1", false, 0}, {"btn2", true, 1}, {"btn3", true, 0}};
  for (const Case& c : cases) {
    urls.Urls.clear();
    QString shownText;
    SetModalAnswerer([&](QDialog& dialog) {
      shownText = dialog.findChild<QLabel*>("lblMessage")->text();
      EXPECT_EQ(dialog.findChild<QPushButton*>("btn2")->text(), "Install MS XML");
      dialog.findChild<QPushButton*>(c.Button)->click();
    });
    EXPECT_FALSE(Manager()->CheckXmlParser(abort, true));
    EXPECT_EQ(abort, c.Abort) << c.Button;
    ASSERT_EQ(urls.Urls.size(), static_cast<size_t>(c.Urls)) << c.Button;
    if (c.Urls) {
      EXPECT_EQ(urls.Urls[0].toString().toStdString(), XmlParserWebPage);
    }
    EXPECT_TRUE(shownText.startsWith("Microsoft XML Parser is currently not installed."));
  }
  const TKelError* error = ErrorManager()->FindError(100002, true);
  EXPECT_EQ(error->HelpContext, 100002);
  EXPECT_EQ(error->DialogType, dtWarning);
  EXPECT_FALSE(error->AllowDontAsk);
  EXPECT_EQ(error->Buttons, (TButtonStringList{"Continue...", "Install MS XML", "Cancel"}));
  // Made on first need only: the suite's other counts of registrations stay as they were.
  ErrorManager()->Delete(const_cast<TKelError*>(error));
}

TEST_F(ApplicationManagerTest, InitializeStopsWhenTheParserCheckAborts) {
  auto ws = MakeOwned<TKeshMemoryWorkSpace>();
  QWidget splash;
  Manager()->SplashForm = &splash;
  Manager()->ShowSplash = true;
  Manager()->CheckParser = true;
  SetXmlReaderProbe([] { return false; });
  SetModalAnswerer([](QDialog& dialog) { dialog.findChild<QPushButton*>("btn3")->click(); });
  Manager()->Initialize();
  EXPECT_TRUE(Manager()->Aborted);
  EXPECT_FALSE(splash.isVisible());

  // Aborted, Run does not execute the main director.
  auto* director = New<TTestDirector>();
  Manager()->MainDirector = director;
  Manager()->Run();
  EXPECT_EQ(director->Form, nullptr);
  FreeAndNil(Manager()->MainDirector);
  Manager()->SplashForm = nullptr;
  Manager()->ShowSplash = false;
}

TEST_F(ApplicationManagerTest, SplashIsShownAndAClickShortensIt) {
  plat::TFakeClock clock(70000);
  plat::TScopedClock scoped(clock);
  QWidget splash;
  Manager()->SplashForm = &splash;
  Manager()->ShowSplash = true;
  Manager()->Initialize();
  EXPECT_FALSE(Manager()->Aborted);
  EXPECT_TRUE(splash.isVisible());
  EXPECT_EQ(Manager()->SplashStartTick, 70000u);
  QTest::mouseClick(&splash, Qt::LeftButton);
  EXPECT_EQ(Manager()->SplashStartTick, 10000u);
  Manager()->SplashForm = nullptr;
  Manager()->ShowSplash = false;
}

TEST_F(ApplicationManagerTest, RunExecutesTheMainDirector) {
  auto* director = New<TTestDirector>();
  director->DisplayMode = dmModeless;
  Manager()->MainDirector = director;
  Manager()->Run();
  ASSERT_NE(director->Form, nullptr);
  EXPECT_TRUE(director->Form->isVisible());
  FreeAndNil(Manager()->MainDirector);
}

TEST_F(ApplicationManagerTest, CreateFormGivesTheApplicationsFont) {
  QDialog* form = nullptr;
  EXPECT_EQ(Manager()->CreateForm(form), form);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->font().family(), "Tahoma");
  delete form;
}

}  // namespace

#include "ApplicationManagerTest.moc"
