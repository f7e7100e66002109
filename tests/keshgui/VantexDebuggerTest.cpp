#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRect>
#include <QStatusBar>
#include <QTimer>
#include <regex>
#include <string>

#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Preferences.h"
#include "keshgui/Kel_TVantexDebugger.h"
#include "keshgui/Kel_TVantexDebuggerForm.h"
#include "platform/KeyStore.h"
#include "support/GermanLocale.h"
#include "support/UnwritableSettings.h"
#include "vantex/Kel_TVantex.h"

namespace {

class TNamedMessage : public TMessage {
  KEL_CLASS(TNamedMessage, TMessage)
 public:
  std::string GetDescription() override { return "lamp on"; }
};

// The bus with a debugger and its window; messages go through the bus's hooks as a
// delivery would call them.
class VantexDebuggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::TKeyStore::Hive(plat::THive::User).DeleteKey(VantexPreferencesKey);
    InitialiseVantex();
    Debugger = MakeOwned<TVantexDebugger>(true);
  }
  void TearDown() override {
    Debugger.reset();
    FinaliseVantex();
  }
  TVantexDebuggerForm& Form() { return *Debugger->Window(); }
  // Posts and completes; during the delivery, the window's state is taken by during().
  void Deliver(TMessage* m, TMessageResultList* results, std::function<void()> during = {}) {
    Vantex()->OnMessagePosted(m, results);
    if (during) during();
    Vantex()->OnMessageCompleted(m, results, 1.5L);
  }
  TOwned<TVantexDebugger> Debugger;
};

TEST_F(VantexDebuggerTest, ListsPendingAndCompletedMessages) {
  TGermanLocale comma;  // the times read the same on every desktop
  TOwned<TNamedMessage> m(New<TNamedMessage>());
  m->Value = 42;
  TOwned<TMessageResultList> results(New<TMessageResultList>());
  TMessageResult* handled = New<TMessageResult>();
  handled->SetHandled(true);
  results->Add(handled);

  std::string pending;
  Deliver(m.get(), results.get(), [&] {
    pending = Form().memPending->toPlainText().toStdString();
    EXPECT_EQ(Debugger->Logs.size(), 1u);
  });
  EXPECT_TRUE(std::regex_match(pending, std::regex(R"(\d\d\.\d\d\.\d\d\.\d{3} 000042 )"
                                                   R"(TNamedMessage {12}  lamp on)")))
      << pending;
  const std::string trace = Form().memTrace->toPlainText().toStdString();
  EXPECT_TRUE(std::regex_match(trace, std::regex(R"(\d\d\.\d\d\.\d\d\.\d{3} 000042 \[\d{6,}\])"
                                                 R"( SUCCESS      TNamedMessage {12})"
                                                 R"(     1\.500 ms  lamp on)")))
      << trace;
  EXPECT_TRUE(Debugger->Logs.empty());
  EXPECT_TRUE(Form().memPending->toPlainText().isEmpty());
  EXPECT_EQ(Form().statusBar()->currentMessage(), "1 Messages Received since Application Start");
  EXPECT_EQ(Form().lstStack->item(0)->text(), "Select pause to view stack");
}

TEST_F(VantexDebuggerTest, PausedMessageIsHeldUntilReleased) {
  struct Case {
    QAction* TVantexDebuggerForm::*Action;
    const char* Outcome;
  };
  const Case cases[] = {{&TVantexDebuggerForm::actProcessMessage, " SUCCESS     "},
                        {&TVantexDebuggerForm::actFailMessage, " FAILED      "},
                        {&TVantexDebuggerForm::actCancelMessage, " CANCELLED   "}};
  // A message in delivery below the held ones: the paused window lists it, and the held
  // messages' lines are indented by one.
  TOwned<TNamedMessage> outer(New<TNamedMessage>());
  outer->Value = 7;
  Vantex()->MessageStack()->Push(outer.get());
  Form().actPause->setChecked(true);
  int value = 0;
  for (const Case& c : cases) {
    TOwned<TNamedMessage> m(New<TNamedMessage>());
    m->Value = ++value;
    TOwned<TMessageResultList> results(New<TMessageResultList>());
    bool heldEnabled = false;
    QTimer::singleShot(0, [&] {
      heldEnabled = (Form().*c.Action)->isEnabled();
      EXPECT_EQ(Form().lstStack->item(0)->text().toStdString(),
                " 000007 TNamedMessage            ");
      (Form().*c.Action)->trigger();
    });
    Deliver(m.get(), results.get());
    EXPECT_TRUE(heldEnabled);
    EXPECT_FALSE(Form().actProcessMessage->isEnabled());
    const std::string trace = Form().memTrace->toPlainText().toStdString();
    const std::string last =
        trace.substr(trace.rfind('\n') == std::string::npos ? 0 : trace.rfind('\n') + 1);
    EXPECT_EQ(last.substr(0, 1), " ") << "indented by the message in delivery below";
    EXPECT_NE(last.find(" 00000" + std::to_string(value) + " ["), std::string::npos) << last;
    EXPECT_NE(last.find(c.Outcome), std::string::npos) << last;
  }
}

// Clear empties the trace and the entries no delivery will complete; the held message and
// the one on the bus's stack still complete.
TEST_F(VantexDebuggerTest, ClearEmptiesTheTraceAndTheEntriesNoDeliveryWillComplete) {
  const auto message = [](int value) {
    TOwned<TNamedMessage> m(New<TNamedMessage>());
    m->Value = value;
    return m;
  };
  TOwned<TNamedMessage> done = message(1), stale = message(2), held = message(3),
                        outer = message(7);
  Deliver(done.get(), nullptr);
  Vantex()->OnMessagePosted(stale.get(), nullptr);  // its delivery ended without completing
  Vantex()->MessageStack()->Push(outer.get());
  Vantex()->OnMessagePosted(outer.get(), nullptr);
  Form().actPause->setChecked(true);
  std::vector<int> kept;
  QTimer::singleShot(0, [&] {
    Form().actClear->trigger();
    for (const auto& entry : Debugger->Logs) kept.push_back(entry->Message->Value);
    Form().actProcessMessage->trigger();
  });
  Deliver(held.get(), nullptr);
  EXPECT_EQ(kept, (std::vector<int>{7, 3}));
  const std::string trace = Form().memTrace->toPlainText().toStdString();
  EXPECT_EQ(trace.find('\n'), std::string::npos) << trace;
  EXPECT_NE(trace.find(" 000003 ["), std::string::npos) << trace;
  Vantex()->OnMessageCompleted(outer.get(), nullptr, 0);
  EXPECT_TRUE(Debugger->Logs.empty());
}

TEST_F(VantexDebuggerTest, ExcludedClassesAreNeitherHeldNorTraced) {
  Form().actPause->setChecked(true);
  Form().actExcludeFilter->setChecked(true);
  Form().memExclude->setPlainText("TStringMessage\nTNamedMessage");
  TOwned<TNamedMessage> m(New<TNamedMessage>());
  Deliver(m.get(), nullptr);  // would wait for ever if it were held
  EXPECT_TRUE(Form().memTrace->toPlainText().isEmpty());
  EXPECT_EQ(Debugger->ReceivedCount, 1);
}

TEST_F(VantexDebuggerTest, CompletionWithoutPostingIsAnAssertion) {
  TOwned<TNamedMessage> m(New<TNamedMessage>());
  try {
    Vantex()->OnMessageCompleted(m.get(), nullptr, 0);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message.find("Error in Debugger: Vantex unstable, save all data and restart "
                             "application. [Can not find log]"),
              std::string::npos);
  }
}

// The bounds kept are the window's frame, as the installer sees it on the screen.
TEST_F(VantexDebuggerTest, WindowKeepsItsBoundsAndStaysOpen) {
  EXPECT_EQ(Form().frameGeometry(), QRect(20, 20, 300, 200));
  EXPECT_FALSE(Form().close());
  EXPECT_TRUE(Form().isVisible());
  Form().setGeometry(40, 50, 320, 240);
  const QRect moved = Form().frameGeometry();
  Debugger.reset();
  plat::TKeyStore& user = plat::TKeyStore::Hive(plat::THive::User);
  const std::string key = std::string(VantexPreferencesKey) + "\\Debugger";
  EXPECT_EQ(user.ReadString(key, "Left"), std::to_string(moved.left()));
  EXPECT_EQ(user.ReadString(key, "Height"), std::to_string(moved.height()));
  EXPECT_EQ(Vantex()->OnMessagePosted, nullptr);
  Debugger = MakeOwned<TVantexDebugger>(true);
  EXPECT_EQ(Form().frameGeometry(), moved);
}

// A key store that cannot be written costs the window's bounds, never the program: the window
// goes with its debugger, and the user is told once, in words.
TEST_F(VantexDebuggerTest, AKeyStoreThatCannotBeWrittenIsToldOnceAsTheWindowGoes) {
  TUnwritableSettings keys;
  std::vector<std::string> told;
  TMessageBoxHookScope hook([&told](uint8_t, const std::string& text) {
    told.push_back(text);
    return 1;
  });
  Debugger.reset();
  TellUnsavedSettings();
  ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
  EXPECT_EQ(told[0].rfind("The settings could not be saved: ", 0), 0u) << told[0];
}

// The main window's command opens the debugger with its window, frees it the second time, and
// the debugger does not outlive the window that holds the command, closed or freed.
TEST(VantexDebuggerCommand, TogglesTheDebuggerAndGoesWithItsWindow) {
  InitialiseVantex();
  {
    auto* main = new QWidget;
    QAction* command = AddVantexDebuggerCommand(main);
    EXPECT_EQ(CommandVantexDebugger(), nullptr);
    command->trigger();
    ASSERT_NE(CommandVantexDebugger(), nullptr);
    ASSERT_NE(CommandVantexDebugger()->Window(), nullptr);
    EXPECT_TRUE(CommandVantexDebugger()->Window()->isVisible());
    EXPECT_NE(Vantex()->OnMessagePosted, nullptr);
    command->trigger();
    EXPECT_EQ(CommandVantexDebugger(), nullptr);
    EXPECT_EQ(Vantex()->OnMessagePosted, nullptr);
    // Closing the window ends the debugger: its window would keep the program running.
    main->show();
    command->trigger();
    ASSERT_NE(CommandVantexDebugger(), nullptr);
    main->showMinimized();
    EXPECT_NE(CommandVantexDebugger(), nullptr);
    main->close();
    EXPECT_EQ(CommandVantexDebugger(), nullptr);
    command->trigger();
    ASSERT_NE(CommandVantexDebugger(), nullptr);
    delete main;
    EXPECT_EQ(CommandVantexDebugger(), nullptr);
    EXPECT_EQ(Vantex()->OnMessagePosted, nullptr);
  }
  FinaliseVantex();
}

}  // namespace
