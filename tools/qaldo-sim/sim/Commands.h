// The command table: each server command is an entry of leading keywords and a handler that
// writes its reply lines. Families register their entries in their own files, so a new
// command is one more Add.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/Clock.h"
#include "sim/Database.h"
#include "sim/Faults.h"

namespace sim {

struct ServerConfig {
  uint16_t Port = 20023;
  std::string Version = "2.7.0";
  std::string Build = "2301";
  // Reported by "apiver", in this order.
  std::vector<std::pair<std::string, std::string>> ApiVersions = {{"qaldo", "2.7"},
                                                                  {"legacy-olva", "1.0"}};
};

// Everything the connections share; commands run under `Mutex`.
struct ServerState {
  ServerConfig Config;
  Database Db;
  FaultTable Faults;
  Timetable Times;
  std::mutex Mutex;
};

struct ConnectionState {
  int Id = 0;
  std::string CurrentProject;
};

// Reply lines without the bracketed id: "code text" ends the command, "code-text" does not.
struct Reply {
  std::vector<std::string> Lines;
  void More(int code, std::string_view text);
  void Final(int code, std::string_view text);
  // Every line a continuation line but the last, which ends the command.
  void List(int code, const std::vector<std::string>& lines);
};

struct UploadRequest {
  std::string FileName;
  std::string Marker;
};

struct CommandContext {
  ServerState& State;
  ConnectionState& Conn;
  std::string Text;                // the command text as received
  std::vector<std::string> Words;  // its words
  size_t KeywordCount = 0;         // words taken by the table entry
  Reply Out;
  std::optional<UploadRequest> Upload;  // set by "file upload": data lines follow

  Database& Db() { return State.Db; }
  const std::string& Arg(size_t i) const;  // i-th word after the keywords, "" when absent
  size_t ArgCount() const { return Words.size() > KeywordCount ? Words.size() - KeywordCount : 0; }
  std::string Rest(size_t skipArgs = 0) const;  // raw text after the keywords and skipArgs words
  Project* Current();
  PathRef Resolve(std::string_view path) { return Db().Resolve(Current(), path); }
};

using CommandHandler = std::function<void(CommandContext&)>;

class CommandTable {
 public:
  // Keywords separated by blanks, matched without regard to case.
  void Add(std::string_view keywords, CommandHandler handler);
  // Runs the entry with the most matching keywords; unknown commands get a syntax error.
  void Run(CommandContext& ctx) const;

 private:
  struct Entry {
    std::vector<std::string> Keywords;
    CommandHandler Handler;
  };
  std::vector<Entry> Entries;
};

// Standard replies shared by the families.
void ReplyOk(Reply& r);
void ReplySyntax(Reply& r, std::string_view why);
void ReplyNoProject(Reply& r);
void ReplyBadObject(Reply& r, const PathRef& ref, std::string_view path);

void RegisterConnectCommands(CommandTable& t);
void RegisterProjectCommands(CommandTable& t);
void RegisterDatabaseCommands(CommandTable& t);
void RegisterNetworkCommands(CommandTable& t);
void RegisterProgrammingCommands(CommandTable& t);
void RegisterValueCommands(CommandTable& t);
void RegisterFileCommands(CommandTable& t);
// Messages to one unit ("send").
void RegisterSendCommands(CommandTable& t);

// The table with every family.
const CommandTable& StandardCommands();

// Stores an upload once its end marker arrived; `data` is the joined base64 lines.
void FinishUpload(ServerState& state, const UploadRequest& upload, std::string_view data,
                  Reply& out);

// Data chunks of the XML replies.
void ReplyXml(Reply& r, const std::string& xml);

// The live unit a unit path names, whatever its form.
LiveUnit* LiveUnitOf(const PathRef& ref);

}  // namespace sim
