#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/Environment.h"
#include "platform/Process.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class Process : public TTempFolderTest {
 protected:
  void TearDown() override {
    for (pid_t p : Started) plat::StopProcess(p, 0);
    TTempFolderTest::TearDown();
  }
  pid_t Start(const std::string& program, const std::vector<std::string>& args) {
    pid_t p = plat::StartDetached(program, args, Dir);
    Started.push_back(p);
    return p;
  }
  std::vector<pid_t> Started;
};

TEST_F(Process, StartedProgramRunsDetachedUntilStopped) {
  // A duration no other process on the machine is likely to have on its command line.
  const std::string marker = "sleep 59." + std::to_string(::getpid());
  pid_t pid = Start("sleep", {"59." + std::to_string(::getpid())});
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(plat::IsProcessRunning(pid));
  EXPECT_EQ(::getsid(pid), pid);  // a session of its own
  // The spawn returns while the new program is still being loaded; its command line shows
  // once that is done.
  while (plat::IsProcessRunning(pid) &&
         ReadFile("/proc/" + std::to_string(pid) + "/cmdline").empty())
    std::this_thread::yield();
  EXPECT_EQ(plat::FindProcessByCommandLine(marker), pid);

  EXPECT_TRUE(plat::StopProcess(pid, 5000));
  EXPECT_FALSE(plat::IsProcessRunning(pid));
  EXPECT_EQ(plat::FindProcessByCommandLine(marker), std::nullopt);
}

TEST_F(Process, RunsInTheGivenWorkingFolder) {
  pid_t pid = Start("/bin/sh", {"-c", "pwd > where.txt"});
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  std::ifstream in(Dir + "/where.txt");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(fs::canonical(line), fs::canonical(Dir));
}

TEST_F(Process, AnEndedProcessIsNotRunningBeforeItIsReaped) {
  pid_t pid = Start("/bin/true", {});
  siginfo_t info{};
  // Wait for the end but leave the process unreaped, as a zombie.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(plat::IsProcessRunning(pid));
  EXPECT_TRUE(plat::StopProcess(pid, 0));
}

TEST_F(Process, AProgramThatIgnoresTheRequestIsKilledAfterTheGracePeriod) {
  const std::string fifo = Dir + "/ready";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  pid_t pid = Start("/bin/sh", {"-c", "trap '' TERM; echo ready > ready; exec sleep 60"});
  // Opening blocks until the shell has set its trap and opened the other end.
  std::ifstream in(fifo);
  std::string word;
  in >> word;
  ASSERT_EQ(word, "ready");
  EXPECT_TRUE(plat::StopProcess(pid, 100));
  EXPECT_FALSE(plat::IsProcessRunning(pid));
}

TEST_F(Process, StartFailuresRaise) {
  EXPECT_THROW(plat::StartDetached("no-such-program-here", {}, Dir), plat::EProcess);
  EXPECT_THROW(plat::StartDetached("/bin/sleep", {"1"}, Dir + "/missing"), plat::EProcess);
  EXPECT_FALSE(plat::IsProcessRunning(0));
}

}  // namespace
