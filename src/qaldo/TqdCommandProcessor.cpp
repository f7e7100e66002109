/*
 * Calls listeners for broadcast events and for bracketed server lines, in the order they were
 * added, and turns the outcome of a single ping into one of two events.
 */
#include "qaldo/TqdCommandProcessor.h"

#include "qaldo/TQaldoCommand.h"
#include "qaldo/commands/TqdcNoop.h"

TBroadcastListener* TBroadcastEvent::Add(TBroadcastCallback callback) {
  Listeners.push_back(
      std::make_unique<TBroadcastListener>(TBroadcastListener{std::move(callback)}));
  return Listeners.back().get();
}

// Walks by index because a callback may add a listener and so reallocate the vector; the listeners
// themselves stay put behind their unique_ptr, and one added meanwhile is called in the same pass.
void TBroadcastEvent::Fire() {
  for (size_t i = 0; i < Listeners.size(); ++i)
    if (Listeners[i]->Enabled && Listeners[i]->Callback) Listeners[i]->Callback(this, EventData);
}

bool PingAnswered(TQaldoCommunicator* communicator) {
  TOwned<TqdcNoop> noop(New<TqdcNoop>(communicator));
  noop->SetTimeOut(TqdHeartBeat::PingTimeOut);
  return noop->Execute() == TQaldoCommand::erCompleted;
}

void TqdHeartBeat::Beat() {
  if (PingAnswered(Communicator))
    OnOk.Fire();
  else
    OnFailed.Fire();
}

void TqdCommandProcessor::AddListener(int32_t id, TResultListenerCallback callback) {
  Listeners.push_back({id, std::move(callback)});
}

void TqdCommandProcessor::RemoveListeners(int32_t id) {
  for (auto it = Listeners.begin(); it != Listeners.end(); ++it)
    if (it->Id == id) {
      Listeners.erase(it);
      return;
    }
}

// "[12] PROG=1" gives id 12 and the rest "PROG=1". An id that does not read as a number ends the
// call after OnLine has fired; a text without a bracket goes to the listeners of id 0.
void TqdCommandProcessor::DispatchLine(bool flag, const std::string& text) {
  if (OnLine) OnLine(this);
  int32_t id = 0;
  size_t open = text.find('[');
  if (open != std::string::npos) {
    std::string head = text.substr(open + 1, 10);
    if (!TryReadInt32(head.substr(0, head.find(']')), id)) return;
  }
  size_t close = text.find("] ");
  std::string rest = close == std::string::npos ? std::string() : text.substr(close + 2);
  // A listener may remove itself; walk a copy.
  std::vector<TResultListener> listeners = Listeners;
  for (const TResultListener& l : listeners)
    if (l.Id == id && l.Callback) l.Callback(this, rest);
}
