#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "support/TempFolder.h"
#include "platform/AtomicFile.h"
#include "platform/Environment.h"

namespace {

// Files of the folder, temporary ones included.
int FileCount(const std::string& dir) {
  int files = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir)) ++files;
  return files;
}

}  // namespace

using AtomicFile = TTempFolderTest;

TEST_F(AtomicFile, ReplacesTheFileKeepingItsPermissionsAndFollowingALink) {
  std::string path = Dir + "/project.olv";
  plat::WriteFileAtomic(path, "first");
  EXPECT_EQ(ReadFile(path), "first");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  std::string link = Dir + "/link.olv";
  std::filesystem::create_symlink(path, link);

  plat::WriteFileAtomic(link, "second");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFile(path), "second");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(FileCount(Dir), 2);  // no temporary file left beside them

  EXPECT_THROW(plat::WriteFileAtomic(path + "/inside", "x"), std::system_error);
  EXPECT_EQ(ReadFile(path), "second");
}

// Files added to a replacement keep their old content until it commits; one that is never
// committed leaves its old content and no temporary file.
TEST_F(AtomicFile, AReplacementChangesItsFilesOnlyWhenItCommits) {
  std::string a = Dir + "/a.dat", b = Dir + "/b.dat";
  plat::WriteFileAtomic(a, "old a");
  {
    plat::TFileReplacement files;
    files.Add(a, "new a");
    files.Add(b, "new b");
    EXPECT_EQ(ReadFile(a), "old a");
    EXPECT_FALSE(std::filesystem::exists(b));
    files.Commit();
  }
  EXPECT_EQ(ReadFile(a), "new a");
  EXPECT_EQ(ReadFile(b), "new b");
  {
    plat::TFileReplacement files;
    files.Add(a, "dropped");
    EXPECT_THROW(files.Add(Dir + "/missing/c.dat", "x"), std::system_error);
  }
  EXPECT_EQ(ReadFile(a), "new a");
  EXPECT_EQ(FileCount(Dir), 2);

  // A replacement whose last rename fails (a folder stands where its file would go) takes
  // back the files it has already replaced: the old one has its content, the new one is gone.
  std::string folder = Dir + "/folder";
  std::filesystem::create_directory(folder);
  std::filesystem::create_directory(folder + "/inside");
  {
    plat::TFileReplacement files;
    files.Add(a, "newer a");
    files.Add(Dir + "/c.dat", "new c");
    files.Add(folder, "not a folder");
    EXPECT_THROW(files.Commit(), std::system_error);
  }
  EXPECT_EQ(ReadFile(a), "new a");
  EXPECT_FALSE(std::filesystem::exists(Dir + "/c.dat"));
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/inside"));
  EXPECT_EQ(FileCount(Dir), 3);  // a.dat, b.dat and the folder, no temporary file
}

// A read-only file is refused even where the process could write it (as the super-user).
TEST_F(AtomicFile, AReadOnlyFileIsNotReplaced) {
  std::string path = Dir + "/project.olv";
  plat::WriteFileAtomic(path, "first");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  try {
    plat::WriteFileAtomic(path, "second");
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EACCES);
  }
  EXPECT_EQ(ReadFile(path), "first");
  EXPECT_EQ(FileCount(Dir), 1);
}

// In a program started as the programs start, a write under a file-size limit fails instead
// of the process being killed, and the old file stays whole with no temporary file beside it.
// The child process takes the limit, so that the test runner keeps its own.
TEST_F(AtomicFile, AWriteBeyondTheFileSizeLimitFailsWithoutKillingTheProcess) {
  std::string path = Dir + "/project.olv";
  plat::WriteFileAtomic(path, "first");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const char* argv[] = {"program"};
    plat::StartProgram(1, argv);
    struct rlimit limit {
      4096, 4096
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    int code = 1;
    try {
      plat::WriteFileAtomic(path, std::string(10000, 'x'));
    } catch (const std::system_error& e) {
      code = e.code().value() == EFBIG ? 0 : 2;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(path), "first");
  EXPECT_EQ(FileCount(Dir), 1);
}
