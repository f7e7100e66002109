// Cutting a text at a separator into an array, and the locale-free real reader.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The parts before each separator, empty ones kept; the part after the last separator only
// when it is not empty. An empty text gives no parts.
std::vector<std::string> SplitToArray(std::string_view text, std::string_view separator);
// DotTextToFloatDef with default 0.
double DotTextToFloat(std::string_view text);
