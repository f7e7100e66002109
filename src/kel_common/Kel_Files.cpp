#include "kel_common/Kel_Files.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "kel_common/Kel_Strings.h"
#include "platform/Environment.h"

namespace fs = std::filesystem;

namespace {
std::mutex VersionLock;
std::map<std::string, TFixedFileVersion> Versions;

std::string CanonicalName(const std::string& fileName) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::path(fileName), ec);
  return ec ? fileName : p.string();
}
}  // namespace

std::string GetProgramFolder() {
  std::string folder = plat::ProgramFolder();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string GetTempFolder() {
  std::string folder = plat::TempFolder();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

void DeleteFileQuiet(const std::string& fileName) {
  std::error_code ec;
  fs::remove(fs::path(fileName), ec);
}

std::string FindFileInFolder(const std::string& folder, const std::string& name) {
  std::string exact = folder + name;
  std::error_code ec;
  if (fs::exists(fs::path(exact), ec)) return exact;
  for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec))
    if (SameText(it->path().filename().string(), name))
      return folder + it->path().filename().string();
  return exact;
}

bool HasFolderPart(const std::string& fileName) { return fileName.find('/') != std::string::npos; }

void SetFixedFileVersion(const std::string& fileName, const TFixedFileVersion& version) {
  std::lock_guard<std::mutex> g(VersionLock);
  Versions[CanonicalName(fileName)] = version;
}

bool GetFixedFileVersion(const std::string& fileName, TFixedFileVersion* version) {
  std::lock_guard<std::mutex> g(VersionLock);
  auto it = Versions.find(CanonicalName(fileName));
  if (it == Versions.end()) return false;
  if (version) *version = it->second;
  return true;
}
