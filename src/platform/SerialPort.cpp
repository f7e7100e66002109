#include "platform/SerialPort.h"

#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace plat {
namespace {

speed_t SpeedCode(uint32_t baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: break;
  }
  throw ESerialPort("Unsupported baud rate " + std::to_string(baud));
}

[[noreturn]] void RaiseErrno(const std::string& what) {
  throw ESerialPort(what + ": " + std::strerror(errno));
}

using TSteady = std::chrono::steady_clock;

// Milliseconds left until the deadline, 0 once it has passed.
int Remaining(TSteady::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TSteady::now()).count();
  return left > 0 ? static_cast<int>(std::min<long long>(left, 0x7FFFFFFF)) : 0;
}

}  // namespace

TSerialPort::~TSerialPort() { Close(); }

void TSerialPort::Open(const std::string& path, uint32_t baud) {
  Close();
  const speed_t speed = SpeedCode(baud);
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) RaiseErrno("Unable to open " + path);
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    RaiseErrno(path + " is not a serial port");
  }
  // Raw 8N1: no line editing, no character translation, no flow control; reads return what
  // has arrived (VMIN 0, VTIME 0) and waiting is done with poll.
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~(CSTOPB | PARENB | CSIZE | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    RaiseErrno("Unable to configure " + path);
  }
  ::ioctl(fd, TIOCEXCL);  // a second program must not share the line; best effort
  ::tcflush(fd, TCIFLUSH);
  Fd = fd;
}

void TSerialPort::Close() {
  if (Fd < 0) return;
  // The exclusive hold belongs to the line, not to this descriptor: it outlives the close
  // while anything else keeps the line open, and would then refuse this program's own next
  // open to anyone but root.
  ::ioctl(Fd, TIOCNXCL);
  ::close(Fd);
  Fd = -1;
}

void TSerialPort::SetBaudRate(uint32_t baud) {
  const speed_t speed = SpeedCode(baud);
  if (Fd < 0) throw ESerialPort("Port not open");
  termios tio{};
  if (::tcgetattr(Fd, &tio) != 0) RaiseErrno("Unable to read the port settings");
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  // What was written before goes out at the speed it was written for.
  if (::tcsetattr(Fd, TCSADRAIN, &tio) != 0) RaiseErrno("Unable to set the baud rate");
}

void TSerialPort::Write(const uint8_t* data, size_t count, uint32_t timeoutMs) {
  if (Fd < 0) throw ESerialPort("Port not open");
  const auto deadline = TSteady::now() + std::chrono::milliseconds(timeoutMs);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(Fd, data + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) RaiseErrno("Write error");
    pollfd p{Fd, POLLOUT, 0};
    int left = Remaining(deadline);
    if (left == 0 || ::poll(&p, 1, left) == 0) throw ESerialPort("Write timed out");
  }
}

size_t TSerialPort::Read(uint8_t* data, size_t max, uint32_t timeoutMs) {
  if (Fd < 0) throw ESerialPort("Port not open");
  const auto deadline = TSteady::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    ssize_t n = ::read(Fd, data, max);
    if (n > 0) return static_cast<size_t>(n);
    if (n < 0 && errno != EAGAIN && errno != EINTR) RaiseErrno("Read error");
    pollfd p{Fd, POLLIN, 0};
    int left = Remaining(deadline);
    if (left == 0) return 0;
    int r = ::poll(&p, 1, left);
    if (r < 0 && errno != EINTR) RaiseErrno("Read error");
    if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN))
      throw ESerialPort("The line was closed");
  }
}

// Only what came in is discarded. Every write is a whole command whose answer is awaited (or,
// for the speed commands, followed by a pause), so nothing of ours is still waiting to go
// out; and on a pseudo-terminal an output flush would throw away the bytes that the device
// end has not yet read.
void TSerialPort::Flush() {
  if (Fd >= 0) ::tcflush(Fd, TCIFLUSH);
}

std::vector<std::string> SerialPortList() {
  std::vector<std::string> ports;
  for (const char* pattern :
       {"/dev/ttyS*", "/dev/ttyUSB*", "/dev/ttyACM*", "/dev/serial/by-id/*"}) {
    glob_t g{};
    if (::glob(pattern, 0, nullptr, &g) == 0)
      for (size_t i = 0; i < g.gl_pathc; ++i) ports.emplace_back(g.gl_pathv[i]);
    ::globfree(&g);
  }
  return ports;
}

}  // namespace plat
