#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QListWidget>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Preferences.h"
#include "kel_common/Kel_UnhandledExceptionManager.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/WindowTarget.h"
#include "platform/KeyStore.h"
#include "platform/Messages.h"
#include "support/UnwritableSettings.h"

// Messages posted from other threads reach their targets inside Qt's event loop, in the GUI
// thread and in posting order, without anyone calling ProcessMessages.
TEST(QtMessagePump, PostedMessagesArriveInTheEventLoop) {
  constexpr int PerThread = 200;
  QEventLoop loop;
  std::vector<std::pair<int, int>> received;  // (thread, sequence)
  bool guiThread = true;
  plat::HWND target = plat::RegisterTarget([&](const plat::TMessage& m) {
    guiThread = guiThread && QThread::currentThread() == qApp->thread();
    received.emplace_back(static_cast<int>(m.WParam), static_cast<int>(m.LParam));
    if (received.size() == 2 * PerThread) loop.quit();
  });
  auto poster = [target](int id) {
    for (int i = 0; i < PerThread; ++i) plat::PostMessage(target, plat::WM_USER + 1, id, i);
  };
  std::thread a(poster, 1), b(poster, 2);
  // A safety net against a lost wake-up: the test fails instead of hanging. Far beyond what
  // the posts take on the busiest machine, it never ends a loop that is still being served.
  QTimer::singleShot(120000, &loop, [&loop] { loop.exit(1); });
  int rc = loop.exec();
  a.join();
  b.join();
  plat::UnregisterTarget(target);

  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(guiThread);
  ASSERT_EQ(received.size(), 2u * PerThread);
  int next[3] = {0, 0, 0};
  for (auto [id, seq] : received) EXPECT_EQ(seq, next[id]++);
}

// Settings that could not be written as a gateway command starts (a panel's height saved as
// its node is left, the next node's show waiting on the gateway) are told once that wait is
// over: the box opened inside it would hold the command open until answered.
TEST(QtMessagePump, ASettingsFailureIsToldOnceNoWorkWaits) {
  TUnwritableSettings keys;
  bool waiting = false;
  std::vector<bool> toldWhileWaiting;
  TMessageBoxHookScope box([&](uint8_t, const std::string&) {
    toldWhileWaiting.push_back(waiting);
    return 1;
  });
  EXPECT_FALSE(SaveSettings([] {
    plat::TKeyStore::Hive(plat::THive::User).WriteString("Software\\Test", "Height", "120");
  }));
  waiting = true;
  plat::ProcessMessagesWhileWaiting();
  plat::ProcessMessagesWhileWaiting();
  waiting = false;
  EXPECT_TRUE(toldWhileWaiting.empty());
  for (int pass = 0; pass < 3 && toldWhileWaiting.empty(); ++pass) QApplication::processEvents();
  EXPECT_EQ(toldWhileWaiting, std::vector<bool>{false});
}

// A window's step that a posted message starts, and a call put off by what a message started,
// run once the wait that delivered the message is over, however the message reached it: posted
// before the wait, posted in its middle, or handled by a target that ran the loop itself.
TEST(QtMessagePump, WhatAMessageStartsInsideAWaitRunsAfterIt) {
  QWidget window;
  bool waiting = false;
  std::vector<bool> ranWhileWaiting;
  const std::function<void()> step = [&] { ranWhileWaiting.push_back(waiting); };
  const plat::HWND windowTarget =
      RegisterWindowTarget(&window, [&](const plat::TMessage&) { step(); });
  const plat::HWND loopingTarget = plat::RegisterTarget([&](const plat::TMessage&) {
    AfterWork(&window, step);
    QApplication::processEvents();
  });
  const struct {
    const char* Name;
    std::function<void()> BeforeWait;
    std::function<void()> InWait;
  } cases[] = {
      {"a window's message posted before the wait",
       [&] { plat::PostMessage(windowTarget, plat::WM_USER); }, [] {}},
      {"a window's message posted in the wait", [] {},
       [&] { plat::PostMessage(windowTarget, plat::WM_USER); }},
      {"a call put off by a handler that ran the loop",
       [&] { plat::PostMessage(loopingTarget, plat::WM_USER); }, [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ranWhileWaiting.clear();
    c.BeforeWait();
    QMetaObject::invokeMethod(&window, c.InWait, Qt::QueuedConnection);
    waiting = true;
    plat::ProcessMessagesWhileWaiting("DBGet 254/56/1 TagName");
    plat::ProcessMessagesWhileWaiting("DBGet 254/56/2 TagName");
    waiting = false;
    EXPECT_TRUE(ranWhileWaiting.empty());
    for (int pass = 0; pass < 3 && ranWhileWaiting.empty(); ++pass) QApplication::processEvents();
    EXPECT_EQ(ranWhileWaiting, std::vector<bool>{false});
  }
  // Outside any wait the window's step runs as its message is delivered.
  ranWhileWaiting.clear();
  plat::PostMessage(windowTarget, plat::WM_USER);
  plat::ProcessMessages();
  EXPECT_EQ(ranWhileWaiting, std::vector<bool>{false});
  plat::UnregisterTarget(loopingTarget);
  plat::UnregisterTarget(windowTarget);
}

// A rebuild that runs inside a wait is told with the wait it ran in, whichever of the wait's
// deliveries ran it (a message the program posted, a call queued in Qt's loop), so that a report
// explains itself; one outside any wait is the program's own step and is not told.
TEST(RebuildCheck, AReportNamesTheWaitTheRebuildRanIn) {
  std::vector<std::string> reports;
  const TRebuildInWaitHook suiteHook =
      SetRebuildInWaitHook([&](const char* what, const std::string& waitingFor) {
        reports.push_back(std::string(what) + " in " + waitingFor);
      });
  plat::HWND target = plat::RegisterTarget([](const plat::TMessage&) { CheckRebuild("A menu"); });
  CheckRebuild("A toolbar");
  plat::PostMessage(target, plat::WM_USER + 1, 0, 0);
  plat::ProcessMessagesWhileWaiting("DBGet 254/56/1 TagName");
  QMetaObject::invokeMethod(
      qApp, [] { CheckRebuild("A list's rows"); }, Qt::QueuedConnection);
  plat::ProcessMessagesWhileWaiting("ProjectSave DEMO");
  plat::UnregisterTarget(target);
  SetRebuildInWaitHook(suiteHook);
  EXPECT_EQ(reports, (std::vector<std::string>{"A menu in DBGet 254/56/1 TagName",
                                               "A list's rows in ProjectSave DEMO"}));
}

// A list's step in a question asked inside work's wait: the question's dialog takes its input,
// so the step of its own list is the installer's and runs as he clicks, before a double-click
// that answers the question reads what the step set; the step of a list of another window is
// put off until the question and the wait are over.
TEST(ViewStep, InAQuestionAskedInsideAWaitOnlyTheDialogsOwnListStepsAtOnce) {
  QDialog question;
  QListWidget inQuestion(&question);
  QWidget window;
  QListWidget inWindow(&window);
  const struct {
    const char* Name;
    QWidget* List;
    bool AtOnce;
  } cases[] = {
      {"the question's own list", &inQuestion, true},
      {"another window's list", &inWindow, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    bool ran = false;
    TViewStep step(
        c.List, [&] { ran = true; }, TStepNeeds::View);
    bool asked = false;
    QMetaObject::invokeMethod(
        &question,
        [&] {
          TModalInput input(&question);
          step();
          asked = true;
          EXPECT_EQ(ran, c.AtOnce);
        },
        Qt::QueuedConnection);
    plat::ProcessMessagesWhileWaiting("DBGet 254/56/1 TagName");
    ASSERT_TRUE(asked);
    for (int pass = 0; pass < 3 && !ran; ++pass) QApplication::processEvents();
    EXPECT_TRUE(ran);
  }
}

// What a step put off until after work selects in a view is the program's doing: it waits while
// the program holds such steps. A question or a run that step opens takes the installer's input,
// and what he selects there is his own and acts at once, held or not.
TEST(ViewStep, InAFormAPutOffStepOpensTheInstallersStepActsAtOnceWhileStepsAreHeld) {
  bool holding = true;
  SetViewStepHold([&] { return holding; });
  QWidget window;
  QDialog form;
  QListWidget list(&form);
  const struct {
    const char* Name;
    std::function<void(const std::function<void()>&)> Opens;
    bool AtOnce;
  } cases[] = {
      {"the put-off step's own selection", [](const std::function<void()>& select) { select(); },
       false},
      {"a question it asks",
       [&](const std::function<void()>& select) {
         TModalInput question(&form);
         select();
       },
       true},
      {"a run it starts",
       [&](const std::function<void()>& select) {
         TWorkForm run(&form);
         select();
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    bool ran = false;
    TViewStep selection(
        &list, [&] { ran = true; }, TStepNeeds::Gateway);
    bool opened = false;
    TViewStep putOff(
        &window,
        [&] {
          c.Opens([&] {
            selection();
            EXPECT_EQ(ran, c.AtOnce);
          });
          opened = true;
        },
        TStepNeeds::View);
    putOff.Later();
    bool due = false;
    AfterWork(&window, [&] { due = true; });
    for (int pass = 0; pass < 3 && !due; ++pass) QApplication::processEvents();
    ASSERT_TRUE(opened);
    EXPECT_EQ(ran, c.AtOnce);
  }
  SetViewStepHold({});
  ReleaseViewSteps();
}

// A held step whose view fails to agree (the failure is reported) is still kept: it runs once
// the hold lifts, and a later signal of it is put off and runs in its turn.
TEST(ViewStep, AHeldStepWhoseViewFailsToAgreeRunsOnceTheHoldLifts) {
  QWidget window;
  bool told = false;
  SetModalAnswerer([&](QDialog&) { told = true; });
  SetReportDialogHook([&](const TReportDialogRequest&) { told = true; });
  bool holding = true;
  SetViewStepHold([&] { return holding; });
  int ran = 0;
  TViewStep step(
      &window, [&] { ++ran; }, TStepNeeds::Gateway,
      [] { throw std::runtime_error("the view cannot agree"); });
  auto untilPutOffCallsAreDue = [&] {
    bool due = false;
    AfterWork(&window, [&] { due = true; });
    for (int pass = 0; pass < 3 && !due; ++pass) QApplication::processEvents();
    ASSERT_TRUE(due);
  };
  step.Unasked();
  untilPutOffCallsAreDue();
  EXPECT_TRUE(told);
  EXPECT_EQ(ran, 0);
  holding = false;
  ReleaseViewSteps();
  untilPutOffCallsAreDue();
  EXPECT_EQ(ran, 1);
  step.Later();
  untilPutOffCallsAreDue();
  EXPECT_EQ(ran, 2);
  SetViewStepHold({});
  SetReportDialogHook({});
  SetModalAnswerer(nullptr);
}
