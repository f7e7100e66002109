// The main of a benchmark of the application's model: a fresh program folder (OLVA_HOME) for
// the files it writes, removed at the end, and the modules started in the program's order
// around the benchmarks.
#pragma once

#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Preferences.h"
#include "kel_common/Kel_TBaseObject.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "olva/model/Kel_FirmwareDomain.h"
#include "platform/Environment.h"
#include "vantex/Kel_TGuiController.h"
#include "vantex/Kel_TVantex.h"

// folder receives the program folder's path before anything runs; prepare may put files there.
template <class Prepare>
int RunOlvaBenchmarks(int argc, char** argv, const std::string& name, std::string& folder,
                      Prepare prepare) {
  plat::ForceDebuggerPresent(false);
  folder = plat::TempFolder() + "/" + name + "-XXXXXX";
  if (!::mkdtemp(folder.data())) return 1;
  setenv("OLVA_HOME", folder.c_str(), 1);
  prepare();
  InitialiseKelTBaseObject();
  InitialiseKelDialogs();
  InitialiseKelPreferences();
  InitialiseVantex();
  InitialiseGuiController();
  InitialiseKeshAttributeKinds();
  InitialiseKeshStudio();
  InitialiseFirmwareDomain();
  int rc = 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    rc = 1;
  else
    benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FinaliseFirmwareDomain();
  FinaliseKeshStudio();
  FinaliseKeshAttributeKinds();
  FinaliseGuiController();
  FinaliseVantex();
  FinaliseKelPreferences();
  FinaliseKelDialogs();
  FinaliseKelTBaseObject();
  std::filesystem::remove_all(folder);
  return rc;
}
