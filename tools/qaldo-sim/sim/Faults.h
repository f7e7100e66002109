// Faults injected on request, chosen per test: by "--fault RULE" at start-up or by the
// control line "sim fault RULE" on any connection. RULE reads
//   delay <ms> | silence | disconnect | malformed ["<line>"] | error "<reply text>" ["<more>"...]
//   | vanish
// ("vanish": the database object the command's first argument names is deleted just before
// the command runs, as by another program between two commands of a client's road; the
// command then runs as usual)
// followed by optional "for <words>" (the command must begin with these words, without
// regard to case; quote several words), "skip <n>" (the first n matching commands pass) and
// "times <n>" (default: every matching command).
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

enum class FaultKind { Delay, Silence, Disconnect, Malformed, Error, Vanish };

struct FaultRule {
  FaultKind Kind = FaultKind::Delay;
  int DelayMs = 0;
  std::string Text;  // error reply text, or the malformed line ("{id}" is replaced by the id)
  std::vector<std::string> Replies;     // an error's reply lines in order: Text first
  std::vector<std::string> MatchWords;  // lower case; empty matches any command
  int Remaining = -1;                   // -1: no limit
  int Skip = 0;                         // matching commands still to let pass
};

// nullopt and an error text when the faultText does not parse.
std::optional<FaultRule> ParseFault(std::string_view faultText, std::string& error);

class FaultTable {
 public:
  void Add(FaultRule rule);
  void Clear();
  // The first rule that matches the command, used up by one; nullopt when none does.
  std::optional<FaultRule> Take(std::string_view commandText);
  // The rules not yet used up: a test waits for its fault to be taken.
  size_t Armed();

 private:
  std::mutex Mutex;
  std::vector<FaultRule> Rules;
};

}  // namespace sim
