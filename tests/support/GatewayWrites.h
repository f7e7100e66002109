// The lines of a gateway log that change what the gateway holds: its database, its projects, a
// unit's programming or files. A road that only looks must leave none of them.
#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace qtest {

inline std::vector<std::string> GatewayWrites(const std::vector<std::string>& lines) {
  static constexpr std::string_view Writes[] = {"DBADD",
                                                "DBSET",
                                                "DBDELETE",
                                                "DBCOPY",
                                                "DBRENAMENET",
                                                "DBSAVE",
                                                "PROJECT SAVE",
                                                "PROJECT NEW",
                                                "PROJECT DELETE",
                                                "PROJECT RENAME",
                                                "PROJECT COPY",
                                                "TRANSFORM PROJECT",
                                                "PP SET",
                                                "PP SAVE",
                                                "PP RESET_TO_DEFAULTS",
                                                "NET DELETE",
                                                "NET RENAME",
                                                "NET SAVE DB",
                                                "NET SET_PROJECT_IDENTIFY",
                                                "FILE UPLOAD"};
  std::vector<std::string> writes;
  for (const std::string& line : lines) {
    // A client may lead its commands with its tag and a sequence number in brackets.
    const size_t close =
        line.starts_with('[') || line.starts_with('&') ? line.find(']') : std::string::npos;
    std::string command = close == std::string::npos ? line : line.substr(close + 1);
    command.erase(0, command.find_first_not_of(' '));
    std::string upper = command;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (std::string_view write : Writes)
      if (upper.starts_with(write) &&
          (upper.size() == write.size() || upper[write.size()] == ' ')) {
        writes.push_back(command);
        break;
      }
  }
  return writes;
}

}  // namespace qtest
