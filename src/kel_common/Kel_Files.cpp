/*
 * Wraps file system calls for the libraries above. Most helpers take an error code and turn a
 * failure into a plain answer, while ReadRegularFile raises instead. Version information is not
 * read from files: it sits in a map shared by all threads under one lock, keyed by a canonical
 * path.
 */
#include "kel_common/Kel_Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
  // Resolves links and dots, so that "/a/./b" and "/a/b" share one key. A name that cannot be
  // resolved serves as its own key.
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

std::string ReadRegularFile(const std::string& fileName, size_t maxSize) {
  // Always throws, so the code after a call to it runs only on success.
  auto fail = [&](const std::string& what, const char* reason) {
    throw EInOutError(what + " file \"" + fileName + "\". " + reason);
  };
  // O_NONBLOCK lets the open of a FIFO return at once, so that the check below can refuse it.
  int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fail("Cannot open", std::strerror(errno));
  struct stat st {};
  // Checks the open descriptor, not the name, so the file examined is the file read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    fail("Cannot open", S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "Not a regular file");
  }
  std::string bytes;
  // Only a hint: the loop below reads to the end even when the size given was 0 or the file has
  // grown.
  bytes.reserve(std::min(static_cast<size_t>(st.st_size), maxSize));
  char buffer[0x10000];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first because close may overwrite errno.
      int error = errno;
      ::close(fd);
      fail("Cannot read", std::strerror(error));
    }
    if (n == 0) break;
    // bytes never outgrows maxSize, so the subtraction cannot wrap, while adding n could at the
    // default maximum. With maxSize 10 and 8 bytes held, 2 more pass and 3 raise.
    if (static_cast<size_t>(n) > maxSize - bytes.size()) {
      ::close(fd);
      throw EFileTooLarge("Cannot read file \"" + fileName + "\". It holds more than " +
                          std::to_string(maxSize) + " bytes");
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

std::string FindFileInFolder(const std::string& folder, const std::string& name) {
  std::string exact = folder + name;
  std::error_code ec;
  if (fs::exists(fs::path(exact), ec)) return exact;
  // An unreadable folder sets ec and ends the loop. Among names differing only in case, the
  // directory's own order decides.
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

bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}
