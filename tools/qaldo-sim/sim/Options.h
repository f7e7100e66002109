// The program's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/Commands.h"

namespace sim {

struct Options {
  ServerConfig Config;
  std::string FixturePath;
  std::string LogPath;  // empty: standard error
  std::vector<FaultRule> Faults;
  bool Help = false;
};

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);
extern const char* const kUsage;

}  // namespace sim
