/*
 * Runs a worker thread that opens, reads and closes the connection, polling a stop event, a wake
 * event and the socket. Other threads place connect and disconnect requests in Pending, queue
 * lines, or write directly under WriteLock. Received bytes are split into lines, parsed into
 * Arrived and handed in batches to the listed commands with the same id, while their senders wait
 * in SendCommand. Where locks nest, StateLock comes before WriteLock, and WriteLock before
 * QueueLock.
 */
#include "qaldo/TThreadCommandSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kel_common/Kel_Log.h"
#include "platform/Clock.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TQaldoCommand.h"
#include "qaldo/TqdConnectionAdministrator.h"

void LogTraffic(const char* direction, const std::string& line) {
  TLogManager* manager = LogManager();
  if (!manager || !manager->Log().IsActive()) return;
  char tick[16];
  // Padded to eight digits: a tick of 1234 is logged as 00001234.
  std::snprintf(tick, sizeof tick, "%.8d", static_cast<int32_t>(plat::GetTickCount()));
  manager->Log().AddLine(std::string(direction) + " (" + tick + "):" + line);
}

std::vector<std::string> ResolvedAddresses(const std::string& host, int port) {
  const std::string service = std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::vector<std::string> addresses;
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) == 0) {
    for (addrinfo* a = found; a; a = a->ai_next) {
      char text[NI_MAXHOST];
      if (::getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) !=
          0)
        continue;
      std::string address = std::string(text) + " " + service;
      if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
        addresses.push_back(std::move(address));
    }
    ::freeaddrinfo(found);
  }
  if (addresses.empty()) addresses.push_back(host + " " + service);
  return addresses;
}

namespace {

const char* const SocketClosedText = "Socket Closed, cannot write data";
const char* const WorkerFaultText = "Internal error occured processing command";

// An eventfd adds up its writes, so several signals before the next Drain merge into one wake-up.
void Signal(int fd) {
  uint64_t one = 1;
  ssize_t r = ::write(fd, &one, sizeof one);
  (void)r;
}

// Reading resets the count to zero; the descriptor is non-blocking, so this returns at once even
// when nothing was signalled.
void Drain(int fd) {
  uint64_t count;
  ssize_t r = ::read(fd, &count, sizeof count);
  (void)r;
}

[[noreturn]] void RaiseSocketError(int error) {
  throw ESocketError(std::string("Socket Error # ") + std::to_string(error) + "\r\n" +
                     std::strerror(error));
}

}  // namespace

// --- TBaseThreadedSocket ---

TBaseThreadedSocket::TBaseThreadedSocket(TQaldoCommunicatorHelper* owner) {
  KEL_ASSERT(owner, "Socket thread needs a TQaldoCommunicatorHelper as owner");
  NotifyWindow = owner->Window;
  WakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  StopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (WakeFd < 0 || StopFd < 0) RaiseSocketError(errno);
}

TBaseThreadedSocket::~TBaseThreadedSocket() {
  // The worker polls both descriptors, so it has to be joined before they are closed.
  Terminate();
  if (WakeFd >= 0) ::close(WakeFd);
  if (StopFd >= 0) ::close(StopFd);
}

void TBaseThreadedSocket::Start() {
  if (Running) return;
  // A worker whose loop has ended is still joinable, and assigning a new thread over a joinable
  // one would end the process.
  if (Worker.joinable()) Worker.join();
  Drain(StopFd);  // a stop request of an earlier run is spent
  Terminated = false;
  // Set before the thread exists, so a Request made straight after Start does not take the loop
  // for a finished one.
  Running = true;
  Worker = std::thread([this] { Run(); });
}

// The flag is set before the signal, so the loop finds it as soon as poll returns. Must not be
// called on the worker itself, which cannot join its own thread.
void TBaseThreadedSocket::Terminate() {
  Terminated = true;
  Signal(StopFd);
  if (Worker.joinable()) Worker.join();
}

bool TBaseThreadedSocket::IsInitialised() {
  std::lock_guard<std::mutex> hold(RequestLock);
  return Initialised;
}

void TBaseThreadedSocket::Wake() { Signal(WakeFd); }

void TBaseThreadedSocket::LineReceived(const std::string& line) { LogTraffic("RX", line); }

// Hands one request to the worker and blocks until it is served. The worker sets Pending back to
// rqNone when done, and an exception it met is rethrown here, on the caller's thread. False means
// that the loop ended first.
bool TBaseThreadedSocket::Request(TRequest request) {
  std::unique_lock<std::mutex> hold(RequestLock);
  Pending = request;
  RequestFailure = nullptr;
  Signal(WakeFd);
  // A connect may take its whole time-out: the windows paint meanwhile.
  const auto served = [this] { return Pending == rqNone || !Running; };
  while (!RequestDone.wait_for(hold, std::chrono::milliseconds(TQaldoCommand::PaintStep), served)) {
    if (!plat::HasWaitPump()) continue;
    // The worker needs RequestLock to report its result, and handlers run by the pump may need it
    // too, so it is not held while messages are processed.
    hold.unlock();
    plat::ProcessMessagesWhileWaiting("the gateway's connection");
    hold.lock();
  }
  if (Pending != rqNone) {  // the loop ended before it served the request
    Pending = rqNone;
    return false;
  }
  if (RequestFailure) std::rethrow_exception(RequestFailure);
  return true;
}

void TBaseThreadedSocket::Connect() {
  if (Connected) return;
  if (!Running) Start();  // a connection always has a live worker
  {
    // Waits until Run has announced itself, so a thread that never gets going shows up as a
    // time-out.
    std::unique_lock<std::mutex> hold(RequestLock);
    if (!RequestDone.wait_for(hold, std::chrono::milliseconds(InitialiseTimeOut),
                              [this] { return Initialised; }))
      throw EThreadedSocketException("Communications failed to initialise within timout period");
  }
  if (UseTls) throw ESSLDLLMissingException("Secure (TLS) connections are not supported");
  if (!Request(rqConnect)) throw EThreadedSocketException(SocketClosedText);
}

void TBaseThreadedSocket::Disconnect() {
  if (Connected) Request(rqDisconnect);
}

// The worker's loop. Each pass waits in poll, then serves a request, reads and finally writes, so
// a line queued from another thread goes out in the pass its wake-up causes.
void TBaseThreadedSocket::Run() {
  {
    std::lock_guard<std::mutex> hold(RequestLock);
    Initialised = true;
  }
  RequestDone.notify_all();
  while (!Terminated) {
    pollfd fds[3] = {{StopFd, POLLIN, 0}, {WakeFd, POLLIN, 0}, {Fd, POLLIN, 0}};
    // Remembers which descriptor poll looked at: ServeRequest may close or replace the socket, and
    // the old events must not be applied to a new one.
    int polled = Fd;
    {
      std::lock_guard<std::mutex> hold(WriteLock);
      // Room to write is asked for only while bytes wait; an idle socket is nearly always writable
      // and would make poll return without pause.
      if (polled >= 0 && !OutBuffer.empty()) fds[2].events |= POLLOUT;
    }
    int n = ::poll(fds, polled >= 0 ? 3 : 2, -1);
    if (Terminated) break;
    if (n < 0) continue;  // EINTR
    if (fds[1].revents) Drain(WakeFd);
    // A fault in one pass (a socket error, an exception of a reply handler) costs the
    // connection, never the loop: later connects always find a worker.
    try {
      ServeRequest();
      if (Fd >= 0 && Fd == polled && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)))
        ReadAvailable();
      if (Fd >= 0)
        WriteAvailable();
      else
        DropQueuedLines();
    } catch (const std::exception& e) {
      const Exception* k = dynamic_cast<const Exception*>(&e);
      ErrorClassName = k ? k->ClassName() : "Exception";
      ErrorMessage = e.what();
      LogTraffic("ER", ErrorClassName + ":" + ErrorMessage);
      if (Fd >= 0) CloseConnection(QM_CONNECTION_LOST, WorkerFaultText);
    }
  }
  // Message 0 posts nothing to the window, but commands still waiting are failed all the same.
  if (Fd >= 0) CloseConnection(0);
  {
    std::lock_guard<std::mutex> hold(RequestLock);
    // Cleared under the lock and then announced, so a caller waiting in Request wakes and sees
    // that nobody will serve it.
    Running = false;
  }
  RequestDone.notify_all();
}

// Works on a copy of the request without holding RequestLock, since connecting may take long and
// the waiting caller has to retake the lock between paints.
void TBaseThreadedSocket::ServeRequest() {
  TRequest request;
  {
    std::lock_guard<std::mutex> hold(RequestLock);
    request = Pending;
  }
  if (request == rqNone) return;
  std::exception_ptr failure;
  try {
    // Connecting while open, or disconnecting while closed, counts as served without doing
    // anything.
    if (request == rqConnect && Fd < 0) OpenConnection();
    if (request == rqDisconnect && Fd >= 0) CloseConnection(QM_DISCONNECTED);
  } catch (...) {
    // Kept for the requesting thread; if it escaped, the loop would treat it as a fault of the
    // connection.
    failure = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> hold(RequestLock);
    // Stored under the same lock that clears Pending, so the caller never sees the request served
    // without its failure.
    RequestFailure = failure;
    Pending = rqNone;
  }
  RequestDone.notify_all();
}

// Tries the resolved addresses in order and keeps the first that connects. When none does, the
// error of the last attempt is raised.
void TBaseThreadedSocket::OpenConnection() {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string port = std::to_string(Port);
  int rc = ::getaddrinfo(Host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) throw ESocketError(std::string("Socket Error # 11001\r\n") + ::gai_strerror(rc));
  int lastError = ECONNREFUSED;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    // Non-blocking, so connect returns with EINPROGRESS and the wait happens in poll, where it can
    // be timed and interrupted.
    int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (s < 0) {
      lastError = errno;
      continue;
    }
    if (::connect(s, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
      lastError = errno;
      ::close(s);
      continue;
    }
    // Bounded by the connect time-out; a termination request cuts it short.
    pollfd fds[2] = {{s, POLLOUT, 0}, {StopFd, POLLIN, 0}};
    // The time-out counts for each address: with three silent addresses the whole attempt can take
    // three times ConnectTimeOut.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(ConnectTimeOut);
    int ready;
    do {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // The remaining time is worked out afresh after an interrupted poll. It is held at zero or
      // above, because a negative time-out would wait for ever.
      ready = ::poll(fds, 2, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    } while (ready < 0);
    int error = 0;
    socklen_t len = sizeof error;
    // A failed connect also makes the socket writable, so SO_ERROR has the last word. StopFd is
    // not drained here, so after a cancellation the remaining addresses are cut short as well.
    if (fds[1].revents)
      error = ECANCELED;
    else if (ready == 0)
      error = ETIMEDOUT;
    else if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
      error = errno;
    if (error != 0) {
      lastError = error;
      ::close(s);
      continue;
    }
    fd = s;
  }
  ::freeaddrinfo(found);
  if (fd < 0) RaiseSocketError(lastError);
  // Lets short command lines leave at once instead of waiting for earlier data to be acknowledged.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // Lines queued before this connection existed must not be sent on it.
  DropQueuedLines();
  {
    // Both locks, because SendCommand checks Connected under StateLock while writers use Fd and
    // OutBuffer under WriteLock.
    std::lock_guard<std::mutex> hold(StateLock);
    std::lock_guard<std::mutex> output(WriteLock);
    Fd = fd;
    InBuffer.clear();
    InScanned = 0;
    OutBuffer.clear();
    // Posted with the connect message and with a later loss, so a message can be matched to its
    // connection.
    ++ConnectionNumber;
    Connected = true;
  }
  plat::PostMessage(NotifyWindow, QM_CONNECTED, ConnectionNumber);
}

// Closes the socket, discards unsent and half-read data, and fails the listed commands with the
// reason, or with the closed text when none is given. Requires an open Fd.
void TBaseThreadedSocket::CloseConnection(uint32_t message, const char* reason) {
  bool was;
  {
    std::lock_guard<std::mutex> hold(StateLock);
    std::lock_guard<std::mutex> output(WriteLock);
    was = Connected.exchange(false);
    ::close(Fd);
    Fd = -1;
    InBuffer.clear();
    InScanned = 0;
    OutBuffer.clear();
    DropQueuedLines();
  }
  // The GUI thread hears of the loss before a waiting command wakes with its failure.
  if (was && message) plat::PostMessage(NotifyWindow, message, ConnectionNumber);
  HandleThreadFailure(reason ? reason : SocketClosedText);
}

void TBaseThreadedSocket::ReadAvailable() {
  try {
    ReadLines();
  } catch (...) {
    // Complete lines read before the fault still reach their commands, ahead of the failure that
    // closing the connection brings.
    LinesReceived();
    throw;
  }
  LinesReceived();
}

void TBaseThreadedSocket::ReadLines() {
  char chunk[65536];
  for (;;) {
    ssize_t got = ::recv(Fd, chunk, sizeof chunk, 0);
    // Zero bytes means the peer has closed; EAGAIN only means that nothing more has arrived yet.
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      CloseConnection(QM_CONNECTION_LOST);
      return;
    }
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    InBuffer.append(chunk, static_cast<size_t>(got));
    size_t start = 0;
    for (;;) {
      // The search resumes where the last one stopped, so a long line arriving in pieces is not
      // scanned from its beginning each time.
      size_t lf = InBuffer.find('\n', InScanned);
      if (lf == std::string::npos) {
        InScanned = InBuffer.size();
        break;
      }
      if (lf - start > MaxLineLength)
        throw EThreadedSocketException("Reply line exceeds the maximum line length");
      // Drops a carriage return before the line feed: in "OK\r\n" start is 0, lf is 3 and end is
      // 2, giving "OK". A bare "\r\n" gives end 0 and is skipped as empty.
      size_t end = (lf > start && InBuffer[lf - 1] == '\r') ? lf - 1 : lf;
      if (end > start) LineReceived(InBuffer.substr(start, end - start));
      if (Fd < 0) return;  // a handler closed the connection
      start = lf + 1;
      InScanned = start;
    }
    LinesReceived();
    // Consumed lines are removed once per chunk. With "AB\nCD", start is 3 and InScanned 5;
    // afterwards the buffer holds "CD" and InScanned is 2.
    InBuffer.erase(0, start);
    InScanned -= start;
    // Limits an unfinished line too, so input without a line feed cannot grow the buffer without
    // bound.
    if (InBuffer.size() > MaxLineLength)
      throw EThreadedSocketException("Reply line exceeds the maximum line length");
    // A chunk that was not filled suggests the socket is empty; should more be there, the next
    // poll reports it.
    if (static_cast<size_t>(got) < sizeof chunk) break;
  }
}

// WriteLock held.
void TBaseThreadedSocket::AppendOutput(const std::string& line) {
  LogTraffic("TX", line);
  OutBuffer += line;
  OutBuffer += "\r\n";
}

// WriteLock held. Queued lines go behind what waits, then as much as the socket takes now;
// false when the socket has failed (the loop closes the connection).
bool TBaseThreadedSocket::SendOutput() {
  for (const std::string& line : TakeQueuedLines()) AppendOutput(line);
  while (!OutBuffer.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error result instead of a SIGPIPE that
    // could end the process.
    ssize_t sent = ::send(Fd, OutBuffer.data(), OutBuffer.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK;  // poll waits for room
    }
    // A send may take only part of the bytes; the rest stays in front for the next attempt.
    OutBuffer.erase(0, static_cast<size_t>(sent));
  }
  return true;
}

void TBaseThreadedSocket::WriteAvailable() {
  // The result is carried out of the locked block because CloseConnection takes StateLock and then
  // WriteLock itself.
  bool sound;
  {
    std::lock_guard<std::mutex> hold(WriteLock);
    sound = SendOutput();
  }
  if (!sound) CloseConnection(QM_CONNECTION_LOST, WorkerFaultText);
}

// Sends on the caller's thread without waiting for the loop. The loop is woken only if bytes
// remain, so that it polls for room. The caller must keep the connection open meanwhile, as
// SendCommand does by holding StateLock.
void TBaseThreadedSocket::WriteLine(const std::string& line) {
  std::lock_guard<std::mutex> hold(WriteLock);
  // Lines queued before this one go first.
  for (const std::string& queued : TakeQueuedLines()) AppendOutput(queued);
  AppendOutput(line);
  // A failed socket keeps its bytes: the loop meets the failure and closes the connection.
  if (!SendOutput() || !OutBuffer.empty()) Wake();
}

// --- TBaseThreadWriteSocket ---

void TBaseThreadWriteSocket::QueueLine(const std::string& text) {
  {
    std::lock_guard<std::mutex> hold(QueueLock);
    OutgoingLines.push_back(text);
  }
  Wake();
}

bool TBaseThreadWriteSocket::HasQueuedLines() {
  std::lock_guard<std::mutex> hold(QueueLock);
  return !OutgoingLines.empty();
}

std::vector<std::string> TBaseThreadWriteSocket::TakeQueuedLines() {
  std::lock_guard<std::mutex> hold(QueueLock);
  std::vector<std::string> lines;
  // Taking and emptying happen in one step under the lock, so a line cannot be sent by two
  // threads.
  lines.swap(OutgoingLines);
  return lines;
}

void TBaseThreadWriteSocket::DropQueuedLines() {
  std::lock_guard<std::mutex> hold(QueueLock);
  OutgoingLines.clear();
}

// --- TThreadCommandSocket ---

TThreadCommandSocket::~TThreadCommandSocket() {
  // The loop calls this class's handlers; it must end before this part of the object goes.
  Terminate();
}

// Sends a command and, unless it expects no reply, blocks until it completes.
void TThreadCommandSocket::SendCommand(TQaldoCommand* command) {
  KEL_ASSERT(command, "SendCommand needs a TQaldoCommand");
  std::string line = command->ClientLine();
  {
    // Held from the check to the write, so the connection cannot close in between: a command is
    // either listed in time to be failed by the close or refused here.
    std::lock_guard<std::mutex> hold(StateLock);
    if (!Connected) throw EThreadedSocketException(SocketClosedText);
    // Listed before its line is written; otherwise a quick reply could arrive with no command to
    // receive it.
    if (!command->NoReply) AddPendingCommand(command);
    WriteLine(line);
  }
  // Waits after StateLock is released, as the worker needs that lock to close a lost connection
  // and so fail this command.
  if (!command->NoReply) command->WaitForCompletion();
}

void TThreadCommandSocket::AddPendingCommand(TQaldoCommand* command) {
  std::lock_guard<std::mutex> hold(PendingLock);
  // A command listed twice would receive its responses twice.
  if (std::find(PendingCommands.begin(), PendingCommands.end(), command) == PendingCommands.end())
    PendingCommands.push_back(command);
}

void TThreadCommandSocket::RemovePendingCommand(TQaldoCommand* command) {
  std::lock_guard<std::mutex> hold(PendingLock);
  PendingCommands.erase(std::remove(PendingCommands.begin(), PendingCommands.end(), command),
                        PendingCommands.end());
}

size_t TThreadCommandSocket::PendingCount() {
  std::lock_guard<std::mutex> hold(PendingLock);
  return PendingCommands.size();
}

// For id 7 the line is "STOP 7 # " and the reason. It is queued and not listed as pending, so
// nobody waits for an answer to it.
void TThreadCommandSocket::QueueStop(TQaldoCommand* command, const std::string& reason) {
  KEL_ASSERT(command, "QueueStop needs a TQaldoCommand");
  QueueLine("STOP " + std::to_string(command->Id) + " # " + reason);
}

void TThreadCommandSocket::LineReceived(const std::string& line) {
  inherited::LineReceived(line);
  std::lock_guard<std::mutex> hold(PendingLock);
  // With no command listed, a line is logged and otherwise ignored.
  if (PendingCommands.empty()) return;
  int32_t id;
  TCommandResponse response;
  try {
    if (!ParseResponseLine(line, id, response)) return;
    // Only collected here; LinesReceived delivers the responses of a whole chunk together.
    Arrived.emplace_back(id, std::move(response));
  } catch (const EThreadedSocketException& e) {
    // A malformed line is the server's fault, not the connection's: note it and go on.
    LogTraffic("ER", e.ClassName() + ":" + e.Message);
    ErrorClassName = e.ClassName();
    ErrorMessage = e.Message;
    return;
  }
}

// Delivers the collected responses in order of arrival, in one batch per command. With ids 5, 5
// and 7 collected and commands 5 and 9 listed, command 5 gets two responses, 9 gets none and the
// one for 7 is dropped.
void TThreadCommandSocket::LinesReceived() {
  if (Arrived.empty()) return;
  std::lock_guard<std::mutex> hold(PendingLock);
  // A command that went meanwhile is no longer listed, and its lines go with the rest. Every
  // command of the line's id receives it: the last of them takes it, the others a copy.
  for (auto c = PendingCommands.begin(); c != PendingCommands.end(); ++c) {
    const int32_t commandId = (*c)->Id;
    const bool sharedId = std::any_of(std::next(c), PendingCommands.end(),
                                      [commandId](TQaldoCommand* o) { return o->Id == commandId; });
    std::vector<TCommandResponse> answers;
    for (auto& [id, response] : Arrived) {
      if (id != commandId) continue;
      if (sharedId)
        answers.push_back(response);
      else
        answers.push_back(std::move(response));
    }
    if (!answers.empty()) (*c)->Synchroniser.AddResponses(std::move(answers));
  }
  Arrived.clear();
}

// Passes the reason to every listed command so that none waits for a reply that can no longer
// come. The commands stay in the list; RemovePendingCommand takes them out.
void TThreadCommandSocket::HandleThreadFailure(const std::string& reason) {
  std::lock_guard<std::mutex> hold(PendingLock);
  for (TQaldoCommand* c : PendingCommands) c->Synchroniser.FailConnection(reason);
}
