/*
 * Default answers of the element protocol: empty text and XML, an exception on setting text, and
 * null for a non-empty path.
 */
#include "keshxml/Kel_TKeshElement.h"

std::string TKeshElement::GetAsString() { return {}; }

void TKeshElement::SetAsString(const std::string& value) {
  throw Exception("Unable to set KeshElement as a string");
}

std::string TKeshElement::GetXML() { return {}; }

TKeshElement* TKeshElement::FindElement(const std::string& path) {
  return path.empty() ? this : nullptr;
}

std::string TKeshElement::GetXMLContent() { return {}; }
