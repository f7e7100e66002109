// A serial port opened by path: 8 data bits, no parity, 1 stop bit, no flow control.
// Pseudo-terminals behave the same, which is how the tests reach the simulated unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

class ESerialPort : public std::exception {
 public:
  explicit ESerialPort(std::string what) : What(std::move(what)) {}
  const char* what() const noexcept override { return What.c_str(); }
  std::string What;
};

class ISerialPort {
 public:
  virtual ~ISerialPort() = default;
  virtual void Open(const std::string& path, uint32_t baud) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual void SetBaudRate(uint32_t baud) = 0;
  // Writes every byte or raises; waits at most timeoutMs for the line to take them.
  virtual void Write(const uint8_t* data, size_t count, uint32_t timeoutMs) = 0;
  // Waits up to timeoutMs (poll, not a spin) for at least one byte; returns what arrived
  // (at most max bytes), 0 on time-out.
  virtual size_t Read(uint8_t* data, size_t max, uint32_t timeoutMs) = 0;
  // Discards what has arrived and was not read.
  virtual void Flush() = 0;
};

// The termios implementation.
class TSerialPort : public ISerialPort {
 public:
  TSerialPort() = default;
  ~TSerialPort() override;
  void Open(const std::string& path, uint32_t baud) override;
  void Close() override;
  bool IsOpen() const override { return Fd >= 0; }
  void SetBaudRate(uint32_t baud) override;
  void Write(const uint8_t* data, size_t count, uint32_t timeoutMs) override;
  size_t Read(uint8_t* data, size_t max, uint32_t timeoutMs) override;
  void Flush() override;

 private:
  int Fd = -1;
};

// /dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM* and /dev/serial/by-id entries that exist.
std::vector<std::string> SerialPortList();

}  // namespace plat
