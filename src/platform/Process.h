// Programs started from this one and left to run on their own (the local gateway server,
// the companion dial-up program), and a look at what else runs on the machine.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace plat {

class EProcess : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Starts program (looked up in PATH when it has no "/") with args in workingFolder (this
// process's folder when empty), in a session of its own with standard input and output on
// /dev/null, and returns without waiting. Raises EProcess when the program cannot be run
// or the folder cannot be entered.
pid_t StartDetached(const std::string& program, const std::vector<std::string>& args,
                    const std::string& workingFolder = {});

// True while the process exists and has not ended (an ended child is reaped here).
bool IsProcessRunning(pid_t pid);

// Asks the process to end (SIGTERM) and kills it (SIGKILL) when it is still running after
// graceMs; waits for it to end without polling. True when it has ended.
bool StopProcess(pid_t pid, uint32_t graceMs = 5000);

// A running process other than this one whose command line (arguments joined by blanks)
// contains text; the lowest such pid.
std::optional<pid_t> FindProcessByCommandLine(const std::string& text);

}  // namespace plat
