// A large bus project loaded from qaldo-sim through the agents, as the installation opens it:
// the project's networks with their applications, groups and units, then every unit's
// programming parameters read from the project database. Two sizes four networks apart show
// whether the time per unit stays flat; the agents' time is set beside the gateway round trips
// they need (the commands the simulator received, times a noop round trip measured in the same
// run), which is what the agents cannot save.
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "installation/entity/ZarnLibrary.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/ZarnModel.h"
#include "kel_common/Kel_Dialogs.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "platform/Environment.h"
#include "qaldo/TLanguageTag.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/TqdcNoop.h"
#include "sim/Server.h"

namespace {

constexpr int UnitsPerNetwork = 100;
constexpr int Applications = 10;
constexpr int GroupsPerApplication = 255;

// The project BIG: networks of units with their programming parameters, each network with
// its applications of groups.
std::string FixtureText(int networks) {
  std::string x = "<?xml version=\"1.0\"?>\n<qaldo-sim>\n  <project name=\"BIG\">\n";
  for (int n = 0; n < networks; ++n) {
    std::string number = std::to_string(254 - n);
    x += "    <Network TagName=\"Net " + number + "\" Address=\"" + number + "\" NetworkNumber=\"" +
         number + "\" live-state=\"running\">\n";
    for (int a = 0; a < Applications; ++a) {
      std::string address = std::to_string(56 + a);
      x += "      <Application Address=\"" + address + "\" TagName=\"Lighting " + address + "\">\n";
      for (int g = 0; g < GroupsPerApplication; ++g)
        x += "        <Group Address=\"" + std::to_string(g) + "\" TagName=\"Group " +
             std::to_string(g) + "\"/>\n";
      x += "      </Application>\n";
    }
    for (int u = 1; u <= UnitsPerNetwork; ++u) {
      std::string address = std::to_string(u);
      std::string name = "DIM" + address;
      x += "      <Unit Address=\"" + address + "\" TagName=\"" + name +
           "\" UnitType=\"DIM4\" FirmwareVersion=\"2.1\" SerialNumber=\"1234." + address +
           "\" UnitName=\"" + name + "\">\n";
      x += "        <param name=\"UnitType\" value=\"DIM4\"/>\n";
      x += "        <param name=\"UnitName\" value=\"" + name + "\"/>\n";
      x += "        <param name=\"UnitAddress\" value=\"" + address + "\"/>\n";
      x += "        <param name=\"Project\" value=\"BIG\"/>\n";
      x += "        <param name=\"Application\" value=\"" + std::to_string(56 + u % Applications) +
           " 255\"/>\n";
      x += "        <param name=\"GroupAddress\" value=\"" + std::to_string(u % 255) + " " +
           std::to_string((u + 1) % 255) + " 255 255\"/>\n";
      x += "        <param name=\"Burden\" value=\"0\" default=\"0\"/>\n";
      x += "      </Unit>\n";
    }
    x += "    </Network>\n";
  }
  return x + "  </project>\n</qaldo-sim>\n";
}

std::string Folder;

// A simulator holding the project of that many networks, logging what it receives.
struct TBusSimulator {
  explicit TBusSimulator(int networks)
      : LogPath(Folder + "/sim-" + std::to_string(networks) + ".log"),
        Log(LogPath),
        Server(Config(), Log) {
    std::string error = Server.State().Db.LoadFixtureText(FixtureText(networks));
    if (error.empty()) error = Server.Start();
    if (!error.empty()) std::fprintf(stderr, "qaldo-sim: %s\n", error.c_str());
  }
  ~TBusSimulator() { Server.Stop(); }
  static sim::ServerConfig Config() {
    sim::ServerConfig c;
    c.Port = 0;
    return c;
  }
  // Command lines received so far.
  long Received() {
    std::ifstream in(LogPath);
    long count = 0;
    for (std::string l; std::getline(in, l);) {
      size_t c = l.find(" [c");
      size_t close = c == std::string::npos ? c : l.find("] ", c);
      if (close != std::string::npos && l.compare(close + 2, 2, "--") != 0) ++count;
    }
    return count;
  }
  std::string LogPath;
  sim::Log Log;
  sim::Server Server;
};

TOwned<TQaldoWorkSpace> Connect(TBusSimulator& simulator) {
  TOwned<TQaldoWorkSpace> ws = MakeOwned<TQaldoWorkSpace>();
  ws->Communicator->SetHost("127.0.0.1");
  ws->Communicator->Port = simulator.Server.Port();
  if (ws->Communicator->Connect() != TQaldoCommunicator::crConnected) return nullptr;
  return ws;
}

// The project with its networks: one "dbgetxml" carrying the whole project.
TProject* LoadNetworks(TQaldoWorkSpace* ws) {
  auto* installation = dynamic_cast<TZarnInstallation*>(ws->Installation);
  TProject* project = installation->Projects->CreateProject();
  project->Address->SetAsString("BIG");
  project->TagName->SetAsString("BIG");
  project->LoadWith({"Networks"});
  return project;
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

struct TUnitReads {
  int Units = 0;
  double Seconds = 0;
  int Noops = 0;
  std::vector<double> RoundTrips;  // the mean noop round trip after each network
};

// Then every unit's parameters, a few commands each. After each network a few noop round
// trips are timed apart from the reads: this machine's round trip changes its pace from one
// moment to the next, and the reads are set against round trips taken among them.
TUnitReads LoadUnits(TProject* project, TQaldoCommunicator* communicator, benchmark::State& state) {
  TUnitReads reads;
  TOwned<TqdcNoop> ping(New<TqdcNoop>(communicator));
  for (int n = 0; n < project->Networks->GetCount(); ++n) {
    TZarnNetwork* network = project->Networks->NetworkAt(n);
    auto start = std::chrono::steady_clock::now();
    for (int u = 0; u < network->Units->GetCount(); ++u) {
      network->Units->UnitAt(u)->LoadWith({"ProgrammingParameters", "Database", "ReadOnly"});
      ++reads.Units;
    }
    reads.Seconds += Seconds(start);
    state.PauseTiming();
    constexpr int Pings = 20;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < Pings; ++i) ping->Execute();
    reads.RoundTrips.push_back(Seconds(start) / Pings);
    reads.Noops += Pings;
    state.ResumeTiming();
  }
  return reads;
}

// The noop round trip on this connection: the median of several batches, so that a moment's
// load on a shared machine does not count. With `work`, each noop follows that much work of
// the caller's own, as the agents' commands follow their handling of the reply before: on a
// virtual machine the gateway's thread then sleeps deeper and takes longer to wake.
double NoopRoundTrip(TQaldoCommunicator* communicator, std::chrono::microseconds work) {
  TOwned<TqdcNoop> ping(New<TqdcNoop>(communicator));
  std::vector<double> batches;
  for (int b = 0; b < 9; ++b) {
    constexpr int Pings = 100;
    double total = 0;
    for (int i = 0; i < Pings; ++i) {
      for (auto until = std::chrono::steady_clock::now() + work;
           std::chrono::steady_clock::now() < until;) {}
      auto start = std::chrono::steady_clock::now();
      ping->Execute();
      total += Seconds(start);
    }
    batches.push_back(total / Pings);
  }
  return Median(batches);
}

// Each figure is the median over the iterations: a moment's load from elsewhere on a shared
// machine moves one iteration, not the figure.
void BM_LoadBusProject(benchmark::State& state) {
  const int networks = static_cast<int>(state.range(0));
  TBusSimulator simulator(networks);
  long commands = 0;
  int units = 0;
  std::vector<double> perUnit, noop, noopAfter, pacedNoop, networksPhase, ratio, unitReadsRatio;
  for (auto _ : state) {
    state.PauseTiming();
    TOwned<TQaldoWorkSpace> ws = Connect(simulator);
    if (!ws) {
      state.SkipWithError("cannot connect");
      break;
    }
    const long before = simulator.Received();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    TProject* project = LoadNetworks(ws.get());
    const double networksTook = Seconds(start);
    state.PauseTiming();
    const long afterNetworks = simulator.Received();
    state.ResumeTiming();
    const TUnitReads reads = LoadUnits(project, ws->Communicator, state);
    units = reads.Units;
    const double unitsTook = reads.Seconds;
    state.PauseTiming();
    commands = simulator.Received() - before - reads.Noops;
    const long unitCommands = simulator.Received() - afterNetworks - reads.Noops;
    const double roundTrip = Median(reads.RoundTrips);
    noop.push_back(roundTrip);
    // The round trip measured after the load as well, for comparison.
    noopAfter.push_back(NoopRoundTrip(ws->Communicator, std::chrono::microseconds(0)));
    pacedNoop.push_back(NoopRoundTrip(ws->Communicator, std::chrono::microseconds(8)));
    networksPhase.push_back(networksTook);
    perUnit.push_back((networksTook + unitsTook) / units);
    ratio.push_back((networksTook + unitsTook) / (commands * roundTrip));
    // The unit reads alone, against the same round trip: what the agents add per command.
    unitReadsRatio.push_back(unitsTook / (unitCommands * roundTrip));
    ws.reset();
    state.ResumeTiming();
  }
  if (units != networks * UnitsPerNetwork) {
    state.SkipWithError("units missing");
    return;
  }
  state.counters["units"] = units;
  state.counters["commands"] = static_cast<double>(commands);
  state.counters["per_unit_us"] = Median(perUnit) * 1e6;
  state.counters["noop_us"] = Median(noop) * 1e6;
  state.counters["noop_after_load_us"] = Median(noopAfter) * 1e6;
  state.counters["noop_after_8us_us"] = Median(pacedNoop) * 1e6;
  state.counters["networks_ms"] = Median(networksPhase) * 1e3;
  state.counters["agents_to_round_trips"] = Median(ratio);
  state.counters["unit_reads_to_round_trips"] = Median(unitReadsRatio);
}

BENCHMARK(BM_LoadBusProject)
    ->Arg(5)
    ->Arg(20)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Prints as usual and keeps the time per unit of each size.
class TUnitReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      PerUnit[static_cast<int>(r.counters.at("units"))] = r.counters.at("per_unit_us");
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<int, double> PerUnit;
};

}  // namespace

int main(int argc, char** argv) {
  Folder = plat::TempFolder() + "/bus-bench-XXXXXX";
  if (!::mkdtemp(Folder.data())) return 1;
  InitialiseZarnLibrary();
  int rc = 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    rc = 1;
  } else {
    TUnitReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.PerUnit.size() == 2)
      std::printf("load per unit, %d / %d units: %.1f us / %.1f us = %.2f\n",
                  reporter.PerUnit.rbegin()->first, reporter.PerUnit.begin()->first,
                  reporter.PerUnit.rbegin()->second, reporter.PerUnit.begin()->second,
                  reporter.PerUnit.rbegin()->second / reporter.PerUnit.begin()->second);
  }
  benchmark::Shutdown();
  FinaliseZarnLibrary();
  std::filesystem::remove_all(Folder);
  return rc;
}
