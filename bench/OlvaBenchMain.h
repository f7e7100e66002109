// What the benchmarks of the application's model share: a main with a fresh program folder
// (OLVA_HOME) for the files they write, removed at the end, and the application's model
// library started around the benchmarks; and one compile of a unit.
#pragma once

#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "kel_common/Kel_Dialogs.h"
#include "olva/OlvaCoreLibrary.h"
#include "olva/compiler/TdornCompiler.h"
#include "olva/model/TdornFirmwareUnit.h"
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

// The unit compiled once into its six files; false, with the compiler's own message as the
// benchmark's error, when the compiler refuses the project.
inline bool CompileUnit(benchmark::State& state, TdornFirmwareUnit* unit) {
  auto compiler = MakeOwned<TdornCompiler>();
  compiler->SetUnit(unit);
  try {
    compiler->Compile();
  } catch (const EKelCustomDialogException& e) {
    std::string text = e.Params.empty() ? e.what() : e.Params.front();
    state.SkipWithError(text.c_str());
    return false;
  }
  if (compiler->Compiled) return true;
  state.SkipWithError("not compiled");
  return false;
}
