// Starting the gateway server on this machine when nothing answers on localhost: the server
// folder comes from the machine key store, a stale lock file is removed and the server
// program is started in that folder.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "kel_common/Kel_Class.h"

class TQaldoCommunicator;

// Starts one program and keeps its process.
class TShellWin32 : public TObject {
  KEL_CLASS(TShellWin32, TObject)
 public:
  ~TShellWin32() override = default;
  std::string WorkingFolder;
  std::string Program;
  std::vector<std::string> Parameters;

  // Starts without waiting; raises plat::EProcess when the program cannot be started.
  void Execute();
  bool IsRunning() const;
  void Stop();

 private:
  pid_t Pid = 0;
};

class TServerQaldoAgent : public TObject {
  KEL_CLASS(TServerQaldoAgent, TObject)
 public:
  static constexpr const char* ServerKey = "\\Software\\Quarvelco\\Qaldo\\CurrentVersion\\";
  static constexpr const char* ServerFolderValue = "PathToQaldo";
  static constexpr const char* LockFileName = "qaldo.lock";
  static constexpr uint32_t StartPause = 1000;

  // The program started in the server folder and its arguments; a test or a development
  // setup may start the simulator instead.
  std::string ServerProgram = "java";
  std::vector<std::string> ServerParameters = {"-jar", "qaldo.jar"};

  // The folder with a trailing "/"; just "/" when the value is missing.
  std::string ReadServerFolder();
  static void DeleteLockFile(const std::string& folder);
  // False when the program could not be started.
  bool StartServer();
  bool IsServerRunning() const { return Shell.IsRunning(); }
  void StopServer() { Shell.Stop(); }
  // A noop with the ping time-out; any failure counts as no answer.
  static bool PingServer(TQaldoCommunicator* communicator);

 private:
  TShellWin32 Shell;
};

// The process-wide local-server starter (nullptr outside the module's life).
TServerQaldoAgent* ServerQaldoAgent();
void InitialiseServerQaldoAgent();
void FinaliseServerQaldoAgent();
