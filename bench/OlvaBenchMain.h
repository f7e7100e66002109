// The main of a benchmark of the application's model: a fresh program folder (OLVA_HOME) for
// the files it writes, removed at the end, and the application's model library started
// around the benchmarks.
#pragma once

#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "olva/OlvaCoreLibrary.h"
#include "kel_common/Kel_TBaseObject.h"
#include "platform/Environment.h"

// folder receives the program folder's path before anything runs; prepare may put files there.
template <class Prepare>
int RunOlvaBenchmarks(int argc, char** argv, const std::string& name, std::string& folder,
                      Prepare prepare) {
  plat::ForceDebuggerPresent(false);
  folder = plat::TempFolder() + "/" + name + "-XXXXXX";
  if (!::mkdtemp(folder.data())) return 1;
  setenv("OLVA_HOME", folder.c_str(), 1);
  prepare();
  InitialiseOlvaCoreLibrary();
  int rc = 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    rc = 1;
  else
    benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FinaliseOlvaCoreLibrary();
  std::filesystem::remove_all(folder);
  return rc;
}
