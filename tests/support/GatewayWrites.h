// The lines of a gateway log that change what the gateway holds or does: its database, its
// projects and their running, a unit's programming or files, the locks and sessions of others,
// the bus's units and groups. A road that only looks must leave none of them.
#pragma once

#include <cctype>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace qtest {

// Each writing command of the gateway, word by word; "*" stands for any one word (the target).
inline std::vector<std::string> GatewayWrites(const std::vector<std::string>& lines) {
  static constexpr std::string_view Writes[] = {
      "DBADD", "DBSET", "DBDELETE", "DBCOPY", "DBRENAMENET", "DBSAVE", "PROJECT SAVE",
      "PROJECT NEW", "PROJECT DELETE", "PROJECT RENAME", "PROJECT COPY", "PROJECT STOP",
      "PROJECT CLOSE", "TRANSFORM PROJECT", "PP SET", "PP SAVE", "PP RESET_TO_DEFAULTS",
      "PP CANCEL_LOCK", "NET DELETE", "NET RENAME", "NET CLOSE", "NET LOAD DB", "NET SAVE DB",
      "NET LEARN", "NET SET_PROJECT_IDENTIFY", "NEW GROUP", "FILE UPLOAD",
      // A bus unit's address or value; the groups' levels and events.
      "SET", "ON", "OFF", "RAMP", "TRIGGER EVENT", "LIGHTING LABEL", "ENABLE LABEL",
      "TRIGGER LABEL",
      // A unit's database copy taken from the bus, a unit moved off a shared address, its
      // counters reset.
      "DO * SYNC", "DO * PSYNC", "DO * QSYNC", "DO * UNRAVEL", "DO * RESETOPSTATS"};
  auto words = [](std::string_view text) {
    std::vector<std::string> split;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;) split.push_back(word);
    return split;
  };
  std::vector<std::string> writes;
  for (const std::string& line : lines) {
    // A client may lead its commands with its tag and a sequence number in brackets.
    const size_t close =
        line.starts_with('[') || line.starts_with('&') ? line.find(']') : std::string::npos;
    std::string command = close == std::string::npos ? line : line.substr(close + 1);
    command.erase(0, command.find_first_not_of(' '));
    std::string upper = command;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::vector<std::string> said = words(upper);
    for (std::string_view write : Writes) {
      const std::vector<std::string> pattern = words(write);
      bool match = said.size() >= pattern.size();
      for (size_t i = 0; match && i < pattern.size(); ++i)
        match = pattern[i] == "*" || pattern[i] == said[i];
      if (match) {
        writes.push_back(command);
        break;
      }
    }
  }
  return writes;
}

}  // namespace qtest
