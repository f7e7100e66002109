// A text that many objects hold alike: an element's name, an attribute's description, a
// boolean's words. Each different text is kept once for the process and a holder keeps a
// pointer to it, one word where a std::string takes four (and a heap block beyond fifteen
// characters), which counts in members of objects that a project holds by the ten thousand.
// The texts are never freed: only texts that repeat, and so are few, belong here (never an
// identity or a value that differs from object to object).
//
// It reads as the std::string it holds, and is set from any text.
#pragma once

#include <string>
#include <string_view>

class TSharedText {
 public:
  TSharedText() = default;
  TSharedText(std::string_view text) : Text(Keep(text)) {}
  TSharedText(const std::string& text) : Text(Keep(text)) {}
  TSharedText(const char* text) : Text(Keep(text)) {}

  const std::string& str() const { return *Text; }
  operator const std::string&() const { return *Text; }
  operator std::string_view() const { return *Text; }
  const char* c_str() const { return Text->c_str(); }
  bool empty() const { return Text->empty(); }
  size_t size() const { return Text->size(); }

  // The same text is the same kept copy.
  friend bool operator==(const TSharedText& a, const TSharedText& b) { return a.Text == b.Text; }

 private:
  // The kept copy of the text; the empty text is kept from the start.
  static const std::string* Keep(std::string_view text);

  const std::string* Text = &EmptyText;
  static const std::string EmptyText;
};
