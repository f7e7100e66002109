#include "installation/entity/ZarnAgentSupport.h"

#include "kel_common/Kel_Strings.h"

namespace zarn_agent {

namespace {

size_t FindText(const std::string& text, std::string_view what, size_t from, bool ignoreCase) {
  if (what.empty()) return std::string::npos;
  return ignoreCase ? FindNoCase(text, what, from) : text.find(what, from);
}

}  // namespace

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char ch : text) {
    if (ch == ' ' || ch == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += ch;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::vector<std::string> SplitListItems(std::string_view text) {
  std::vector<std::string> items;
  std::string item;
  bool quoted = false, any = false;
  for (char ch : text) {
    if (ch == '"') {
      quoted = !quoted;
      any = true;
      continue;
    }
    if (!quoted && (ch == ',' || ch == ' ')) {
      if (any || !item.empty()) items.push_back(std::move(item));
      item.clear();
      any = false;
      continue;
    }
    item += ch;
  }
  if (any || !item.empty()) items.push_back(std::move(item));
  return items;
}

bool IsDecimalItem(std::string_view text) {
  size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (start == text.size()) return false;
  for (size_t i = start; i < text.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

bool IsHexDigitItem(std::string_view text) {
  if (text.empty()) return false;
  for (char ch : text)
    if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
  return true;
}

std::string ReplaceAllText(std::string text, std::string_view from, std::string_view to,
                           bool ignoreCase) {
  std::string out;
  size_t at = 0;
  for (size_t found; (found = FindText(text, from, at, ignoreCase)) != std::string::npos;
       at = found + from.size()) {
    out.append(text, at, found - at);
    out.append(to);
  }
  out.append(text, at, std::string::npos);
  return out;
}

}  // namespace zarn_agent
