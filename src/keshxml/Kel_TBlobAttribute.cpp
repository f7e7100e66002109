/*
 * Keeps a blob's bytes in Stream and converts them to and from Base64 text, for strings and XML
 * alike.
 */
#include "keshxml/Kel_TBlobAttribute.h"

#include "kel_common/Kel_Base64.h"

void TBlobAttribute::Initialise() {
  TKeshAttribute::Initialise();
  Kind = catBlob;
}

std::string TBlobAttribute::GetAsString() {
  return Base64Encode(
      std::string_view(reinterpret_cast<const char*>(Stream.data()), Stream.size()));
}

void TBlobAttribute::AppendXML(std::string& out) {
  out.append("<").append(GetName()).append(">");
  // No escaping is needed: the Base64 alphabet holds neither "<" nor "&".
  Base64Append(out, std::string_view(reinterpret_cast<const char*>(Stream.data()), Stream.size()));
  out.append("</").append(GetName()).append(">");
}

void TBlobAttribute::ParseString(const std::string& text) {
  // Decoded in full first, so Stream keeps its old bytes if decoding raises.
  std::string bytes = Base64Decode(text);
  Stream.assign(bytes.begin(), bytes.end());
}

void InitialiseBlobAttribute() {
  AttributeFactory()->RegisterClass(TBlobAttribute::StaticClass(), catBlob);
}
