// The largest project a unit takes (8 users, 32 devices, 80 zones, every phrase full, 200
// custom words of 50,000 bytes each) loaded, saved and compiled, each beside the work it
// cannot save: parsing the same file with expat, writing the same bytes, and copying the
// recordings into an audio data file.
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "olva/OlvaCoreLibrary.h"
#include "OlvaBenchMain.h"
#include "ExpatBaseline.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Preferences.h"
#include "kel_common/Kel_TBaseObject.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "keshxml/Kel_TKeshXMLPersistence.h"
#include "olva/compiler/TdornCompiler.h"
#include "olva/model/Kel_FirmwareDomain.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "platform/AtomicFile.h"
#include "platform/Environment.h"
#include "tagfacade/TTagDataBaseWorkSpace.h"
#include "tagfacade/TZarnGroupReferenceAttribute.h"
#include "vantex/Kel_TGuiController.h"
#include "vantex/Kel_TVantex.h"

namespace {

std::string Folder;

constexpr int MessageWords = 59;
constexpr int EntityWords = 11;
constexpr int RecordingBytes = 50000;
// The unit's audio memory takes 3 MB: 200 recordings of 50,000 bytes do not fit, so the
// compiled project's recordings are cut to a length that does.
constexpr int CompiledRecordingBytes = 15000;

// Every phrase of the project full, its words taken in turn from the custom words; each device
// with a group of its own in the tag database, 200 voice-menu messages.
struct TLargestProject {
  TOwned<TdornWorkSpace> WorkSpace = MakeOwned<TdornWorkSpace>();
  TTagProject* TagProject = nullptr;
  TOwned<TdornFirmwareUnit> Unit;

  TLargestProject() {
    TTagDataBaseWorkSpace* tags = WorkSpace->GetTagDataBase();
    TagProject = New<TTagProject>(tags);
    TagProject->TagName->SetAsString("BENCH");
    tags->SetCurrentProject(TagProject);
    TTagZarnNetwork* network = TagProject->Networks->CreateNetwork();
    network->Address->SetValue(254);
    TTagZarnApplication* lighting = network->Applications->CreateApplication();
    lighting->Address->SetValue(56);
    Unit = MakeOwned<TdornFirmwareUnit>(WorkSpace.get());
    WorkSpace->RootObject = Unit.get();
    for (int i = 0; i < 200; ++i)
      Unit->CustomWords->AddCustomWord()->Word->SetAsString("word " + std::to_string(i));
    SetRecordings(RecordingBytes);
    for (int d = 0; d < 32; ++d) {
      lighting->Groups->CreateGroup()->SetAddressAndName(d, "");
      Unit->Devices->AddItem()->Group->SetAddresses(254, 56, d);
    }
    for (int m = 0; m < 200; ++m) Unit->MenuItems->AddItem()->ID->SetValue(m % 94);
    size_t next = 0;
    auto fill = [&](TdornFirmwareWordRefCollection* phrase, int words) {
      phrase->Clear();
      for (int w = 0; w < words; ++w) phrase->Add(Word(int(next++ % 200)));
    };
    for (int u = 0; u < 8; ++u) {
      TdornFirmwareUser* user = Unit->Users->AddItem();
      user->UserName->SetAsString("User " + std::to_string(u));
      user->ID->SetAsString(std::to_string(1000 + u));
      user->Password->SetAsString(std::to_string(4000 + u));
    }
    for (int z = 0; z < 80; ++z) {
      TdornFirmwareSecurityZone* zone = Unit->SecurityZones->AddItem();
      zone->ZoneNumber->SetValue(z + 1);
      fill(zone->Description, EntityWords);
    }
    for (int d = 0; d < Unit->Devices->GetCount(); ++d)
      fill(static_cast<TdornFirmwareDevice*>(Unit->Devices->GetItem(d))->Description, EntityWords);
    for (int e = 0; e < Unit->SecurityEvents->GetCount(); ++e)
      fill(static_cast<TdornFirmwareSecurityEvent*>(Unit->SecurityEvents->GetItem(e))->Message,
           EntityWords);
    for (int m = 0; m < Unit->MenuItems->GetCount(); ++m)
      fill(static_cast<TdornFirmwareMenuItem*>(Unit->MenuItems->GetItem(m))->Description,
           MessageWords);
    WorkSpace->SaveInStudio = true;
  }
  ~TLargestProject() {
    WorkSpace->RootObject = nullptr;
    Unit.reset();
    FreeAndNil(TagProject);
    WorkSpace.reset();
  }
  TdornCustomWord* Word(int i) {
    return static_cast<TdornCustomWord*>(Unit->CustomWords->GetItem(i));
  }
  void SetRecordings(int bytes) {
    for (int i = 0; i < 200; ++i)
      Word(i)->AudioData->GetStream().assign(size_t(bytes), uint8_t(1 + i % 255));
  }
  // The project file, written once.
  std::string Save() {
    auto persistence = MakeOwned<TKeshXMLPersistence>();
    persistence->FileName = Folder + "/largest.olv";
    persistence->SaveWorkSpaces();
    return persistence->FileName;
  }
};

// Made at its first use, freed before the modules end.
std::unique_ptr<TLargestProject> LargestProject;
TLargestProject& Largest() {
  if (!LargestProject) LargestProject = std::make_unique<TLargestProject>();
  return *LargestProject;
}

void BM_LargestRawParse(benchmark::State& state) {
  const std::string path = Largest().Save();
  for (auto _ : state) {
    long count = bench::ParseWithExpat(bench::ReadFile(path));
    if (count < 0) state.SkipWithError("expat refused the file");
    benchmark::DoNotOptimize(count);
  }
}

// An empty unit in its own workspace, as the program opens a project into.
struct TEmptyProject {
  TOwned<TdornWorkSpace> WorkSpace = MakeOwned<TdornWorkSpace>();
  TOwned<TdornFirmwareUnit> Unit = MakeOwned<TdornFirmwareUnit>(WorkSpace.get());
  TEmptyProject() { WorkSpace->RootObject = Unit.get(); }
  ~TEmptyProject() {
    WorkSpace->RootObject = nullptr;
    Unit.reset();
  }
};

void BM_LargestLoad(benchmark::State& state) {
  const std::string path = Largest().Save();
  for (auto _ : state) {
    state.PauseTiming();
    {
      TEmptyProject project;
      auto persistence = MakeOwned<TKeshXMLPersistence>();
      persistence->FileName = path;
      persistence->OnLocateWorkSpace = [&project](TObject*, TKeshWorkSpace*& workSpace,
                                                  const std::string& type, const std::string&,
                                                  const std::string&) {
        if (type == project.WorkSpace->GetWorkSpaceType()) workSpace = project.WorkSpace.get();
      };
      state.ResumeTiming();
      persistence->LoadWorkSpaces();
      state.PauseTiming();
      if (project.Unit->CustomWords->GetCount() != 200) state.SkipWithError("words missing");
    }
    state.ResumeTiming();
  }
}

void BM_LargestWriteBytes(benchmark::State& state) {
  const std::string bytes = bench::ReadFile(Largest().Save());
  for (auto _ : state) plat::WriteFileAtomic(Folder + "/bytes.olv", bytes);
}

void BM_LargestSave(benchmark::State& state) {
  TLargestProject& project = Largest();
  for (auto _ : state) project.Save();
}

// The recordings copied one after another into the audio data file.
void BM_LargestCopyAudio(benchmark::State& state) {
  TLargestProject& project = Largest();
  project.SetRecordings(CompiledRecordingBytes);
  for (auto _ : state) {
    std::string audio;
    for (int i = 0; i < project.Unit->CustomWords->GetCount(); ++i) {
      const auto& stream = project.Word(i)->AudioData->GetStream();
      audio.append(stream.begin(), stream.end());
    }
    plat::WriteFileAtomic(Folder + "/audio.dat", audio);
  }
}

void BM_LargestCompile(benchmark::State& state) {
  TLargestProject& project = Largest();
  project.SetRecordings(CompiledRecordingBytes);
  for (auto _ : state) {
    if (!CompileUnit(state, project.Unit.get())) break;
  }
}

BENCHMARK(BM_LargestRawParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargestLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargestWriteBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargestSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargestCopyAudio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargestCompile)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps each case's real time for the ratios: the baselines are mostly
// writing files, which processor time would not show.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) Time[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatio(const char* what, const std::string& measured, const std::string& baseline) {
    if (Time.count(measured) && Time.count(baseline))
      std::printf("%s: %.2f ms / %.2f ms = %.2f\n", what, Time[measured], Time[baseline],
                  Time[measured] / Time[baseline]);
  }
  std::map<std::string, double> Time;
};

}  // namespace

int main(int argc, char** argv) {
  plat::ForceDebuggerPresent(false);
  // The program folder receives the files; an archive there is the project's word library.
  Folder = plat::TempFolder() + "/largest-project-bench-XXXXXX";
  if (!::mkdtemp(Folder.data())) return 1;
  setenv("OLVA_HOME", Folder.c_str(), 1);
  std::ofstream(Folder + "/Voice.vlf");
  InitialiseOlvaCoreLibrary();
  int rc = 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    rc = 1;
  } else {
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("largest project, load / expat parse", "BM_LargestLoad",
                        "BM_LargestRawParse");
    reporter.PrintRatio("largest project, save / writing the bytes", "BM_LargestSave",
                        "BM_LargestWriteBytes");
    reporter.PrintRatio("largest project, compile / copying the audio", "BM_LargestCompile",
                        "BM_LargestCopyAudio");
  }
  benchmark::Shutdown();
  LargestProject.reset();
  FinaliseOlvaCoreLibrary();
  std::filesystem::remove_all(Folder);
  return rc;
}
