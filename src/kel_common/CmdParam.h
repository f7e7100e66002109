// The program's command-line switches, matched as typed ("/nosplash", "/qaldo=host")
// without regard to case.
#pragma once

#include <string>

// Fills the list from the process command line (plat::CommandLineArguments).
void CollectCommandLineParams();
// A parameter equals name as a whole; false before the list exists.
bool HasCommandLineParam(const std::string& name);
// The text after the first "=" of the first parameter "name=value"; empty when none.
std::string GetCommandLineParamValue(const std::string& name);

// Module start and end.
void InitialiseCmdParam();
void FinaliseCmdParam();
