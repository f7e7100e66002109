// Base64 of RFC 4648 (standard alphabet, padded, no line breaks): the blob attributes' XML
// text and the gateway's file transfer.
#pragma once

#include <string>
#include <string_view>

std::string Base64Encode(std::string_view bytes);
// The encoded bytes at the end of text: a recording written into a file's text is encoded
// there, not into a string of its own that is copied after.
void Base64Append(std::string& text, std::string_view bytes);
// Blanks and line breaks are skipped and missing padding is accepted; any other character
// outside the alphabet, or a text that cannot end a group, raises EConvertError.
std::string Base64Decode(std::string_view text);
