// A gateway command: one object per server command. The caller fills it, calls Execute and
// reads the results from its fields; Execute blocks until the command completes, fails, is
// cancelled or times out. Reply lines arrive from the socket worker thread through the
// command's synchroniser and are handled in the caller's thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kel_common/Kel_TBaseObject.h"
#include "qaldo/QaldoExceptions.h"

class TQaldoCommunicator;
class TQaldoCommand;

// One parsed reply line.
struct TCommandResponse {
  int32_t Code = 0;      // the three-digit code as a number, 0 when it is not one
  bool IsFinal = false;  // the code was followed by a blank (or by nothing)
  std::string Message;   // the text after the code and its separator
  std::string Text;      // everything after the bracketed id and its blank
};

// Reads a decimal 32-bit integer with an optional sign and nothing else around it.
bool TryReadInt32(std::string_view text, int32_t& value);

// Parses a reply line (without its line end). Returns false for a line that does not begin
// with "[" (such lines are only logged); raises EThreadedSocketException for a line whose id
// is missing, not a number or not followed by a blank.
bool ParseResponseLine(const std::string& line, int32_t& id, TCommandResponse& response);

// The hand-over of reply lines from the socket thread to the waiting caller.
class TThreadCommandSynchroniser {
 public:
  enum : uint8_t { ssIdle = 0, ssLineSent = 1, ssReplying = 2, ssConnectionFailed = 3 };
  enum TWaitResult { wrSignaled, wrTimeout };
  // How long a caller watches for a reply before it sleeps.
  static constexpr int SpinMicroseconds = 100;

  explicit TThreadCommandSynchroniser(TQaldoCommand* command);

  TQaldoCommand* const Command;

  // Socket thread: appends responses and wakes the caller at once.
  void AddResponse(TCommandResponse response);
  void AddResponses(std::vector<TCommandResponse> responses);
  // Socket thread: the connection failed or ended; the caller fails with the reason.
  void FailConnection(const std::string& reason);
  // Caller: waits until a hand-over or a failure, at most ms milliseconds (auto-reset).
  TWaitResult WaitFor(uint32_t ms);
  // Caller: a hand-over or a failure came since the last wait; the next wait returns at once.
  bool IsSignalled() const { return Signalled.load(std::memory_order_acquire); }
  // Caller: moves every queued response out.
  std::vector<TCommandResponse> TakeResponses();
  // Caller: gives back responses it has handled, for the socket thread to free with its next
  // hand-over. The socket thread made their texts: freed on the caller's thread, each would
  // return to the socket thread's heap under the lock that thread takes for the next line.
  void GiveBack(std::vector<TCommandResponse> handled);

  uint8_t GetState();
  void SetState(uint8_t state);
  std::string GetFailureText();

 private:
  std::mutex Lock;
  std::condition_variable Event;
  // Written under Lock; read without it while the caller watches for a reply.
  std::atomic<bool> Signalled{false};
  uint8_t State = ssIdle;
  std::string FailureText;
  std::vector<TCommandResponse> Responses;
  std::vector<TCommandResponse> Handled;
};

// The caller's OnWait: Continue arrives true; setting it false cancels the command.
using TQaldoWaitEvent = std::function<void(TQaldoCommand* Sender, bool& Continue)>;

class TQaldoCommand : public TBASEObject {
  KEL_CLASS(TQaldoCommand, TBASEObject)
 public:
  enum : uint8_t { csRunning = 0, csFailed = 1, csCompleted = 3 };
  enum : uint8_t { erOther = 0, erCompleted = 1, erQueued = 2 };
  static constexpr uint32_t DefaultTimeOut = 20000;
  static constexpr uint32_t WaitStep = 500;
  // How often the window paints while a command waits.
  static constexpr uint32_t PaintStep = 50;

  explicit TQaldoCommand(TQaldoCommunicator* communicator);
  ~TQaldoCommand() override;

  void AfterConstruction() override;
  void BeforeDestruction() override;

  uint8_t State = csRunning;
  TQaldoCommunicator* Communicator;
  bool PrefixEnabled = true;
  int32_t Id = 0;
  bool IdFresh = false;
  int32_t PrefixNumber = 4;
  uint32_t TimeOut = DefaultTimeOut;
  std::string ErrorText;
  std::exception_ptr FailException;
  uint32_t StartTick = 0;
  bool NoReply = false;
  std::vector<std::string> Replies;
  // The connection (TQaldoCommunicator::ConnectionNumber) the gateway's answer came on; none
  // where no answer completed the command. What the answer names (a new object's number) is
  // the gateway's of that connection: a gateway restarted since may give it again.
  uint32_t AnsweredOn = 0;
  TThreadCommandSynchroniser Synchroniser;
  TQaldoWaitEvent OnWait;
  std::string CommandText;

  virtual void BuildCommandText();
  virtual void CreateOwnedObjects() {}
  virtual void FreeOwnedObjects() {}
  virtual void HandleResponseLine(const std::string& line, const TCommandResponse& response);
  virtual uint8_t Execute();

  void AssignSequenceNumber();
  void SetTimeOut(uint32_t ms) { TimeOut = ms; }
  void RestartTimeOutClock();
  static bool LineStartsWith(const std::string& line, const std::string& prefix,
                             const std::string& contains = std::string());
  void SetCompleted(bool completed);
  // Stores the failure that Execute raises (replacing one stored earlier), or with none
  // detaches it; either way the command leaves its connection's pending list.
  void Fail(std::exception_ptr failure);
  void Fail() { Fail(std::exception_ptr()); }
  template <class E>
  requires std::derived_from<E, std::exception>
  void Fail(E failure) { Fail(std::make_exception_ptr(std::move(failure))); }
  bool IsFinished() const { return State == csCompleted || State == csFailed; }
  bool IsTimedOut() const;
  void SendStop(const std::string& reason);

  // The line the socket writes (without its CR LF): "&4[" id "]" text.
  std::string ClientLine() const;
  // What the command's waits are named: its text, cut short.
  std::string WaitName() const;
  // The caller's wait; run by the connection once the line is queued.
  void WaitForCompletion();
  // Replies as one text, every line followed by CR LF.
  std::string RepliesText() const;
  // A class that noted a final-looking line as one item of a longer answer reads on after it.
  void ReadOnAfterThisLine() { ReadingOn = true; }

 private:
  bool ReadingOn = false;
  // Judges one reply line: the class's rules, then the rules every command shares.
  void JudgeLine(const TCommandResponse& response);
  // The synchroniser's wait, the window painting meanwhile.
  TThreadCommandSynchroniser::TWaitResult WaitPainting(uint32_t ms);
  // Returns true when the wait goes on.
  bool ProcessResponses();
  // Fails the command on a final reply that its class's rules left open.
  void EndOnFinalReply(const TCommandResponse& response);
  void FailConnection();
  void RemoveFromConnection();
};

// The verdict of the command classes that report one (their ResultCode): none yet, done,
// refused with an error, and the target exists already (dbget: the object is null).
enum : uint8_t { qrcNone = 0, qrcDone = 1, qrcError = 2, qrcExists = 3, qrcNull = 3 };

// Every concrete command derives from this one.
class TQaldoCoreCommand : public TQaldoCommand {
  KEL_CLASS(TQaldoCoreCommand, TQaldoCommand)
 public:
  using TQaldoCommand::TQaldoCommand;
  std::function<void(const std::string& line)> OnReplyLine;
};

// What the program does before each command of its goes out, given the command's communicator:
// the browser finds a lost gateway again there for the installer's action that sends it, every
// road of his action passing through here. Empty: nothing.
void SetBeforeQaldoCommand(std::function<void(TQaldoCommunicator* communicator)> hook);
// Runs that step as a command about to go out would: a change that puts values into the model
// has what a lost gateway left held put right first, so that nothing held meets its values.
void BeforeQaldoCommand(TQaldoCommunicator* communicator);

// What the thread's own work sent while the watch lives: whether a command went out, and
// whether a database write was left alone as an edit found it (LeaveWriteAlone). Only what runs
// in the wait the watch was made in counts: a command that input taken inside one of its waits
// sends is another action's. A save that sent nothing and left a write alone changed nothing on
// the gateway, whatever became of the gateway meanwhile.
class TSendWatch {
 public:
  TSendWatch();
  ~TSendWatch();
  TSendWatch(const TSendWatch&) = delete;
  TSendWatch& operator=(const TSendWatch&) = delete;
  bool Sent() const { return HasSent; }
  bool LeftAlone() const { return HasLeftAlone; }
  // Noted by the command about to go out, and by the write left alone.
  static void NoteSent();
  static void NoteLeftAlone();

 private:
  static void Note(bool TSendWatch::*what);
  bool HasSent = false;
  bool HasLeftAlone = false;
  size_t Depth;
};

// What the installer is told of a command the gateway left unanswered for ms milliseconds.
std::string TimeOutWords(uint32_t ms);

// Milliseconds from `from` to `to` on the wrapping tick counter.
inline uint32_t TickDifference(uint32_t from, uint32_t to) { return to - from; }

// Module start and end: the sequence counter starts at 1, so the first command gets 2.
void InitialiseQaldoCommand();
void FinaliseQaldoCommand();
