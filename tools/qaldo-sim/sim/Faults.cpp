/*
 * Turns the text of a fault rule into a FaultRule and keeps the armed rules in a list shared by
 * all callers under one mutex. The first word selects the kind and reads that kind's own
 * arguments; the rest is read as pairs of key and value. Take goes through the rules in the order
 * they were added, counts down their skip and times, and hands out a copy, so that the caller uses
 * it without holding the lock.
 */
#include "sim/Faults.h"

#include "sim/Text.h"

namespace sim {

std::optional<FaultRule> ParseFault(std::string_view faultText, std::string& error) {
  auto words = SplitQuoted(faultText);
  if (!words || words->empty()) {
    error = "empty fault or open quote";
    return std::nullopt;
  }
  auto& w = *words;
  FaultRule rule;
  size_t i = 1;
  std::string kind = Lower(w[0]);
  if (kind == "delay") {
    auto ms = i < w.size() ? ToInt(w[i]) : std::nullopt;
    if (!ms || *ms < 0) {
      error = "delay needs milliseconds";
      return std::nullopt;
    }
    rule.DelayMs = static_cast<int>(*ms);
    ++i;
  } else if (kind == "silence") {
    rule.Kind = FaultKind::Silence;
  } else if (kind == "disconnect") {
    rule.Kind = FaultKind::Disconnect;
  } else if (kind == "vanish") {
    rule.Kind = FaultKind::Vanish;
  } else if (kind == "malformed") {
    rule.Kind = FaultKind::Malformed;
    if (i < w.size() && Lower(w[i]) != "for" && Lower(w[i]) != "times") rule.Text = w[i++];
  } else if (kind == "error") {
    rule.Kind = FaultKind::Error;
    if (i >= w.size()) {
      error = "error needs a reply text";
      return std::nullopt;
    }
    rule.Text = w[i++];
    // Further texts are further reply lines: "error "408-Checking" "200 OK"".
    rule.Replies = {rule.Text};
    // A bare for, skip or times ends the reply lines, since it opens the pairs read below.
    while (i < w.size() && Lower(w[i]) != "for" && Lower(w[i]) != "skip" && Lower(w[i]) != "times")
      rule.Replies.push_back(w[i++]);
  } else {
    error = "unknown fault " + w[0];
    return std::nullopt;
  }
  while (i < w.size()) {
    std::string key = Lower(w[i]);
    if (i + 1 >= w.size()) {
      error = key + " needs a value";
      return std::nullopt;
    }
    if (key == "for") {
      // Lower case here, because Take compares with the lower-cased command.
      rule.MatchWords = SplitWords(Lower(w[i + 1]));
    } else if (key == "times") {
      auto n = ToInt(w[i + 1]);
      if (!n || *n < 1) {
        error = "times needs a positive count";
        return std::nullopt;
      }
      rule.Remaining = static_cast<int>(*n);
    } else if (key == "skip") {
      auto n = ToInt(w[i + 1]);
      if (!n || *n < 0) {
        error = "skip needs a count";
        return std::nullopt;
      }
      rule.Skip = static_cast<int>(*n);
    } else {
      error = "unexpected " + w[i];
      return std::nullopt;
    }
    i += 2;
  }
  return rule;
}

void FaultTable::Add(FaultRule rule) {
  std::lock_guard lock(Mutex);
  Rules.push_back(std::move(rule));
}

void FaultTable::Clear() {
  std::lock_guard lock(Mutex);
  Rules.clear();
}

size_t FaultTable::Armed() {
  std::lock_guard lock(Mutex);
  return Rules.size();
}

std::optional<FaultRule> FaultTable::Take(std::string_view commandText) {
  std::lock_guard lock(Mutex);
  // Most runs arm no fault: a command's words are only made when a rule may want them.
  if (Rules.empty()) return std::nullopt;
  auto words = SplitWords(Lower(commandText));
  for (auto it = Rules.begin(); it != Rules.end(); ++it) {
    // Whole words are compared from the start of the command; a rule without words passes both
    // tests and so matches any command.
    if (it->MatchWords.size() > words.size()) continue;
    bool match = true;
    for (size_t k = 0; k < it->MatchWords.size() && match; ++k)
      match = it->MatchWords[k] == words[k];
    if (!match) continue;
    // A skipped match leaves the command to later rules. With "skip 1 times 2" the first match
    // passes, the second and third are taken, and the rule is then gone.
    if (it->Skip > 0) {
      --it->Skip;
      continue;
    }
    FaultRule taken = *it;
    // The copy above must come first, as erase destroys the rule. An unlimited rule (-1) is never
    // counted down and stays until Clear.
    if (it->Remaining > 0 && --it->Remaining == 0) Rules.erase(it);
    return taken;
  }
  return std::nullopt;
}

}  // namespace sim
