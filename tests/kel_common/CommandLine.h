// The command line as the program would receive it, for the object's life.
#pragma once

#include <string>
#include <vector>

#include "kel_common/CmdParam.h"
#include "platform/Environment.h"

class TCommandLine {
 public:
  explicit TCommandLine(std::vector<std::string> arguments, const std::string& program = "olva") {
    // Place 0 holds the program name, as in main's argv. It must go in before the c_str() pointers
    // are taken, since an insertion may invalidate them.
    arguments.insert(arguments.begin(), program);
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    plat::SetCommandLine(static_cast<int>(argv.size()), argv.data());
    // The parameter list is built by initialising, so new arguments count only after this restart.
    FinaliseCmdParam();
    InitialiseCmdParam();
  }
  ~TCommandLine() {
    plat::SetCommandLine(0, nullptr);
    FinaliseCmdParam();
    InitialiseCmdParam();
  }
  TCommandLine(const TCommandLine&) = delete;
  TCommandLine& operator=(const TCommandLine&) = delete;
};
