// A whole data file sent to the simulated unit as the transfer plan sends it: the reprogramming
// command, the start marker, every 128-byte block with its acknowledgement and the end marker.
// Throttled, the unit paces its reading and answering to 115200 baud (10 bits a byte), so the
// line itself allows 11520 bytes a second in all and, with the 10 bytes of a block's packet and
// the 6 of its acknowledgement, 10240 bytes a second of file. Unthrottled, the figure is the
// program's own cost per block over a pseudo-terminal.
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dorn-sim/DornSim.h"
#include "olva/transfer/Kel_FirmwareDownload.h"
#include "platform/Environment.h"

namespace {

constexpr size_t FileSize = 128 * 1024;
constexpr double LineBytesPerSecond = 115200 / 10.0;

void BM_AudioFileTransfer(benchmark::State& state) {
  const bool throttled = state.range(0) != 0;
  std::string folder = plat::TempFolder() + "/transfer-bench-XXXXXX";
  if (!::mkdtemp(folder.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  folder += "/";
  {
    std::ofstream out(folder + AudioDataFileName, std::ios::binary);
    for (size_t i = 0; i < FileSize; ++i) out.put(static_cast<char>(0x80 + (i * 7) % 97));
  }

  sim::TUnitOptions options;
  options.Baud = 115200;
  sim::TDornSim unit(options);
  unit.SetThrottle(throttled);
  unit.Start();

  TOwned<TdornFirmwareDownloader> engine = MakeOwned<TdornFirmwareDownloader>();
  engine->ProgramFolder = folder;
  engine->PortSettings.SetPortName(unit.DevicePath());
  engine->Port().SetHighSpeed(true);
  engine->SetConnected(true);
  // The file is read and cut into blocks once, when the step is built.
  TOwned<TTask_DownloadAudioData> step = MakeOwned<TTask_DownloadAudioData>(engine.get());
  step->Build();
  const size_t blocks = static_cast<size_t>(step->TotalSteps());

  for (auto _ : state) step->Execute();

  if (unit.Memory(sim::memAudio).size() != blocks * 128)
    state.SkipWithError("the unit did not get the file");
  // Rates are divided by the measured time.
  const double sent = static_cast<double>(FileSize) * static_cast<double>(state.iterations());
  state.counters["file_bytes_per_s"] = benchmark::Counter(sent, benchmark::Counter::kIsRate);
  state.counters["share_of_line_rate"] =
      benchmark::Counter(sent / LineBytesPerSecond, benchmark::Counter::kIsRate);
  state.counters["blocks"] = static_cast<double>(blocks);

  engine.reset();
  std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_AudioFileTransfer)
    ->ArgName("throttled")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
