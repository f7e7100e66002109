// The unit dialog director against the simulator: opening read-only beside a locked twin,
// failed reads, closing, the barcode scan, saving to the chosen targets and the reset.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "UnitDialogSupport.h"
#include "installation/gui/Kel_TddPhysicalUnitsDisplay.h"
#include "installation/gui/Kel_TfrmStatus.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/TfrmTobrinMain.h"
#include "installation/gui/TnmNetwork.h"
#include "installation/gui/TnmUnits.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "platform/Clock.h"
#include "support/UnwritableSettings.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_TextLines.h"
#include "kel_common/Kel_UnhandledExceptionManager.h"
#include "keshgui/ModalSeam.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "sim/Database.h"
#include "shell/Kel_TfrmBarcode.h"
#include "shell/Kel_TfrmProgressBar.h"

using namespace udtest;

namespace {

// Catches the crash reports for its life; the report window the suite set comes back after,
// so a later test in this process still sees its reports, whatever way this one ends.
class TReportsCaught {
 public:
  explicit TReportsCaught(std::vector<std::string>& messages)
      : Before(SetReportDialogHook(
            [&messages](const TReportDialogRequest& report) { messages.push_back(report.Message); })) {}
  ~TReportsCaught() { SetReportDialogHook(std::move(Before)); }
  TReportsCaught(const TReportsCaught&) = delete;
  TReportsCaught& operator=(const TReportsCaught&) = delete;

 private:
  TReportDialogHook Before;
};

class UnitDirector : public UnitDialogTest {
 protected:
  TfTobrinBaseGUI* FormOf(TddZarnUnit* director) { return director->BaseForm(); }
  static std::string ProgressText() {
    TfrmProgressBar* progress = CurrentApplicationManager()->ProgressForm;
    return progress ? progress->lblDelay->text().toStdString() : std::string();
  }
};

template <class E>
std::function<void()> Raise(const std::string& text = "failed") {
  return [text] { throw E(text); };
}

TEST_F(UnitDirector, ALockedLiveTwinOffersAReadOnlyOpening) {
  LoadPhysicalUnits();
  Live(1)->LiveSessionName = "held elsewhere";
  Answer = 2;
  EXPECT_EQ(Open(Unit(1)), nullptr);
  EXPECT_EQ(Shown, (std::vector<int>{3164}));
  EXPECT_TRUE(Requests.Sent.empty());

  Answer = 1;
  TddZarnUnit* director = Open(Unit(1));
  ASSERT_NE(director, nullptr);
  EXPECT_EQ(Requests.Sent, (std::vector<std::string>{
                               "load UnitAttributes,Database,ReadOnly,CancellingChanges",
                               "load ProgrammingParameters,Database,ReadOnly,CancellingChanges"}));
  EXPECT_FALSE(FormOf(director)->btnOk->isEnabled());
  EXPECT_FALSE(FormOf(director)->btnApply->isEnabled());
}

struct TFailedRead {
  std::function<void()> Failure;
  int Message;
};

TEST_F(UnitDirector, AFailedReadShowsItsMessageEndsTheSessionsAndOpensNothing) {
  Requests.Forward = false;
  const std::vector<TFailedRead> cases = {
      {Raise<EQaldoUnitSpecParseError>(), 20043},
      {Raise<EQaldoUnitParameterFormatError>(), 20042},
      {Raise<EQaldoNoUnitSpecAvailable>(), 2064},
      {Raise<EQaldoRunHaltFlagFailed>(), 20046},
      {Raise<EQaldoBadUnitSpec>(), 20036},
      {Raise<EQaldoNetworkLockFailed>(), 20038},
      {Raise<EQaldoFailedToStartProgrammingSesssion>(), 20033},
      {Raise<EQaldoUnitParameterLoadTimeout>(), 20044},
      {Raise<EQaldoCommandTimeOut>(), 20044},
      {Raise<EQaldoUnitAddressNotFound>(), 20051},
      {Raise<EQaldoReadFailed>(), 2065},
      {Raise<EQaldoUnitParameterLoadFailed>("Level|Scene|trailing"), 3036},
  };
  for (const TFailedRead& c : cases) {
    SCOPED_TRACE(c.Message);
    Shown.clear();
    Requests.Sent.clear();
    Requests.Failures["load ProgrammingParameters,Database,,"] = {c.Failure};
    Unit(2)->DatabaseSessionName = "ours";
    Ground()->DatabaseLock.Held = true;
    EXPECT_EQ(Open(Unit(2)), nullptr);
    EXPECT_EQ(Shown, (std::vector<int>{c.Message}));
    EXPECT_EQ(Requests.Sent.back(), "load ProgrammingUnlock,Database");
    EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
  }
  EXPECT_EQ(Details, (std::vector<std::string>{"Level", "Scene"}));
  Requests.Failures["load ProgrammingParameters,Database,,"] = {Raise<EQaldoUnitAddressNotFound>()};
  Open(Unit(2));
  EXPECT_EQ(Texts.back(), "Unit not found at address 2");
  // A failure that is no answer of the gateway passes to the opener.
  Requests.Failures["load ProgrammingParameters,Database,,"] = {Raise<EConvertError>()};
  EXPECT_THROW(Open(Unit(2)), EConvertError);
}

// A read the gateway refuses in words no message names, or leaves unanswered, is the unit
// failing to load, told with the gateway's answer under it.
TEST_F(UnitDirector, AReadTheGatewayRefusesIsTheUnitFailingToLoadInItsWords) {
  const std::pair<std::string, std::string> cases[] = {
      {qtest::Answer("pp get", "408 Busy"), "The gateway refused: Busy."},
      {qtest::Answer("pp get", "503 Gateway overloaded"),
       "The gateway refused: Gateway overloaded."},
  };
  for (const auto& [fault, words] : cases) {
    SCOPED_TRACE(fault);
    Shown.clear();
    Details.clear();
    Server->Fault(fault);
    EXPECT_EQ(Open(Unit(2)), nullptr);
    EXPECT_EQ(Shown, std::vector<int>{20044});
    EXPECT_EQ(Details, std::vector<std::string>{words});
    EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
    EXPECT_FALSE(Unit(2)->HasDatabaseSession());
  }
  ASSERT_NE(Open(Unit(2)), nullptr);
}

TEST_F(UnitDirector, AnOpenSessionIsUnlockedAndReadTwiceThenGivenUp) {
  Requests.Forward = false;
  const std::string read = "load ProgrammingParameters,Database,,";
  Requests.Failures[read] = {Raise<EQaldoSessionAlreadyOpen>()};
  ASSERT_NE(Open(Unit(2)), nullptr);
  EXPECT_EQ(std::count(Requests.Sent.begin(), Requests.Sent.end(), read), 3);
  EXPECT_TRUE(Shown.empty());
  CurrentApplicationManager()->OpenDirectors.front()->SetFinished(true);
  CurrentApplicationManager()->DirectorFinished(CurrentApplicationManager()->OpenDirectors.front());

  Requests.Failures[read] = {Raise<EQaldoSessionAlreadyOpen>(), Raise<EQaldoSessionAlreadyOpen>(),
                             Raise<EQaldoSessionAlreadyOpen>(), Raise<EQaldoSessionAlreadyOpen>()};
  EXPECT_EQ(Open(Unit(2)), nullptr);
  EXPECT_EQ(Shown, (std::vector<int>{20033}));

  // The installer was asked about the session and left it to its holder: no second question
  // through a read again, and no message on top of his answer.
  Shown.clear();
  Requests.Sent.clear();
  Requests.Failures[read] = {Raise<EQaldoSessionLeftToItsHolder>()};
  EXPECT_EQ(Open(Unit(2)), nullptr);
  EXPECT_EQ(std::count(Requests.Sent.begin(), Requests.Sent.end(), read), 1);
  EXPECT_TRUE(Shown.empty());
}

TEST_F(UnitDirector, CancelUnlocksDiscardingAndReadsTheAttributesAgain) {
  LoadPhysicalUnits();
  TddZarnUnit* director = Open(Live(1));
  ASSERT_NE(director, nullptr);
  EXPECT_EQ(Requests.Sent.front(), "load UnitAttributes,,,");
  ASSERT_TRUE(Live(1)->HasNetworkSession());
  const size_t mark = Requests.Sent.size();
  FormOf(director)->btnCancel->click();
  EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"load ProgrammingUnlock,CancellingChanges",
                                                       "load UnitAttributes"}));
  EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
}

// A key store that cannot be written (a full disk) costs the dialog's view, never the program:
// the dialog closes and goes, and the installer is told once, in words.
TEST_F(UnitDirector, AKeyStoreThatCannotBeWrittenIsToldOnceAsTheDialogGoes) {
  TUnwritableSettings keys;
  std::vector<std::string> told;
  TMessageBoxHookScope hook([&told](uint8_t, const std::string& text) {
    told.push_back(text);
    return 1;
  });
  for (int round = 0; round < 2; ++round) {
    TddZarnUnit* director = Open(Unit(1));
    ASSERT_NE(director, nullptr);
    FormOf(director)->SetAdvancedView(true);
    FormOf(director)->btnCancel->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
  }
  ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
  EXPECT_EQ(told[0].rfind("The settings could not be saved: ", 0), 0u) << told[0];
}

// A close whose unlock the gateway refuses still runs every later step: the attributes are
// read again, the director finishes and leaves the open ones, and the unit's dialog opens
// again. The refusal reaches the application's handler from the Cancel button's click, as a
// user clicks it, without unwinding Qt's frames.
TEST_F(UnitDirector, ARefusedUnlockOnCloseStillFinishesTheDialog) {
  TddZarnUnit* director = Open(Unit(2));
  ASSERT_NE(director, nullptr);
  ASSERT_TRUE(Unit(2)->HasDatabaseSession());
  Requests.Failures["load ProgrammingUnlock,Database"] = {Raise<EQaldoCommandError>("refused")};
  std::vector<std::string> reports;
  const size_t closed = Requests.Sent.size();
  {
    TReportsCaught caught(reports);
    QTest::mouseClick(FormOf(director)->btnCancel, Qt::LeftButton);
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports.front().find("refused"), std::string::npos);
  EXPECT_EQ(SentSince(closed), (std::vector<std::string>{"load ProgrammingUnlock,Database",
                                                         "load UnitAttributes,Database"}));
  EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());

  const size_t reopened = Requests.Sent.size();
  TddZarnUnit* again = Open(Unit(2));
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->Form->isVisible());
  ASSERT_FALSE(SentSince(reopened).empty());
  EXPECT_EQ(SentSince(reopened).front(), "load UnitAttributes,Database,,");
}

// The gateway drops the connection when the session is ended: closing the dialog, by its
// Cancel button or its close box, is told once by the gateway watch, never as a crash report,
// and the dialog is gone.
TEST_F(UnitDirector, AGatewayLostOnCloseIsToldOnceByTheWatch) {
  Form->WatchGateway(Ws->Communicator);
  std::vector<std::string> boxes, reports;
  SetModalAnswerer([&](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) boxes.push_back(box->text().toStdString());
  });
  TReportsCaught caught(reports);
  const std::vector<std::pair<const char*, std::function<void(TfTobrinBaseGUI*)>>> closes = {
      {"Cancel", [](TfTobrinBaseGUI* form) { QTest::mouseClick(form->btnCancel, Qt::LeftButton); }},
      {"close box", [](TfTobrinBaseGUI* form) { form->close(); }},
  };
  for (const auto& [how, close] : closes) {
    SCOPED_TRACE(how);
    if (!Ws->Communicator->IsConnected()) {
      ASSERT_TRUE(Form->Watch()->Reconnect());
    }
    boxes.clear();
    TddZarnUnit* director = Open(Unit(2));
    ASSERT_NE(director, nullptr);
    ASSERT_TRUE(Unit(2)->HasDatabaseSession());
    Server->Fault("disconnect for \"pp end\" times 1");
    close(FormOf(director));
    QApplication::processEvents();
    EXPECT_EQ(boxes, std::vector<std::string>{GatewayLostText("localhost")});
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
  }
}

TEST_F(UnitDirector, LoadProgressIsCutAtAHundred) {
  LoadPhysicalUnits();
  std::vector<std::string> shown;
  // The agent reports progress while it reads: the progress form shows it.
  Requests.Failures["load ProgrammingParameters,,,"] = {[&] {
    Live(1)->ReportProgress(150, "");
    shown.push_back(ProgressText());
  }};
  ASSERT_NE(Open(Live(1)), nullptr);
  EXPECT_EQ(shown, (std::vector<std::string>{"Loading unit data from Network: 100% complete"}));
  EXPECT_EQ(CurrentApplicationManager()->ProgressForm, nullptr);
}

TEST_F(UnitDirector, F10InAnyControlScansIntoSerialAndCatalogueNumber) {
  TddZarnUnit* director = Open(Unit(12));
  ASSERT_NE(director, nullptr);
  TfTobrinBaseGUI* form = FormOf(director);
  SetModalAnswerer([](QDialog& dialog) {
    if (auto* scan = dynamic_cast<TfrmBarcode*>(&dialog)) {
      scan->Barcode = "ZB-DIM4    12345000123456789";
      scan->done(QDialog::Accepted);
    }
  });
  form->pcMain->setCurrentWidget(form->tsStatus);
  QTest::keyClick(form->btnCancel, Qt::Key_F10);
  TfrmUnitIdentification* page = form->IdentificationPanel();
  EXPECT_EQ(form->pcMain->currentWidget(), form->tsUnitIdentification);
  EXPECT_TRUE(form->Advanced);
  EXPECT_EQ(page->edtSerial->text(), "000123456789");
  EXPECT_EQ(page->edtCatalogNumber->text(), "ZB-DIM4");
}

// The dialog's pages are forms of their own placed inside it. Escape in any field of a page
// is the dialog's: it cancels the whole dialog, and the page never hides itself.
TEST_F(UnitDirector, EscapeInAnyFieldOfItsPagesCancelsTheWholeDialog) {
  struct TPage {
    const char* Name;
    QWidget* (*Tab)(TfTobrinBaseGUI*);
    QWidget* (*Page)(TfTobrinBaseGUI*);
  };
  const TPage pages[] = {
      {"identification", [](TfTobrinBaseGUI* form) { return form->tsUnitIdentification; },
       [](TfTobrinBaseGUI* form) -> QWidget* { return form->IdentificationPanel(); }},
      {"status", [](TfTobrinBaseGUI* form) { return form->tsStatus; },
       [](TfTobrinBaseGUI* form) -> QWidget* {
         return dynamic_cast<TcdZarnUnitStatus*>(form->StatusController())->Page();
       }},
  };
  // The unit is on the bus too: the status page reads it and offers its button.
  LoadPhysicalUnits();
  // The dialog open on the page, in the advanced view, as the installer sees it.
  auto openOn = [this](TClass dialog, const TPage& page) -> TfTobrinBaseGUI* {
    TddZarnUnit* director = Open(Unit(1), dialog);
    if (!director) return nullptr;
    TfTobrinBaseGUI* form = FormOf(director);
    form->SetAdvancedView(true);
    form->pcMain->setCurrentWidget(page.Tab(form));
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form));
    return form;
  };
  std::set<std::string> pressedIn;
  for (TClass dialog : {TddRecordingUnit::StaticClass(), TddRecordingInterface::StaticClass()}) {
    for (const TPage& page : pages) {
      std::vector<std::string> fields;
      {
        TfTobrinBaseGUI* form = openOn(dialog, page);
        ASSERT_NE(form, nullptr);
        for (QWidget* field : page.Page(form)->findChildren<QWidget*>())
          if (field->focusPolicy() != Qt::NoFocus && field->isVisibleTo(form) &&
              field->isEnabled() && !field->objectName().isEmpty())
            fields.push_back(field->objectName().toStdString());
        form->btnCancel->click();
      }
      for (const std::string& name : fields) {
        SCOPED_TRACE(std::string(dialog->ClassName()) + " " + page.Name + " " + name);
        TfTobrinBaseGUI* form = openOn(dialog, page);
        ASSERT_NE(form, nullptr);
        QPointer<QWidget> held = page.Page(form);
        auto* field = held->findChild<QWidget*>(QString::fromStdString(name));
        ASSERT_NE(field, nullptr);
        field->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), field);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
        if (held) {
          EXPECT_FALSE(held->isHidden());
        }
        pressedIn.insert(name);
        // A dialog the key left open goes, so that the next field finds its own.
        if (!CurrentApplicationManager()->OpenDirectors.empty()) form->btnCancel->click();
      }
    }
  }
  for (const char* field : {"edtTagname", "edtDescription", "edtUnitName", "edtCatalogNumber",
                            "edtSerial", "cmbApplication", "cmbArea", "btnUpdateStatus"})
    EXPECT_TRUE(pressedIn.count(field)) << field;
}

// The hall keys' database copy holds a unit address past the byte the model holds.
class UnitRefusal : public UnitDirector {
 protected:
  std::string FixtureText() override {
    std::string text = UnitDirector::FixtureText();
    const std::string held = R"(<param name="UnitAddress" value="14"/>)";
    const size_t at = text.find(held);
    if (at != std::string::npos)
      text.replace(at, held.size(), R"(<param name="UnitAddress" value="300"/>)");
    return text;
  }
};

TEST_F(UnitRefusal, AValueTheModelCannotHoldIsToldAsTheReadErrorNamingIt) {
  EXPECT_EQ(Open(Unit(14)), nullptr);
  EXPECT_EQ(Shown, (std::vector<int>{20042}));
  EXPECT_EQ(Details, (std::vector<std::string>{
                         "UnitAddress read as \"300\": the unit holds a number from 0 to 255"}));
  EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
}

class UnitSave : public UnitDirector {};

TEST_F(UnitSave, OkOnALiveUnitWithADatabaseTwinSavesBothAndSavesTheProjectOnce) {
  LoadPhysicalUnits();
  TddZarnUnit* director = Open(Live(1));
  ASSERT_NE(director, nullptr);
  AnswerSave({}, {});
  const size_t mark = Requests.Sent.size();
  const size_t simMark = SimMark();
  FormOf(director)->btnOk->click();
  EXPECT_TRUE(SaveOffered.UnitTicked);
  EXPECT_TRUE(SaveOffered.DatabaseTicked);
  // The unit, which the dialog read, first.
  EXPECT_EQ(SentSince(mark), (std::vector<std::string>{
                                 "save ProgrammingParameters,Unit", "load ResyncUnitQuick",
                                 "load PhysicalApplication", "load PhysicalGroups",
                                 "save ProgrammingParameters,Database", "other load Groups",
                                 "load ProgrammingUnlock", "load ProgrammingUnlock,Database"}));
  EXPECT_EQ(SimLines("project save", simMark), 1);
  EXPECT_NE(Server->ReceivedLines().back().find("project save"), std::string::npos);
  EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
}

// Only a save that stood closes the dialog: whatever failed, the installer's edits stay for
// another try.
TEST_F(UnitSave, EveryFailedSaveIsReportedAndKeepsTheDialogOnlyOneThatStoodCloses) {
  Requests.Forward = false;
  const std::string save = "save ProgrammingParameters,Database";
  struct TCase {
    std::function<void()> Failure;
    int Message;
    std::string Text;
    bool StaysOpen;
  };
  for (const TCase& c :
       {TCase{Raise<EQaldoUnitFailedToSave>(), 20037, "Unit Failed to Save to the Database", true},
        TCase{Raise<EQaldoUnitSaveParameterNoValue>(), 20032, "", true},
        TCase{Raise<EQaldoSessionAlreadyOpen>(), 20049, "", true},
        TCase{Raise<EQaldoCommandTimeOut>(), 20037, "Unit Failed to Save to the Database", true},
        TCase{Raise<EQaldoUnitSavedThenFailed>("Saved. The step after failed"),
              SavedThenFailedMessage, "Saved. The step after failed", false}}) {
    SCOPED_TRACE(c.Message);
    TddZarnUnit* director = Open(Unit(12));
    ASSERT_NE(director, nullptr);
    Shown.clear();
    Unit(12)->DatabaseSessionName = "ours";
    Requests.Failures[save] = {c.Failure};
    AnswerSave({}, true);
    const size_t mark = Requests.Sent.size();
    FormOf(director)->btnOk->click();
    EXPECT_EQ(Shown, (std::vector<int>{c.Message}));
    if (!c.Text.empty()) {
      EXPECT_EQ(Texts.back(), c.Text);
    }
    EXPECT_EQ(SentSince(mark).front(), save);
    EXPECT_EQ(CurrentApplicationManager()->OpenDirectors.size(), c.StaysOpen ? 1u : 0u);
    if (c.Message == 20049) {
      // The server said the session is gone.
      EXPECT_FALSE(Unit(12)->HasDatabaseSession());
    }
    if (c.StaysOpen) {
      // A failed save keeps its sessions: the user may try again.
      EXPECT_EQ(SentSince(mark), (std::vector<std::string>{save}));
      FormOf(director)->btnCancel->click();
    }
  }
}

// The requests that read the unit back after its save fail (the gateway gone meanwhile): the
// save is done and told so, with what failed after it, and the dialog closes as after any
// save; a save that raises ends the batch, the mark and the progress of the save.
TEST_F(UnitSave, AFailingFollowUpRequestIsToldAfterASaveThatStands) {
  LoadPhysicalUnits();
  TProject* project = Ground()->GetProject();
  TApplicationManager* manager = CurrentApplicationManager();
  struct TCase {
    std::string Request;
    std::function<void()> Failure;
    std::string Told;  // the start of the text told; empty: the save raises
  };
  const std::string database = "The project database has saved the new values. ";
  const std::string unit = "The unit has saved the new values. ";
  for (const TCase& c :
       {TCase{"other load Groups", Raise<EQaldoCommandTimeOut>(), database},
        TCase{"load ResyncUnitQuick",
              Raise<EThreadedSocketException>("Socket Closed, cannot write data"), unit},
        TCase{"load ResyncUnitQuick", Raise<EQaldoCommandTimeOut>(), unit},
        TCase{"load PhysicalApplication", Raise<EQaldoReadFailed>(), unit},
        TCase{"load PhysicalGroups", Raise<EQaldoCommandTimeOut>(), unit},
        TCase{"save ProgrammingParameters,Database", Raise<EDirectorFailed>(), ""}}) {
    SCOPED_TRACE(c.Request);
    TddZarnUnit* director = Open(Live(1));
    ASSERT_NE(director, nullptr);
    QPointer<TfTobrinBaseGUI> form = FormOf(director);
    Shown.clear();
    Texts.clear();
    Requests.Failures[c.Request] = {c.Failure};
    AnswerSave({}, {});
    if (c.Told.empty()) {
      EXPECT_ANY_THROW(director->Ok());
    } else {
      EXPECT_NO_THROW(director->Ok());
      EXPECT_EQ(Shown, std::vector<int>{SavedThenFailedMessage});
      ASSERT_FALSE(Texts.empty());
      EXPECT_EQ(Texts.back().rfind(c.Told + "What follows the save failed: ", 0), 0u)
          << Texts.back();
    }
    EXPECT_TRUE(Requests.Failures[c.Request].empty());
    EXPECT_FALSE(Live(1)->Saving);
    EXPECT_EQ(manager->ProgressForm, nullptr);
    EXPECT_EQ(manager->WaitCount, 0);
    if (c.Told.empty()) {
      ASSERT_TRUE(form);
      EXPECT_TRUE(form->findChildren<TfrmSaveUnit*>().isEmpty());
      EXPECT_TRUE(form->isEnabled());
      form->btnCancel->click();
    }
    // The save stood: the dialog closed as after any save.
    EXPECT_TRUE(manager->OpenDirectors.empty());
    // The project's saves reach the gateway again.
    const size_t simMark = SimMark();
    project->SaveWith({"ProjectSave"});
    EXPECT_EQ(SimLines("project save", simMark), 1);
  }
}

// What a save reads back may hold a value the model cannot hold (another program wrote it
// meanwhile): it is told once as the read tells it, naming the value, whatever became of the
// save; every other value is still read, and the dialog ends as the save alone decides.
TEST_F(UnitSave, AValueReadBackBeyondTheBusIsToldAsAReadErrorOnce) {
  LoadPhysicalUnits();
  // The dimmer's groups on the gateway just before the read-back that meets them (the
  // simulator answers its database copy's read with the unit's values).
  auto groups = [this](const char* value) {
    return [this, value] {
      std::lock_guard lock(Server->Sim().State().Mutex);
      sim::FindParam(Server->Sim().State().Db.FindProject("DEMO")->FindLiveUnit(254, 12)->Params,
                     "GroupAddress")
          ->Value = value;
    };
  };
  struct TCase {
    const char* Name;
    bool OpenLive;  // the dialog of the unit on the bus, else of its database copy
    std::map<std::string, std::vector<std::function<void()>>> Failures;
    std::vector<int> Shown;
    std::string ReadAfter;  // a read-back that still runs after the refusal
    bool Closed;
    std::vector<bool> Refused;  // whose read refused: the unit on the bus, its database copy
    // A good read of the unit's groups on the bus comes before the next showing, which then
    // tells the value anew.
    bool GoodReadBetween = false;
  };
  const std::vector<TCase> cases = {
      {"the database copy's, both saves stood",
       true,
       {{"other load Groups", {groups("300 2 3 4")}}},
       {20042},
       "",
       true,
       {false, true}},
      {"the unit's and then its copy's, told once",
       true,
       {{"load PhysicalGroups", {groups("300 2 3 4")}}},
       {20042},
       "other load Groups",
       true,
       {true, true}},
      {"the database copy's after its save failed",
       true,
       {{"save ProgrammingParameters,Database", {Raise<EQaldoUnitFailedToSave>()}},
        {"other load Groups", {groups("300 2 3 4")}}},
       {20037, 20042},
       "",
       false,
       {false, true}},
      {"the unit's, read from its database copy's dialog",
       false,
       {{"other load PhysicalGroups", {groups("300 2 3 4")}}},
       {20042},
       "",
       true,
       {true, false}},
      {"the unit's, read well before it refuses again",
       true,
       {{"load PhysicalGroups", {groups("300 2 3 4")}}},
       {20042},
       "other load Groups",
       true,
       {true, true},
       true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TddZarnUnit* director = Open(c.OpenLive ? Live(12) : Unit(12));
    ASSERT_NE(director, nullptr);
    QPointer<TfTobrinBaseGUI> form = FormOf(director);
    Shown.clear();
    Details.clear();
    Requests.Failures = c.Failures;
    AnswerSave(true, true);
    const size_t mark = Requests.Sent.size();
    EXPECT_NO_THROW(director->Ok());
    EXPECT_EQ(Shown, c.Shown);
    EXPECT_EQ(Details, std::vector<std::string>{
                           "GroupAddress read as \"300\": the unit holds a number from 0 to 255"});
    // The next showing of a unit whose read refused meets the value again and does not tell
    // it again.
    const std::vector<TZarnUnit*> units{Live(12), Unit(12)};
    std::vector<int> shownAgain = c.Shown;
    if (c.GoodReadBetween) {
      groups("1 2 3 4")();
      Live(12)->LoadWith({"PhysicalGroups"});
      groups("300 2 3 4")();
      shownAgain.push_back(20042);
    }
    for (size_t i = 0; i < units.size(); ++i)
      if (c.Refused[i]) TellRefusals([unit = units[i]] { ReadGroupsAgain(unit); });
    EXPECT_EQ(Shown, shownAgain);
    const std::vector<std::string> sent = SentSince(mark);
    if (!c.ReadAfter.empty()) {
      EXPECT_NE(std::find(sent.begin(), sent.end(), c.ReadAfter), sent.end());
    }
    EXPECT_EQ(CurrentApplicationManager()->OpenDirectors.empty(), c.Closed);
    if (!c.Closed) {
      ASSERT_TRUE(form);
      EXPECT_TRUE(form->isEnabled());
      form->btnCancel->click();
    }
    ASSERT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
    groups("1 2 3 4")();
  }
}

// An application the unit on the bus holds beyond the bus is told by the read that met it;
// the next showing of the unit meets it again and does not tell it again, whatever good read
// of the unit's groups came between, but tells a group beyond the bus, or another application
// beyond it, that another program wrote meanwhile: each once.
TEST_F(UnitSave, AnApplicationRefusedIsToldOnceWhateverGroupsReadCameBetween) {
  auto live = [this](const char* name, const char* value) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::FindParam(Server->Sim().State().Db.FindProject("DEMO")->FindLiveUnit(254, 12)->Params,
                   name)
        ->Value = value;
  };
  live("Application", "300 255");
  const std::string application =
      "Application read as \"300\": the unit holds a number from 0 to 255";
  const std::string group = "GroupAddress read as \"300\": the unit holds a number from 0 to 255";
  struct TCase {
    const char* Name;
    std::function<void()> Read;  // after the scan, which met it first
    const char* GroupsLater;     // what another program writes into the unit's groups then
    const char* ApplicationLater = "300 255";  // and into its applications
  };
  const std::function<void()> refresh = [this] {
    TellRefusals([this] { Live(12)->LoadWith({"PhysicalApplication"}); });
    Live(12)->LoadWith({"PhysicalGroups"});
  };
  for (const TCase& c : std::vector<TCase>{
           {"the scan", nullptr, "1 2 3 4"},
           {"a refresh of the unit", refresh, "1 2 3 4"},
           {"the scan, a group refused later", nullptr, "300 2 3 4"},
           {"a refresh, a group refused later", refresh, "300 2 3 4"},
           {"the scan, another application refused later", nullptr, "1 2 3 4", "301 255"},
           {"a refresh, another application refused later", refresh, "1 2 3 4", "301 255"},
       }) {
    SCOPED_TRACE(c.Name);
    live("GroupAddress", "1 2 3 4");
    Ground()->PhysicalUnits->Clear();
    Shown.clear();
    Details.clear();
    TellRefusals([this] { LoadPhysicalUnits(); });
    ASSERT_NE(Live(12), nullptr);
    if (c.Read) {
      Shown.clear();
      c.Read();
    }
    live("GroupAddress", c.GroupsLater);
    live("Application", c.ApplicationLater);
    // Two showings: the second meets what the first told.
    for (int showing = 0; showing < 2; ++showing)
      TellRefusals([this] { ReadGroupsAgain(Live(12)); });
    std::vector<std::string> told{application};
    if (std::string(c.GroupsLater) != "1 2 3 4") told.push_back(group);
    if (std::string(c.ApplicationLater) != "300 255")
      told.push_back("Application read as \"301\": the unit holds a number from 0 to 255");
    EXPECT_EQ(Shown, std::vector<int>(told.size(), 20042));
    EXPECT_EQ(Details, std::vector<std::string>{told.back()});  // the last told
    live("Application", "300 255");
  }
  live("GroupAddress", "1 2 3 4");
}

// The database copy's save refused: the copy keeps the applications the database holds, not
// the dialog's.
TEST_F(UnitSave, ARefusedDatabaseSaveLeavesTheCopyItsApplications) {
  LoadPhysicalUnits();
  // What the database holds, read as the dialog reads the copy back after its save.
  Unit(1)->LoadWith({"Groups"});
  TZarnApplication* held = Unit(1)->GetApplication();
  ASSERT_NE(held, nullptr);
  TddZarnUnit* director = Open(Live(1));
  ASSERT_NE(director, nullptr);
  TZarnApplication* other = nullptr;
  for (int i = 0; i < Ground()->Applications->GetCount() && !other; ++i)
    if (Ground()->Applications->ApplicationAt(i) != held)
      other = Ground()->Applications->ApplicationAt(i);
  ASSERT_NE(other, nullptr);
  Live(1)->SetApplication(other);
  Requests.Failures["save ProgrammingParameters,Database"] = {Raise<EQaldoUnitFailedToSave>()};
  // The database alone: a save of the unit would bring its copy up to it.
  AnswerSave(false, true);
  FormOf(director)->btnOk->click();
  EXPECT_EQ(Shown, (std::vector<int>{20037}));
  EXPECT_EQ(Unit(1)->GetApplication(), held);
  FormOf(director)->btnCancel->click();
}

TEST_F(UnitSave, ADatabaseUnitWithoutATwinOffersOnlyTheDatabase) {
  TddZarnUnit* director = Open(Unit(1));
  ASSERT_NE(director, nullptr);
  ASSERT_FALSE(Unit(1)->OffersChangesOnly);
  AnswerSave({}, true);
  const size_t mark = Requests.Sent.size();
  FormOf(director)->btnApply->click();
  EXPECT_FALSE(SaveOffered.UnitTicked);
  EXPECT_FALSE(SaveOffered.UnitEnabled);
  EXPECT_EQ(SaveOffered.Height, 182);
  EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"save ProgrammingParameters,Database"}));
  // Apply keeps the dialog open.
  EXPECT_EQ(CurrentApplicationManager()->OpenDirectors.size(), 1u);
}

// Notes and a tag name typed into a database unit's dialog go to the database as offered; the
// database refused, OK asks first, and agreed the fields go back to what the database holds,
// the tag name too: neither is saved, nor dropped without a word.
TEST_F(UnitSave, FieldsTypedForTheDatabaseAreSavedThereOrDroppedOnlyWhenAgreed) {
  LoadPhysicalUnits();
  struct TCase {
    const char* Name;
    std::optional<bool> ToDatabase;
    int Answer;  // to the question whether to save without the database
    bool Asked, Saved, Closed;
  };
  const TCase cases[] = {
      {"as offered", std::nullopt, 1, false, true, true},
      {"without the database, agreed", false, 1, true, false, true},
      {"without the database, refused", false, 2, true, false, false},
  };
  int round = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string note = "note-" + std::to_string(++round);
    const std::string tag = Unit(1)->GetTagName();
    const std::string notes = Unit(1)->GetDescription();
    TddZarnUnit* director = Open(Unit(1), TddRecordingInterface::StaticClass());
    ASSERT_NE(director, nullptr);
    TfrmUnitIdentification* page = FormOf(director)->IdentificationPanel();
    ASSERT_TRUE(page->edtDescription->isEnabled());
    page->edtDescription->setFocus();
    page->edtDescription->selectAll();
    QTest::keyClicks(page->edtDescription, QString::fromStdString(note));
    page->edtTagname->setFocus();
    QTest::keyClick(page->edtTagname, Qt::Key_End);
    QTest::keyClicks(page->edtTagname, " 2");
    AnswerSave({}, c.ToDatabase);
    Answer = c.Answer;
    Shown.clear();
    const size_t simMark = SimMark();
    FormOf(director)->btnOk->click();
    EXPECT_TRUE(SaveOffered.DatabaseTicked);
    EXPECT_EQ(std::count(Shown.begin(), Shown.end(), 2067), c.Asked ? 1 : 0);
    if (c.Asked) {
      EXPECT_NE(Texts.back().find("Tag Name and Notes"), std::string::npos) << Texts.back();
    }
    EXPECT_EQ(SimLines("/Description " + note, simMark) > 0, c.Saved);
    EXPECT_EQ(SimLines("/TagName " + tag + " 2", simMark) > 0, c.Saved);
    EXPECT_EQ(CurrentApplicationManager()->OpenDirectors.empty(), c.Closed);
    if (!c.Closed) {
      FormOf(director)->btnCancel->click();
    } else {
      EXPECT_EQ(Unit(1)->GetDescription(), c.Saved ? note : notes);
      EXPECT_EQ(Unit(1)->GetTagName(), c.Saved ? tag + " 2" : tag);
    }
    ASSERT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
  }
}

// The disabling of the dialog for its save runs the pending messages: a close box or an
// Escape among them does nothing, and the save goes on to its end with the dialog open.
TEST_F(UnitSave, ACloseThatArrivesWhileTheSaveStartsIsIgnored) {
  TddZarnUnit* director = Open(Unit(1));
  ASSERT_NE(director, nullptr);
  AnswerSave({}, true);
  TfTobrinBaseGUI* form = FormOf(director);
  QCoreApplication::postEvent(form, new QCloseEvent);
  QCoreApplication::postEvent(form,
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  const size_t mark = Requests.Sent.size();
  form->btnApply->click();
  EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"save ProgrammingParameters,Database"}));
  EXPECT_EQ(CurrentApplicationManager()->OpenDirectors.size(), 1u);
  EXPECT_TRUE(form->isVisible());
  // Once the dialog works no more, Escape closes it.
  QTest::keyClick(form, Qt::Key_Escape);
  EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
}

TEST_F(UnitSave, ABlankUnitNameOrABlankTagNameStopsTheSave) {
  TddZarnUnit* director = Open(Unit(12));
  ASSERT_NE(director, nullptr);
  const size_t mark = Requests.Sent.size();
  AnswerSave({}, {});
  Unit(12)->SetUnitName(" ");
  ASSERT_EQ(Unit(12)->GetUnitName(), " ");
  FormOf(director)->btnOk->click();
  Unit(12)->SetUnitName("DIMMER1");
  TfrmUnitIdentification* page = FormOf(director)->IdentificationPanel();
  page->edtTagname->setEnabled(true);
  page->edtTagname->setFocus();
  page->edtTagname->setText("  ");
  FormOf(director)->btnOk->click();
  EXPECT_EQ(Shown, (std::vector<int>{2066, 2066}));
  EXPECT_EQ(Trim(Texts[0]), "Unit Name cannot be empty");
  EXPECT_EQ(Trim(Texts[1]), "Tag Name cannot contain only space characters");
  EXPECT_EQ(Requests.Sent.size(), mark);
  EXPECT_TRUE(FormOf(director)->btnOk->isEnabled());
}

// Sleeping moves time at once and notes what the progress form shows meanwhile.
class TNotingClock : public plat::TFakeClock {
 public:
  void Sleep(uint32_t ms) override {
    TFakeClock::Sleep(ms);
    TfrmProgressBar* progress = CurrentApplicationManager()->ProgressForm;
    Seen.push_back(progress ? progress->lblDelay->text().toStdString() : std::string());
  }
  std::vector<std::string> Seen;
};

TEST_F(UnitSave, ABurdenChangeShowsItsProgressBeforeItIsSent) {
  Requests.Forward = false;
  TddZarnUnit* director = Open(Unit(12));
  ASSERT_NE(director, nullptr);
  Unit(12)->BurdenAsRead = false;
  Unit(12)->SetBurden(true);
  std::string atBurden;
  Requests.Failures["save Burden,Unit"] = {[&] { atBurden = ProgressText(); }};
  TNotingClock clock;
  {
    plat::TScopedClock scope(clock);
    EXPECT_TRUE(director->SaveToUnit(false));
  }
  std::vector<std::string> expected;
  for (int percent = 0; percent <= 80; percent += 10)
    expected.push_back("Applying Burden change to Network: " + std::to_string(percent) +
                       "% complete");
  EXPECT_EQ(clock.Seen, expected);
  EXPECT_EQ(clock.SleptTotal, 1800u);
  EXPECT_EQ(atBurden, "Applying Burden change to Network: 90% complete");
  EXPECT_FALSE(Unit(12)->BurdenChanged());
}

TEST_F(UnitSave, ALiveUnitWithoutADatabaseCopyGetsOneAndARow) {
  LoadPhysicalUnits();
  TZarnUnit* live = Live(21);
  ASSERT_NE(live, nullptr);
  ASSERT_EQ(Unit(21), nullptr);
  live->SetFirmwareVersion("");
  TddZarnUnit* director = Open(live);
  ASSERT_NE(director, nullptr);
  director->Browser = Form->Browser();
  AnswerSave(false, true);
  FormOf(director)->btnApply->click();
  TZarnUnit* copy = Unit(21);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetSerialNumber(), live->GetSerialNumber());
  EXPECT_EQ(copy->State->GetAsString(), "New");
  EXPECT_NE(std::find(Requests.Sent.begin(), Requests.Sent.end(), "other save "),
            Requests.Sent.end());
  EXPECT_EQ(NodeManagerOf(Form->lsvMain->currentItem())->Object, copy);
}

// A live unit saved to itself and to a new database copy that the gateway leaves half made (its
// address refused, and the copy's take-back too): one box names the half copy and says that the
// unit saved the new values; the model holds no copy, and the dialog stays for another try.
TEST_F(UnitSave, ACopyLeftHalfMadeAfterTheUnitsSaveIsToldOnceWithIt) {
  LoadPhysicalUnits();
  TZarnUnit* live = Live(1);
  ASSERT_NE(live, nullptr);
  // The live unit's database copy is gone, on both sides.
  {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::Database& db = Server->Sim().State().Db;
    db.DeleteObject(db.FindOid(Unit(1)->GetOIDText()));
  }
  Unit(1)->Free();
  TddZarnUnit* director = Open(live);
  ASSERT_NE(director, nullptr);
  director->Browser = Form->Browser();
  Server->Fault(qtest::Answer("dbset !" + qtest::NextSimOid(*Server, "DEMO") + "/Address",
                              "446 Bad attribute"));
  Server->Fault(qtest::Answer("DBDelete", "408 Operation failed: Busy"));
  Shown.clear();
  Texts.clear();
  AnswerSave(true, true);
  FormOf(director)->btnOk->click();
  EXPECT_EQ(Shown, std::vector<int>{20083});
  const std::string told = Texts.empty() ? std::string() : Texts.back();
  EXPECT_NE(told.find("The unit has saved the new values."), std::string::npos) << told;
  EXPECT_NE(told.find("half-made unit"), std::string::npos) << told;
  EXPECT_EQ(Unit(1), nullptr);
  EXPECT_EQ(CurrentApplicationManager()->OpenDirectors.size(), 1u);
  FormOf(director)->btnCancel->click();
}

// After another program deleted the database unit at 12, each road of this program that then
// writes it tells so once, in the installer's words, and the unit leaves the model, which then
// holds the gateway's units; the unit on the bus at 12 stays.
TEST_F(UnitSave, AUnitAnotherProgramDeletedLeavesOnEveryRoadThatWritesIt) {
  struct TRoad {
    const char* Name;
    // The units on the bus are read first.
    bool Bus;
    // What the installer did before the other program's delete.
    std::function<void()> Before;
    std::function<void()> Run;
    std::vector<int> Told;
    const char* Words;
    // Under the message, where the gateway's answer is told beside it.
    const char* Detail = nullptr;
  };
  TddZarnUnit* director = nullptr;
  auto unitsNode = [&] {
    bool known = false;
    BrowserRebuildChildren(Form->Browser(), Node->TreeNode, known);
    return dynamic_cast<TnmUnits*>(NodeManagerOf(Node->TreeNode->child(0)));
  };
  auto ok = [&] {
    if (director) FormOf(director)->btnOk->click();
  };
  const std::vector<TRoad> roads = {
      // Its read meets it gone: nothing was written, and the dialog does not open.
      {"the database unit's dialog opened", false, {}, [&] { director = Open(Unit(12)); }, {20044},
       "The unit you selected failed to load",
       "the unit was deleted on the gateway, by another program (Operation failed: No such "
       "address /db/!"},
      // The gateway's words are read in any case, as the command reads them.
      {"the database unit's dialog opened, the answer in lower case", false,
       [&] {
         Server->Fault("error \"408 Operation failed: no such address\" for \"pp load\" times 1");
       },
       [&] { director = Open(Unit(12)); }, {20044}, "The unit you selected failed to load",
       "the unit was deleted on the gateway, by another program (Operation failed: no such "
       "address"},
      {"the database unit's dialog", false,
       [&] {
         director = Open(Unit(12));
         AnswerSave({}, true);
       },
       ok, {ObjectGoneMessage}, "The unit was deleted on the gateway, by another program"},
      // Told that nothing was saved, the unit on the bus is not written either.
      {"the database unit's dialog, to the database and then the unit", true,
       [&] {
         director = Open(Unit(12));
         AnswerSave(true, true);
       },
       ok, {ObjectGoneMessage}, "The unit was deleted on the gateway, by another program"},
      {"the unit's dialog, the unit saved before its database copy", true,
       [&] {
         director = Open(Live(12));
         AnswerSave(true, true);
       },
       ok, {ObjectGoneMessage}, "The unit was deleted on the gateway, by another program"},
      {"Get Serials", true, {}, [&] { unitsNode()->GetSerials(); }, {SavedThenFailedMessage},
       "the unit was deleted on the gateway, by another program"},
      // The units on the bus alone (21, 40) refuse the name as in any run (3035, 3034).
      {"Set Project Name of all units", true, {}, [&] { Node->SetProjectAll(); },
       {23116, 3035, 3035, 3034, SavedThenFailedMessage},
       "the unit was deleted on the gateway, by another program"},
  };
  bool first = true;
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    StartRow(first);
    director = nullptr;
    if (road.Bus) LoadPhysicalUnits();
    if (road.Before) road.Before();
    ASSERT_NE(Unit(12), nullptr);
    DeleteOnTheGateway(Unit(12)->GetOIDText());
    Shown.clear();
    Texts.clear();
    try {
      road.Run();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the browser's report shows " << e.what();
    }
    UntilPutOffCallsAreDue();
    EXPECT_EQ(Shown, road.Told);
    EXPECT_THAT(Texts, ::testing::Contains(::testing::HasSubstr(road.Words)));
    if (road.Detail) {
      const std::string detail = JoinTextLines(Details, "\n");
      EXPECT_THAT(detail, ::testing::HasSubstr(road.Detail));
      EXPECT_THAT(detail, ::testing::HasSubstr("nothing could be read from it"));
      EXPECT_THAT(detail, ::testing::Not(::testing::HasSubstr("written")));
    }
    EXPECT_TRUE(CurrentApplicationManager()->OpenDirectors.empty());
    const auto [model, gateway] = DatabaseUnitAddresses(Ground());
    EXPECT_EQ(model, gateway);
    EXPECT_EQ(Unit(12), nullptr);
    if (road.Bus) {
      EXPECT_NE(Live(12), nullptr);
    }
  }
}

TEST_F(UnitSave, ResetAnsweredNoSendsNothing) {
  Requests.Forward = false;
  TddZarnUnit* director = Open(Unit(12));
  ASSERT_NE(director, nullptr);
  FormOf(director)->show();
  const size_t mark = Requests.Sent.size();
  Answer = 2;
  FormOf(director)->btnRestoreDefaults->click();
  EXPECT_EQ(Shown, (std::vector<int>{20029}));
  EXPECT_EQ(Requests.Sent.size(), mark);
  Answer = 1;
  FormOf(director)->btnRestoreDefaults->click();
  EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"load ResetToDefaults"}));
}

}  // namespace
