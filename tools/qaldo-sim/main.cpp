// qaldo-sim: the Qaldo gateway server, simulated on loopback for the program and its tests.
#include <csignal>
#include <cstdio>
#include <memory>

#include "platform/Signals.h"
#include "sim/Options.h"
#include "sim/Server.h"

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  std::string error;
  auto options = sim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "qaldo-sim: %s\n%s", error.c_str(), sim::kUsage);
    return 2;
  }
  if (options->Help) {
    std::fputs(sim::kUsage, stdout);
    return 0;
  }
  // Declared before the server that is given it, so it is destroyed after the server.
  std::unique_ptr<sim::Log> log = options->LogPath.empty()
                                      ? std::make_unique<sim::Log>()
                                      : std::make_unique<sim::Log>(options->LogPath);
  if (!log->Ok()) {
    std::fprintf(stderr, "qaldo-sim: cannot open log %s\n", options->LogPath.c_str());
    return 1;
  }

  // Block the stop signals before any thread starts, so that only sigwait sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // A new thread inherits the mask of the thread that starts it.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  sim::Server server(options->Config, *log);
  // Fixture and faults go in before Start, so the first connection already meets them.
  if (!options->FixturePath.empty()) {
    std::string err = server.State().Db.LoadFixtureFile(options->FixturePath);
    if (!err.empty()) {
      std::fprintf(stderr, "qaldo-sim: %s\n", err.c_str());
      return 1;
    }
  }
  for (auto& f : options->Faults) server.State().Faults.Add(f);
  std::string err = server.Start();
  if (!err.empty()) {
    std::fprintf(stderr, "qaldo-sim: %s\n", err.c_str());
    return 1;
  }
  // Printed once Start has succeeded, with the port asked from the server; the flush lets a
  // program reading a pipe see it at once.
  std::printf("qaldo-sim listening on 127.0.0.1 port %u\n", static_cast<unsigned>(server.Port()));
  std::fflush(stdout);

  int sig = 0;
  // A stop signal that came after the block is still pending and is taken here at once.
  sigwait(&stopSignals, &sig);
  server.Stop();
  return 0;
}
