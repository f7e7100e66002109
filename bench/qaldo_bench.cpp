// "noop" round trips against one in-process gateway simulator: through the client (command
// object, socket worker thread, hand-over to the waiting caller) and through a bare blocking
// socket that writes the line and reads the reply. The ratio is the client's own cost.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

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

void BM_RawSocketNoop(benchmark::State& state) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(Simulator().Server.Port());
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    state.SkipWithError("cannot connect");
    return;
  }
  std::string in;
  char buf[4096];
  int id = 1;
  for (auto _ : state) {
    std::string line = "&4[" + std::to_string(++id) + "]noop\r\n";
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) break;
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

BENCHMARK(BM_ClientNoop)->Iterations(RoundTrips)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RawSocketNoop)->Iterations(RoundTrips)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Prints as usual and keeps each benchmark's real time per round trip for the ratio.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) RealTime[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> RealTime;
};

}  // namespace

int main(int argc, char** argv) {
  InitialiseKelDialogs();
  InitialiseKeshAttributeKinds();
  InitialiseKeshStudio();
  InitialiseQaldoCommunicator();
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double client = 0, raw = 0;
  for (auto& [name, t] : reporter.RealTime) {
    if (name.rfind("BM_ClientNoop", 0) == 0) client = t;
    if (name.rfind("BM_RawSocketNoop", 0) == 0) raw = t;
  }
  if (client > 0 && raw > 0)
    std::printf("noop round trip, client / raw socket: %.2f us / %.2f us = %.2f\n", client, raw, client / raw);
  benchmark::Shutdown();
  FinaliseQaldoCommunicator();
  // The communicators lived in the studio's default workspace.
  FinaliseKeshStudio();
  FinaliseKeshAttributeKinds();
  FinaliseKelDialogs();
  return 0;
}
