// The layering of the libraries, read from the sources: a library includes headers of its own
// folder and of the libraries it stands on, never of one above it, and Qt only from keshgui
// up. Every project header is named by its library folder ("keshxml/Kel_TKeshObject.h"), so
// the folder of an include tells its library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "layering/SourceFiles.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct TLayer {
  std::string Folder;                 // below the checkout
  std::vector<std::string> StandsOn;  // folders of the layers right below it
  bool Qt;
};

// The library folders below src/ name their headers' prefixes. Sub-layers of the application
// (model, audio, ...) are kept apart as well: the model is what the others build on.
const std::vector<TLayer> Layers = {
    {"src/platform", {}, false},
    {"src/kel_common", {"src/platform"}, false},
    {"src/vantex", {"src/kel_common"}, false},
    {"src/keshxml", {"src/vantex"}, false},
    {"src/keshgui", {"src/keshxml"}, true},
    {"src/shell", {"src/keshgui"}, true},
    {"src/qaldo", {"src/keshxml"}, false},
    {"src/installation/entity", {"src/qaldo"}, false},
    {"src/tagfacade", {"src/installation/entity"}, false},
    {"src/tagfacade/gui", {"src/tagfacade", "src/shell"}, true},
    {"src/installation/units", {"src/installation/entity"}, false},
    {"src/installation/gui", {"src/installation/units", "src/shell"}, true},
    {"src/olva/model", {"src/tagfacade", "src/installation/units"}, false},
    {"src/olva/audio", {"src/olva/model"}, false},
    {"src/olva/project", {"src/olva/model"}, false},
    {"src/olva/compiler", {"src/olva/model"}, false},
    {"src/olva/comms", {"src/olva/model"}, false},
    {"src/olva/transfer", {"src/olva/comms"}, false},
    // The application's own start-up stands above its folders.
    {"src/olva",
     {"src/olva/audio", "src/olva/project", "src/olva/compiler", "src/olva/transfer"},
     false},
    {"src/olva/gui", {"src/olva", "src/tagfacade/gui"}, true},
    {"apps/olva", {"src/olva/gui"}, true},
    {"apps/tobrin", {"src/installation/gui"}, true},
    {"data/templates", {"src/olva"}, false},
    {"data/words", {"src/olva/model"}, false},
    // The simulators share no protocol code with the sides they test.
    {"tools/qaldo-sim", {"src/platform"}, false},
    {"tools/dorn-sim", {"src/platform"}, false},
    {"tools/xwd2png", {}, true},
};

// Layers by folder, each with every folder it may include (its own and all below it).
class TLayering {
 public:
  explicit TLayering(const std::vector<TLayer>& layers) {
    for (const TLayer& layer : layers) ByFolder[layer.Folder] = &layer;
  }

  // The layer of a file or header path below the checkout: the longest folder that holds it.
  const TLayer* LayerOf(const std::string& path) const {
    const TLayer* found = nullptr;
    for (const auto& [folder, layer] : ByFolder)
      if (path.rfind(folder + "/", 0) == 0 && (!found || folder.size() > found->Folder.size()))
        found = layer;
    return found;
  }

  bool MayInclude(const TLayer& from, const TLayer& to) const {
    if (&from == &to) return true;
    for (const std::string& below : from.StandsOn) {
      auto it = ByFolder.find(below);
      if (it != ByFolder.end() && MayInclude(*it->second, to)) return true;
    }
    return false;
  }

 private:
  std::map<std::string, const TLayer*> ByFolder;
};

// What is wrong with the includes of one file (path below root), one line per fault.
std::vector<std::string> Faults(const TLayering& layering, const fs::path& root,
                                const std::string& path) {
  static const std::regex Quoted(R"(^\s*#\s*include\s*\"([^\"]+)\")");
  static const std::regex Angled(R"(^\s*#\s*include\s*<(Q[A-Za-z]*)[/>])");
  std::vector<std::string> faults;
  const TLayer* layer = layering.LayerOf(path);
  if (!layer) return {path + ": in no layer"};
  std::ifstream in(root / path);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = path + ":" + std::to_string(number) + ": ";
    std::smatch m;
    if (std::regex_search(line, m, Angled)) {
      if (!layer->Qt) faults.push_back(where + "Qt below keshgui: " + m[1].str());
      continue;
    }
    if (!std::regex_search(line, m, Quoted)) continue;
    const std::string name = m[1].str();
    if (fs::is_regular_file(root / "src" / name)) {
      const TLayer* target = layering.LayerOf("src/" + name);
      if (!target || !layering.MayInclude(*layer, *target))
        faults.push_back(where + "includes a library above it: " + name);
    } else if (path.rfind("src/", 0) == 0) {
      faults.push_back(where + "not named by its library folder: " + name);
    }
  }
  return faults;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(Layering, EveryLibraryIncludesOnlyItselfAndWhatItStandsOn) {
  const TLayering layering(Layers);
  const fs::path root = OLVA_SOURCE_DIR;
  std::vector<std::string> faults;
  for (const char* top : {"src", "apps", "tools", "data"})
    for (const std::string& path : SourcesBelow(root, top)) {
      // Files of data/ and tools/ outside the listed folders have no rules.
      if (!layering.LayerOf(path) && std::string(top) != "src") continue;
      for (std::string& fault : Faults(layering, root, path)) faults.push_back(fault);
    }
  EXPECT_TRUE(faults.empty()) << Lines(faults);
}

// The check itself, on a small tree: each kind of fault is seen, and a sound file passes.
TEST(Layering, SeesUpwardIncludesBareNamesAndQtBelowTheGui) {
  TTempFolder folder("layering");
  const fs::path root = folder.Path;
  fs::create_directories(root / "src/keshxml");
  fs::create_directories(root / "src/shell");
  fs::create_directories(root / "src/vantex");
  for (const char* header : {"src/keshxml/Object.h", "src/shell/Form.h", "src/vantex/Bus.h"})
    std::ofstream(root / header) << "#pragma once\n";
  std::ofstream(root / "src/keshxml/Object.cpp")
      << "#include \"keshxml/Object.h\"\n#include \"vantex/Bus.h\"\n#include <vector>\n";
  std::ofstream(root / "src/keshxml/Up.cpp")
      << "#include \"keshxml/Object.h\"\n#include \"shell/Form.h\"\n";
  std::ofstream(root / "src/keshxml/Bare.cpp") << "#include \"Object.h\"\n";
  std::ofstream(root / "src/vantex/Widget.cpp") << "#  include <QWidget>\n";
  const TLayering layering(Layers);
  EXPECT_EQ(Faults(layering, root, "src/keshxml/Object.cpp"), std::vector<std::string>{});
  EXPECT_EQ(Faults(layering, root, "src/keshxml/Up.cpp"),
            std::vector<std::string>{"src/keshxml/Up.cpp:2: includes a library above it: "
                                     "shell/Form.h"});
  EXPECT_EQ(Faults(layering, root, "src/keshxml/Bare.cpp"),
            std::vector<std::string>{"src/keshxml/Bare.cpp:1: not named by its library "
                                     "folder: Object.h"});
  EXPECT_EQ(Faults(layering, root, "src/vantex/Widget.cpp"),
            std::vector<std::string>{"src/vantex/Widget.cpp:1: Qt below keshgui: QWidget"});
  EXPECT_EQ(Faults(layering, root, "src/nowhere/A.cpp"),
            std::vector<std::string>{"src/nowhere/A.cpp: in no layer"});
}

}  // namespace
