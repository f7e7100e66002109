/*
 * The constructor makes a folder and records it in Path, which the destructor uses to delete the
 * tree.
 */
#include "support/TempFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Environment.h"

TTempFolder::TTempFolder(const std::string& prefix) {
  std::string pattern = plat::TempFolder() + "/" + prefix + "-XXXXXX";
  // mkdtemp overwrites the X's in place, so pattern holds the real name only after success.
  if (::mkdtemp(pattern.data()))
    Path = pattern;
  else
    ADD_FAILURE() << "cannot make " << pattern;
}

TTempFolder::~TTempFolder() {
  // The error_code overload reports a failed removal here instead of throwing from the destructor.
  std::error_code ec;
  if (!Path.empty()) std::filesystem::remove_all(Path, ec);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
