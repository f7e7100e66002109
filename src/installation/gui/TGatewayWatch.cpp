#include "installation/gui/TGatewayWatch.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "installation/gui/CurrentApplicationManager.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_ScopeEnd.h"
#include "keshgui/InstallerAction.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/ReportingApplication.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshElementStateSubscriber.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoCommand.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoLook.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/ModelSteps.h"

namespace {

TGatewayWatch* TheGatewayWatch = nullptr;

// The action that was told the loss last.
uint64_t LossToldAction = 0;

// The failure handed to whatever reports the call it is in.
std::function<void()> Rethrowing(std::exception_ptr failure) {
  return [failure] { std::rethrow_exception(failure); };
}

void ShowGatewayBox(const std::string& text) {
  QMessageBox box(QMessageBox::Warning, "Qaldo", QString::fromStdString(text), QMessageBox::Ok);
  ExecModal(box);
}

}  // namespace

std::string GatewayLostText(const std::string& host) {
  return "The connection to Qaldo located at \"" + host +
         "\" was lost. Actions that need Qaldo will try to connect again.";
}

std::string GatewayStillLostText(const std::string& host) {
  return "Qaldo located at \"" + host + "\" cannot be reached. This action needs Qaldo.";
}

bool IsGatewayConnectionFailure(const std::exception& failure) { return IsConnectionLoss(failure); }

bool NoteLossToldInAction(uint64_t action) {
  // Steps no installer action started share no action: each is told what it met, or a later
  // one, long after, would be dropped for an earlier one's telling.
  if (action == 0) return true;
  return std::exchange(LossToldAction, action) != action;
}

TGatewayWatch::TGatewayWatch(TQaldoCommunicator* communicator, QObject* parent)
    : QObject(parent), Communicator(communicator) {
  // The communicator announces each change of its state attributes, "Connected" among them.
  Subscriber = New<TKeshElementStateSubscriber>(
      communicator, [this](TSubscriber*, TObject*, TMessageResult*, TClass) { ConnectedChanged(); },
      true);
}

TGatewayWatch::~TGatewayWatch() {
  if (TheGatewayWatch == this) {
    TheGatewayWatch = nullptr;
    DropModelStepsOn(this);
  }
  FreeObject(Subscriber);
}

void TGatewayWatch::ConnectedChanged() {
  if (Communicator->IsConnected() || Lost || Reconnecting) return;
  Lost = true;
  Told = false;
  // The loss arrives while the gateway client pumps messages, often in the middle of a
  // command: the window hears of it once the action that ran it is over.
  AfterWork(this, [this] {
    if (!Lost) return;
    if (OnLost) OnLost();
    TellLost();
  });
}

void TGatewayWatch::TellLost() {
  if (!Lost || Told) return;
  Told = true;
  NoteLossToldInAction(CurrentInstallerAction());
  ShowGatewayBox(GatewayLostText(Communicator->Host));
}

bool TGatewayWatch::Reconnect(bool insideRoad) {
  if (!Lost) return Communicator->IsConnected();
  if (Reconnecting) return false;
  Reconnecting = true;
  bool connected = false;
  try {
    connected = Communicator->Connect() == TQaldoCommunicator::crConnected;
  } catch (const std::exception&) {
    // A server that refuses this program counts as not there.
  }
  Reconnecting = false;
  if (!connected) return false;
  Lost = false;
  Told = false;
  AcceptedChain.clear();
  ++Found;
  // What the loss left half made on the gateway goes first, before anything reads it.
  RunHeldRepairs(Communicator);
  if (insideRoad)
    AfterWork(this, [this, found = Found] {
      if (!Lost && Found == found && OnRestored) OnRestored();
    });
  else if (OnRestored)
    OnRestored();
  ReleaseViewSteps();
  return true;
}

void TGatewayWatch::BeforeCommand(TQaldoCommunicator* communicator) {
  if (communicator != Communicator || Reconnecting) return;
  // A command no action of the installer's sends (a timer's, a step put off, a call outside
  // every event and every step) finds nothing.
  const std::vector<uint64_t> underWay = ActionsUnderWay();
  if (underWay.empty()) return;
  const uint64_t action = underWay.back();
  // What the actions that have gone met is forgotten with them.
  std::erase_if(MetActions, [&](uint64_t met) {
    return std::find(underWay.begin(), underWay.end(), met) == underWay.end();
  });
  if (std::find(MetActions.begin(), MetActions.end(), action) != MetActions.end() &&
      !(Lost && AsksAnew(action)))
    return;
  if (!Lost) {
    if (Communicator->IsConnected()) MetActions.push_back(action);
    return;
  }
  if (TakeTry() && Reconnect(true)) MetActions.push_back(action);
}

bool TGatewayWatch::InAcceptedChain(uint64_t action) const {
  return std::find(AcceptedChain.begin(), AcceptedChain.end(), action) != AcceptedChain.end();
}

bool TGatewayWatch::AsksAnew(uint64_t action) const {
  return AcceptedAfterTold && InAcceptedChain(action);
}

bool TGatewayWatch::TakeTry() {
  const bool ownTry = TakeActionsTry();
  const std::vector<uint64_t> underWay = ActionsUnderWay();
  const bool accepted = !underWay.empty() && InAcceptedChain(underWay.back());
  return accepted ? !std::exchange(AcceptedTryMade, true) : ownTry;
}

void TGatewayWatch::BeforeAcceptedWork() {
  if (!Lost || Reconnecting || Communicator->IsConnected() || !TakeActionsTry()) return;
  AcceptedChain = ActionsUnderWay();
  AcceptedTryMade = false;
  AcceptedAfterTold = Told;
}

void TGatewayWatch::RunHeldRepairsAgain() {
  if (Lost || Repairing || !Communicator->IsConnected() || !HasUnansweredRepairs(Communicator))
    return;
  // A gateway that leaves a repair unanswered holds the window for a time-out each time it is
  // asked again: the installer's action asks once, as it tries a lost gateway once.
  if (!TakeActionsTry()) return;
  Repairing = true;
  TScopeEnd done([this] { Repairing = false; });
  RunHeldRepairs(Communicator);
}

void TGatewayWatch::MarkLost() {
  if (Lost) return;
  Lost = true;
  Told = false;
  AfterWork(this, [this] {
    if (Lost && OnLost) OnLost();
  });
}

void TGatewayWatch::NoteLossTold() {
  // The action met the loss, perhaps before the communicator noticed it.
  MarkLost();
  Told = true;
  NoteLossToldInAction(CurrentInstallerAction());
}

bool TGatewayWatch::IsLossFailure(const std::exception& failure) const {
  return IsGatewayConnectionFailure(failure) || (Lost && !Communicator->IsConnected());
}

bool TGatewayWatch::ReportFailure(const std::exception& failure) {
  if (!IsLossFailure(failure)) return false;
  MarkLost();
  if (!Told) {
    TellLost();
    return true;
  }
  // Once per installer's action, and not to the one that was told: a timer's or a put-off
  // step's failure is no action of his, and the later steps of his action add nothing to what
  // he read.
  const uint64_t action = CurrentInstallerAction();
  if (action != 0 && NoteLossToldInAction(action))
    ShowGatewayBox(GatewayStillLostText(Communicator->Host));
  return true;
}

std::function<void()> TGatewayWatch::ReportAfterWork(std::exception_ptr failure) {
  std::function<void()> report = Rethrowing(failure);
  bool loss = false;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& met) {
    loss = IsLossFailure(met);
  } catch (...) {
  }
  if (!loss) return report;
  // Due once the loss was told, or once it is over, it would only tell the installer again
  // of a loss his own action never met: the read was the work's, not his.
  return [report, watch = QPointer<TGatewayWatch>(this), found = Found] {
    if (watch && (watch->Found != found || (watch->Lost && watch->Told))) return;
    report();
  };
}

TGatewayWatch* GatewayWatch() { return TheGatewayWatch; }

namespace {

// Put off on the watch, with which it goes (PutOffModelStep).
void PutOffOnTheWatch(THeldModelStep step) { PutOffModelStep(TheGatewayWatch, std::move(step)); }

}  // namespace

namespace {

// The question on half objects a reconnect found, where the installer can answer it knowingly:
// at once at the start of his action, before its dialog opens; found inside a dialog's or a
// work's wait (a button of an open dialog sent the command that found the gateway again), once
// it has ended, never in the middle of another question's road.
void AskWhereTheInstallerCanAnswer(std::function<void()> ask) {
  QObject* context = TheGatewayWatch;
  if (!context) context = QCoreApplication::instance();
  if (!InsideWaitOrQuestion() || !context) {
    ask();
    return;
  }
  AfterWork(context, [ask = std::move(ask)] { RunReporting(ask); });
}

}  // namespace

void InitialiseModelStepRunner() {
  SetHeldRepairModelStepRunner(PutOffOnTheWatch);
  SetHalfObjectQuestionRunner(AskWhereTheInstallerCanAnswer);
  SetWriteInLookTeller(AfterWorkAndLooks);
  WatchDialogsForModelSteps();
}

void FinaliseModelStepRunner() {
  SetHalfObjectQuestionRunner(nullptr);
  SetWriteInLookTeller(nullptr);
  SetHeldRepairModelStepRunner(nullptr);
  ForgetModelSteps();
}

void SetGatewayWatch(TGatewayWatch* watch) {
  if (watch != TheGatewayWatch && TheGatewayWatch) DropModelStepsOn(TheGatewayWatch);
  TheGatewayWatch = watch;
  // A view step that no installer started (a node Qt made current, another program's change, a
  // network's units changed inside a wait) would only tell a known loss again: it waits for the
  // gateway to be found, which reads and shows the view afresh.
  SetViewStepHold(
      watch ? std::function<bool()>([] { return TheGatewayWatch && TheGatewayWatch->IsLost(); })
            : std::function<bool()>());
  WatchDialogsForModelSteps();
  // Every command of the program, and every press that accepts a dialog, passes the watch first.
  SetBeforeQaldoCommand(watch ? std::function<void(TQaldoCommunicator*)>(
                                    [](TQaldoCommunicator* communicator) {
                                      if (TheGatewayWatch)
                                        TheGatewayWatch->BeforeCommand(communicator);
                                    })
                              : std::function<void(TQaldoCommunicator*)>());
  SetModalAcceptedHook(watch ? std::function<void()>([] {
    if (TheGatewayWatch) TheGatewayWatch->BeforeAcceptedWork();
  })
                             : std::function<void()>());
  if (!watch) ReleaseViewSteps();
}

bool IsGatewayLoss(const std::exception& failure) {
  return TheGatewayWatch ? TheGatewayWatch->IsLossFailure(failure)
                         : IsGatewayConnectionFailure(failure);
}

std::function<void()> ReportAfterWork(std::exception_ptr failure) {
  if (TheGatewayWatch) return TheGatewayWatch->ReportAfterWork(std::move(failure));
  return Rethrowing(std::move(failure));
}

bool TellingGatewayFailure(const std::function<void()>& call) {
  try {
    call();
    return true;
  } catch (const std::exception& failure) {
    if (ErrorManager()) ErrorManager()->HandleException(failure);
  }
  return false;
}

void BeforeGatewayAction(bool insideRoad) {
  // While the connection stands, what the gateway left unanswered of the held repairs goes
  // first. The try is asked only while lost or while such a repair waits: an action that began
  // with the gateway there may still find it again after a loss in its middle, once.
  if (!TheGatewayWatch) return;
  if (!TheGatewayWatch->IsLost())
    TheGatewayWatch->RunHeldRepairsAgain();
  else if (TheGatewayWatch->TakeTry())
    TheGatewayWatch->Reconnect(insideRoad);
}

void RunGatewayAction(const std::function<void()>& action) {
  // The try is the step's own: what the step runs on its way is its action still, and so is
  // the report of its failure.
  RunAsProgramStep([&] {
    try {
      BeforeGatewayAction();
      action();
    } catch (const std::exception& failure) {
      if (ErrorManager()) ErrorManager()->HandleException(failure);
    }
  });
}
