/*
 * Links the GUI thread to the socket thread: calls go down to the socket object, and its
 * connection messages come back through the target each helper registers. A lost connection is
 * closed here and then reported through OnDisconnect, while the other two messages need no action.
 * Server event texts are cut into bracketed pieces for the communicator's command processor.
 */
#include "qaldo/TqdConnectionAdministrator.h"

#include "qaldo/TQaldoCommand.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TThreadCommandSocket.h"
#include "qaldo/TqdCommandProcessor.h"

TQaldoCommunicatorHelper::TQaldoCommunicatorHelper(TQaldoCommunicator* communicator)
    : Communicator(communicator) {
  Window = plat::RegisterTarget([this](const plat::TMessage& m) {
    bool handled = false;
    HandleMessage(m, handled);
  });
}

TQaldoCommunicatorHelper::~TQaldoCommunicatorHelper() { plat::UnregisterTarget(Window); }

void TQaldoBaseSocketHelper::HandleMessage(const plat::TMessage& message, bool& handled) {
  switch (message.Msg) {
    case QM_CONNECTED:
    case QM_DISCONNECTED: handled = true; break;
    case QM_CONNECTION_LOST:
      handled = true;
      // The message can be overtaken: the loss of connection 3, read after connection 4 was made,
      // must not close number 4. Disconnect runs before OnDisconnect, so a handler that connects
      // again keeps its new connection.
      if (!IsCurrentConnection(message.WParam)) break;
      Disconnect();
      if (OnDisconnect) OnDisconnect(this);
      break;
    default: break;
  }
}

TQaldoCommunicatorCommandSocketHelper::TQaldoCommunicatorCommandSocketHelper(
    TQaldoCommunicator* communicator)
    : TQaldoBaseSocketHelper(communicator), Thread(std::make_unique<TThreadCommandSocket>(this)) {}

TQaldoCommunicatorCommandSocketHelper::~TQaldoCommunicatorCommandSocketHelper() {
  // Ends the worker while this helper is still whole; the base destructor, which takes away the
  // message target, runs later.
  Thread->Terminate();
}

void TQaldoCommunicatorCommandSocketHelper::Connect() { Thread->Connect(); }
void TQaldoCommunicatorCommandSocketHelper::Disconnect() { Thread->Disconnect(); }

bool TQaldoCommunicatorCommandSocketHelper::IsCurrentConnection(plat::WPARAM number) const {
  return number == Thread->GetConnectionNumber();
}

TqdConnectionAdministrator::TqdConnectionAdministrator(TQaldoCommunicator* communicator,
                                                       bool useTls, int port)
    : TQaldoCommunicatorCommandSocketHelper(communicator) {
  // The worker runs from Start on, so its settings have to be in place before that call.
  Thread->Port = port;
  Thread->Host = communicator ? communicator->Host : std::string();
  Thread->UseTls = useTls;
  Thread->Start();
}

void TqdConnectionAdministrator::SendCommand(TQaldoCommand* command) {
  Thread->SendCommand(command);
}

void TqdConnectionAdministrator::RemoveCommand(TQaldoCommand* command) {
  Thread->RemovePendingCommand(command);
}

void TqdConnectionAdministrator::SendStop(TQaldoCommand* command, const std::string& reason) {
  Thread->QueueStop(command, reason);
}

void TqdConnectionAdministrator::DispatchEventText(bool flag, const std::string& text) {
  TqdCommandProcessor* processor = Communicator ? Communicator->GetCommandProcessor() : nullptr;
  if (!processor) return;
  std::string t = text;
  // The bracket of this word would otherwise be taken for the start of a new piece.
  for (size_t p; (p = t.find("[unknown]")) != std::string::npos;) t.replace(p, 9, "unknown");
  size_t start = 0;
  // "[1] A[2] B" is passed on as "[1] A" and "[2] B"; the empty piece before the first bracket is
  // skipped.
  for (;;) {
    size_t open = t.find('[', start);
    std::string piece =
        t.substr(start, open == std::string::npos ? std::string::npos : open - start);
    if (piece.find_first_not_of(" \t\r\n") != std::string::npos)
      processor->DispatchLine(flag, "[" + piece);
    if (open == std::string::npos) break;
    start = open + 1;
  }
}
