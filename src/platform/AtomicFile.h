// Replacing a file as a whole: the new content goes to a temporary file beside it, reaches
// the disk, and is renamed over the old one, so that a failure half way (a full disk, a
// folder that refuses the write) leaves the old file exactly as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Raises std::system_error naming the file when any step fails; the temporary file is then
// removed. A symbolic link is followed, so that the file it points at is replaced. A new
// file gets the permissions the umask allows, an existing one keeps its own; a read-only one
// (no write permission for anyone, or none for this process) is refused with EACCES. With
// SIGXFSZ ignored (IgnoreFileSizeSignal), a write beyond the file-size limit fails with EFBIG.
void WriteFileAtomic(const std::string& path, std::string_view data);

// Files replaced together: each new content is written beside its file when it is added (a
// failure raises there, as WriteFileAtomic would), and Commit replaces them all once the disk
// has them all, which costs little more than replacing one. Added files that are not
// committed are dropped, their old files left as they were; so are all of them when one of
// the replacements fails, the files already replaced taking their old content back.
class TFileReplacement {
 public:
  TFileReplacement() = default;
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;
  ~TFileReplacement();

  void Add(const std::string& path, std::string_view data);
  // Raises std::system_error naming the file whose step failed; every file then has its old
  // content (or none, where there was no file).
  void Commit();

  struct TPendingFile {
    std::string Path;  // as given
    std::string Target;
    std::string Folder;
    std::string Temporary;
    int Fd = -1;
  };

 private:
  void Discard();

  std::vector<TPendingFile> Pending;
};

}  // namespace plat
