// Where the program lives and what it runs under.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace plat {

// The folder of the executable, or OLVA_HOME when set; ends without a slash.
std::string ProgramFolder();
// The temporary folder (TMPDIR or /tmp).
std::string TempFolder();
// Path of the running executable.
std::string ExecutablePath();

// A debugger was attached when first asked (TracerPid of /proc/self/status is not 0), unless
// forced.
bool DebuggerPresent();
// Tests force the answer; std::nullopt returns to the real test.
void ForceDebuggerPresent(std::optional<bool> value);

// The process's command line as the program received it (argv[1..]).
void SetCommandLine(int argc, const char* const* argv);
const std::vector<std::string>& CommandLineArguments();

// What each program does before anything else, the same in all of them: the signal
// dispositions of Signals.h, and the command line kept.
void StartProgram(int argc, const char* const* argv);

}  // namespace plat
