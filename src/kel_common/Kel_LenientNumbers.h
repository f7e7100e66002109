// Numbers read from texts that may hold anything: stray characters are ignored rather than
// refused. Locale-free: the full stop is the decimal separator, the comma (the thousands
// separator) counts as one too.
#pragma once

#include <cstdint>
#include <string>

// A minus sign anywhere makes the number negative; every character other than a digit or a
// separator is dropped; only the last separator counts; no digits read 0. "12ab3" is 123,
// "5-" is -5, "1,5" is 1.5. Without commaSeparates only the full stop separates and a comma is
// dropped as any other character: "1,000" is 1000.
double LenientTextToNumber(const std::string& text, bool commaSeparates = true);
// The same cut toward zero, held to the int32 range.
int32_t LenientTextToInteger(const std::string& text);
