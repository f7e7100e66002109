// Loading and saving a large studio file (a unit with tens of thousands of devices, each with
// text, number, boolean and float values and two references), at two sizes, beside a plain
// expat parse of the same file: the load's cost over the raw parse is the framework's own,
// and the times per object at the two sizes show whether it grows linearly. The files are
// written by a child process, and the first load of each size runs alone in a fresh process,
// which also reports its peak resident memory: a process that has loaded before has its
// allocator warmed up and would hide what a first load costs.
#include <malloc.h>
#include <stdio.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "keshxml/KeshXmlLibrary.h"
#include "ExpatBaseline.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_TBaseObject.h"
#include "keshxml/Kel_ObjectXML.h"
#include "keshxml/Kel_TBooleanAttribute.h"
#include "keshxml/Kel_TFloatAttribute.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "keshxml/Kel_TKeshXMLPersistence.h"
#include "keshxml/Kel_TOIDAttribute.h"
#include "keshxml/Kel_TStringAttribute.h"
#include "vantex/Kel_TGuiController.h"
#include "vantex/Kel_TVantex.h"

namespace {

class TBenchUnitWorkSpace : public TKeshXMLFileWorkSpace {
  KEL_CLASS(TBenchUnitWorkSpace, TKeshXMLFileWorkSpace)
 public:
  TBenchUnitWorkSpace() {
    Version = "3.0";
    SaveInStudio = true;
  }
  std::string GetWorkSpaceType() override { return "DORN"; }
};

class TBenchTagWorkSpace : public TKeshMemoryWorkSpace {
  KEL_CLASS(TBenchTagWorkSpace, TKeshMemoryWorkSpace)
 public:
  TBenchTagWorkSpace() { SaveInStudio = true; }
  std::string GetWorkSpaceType() override { return "TAGDB"; }
  TOIDAttribute* CreateOIDAttribute(TCustomKeshObject*) override {
    return New<TStringOid>(nullptr, "OID", "", false);
  }
};

class TBenchNetwork : public TIdentifiableObject {
  KEL_CLASS(TBenchNetwork, TIdentifiableObject)
 public:
  using inherited::inherited;

 protected:
  void Initialise() override {
    inherited::Initialise();
    SetName("Network");
  }
};

class TBenchDevice : public TIdentifiableObject {
  KEL_CLASS(TBenchDevice, TIdentifiableObject)
 public:
  using inherited::inherited;
  TStringAttribute* Name = nullptr;
  TIntegerAttribute* Address = nullptr;
  TBooleanAttribute* Enabled = nullptr;
  TFloatAttribute* Level = nullptr;
  TKeshObjectReferenceCollection* Links = nullptr;

 protected:
  void Initialise() override {
    inherited::Initialise();
    SetName("Device");
    Name = New<TStringAttribute>(Attributes(), "Name");
    Address = New<TIntegerAttribute>(Attributes(), "Address");
    Enabled = New<TBooleanAttribute>(Attributes(), "Enabled");
    Level = New<TFloatAttribute>(Attributes(), "Level");
    Links = New<TKeshObjectReferenceCollection>(Collections(), "Links");
  }
};

class TBenchDevices : public TKelCollection {
  KEL_CLASS(TBenchDevices, TKelCollection)
 public:
  using inherited::inherited;
  TKeshObject* AddNew() override {
    auto* device = New<TBenchDevice>(GetKeshObject()->TCustomKeshObject::GetWorkSpace());
    Add(device);
    return device;
  }
};

class TBenchUnit : public TIdentifiableObject {
  KEL_CLASS(TBenchUnit, TIdentifiableObject)
 public:
  using inherited::inherited;
  TStringAttribute* Title = nullptr;
  TBenchDevices* Devices = nullptr;

 protected:
  void Initialise() override {
    inherited::Initialise();
    SetName("Unit");
    Title = New<TStringAttribute>(Attributes(), "Title");
    Devices = New<TBenchDevices>(Collections(), "Devices");
  }
};

// A unit workspace with its unit; freed together.
struct TBenchProject {
  TOwned<TBenchUnitWorkSpace> WorkSpace = MakeOwned<TBenchUnitWorkSpace>();
  TOwned<TBenchUnit> Unit = MakeOwned<TBenchUnit>(WorkSpace.get());
  TBenchProject() { WorkSpace->RootObject = Unit.get(); }
  ~TBenchProject() {
    WorkSpace->RootObject = nullptr;
    Unit.reset();
  }
};

TBenchTagWorkSpace* TagDB = nullptr;

std::string FolderName() {
  return (std::filesystem::temp_directory_path() / "olva-studio-bench").string() + "/";
}

std::string FileOf(int devices) { return FolderName() + std::to_string(devices) + ".olv"; }

void WriteStudioFile(int devices) {
  TBenchProject project;
  project.Unit->Title->SetAsString("Bench unit \xC3\xA9 & co");
  TKeshObject* previous = nullptr;
  for (int i = 0; i < devices; ++i) {
    auto* device = static_cast<TBenchDevice*>(project.Unit->Devices->AddNew());
    device->Name->SetAsString("Device " + std::to_string(i) + " <hall & stairs>");
    device->Address->SetValue(i % 256);
    device->Enabled->SetValue(i % 2 == 0);
    device->Level->SetValue(i / 8.0);
    device->Links->AddOID("TAGDB|N254");
    if (previous) device->Links->Add(previous);
    previous = device;
  }
  auto persistence = MakeOwned<TKeshXMLPersistence>();
  persistence->FileName = FileOf(devices);
  persistence->SaveWorkSpaces();
}

// This program run again with the arguments given; its output.
std::string RunSelf(const std::string& arguments) {
  std::string command = std::filesystem::read_symlink("/proc/self/exe").string() + " " + arguments;
  std::string out;
  if (FILE* child = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, child)) out.append(buffer, n);
    ::pclose(child);
  }
  return out;
}

// The file of that many devices, written once by a child process.
const std::string& StudioFile(int devices) {
  static std::map<int, std::string> files;
  auto found = files.find(devices);
  if (found != files.end()) return found->second;
  RunSelf("--write " + std::to_string(devices));
  return files[devices] = FileOf(devices);
}

void Locate(TKeshXMLPersistence* persistence, TBenchProject& project) {
  persistence->OnLocateWorkSpace = [&project](TObject*, TKeshWorkSpace*& workSpace,
                                              const std::string& type, const std::string&,
                                              const std::string&) {
    workSpace = type == "DORN" ? static_cast<TKeshWorkSpace*>(project.WorkSpace.get()) : TagDB;
  };
}

// The file read and parsed by expat with handlers that only count.
void BM_RawExpatParse(benchmark::State& state) {
  const std::string& path = StudioFile(static_cast<int>(state.range(0)));
  size_t size = 0;
  for (auto _ : state) {
    std::string bytes = bench::ReadFile(path);
    size = bytes.size();
    long count = bench::ParseWithExpat(bytes);
    if (count < 0) state.SkipWithError("expat refused the file");
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["objects"] = static_cast<double>(state.range(0));
}

// The studio file loaded into a fresh unit workspace, as the program opens a project.
void BM_LoadStudioFile(benchmark::State& state) {
  int devices = static_cast<int>(state.range(0));
  const std::string& path = StudioFile(devices);
  for (auto _ : state) {
    state.PauseTiming();
    {
      TBenchProject project;
      auto persistence = MakeOwned<TKeshXMLPersistence>();
      persistence->FileName = path;
      Locate(persistence.get(), project);
      state.ResumeTiming();
      persistence->LoadWorkSpaces();
      state.PauseTiming();
      if (project.Unit->Devices->GetCount() != devices) state.SkipWithError("devices missing");
    }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
  state.counters["objects"] = devices;
  state.counters["per_object"] = benchmark::Counter(
      devices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

double ProcessMilliseconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// One load, the first of this process: its processor time in milliseconds (as the benchmark
// counts, so that other work on the machine does not count) and the process's peak resident
// memory in kilobytes.
std::string LoadOnce(int devices) {
  TBenchProject project;
  auto persistence = MakeOwned<TKeshXMLPersistence>();
  persistence->FileName = FileOf(devices);
  Locate(persistence.get(), project);
  double start = ProcessMilliseconds();
  persistence->LoadWorkSpaces();
  double took = ProcessMilliseconds() - start;
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  if (project.Unit->Devices->GetCount() != devices) return "devices missing";
  return std::to_string(took) + " " + std::to_string(usage.ru_maxrss);
}

// The loaded model written back as a studio file.
void BM_SaveStudioFile(benchmark::State& state) {
  int devices = static_cast<int>(state.range(0));
  const std::string& path = StudioFile(devices);
  TBenchProject project;
  auto persistence = MakeOwned<TKeshXMLPersistence>();
  persistence->FileName = path;
  Locate(persistence.get(), project);
  persistence->LoadWorkSpaces();
  persistence->FileName = FolderName() + "saved.olv";
  for (auto _ : state) persistence->SaveWorkSpaces();
  if (bench::ReadFile(persistence->FileName) != bench::ReadFile(path))
    state.SkipWithError("the saved file differs from the loaded one");
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
  state.counters["objects"] = devices;
}

constexpr int Small = 20000;
constexpr int Large = 80000;

BENCHMARK(BM_RawExpatParse)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond);
// Loaded for a few seconds before the timing starts, and timed over several loads of each
// size: the larger file's first loads in this process still touch the pages of its growth,
// and one of them alone would be set against the warm loads of the smaller file. The first
// load has its own figure below.
BENCHMARK(BM_LoadStudioFile)
    ->Arg(Small)
    ->Arg(Large)
    ->MinWarmUpTime(3.0)
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveStudioFile)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps each load's time per object.
class TLoadReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_name.function_name == "BM_LoadStudioFile")
        PerObject[static_cast<int>(r.counters.at("objects"))] = r.counters.at("per_object");
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<int, double> PerObject;
};

void PrintFigures(const TLoadReporter& reporter) {
  if (reporter.PerObject.count(Small) && reporter.PerObject.count(Large)) {
    double small = reporter.PerObject.at(Small) * 1e6, large = reporter.PerObject.at(Large) * 1e6;
    std::printf("load per object, %d / %d objects: %.2f us / %.2f us = %.2f\n", Large, Small, large,
                small, large / small);
  }
  // Each first load is one shot, and one shot on a shared machine may fall on a busy moment:
  // the median of several fresh processes is taken, and the largest peak.
  constexpr int Processes = 5;
  double first[2] = {0, 0};
  long peak = 0;
  const int sizes[2] = {Small, Large};
  for (int i = 0; i < 2; ++i) {
    std::string path = StudioFile(sizes[i]);
    std::vector<double> times;
    for (int p = 0; p < Processes; ++p) {
      double took = 0;
      long resident = 0;
      if (std::sscanf(RunSelf("--load-once " + std::to_string(sizes[i])).c_str(), "%lf %ld", &took,
                      &resident) != 2) {
        std::printf("the first load of %d objects failed\n", sizes[i]);
        return;
      }
      times.push_back(took);
      if (i == 1) peak = std::max(peak, resident);
    }
    std::nth_element(times.begin(), times.begin() + Processes / 2, times.end());
    first[i] = times[Processes / 2] * 1000 / sizes[i];
  }
  std::printf(
      "first load in a fresh process per object (median of 5), %d / %d objects: %.2f us / %.2f us "
      "= "
      "%.2f\n",
      Large, Small, first[1], first[0], first[1] / first[0]);
  double fileMB = static_cast<double>(std::filesystem::file_size(FileOf(Large))) / (1 << 20);
  double peakMB = static_cast<double>(peak) / 1024;
  std::printf(
      "peak resident memory of that %d-object load: %.1f MB for a %.1f MB file = %.1f times\n",
      Large, peakMB, fileMB, peakMB / fileMB);
}

}  // namespace

int main(int argc, char** argv) {
  InitialiseKeshXmlLibrary();
  int rc = 0;
  {
    auto tagDB = MakeOwned<TBenchTagWorkSpace>();
    tagDB->SetID("Bench project");
    TagDB = tagDB.get();
    auto network = MakeOwned<TBenchNetwork>(TagDB);
    network->GetOIDAttribute()->SetAsString("N254");
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
      WriteStudioFile(std::atoi(argv[2]));
    } else if (argc == 3 && std::strcmp(argv[1], "--load-once") == 0) {
      std::printf("%s\n", LoadOnce(std::atoi(argv[2])).c_str());
    } else {
      std::filesystem::create_directories(FolderName());
      // The repeated loads keep their memory from one to the next. Left to itself the
      // allocator moves its thresholds as it sees large blocks freed, and one size of load
      // then gives its pages back to the system after each load while the other keeps them:
      // the two would not compare. A load with its pages still to be touched is the first
      // load, which has its own figure, in processes of their own with the allocator as is.
      ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
      ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
      benchmark::Initialize(&argc, argv);
      if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        rc = 1;
      } else {
        TLoadReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        PrintFigures(reporter);
      }
      benchmark::Shutdown();
      std::filesystem::remove_all(FolderName());
    }
  }
  FinaliseKeshXmlLibrary();
  return rc;
}
