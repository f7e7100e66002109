/*
 * Tests reply texts for fixed words, cuts values and refusal reasons out of them, and makes and
 * recognises the failure for a reply that fits no rule.
 */
#include "qaldo/commands/QaldoReplyRules.h"

#include <string>

#include "kel_common/Kel_Strings.h"

namespace {

// UnknownReply writes these words and IsUnknownReply looks for them, so both have to go on sharing
// the constant.
constexpr std::string_view UnknownReplyWords = "Unknown Response Received \"";

}  // namespace

bool ReplyBeginsWith(std::string_view text, std::string_view prefix) {
  return text.starts_with(prefix);
}

bool ReplyContains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool ReplyContainsAnyCase(std::string_view text, std::string_view part) {
  return FindNoCase(text, part) != std::string_view::npos;
}

bool IsSyntaxError(std::string_view text) { return ReplyContainsAnyCase(text, "syntax error"); }

// The parts may stand in any order and may overlap, as each is searched for from the start; an
// empty list gives true.
bool ReplyContainsAll(std::string_view text, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts)
    if (!ReplyContains(text, part)) return false;
  return true;
}

bool ReplyContainsAllAnyCase(std::string_view text, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts)
    if (!ReplyContainsAnyCase(text, part)) return false;
  return true;
}

std::string ReplyTextAfter(std::string_view text, std::string_view marker, int maxChars) {
  size_t at = text.find(marker);
  // "OID=" is found at 4 in "301 OID=7", so the copy starts at 8 and gives "7". It is missing from
  // "200 OK", where the start is 3 and the result " OK"; a caller that needs the marker has to
  // test for it first.
  size_t start =
      at != std::string_view::npos ? at + marker.size() : (marker.empty() ? 0 : marker.size() - 1);
  std::string_view rest = start < text.size() ? text.substr(start) : std::string_view();
  return maxChars < 0 ? std::string(rest) : LeftStr(rest, maxChars);
}

std::string RefusalReason(std::string_view message) {
  constexpr std::string_view marker = "Operation failed:";
  const size_t at = message.find(marker);
  std::string reason =
      Trim(at == std::string_view::npos ? message : message.substr(at + marker.size()));
  return reason.empty() ? "Operation failed" : reason;
}

std::string ReasonInSentence(std::string_view reason) {
  // Trimmed first, because a line break at the end would hide the full stops from the loop;
  // "Busy.." becomes "Busy".
  std::string words = Trim(reason);
  while (!words.empty() && words.back() == '.') words.pop_back();
  return words;
}

std::string GatewayRefusedSentence(std::string_view reason) {
  const std::string words = ReasonInSentence(reason);
  return words.empty() ? "The gateway refused." : "The gateway refused: " + words + ".";
}

EQaldoCommandError UnknownReply(std::string_view text) {
  return EQaldoCommandError(std::string(UnknownReplyWords) + std::string(text) + "\"");
}

bool IsUnknownReply(const std::exception& failure) {
  const auto* error = dynamic_cast<const EQaldoCommandError*>(&failure);
  // A time-out is ruled out by its type, whatever its words.
  return error && !dynamic_cast<const EQaldoCommandTimeOut*>(&failure) &&
         std::string_view(error->what()).starts_with(UnknownReplyWords);
}
