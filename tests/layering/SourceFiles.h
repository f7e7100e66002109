// The headers and sources of one folder of the project and the folders below it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Their paths relative to root, sorted; none when the folder is not there.
std::vector<std::string> SourcesBelow(const std::filesystem::path& root, const std::string& folder);
