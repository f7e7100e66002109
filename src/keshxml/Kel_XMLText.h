// Text helpers of the object XML: escaping, UTF-8 encoding, and the conversions at the edge
// of XML files. Text in memory is UTF-8; the studio file is ISO-8859-1, so characters beyond
// Latin-1 travel as character references and bytes 0x80 to 0x9F read as Windows-1252.
#pragma once

#include <string>
#include <string_view>

// The double quote, "&", "<" and ">" as entities; tab, line feed and carriage return as
// character references (so that line breaks of a memo and blanks in an XML attribute value
// survive the parser's normalisation); the other control characters, which XML 1.0 cannot
// carry at all, are left out. Everything else, apostrophes and bytes above 127 included, is
// copied unchanged.
std::string EscapeXMLText(std::string_view text);
// The same at the end of out: a reference is written without a string of its own.
void AppendEscapedXMLText(std::string& out, std::string_view text);

// UTF-16 code units to UTF-8. A surrogate pair becomes one four-byte sequence; a lone
// surrogate is encoded on its own in three bytes. With a destination: stops before a
// character that would not fit, ends the output with a zero byte within the size and answers
// the bytes written including the zero. Without one: the bytes needed plus one. No source: 0.
int WideToUTF8Buffer(char* destination, int size, const char16_t* source, int count);
std::string WideToUTF8(std::u16string_view text);
// 8-bit text in the program's own encoding to UTF-8: valid UTF-8 stays as it is, any other
// byte is read as Windows-1252.
std::string AnsiToUTF8(std::string_view text);

// The document text (UTF-8) as the bytes of an ISO-8859-1 file: characters 0x80 to 0x9F and
// beyond Latin-1 become character references (0x80..0x9F would read back as Windows-1252),
// characters XML cannot carry are left out, bytes that are not UTF-8 are read as
// Windows-1252 first. Only for text whose markup is ASCII. Plain ASCII is not copied.
std::string XMLTextToLatin1(std::string text);
// Bytes of an ISO-8859-1 file to UTF-8, 0x80 to 0x9F read as Windows-1252.
std::string Latin1ToXMLText(std::string_view bytes);
// The bytes of an XML file as UTF-8 text, by its encoding declaration: UTF-16 of either byte
// order (known by its byte-order mark or by the "<?" it starts with) is decoded; "UTF-8" (or
// its byte-order mark) stays as it is, bytes in it that are not UTF-8 read as Windows-1252;
// any other declared encoding is read as ISO-8859-1 with
// Windows-1252 in 0x80..0x9F; without a declaration, valid UTF-8 stays and anything else is
// read as ISO-8859-1. The parser must then be told that the text is UTF-8 whatever it
// declares. Bytes that need no conversion are handed back without a copy.
std::string XMLFileBytesToText(std::string bytes);

// A value as a parser handed it on, made into what the writer writes back unchanged: a
// character reference to a surrogate or a control character gives text that is no UTF-8 or
// no XML. Bytes that are not UTF-8 read as Windows-1252, characters XML cannot carry are left
// out. False, with nothing made, for text that needs no repair.
bool RepairReadXMLText(std::string_view text, std::string& repaired);

// The text's lines, each ended with CR LF: lines end at CR, LF or CR LF, and the last line
// gets one too (an empty text has no lines). A text whose breaks are all CR LF is not copied.
std::string LinesWithCRLF(std::string text);
// The same for the part of text from start on, in place.
void EndLinesWithCRLF(std::string& text, size_t start);
