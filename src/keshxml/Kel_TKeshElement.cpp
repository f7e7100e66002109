#include "Kel_TKeshElement.h"

std::string KeshUpperCase(const std::string& text) {
  std::string result = text;
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

bool KeshSameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && KeshUpperCase(a) == KeshUpperCase(b);
}

void TKeshElement::SetName(const std::string& name) {
  Name = name;
  UpperName = KeshUpperCase(name);
}

std::string TKeshElement::GetAsString() { return {}; }

void TKeshElement::SetAsString(const std::string& value) {
  throw Exception("Unable to set KeshElement as a string");
}

std::string TKeshElement::GetXML() { return {}; }

TKeshElement* TKeshElement::FindElement(const std::string& path) {
  return path.empty() ? this : nullptr;
}

std::string TKeshElement::GetXMLContent() { return {}; }
