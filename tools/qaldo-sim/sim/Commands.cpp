/*
 * Picks the handler for a received command and gives handlers the means to read arguments and
 * write coded reply lines. Registration fills a table of split, lowered keywords; Run chooses the
 * longest entry that matches the leading words and records how many words it took, and the
 * argument accessors count from there. Handlers answer through the Reply, whose final line closes
 * the command.
 */
#include "sim/Commands.h"

#include "sim/Text.h"

namespace sim {

namespace {

// One block for the line: a project's reply is thousands of them.
std::string CodeLine(int code, char separator, std::string_view text) {
  std::string line = std::to_string(code);
  line.reserve(line.size() + 1 + text.size());
  line.append(1, separator).append(text);
  return line;
}

}  // namespace

void Reply::More(int code, std::string_view text) { Lines.push_back(CodeLine(code, '-', text)); }
void Reply::Final(int code, std::string_view text) { Lines.push_back(CodeLine(code, ' ', text)); }

void Reply::List(int code, const std::vector<std::string>& lines) {
  // An empty list writes nothing, not even a closing line, so the caller needs at least one line.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i + 1 < lines.size())
      More(code, lines[i]);
    else
      Final(code, lines[i]);
  }
}

const std::string& CommandContext::Arg(size_t i) const {
  // Gives a missing argument something to refer to: with two keywords and four words, Arg(1) is
  // Words[3] and Arg(2) is this string.
  static const std::string empty;
  return KeywordCount + i < Words.size() ? Words[KeywordCount + i] : empty;
}

std::string CommandContext::Rest(size_t skipArgs) const {
  return RestAfterWords(Text, KeywordCount + skipArgs);
}

Project* CommandContext::Current() {
  // Looked up by name on each call, so a project deleted meanwhile gives null and not a stale
  // pointer.
  return Conn.CurrentProject.empty() ? nullptr : Db().FindProject(Conn.CurrentProject);
}

void CommandTable::Add(std::string_view keywords, CommandHandler handler) {
  Entries.push_back({SplitWords(Lower(keywords)), std::move(handler)});
}

void CommandTable::Run(CommandContext& ctx) const {
  // Every command is held against every entry: the first word, lowered once, turns most
  // entries away with a plain compare.
  const std::string first = ctx.Words.empty() ? std::string() : Lower(ctx.Words[0]);
  const Entry* best = nullptr;
  for (auto& e : Entries) {
    // Also keeps Words[k] below in range.
    if (e.Keywords.size() > ctx.Words.size()) continue;
    if (!e.Keywords.empty() && e.Keywords[0] != first) continue;
    bool match = true;
    for (size_t k = 1; k < e.Keywords.size() && match; ++k)
      match = IEquals(e.Keywords[k], ctx.Words[k]);
    // Strictly longer, so between matches of equal length the entry added first stays.
    if (match && (!best || e.Keywords.size() > best->Keywords.size())) best = &e;
  }
  if (!best) {
    ReplySyntax(ctx.Out, "unknown command");
    return;
  }
  // Must be set before the handler runs, since Arg, ArgCount and Rest count from it.
  ctx.KeywordCount = best->Keywords.size();
  best->Handler(ctx);
}

void ReplyOk(Reply& r) { r.Final(200, "OK"); }
void ReplySyntax(Reply& r, std::string_view why) {
  r.Final(400, "Syntax Error: " + std::string(why));
}
void ReplyNoProject(Reply& r) { r.Final(440, "No project to perform this operation on"); }

void ReplyBadObject(Reply& r, const PathRef& ref, std::string_view path) {
  if (ref.NoProject)
    ReplyNoProject(r);
  else
    r.Final(401, "Bad object or device ID: Element " +
                     (ref.Missing.empty() ? std::string(path) : ref.Missing) + " not found.");
}

void ReplyXml(Reply& r, const std::string& xml) {
  const size_t chunk = 200;
  // 450 characters make lines of 200, 200 and 50 plus the OK: 450 / 200 + 2 = 4.
  r.Lines.reserve(r.Lines.size() + xml.size() / chunk + 2);
  for (size_t i = 0; i < xml.size(); i += chunk)
    r.More(347, std::string_view(xml).substr(i, chunk));
  ReplyOk(r);
}

LiveUnit* LiveUnitOf(const PathRef& ref) {
  if (!ref.Proj || ref.Network < 0 || ref.Unit < 0) return nullptr;
  return ref.Proj->FindLiveUnit(ref.Network, ref.Unit);
}

const CommandTable& StandardCommands() {
  static const CommandTable table = [] {
    CommandTable t;
    RegisterConnectCommands(t);
    RegisterProjectCommands(t);
    RegisterDatabaseCommands(t);
    RegisterNetworkCommands(t);
    RegisterProgrammingCommands(t);
    RegisterValueCommands(t);
    RegisterFileCommands(t);
    RegisterSendCommands(t);
    return t;
  }();
  return table;
}

}  // namespace sim
