// The file area: uploads arrive as base64 lines after the command line, ended by a marker
// line; downloads leave as base64 lines between a start (345) and an end (346) line.
#include "sim/Commands.h"
#include "sim/Text.h"

namespace sim {

void FinishUpload(ServerState& state, const UploadRequest& upload, std::string_view data,
                  Reply& out) {
  auto bytes = Base64Decode(data);
  if (!bytes) {
    out.Final(408, "Operation failed: upload data is not valid base64");
    return;
  }
  state.Db.Files[Lower(upload.FileName)] = {upload.FileName, std::move(*bytes)};
  ReplyOk(out);
}

void RegisterFileCommands(CommandTable& t) {
  // "file upload <name> <<<marker>"; the name may hold blanks.
  t.Add("file upload", [](CommandContext& c) {
    std::string rest = c.Rest();
    size_t mark = rest.rfind(" <<");
    if (mark == std::string::npos || mark == 0 || mark + 3 >= rest.size()) {
      ReplySyntax(c.Out, "file upload <name> <<<marker>");
      return;
    }
    c.Upload = UploadRequest{rest.substr(0, mark), rest.substr(mark + 3)};
  });

  t.Add("file download", [](CommandContext& c) {
    std::string name = c.Rest();
    auto it = c.Db().Files.find(Lower(name));
    if (name.empty() || it == c.Db().Files.end()) {
      c.Out.Final(408, "Operation failed: The system cannot find the file specified");
      return;
    }
    const std::string& bytes = it->second.second;
    c.Out.More(345, "Download of " + it->second.first + " follows");
    // 57 bytes make one base64 line of 76 characters.
    for (size_t i = 0; i < bytes.size(); i += 57)
      c.Out.More(347, Base64Encode(std::string_view(bytes).substr(i, 57)));
    c.Out.Final(346, "Download complete");
  });
}

}  // namespace sim
