/*
 * Lists the .h and .cpp files under one folder as sorted paths relative to the project root,
 * written with forward slashes.
 */
#include "layering/SourceFiles.h"

#include <algorithm>

namespace fs = std::filesystem;

std::vector<std::string> SourcesBelow(const fs::path& root, const std::string& folder) {
  std::vector<std::string> paths;
  // The recursive iterator throws on a missing folder; a plain file of that name gives an empty
  // list too.
  if (!fs::is_directory(root / folder)) return paths;
  for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp"))
      paths.push_back(fs::relative(entry.path(), root).generic_string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}
