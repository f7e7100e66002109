/*
 * Reads the command line from left to right into an Options, stopping at the first error with its
 * text. Fault rules are parsed here too, so a bad one is refused with the other arguments.
 */
#include "sim/Options.h"

#include "sim/Text.h"

namespace sim {

const char* const kUsage =
    "usage: qaldo-sim [--port N] [--fixture FILE] [--log FILE] [--version V] [--build B]\n"
    "                 [--api CATEGORY=MAJOR.MINOR[,...]] [--fault RULE]...\n"
    "  --port 0 picks a free port; the port is printed on standard output.\n"
    "  RULE: delay MS | silence | disconnect | malformed [\"LINE\"] | error \"REPLY\"\n"
    "        [for \"COMMAND WORDS\"] [times N]\n";

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  // Starts at 0: the arguments must come without the program name.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Tested before the value check because it takes none; the arguments after it are still
    // checked.
    if (a == "--help" || a == "-h") {
      o.Help = true;
      continue;
    }
    if (i + 1 >= args.size()) {
      error = "missing value after " + a;
      return std::nullopt;
    }
    const std::string& v = args[++i];
    if (a == "--port") {
      auto p = ToInt(v);
      // Beyond this range the cast would wrap: 65536 would become 0, which asks for any free port.
      if (!p || *p < 0 || *p > 65535) {
        error = "bad port " + v;
        return std::nullopt;
      }
      o.Config.Port = static_cast<uint16_t>(*p);
    } else if (a == "--fixture") {
      o.FixturePath = v;
    } else if (a == "--log") {
      o.LogPath = v;
    } else if (a == "--version") {
      o.Config.Version = v;
    } else if (a == "--build") {
      o.Config.Build = v;
    } else if (a == "--api") {
      // The list given replaces the one held so far, so of several --api options the last counts,
      // while --fault rules add up.
      o.Config.ApiVersions.clear();
      for (auto& item : Split(v, ',', true)) {
        size_t eq = item.find('=');
        if (eq == std::string::npos || eq == 0) {
          error = "bad api version " + item;
          return std::nullopt;
        }
        o.Config.ApiVersions.emplace_back(item.substr(0, eq), item.substr(eq + 1));
      }
    } else if (a == "--fault") {
      auto rule = ParseFault(v, error);
      if (!rule) return std::nullopt;
      o.Faults.push_back(std::move(*rule));
    } else {
      error = "unknown option " + a;
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace sim
