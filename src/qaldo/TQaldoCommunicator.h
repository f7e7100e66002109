// One connection to the gateway server: host, connect with the server version and API
// checks, disconnect, and connect-or-start-a-local-server.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kel_common/Kel_Dialogs.h"
#include "keshxml/Kel_TBooleanAttribute.h"
#include "keshxml/Kel_TKeshObject.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/commands/TqdcNoop.h"

class TqdConnectionAdministrator;
class TqdCommandProcessor;
class TqdHeartBeat;
class TqdProjects;

constexpr int32_t QaldoServerRejectError = 105001;

// The server failed the version or API check: numbered error 105001 with the reason as its
// one parameter; the error is registered the first time it is raised.
class EQaldoServerRejectConnection : public EKelCustomDialogException {
  KEL_CLASS(EQaldoServerRejectConnection, EKelCustomDialogException)
 public:
  using EKelCustomDialogException::EKelCustomDialogException;
  int32_t GetErrorID() const override { return QaldoServerRejectError; }
  TKelError* CreateKelError() const override;
};
[[noreturn]] void RaiseServerRejection(const std::string& reason);

// A framework object that publishes its state in two boolean attributes, "Connected" and
// "ConnectedEventPortOnly", which other objects observe.
class TQaldoCommunicator : public TKeshObject {
  KEL_CLASS(TQaldoCommunicator, TKeshObject)
 public:
  enum : uint8_t { crConnected = 1, crFailed = 4 };
  static constexpr int PlainPort = 20023;
  static constexpr int TlsPort = 20123;
  static constexpr uint32_t PingTimeOut = 10000;
  static constexpr uint32_t ServerStartWait = 30000;

  // The studio chooses the workspace (a gateway workspace accepts communicators).
  explicit TQaldoCommunicator(std::string host = std::string());
  // Made in the workspace; the gateway workspace makes its one communicator without a host.
  explicit TQaldoCommunicator(TKeshWorkSpace* workSpace, std::string host = std::string());
  ~TQaldoCommunicator() override;

  std::string Host;
  // The server's port; the plain port unless a test or a simulator moves it.
  int Port = PlainPort;
  bool Disconnecting = false;
  // Secure connections are never switched on; Connect refuses when it is set.
  bool UseTls = false;
  // The project the last successful "project use" named.
  std::string CurrentProject;

  void SetHost(const std::string& host) { Host = host; }
  bool IsConnected() const { return Connected->GetValue(); }
  bool IsEventPortConnected() const { return ConnectedEventPortOnly->GetValue(); }
  // True while the command connection is usable.
  TBooleanAttribute* GetConnectedAttribute() const { return Connected; }
  // Set and cleared by ConnectEventPort and DisconnectEventPort; no connection behind it.
  TBooleanAttribute* GetConnectedEventPortOnlyAttribute() const { return ConnectedEventPortOnly; }
  uint8_t Connect();
  void Disconnect();
  void HandleConnectionLost(TObject* sender);
  void ConnectEventPort();
  void DisconnectEventPort();
  bool IsLocalHost() const;
  bool ConnectOrStartServer();
  // The same, answering false where the server could be neither reached nor started.
  bool TryConnectOrStartServer();

  // A programming session's name carries its holder: the unit's name and then this mark,
  // "_H" + a token drawn for this communicator (the program run) + "C" + the connection's
  // number. A session is ours exactly when its name carries our token, so that a session is
  // ever set, saved or ended by name only by the program that started it; any other session of
  // a unit is another's, whoever it may be. A session of ours from an earlier connection is
  // no longer in use: the unit's work starts a session of its own, and the old one is ended
  // as left open.
  //   in use: started through the current connection and not ended; left open: ours, whose
  //   end (or start) failed, met silence or a garbled answer, or whose connection was lost;
  //   ended before new work: at each connect and session start.
  std::string SessionMark();
  // The name carries this program's token (through any connection).
  bool IsOwnSessionName(const std::string& name) const;
  void NoteSessionStarted(const std::string& name);
  void NoteSessionEnded(const std::string& name);
  void NoteSessionLeftOpen(const std::string& name);
  bool IsSessionInUse(const std::string& name);
  bool IsSessionLeftOpen(const std::string& name);
  // "pp end" for each session left open. One the server refuses to end is gone already; one
  // whose end meets silence or a lost connection stays for the next attempt.
  void EndSessionsLeftOpen();

  // The number of the connection, counted over the communicator's life: the one that stands, or
  // the last that did. Within one connection the gateway cannot have restarted, so an object
  // number it gave on the connection that still stands names what it gave.
  uint32_t ConnectionNumber() const;

  TqdConnectionAdministrator* GetConnectionAdministrator() const { return ConnectionAdministrator; }
  TqdCommandProcessor* GetCommandProcessor() const { return CommandProcessor; }
  TqdHeartBeat* GetHeartBeat() const { return HeartBeat; }

 protected:
  void Initialise() override;
  // The helpers go before the attributes.
  void Finalise() override;

 private:
  void SetConnected(bool value);
  void SetConnectedEventPortOnly(bool value);
  void FreeHelpers();
  // Sessions in use through a connection that is no longer the current one are left open.
  void LeaveSessionsOfEarlierConnections();
  // The project in use is the connection's: a new connection names it again before any
  // command that depends on it; one the server no longer knows is forgotten.
  void RestoreProjectInUse();

  TBooleanAttribute* Connected = nullptr;               // owned by the attribute manager
  TBooleanAttribute* ConnectedEventPortOnly = nullptr;  // owned by the attribute manager
  TqdConnectionAdministrator* ConnectionAdministrator = nullptr;
  TqdCommandProcessor* CommandProcessor = nullptr;
  TqdProjects* Projects = nullptr;
  TqdHeartBeat* HeartBeat = nullptr;
  std::vector<std::string> SessionsInUse;
  std::vector<std::string> SessionsLeftOpen;
  uint32_t SessionsConnection = 0;  // the connection the record was made through
  std::string RunToken;             // drawn once for this communicator
  bool EndingSessionsLeftOpen = false;
};

// A category and major.minor, as required (here) or as reported by the server (apiver).
struct TQaldoVersionRequirement : TQaldoApiVersion {};

class TQaldoVersionController : public TObject {
  KEL_CLASS(TQaldoVersionController, TObject)
 public:
  // In the order of registration.
  std::vector<TQaldoVersionRequirement> Requirements;
  int32_t MinMajor = 0;
  int32_t MinMinor = 0;
  int32_t MinRelease = 0;
  int32_t MinBuild = 0;
  std::string ServerVersionText;
  std::string ServerBuildText;

  void RequireServerVersion(int32_t major, int32_t minor, int32_t release, int32_t build);
  void RequireApiVersion(const std::string& category, int32_t major, int32_t minor);
  void CheckServer(TQaldoCommunicator* communicator);

  bool ReadServerVersion(TQaldoCommunicator* communicator);
  void CheckServerVersion();
  void CheckApiVersions(TQaldoCommunicator* communicator);
};

// The process-wide version controller (nullptr outside the module's life).
TQaldoVersionController* QaldoVersionController();
// A host that is this machine: "localhost" in any case, or exactly "127.0.0.1".
bool IsLocalHostName(const std::string& host);

// Module start: sequence and placeholder counters, local-server starter, version controller
// with the server version 2.6.1 build 2225 and the API category "legacy-olva" 1.0.
void InitialiseQaldoCommunicator();
void FinaliseQaldoCommunicator();
