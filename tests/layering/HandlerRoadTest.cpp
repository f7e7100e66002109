// The slots and handlers of the GUI layers, read from the sources: each one that runs the
// program's code hands its failure to the exception hook itself (Reporting around it, or a
// handler that runs its body through DeliverReportingExceptions or RunReporting), so that no
// failure unwinds through Qt's frames. Qt's own slots (&QDialog::reject, ...) need no road, and
// Qt makes no unique connection to a functor: a member slot connected uniquely runs its body on
// the road. A handler is a virtual function of Qt a class overrides (an event handler, an event
// filter, a delegate's paint or edit, a wizard page's rule); Qt's names begin in lower case and
// the program's in upper case, which tells a body that calls the program's code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "layering/SourceFiles.h"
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

std::string FileText(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where the text after `from` goes on once blanks and the given words are passed over.
size_t After(const std::string& text, size_t from, const std::vector<std::string>& words) {
  for (;;) {
    from = text.find_first_not_of(" \t\r\n", from);
    if (from == std::string::npos) return text.size();
    const auto word = std::find_if(words.begin(), words.end(), [&](const std::string& w) {
      return text.compare(from, w.size(), w) == 0;
    });
    if (word == words.end()) return from;
    from += word->size();
  }
}

// Each function named in lower case with its list of parameters or arguments: its name and
// where it starts, the opening parenthesis, and where the text goes on after the list.
struct TNamedList {
  std::string Name;
  size_t Start;
  size_t Open;
  size_t Next;
};

bool IdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::vector<TNamedList> LowerCaseLists(const std::string& text) {
  std::vector<TNamedList> lists;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!IdentifierChar(text[i]) || (i > 0 && IdentifierChar(text[i - 1]))) continue;
    size_t end = i;
    while (end < text.size() && IdentifierChar(text[end])) ++end;
    const size_t open = text.find_first_not_of(" \t\r\n", end);
    if (std::islower(static_cast<unsigned char>(text[i])) && open != std::string::npos &&
        text[open] == '(') {
      const auto arguments = CallArguments(text, open);
      if (!arguments.empty())
        lists.push_back({text.substr(i, end - i), i, open, arguments.back().second + 1});
    }
    i = end - 1;
  }
  return lists;
}

// The names of Qt's virtual functions that the given sources override.
std::set<std::string> QtHandlerNames(const fs::path& root, const std::vector<std::string>& paths) {
  std::set<std::string> names;
  for (const std::string& path : paths) {
    const std::string text = FileText(root / path);
    for (const TNamedList& list : LowerCaseLists(text)) {
      const size_t next = After(text, list.Next, {"const"});
      if (text.compare(next, 8, "override") == 0) names.insert(list.Name);
    }
  }
  return names;
}

// The bodies of those handlers in one file that call the program's code off the road.
std::vector<std::string> HandlersOffTheRoad(const fs::path& root, const std::string& path,
                                            const std::set<std::string>& handlers) {
  static const std::regex ProgramCall(R"((^|[^A-Za-z0-9_:])([A-PR-Z][A-Za-z0-9_]*)\s*\()");
  const std::string text = FileText(root / path);
  std::vector<std::string> faults;
  for (const TNamedList& list : LowerCaseLists(text)) {
    if (!handlers.count(list.Name)) continue;
    const bool member = list.Start >= 2 && text.compare(list.Start - 2, 2, "::") == 0;
    const size_t afterConst = After(text, list.Next, {"const"});
    const bool overrides = text.compare(afterConst, 8, "override") == 0;
    const size_t brace = After(text, list.Next, {"const", "override", "noexcept"});
    if (!(member || overrides) || brace >= text.size() || text[brace] != '{') continue;
    const auto block = CallArguments(text, brace);
    if (block.empty()) continue;
    const std::string body = text.substr(brace, block.back().second - brace);
    if (body.find("DeliverReportingExceptions(") != std::string::npos ||
        body.find("RunReporting(") != std::string::npos || !std::regex_search(body, ProgramCall))
      continue;
    const auto line =
        std::count(text.begin(), text.begin() + static_cast<long>(list.Open), '\n') + 1;
    faults.push_back(path + ":" + std::to_string(line) + ": handler " + list.Name);
  }
  return faults;
}

std::vector<std::string> GuiSources(const fs::path& root) {
  std::vector<std::string> paths;
  for (const std::string& folder : GuiFolders)
    for (std::string& path : SourcesBelow(root, folder)) paths.push_back(std::move(path));
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(HandlerRoad, EverySlotOfTheGuiLayersHandsItsFailureToTheHook) {
  const fs::path root = OLVA_SOURCE_DIR;
  std::string faults;
  const std::vector<std::string> paths = GuiSources(root);
  const std::set<std::string> handlers = QtHandlerNames(root, paths);
  for (const std::string& path : paths) {
    for (const std::string& fault : SlotsOffTheRoad(root, path)) faults += fault + "\n";
    for (const std::string& fault : HandlersOffTheRoad(root, path, handlers))
      faults += fault + "\n";
  }
  EXPECT_TRUE(faults.empty()) << faults;
}

// The check itself, on one small file: the slots and handlers it lets pass and those it names.
TEST(HandlerRoad, SeesLambdasMembersStoredSlotsAndHandlersOffTheRoad) {
  TTempFolder folder("handlerroad");
  const auto inFunction = [](const std::string& call) { return "void F() {\n  " + call + "\n}\n"; };
  // The handlers' classes: an event handler of a form, a delegate's paint, a wizard page's rule.
  const std::string classes =
      "class TForm {\n  void keyPressEvent(QKeyEvent*) override;\n"
      "  void resizeEvent(QResizeEvent* e) override;\n};\n"
      "class TGrid {\n  void paint(QPainter* p, const QStyleOptionViewItem& o,\n"
      "             const QModelIndex& i) const override;\n};\n";
  struct TCase {
    std::string Code;
    bool Off;
  };
  const std::vector<TCase> cases = {
      {inFunction("connect(b, &QPushButton::clicked, this, [this] { Save(); });"), true},
      {inFunction("connect(b, &QPushButton::clicked, this, &TForm::Save);"), true},
      {inFunction("connect(b, &QPushButton::clicked, this, save);"), true},
      {inFunction("QTimer::singleShot(0, this, [this] { Tick(); });"), true},
      {inFunction("QMetaObject::invokeMethod(\n this, [this] { Tick(); }, Qt::QueuedConnection);"),
       true},
      {inFunction("connect(b, &QPushButton::clicked, this, Reporting([this] { Save(); }));"),
       false},
      {inFunction("connect(b, &QPushButton::clicked, this, Reporting(this, &TForm::Save));"),
       false},
      {inFunction("connect(b, &QPushButton::clicked, this, &QDialog::reject);"), false},
      {inFunction(
           "connect(b, &QPushButton::clicked, this, [this] { RunReporting([&] { Save(); }); });"),
       false},
      {inFunction(
           "connect(b, &QAbstractButton::clicked, this, &TForm::Help, Qt::UniqueConnection);"),
       false},
      {inFunction("disconnect(b, &QPushButton::clicked, this, nullptr);"), false},
      {"void TForm::keyPressEvent(QKeyEvent* e) {\n  if (e->key() == Qt::Key_F1) Help();\n}\n",
       true},
      {"void TGrid::paint(QPainter* p, const QStyleOptionViewItem& o,\n"
       "                  const QModelIndex& i) const {\n"
       "  QStyledItemDelegate::paint(p, o, i);\n  OnDrawCell(this, i.row());\n}\n",
       true},
      {"class TPage {\n  bool isComplete() const override { return !Rule || Rule(); }\n};\n", true},
      {"void TForm::keyPressEvent(QKeyEvent* e) {\n  RunReporting([&] { Help(); });\n}\n", false},
      {"void TForm::resizeEvent(QResizeEvent* e) {\n  QDialog::resizeEvent(e);\n  update();\n}\n",
       false},
      {"class TPage {\n  QSize sizeHint() const override { return QSize(10, 10); }\n};\n", false},
      {inFunction("form->keyPressEvent(event);\n  if (form->isVisible()) Next();"), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code);
    std::ofstream(folder.Path + "/Form.cpp") << classes << c.Code;
    const std::set<std::string> handlers = QtHandlerNames(folder.Path, {"Form.cpp"});
    EXPECT_EQ(SlotsOffTheRoad(folder.Path, "Form.cpp").size() +
                  HandlersOffTheRoad(folder.Path, "Form.cpp", handlers).size(),
              c.Off ? 1u : 0u);
  }
}

}  // namespace
