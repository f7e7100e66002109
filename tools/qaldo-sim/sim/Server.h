// The TCP server on loopback: one thread per connection, each waiting in poll() on its
// socket, its scheduled (delayed) replies, the moves of a replaced clock and the server's
// stop signal.
#pragma once

#include <atomic>
#include <cstdio>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "sim/Commands.h"

namespace sim {

// Every received line with a time stamp, to a file or to standard error.
class Log {
 public:
  Log();  // standard error
  explicit Log(const std::string& path);
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;
  bool Ok() const { return File != nullptr; }
  void Write(int connection, std::string_view text);

 private:
  std::mutex Mutex;
  std::FILE* File;
  bool Own;
  std::time_t StampSecond = -1;
  char Stamp[32] = {};
};

class Server {
 public:
  Server(ServerConfig config, Log& log);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Set up the data (fixture, faults) before Start.
  ServerState& State() { return *Shared; }
  // Binds 127.0.0.1 on the configured port (0: any free one); returns an error text.
  std::string Start();
  uint16_t Port() const { return BoundPort; }
  void Stop();
  // With a replaced clock: the time moved, so every connection sends what fell due.
  void TimeMoved() { Shared->Times.TimeMoved(); }
  // The due time of the earliest delayed reply not yet sent.
  std::optional<int64_t> NextDue() const { return Shared->Times.NextDue(); }

 private:
  struct Worker {
    std::thread Thread;
    std::atomic<bool> Done{false};
  };
  void AcceptLoop();

  std::unique_ptr<ServerState> Shared;
  Log& TheLog;
  int ListenFd = -1;
  int StopPipe[2] = {-1, -1};
  uint16_t BoundPort = 0;
  std::thread Acceptor;
  std::mutex WorkersMutex;
  std::list<Worker> Workers;
  int NextConnection = 1;
  bool Running = false;
};

}  // namespace sim
