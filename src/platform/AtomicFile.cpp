#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>
#include <system_error>

namespace plat {

namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

[[noreturn]] void Fail(int error, const std::string& path) {
  throw std::system_error(error, std::generic_category(), "Cannot write file \"" + path + "\"");
}

}  // namespace

namespace {

// Writes the temporary file and sets its mode; its writing-back starts at once, so that
// the files of a replacement reach the disk together. Raises for the path, the temporary
// removed.
void WriteTemporary(TFileReplacement::TPendingFile& file, std::string_view data) {
  file.Target = file.Path;
  struct stat st;
  if (::lstat(file.Path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(file.Path.c_str(), resolved)) file.Target = resolved;
  }
  bool exists = ::stat(file.Target.c_str(), &st) == 0;
  mode_t mode;
  if (exists) {
    // A read-only file is not replaced: the rename would pass by the mode that guards it,
    // and the super-user could write into it anyway.
    if ((st.st_mode & 0222) == 0 || ::access(file.Target.c_str(), W_OK) != 0)
      Fail(EACCES, file.Path);
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  file.Folder = FolderOf(file.Target);
  size_t slash = file.Target.rfind('/');
  std::string name = slash == std::string::npos ? file.Target : file.Target.substr(slash + 1);
  std::string temporary = file.Folder + "/." + name + ".XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) Fail(errno, file.Path);

  int error = 0;
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (!error && ::fchmod(fd, mode) != 0) error = errno;
  if (error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    Fail(error, file.Path);
  }
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  file.Temporary = temporary;
  file.Fd = fd;
}

}  // namespace

void WriteFileAtomic(const std::string& path, std::string_view data) {
  TFileReplacement replacement;
  replacement.Add(path, data);
  replacement.Commit();
}

TFileReplacement::~TFileReplacement() { Discard(); }

void TFileReplacement::Add(const std::string& path, std::string_view data) {
  TPendingFile file;
  file.Path = path;
  WriteTemporary(file, data);
  Pending.push_back(std::move(file));
}

void TFileReplacement::Discard() {
  for (TPendingFile& file : Pending) {
    if (file.Fd >= 0) ::close(file.Fd);
    ::unlink(file.Temporary.c_str());
  }
  Pending.clear();
}

void TFileReplacement::Commit() {
  for (TPendingFile& file : Pending) {
    int error = ::fsync(file.Fd) != 0 ? errno : 0;
    if (::close(file.Fd) != 0 && !error) error = errno;
    file.Fd = -1;
    if (error) {
      std::string path = file.Path;
      Discard();
      Fail(error, path);
    }
  }
  // The files replaced so far, each with its old content kept under a name of its own, so
  // that a rename that fails takes them all back: the files change together or not at all.
  struct TReplaced {
    std::string Target;
    std::string OldContent;  // empty when there was no file
  };
  std::vector<TReplaced> replaced;
  std::set<std::string> folders;
  while (!Pending.empty()) {
    TPendingFile& file = Pending.front();
    std::string oldContent = file.Temporary + ".old";
    if (::link(file.Target.c_str(), oldContent.c_str()) != 0) oldContent.clear();
    if (::rename(file.Temporary.c_str(), file.Target.c_str()) != 0) {
      int error = errno;
      std::string path = file.Path;
      if (!oldContent.empty()) ::unlink(oldContent.c_str());
      for (auto done = replaced.rbegin(); done != replaced.rend(); ++done)
        if (done->OldContent.empty())
          ::unlink(done->Target.c_str());
        else
          ::rename(done->OldContent.c_str(), done->Target.c_str());
      Discard();
      Fail(error, path);
    }
    replaced.push_back({file.Target, oldContent});
    folders.insert(file.Folder);
    Pending.erase(Pending.begin());
  }
  for (const TReplaced& done : replaced)
    if (!done.OldContent.empty()) ::unlink(done.OldContent.c_str());
  // The renames themselves must survive a crash: each folder is flushed once.
  for (const std::string& folder : folders) {
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
      ::fsync(folderFd);
      ::close(folderFd);
    }
  }
}

}  // namespace plat
