// The browser program's eye on its gateway connection. When the connection is lost (the
// communicator's "Connected" turns false while the program did not ask for it), the installer
// is told once, the window marks its networks, and every later failure of the gateway reads
// as what it is, without class names. Before each action of the installer the connection is
// tried again; when it stands again, the window reads its networks' state anew.
#pragma once

#include <QObject>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "keshgui/QtMessagePump.h"
#include "keshgui/ReportingApplication.h"
#include "qaldo/QaldoHeldRepairs.h"

class TQaldoCommunicator;
class TKeshElementStateSubscriber;

class TGatewayWatch : public QObject {
 public:
  explicit TGatewayWatch(TQaldoCommunicator* communicator, QObject* parent = nullptr);
  ~TGatewayWatch() override;

  bool IsLost() const { return Lost; }
  // Tries the connection again when it was lost; true when it stands. Inside another's road
  // (a command about to go out, a dialog's opener still to go on) the window reads its networks
  // anew once the work is over, not in the middle of it.
  bool Reconnect(bool insideRoad = false);
  // Before a command of the program goes out: the installer's action whose work meets the lost
  // gateway, not having met it before the loss, makes its one try first (TakeActionsTry).
  void BeforeCommand(TQaldoCommunicator* communicator);
  // Whether the installer's action now running makes a try of the lost gateway: its own one
  // try, or, for an action of the chain an accepting press sent on, the one try that press lent
  // the chain. The action's own try is spent either way, so that a press and what it sends on
  // try once together.
  bool TakeTry();
  // The installer's press accepts a modal dialog while the gateway is lost: the press lends its
  // try to the chain of actions it sends on (the opener's, whose work follows). The try is made
  // at that chain's first command, once for the whole chain; a press that sends nothing on (a
  // form's Close, a choice kept in the program) makes none.
  void BeforeAcceptedWork();
  // Runs what the gateway left unanswered of the held repairs, while the connection stands.
  void RunHeldRepairsAgain();
  // A failure the lost gateway explains: the connection gone, or any failure while the
  // gateway is known lost and not connected again.
  bool IsLossFailure(const std::exception& failure) const;
  // The error manager's first look at a failure: true when it was about the lost gateway and
  // the installer has been told. A loss already told is told again ("cannot be reached") once
  // to each later action of the installer that meets it (his action took its try of the
  // gateway first, and it failed), never to the action told already nor to what no action of
  // his started.
  bool ReportFailure(const std::exception& failure);
  // The notice of a loss, unless a failure has told the installer already.
  void TellLost();
  // A box of the action has told the installer of the loss: the watch marks the networks as
  // it does for any loss, and tells it no second time.
  void NoteLossTold();
  // The call that reports, once the work is over, a failure the work met now. A failure the
  // lost gateway explains as it is met is of that loss: due while the loss is still untold, it
  // tells it; due once the loss was told, or once the gateway has been found again, it tells
  // nothing and marks nothing lost.
  std::function<void()> ReportAfterWork(std::exception_ptr failure);

  // The window's part: mark the networks, and read them again.
  std::function<void()> OnLost;
  std::function<void()> OnRestored;

 private:
  void ConnectedChanged();
  // The loss heard of through a failure before the communicator's own word of it.
  void MarkLost();
  bool InAcceptedChain(uint64_t action) const;
  // An answer the installer gave once he had been told of the loss is a new request of his: the
  // chain it sends on makes its one try, even where its action met the gateway before the loss.
  // An answer given before he was told goes on with the action that met it, and tries nothing.
  bool AsksAnew(uint64_t action) const;

  TQaldoCommunicator* Communicator;
  TKeshElementStateSubscriber* Subscriber = nullptr;
  bool Lost = false;
  bool Told = false;
  bool Reconnecting = false;
  bool Repairing = false;
  // The actions under way that have met the gateway: a loss met after that is their cut, told
  // as the loss, not a gateway they find lost.
  std::vector<uint64_t> MetActions;
  // The chain of actions an accepting press sent on while the gateway was lost, whether the
  // try it lent them has been made, and whether the press came after the installer was told of
  // the loss.
  std::vector<uint64_t> AcceptedChain;
  bool AcceptedTryMade = false;
  bool AcceptedAfterTold = false;
  // Counts the times the gateway was found again: a loss is known by the count it began under.
  int Found = 0;
};

// Whether the installer's action was told of the loss of the gateway already, so that it is
// told once in an action however many of its steps meet it ("cannot be reached" once to each
// later action that meets it): notes the loss told in the action, true when it had not been.
bool NoteLossToldInAction(uint64_t action);

// The texts the installer reads; the last one on each network's node.
inline constexpr const char* GatewayLostNetworkText = "Qaldo connection lost";
std::string GatewayLostText(const std::string& host);
std::string GatewayStillLostText(const std::string& host);
// A failure that says the connection to the gateway is gone (a closed socket, a socket error).
bool IsGatewayConnectionFailure(const std::exception& failure);
// A failure the lost gateway explains, as the running program's watch judges it.
bool IsGatewayLoss(const std::exception& failure);
// A failure met inside work that the installer is told of once the work is over: through the
// running program's watch (see ReportAfterWork), or reported as it is where none watches.
std::function<void()> ReportAfterWork(std::exception_ptr failure);
// Runs the call; what it fails with is told as the gateway's doing (the lost gateway by the
// watch, any other with the gateway's words in a numbered message), never as a fault of the
// program. False when it failed.
bool TellingGatewayFailure(const std::function<void()>& call);

// The watch of the running program (none outside its window's life), and the step each
// action of the installer takes first: the connection is tried again when it was lost, once in
// the installer's action however many of its steps ask (TakeActionsTry), and never for what no
// installer started.
TGatewayWatch* GatewayWatch();
void SetGatewayWatch(TGatewayWatch* watch);
// The program's runner of model steps (SetHeldRepairModelStepRunner), set for the library's
// life, watch or none: a step that takes an object out of the model (one another program
// deleted) runs once no work or question uses the model and no dialog edits an object of the
// branch it frees, never inside the road that met it, which may still use the object. The
// question on half objects a reconnect found (SetHalfObjectQuestionRunner) is asked at once
// outside every dialog's and work's wait, and after it otherwise.
void InitialiseModelStepRunner();
void FinaliseModelStepRunner();
// Inside a road of his (a part of a dialog's save, the reads his answer sends on), what the
// reconnect reads and redraws waits until the work is over.
void BeforeGatewayAction(bool insideRoad = false);
// Runs an action of the installer (a menu or toolbar item, a click or key on the tree, the
// list or the bus's list): a gateway lost meanwhile is tried first; what the action selects or
// shows on its way is the program's step (RunAsProgramStep); a failure is reported as the
// program reports failures.
void RunGatewayAction(const std::function<void()>& action);
// The slot of an installer's action in a window that no action of the main window reaches (a
// modal explorer): the action takes its one try of a lost gateway before the slot runs, so that
// what the slot leaves waiting for the gateway is released once it is found. A signal that no
// installer's input raised tries nothing. Failures go as through Reporting.
template <class F>
auto GatewayActionSlot(F slot) {
  return [reported = Reporting(std::move(slot))](auto&&... args) mutable {
    RunReporting([] { BeforeGatewayAction(); });
    reported(args...);
  };
}
// The slot of such an action whose signal Qt also emits for the program's own change of a view:
// the installer's input takes its try first, then the step runs through one TViewStep (at once
// from his click or key, after the work when Qt emits the signal inside a wait; see there).
// Failures go as through Reporting.
inline auto GatewayActionStep(QObject* context, TStepNeeds needs, std::function<void()> step,
                              std::function<void()> whileHeld = {}) {
  auto shared = std::make_shared<TViewStep>(context, std::move(step), needs, std::move(whileHeld));
  return GatewayActionSlot([shared] { (*shared)(); });
}
