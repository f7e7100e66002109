// Loading and saving a large studio file (a unit with tens of thousands of devices, each with
// text, number, boolean and float values and two references), at two sizes, beside a plain
// expat parse of the same file: the load's cost over the raw parse is the framework's own,
// and the times per byte at the two sizes show whether it grows linearly.
#include <expat.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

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

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Writes the file of that many devices once.
const std::string& StudioFile(int devices) {
  static std::map<int, std::string> files;
  auto found = files.find(devices);
  if (found != files.end()) return found->second;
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
  return files[devices] = persistence->FileName;
}

void Locate(TKeshXMLPersistence* persistence, TBenchProject& project) {
  persistence->OnLocateWorkSpace = [&project](TObject*, TKeshWorkSpace*& workSpace,
                                              const std::string& type, const std::string&,
                                              const std::string&) {
    workSpace = type == "DORN" ? static_cast<TKeshWorkSpace*>(project.WorkSpace.get()) : TagDB;
  };
}

void XMLCALL CountStart(void* data, const XML_Char*, const XML_Char**) {
  ++*static_cast<long*>(data);
}
void XMLCALL CountEnd(void*, const XML_Char*) {}
void XMLCALL CountText(void* data, const XML_Char*, int length) {
  *static_cast<long*>(data) += length;
}

// The file read and parsed by expat with handlers that only count.
void BM_RawExpatParse(benchmark::State& state) {
  const std::string& path = StudioFile(static_cast<int>(state.range(0)));
  size_t size = 0;
  for (auto _ : state) {
    std::string bytes = ReadBytes(path);
    size = bytes.size();
    long count = 0;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &count);
    XML_SetElementHandler(parser, CountStart, CountEnd);
    XML_SetCharacterDataHandler(parser, CountText);
    if (XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) !=
        XML_STATUS_OK)
      state.SkipWithError("expat refused the file");
    XML_ParserFree(parser);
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
  if (ReadBytes(persistence->FileName) != ReadBytes(path))
    state.SkipWithError("the saved file differs from the loaded one");
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
  state.counters["objects"] = devices;
}

constexpr int Small = 20000;
constexpr int Large = 80000;

BENCHMARK(BM_RawExpatParse)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadStudioFile)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveStudioFile)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  InitialiseKelTBaseObject();
  InitialiseKelDialogs();
  InitialiseVantex();
  InitialiseGuiController();
  InitialiseKeshAttributeKinds();
  InitialiseKeshStudio();
  std::filesystem::create_directories(FolderName());
  int rc = 0;
  {
    auto tagDB = MakeOwned<TBenchTagWorkSpace>();
    tagDB->SetID("Bench project");
    TagDB = tagDB.get();
    auto network = MakeOwned<TBenchNetwork>(TagDB);
    network->GetOIDAttribute()->SetAsString("N254");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) rc = 1;
    else benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  std::filesystem::remove_all(FolderName());
  FinaliseKeshStudio();
  FinaliseKeshAttributeKinds();
  FinaliseGuiController();
  FinaliseVantex();
  FinaliseKelDialogs();
  FinaliseKelTBaseObject();
  return rc;
}
