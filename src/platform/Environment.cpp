/*
 * Finds the program's folder and temporary folder from environment variables, with the
 * executable's link in /proc and /tmp as fallbacks. A debugger is detected from the process
 * status, unless an answer is forced. StartProgram stores the arguments that CommandLineArguments
 * later returns.
 */
#include "platform/Environment.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "platform/Signals.h"

namespace plat {
namespace {
std::optional<bool> ForcedDebugger;
std::mutex ArgsLock;
std::vector<std::string> Args;
}  // namespace

std::string ExecutablePath() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  // readlink writes no terminating zero, so the returned length ends the string.
  return std::string(buf, static_cast<size_t>(n));
}

std::string ProgramFolder() {
  if (const char* home = std::getenv("OLVA_HOME"); home && *home) {
    std::string h = home;
    while (h.size() > 1 && h.back() == '/') h.pop_back();
    return h;
  }
  std::string exe = ExecutablePath();
  auto slash = exe.rfind('/');
  // An unreadable link leaves exe empty, without a slash, and gives ".".
  return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

std::string TempFolder() {
  const char* t = std::getenv("TMPDIR");
  std::string dir = (t && *t) ? t : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// Read once per process: the live-instance registry asks on every object's construction
// and destruction, and the two answers must agree for its counts to balance.
bool DebuggerPresent() {
  // Tested before the cached answer, so forcing works even after the real test has run.
  if (ForcedDebugger) return *ForcedDebugger;
  static const bool traced = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      // The 10 skips "TracerPid:"; atoi passes over the blank before the number.
      if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
    }
    return false;
  }();
  return traced;
}

void ForceDebuggerPresent(std::optional<bool> value) { ForcedDebugger = value; }

void SetCommandLine(int argc, const char* const* argv) {
  std::lock_guard<std::mutex> g(ArgsLock);
  Args.clear();
  for (int i = 1; i < argc; ++i) Args.emplace_back(argv[i]);
}

const std::vector<std::string>& CommandLineArguments() { return Args; }

void StartProgram(int argc, const char* const* argv) {
  IgnoreFileSizeSignal();
  SetCommandLine(argc, argv);
}

}  // namespace plat
