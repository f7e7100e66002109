// Compiling a large project into the unit's six data files, at two sizes four times apart:
// the 32 devices the unit takes with described groups, custom words with their recordings,
// and voice-menu messages whose phrases use those words. The time per message at the two
// sizes shows whether compiling grows linearly with the project.
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "OlvaBenchMain.h"
#include "kel_common/Kel_Dialogs.h"
#include "keshxml/Kel_TOIDAttribute.h"
#include "olva/compiler/TdornCompiler.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "platform/Environment.h"
#include "tagfacade/TTagDataBaseWorkSpace.h"
#include "tagfacade/TZarnGroupReferenceAttribute.h"

namespace {

// The bus project's network 254 made without the gateway, current in the tag database, with
// the applications and groups the devices name.
struct TBenchTagDataBase {
  explicit TBenchTagDataBase(TTagDataBaseWorkSpace* workSpace)
      : Project(New<TTagProject>(workSpace)) {
    Project->TagName->SetAsString("BENCH");
    workSpace->SetCurrentProject(Project);
    Network = Project->Networks->CreateNetwork();
    Network->Address->SetValue(254);
  }
  ~TBenchTagDataBase() { FreeAndNil(Project); }
  void AddGroup(int application, int group) {
    auto* app =
        dynamic_cast<TTagZarnApplication*>(Network->Applications->FindByAddress(application));
    if (!app) {
      app = Network->Applications->CreateApplication();
      app->Address->SetValue(application);
    }
    if (!app->Groups->FindByAddress(group))
      app->Groups->CreateGroup()->SetAddressAndName(group, "");
  }
  TTagProject* Project;
  TTagZarnNetwork* Network;
};

std::string Folder;

// As many devices as the unit takes.
constexpr int Devices = 32;

struct TBenchProject {
  TOwned<TdornWorkSpace> WorkSpace = MakeOwned<TdornWorkSpace>();
  std::unique_ptr<TBenchTagDataBase> TagDataBase;
  TOwned<TdornFirmwareUnit> Unit;

  // 32 devices in ten applications, each with a group of its own and a description of four
  // words; words custom words of 2000 samples; messages of ten words each.
  TBenchProject(int messages, int words) {
    TagDataBase = std::make_unique<TBenchTagDataBase>(WorkSpace->GetTagDataBase());
    Unit = MakeOwned<TdornFirmwareUnit>(WorkSpace.get());
    WorkSpace->RootObject = Unit.get();
    std::vector<TdornFirmwareWord*> vocabulary;
    for (int i = 0; i < words; ++i) {
      TdornCustomWord* word = Unit->CustomWords->AddCustomWord();
      word->Word->SetAsString("word " + std::to_string(i));
      word->AudioData->GetStream().assign(2000, static_cast<uint8_t>(1 + i % 255));
      vocabulary.push_back(word);
    }
    auto wordAt = [&](size_t i) { return vocabulary[i % vocabulary.size()]; };
    for (int i = 0; i < Devices; ++i) {
      int application = i % 10;
      int group = i / 10 % 254;
      TagDataBase->AddGroup(application, group);
      TdornFirmwareDevice* device = Unit->Devices->AddItem();
      device->Group->SetAddresses(254, application, group);
      for (size_t w = 0; w < 4; ++w) device->Description->Add(wordAt(size_t(i) * 4 + w));
    }
    for (int m = 0; m < messages; ++m) {
      TdornFirmwareMenuItem* item = Unit->MenuItems->AddItem();
      item->ID->SetValue(m % 94);
      for (size_t w = 0; w < 10; ++w) item->Description->Add(wordAt(size_t(m) * 7 + w));
    }
  }
  ~TBenchProject() {
    WorkSpace->RootObject = nullptr;
    Unit.reset();
    TagDataBase.reset();
    WorkSpace.reset();
  }
};

void BM_CompileProject(benchmark::State& state) {
  const int messages = static_cast<int>(state.range(0));
  const int words = static_cast<int>(state.range(1));
  TBenchProject project(messages, words);
  for (auto _ : state) {
    if (!CompileUnit(state, project.Unit.get())) break;
  }
  state.counters["messages"] = messages;
  state.counters["words"] = words;
  state.counters["per_message"] = benchmark::Counter(
      static_cast<double>(messages),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_CompileProject)->Args({500, 150})->Args({2000, 600})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The program folder receives the files; an archive there is the project's word library.
  return RunOlvaBenchmarks(argc, argv, "compiler-bench", Folder,
                           [] { std::ofstream(Folder + "/Voice.vlf"); });
}
