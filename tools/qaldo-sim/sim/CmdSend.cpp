// Messages to one unit: "send <network> \06<unit><payload>", the unit's address and the
// payload in hexadecimal digits. A unit on the bus answers "300 Response=<hex bytes>": to
// the identify query (payload "0021" and the parameter) with what its fixture gives for that
// parameter, to any other message with nothing.
#include <cctype>
#include <optional>
#include <string>

#include "sim/Commands.h"
#include "sim/Text.h"

namespace sim {

namespace {

std::optional<long> HexByte(std::string_view text) {
  if (text.size() != 2) return std::nullopt;
  long value = 0;
  for (char c : text) {
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                      : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                                                                  : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

void RegisterSendCommands(CommandTable& t) {
  t.Add("send", [](CommandContext& c) {
    Project* project = c.Current();
    if (!project) {
      ReplyNoProject(c.Out);
      return;
    }
    const std::string& message = c.Arg(1);
    const auto network = ToInt(c.Arg(0));
    const auto unitAddress = message.size() >= 5 && message.compare(0, 3, "\\06") == 0
                                 ? HexByte(std::string_view(message).substr(3, 2))
                                 : std::nullopt;
    if (!network || !unitAddress) {
      ReplySyntax(c.Out, "send <network> \\06<unit><payload>");
      return;
    }
    if (!project->FindNetwork(*network) && !project->Live.count(*network)) {
      c.Out.Final(401, "Bad object or device ID: Network not found");
      return;
    }
    LiveUnit* unit = project->FindLiveUnit(*network, *unitAddress);
    if (!unit) {
      c.Out.Final(401, "Bad object or device ID: Unit not found");
      return;
    }
    const std::string payload = message.substr(5);
    std::string response;
    if (payload.size() == 6 && payload.compare(0, 4, "0021") == 0)
      if (const auto parameter = HexByte(std::string_view(payload).substr(4)))
        if (auto it = unit->Identify.find(static_cast<int>(*parameter)); it != unit->Identify.end())
          response = it->second;
    c.Out.Final(300, "Response=" + response);
  });
}

}  // namespace sim
