/*
 * Launches, watches and stops a local gateway server process, and tests whether a server answers.
 * Starting keeps a fixed order: read the folder, remove the lock file, launch, pause. A true
 * result means only that the process was launched; whether it answers is a separate question for
 * PingServer.
 */
#include "qaldo/TServerQaldoAgent.h"

#include <cstdio>

#include "platform/Clock.h"
#include "platform/KeyStore.h"
#include "platform/Process.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/commands/TqdcNoop.h"

namespace {
TServerQaldoAgent* TheAgent = nullptr;
}

TServerQaldoAgent* ServerQaldoAgent() { return TheAgent; }
void InitialiseServerQaldoAgent() {
  if (!TheAgent) TheAgent = New<TServerQaldoAgent>();
}
void FinaliseServerQaldoAgent() { FreeAndNil(TheAgent); }

void TShellWin32::Execute() { Pid = plat::StartDetached(Program, Parameters, WorkingFolder); }

bool TShellWin32::IsRunning() const { return Pid > 0 && plat::IsProcessRunning(Pid); }

void TShellWin32::Stop() {
  // Zero means no process is held, so a second Stop does nothing.
  if (Pid > 0) plat::StopProcess(Pid, 0);
  Pid = 0;
}

std::string TServerQaldoAgent::ReadServerFolder() {
  std::string folder;
  try {
    folder = plat::TKeyStore::Hive(plat::THive::Machine).ReadString(ServerKey, ServerFolderValue);
  } catch (const plat::EKeyStore&) {}
  // A folder "/srv/q" becomes "/srv/q/", so a file name can be appended directly.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

void TServerQaldoAgent::DeleteLockFile(const std::string& folder) {
  // The result is ignored, as a missing lock file is the normal case.
  std::remove((folder + LockFileName).c_str());
}

bool TServerQaldoAgent::StartServer() {
  std::string folder = ReadServerFolder();
  DeleteLockFile(folder);
  Shell.WorkingFolder = folder;
  Shell.Program = ServerProgram;
  Shell.Parameters = ServerParameters;
  try {
    Shell.Execute();
  } catch (const plat::EProcess&) {
    return false;
  }
  plat::Sleep(StartPause);
  return true;
}

bool TServerQaldoAgent::PingServer(TQaldoCommunicator* communicator) {
  try {
    TOwned<TqdcNoop> noop(New<TqdcNoop>(communicator));
    noop->SetTimeOut(TQaldoCommunicator::PingTimeOut);
    return noop->Execute() == TQaldoCommand::erCompleted;
  } catch (const std::exception&) {
    return false;
  }
}
