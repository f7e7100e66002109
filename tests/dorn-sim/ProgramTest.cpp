// The program: prints its line, answers on it, injects the faults it is given and leaves
// its memories behind on request.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dorn-sim/DornUnit.h"
#include "platform/Environment.h"
#include "platform/SerialPort.h"
#include "support/TempFolder.h"

namespace {

// Gathers a reply that may arrive in pieces until replySize bytes are in; a read of nothing ends
// it early, and the shorter result then fails the caller's comparison.
sim::TBytes Exchange(plat::TSerialPort& port, const sim::TBytes& packet, size_t replySize) {
  port.Write(packet.data(), packet.size(), 1000);
  sim::TBytes got(replySize);
  size_t have = 0;
  while (have < replySize) {
    // The reply comes at once; the limit only turns a silent simulator into a failure.
    const size_t n = port.Read(got.data() + have, replySize - have, 60000);
    if (n == 0) break;
    have += n;
  }
  got.resize(have);
  return got;
}

}  // namespace

TEST(DornSimProgram, AnswersOnThePrintedLineAndDumpsItsMemories) {
  TTempFolder folder("dorn-sim-test");
  const std::string& dir = folder.Path;
  ASSERT_FALSE(dir.empty());

  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  // The child's standard output becomes the pipe, and exit status 127 marks a failed exec.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::execl(DORN_SIM_EXE, "dorn-sim", "--fault", "nak=0xFFF3,count=1", "--dump", dir.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  // With the parent's write end closed, fgets returns null instead of blocking if the child ends
  // without printing.
  FILE* f = ::fdopen(out[0], "r");
  char line[256] = {0};
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  std::string path = line;
  path.erase(path.find_last_not_of('\n') + 1);

  {
    plat::TSerialPort port;
    port.Open(path, 9600);
    const sim::TBytes ping = sim::MakePacket(0x8010, {});
    EXPECT_EQ(Exchange(port, ping, 6), sim::MakePacket(0xFFF3, {}));  // the injected fault, once
    EXPECT_EQ(Exchange(port, ping, 6), sim::MakePacket(0xFFFF, {}));
    EXPECT_EQ(Exchange(port, sim::MakePacket(0x8102, {0xFF, 0, 0, 0}), 6),
              sim::MakePacket(0xFFFF, {}));
    // Four address bytes, high first, then data: 0xAB 0xCD go to offset 2, and the dump shows 0xFF
    // at the unwritten offsets 0 and 1.
    EXPECT_EQ(Exchange(port, sim::MakePacket(0x8102, {0, 0, 0, 2, 0xAB, 0xCD}), 6),
              sim::MakePacket(0xFFFF, {}));
  }

  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::fclose(f);
  // WIFEXITED is false for a process killed by a signal, so the program must catch SIGTERM and
  // exit with 0. The dump is read after waitpid, when it is complete.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream menu(dir + "/menu.bin", std::ios::binary);
  EXPECT_EQ(sim::TBytes(std::istreambuf_iterator<char>(menu), std::istreambuf_iterator<char>()),
            (sim::TBytes{0xFF, 0xFF, 0xAB, 0xCD}));
}
