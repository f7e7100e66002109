// The slots of the GUI layers, read from the sources: each one that runs the program's code
// hands its failure to the exception hook itself (Reporting around it, or a handler that runs
// its body through DeliverReportingExceptions or RunReporting), so that no failure unwinds
// through Qt's frames. Qt's own slots (&QDialog::reject, ...) need no road, and Qt makes no
// unique connection to a functor: a member slot connected uniquely runs its body on the road.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> GuiFolders = {"src/keshgui",       "src/shell",
                                             "src/tagfacade/gui", "src/installation/gui",
                                             "src/olva/gui",      "apps"};

// The arguments of the call whose opening parenthesis is at `open`, as [begin, end) spans;
// strings, characters and line comments are passed over. Empty when the call does not close.
std::vector<std::pair<size_t, size_t>> CallArguments(const std::string& text, size_t open) {
  std::vector<std::pair<size_t, size_t>> arguments;
  int depth = 0;
  size_t start = open + 1;
  for (size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      for (++i; i < text.size() && text[i] != c; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      i = text.find('\n', i);
      if (i == std::string::npos) return {};
    } else if (c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}') {
      if (--depth == 0) {
        arguments.emplace_back(start, i);
        return arguments;
      }
    } else if (c == ',' && depth == 1) {
      arguments.emplace_back(start, i);
      start = i + 1;
    }
  }
  return {};
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool OnTheRoad(const std::string& slot) {
  if (slot.rfind("Reporting(", 0) == 0 || slot.rfind("&Q", 0) == 0 || slot.rfind("\"", 0) == 0)
    return true;
  return slot.rfind("[", 0) == 0 &&
         (slot.find("DeliverReportingExceptions(") != std::string::npos ||
          slot.find("RunReporting(") != std::string::npos);
}

// The slots of one file (path below root) that are not on the road, one line each.
std::vector<std::string> SlotsOffTheRoad(const fs::path& root, const std::string& path) {
  static const std::regex Call(R"((^|[^A-Za-z_])(connect|singleShot|invokeMethod)\()");
  std::ifstream in(root / path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> faults;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), Call); it != std::sregex_iterator();
       ++it) {
    const std::string call = (*it)[2].str();
    const size_t open = static_cast<size_t>(it->position(2)) + call.size();
    auto arguments = CallArguments(text, open);
    if (arguments.size() < (call == "connect" ? 3u : 2u)) continue;
    auto slot = arguments.back();
    const std::string type = Trimmed(text.substr(slot.first, slot.second - slot.first));
    if (type == "Qt::UniqueConnection") continue;
    if (type.rfind("Qt::", 0) == 0) slot = arguments[arguments.size() - 2];
    const std::string slotText = Trimmed(text.substr(slot.first, slot.second - slot.first));
    if (OnTheRoad(slotText)) continue;
    const auto line = std::count(text.begin(), text.begin() + static_cast<long>(open), '\n') + 1;
    faults.push_back(path + ":" + std::to_string(line) + ": " + call + " to " +
                     slotText.substr(0, slotText.find('\n')));
  }
  return faults;
}

std::vector<std::string> GuiSources(const fs::path& root) {
  std::vector<std::string> paths;
  for (const std::string& folder : GuiFolders) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp"))
        paths.push_back(fs::relative(entry.path(), root).generic_string());
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(HandlerRoad, EverySlotOfTheGuiLayersHandsItsFailureToTheHook) {
  const fs::path root = OLVA_SOURCE_DIR;
  std::string faults;
  for (const std::string& path : GuiSources(root))
    for (const std::string& fault : SlotsOffTheRoad(root, path)) faults += fault + "\n";
  EXPECT_TRUE(faults.empty()) << faults;
}

// The check itself, on one small file: the slots it lets pass and those it names.
TEST(HandlerRoad, SeesLambdasMembersAndStoredSlotsOffTheRoad) {
  TTempFolder folder("handlerroad");
  struct TCase {
    const char* Call;
    bool Off;
  };
  const std::vector<TCase> cases = {
      {"connect(b, &QPushButton::clicked, this, [this] { Save(); });", true},
      {"connect(b, &QPushButton::clicked, this, &TForm::Save);", true},
      {"connect(b, &QPushButton::clicked, this, save);", true},
      {"QTimer::singleShot(0, this, [this] { Tick(); });", true},
      {"QMetaObject::invokeMethod(\n this, [this] { Tick(); }, Qt::QueuedConnection);", true},
      {"connect(b, &QPushButton::clicked, this, Reporting([this] { Save(); }));", false},
      {"connect(b, &QPushButton::clicked, this, Reporting(this, &TForm::Save));", false},
      {"connect(b, &QPushButton::clicked, this, &QDialog::reject);", false},
      {"connect(b, &QPushButton::clicked, this, [this] { RunReporting([&] { Save(); }); });",
       false},
      {"connect(b, &QAbstractButton::clicked, this, &TForm::Help, Qt::UniqueConnection);", false},
      {"disconnect(b, &QPushButton::clicked, this, nullptr);", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Call);
    std::ofstream(folder.Path + "/Form.cpp") << "void F() {\n  " << c.Call << "\n}\n";
    EXPECT_EQ(SlotsOffTheRoad(folder.Path, "Form.cpp").size(), c.Off ? 1u : 0u);
  }
}

}  // namespace
