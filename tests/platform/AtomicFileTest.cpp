#include <sys/stat.h>

#include <system_error>

#include "TempFolder.h"
#include "platform/AtomicFile.h"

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
  int files = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(Dir)) ++files;
  EXPECT_EQ(files, 2);  // no temporary file left beside them

  EXPECT_THROW(plat::WriteFileAtomic(path + "/inside", "x"), std::system_error);
  EXPECT_EQ(ReadFile(path), "second");
}
