#include "platform/Process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

extern char** environ;

namespace plat {
namespace {

// Spawn settings released on every road out.
struct TSpawnSetup {
  posix_spawnattr_t Attr;
  posix_spawn_file_actions_t Actions;
  TSpawnSetup() {
    posix_spawnattr_init(&Attr);
    posix_spawn_file_actions_init(&Actions);
  }
  ~TSpawnSetup() {
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attr);
  }
};

// Waits until the process behind pidfd has ended, at most ms.
bool WaitEnded(int pidfd, uint32_t ms) {
  using namespace std::chrono;
  auto deadline = steady_clock::now() + milliseconds(ms);
  for (;;) {
    auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
    struct pollfd p = {pidfd, POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(left < 0 ? 0 : left));
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

// The whole file, or what could be read of it: a process that ends or is loading a program
// while its command line is read answers the read with an error, which a stream would raise.
std::string ReadProcFile(const std::string& path) {
  std::string text;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

void ReapIfChild(pid_t pid) {
  int status;
  ::waitpid(pid, &status, WNOHANG);
}

}  // namespace

pid_t StartDetached(const std::string& program, const std::vector<std::string>& args,
                    const std::string& workingFolder) {
  std::vector<std::string> all;
  all.push_back(program);
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  TSpawnSetup s;
  // The program must not inherit this one's blocked or ignored signals.
  sigset_t none, all_signals;
  sigemptyset(&none);
  sigemptyset(&all_signals);
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) sigaddset(&all_signals, sig);
  posix_spawnattr_setsigmask(&s.Attr, &none);
  posix_spawnattr_setsigdefault(&s.Attr, &all_signals);
  posix_spawnattr_setflags(&s.Attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Nothing of this process's terminal or pipes: a test runner waits for its pipes to close.
  posix_spawn_file_actions_addopen(&s.Actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&s.Actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&s.Actions, 1, 2);
  posix_spawn_file_actions_addclosefrom_np(&s.Actions, 3);
  if (!workingFolder.empty())
    posix_spawn_file_actions_addchdir_np(&s.Actions, workingFolder.c_str());

  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, program.c_str(), &s.Actions, &s.Attr, argv.data(), environ);
  if (rc != 0) {
    std::string where = workingFolder.empty() ? "" : " in " + workingFolder;
    throw EProcess("Cannot start " + program + where + ": " + std::strerror(rc));
  }
  return pid;
}

bool IsProcessRunning(pid_t pid) {
  if (pid <= 0) return false;
  int status;
  pid_t w = ::waitpid(pid, &status, WNOHANG);
  if (w == pid) return false;  // our child, ended just now
  if (w == 0) return true;     // our child, still running
  if (::kill(pid, 0) != 0 && errno != EPERM) return false;
  // An ended process that its parent has not reaped yet still answers kill.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  auto close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return false;
  char state = line[close + 2];
  return state != 'Z' && state != 'X';
}

bool StopProcess(pid_t pid, uint32_t graceMs) {
  if (!IsProcessRunning(pid)) return true;
  int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) {
    if (errno == ESRCH) {  // ended since the look above
      ReapIfChild(pid);
      return true;
    }
    throw EProcess("Cannot watch process " + std::to_string(pid) + ": " + std::strerror(errno));
  }
  // Signals go through the descriptor, so a recycled pid is never hit.
  bool ended = false;
  if (::syscall(SYS_pidfd_send_signal, fd, SIGTERM, nullptr, 0) != 0 && errno == ESRCH)
    ended = true;
  if (!ended) ended = WaitEnded(fd, graceMs);
  if (!ended) {
    ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
    ended = WaitEnded(fd, 10000);
  }
  ::close(fd);
  if (ended) ReapIfChild(pid);
  return ended;
}

std::optional<pid_t> FindProcessByCommandLine(const std::string& text) {
  std::optional<pid_t> found;
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  const pid_t self = ::getpid();
  while (struct dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (*end != '\0' || pid <= 0 || pid == self) continue;
    std::string cmd = ReadProcFile(std::string("/proc/") + e->d_name + "/cmdline");
    if (cmd.empty()) continue;  // kernel threads and ended processes
    if (cmd.back() == '\0') cmd.pop_back();
    for (char& c : cmd)
      if (c == '\0') c = ' ';
    if (cmd.find(text) != std::string::npos && (!found || pid < *found))
      found = static_cast<pid_t>(pid);
  }
  ::closedir(proc);
  return found;
}

}  // namespace plat
