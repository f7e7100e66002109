// Small text helpers of the simulator: case folding, word splitting, quoted tokens, base64
// and XML escaping. Written for the server's side only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

std::string Lower(std::string_view s);
bool IEquals(std::string_view a, std::string_view b);
std::string Trim(std::string_view s);
// Words separated by runs of blanks (a command line may hold two blanks in a row).
std::vector<std::string> SplitWords(std::string_view s);
std::vector<std::string> Split(std::string_view s, char sep, bool skipEmpty);
// Words where a double-quoted run counts as one word (quotes removed); nullopt when a
// quote is left open.
std::optional<std::vector<std::string>> SplitQuoted(std::string_view s);
// The text after the first `count` words of `s` (leading blanks skipped), "" when fewer.
std::string RestAfterWords(std::string_view s, size_t count);
std::optional<long> ToInt(std::string_view s);
bool IsDigits(std::string_view s);

std::string Base64Encode(std::string_view bytes);
// Blanks and line breaks are ignored; nullopt for any other character outside the alphabet
// or a broken final group.
std::optional<std::string> Base64Decode(std::string_view text);

std::string XmlEscape(std::string_view s);
void AppendXmlEscaped(std::string& out, std::string_view s);

}  // namespace sim
