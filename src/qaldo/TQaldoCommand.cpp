#include "qaldo/TQaldoCommand.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Log.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/WaitingCall.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoLook.h"
#include "qaldo/TqdCommandProcessor.h"
#include "qaldo/TqdConnectionAdministrator.h"
#include "qaldo/commands/QaldoReplyRules.h"

namespace {

std::atomic<int32_t> SequenceCounter{1};

// A synchroniser's lock is held only to hand over a line or a state: whoever finds it taken
// waits that moment out, since sleeping and being woken again costs more than the moment.
class TBriefLock {
 public:
  explicit TBriefLock(std::mutex& mutex) : Mutex(mutex) {
    for (int tries = 0; tries < 100; ++tries)
      if (Mutex.try_lock()) return;
    Mutex.lock();
  }
  ~TBriefLock() { Mutex.unlock(); }
  TBriefLock(const TBriefLock&) = delete;
  TBriefLock& operator=(const TBriefLock&) = delete;

 private:
  std::mutex& Mutex;
};

// The responses move to the end of the list; into an empty one without moving each.
void AppendMoved(std::vector<TCommandResponse>& to, std::vector<TCommandResponse>& from) {
  if (to.empty())
    to.swap(from);
  else
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

bool TryReadInt32(std::string_view text, int32_t& value) {
  if (text.empty()) return false;
  size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    if (v > INT32_MAX + int64_t(1)) return false;
  }
  if (text[0] == '-') v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  value = static_cast<int32_t>(v);
  return true;
}

void InitialiseQaldoCommand() { SequenceCounter = 1; }
void FinaliseQaldoCommand() {}

bool ParseResponseLine(const std::string& line, int32_t& id, TCommandResponse& response) {
  if (line.empty() || line[0] != '[') return false;
  // The reader thread parses every reply line: the id and the code are read in place.
  size_t close = line.find(']', 1);
  if (close == std::string::npos || !TryReadInt32(std::string_view(line).substr(1, close - 1), id))
    throw EThreadedSocketException("Invalid reponse from server [Bad Command ID] = " + line);
  size_t rest = close + 1;
  if (rest < line.size() && line[rest] != ' ')
    throw EThreadedSocketException(
        "Invalid reponse from server [Incorrectly terminated command ID] = " + line);
  response = TCommandResponse();
  response.Text = rest < line.size() ? line.substr(rest + 1) : std::string();
  const std::string& text = response.Text;
  size_t sep = text.find_first_of(" -");
  response.IsFinal = sep == std::string::npos || text[sep] == ' ';
  response.Message = sep == std::string::npos ? std::string() : text.substr(sep + 1);
  if (!TryReadInt32(std::string_view(text).substr(0, sep), response.Code)) response.Code = 0;
  return true;
}

// --- TThreadCommandSynchroniser ---

TThreadCommandSynchroniser::TThreadCommandSynchroniser(TQaldoCommand* command) : Command(command) {
  KEL_ASSERT(command, "Synchroniser needs its command");
}

void TThreadCommandSynchroniser::AddResponse(TCommandResponse response) {
  std::vector<TCommandResponse> one;
  one.push_back(std::move(response));
  AddResponses(std::move(one));
}

void TThreadCommandSynchroniser::AddResponses(std::vector<TCommandResponse> responses) {
  std::vector<TCommandResponse> handled;
  {
    TBriefLock hold(Lock);
    AppendMoved(Responses, responses);
    Signalled = true;
    handled.swap(Handled);
  }
  Event.notify_one();
}

void TThreadCommandSynchroniser::FailConnection(const std::string& reason) {
  {
    TBriefLock hold(Lock);
    State = ssConnectionFailed;
    FailureText = reason;
    Signalled = true;
  }
  Event.notify_one();
}

TThreadCommandSynchroniser::TWaitResult TThreadCommandSynchroniser::WaitFor(uint32_t ms) {
  // A reply on a fast link comes sooner than a sleeping thread is woken again, so the caller
  // first watches for it a little while; a slower reply costs it no more than that while.
  auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(SpinMicroseconds);
  do {
    if (Signalled.load(std::memory_order_acquire) && Lock.try_lock()) {
      Signalled = false;
      Lock.unlock();
      return wrSignaled;
    }
  } while (std::chrono::steady_clock::now() < until);
  std::unique_lock<std::mutex> hold(Lock);
  bool got =
      Event.wait_for(hold, std::chrono::milliseconds(ms), [this] { return Signalled.load(); });
  Signalled = false;
  return got ? wrSignaled : wrTimeout;
}

std::vector<TCommandResponse> TThreadCommandSynchroniser::TakeResponses() {
  TBriefLock hold(Lock);
  std::vector<TCommandResponse> taken;
  taken.swap(Responses);
  return taken;
}

void TThreadCommandSynchroniser::GiveBack(std::vector<TCommandResponse> handled) {
  TBriefLock hold(Lock);
  AppendMoved(Handled, handled);
}

uint8_t TThreadCommandSynchroniser::GetState() {
  TBriefLock hold(Lock);
  return State;
}

void TThreadCommandSynchroniser::SetState(uint8_t state) {
  TBriefLock hold(Lock);
  // A connection failure reported by the socket thread is not overwritten by the caller's
  // own progress; only a fresh start (idle or line sent) clears it.
  if (State == ssConnectionFailed && state == ssReplying) return;
  State = state;
  if (state == ssIdle || state == ssLineSent) {
    FailureText.clear();
    Signalled = false;
    Responses.clear();
  }
}

std::string TThreadCommandSynchroniser::GetFailureText() {
  TBriefLock hold(Lock);
  return FailureText;
}

// --- TQaldoCommand ---

TQaldoCommand::TQaldoCommand(TQaldoCommunicator* communicator)
    : Communicator(communicator), Synchroniser(this) {
  AssignSequenceNumber();
}

TQaldoCommand::~TQaldoCommand() = default;

void TQaldoCommand::AfterConstruction() {
  inherited::AfterConstruction();
  CreateOwnedObjects();
}

void TQaldoCommand::BeforeDestruction() {
  // The socket thread holds pending commands by reference; none may outlive its entry.
  RemoveFromConnection();
  FreeOwnedObjects();
  inherited::BeforeDestruction();
}

void TQaldoCommand::AssignSequenceNumber() {
  // Wraps instead of overflowing; two billion commands in one run do not happen.
  Id = static_cast<int32_t>(static_cast<uint32_t>(SequenceCounter.fetch_add(1)) + 1u);
  IdFresh = true;
}

void TQaldoCommand::BuildCommandText() { CommandText.clear(); }

void TQaldoCommand::HandleResponseLine(const std::string& line, const TCommandResponse&) {
  Replies.push_back(line);
  plat::ProcessMessagesWhileWaiting(WaitName());
}

void TQaldoCommand::RestartTimeOutClock() { StartTick = plat::GetTickCount(); }

bool TQaldoCommand::LineStartsWith(const std::string& line, const std::string& prefix,
                                   const std::string& contains) {
  if (line.compare(0, prefix.size(), prefix) != 0) return false;
  return contains.empty() || line.find(contains) != std::string::npos;
}

void TQaldoCommand::SetCompleted(bool completed) {
  if (completed) State = csCompleted;
}

void TQaldoCommand::Fail(std::exception_ptr failure) {
  if (failure) State = csFailed;
  FailException = std::move(failure);
  RemoveFromConnection();
}

bool TQaldoCommand::IsTimedOut() const {
  return TickDifference(StartTick, plat::GetTickCount()) > TimeOut;
}

void TQaldoCommand::SendStop(const std::string& reason) {
  if (TqdConnectionAdministrator* admin =
          Communicator ? Communicator->GetConnectionAdministrator() : nullptr)
    admin->SendStop(this, reason);
}

void TQaldoCommand::RemoveFromConnection() {
  if (TqdConnectionAdministrator* admin =
          Communicator ? Communicator->GetConnectionAdministrator() : nullptr)
    admin->RemoveCommand(this);
}

std::string TQaldoCommand::ClientLine() const {
  std::string line;
  line.reserve(CommandText.size() + 16);
  if (PrefixEnabled) line.append("&").append(std::to_string(PrefixNumber));
  if (Id != 0) line.append("[").append(std::to_string(Id)).append("]");
  return line.append(CommandText);
}

std::string TQaldoCommand::WaitName() const {
  constexpr size_t Longest = 80;
  if (CommandText.empty()) return ClassName();
  if (CommandText.size() <= Longest) return CommandText;
  return CommandText.substr(0, Longest) + "...";
}

std::string TQaldoCommand::RepliesText() const {
  std::string text;
  for (const std::string& r : Replies) text += r + "\r\n";
  return text;
}

namespace {
std::string ExceptionClassAndMessage(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const Exception& x) {
    return x.ClassName() + " " + x.Message;
  } catch (const std::exception& x) {
    return std::string("Exception ") + x.what();
  } catch (...) {
    return "Exception";
  }
}
}  // namespace

namespace {
std::function<void(TQaldoCommunicator*)>& BeforeCommand() {
  static std::function<void(TQaldoCommunicator*)> hook;
  return hook;
}
}  // namespace

std::string TimeOutWords(uint32_t ms) {
  // Whole seconds where the time is whole; a short wait in tenths.
  const std::string seconds =
      ms % 1000 == 0 ? std::to_string(ms / 1000)
                     : std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100);
  return "The gateway did not answer within " + seconds + (ms == 1000 ? " second" : " seconds");
}

namespace {
TWriteInLookEvent& WriteInLookEvent() {
  static TWriteInLookEvent event;
  return event;
}

std::function<void(std::function<void()>)>& WriteInLookTeller() {
  static std::function<void(std::function<void()>)> teller;
  return teller;
}

TLookCommandSeam& LookCommandSeam() {
  static TLookCommandSeam seam;
  return seam;
}

void TellWriteInLook(const std::string& look, const std::string& command) {
  TErrorManager* manager = ErrorManager();
  if (!manager) return;
  if (!manager->FindError(WriteInLookMessage, false))
    manager->RegisterError(WriteInLookMessage, WriteInLookMessage, WriteInLookText, dtError);
  manager->ShowError(WriteInLookMessage, {look, command});
}

[[noreturn]] void RefuseWriteInLook(const TLook& look, const std::string& command) {
  const std::string line = "Refused while looking at the gateway (" + look.What + "): " + command;
  std::fprintf(stderr, "%s\n", line.c_str());
  if (LogManager() && LogManager()->Log().IsActive()) LogManager()->Log().AddLine(line);
  if (const TWriteInLookEvent event = WriteInLookEvent())
    event(look.What, command);
  else if (WriteInLookTeller())
    WriteInLookTeller()([what = look.What, command] { TellWriteInLook(what, command); });
  else
    TellWriteInLook(look.What, command);
  throw EQaldoWriteInLook(line);
}
}  // namespace

const char* const WriteInLookText =
    "This program tried to change what the gateway holds while it only showed it (%1), and "
    "stopped itself: nothing was sent to the gateway. This is a fault of this program, not an "
    "answer of the gateway; please report it.\r\n\r\nThe change it tried: %2";

TLookCommandSeam SetLookCommandSeam(TLookCommandSeam seam) {
  return std::exchange(LookCommandSeam(), std::move(seam));
}

void SetWriteInLookTeller(std::function<void(std::function<void()>)> teller) {
  WriteInLookTeller() = std::move(teller);
}

TWriteInLookEvent SetOnWriteInLook(TWriteInLookEvent event) {
  return std::exchange(WriteInLookEvent(), std::move(event));
}

bool IsGatewayWrite(const std::string& commandText) {
  // Word by word; "*" stands for any one word (the unit or the network). Each line says what
  // the commands change on the gateway.
  static constexpr std::string_view Writes[] = {
      // The project database: its objects, their values, the file the gateway keeps it in.
      "DBADD", "DBSET", "DBDELETE", "DBSAVE", "DBCOPY", "DBRENAMENET",
      // The gateway's projects and which of them runs.
      "PROJECT SAVE", "PROJECT NEW", "PROJECT DELETE", "PROJECT RENAME", "PROJECT COPY",
      "PROJECT STOP", "PROJECT CLOSE", "TRANSFORM PROJECT",
      // A network's database and its units' addresses and project names on the bus; a scan
      // replaces the units the gateway holds as found.
      "NET DELETE", "NET RENAME", "NET CLOSE", "NET LOAD", "NET SAVE", "NET LEARN",
      "NET SET_PROJECT_IDENTIFY", "NET SYNC",
      // A unit's programming, on the bus or in its database copy, and another program's lock.
      "PP SET", "PP SAVE", "PP RESET_TO_DEFAULTS", "PP CANCEL_LOCK",
      // Files the gateway keeps (label graphics and their index).
      "FILE UPLOAD",
      // Values on the bus: the lights themselves, a unit's address ("set ... address").
      "SET", "ON", "OFF", "RAMP", "TRIGGER EVENT",
      // Labels sent to the keys of the bus.
      "LIGHTING LABEL", "ENABLE LABEL", "TRIGGER LABEL",
      // The synchronise commands bring a unit's copy in the project database up to the unit
      // on the bus: the installer's database programming of it is replaced. The installer's
      // actions send them: a scan, a save, the status page he turns to, and the read of an
      // audio amplifier's active zone, in the unit dialog he opens.
      "DO * SYNC", "DO * PSYNC", "DO * QSYNC",
      // Addresses moved on the bus to part units that share one; a wireless unit's counters.
      "DO * UNRAVEL", "DO * RESETOPSTATS"};
  std::vector<std::string> said;
  std::istringstream in(commandText);
  for (std::string word; in >> word;) {
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    said.push_back(word);
  }
  for (std::string_view write : Writes) {
    std::istringstream pattern{std::string(write)};
    size_t i = 0;
    bool match = true;
    for (std::string word; match && pattern >> word; ++i)
      match = i < said.size() && (word == "*" || word == said[i]);
    if (match) return true;
  }
  return false;
}

void SetBeforeQaldoCommand(std::function<void(TQaldoCommunicator* communicator)> hook) {
  BeforeCommand() = std::move(hook);
}

void BeforeQaldoCommand(TQaldoCommunicator* communicator) {
  // A copy: the hook may be set anew while it runs.
  if (const auto before = BeforeCommand()) before(communicator);
}

namespace {

// The send watches of the thread, innermost last.
thread_local std::vector<TSendWatch*> SendWatches;

}  // namespace

TSendWatch::TSendWatch() : Depth(plat::WaitDepth()) { SendWatches.push_back(this); }

TSendWatch::~TSendWatch() {
  SendWatches.erase(std::find(SendWatches.begin(), SendWatches.end(), this));
}

void TSendWatch::Note(bool TSendWatch::*what) {
  const size_t depth = plat::WaitDepth();
  for (TSendWatch* watch : SendWatches)
    if (watch->Depth == depth) watch->*what = true;
}

void TSendWatch::NoteSent() { Note(&TSendWatch::HasSent); }

void TSendWatch::NoteLeftAlone() { Note(&TSendWatch::HasLeftAlone); }

uint8_t TQaldoCommand::Execute() {
  KEL_ASSERT(Communicator, "Qaldo Communicator is Nil");
  BeforeQaldoCommand(Communicator);
  Replies.clear();
  if (!IdFresh) AssignSequenceNumber();
  // Whatever way Execute ends, the command is no longer listened for nor waited on.
  struct TExecuteEnd {
    TQaldoCommand* C;
    ~TExecuteEnd() {
      if (TqdCommandProcessor* p = C->Communicator->GetCommandProcessor())
        p->RemoveListeners(C->Id);
      C->RemoveFromConnection();
      C->Synchroniser.SetState(TThreadCommandSynchroniser::ssIdle);
    }
  } end{this};

  BuildCommandText();
  if (const TLook* look = TLook::Standing()) {
    if (IsGatewayWrite(CommandText)) RefuseWriteInLook(*look, CommandText);
    if (const TLookCommandSeam seam = LookCommandSeam()) seam(Communicator);
  }
  // std::string holds UTF-8 already: the text goes out as it stands.
  State = csRunning;
  FailException = nullptr;
  Synchroniser.SetState(TThreadCommandSynchroniser::ssLineSent);
  StartTick = plat::GetTickCount();
  AnsweredOn = 0;
  TqdConnectionAdministrator* admin = Communicator->GetConnectionAdministrator();
  if (!admin) throw EThreadedSocketException("Socket Closed, cannot write data");
  // Connections are made from this thread alone, and one that ends fails every command it
  // carries: an answer that completes the command came on the connection it was sent on.
  const uint32_t sentOn = Communicator->ConnectionNumber();
  TSendWatch::NoteSent();
  admin->SendCommand(this);
  IdFresh = false;
  if (NoReply) return erQueued;
  if (FailException) {
    ErrorText = ExceptionClassAndMessage(FailException);
    std::exception_ptr failure = FailException;
    Fail();
    std::rethrow_exception(failure);
  }
  if (State == csCompleted) AnsweredOn = sentOn;
  return State == csCompleted ? erCompleted : erOther;
}

void TQaldoCommand::FailConnection() {
  std::string reason = Synchroniser.GetFailureText();
  Fail(EThreadedSocketException(reason.empty() ? "Internal error occured processing command"
                                               : reason));
}

TThreadCommandSynchroniser::TWaitResult TQaldoCommand::WaitPainting(uint32_t ms) {
  using S = TThreadCommandSynchroniser;
  if (!plat::HasWaitPump()) return Synchroniser.WaitFor(ms);
  // The window paints between slices of the wait; the slices make up the whole wait.
  for (uint32_t waited = 0;; waited += PaintStep) {
    const uint32_t slice = std::min(PaintStep, ms - waited);
    if (Synchroniser.WaitFor(slice) == S::wrSignaled) return S::wrSignaled;
    if (waited + slice >= ms) return S::wrTimeout;
    plat::ProcessMessagesWhileWaiting(WaitName());
  }
}

void TQaldoCommand::WaitForCompletion() {
  using S = TThreadCommandSynchroniser;
  for (;;) {
    // A connection failure signals the event too, so it is seen after the lines before it.
    if (WaitPainting(WaitStep) == S::wrSignaled) {
      if (Synchroniser.GetState() == S::ssLineSent) Synchroniser.SetState(S::ssReplying);
      if (!ProcessResponses()) return;
      continue;
    }
    plat::ProcessMessagesWhileWaiting(WaitName());
    // Lines that came while the messages were handled are taken before the time-out counts:
    // the time-out is for a server that said nothing.
    if (Synchroniser.IsSignalled()) continue;
    if (IsTimedOut()) {
      SendStop("Exceeded timeout of " + std::to_string(TimeOut) + "ms");
      State = csFailed;
      RemoveFromConnection();
      EQaldoCommandTimeOut silence(TimeOutWords(TimeOut));
      ErrorText = silence.ClassName() + " " + silence.Message;
      throw silence;
    }
  }
}

void TQaldoCommand::EndOnFinalReply(const TCommandResponse& response) {
  // The gateway has said all it will say about this command: waiting on would only turn its
  // answer into a time-out that reads as silence. The class's own rules judged the line
  // first; a final reply none of them took ends the command as a failure in the gateway's
  // words, so a reply the class does not know never passes for its result. Codes below 200
  // are progress and listings whose end the classes read themselves.
  if (IsFinished() || !response.IsFinal || response.Code < 200) return;
  if (response.Code >= 400)
    Fail(EQaldoCommandError(
        RefusalReason(response.Message.empty() ? response.Text : response.Message)));
  else
    Fail(UnknownReply(response.Text));
}

void TQaldoCommand::JudgeLine(const TCommandResponse& response) {
  // A line the class's rules read as its end ends the command where it stands, a line that
  // says more follows ("408-...") too: the rules judge every line alike, and a refusal kept
  // waiting for a final line would be lost to the time-out of a gateway that says no more.
  ReadingOn = false;
  HandleResponseLine(response.Text, response);
  if (!ReadingOn) EndOnFinalReply(response);
}

bool TQaldoCommand::ProcessResponses() {
  std::vector<TCommandResponse> batch = Synchroniser.TakeResponses();
  for (const TCommandResponse& r : batch) {
    // Lines after the one that ended the command are no part of its answer, however they
    // were batched: a later batch would find the command gone from its connection.
    if (IsFinished()) break;
    JudgeLine(r);
  }
  const bool handledSome = !batch.empty();
  Synchroniser.GiveBack(std::move(batch));
  if (IsFinished()) {
    RemoveFromConnection();
    return false;
  }
  // Lines that arrived before the connection failed are handled first: a server that answers
  // and then closes still completes the command.
  if (Synchroniser.GetState() == TThreadCommandSynchroniser::ssConnectionFailed) {
    FailConnection();
    return false;
  }
  if (!handledSome || !OnWait) return true;
  bool cont = true;
  OnWait(this, cont);
  if (cont) return true;
  SendStop("Cancelled in OnWait handler");
  ErrorText = "Cancelled in OnWait handler";
  State = csFailed;
  RemoveFromConnection();
  return false;
}
