/*
 * Connects a communicator to a gateway, judges whether that gateway is new enough, and keeps track
 * of the sessions started there. Connect builds the helper objects, opens the connection, has the
 * shared version controller check server and API versions, then restores the project in use and
 * ends sessions left over from earlier connections. ConnectOrStartServer adds starting a local
 * server and waiting for it. Session names move from the in-use list to the left-open list once
 * the connection number is seen to have changed. InitialiseQaldoCommunicator must run before the
 * first Connect, which asserts that the controller exists.
 */
#include "qaldo/TQaldoCommunicator.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <utility>

#include "kel_common/Kel_Strings.h"
#include "kel_common/Kel_TBaseObject.h"
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoCommand.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/TServerQaldoAgent.h"
#include "qaldo/TThreadCommandSocket.h"
#include "qaldo/TqdCommandProcessor.h"
#include "qaldo/TqdConnectionAdministrator.h"
#include "qaldo/commands/TqdcGet.h"
#include "qaldo/commands/TqdcNoop.h"
#include "qaldo/commands/TqdcPP.h"
#include "qaldo/commands/TqdcProject.h"

namespace {

TQaldoVersionController* TheController = nullptr;

const char* const RejectTemplate =
    "The connection to Qaldo was cancelled as Qaldo failed to meet the connection requirements."
    "\r\n Connection was disallowed for the following reason \"%1\"";

// The flag is true for the life of the scope, also when it ends by an exception.
struct TFlagScope {
  explicit TFlagScope(bool& flag) : Flag(flag) { Flag = true; }
  ~TFlagScope() { Flag = false; }
  bool& Flag;
};

const char* const UnknownVersionText = "Unable to determine server version";

}  // namespace

TKelError* EQaldoServerRejectConnection::CreateKelError() const {
  TKelError* error = New<TKelError>();
  error->Number = QaldoServerRejectError;
  error->HelpContext = QaldoServerRejectError;
  error->DialogType = dtError;
  error->Title = "Cancelled connection to specified server";
  error->MessageText = RejectTemplate;
  return error;
}

// The reason travels as the single content string, matching the one placeholder, %1, in the text
// that CreateKelError supplies.
void RaiseServerRejection(const std::string& reason) {
  EQaldoServerRejectConnection e =
      MakeDialogException<EQaldoServerRejectConnection>(TContentStrings{reason});
  e.HelpContext = QaldoServerRejectError;
  throw e;
}

// Decides whether ConnectOrStartServer may start a server itself. The name is compared without
// regard to case, so "LocalHost" matches; another spelling of the loopback address, such as "::1",
// counts as remote.
bool IsLocalHostName(const std::string& host) {
  return QaldoUpperCase(host) == "LOCALHOST" || host == "127.0.0.1";
}

TQaldoVersionController* QaldoVersionController() { return TheController; }

// The null check keeps a repeated call from replacing the controller, and with it the requirements
// other code may have added through QaldoVersionController.
void InitialiseQaldoCommunicator() {
  InitialiseQaldoCommand();
  InitialiseQaldoWorkSpace();
  InitialiseServerQaldoAgent();
  if (!TheController) {
    TheController = New<TQaldoVersionController>();
    TheController->RequireServerVersion(2, 6, 1, 2225);
    TheController->RequireApiVersion("legacy-olva", 1, 0);
  }
}

// Takes things down in the reverse order of InitialiseQaldoCommunicator: the controller first, the
// command module last.
void FinaliseQaldoCommunicator() {
  FreeAndNil(TheController);
  FinaliseServerQaldoAgent();
  FinaliseQaldoWorkSpace();
  FinaliseQaldoCommand();
}

// --- TQaldoCommunicator ---

TQaldoCommunicator::TQaldoCommunicator(std::string host) : Host(std::move(host)) {}

TQaldoCommunicator::TQaldoCommunicator(TKeshWorkSpace* workSpace, std::string host)
    : TKeshObject(workSpace), Host(std::move(host)) {}

TQaldoCommunicator::~TQaldoCommunicator() {
  ParkHeldRepairs(this);
  FreeHelpers();
}

void TQaldoCommunicator::Initialise() {
  inherited::Initialise();
  Connected = New<TBooleanAttribute>(Attributes(), "Connected");
  ConnectedEventPortOnly = New<TBooleanAttribute>(Attributes(), "ConnectedEventPortOnly");
}

void TQaldoCommunicator::Finalise() {
  FreeHelpers();
  inherited::Finalise();
  Connected = nullptr;
  ConnectedEventPortOnly = nullptr;
}

// Runs from both Finalise and the destructor; the pointers are null after the first pass, so the
// second finds nothing to free. The handler is detached first because it leads to Disconnect,
// which would use the heartbeat and the attributes in the middle of the teardown.
void TQaldoCommunicator::FreeHelpers() {
  if (ConnectionAdministrator) ConnectionAdministrator->OnDisconnect = nullptr;
  FreeAndNil(ConnectionAdministrator);
  FreeAndNil(CommandProcessor);
  FreeAndNil(Projects);
  FreeAndNil(HeartBeat);
}

void TQaldoCommunicator::SetConnected(bool value) { Connected->SetValue(value); }

void TQaldoCommunicator::SetConnectedEventPortOnly(bool value) {
  ConnectedEventPortOnly->SetValue(value);
}

// Returns crFailed for a socket error or a command timeout that reaches it, but lets a rejection
// through to the caller after disconnecting. The helpers are made once and reused by later calls,
// so UseTls and the port are read here just when the administrator is first created.
uint8_t TQaldoCommunicator::Connect() {
  if (!ConnectionAdministrator)
    ConnectionAdministrator =
        New<TqdConnectionAdministrator>(this, UseTls, UseTls ? TlsPort : Port);
  if (!CommandProcessor) CommandProcessor = New<TqdCommandProcessor>(this);
  if (!Projects) Projects = New<TqdProjects>(this);
  if (!HeartBeat) HeartBeat = New<TqdHeartBeat>(this);
  try {
    ConnectionAdministrator->Connect();
    ConnectionAdministrator->OnDisconnect = [this](TObject* sender) {
      HandleConnectionLost(sender);
    };
    KEL_ASSERT(TheController, "Qaldo version controller is not started");
    TheController->CheckServer(this);
  } catch (const ESocketError&) {
    SetConnected(false);
    return crFailed;
  } catch (const EQaldoCommandTimeOut&) {
    SetConnected(false);
    return crFailed;
  } catch (const EQaldoServerRejectConnection&) {
    // A server this program cannot work with is not kept connected.
    Disconnect();
    throw;
  }
  // Reached once the server has passed its checks. The project is restored before Connected turns
  // true, so whoever watches that attribute finds the attempt already made. EndSessionsLeftOpen
  // has to follow SetConnected, because it returns at once while IsConnected is false.
  HeartBeat->StartAfterConnect();
  RestoreProjectInUse();
  SetConnected(true);
  EndSessionsLeftOpen();
  return crConnected;
}

void TQaldoCommunicator::RestoreProjectInUse() {
  if (CurrentProject.empty()) return;
  TOwned<TqdcProjectUse> use(New<TqdcProjectUse>(this));
  // The name is taken out before the command runs, so a failed Execute does not leave
  // CurrentProject naming a project the gateway has not activated.
  use->ProjectName = std::exchange(CurrentProject, std::string());
  try {
    use->Execute();
  } catch (const std::exception&) {
    // Refused, unanswered or lost again: no project is in use, and the next activation names
    // it.
  }
}

// While Disconnecting is set, HandleConnectionLost ignores the administrator's OnDisconnect, which
// would otherwise start a second Disconnect inside this one. The helpers, the project name and the
// session lists are kept for the next Connect.
void TQaldoCommunicator::Disconnect() {
  TFlagScope scope(Disconnecting);
  if (HeartBeat) HeartBeat->Stop();
  if (ConnectionAdministrator) ConnectionAdministrator->Disconnect();
  SetConnectedEventPortOnly(false);
  SetConnected(false);
}

void TQaldoCommunicator::HandleConnectionLost(TObject*) {
  if (!Disconnecting) Disconnect();
}

// Gives 0 until the first Connect has created the administrator.
uint32_t TQaldoCommunicator::ConnectionNumber() const {
  return ConnectionAdministrator ? ConnectionAdministrator->Socket().GetConnectionNumber() : 0;
}

// Moves the sessions of a lost connection to the left-open list, lazily, the next time a session
// method asks. If A and B were noted on connection 3, the first call on connection 4 moves both
// and records 4, and further calls on 4 return at once. A name already listed is not added twice.
void TQaldoCommunicator::LeaveSessionsOfEarlierConnections() {
  const uint32_t current = ConnectionNumber();
  if (SessionsConnection == current) return;
  for (const std::string& name : SessionsInUse)
    if (!IsSessionLeftOpen(name)) SessionsLeftOpen.push_back(name);
  SessionsInUse.clear();
  SessionsConnection = current;
}

// The token is drawn once per communicator and then kept, so marks made on different connections
// differ just in the number after the "C". With connection 3 the mark is "_H", sixteen hex digits,
// then "C3".
std::string TQaldoCommunicator::SessionMark() {
  if (RunToken.empty()) {
    // Two programs on one gateway, or one program run after another, never draw the same.
    std::random_device device;
    const uint64_t drawn = (uint64_t(device()) << 32) ^ device() ^ uint64_t(plat::GetTickCount()) ^
                           (uint64_t(::getpid()) << 16);
    // Sixteen hex digits and the terminating zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(drawn));
    RunToken = text;
  }
  return "_H" + RunToken + "C" + std::to_string(ConnectionNumber());
}

// Matches the mark up to its "C" and leaves the connection number out, so names made on earlier
// connections are recognised too. Before SessionMark has drawn a token, no name counts as own.
bool TQaldoCommunicator::IsOwnSessionName(const std::string& name) const {
  return !RunToken.empty() && name.find("_H" + RunToken + "C") != std::string::npos;
}

// A name started again leaves the left-open list; otherwise EndSessionsLeftOpen would end a
// session that is in use.
void TQaldoCommunicator::NoteSessionStarted(const std::string& name) {
  LeaveSessionsOfEarlierConnections();
  std::erase(SessionsLeftOpen, name);
  if (!IsSessionInUse(name)) SessionsInUse.push_back(name);
}

void TQaldoCommunicator::NoteSessionEnded(const std::string& name) {
  LeaveSessionsOfEarlierConnections();
  std::erase(SessionsInUse, name);
  std::erase(SessionsLeftOpen, name);
}

void TQaldoCommunicator::NoteSessionLeftOpen(const std::string& name) {
  // Only a name of ours is ever ended unasked.
  if (!IsOwnSessionName(name)) return;
  // Taking the name out of both lists first keeps it from standing in two lists, or twice in this
  // one.
  NoteSessionEnded(name);
  SessionsLeftOpen.push_back(name);
}

bool TQaldoCommunicator::IsSessionInUse(const std::string& name) {
  LeaveSessionsOfEarlierConnections();
  return std::find(SessionsInUse.begin(), SessionsInUse.end(), name) != SessionsInUse.end();
}

// Must not call LeaveSessionsOfEarlierConnections as IsSessionInUse does: that method calls this
// one before it records the new connection number, so the two would recurse without end.
bool TQaldoCommunicator::IsSessionLeftOpen(const std::string& name) {
  return std::find(SessionsLeftOpen.begin(), SessionsLeftOpen.end(), name) !=
         SessionsLeftOpen.end();
}

void TQaldoCommunicator::EndSessionsLeftOpen() {
  // "pp end" pumps messages while it waits: a connect or a session start inside it must not
  // walk the list again.
  LeaveSessionsOfEarlierConnections();
  if (EndingSessionsLeftOpen || SessionsLeftOpen.empty() || !IsConnected()) return;
  TFlagScope ending(EndingSessionsLeftOpen);
  // Walks a copy, because the list can change while a command waits and is shortened below after
  // each name.
  const std::vector<std::string> names = SessionsLeftOpen;
  for (const std::string& name : names) {
    TOwned<TqdcPPEnd> command(New<TqdcPPEnd>(this));
    command->SessionName = name;
    try {
      command->Execute();
    } catch (const EQaldoObjectException&) {
      // Refused: the server holds no such session any more.
    } catch (const std::exception&) {
      // Without an answer the session may still exist, so its name stays listed for a later call.
      // A refusal falls through to the erase instead.
      continue;
    }
    std::erase(SessionsLeftOpen, name);
  }
}

void TQaldoCommunicator::ConnectEventPort() { SetConnectedEventPortOnly(true); }

void TQaldoCommunicator::DisconnectEventPort() {
  TFlagScope scope(Disconnecting);
  SetConnectedEventPortOnly(false);
}

bool TQaldoCommunicator::IsLocalHost() const { return IsLocalHostName(Host); }

// Turns the four listed failures into false; an exception that matches none of them still reaches
// the caller.
bool TQaldoCommunicator::TryConnectOrStartServer() {
  try {
    return ConnectOrStartServer();
  } catch (const EQaldoServerFailedToPing&) {
  } catch (const EQaldoServerFailedToConnect&) {
  } catch (const EQaldoServerFailedToStart&) {
  } catch (const EQaldoServerCannotStart&) {}
  return false;
}

// The ping is sent just when Connect succeeded. If either fails on a local host, a server that is
// running is stopped and started afresh, since it did not answer as it should; for a remote host
// the call ends with an exception.
bool TQaldoCommunicator::ConnectOrStartServer() {
  if (Connect() == crConnected && TServerQaldoAgent::PingServer(this)) return true;
  if (!IsLocalHost()) throw EQaldoServerCannotStart("Cannot start this Qaldo server.");
  TServerQaldoAgent* agent = ServerQaldoAgent();
  KEL_ASSERT(agent, "Qaldo server agent is not started");
  if (agent->IsServerRunning()) agent->StopServer();
  if (!agent->StartServer()) {
    if (plat::DebuggerPresent())
      ShowDebugMessageBox("Error",
                          "Cannot start Qaldo if running in Debugger. Please start Qaldo \r\n"
                          "manually and try to connect again.");
    throw EQaldoServerFailedToStart("Failed to start server.");
  }
  // A server that has ended again (no server in its folder, a Java without it) will never
  // listen: the wait is for one that is still starting.
  uint32_t began = plat::GetTickCount();
  uint8_t result;
  // Makes at least one attempt, a second after the start. The time limit is tested after each
  // attempt, so the last one may end past ServerStartWait. The unsigned difference survives a wrap
  // of the tick counter: from 0xFFFFFF00 to 0x00000100 it gives 512.
  do {
    plat::Sleep(1000);
    result = Connect();
  } while (result != crConnected && agent->IsServerRunning() &&
           TickDifference(began, plat::GetTickCount()) <= ServerStartWait);
  if (result != crConnected) throw EQaldoServerFailedToConnect("Failed to connect to server.");
  if (!TServerQaldoAgent::PingServer(this))
    throw EQaldoServerFailedToPing("Unable to ping server.");
  return true;
}

// --- TQaldoVersionController ---

void TQaldoVersionController::RequireServerVersion(int32_t major, int32_t minor, int32_t release,
                                                   int32_t build) {
  // Requirements add up: a lower version does not loosen a higher one held. The build is raised
  // independently of the other three numbers, so with 2.6.1 build 2225 held, asking for 2.5.9
  // build 2300 gives 2.6.1 build 2300.
  if (major > MinMajor) {
    MinMajor = major;
    MinMinor = minor;
    MinRelease = release;
  } else if (major == MinMajor && minor > MinMinor) {
    MinMinor = minor;
    MinRelease = release;
  } else if (major == MinMajor && minor == MinMinor && release > MinRelease) {
    MinRelease = release;
  }
  MinBuild = std::max(MinBuild, build);
}

// Keeps one entry per category, compared without regard to case, and raises it when the new
// version is higher. With 1.4 held, 2.0 replaces it and a later 1.9 changes nothing.
void TQaldoVersionController::RequireApiVersion(const std::string& category, int32_t major,
                                                int32_t minor) {
  std::string key = QaldoUpperCase(category);
  for (TQaldoVersionRequirement& r : Requirements)
    if (QaldoUpperCase(r.Category) == key) {
      if (major > r.Major) {
        r.Major = major;
        r.Minor = minor;
      } else if (major == r.Major && minor > r.Minor) {
        r.Minor = minor;
      }
      return;
    }
  Requirements.push_back({{category, major, minor}});
}

void TQaldoVersionController::CheckServer(TQaldoCommunicator* communicator) {
  KEL_ASSERT(communicator, "CheckServer needs a communicator");
  if (!ReadServerVersion(communicator)) RaiseServerRejection(UnknownVersionText);
  CheckServerVersion();
  CheckApiVersions(communicator);
}

// Returns false when the command fails with a std::exception, which CheckServer turns into a
// rejection. An answer without the expected parts still returns true and leaves the texts empty
// for CheckServerVersion to judge.
bool TQaldoVersionController::ReadServerVersion(TQaldoCommunicator* communicator) {
  ServerVersionText.clear();
  ServerBuildText.clear();
  try {
    TOwned<TqdcGet> get(New<TqdcGet>(communicator));
    get->Target = "qaldo";
    get->Parameter = "version";
    get->Execute();
    const std::string& value = get->Value;
    // A value such as "Qaldo v2.6.1 (build 2225)" gives "2.6.1", the text from the first v to the
    // next blank, and "2225", the text between "(build " and the closing bracket.
    size_t v = value.find_first_of("vV");
    if (v != std::string::npos) {
      size_t end = value.find(' ', v + 1);
      ServerVersionText =
          value.substr(v + 1, end == std::string::npos ? std::string::npos : end - v - 1);
    }
    size_t b = FindNoCase(value, "(build ");
    if (b != std::string::npos) {
      size_t start = b + 7;
      size_t end = value.find(')', start);
      ServerBuildText =
          value.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Compares the first three dotted parts in order of weight; a part that is absent or not a plain
// number counts as 0. "2.7" is read as 2.7.0 and satisfies 2.6.1, while "2.6" is read as 2.6.0 and
// is refused. The build must reach its minimum as well, even when the version is higher.
void TQaldoVersionController::CheckServerVersion() {
  int32_t part[3] = {0, 0, 0};
  size_t start = 0;
  for (int i = 0; i < 3 && start <= ServerVersionText.size(); ++i) {
    size_t dot = ServerVersionText.find('.', start);
    std::string text =
        ServerVersionText.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (!TryReadInt32(text, part[i])) part[i] = 0;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  auto [major, minor, release] = part;
  if (major < MinMajor || (major == MinMajor && minor < MinMinor) ||
      (major == MinMajor && minor == MinMinor && release < MinRelease))
    RaiseServerRejection("You have connected to Qaldo version " + ServerVersionText +
                         ".  This software requires version " + std::to_string(MinMajor) + "." +
                         std::to_string(MinMinor) + "." + std::to_string(MinRelease));
  // A reply without a readable build number cannot be vouched for.
  int32_t build;
  if (!TryReadInt32(ServerBuildText, build)) RaiseServerRejection(UnknownVersionText);
  if (build < MinBuild)
    RaiseServerRejection("You have connected to Qaldo build " + ServerBuildText +
                         ". This software requires build " + std::to_string(MinBuild));
}

void TQaldoVersionController::CheckApiVersions(TQaldoCommunicator* communicator) {
  TOwned<TqdcAPIver> apiver(New<TqdcAPIver>(communicator));
  bool answered = true;
  try {
    apiver->Execute();
  } catch (const std::exception&) {
    answered = false;
  }
  if (!answered) RaiseServerRejection(UnknownVersionText);
  for (const TQaldoVersionRequirement& r : Requirements) {
    const TQaldoApiVersion* server = apiver->GetApiVersion(r.Category);
    std::string quoted = "\"" + r.Category + "\"";
    if (!server) RaiseServerRejection("Unable to determine API version for category " + quoted);
    // The major number must be equal and the minor at least as high: against a required 1.0, a
    // server with 1.3 passes and one with 2.0 is refused.
    if (server->Major != r.Major)
      RaiseServerRejection("API version for category " + quoted + " failed to meet requirements." +
                           " Required version must be " + std::to_string(r.Major) +
                           ".x actual version is " + server->Text());
    if (server->Minor < r.Minor)
      RaiseServerRejection("API version for category " + quoted + " failed to meet requirements." +
                           " Minumum required version is " + r.Text() + " actual version is " +
                           server->Text());
  }
}
