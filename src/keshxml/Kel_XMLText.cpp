#include "keshxml/Kel_XMLText.h"

#include <algorithm>
#include <cstdint>

#include "kel_common/Kel_CharClass.h"
#include "platform/TextLines.h"

namespace {

char32_t Cp1252(unsigned char byte) { return kel::CharOfAnsiCode(byte); }

// The character at text[i]; a byte that is not UTF-8 reads as Windows-1252. Answers its length.
size_t NextChar(std::string_view text, size_t i, char32_t& c) {
  size_t pos = i;
  c = kel::NextChar(text, pos);
  if (pos - i == 1 && c >= 0x80) c = Cp1252(static_cast<unsigned char>(c));
  return pos - i;
}

bool IsXMLChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// A byte the escaping changes or leaves out. The double quote and "&" differ in one bit only,
// as do "<" and ">": plain comparisons, which the block search tests many bytes at once with.
bool NeedsEscaping(unsigned char c) {
  return (c < 0x20) | ((c & 0xFB) == '"') | ((c & 0xFD) == '<');
}

// The first byte at or after from that is not ASCII, or the text's size. Runs of ASCII are
// passed over a block at a time: a project file is mostly ASCII.
size_t FindNonASCII(std::string_view text, size_t from = 0) {
  size_t at = plat::FindByte(text, from, [](unsigned char c) { return c >= 0x80; });
  return at == std::string_view::npos ? text.size() : at;
}

bool IsValidUTF8(std::string_view text) {
  for (size_t pos = FindNonASCII(text); pos < text.size(); pos = FindNonASCII(text, pos)) {
    size_t start = pos;
    if (kel::NextChar(text, pos) >= 0x80 && pos - start == 1) return false;
  }
  return true;
}

// The first byte at or after from that is not ASCII or is a control character XML cannot
// carry, or the text's size: what comes before it needs no repair.
size_t FindRepairCandidate(std::string_view text, size_t from) {
  size_t at = plat::FindByte(text, from, [](unsigned char c) {
    return (c >= 0x80) | ((c < 0x20) & (c != '\t') & (c != '\n') & (c != '\r'));
  });
  return at == std::string_view::npos ? text.size() : at;
}

}  // namespace

std::string EscapeXMLText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  AppendEscapedXMLText(out, text);
  return out;
}

void AppendEscapedXMLText(std::string& out, std::string_view text) {
  // Copied a run at a time: most values hold nothing to escape.
  for (size_t i = 0; i < text.size();) {
    size_t run = std::min(plat::FindByte(text, i, NeedsEscaping), text.size());
    out.append(text.substr(i, run - i));
    if (run == text.size()) break;
    switch (text[run]) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default: break;  // a control character XML cannot carry
    }
    i = run + 1;
  }
}

int WideToUTF8Buffer(char* destination, int size, const char16_t* source, int count) {
  if (!source) return 0;
  std::string encoded;
  int written = 0;  // bytes of whole characters that fit
  for (int i = 0; i < count; ++i) {
    char32_t c = source[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && source[i + 1] >= 0xDC00 &&
        source[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (source[i + 1] - 0xDC00);
      ++i;
    }
    size_t before = encoded.size();
    kel::AppendChar(encoded, c);
    if (destination) {
      if (static_cast<int>(encoded.size()) + 1 > size) {
        encoded.resize(before);
        break;
      }
      written = static_cast<int>(encoded.size());
    }
  }
  if (!destination) return static_cast<int>(encoded.size()) + 1;
  if (size <= 0) return 0;
  encoded.copy(destination, static_cast<size_t>(written));
  destination[written] = '\0';
  return written + 1;
}

std::string WideToUTF8(std::u16string_view text) {
  std::string buffer(text.size() * 3 + 1, '\0');
  int n = WideToUTF8Buffer(buffer.data(), static_cast<int>(buffer.size()), text.data(),
                           static_cast<int>(text.size()));
  buffer.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
  return buffer;
}

std::string AnsiToUTF8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char32_t c;
  for (size_t i = 0; i < text.size();) {
    size_t n = NextChar(text, i, c);
    kel::AppendChar(out, c);
    i += n;
  }
  return out;
}

std::string XMLTextToLatin1(std::string ascii) {
  std::string_view text(ascii);
  if (FindNonASCII(text) == text.size()) return ascii;
  std::string out;
  out.reserve(text.size() + 16);
  char32_t c;
  for (size_t i = 0; i < text.size();) {
    size_t run = FindNonASCII(text, i);
    out.append(text.substr(i, run - i));
    if (run == text.size()) break;
    i = run + NextChar(text, run, c);
    if (!IsXMLChar(c)) continue;
    if (c >= 0xA0 && c <= 0xFF)
      out += static_cast<char>(c);
    else
      out.append("&#").append(std::to_string(static_cast<uint32_t>(c))).append(";");
  }
  return out;
}

std::string Latin1ToXMLText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  // Runs of ASCII are copied whole: a project file is mostly ASCII.
  for (size_t i = 0; i < bytes.size();) {
    size_t run = FindNonASCII(bytes, i);
    out.append(bytes, i, run - i);
    if (run == bytes.size()) break;
    kel::AppendChar(out, Cp1252(static_cast<unsigned char>(bytes[run])));
    i = run + 1;
  }
  return out;
}

bool RepairReadXMLText(std::string_view text, std::string& repaired) {
  size_t i = 0;
  char32_t c;
  for (size_t n; (i = FindRepairCandidate(text, i)) < text.size(); i += n) {
    n = NextChar(text, i, c);
    if ((n == 1 && c >= 0x80) || !IsXMLChar(c)) break;
  }
  if (i == text.size()) return false;
  repaired.assign(text.substr(0, i));
  for (size_t n; i < text.size(); i += n) {
    n = NextChar(text, i, c);
    if (IsXMLChar(c)) kel::AppendChar(repaired, c);
  }
  return true;
}

namespace {

// Text declared (or marked) as UTF-8 that is not: the bytes that are no UTF-8 are read as
// Windows-1252 here, once, so that the model holds what the next save writes back.
std::string UTF8FileText(std::string bytes) {
  return IsValidUTF8(bytes) ? bytes : AnsiToUTF8(bytes);
}

// The byte order of UTF-16 text, from its byte-order mark or the "<?" it starts with: 1 for
// little-endian, 2 for big-endian, 0 for none; markLength the bytes the mark takes.
int XMLFileUTF16Order(std::string_view bytes, size_t& markLength) {
  markLength = 2;
  if (bytes.substr(0, 2) == "\xFF\xFE") return 1;
  if (bytes.substr(0, 2) == "\xFE\xFF") return 2;
  markLength = 0;
  if (bytes.substr(0, 4) == std::string_view("<\0?\0", 4)) return 1;
  if (bytes.substr(0, 4) == std::string_view("\0<\0?", 4)) return 2;
  return 0;
}

// UTF-16 code units to UTF-8, a surrogate pair as one character; a lone surrogate becomes the
// replacement character and an odd last byte is dropped.
std::string UTF16FileText(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() / 2 + bytes.size() / 8);
  auto unit = [&](size_t at) -> char32_t {
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return bigEndian ? (first << 8 | second) : (second << 8 | first);
  };
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    kel::AppendChar(out, c);
  }
  return out;
}

}  // namespace

std::string XMLFileBytesToText(std::string bytes) {
  std::string_view view(bytes);
  size_t markLength = 0;
  if (const int order = XMLFileUTF16Order(view, markLength))
    return UTF16FileText(view.substr(markLength), order == 2);
  if (view.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.erase(0, 3);
    return UTF8FileText(std::move(bytes));
  }
  // Plain ASCII reads the same in every encoding this system writes.
  if (FindNonASCII(view) == view.size()) return bytes;
  if (view.substr(0, 5) == "<?xml") {
    std::string_view declaration = view.substr(0, view.find("?>"));
    size_t at = declaration.find("encoding");
    if (at != std::string_view::npos) {
      size_t open = declaration.find_first_of("\"'", at);
      if (open != std::string_view::npos) {
        size_t close = declaration.find(declaration[open], open + 1);
        std::string name(declaration.substr(open + 1, close - open - 1));
        for (char& ch : name)
          if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (name == "UTF-8" || name == "UTF8") return UTF8FileText(std::move(bytes));
        return Latin1ToXMLText(view);
      }
    }
  }
  return IsValidUTF8(view) ? bytes : Latin1ToXMLText(view);
}

std::string LinesWithCRLF(std::string text) {
  EndLinesWithCRLF(text, 0);
  return text;
}

void EndLinesWithCRLF(std::string& text, size_t start) {
  bool lone = false;
  for (size_t i = plat::FindLineBreak(text, start); i != std::string::npos && !lone;
       i = plat::FindLineBreak(text, i + 2))
    lone = text[i] == '\n' || i + 1 == text.size() || text[i + 1] != '\n';
  if (!lone) {
    if (text.size() > start &&
        (text.size() - start < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0))
      text += "\r\n";
    return;
  }
  std::string_view part = std::string_view(text).substr(start);
  std::string lines;
  lines.reserve(part.size() + part.size() / 32 + 2);
  for (size_t i = 0; i < part.size();) {
    size_t end = plat::FindLineBreak(part, i);
    if (end == std::string::npos) end = part.size();
    lines.append(part.substr(i, end - i)).append("\r\n");
    i = end + (part.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  text.replace(start, std::string::npos, lines);
}
