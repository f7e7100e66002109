// The socket worker thread of a gateway connection. It owns the TCP socket: it connects and
// disconnects on request, writes queued lines and reads reply lines, and waits on poll() for
// whichever comes first, so a line is written or handed over as soon as it can be. A command's
// caller writes its own line when the socket takes it at once, so that only the reply passes
// from one thread to another; the worker stays the only reader. Connection
// state changes are posted to the owner's message target, always from this one thread, so
// they arrive in the GUI thread in the order they happened.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kel_common/Kel_Class.h"
#include "platform/Messages.h"
#include "qaldo/TQaldoCommand.h"

class TQaldoCommunicatorHelper;

// Messages posted to the owner helper's target; the first parameter is the number of the
// connection they tell of.
constexpr uint32_t QM_CONNECTED = plat::WM_USER + 1;
constexpr uint32_t QM_DISCONNECTED = plat::WM_USER + 2;
constexpr uint32_t QM_CONNECTION_LOST = plat::WM_USER + 3;

class TBaseThreadedSocket : public TObject {
  KEL_CLASS(TBaseThreadedSocket, TObject)
 public:
  // Longest reply line accepted, counted before its LF (a CR included).
  static constexpr size_t MaxLineLength = 10485750;
  static constexpr uint32_t InitialiseTimeOut = 20000;
  // A host that drops packets is given up after this long, not after the system's minutes.
  static constexpr uint32_t DefaultConnectTimeOut = 20000;

  explicit TBaseThreadedSocket(TQaldoCommunicatorHelper* owner);
  ~TBaseThreadedSocket() override;

  int Port = 0;
  std::string Host;
  uint32_t ConnectTimeOut = DefaultConnectTimeOut;  // milliseconds
  bool UseTls = false;
  plat::HWND NotifyWindow = 0;
  // The last failure the loop met (class name and message); the loop carries on.
  std::string ErrorClassName;
  std::string ErrorMessage;

  void Start();
  // Asks the loop to end and waits for it; an open connection is closed without a message.
  void Terminate();
  bool IsRunning() const { return Running; }

  // GUI thread. Returns at once when connected; raises the connect failure otherwise.
  void Connect();
  // GUI thread. Closes the connection when connected; returns once it is closed.
  void Disconnect();
  bool IsConnected() const { return Connected; }
  bool IsInitialised();
  // Counts the connections made: a message of an earlier one is told apart from the current
  // one's, and so is what was done through it. 0 before the first.
  uint32_t GetConnectionNumber() const { return ConnectionNumber; }

 protected:
  // Socket thread: one reply line without its line end, never empty.
  virtual void LineReceived(const std::string& line);
  // Socket thread: the lines of one read have all been received. What they answer is handed
  // over together: a caller woken once for a read's lines, not once for each line, leaves
  // the socket thread the lock it needs for the next.
  virtual void LinesReceived() {}
  // Socket thread: the connection ended; whatever waits on it fails with the reason.
  virtual void HandleThreadFailure(const std::string& reason) {}
  // Socket thread: lines to write now (each without CR LF), taken from the queue.
  virtual std::vector<std::string> TakeQueuedLines() { return {}; }
  virtual void DropQueuedLines() {}
  // Wakes the loop (a line was queued).
  void Wake();
  // Caller's thread, with StateLock held while connected: the line is written behind any
  // output still waiting; what the socket cannot take now is left to the loop.
  void WriteLine(const std::string& line);

  // Guards the change of Connected together with the commands that depend on it.
  std::mutex StateLock;
  std::atomic<bool> Connected{false};
  std::atomic<uint32_t> ConnectionNumber{0};

 private:
  enum TRequest { rqNone, rqConnect, rqDisconnect };
  void Run();
  void ServeRequest();
  void OpenConnection();
  // Pending commands fail with the reason; "Socket Closed, cannot write data" without one.
  void CloseConnection(uint32_t message, const char* reason = nullptr);
  void ReadAvailable();
  void ReadLines();
  void WriteAvailable();
  void AppendOutput(const std::string& line);
  bool SendOutput();
  bool Request(TRequest request);

  int Fd = -1;  // owned by the socket thread
  int WakeFd = -1;
  int StopFd = -1;
  std::string InBuffer;
  size_t InScanned = 0;
  // Lines taken from the queue or written by a caller, not yet sent whole.
  std::mutex WriteLock;
  std::string OutBuffer;
  std::thread Worker;
  std::atomic<bool> Running{false};
  std::atomic<bool> Terminated{false};

  std::mutex RequestLock;
  std::condition_variable RequestDone;
  TRequest Pending = rqNone;
  bool Initialised = false;
  std::exception_ptr RequestFailure;
};

// Adds the queue of outgoing lines.
class TBaseThreadWriteSocket : public TBaseThreadedSocket {
  KEL_CLASS(TBaseThreadWriteSocket, TBaseThreadedSocket)
 public:
  using TBaseThreadedSocket::TBaseThreadedSocket;
  // Any thread.
  void QueueLine(const std::string& text);
  bool HasQueuedLines();

 protected:
  std::vector<std::string> TakeQueuedLines() override;
  void DropQueuedLines() override;

 private:
  std::mutex QueueLock;
  std::vector<std::string> OutgoingLines;
};

// Adds the commands waiting for replies and the reply dispatch.
class TThreadCommandSocket : public TBaseThreadWriteSocket {
  KEL_CLASS(TThreadCommandSocket, TBaseThreadWriteSocket)
 public:
  using TBaseThreadWriteSocket::TBaseThreadWriteSocket;
  ~TThreadCommandSocket() override;

  // Caller's thread: queues the command's line and, unless it expects no reply, waits.
  void SendCommand(TQaldoCommand* command);
  void AddPendingCommand(TQaldoCommand* command);
  void RemovePendingCommand(TQaldoCommand* command);
  void QueueStop(TQaldoCommand* command, const std::string& reason);
  size_t PendingCount();

 protected:
  void LineReceived(const std::string& line) override;
  void LinesReceived() override;
  void HandleThreadFailure(const std::string& reason) override;

 private:
  std::mutex PendingLock;
  std::vector<TQaldoCommand*> PendingCommands;
  // Socket thread: responses of the current read, with the id of the command they answer.
  std::vector<std::pair<int32_t, TCommandResponse>> Arrived;
};

// The traffic log lines "TX (tick):line" and "RX (tick):line", when the log is active.
void LogTraffic(const char* direction, const std::string& line);

// The addresses a connection to the host and port may reach, each as "address port" in numbers
// ("127.0.0.1 20023"): two names of one machine share one. A host that does not resolve names
// itself alone.
std::vector<std::string> ResolvedAddresses(const std::string& host, int port);
