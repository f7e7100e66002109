// Saving a project with many voice-menu messages, opening it again and saving it once more, at
// two sizes four times apart. The time per message at the two sizes shows whether the round
// trip grows linearly with the number of messages (each read message is added to the sorted
// list before its ID is known).
#include <benchmark/benchmark.h>

#include <string>

#include "OlvaBenchMain.h"
#include "keshxml/Kel_TKeshXMLPersistence.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "tagfacade/TTagDataBaseWorkSpace.h"

namespace {

std::string Folder;

// A unit workspace with its unit; freed together.
struct TBenchProject {
  TOwned<TdornWorkSpace> WorkSpace = MakeOwned<TdornWorkSpace>();
  TOwned<TdornFirmwareUnit> Unit = MakeOwned<TdornFirmwareUnit>(WorkSpace.get());
  TBenchProject() { WorkSpace->RootObject = Unit.get(); }
  ~TBenchProject() {
    WorkSpace->RootObject = nullptr;
    Unit.reset();
    WorkSpace.reset();
  }
};

// Messages of a few IDs, many of each, with a phrase of three built-in words.
void AddMessages(TdornFirmwareUnit* unit, int messages) {
  unit->AfterLoad();  // the built-in words, as a loaded unit has them
  TdornFirmwareWordCollection* words = unit->GetWordLibrary()->Words;
  for (int m = 0; m < messages; ++m) {
    TdornFirmwareMenuItem* item = unit->MenuItems->AddItem();
    item->ID->SetValue(m % 7);
    for (int w = 0; w < 3; ++w) item->Description->Add(words->Item((m + w) % words->GetCount()));
  }
}

void BM_SaveOpenSave(benchmark::State& state) {
  const int messages = static_cast<int>(state.range(0));
  const std::string first = Folder + "/first.olv", second = Folder + "/second.olv";
  {
    TBenchProject project;
    AddMessages(project.Unit.get(), messages);
    auto persistence = MakeOwned<TKeshXMLPersistence>();
    persistence->FileName = first;
    persistence->SaveWorkSpaces();
  }
  for (auto _ : state) {
    TBenchProject project;
    auto persistence = MakeOwned<TKeshXMLPersistence>();
    persistence->OnLocateWorkSpace = [&](TObject*, TKeshWorkSpace*& workSpace,
                                         const std::string& type, const std::string&,
                                         const std::string&) {
      if (type == "DORN") workSpace = project.WorkSpace.get();
    };
    persistence->FileName = first;
    persistence->LoadWorkSpaces();
    if (project.Unit->MenuItems->GetCount() != messages) state.SkipWithError("messages lost");
    persistence->FileName = second;
    persistence->SaveWorkSpaces();
  }
  state.counters["messages"] = messages;
  state.counters["per_message"] = benchmark::Counter(
      static_cast<double>(messages),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_SaveOpenSave)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunOlvaBenchmarks(argc, argv, "project-file-bench", Folder, [] {});
}
