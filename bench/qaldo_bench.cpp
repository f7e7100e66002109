// "noop" round trips against one in-process gateway simulator: through the client (command
// object, the caller writing its line, the socket worker reading the reply and handing it to
// the waiting caller) and through a bare blocking socket that writes the line and reads the
// reply. The ratio is the client's own cost; the cases run interleaved several times and the
// medians are compared, so that a shared machine's load falls on all alike. A third case is
// a client whose reading thread hands the reply to a caller that sleeps until it comes: on a
// fast link the extra wake-up costs as much as the round trip itself, which is why the
// client's caller watches for its reply a little while before it sleeps.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qaldo/QaldoLibrary.h"
#include "kel_common/Kel_Dialogs.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/commands/TqdcNoop.h"
#include "sim/Server.h"

namespace {

constexpr int RoundTrips = 3000;

struct TSimulator {
  TSimulator() : Log("/dev/null"), Server(Config(), Log) {
    std::string error = Server.Start();
    if (!error.empty()) std::fprintf(stderr, "qaldo-sim: %s\n", error.c_str());
  }
  static sim::ServerConfig Config() {
    sim::ServerConfig c;
    c.Port = 0;
    return c;
  }
  sim::Log Log;
  sim::Server Server;
};

TSimulator& Simulator() {
  static TSimulator s;
  return s;
}

void BM_ClientNoop(benchmark::State& state) {
  TOwned<TQaldoCommunicator> c = MakeOwned<TQaldoCommunicator>("127.0.0.1");
  c->Port = Simulator().Server.Port();
  if (c->Connect() != TQaldoCommunicator::crConnected) {
    state.SkipWithError("cannot connect");
    return;
  }
  TOwned<TqdcNoop> noop(New<TqdcNoop>(c.get()));
  for (auto _ : state)
    if (noop->Execute() != TQaldoCommand::erCompleted) state.SkipWithError("noop failed");
  c->Disconnect();
}

// A bare blocking socket to the simulator, or -1.
int ConnectToSimulator() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(Simulator().Server.Port());
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}

void BM_RawSocketNoop(benchmark::State& state) {
  int fd = ConnectToSimulator();
  if (fd < 0) {
    state.SkipWithError("cannot connect");
    return;
  }
  std::string in;
  char buf[4096];
  int id = 1;
  for (auto _ : state) {
    std::string line = "&4[" + std::to_string(++id) + "]noop\r\n";
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
      break;
    for (;;) {
      size_t lf = in.find('\n');
      if (lf != std::string::npos) {
        bool done = in.find("200 OK") < lf;
        in.erase(0, lf + 1);
        if (done) break;
        continue;
      }
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) {
        state.SkipWithError("connection closed");
        break;
      }
      in.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
}

// A client with a reading thread whose caller sleeps: the caller writes its line and waits on a
// condition that a second thread, the only reader, signals when the reply's final line is in.
void BM_ReaderThreadNoop(benchmark::State& state) {
  int fd = ConnectToSimulator();
  if (fd < 0) {
    state.SkipWithError("cannot connect");
    return;
  }
  std::mutex lock;
  std::condition_variable replied;
  int64_t done = 0;
  std::thread reader([&] {
    std::string in;
    char buf[4096];
    for (;;) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      in.append(buf, static_cast<size_t>(n));
      for (size_t lf; (lf = in.find('\n')) != std::string::npos; in.erase(0, lf + 1))
        if (in.find("200 OK") < lf) {
          {
            std::lock_guard<std::mutex> hold(lock);
            ++done;
          }
          replied.notify_one();
        }
    }
  });
  int id = 1;
  int64_t sent = 0;
  for (auto _ : state) {
    std::string line = "&4[" + std::to_string(++id) + "]noop\r\n";
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
      break;
    ++sent;
    std::unique_lock<std::mutex> hold(lock);
    replied.wait(hold, [&] { return done == sent; });
  }
  ::shutdown(fd, SHUT_RDWR);
  reader.join();
  ::close(fd);
}

// Each repetition opens its own connection, whose threads land on other processors each time,
// and on a virtual machine the round trip depends much on where they land: one repetition of
// the same case takes 27 us, the next 41. The median of many is the figure, not the luck of a
// few.
constexpr int Repetitions = 25;

BENCHMARK(BM_ClientNoop)
    ->Iterations(RoundTrips)
    ->Repetitions(Repetitions)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_ReaderThreadNoop)
    ->Iterations(RoundTrips)
    ->Repetitions(Repetitions)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_RawSocketNoop)
    ->Iterations(RoundTrips)
    ->Repetitions(Repetitions)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Prints as usual and keeps each benchmark's median real time per round trip for the ratio.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        RealTime[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> RealTime;
};

}  // namespace

int main(int argc, char** argv) {
  InitialiseQaldoLibrary();
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  argc = static_cast<int>(args.size());
  benchmark::Initialize(&argc, args.data());
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double client = reporter.RealTime["BM_ClientNoop"];
  double reader = reporter.RealTime["BM_ReaderThreadNoop"];
  double raw = reporter.RealTime["BM_RawSocketNoop"];
  if (client > 0 && raw > 0)
    std::printf("noop round trip (medians), client / raw socket: %.2f us / %.2f us = %.2f\n",
                client, raw, client / raw);
  if (reader > 0 && raw > 0)
    std::printf(
        "reader thread / raw socket: %.2f us / %.2f us = %.2f; client / reader thread: %.2f\n",
        reader, raw, reader / raw, client / reader);
  benchmark::Shutdown();
  FinaliseQaldoLibrary();
  return 0;
}
