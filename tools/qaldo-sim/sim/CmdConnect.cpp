// The connect dialogue (noop, apiver; "get qaldo version" is answered by get) and the
// simulator's own control line.
#include "sim/Commands.h"
#include "sim/Text.h"

namespace sim {

void RegisterConnectCommands(CommandTable& t) {
  t.Add("noop", [](CommandContext& c) { ReplyOk(c.Out); });

  t.Add("apiver", [](CommandContext& c) {
    auto& apis = c.State.Config.ApiVersions;
    if (apis.empty()) {
      c.Out.Final(138, "");
      return;
    }
    std::vector<std::string> lines;
    for (auto& [category, version] : apis) lines.push_back(category + "=" + version);
    c.Out.List(138, lines);
  });

  // A marker in the server's log; it is never answered, which is what makes the client's
  // time-out road testable.
  t.Add("mark", [](CommandContext&) {});

  t.Add("sim fault", [](CommandContext& c) {
    std::string faultText = c.Rest();
    if (IEquals(Trim(faultText), "clear")) {
      c.State.Faults.Clear();
      ReplyOk(c.Out);
      return;
    }
    std::string error;
    auto rule = ParseFault(faultText, error);
    if (!rule) {
      ReplySyntax(c.Out, error);
      return;
    }
    c.State.Faults.Add(std::move(*rule));
    ReplyOk(c.Out);
  });
}

}  // namespace sim
