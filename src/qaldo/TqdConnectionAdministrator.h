// The helpers a communicator owns. Each has a message target of its own (the hidden window of
// the desktop original) through which the socket thread reaches the GUI thread.
#pragma once

#include <memory>
#include <string>

#include "kel_common/Kel_TBaseObject.h"
#include "platform/Messages.h"

class TQaldoCommunicator;
class TQaldoCommand;
class TThreadCommandSocket;

class TQaldoCommunicatorHelper : public TBASEObject {
  KEL_CLASS(TQaldoCommunicatorHelper, TBASEObject)
 public:
  explicit TQaldoCommunicatorHelper(TQaldoCommunicator* communicator);
  ~TQaldoCommunicatorHelper() override;

  TQaldoCommunicator* Communicator;  // not owned
  plat::HWND Window = 0;

  virtual void HandleMessage(const plat::TMessage& message, bool& handled) {}
};

class TQaldoBaseSocketHelper : public TQaldoCommunicatorHelper {
  KEL_CLASS(TQaldoBaseSocketHelper, TQaldoCommunicatorHelper)
 public:
  using TQaldoCommunicatorHelper::TQaldoCommunicatorHelper;

  TNotifyEvent OnDisconnect;

  virtual void Connect() = 0;
  virtual void Disconnect() = 0;
  // A lost connection's message is acted on only while no newer connection was made: it may
  // reach the GUI thread after the next connect.
  virtual bool IsCurrentConnection(plat::WPARAM number) const { return true; }
  void HandleMessage(const plat::TMessage& message, bool& handled) override;
};

class TQaldoCommunicatorCommandSocketHelper : public TQaldoBaseSocketHelper {
  KEL_CLASS(TQaldoCommunicatorCommandSocketHelper, TQaldoBaseSocketHelper)
 public:
  explicit TQaldoCommunicatorCommandSocketHelper(TQaldoCommunicator* communicator);
  ~TQaldoCommunicatorCommandSocketHelper() override;

  void Connect() override;
  void Disconnect() override;
  bool IsCurrentConnection(plat::WPARAM number) const override;
  virtual void DispatchEventText(bool flag, const std::string& text) {}
  TThreadCommandSocket& Socket() { return *Thread; }

 protected:
  std::unique_ptr<TThreadCommandSocket> Thread;
};

// The helper through which a communicator sends its commands.
class TqdConnectionAdministrator : public TQaldoCommunicatorCommandSocketHelper {
  KEL_CLASS(TqdConnectionAdministrator, TQaldoCommunicatorCommandSocketHelper)
 public:
  // Takes the communicator's host as it is now, and starts the socket thread.
  TqdConnectionAdministrator(TQaldoCommunicator* communicator, bool useTls, int port);

  void SendCommand(TQaldoCommand* command);
  void RemoveCommand(TQaldoCommand* command);
  void SendStop(TQaldoCommand* command, const std::string& reason);
  // Splits a server text into bracketed lines for the command processor.
  void DispatchEventText(bool flag, const std::string& text) override;
};
