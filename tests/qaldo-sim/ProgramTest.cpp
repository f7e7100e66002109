// The program itself, started as scripts/run starts it, with the demonstration data.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "SimTestSupport.h"

namespace simtest {
namespace {

// Starts the built program as a child process, learns its port from the first line it prints into
// a pipe, asks three questions over a socket and ends it with SIGTERM. The port is checked after
// the child has been waited for, so a start that printed no port is still cleaned up.
TEST(ProgramTest, ServesTheDemonstrationProjectOnThePortItPrints) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execl(QALDO_SIM_EXE, "qaldo-sim", "--port", "0", "--fixture", QALDO_DEMO_FIXTURE, "--log",
          "/dev/null", static_cast<char*>(nullptr));
    // Reached only if execl fails; _exit keeps the child from running the rest of the tests.
    _exit(127);
  }
  // With this copy open, fgets would wait forever if the child died without printing.
  close(out[1]);
  FILE* f = fdopen(out[0], "r");
  char line[256] = {0};
  bool got = std::fgets(line, sizeof line, f) != nullptr;
  unsigned port = 0;
  if (got) std::sscanf(line, "qaldo-sim listening on 127.0.0.1 port %u", &port);
  if (port != 0) {
    RawClient c(static_cast<uint16_t>(port));
    ASSERT_TRUE(c.Connected());
    EXPECT_EQ(Texts(c.Command(2, "project dir")), (std::vector<std::string>{"123 name=DEMO"}));
    EXPECT_EQ(Texts(c.Command(3, "net list_all")),
              (std::vector<std::string>{"135-project=DEMO network=254 interfaceState=running",
                                        "135 project=DEMO network=253 interfaceState=closed"}));
    EXPECT_EQ(Texts(c.Command(4, "dbget //DEMO/254/56/TagName")),
              (std::vector<std::string>{"342 TagName=Lighting"}));
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  std::fclose(f);
  EXPECT_NE(port, 0u) << line;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace simtest
