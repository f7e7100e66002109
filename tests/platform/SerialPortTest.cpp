#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <numeric>

#include "platform/SerialPort.h"

namespace {

// The far end of a pseudo-terminal: what a device on the cable would see.
class TPtyPeer {
 public:
  TPtyPeer() {
    Master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(Master, 0);
    ::grantpt(Master);
    ::unlockpt(Master);
    Path = ::ptsname(Master);
  }
  ~TPtyPeer() { ::close(Master); }

  std::vector<uint8_t> ReadAll(size_t count) {
    std::vector<uint8_t> got;
    while (got.size() < count) {
      pollfd p{Master, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      uint8_t buf[512];
      ssize_t n = ::read(Master, buf, sizeof buf);
      if (n <= 0) break;
      got.insert(got.end(), buf, buf + n);
    }
    return got;
  }
  void Send(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(::write(Master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  speed_t LineSpeed() {
    termios t{};
    ::tcgetattr(Master, &t);  // the slave's settings, as the device end sees them
    return ::cfgetospeed(&t);
  }

  int Master = -1;
  std::string Path;
};

double ThreadCpuMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

}  // namespace

TEST(SerialPort, EveryByteValueCrossesTheLineUnchangedBothWays) {
  TPtyPeer peer;
  plat::TSerialPort port;
  port.Open(peer.Path, 115200);
  ASSERT_TRUE(port.IsOpen());

  std::vector<uint8_t> all(256);
  std::iota(all.begin(), all.end(), 0);  // CR, LF, XON, XOFF, ^C, DEL: nothing is translated
  port.Write(all.data(), all.size(), 1000);
  EXPECT_EQ(peer.ReadAll(256), all);

  peer.Send(all);
  std::vector<uint8_t> got;
  uint8_t buf[300];
  while (got.size() < all.size()) {
    size_t n = port.Read(buf, sizeof buf, 1000);
    ASSERT_GT(n, 0u);
    got.insert(got.end(), buf, buf + n);
  }
  EXPECT_EQ(got, all);
}

TEST(SerialPort, BaudRateReachesTheLine) {
  TPtyPeer peer;
  plat::TSerialPort port;
  port.Open(peer.Path, 9600);
  EXPECT_EQ(peer.LineSpeed(), B9600);
  port.SetBaudRate(115200);
  EXPECT_EQ(peer.LineSpeed(), B115200);
  EXPECT_THROW(port.SetBaudRate(12345), plat::ESerialPort);
}

TEST(SerialPort, TheLineIsHeldExclusivelyOnlyWhileOpen) {
  TPtyPeer peer;
  // Another holder of the line, as the simulated unit keeps its device end open: the hold
  // would outlive the port's close through it.
  const int other = ::open(peer.Path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  const auto exclusive = [&] {
    int held = -1;
    EXPECT_EQ(::ioctl(other, TIOCGEXCL, &held), 0);
    return held;
  };
  plat::TSerialPort port;
  port.Open(peer.Path, 9600);
  EXPECT_EQ(exclusive(), 1);
  port.Close();
  EXPECT_EQ(exclusive(), 0);  // else only root could open the line again
  port.Open(peer.Path, 115200);
  EXPECT_TRUE(port.IsOpen());
  ::close(other);
}

TEST(SerialPort, ReadWaitsForItsDeadlineWithoutSpinning) {
  TPtyPeer peer;
  plat::TSerialPort port;
  port.Open(peer.Path, 9600);
  uint8_t buf[16];
  const double cpuBefore = ThreadCpuMs();
  EXPECT_EQ(port.Read(buf, sizeof buf, 1000), 0u);
  // A busy loop would burn about the whole second; a wait in poll costs next to nothing, so
  // half of it is a bound that a loaded machine cannot reach.
  EXPECT_LT(ThreadCpuMs() - cpuBefore, 500.0);
}

TEST(SerialPort, FlushDiscardsWhatArrivedBefore) {
  TPtyPeer peer;
  // A second hold of the line sees what waits in its input without taking it; opened first,
  // before the port makes the line its own.
  const int watch = ::open(peer.Path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(watch, 0);
  plat::TSerialPort port;
  port.Open(peer.Path, 9600);
  peer.Send({1, 2, 3});
  // The bytes must have crossed the pseudo-terminal before they are thrown away.
  for (int waiting = 0; waiting < 3;) {
    pollfd p{watch, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, -1), 1);
    ASSERT_EQ(::ioctl(watch, FIONREAD, &waiting), 0);
  }
  port.Flush();
  peer.Send({4});
  uint8_t buf[8];
  ASSERT_EQ(port.Read(buf, sizeof buf, 1000), 1u);
  EXPECT_EQ(buf[0], 4);
  ::close(watch);
}

TEST(SerialPort, OpeningFailuresRaise) {
  plat::TSerialPort port;
  EXPECT_THROW(port.Open("/dev/no-such-port", 9600), plat::ESerialPort);
  EXPECT_THROW(port.Open("/dev/null", 9600), plat::ESerialPort);  // not a serial line
  EXPECT_FALSE(port.IsOpen());
  uint8_t b = 0;
  EXPECT_THROW(port.Write(&b, 1, 10), plat::ESerialPort);
}
