// The slots and handlers of the GUI layers, read from the sources. Qt frees nothing of its own
// frames when an exception unwinds through them, so each one hands its failure to the exception
// hook itself. What this check proves, and no more: the slot of every connection
// (connect, QTimer::singleShot, QMetaObject::invokeMethod) is Reporting(...), Qt's own member
// (&QDialog::reject) or a lambda whose body runs inside a wrapper; every handler (a virtual
// function of Qt that a class overrides, override or final: Qt's names begin in lower case, and
// operators such as a list item's operator<) has a body that runs inside a wrapper
// (RunReporting, or return DeliverReportingExceptions). Outside the wrapper a body may hold only
// statements that run nothing: no call, no new, delete or throw, and no declared object but one
// of the language's types, a pointer or one of Qt's. Any other shape fails, since the text cannot tell whose code it
// runs: a member of the program or a name in text as the slot, a unique connection, a call
// beside the wrapper, whatever its name. What runs without parentheses (destructors, operators,
// conversions) and a handler reached in a way not written here are not seen by the text: the
// runs prove them, since every GUI suite fails the test in which an exception reaches
// QApplication::notify.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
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

// The text of the file with its comments and the insides of its strings and characters
// blanked out, lines kept: what is left is code.
std::string CodeOf(const fs::path& file) {
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto blank = [&text](size_t from, size_t to) {
    for (size_t i = from; i < to && i < text.size(); ++i)
      if (text[i] != '\n') text[i] = ' ';
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      const size_t end = text.find('\n', i);
      blank(i, end == std::string::npos ? text.size() : end);
      i = end == std::string::npos ? text.size() : end;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const size_t end = text.find("*/", i + 2);
      const size_t stop = end == std::string::npos ? text.size() : end + 2;
      blank(i, stop);
      i = stop - 1;
    } else if (c == 'R' && i + 1 < text.size() && text[i + 1] == '"' &&
               (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])))) {
      const size_t open = text.find('(', i);
      const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
      const size_t end = text.find(close, open);
      const size_t stop = end == std::string::npos ? text.size() : end + close.size() - 1;
      blank(i + 2, stop);
      i = stop;
    } else if (c == '"' ||
               (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1]))))) {
      size_t j = i + 1;
      for (; j < text.size() && text[j] != c && text[j] != '\n'; ++j)
        if (text[j] == '\\') ++j;
      blank(i + 1, j);
      i = j;
    }
  }
  return text;
}

// The arguments of the call (or the statements of the block) whose opening bracket is at
// `open`, as [begin, end) spans split at the top level by commas; the last ends at the
// closing bracket. Empty when it does not close.
std::vector<std::pair<size_t, size_t>> CallArguments(const std::string& code, size_t open) {
  std::vector<std::pair<size_t, size_t>> arguments;
  int depth = 0;
  size_t start = open + 1;
  for (size_t i = open; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '(' || c == '[' || c == '{') {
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

// Where the bracket that opens at `open` closes; npos when it does not.
size_t Closing(const std::string& code, size_t open) {
  const auto arguments = CallArguments(code, open);
  return arguments.empty() ? std::string::npos : arguments.back().second;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The statements of a block "{...}" at its top level, split at semicolons.
std::vector<std::string> Statements(const std::string& block) {
  std::vector<std::string> statements;
  int depth = 0;
  size_t start = 1;
  for (size_t i = 1; i + 1 < block.size(); ++i) {
    const char c = block[i];
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') --depth;
    if (c == ';' && depth == 0) {
      statements.push_back(Trimmed(block.substr(start, i - start)));
      start = i + 1;
    }
  }
  const std::string rest = Trimmed(block.substr(start, block.size() - 1 - start));
  if (!rest.empty()) statements.push_back(rest);
  return statements;
}

// A statement that is one call of a wrapper and nothing else.
bool WrapperStatement(const std::string& statement) {
  static const std::regex Start(R"(^(return\s+)?(RunReporting|DeliverReportingExceptions)\s*\()");
  std::smatch match;
  if (!std::regex_search(statement, match, Start)) return false;
  const size_t close = Closing(statement, static_cast<size_t>(match.length(0)) - 1);
  return close != std::string::npos && Trimmed(statement.substr(close + 1)).empty();
}

// A statement that runs none of the program's code: no call, nothing made, freed or raised,
// and no object declared whose constructor and destructor may be the program's (a guard
// beside the wrapper runs both off the road). A declared object is one of the language's
// types, a pointer, or one of Qt's.
bool RunsNothing(const std::string& statement) {
  static const std::regex MakesFreesOrRaises(
      R"((^|[^A-Za-z0-9_])(new|delete|throw)([^A-Za-z0-9_]|$))");
  static const std::regex Declaration(
      R"(^(const\s+)?([A-Za-z_][A-Za-z0-9_:<>,]*)(\s*[*&]+\s*|\s+)[A-Za-z_][A-Za-z0-9_]*\s*(=[\s\S]*)?$)");
  static const std::regex PlainType(
      R"((bool|char|int|unsigned|long|short|float|double|size_t|u?int[0-9]+_t|Q[A-Za-z0-9_:]*))");
  if (statement.find('(') != std::string::npos || std::regex_search(statement, MakesFreesOrRaises))
    return false;
  std::smatch declaration;
  if (statement.rfind("return", 0) == 0 || !std::regex_match(statement, declaration, Declaration))
    return true;
  return declaration[3].str().find_first_of("*&") != std::string::npos ||
         std::regex_match(declaration[2].str(), PlainType);
}

// A block whose every statement is a wrapper or runs nothing.
bool BlockOnTheRoad(const std::string& block) {
  const std::vector<std::string> statements = Statements(block);
  return std::all_of(statements.begin(), statements.end(), [](const std::string& statement) {
    return WrapperStatement(statement) || RunsNothing(statement);
  });
}

bool SlotOnTheRoad(const std::string& slot) {
  static const std::regex QtMember(R"(&Q[A-Za-z0-9_]*::[a-z][A-Za-z0-9_]*)");
  if (std::regex_match(slot, QtMember)) return true;
  if (slot.rfind("Reporting(", 0) == 0) return Closing(slot, 9) == slot.size() - 1;
  // Reports both its try of a lost gateway and the slot it wraps.
  if (slot.rfind("GatewayActionSlot(", 0) == 0) return Closing(slot, 17) == slot.size() - 1;
  if (slot.rfind("GatewayActionStep(", 0) == 0) return Closing(slot, 17) == slot.size() - 1;
  if (slot.rfind("[", 0) != 0) return false;
  // A lambda: its captures, its parameters, then its body.
  size_t at = Closing(slot, 0);
  if (at == std::string::npos) return false;
  at = slot.find_first_not_of(" \t\r\n", at + 1);
  if (at != std::string::npos && slot[at] == '(') at = Closing(slot, at) + 1;
  const size_t brace = slot.find('{', at);
  if (brace == std::string::npos || Closing(slot, brace) != slot.size() - 1) return false;
  return BlockOnTheRoad(slot.substr(brace));
}

size_t LineOf(const std::string& code, size_t at) {
  return static_cast<size_t>(std::count(code.begin(), code.begin() + static_cast<long>(at), '\n')) +
         1;
}

// The slots of one file (path below root) that are not on the road, one line each.
std::vector<std::string> SlotsOffTheRoad(const fs::path& root, const std::string& path) {
  static const std::regex Call(R"((^|[^A-Za-z_])(connect|singleShot|invokeMethod)\s*\()");
  const std::string code = CodeOf(root / path);
  std::vector<std::string> faults;
  for (auto it = std::sregex_iterator(code.begin(), code.end(), Call); it != std::sregex_iterator();
       ++it) {
    const std::string call = (*it)[2].str();
    const size_t open = code.find('(', static_cast<size_t>(it->position(2)));
    auto arguments = CallArguments(code, open);
    if (arguments.size() < (call == "connect" ? 3u : 2u)) continue;
    auto slot = arguments.back();
    if (Trimmed(code.substr(slot.first, slot.second - slot.first)).rfind("Qt::", 0) == 0)
      slot = arguments[arguments.size() - 2];
    const std::string slotText = Trimmed(code.substr(slot.first, slot.second - slot.first));
    if (SlotOnTheRoad(slotText)) continue;
    faults.push_back(path + ":" + std::to_string(LineOf(code, open)) + ": " + call + " to " +
                     slotText.substr(0, slotText.find('\n')));
  }
  return faults;
}

// Where the text after `from` goes on once blanks and the given words are passed over.
size_t After(const std::string& code, size_t from, const std::vector<std::string>& words) {
  for (;;) {
    from = code.find_first_not_of(" \t\r\n", from);
    if (from == std::string::npos) return code.size();
    const auto word = std::find_if(words.begin(), words.end(), [&](const std::string& w) {
      return code.compare(from, w.size(), w) == 0;
    });
    if (word == words.end()) return from;
    from += word->size();
  }
}

bool IdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Each function named in lower case (an operator too) with its list of parameters or
// arguments: its name and where it starts, the opening parenthesis, and where the text goes on
// after the list.
struct TNamedList {
  std::string Name;
  size_t Start;
  size_t Open;
  size_t Next;
};

std::vector<TNamedList> LowerCaseLists(const std::string& code) {
  std::vector<TNamedList> lists;
  for (size_t i = 0; i < code.size(); ++i) {
    if (!IdentifierChar(code[i]) || (i > 0 && IdentifierChar(code[i - 1]))) continue;
    size_t end = i;
    while (end < code.size() && IdentifierChar(code[end])) ++end;
    std::string name = code.substr(i, end - i);
    size_t open = code.find_first_not_of(" \t\r\n", end);
    if (name == "operator" && open != std::string::npos && code[open] != '(') {
      const size_t symbol = open;
      open = code.find('(', symbol);
      if (open == std::string::npos) break;
      name += Trimmed(code.substr(symbol, open - symbol));
    }
    if (std::islower(static_cast<unsigned char>(code[i])) && open != std::string::npos &&
        code[open] == '(') {
      const size_t close = Closing(code, open);
      if (close != std::string::npos) lists.push_back({name, i, open, close + 1});
    }
    i = end - 1;
  }
  return lists;
}

const std::vector<std::string> Specifiers = {"const", "noexcept", "override", "final"};

// Whether the declaration that goes on at `next` overrides: override or final.
bool Overrides(const std::string& code, size_t next) {
  for (;;) {
    next = code.find_first_not_of(" \t\r\n", next);
    if (next == std::string::npos) return false;
    if (code.compare(next, 8, "override") == 0 || code.compare(next, 5, "final") == 0) return true;
    if (code.compare(next, 5, "const") == 0)
      next += 5;
    else if (code.compare(next, 8, "noexcept") == 0)
      next += 8;
    else
      return false;
  }
}

// The names of Qt's virtual functions that the given sources override.
std::set<std::string> QtHandlerNames(const fs::path& root, const std::vector<std::string>& paths) {
  std::set<std::string> names;
  for (const std::string& path : paths) {
    const std::string code = CodeOf(root / path);
    for (const TNamedList& list : LowerCaseLists(code))
      if (Overrides(code, list.Next)) names.insert(list.Name);
  }
  return names;
}

// The bodies of those handlers in one file that do not run inside a wrapper.
std::vector<std::string> HandlersOffTheRoad(const fs::path& root, const std::string& path,
                                            const std::set<std::string>& handlers) {
  const std::string code = CodeOf(root / path);
  std::vector<std::string> faults;
  for (const TNamedList& list : LowerCaseLists(code)) {
    if (!handlers.count(list.Name)) continue;
    const bool member = list.Start >= 2 && code.compare(list.Start - 2, 2, "::") == 0;
    const size_t brace = After(code, list.Next, Specifiers);
    if (!(member || Overrides(code, list.Next)) || brace >= code.size() || code[brace] != '{')
      continue;
    const size_t close = Closing(code, brace);
    if (close == std::string::npos || BlockOnTheRoad(code.substr(brace, close - brace + 1)))
      continue;
    faults.push_back(path + ":" + std::to_string(LineOf(code, list.Open)) + ": handler " +
                     list.Name);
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

// The check itself, on one small file: the shapes it lets pass, and those it names, the
// program's code beside a wrapper among them, whatever the name of what it calls.
TEST(HandlerRoad, SeesLambdasMembersStoredSlotsAndHandlersOffTheRoad) {
  TTempFolder folder("handlerroad");
  const auto inFunction = [](const std::string& call) { return "void F() {\n  " + call + "\n}\n"; };
  // The handlers' classes: an event handler of a form, a delegate's paint, a wizard page's rule.
  const std::string classes =
      "class TForm {\n  void keyPressEvent(QKeyEvent*) override;\n"
      "  void resizeEvent(QResizeEvent* e) override;\n"
      "  void closeEvent(QCloseEvent* e) final;\n};\n"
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
      {inFunction("QMetaObject::invokeMethod(this, \"Tick\", Qt::QueuedConnection);"), true},
      {inFunction("connect(b, SIGNAL(clicked()), this, SLOT(save()));"), true},
      {inFunction(
           "connect(b, &QAbstractButton::clicked, this, &TForm::Help, Qt::UniqueConnection);"),
       true},
      {inFunction("connect(a, &QAction::triggered, this, [this] {\n"
                  "  RunReporting([&] { Run(); });\n  UpdateActions();\n});"),
       true},
      {inFunction("connect(a, &QAction::triggered, this, [this] {\n"
                  "  RunReporting([&] { Run(); });\n  QaldoWait();\n});"),
       true},
      {inFunction("connect(a, &QAction::triggered, this, [this] {\n"
                  "  RunReporting([&] { Run(); });\n  form->refresh();\n});"),
       true},
      {inFunction("connect(b, &QPushButton::clicked, this, Reporting([this] { Save(); }));"),
       false},
      {inFunction("connect(b, &QPushButton::clicked, this, Reporting(this, &TForm::Save));"),
       false},
      {inFunction("connect(b, &QPushButton::clicked, this, &QDialog::reject);"), false},
      {inFunction(
           "connect(b, &QPushButton::clicked, this, [this] { RunReporting([&] { Save(); }); });"),
       false},
      {inFunction("connect(b, &QPushButton::clicked, this,\n"
                  "        [this](bool on) { RunReporting([&] { Save(on); }); }, "
                  "Qt::QueuedConnection);"),
       false},
      {inFunction("disconnect(b, &QPushButton::clicked, this, nullptr);"), false},
      {"void TForm::keyPressEvent(QKeyEvent* e) {\n  if (e->key() == Qt::Key_F1) Help();\n}\n",
       true},
      {"void TForm::closeEvent(QCloseEvent* e) {\n  bool ok = false;\n"
       "  DeliverReportingExceptions([&] { ok = Ask(); return true; });\n"
       "  if (ok) FormClose();\n}\n",
       true},
      {"void TForm::resizeEvent(QResizeEvent* e) {\n  QDialog::resizeEvent(e);\n  Relayout();\n}\n",
       true},
      {"void TForm::resizeEvent(QResizeEvent* e) {\n  QDialog::resizeEvent(e);\n  relayout();\n}\n",
       true},
      {"void TGrid::paint(QPainter* p, const QStyleOptionViewItem& o,\n"
       "                  const QModelIndex& i) const {\n"
       "  QStyledItemDelegate::paint(p, o, i);\n  OnDrawCell(this, i.row());\n}\n",
       true},
      {"class TPage {\n  bool isComplete() const override { return !Rule || Rule(); }\n};\n", true},
      {"class TItem {\n  bool operator<(const QTreeWidgetItem& other) const override {\n"
       "    return Compare(other) < 0;\n  }\n};\n",
       true},
      {"class TForm {\n  void keyPressEvent(QKeyEvent* e) final { Help(); }\n};\n", true},
      // Beside the wrapper without parentheses: the program's guard made and ended, a form
      // freed, a failure raised.
      {"void TForm::keyPressEvent(QKeyEvent* e) {\n  TWaitCursor wait;\n"
       "  RunReporting([&] { Help(); });\n}\n",
       true},
      {inFunction("connect(a, &QAction::triggered, this, [this] {\n"
                  "  RunReporting([&] { Run(); });\n  delete Form;\n});"),
       true},
      {"void TForm::keyPressEvent(QKeyEvent* e) {\n  RunReporting([&] { Help(); });\n"
       "  throw EAbort{};\n}\n",
       true},
      {"void TForm::keyPressEvent(QKeyEvent* e) {\n  RunReporting([&] { Help(); });\n}\n", false},
      {"class TItem {\n  bool operator<(const QTreeWidgetItem& other) const override {\n"
       "    return DeliverReportingExceptions([&] { return Compare(other) < 0; });\n  }\n};\n",
       false},
      {"void TForm::resizeEvent(QResizeEvent* e) {\n"
       "  RunReporting([&] {\n    QDialog::resizeEvent(e);\n    update();\n  });\n}\n",
       false},
      {"QVariant TForm::loadResource(int t, const QUrl& n) {\n  QVariant found;\n"
       "  RunReporting([&] { found = Find(t, n); });\n  return found;\n}\n"
       "class TForm {\n  QVariant loadResource(int t, const QUrl& n) override;\n};\n",
       false},
      {"class TPage {\n  QSize sizeHint() const override { return Hint; }\n};\n", false},
      {inFunction("form->keyPressEvent(event);\n  if (form->isVisible()) Next();"), false},
      {inFunction("// connect(b, &QPushButton::clicked, this, [this] { Save(); });\n"
                  "  Log(\"connect(b, &QPushButton::clicked, this, [this] { Save(); });\");"),
       false},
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

// The signals Qt emits for the program's own change of a view as much as for the installer's
// (a list refilled, a text set, a box ticked, a node expanded to show a row, a column sized or
// sorted), inside a gateway wait too. What this check proves, and no more: every connection of
// such a signal in the GUI layers, named as written, goes to a view step: ViewStepSlot(...), a
// name bound to one in the file or in a project header the file includes, or a lambda whose
// every statement calls such a step, possibly under a condition that calls nothing (a flag that
// tells the program's own change as the signal comes), or runs nothing; or it is one of the
// connections kept at once below, word for word, naming what it reaches that the check cannot
// read in the file (ReachOf) and running no loop of events in what it can; a row that no
// connection reads so any more fails too. A comment in the source
// certifies nothing. A
// signal it cannot read (a variable, a text) fails when its text names none of these signals
// only if it is no member pointer; a connection made other than by connect (a callback the
// program calls) and the writes of a handler on focus-out are not seen here: their tests show
// them.
const std::regex& ChangeSignal() {
  static const std::regex signal(
      R"(::(currentIndexChanged|currentTextChanged|textChanged|toggled|valueChanged|)"
      R"(stateChanged|itemSelectionChanged|currentItemChanged|currentRowChanged|currentChanged|)"
      R"(itemChanged|editingFinished|selectionChanged|currentCellChanged|cellChanged|)"
      R"(dataChanged|rowsInserted|rowsRemoved|rowsMoved|modelReset|layoutChanged|)"
      R"(dateTimeChanged|dateChanged|timeChanged|checkStateChanged|currentIdChanged|)"
      R"(idToggled|buttonToggled|itemExpanded|itemCollapsed|expanded|collapsed|)"
      R"(sortIndicatorChanged|sectionResized|sectionMoved|sectionCountChanged)\b)");
  return signal;
}

// The connections of change signals kept at once, each read and found to start nothing of the
// program's in the middle of a wait: the file, the signal and the slot exactly as written (its
// white space aside). A slot that changes is checked afresh.
// Unread: what the slot reaches that the check cannot read in the file (ReachOf), named in the
// row, so that the row says all it certifies beyond the text it quotes.
struct TKeptAtOnce {
  const char* Path;
  const char* Signal;
  const char* Slot;
  const char* Unread;
  const char* Why;
};
const TKeptAtOnce KeptAtOnce[] = {
    {"src/installation/gui/Kel_TIPEdit.cpp", "&QLineEdit::textChanged",
     "Reporting([this, edit] { TextChanged(edit); })",
     "",
     "the field's own caret and selection, which start nothing"},
    {"src/installation/gui/Kel_TfrmLbxGraphicEdit.cpp", "&QLineEdit::textChanged",
     "Reporting([this] { HandleDescriptionChanged(); })",
     "GalleryDescriptionText",
     "the edit cuts what the gallery's index cannot hold (a function of the text alone), a step "
     "of its own text"},
    {"src/installation/gui/TZarnBridgeGUIAgent.cpp", "&QLineEdit::editingFinished",
     "Reporting([this] { edtNearSideTagExit(); })",
     "",
     "the far side's tag takes the near side's, a step of the dialog's own texts"},
    {"src/installation/gui/TfrmUnitsRun.cpp", "&QTreeWidget::itemChanged",
     "Reporting(this, &TfrmUnitsRun::ItemChanged)",
     "AcceptCheck, UpdateRunAction",
     "the run's own form takes the installer's ticks inside the run's waits: a kind of run "
     "refuses a tick (AcceptCheck) and enables its Run button (UpdateRunAction) from its rows"},
    {"src/installation/gui/TfrmTobrinMain.cpp", "&QTreeWidget::itemChanged",
     "Reporting([this](QTreeWidgetItem* node) {\n"
     "            for (QTreeWidgetItem* shown = Context.LastNode; shown; shown = shown->parent())\n"
     "              if (shown == node) return BrowserShowPath(&Context, Context.LastNode);\n"
     "          })",
     "BrowserShowPath",
     "the path of the shown node follows the captions, reading only the tree"},
    {"src/installation/gui/TfrmTobrinMain.cpp", "&QTreeWidget::itemExpanded",
     "Reporting([this](QTreeWidgetItem* node) {\n            NodesToFill.push_back(node);\n"
     "            (*NodeExpansion)();\n          })",
     "",
     "the node is noted as the signal comes; its filling is the view step NodeExpansion"},
    {"src/installation/gui/TfrmTobrinMain.cpp", "&QHeaderView::sectionResized",
     "Reporting([this](int column, int, int width) {\n"
     "            if (!Context.ColumnSizeSaving || Context.ColumnSection.empty() || "
     "Context.Clearing)\n              return;\n"
     "            QSettings ini(QString::fromStdString(ColumnsIniFile()), "
     "QSettings::IniFormat);\n            ini.setValue(\n"
     "                QString::fromStdString(Context.ColumnSection) + "
     "QString(\"/col%1\").arg(column),\n                width);\n          })",
     "ColumnsIniFile",
     "the width goes to the settings file (the program folder's) as the list's own clearing is "
     "told from it"},
    {"src/keshgui/Kel_TVantexDebuggerForm.cpp", "&QAction::toggled",
     "Reporting([this] { RefreshStack(); })",
     "ClassName, Count, Item, MessageStack, Vantex",
     "the bus debugger lists its own stack, read from the bus"},
    {"src/keshgui/Kel_TAdvStringGrid.cpp", "&QTableWidget::currentCellChanged",
     "Reporting([this](int row, int col, int, int) {\n"
     "            if (OnSelectCell && row >= 0 && col >= 0) OnSelectCell(this, col, row + "
     "FixedRows);\n          })",
     "OnSelectCell",
     "the cell goes to OnSelectCell, whose owner routes it"},
    {"src/keshgui/Kel_TAdvStringGrid.cpp", "&QAbstractItemModel::dataChanged",
     "Reporting([this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {\n"
     "            WidenForCells(topLeft, bottomRight);\n          })",
     "",
     "widening the columns is the grid's own drawing"},
    {"src/keshgui/Kel_TAdvStringGrid.cpp", "&QHeaderView::sectionResized",
     "Reporting([this](int col, int, int) {\n            if (SharingWidth) return;\n"
     "            std::erase_if(SharedColumns,\n"
     "                          [col](const TSharedColumn& shared) { return shared.Column == "
     "col; });\n          })",
     "",
     "a column the installer drags keeps its width: the grid's own record, its sharing told "
     "as the signal comes"},
    {"src/keshgui/Kel_TKeshEdit.cpp", "&QPlainTextEdit::textChanged",
     "Reporting([this] { Changed(); })",
     "",
     "the memo cuts what passes its limit as the text comes; the rest is input through its step"},
    {"src/olva/gui/TfrmTreeForm.cpp", "&QTreeWidget::itemExpanded",
     "Reporting([this](QTreeWidgetItem* node) { NavigateTreeExpansion(node); })",
     "Images",
     "the node's open or closed icon, which starts nothing"},
    {"src/olva/gui/TfrmTreeForm.cpp", "&QTreeWidget::itemCollapsed",
     "Reporting([this](QTreeWidgetItem* node) { NavigateTreeExpansion(node); })",
     "Images",
     "the node's open or closed icon, which starts nothing"},
};

// The text with every run of white space made one blank.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The row of the connection kept at once; kept.size() when none is.
size_t KeptRow(const std::vector<TKeptAtOnce>& kept, const std::string& path,
               const std::string& signal, const std::string& slot) {
  const auto row = std::find_if(kept.begin(), kept.end(), [&](const TKeptAtOnce& k) {
    return path == k.Path && Squeezed(signal) == Squeezed(k.Signal) &&
           Squeezed(slot) == Squeezed(k.Slot);
  });
  return static_cast<size_t>(row - kept.begin());
}

// What a slot kept at once reaches that the check cannot read in its file: a function of the
// program (its names begin in upper case) not defined in the file, a member of the program's
// called on another object (a view step's Later and Unasked aside), an object of the program's
// made. A function of the file is read in its turn; Qt's own members (names in lower case, or of
// a class whose name begins with Q) run none of the program's code by themselves, but those that
// run a loop of events (a question, a dialog's exec) are named apart: no row keeps them.
struct TReach {
  std::set<std::string> Unread;
  std::set<std::string> Loops;
};

TReach ReachOf(const std::string& code, const std::string& slot) {
  static const std::regex Call(R"((\.|->|::)?\s*([A-Za-z_][A-Za-z0-9_]*)\s*\()");
  static const std::regex MemberPointer(R"(&\s*[A-Za-z_][A-Za-z0-9_]*::([A-Z][A-Za-z0-9_]*)\b)");
  static const std::regex Made(R"(\b(T[A-Z][A-Za-z0-9_]*)\s+[a-z][A-Za-z0-9_]*\s*[({=])");
  static const std::regex Loop(
      R"(^(exec|processEvents|sendPostedEvents|question|information|warning|critical)$)");
  static const std::set<std::string> Wrappers = {"Reporting", "RunReporting"};
  static const std::regex StepMade(
      R"((std::make_unique<TViewStep>|ViewStepSlot|GatewayActionStep)\s*\()");
  TReach reach;
  std::set<std::string> read;
  std::vector<std::string> bodies{slot};
  const auto follow = [&](const std::string& name) {
    if (!read.insert(name).second) return;
    const std::regex definition("\\b(?:[A-Za-z_][A-Za-z0-9_]*::)?" + name +
                                R"(\s*\(([^;{}()]|\([^;{}()]*\))*\)\s*(const\s*)?(noexcept\s*)?\{)");
    std::smatch match;
    if (!std::regex_search(code, match, definition)) {
      reach.Unread.insert(name);
      return;
    }
    const size_t open = static_cast<size_t>(match.position(0) + match.length(0)) - 1;
    const size_t close = Closing(code, open);
    if (close == std::string::npos) {
      reach.Unread.insert(name);
      return;
    }
    bodies.push_back(code.substr(open, close - open + 1));
  };
  for (size_t at = 0; at < bodies.size(); ++at) {
    // What a view step is made with runs through the step, not here.
    std::string body = bodies[at];
    for (std::smatch step; std::regex_search(body, step, StepMade);) {
      const size_t open = static_cast<size_t>(step.position(0) + step.length(0)) - 1;
      const size_t close = Closing(body, open);
      body.erase(static_cast<size_t>(step.position(0)),
                 (close == std::string::npos ? body.size() : close + 1) -
                     static_cast<size_t>(step.position(0)));
    }
    for (auto it = std::sregex_iterator(body.begin(), body.end(), MemberPointer);
         it != std::sregex_iterator(); ++it)
      follow((*it)[1].str());
    for (auto it = std::sregex_iterator(body.begin(), body.end(), Made);
         it != std::sregex_iterator(); ++it)
      reach.Unread.insert((*it)[1].str());
    for (auto it = std::sregex_iterator(body.begin(), body.end(), Call);
         it != std::sregex_iterator(); ++it) {
      const std::string on = (*it)[1].str();
      const std::string name = (*it)[2].str();
      if (std::regex_match(name, Loop)) {
        reach.Loops.insert(name);
      } else if (!std::isupper(static_cast<unsigned char>(name[0])) || name[0] == 'Q' ||
                 Wrappers.count(name)) {
        continue;
      } else if (on == "." || on == "->") {
        if (name != "Later" && name != "Unasked") reach.Unread.insert(name);
      } else {
        follow(name);
      }
    }
  }
  return reach;
}

// Names separated by a comma and a blank, in order.
std::string NameList(const std::set<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list;
}

// The rows kept at once that no connection read matched: a slot changed or gone leaves its row
// behind, which would certify whatever later takes its words.
std::vector<std::string> StaleKeptRows(const std::vector<TKeptAtOnce>& kept,
                                       const std::set<size_t>& matched) {
  std::vector<std::string> stale;
  for (size_t row = 0; row < kept.size(); ++row)
    if (!matched.count(row))
      stale.push_back(std::string(kept[row].Path) + ": kept at once, but no connection of " +
                      kept[row].Signal + " reads so");
  return stale;
}

// What one file says of view steps: the project headers it includes as written, and the names
// it binds to a step (TViewStep members and variables, names given a ViewStepSlot). Read once
// for each text of each file.
struct TFileSteps {
  std::vector<std::string> Includes;
  std::set<std::string> Names;
};

const TFileSteps& FileSteps(const fs::path& file) {
  static std::map<std::string, TFileSteps> read;
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string key = file.string() + '\0' + text;
  if (const auto it = read.find(key); it != read.end()) return it->second;
  TFileSteps steps;
  static const std::regex Include(R"re(^\s*#\s*include\s+"([^"]+)")re");
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (line.find("include") != std::string::npos && std::regex_search(line, match, Include))
      steps.Includes.push_back(match[1].str());
  }
  if (text.find("ViewStep") != std::string::npos) {
    static const std::regex Declared(R"(TViewStep>?\s+([A-Za-z_][A-Za-z0-9_]*))");
    static const std::regex Bound(
        R"(([A-Za-z_][A-Za-z0-9_]*)\s*=\s*(ViewStepSlot|std::make_unique<TViewStep>)\s*\()");
    const std::string code = CodeOf(file);
    for (const std::regex* shape : {&Declared, &Bound})
      for (auto it = std::sregex_iterator(code.begin(), code.end(), *shape);
           it != std::sregex_iterator(); ++it)
        steps.Names.insert((*it)[1].str());
  }
  return read.emplace(key, std::move(steps)).first->second;
}

// The names a file binds to a view step, in the file itself and in the project headers it
// includes, directly or through other project headers (found below root's src folder, root
// itself, or the including file's folder). The same name bound to a step in a file it does not
// see is no step here.
std::set<std::string> StepNames(const fs::path& root, const std::string& path) {
  std::set<std::string> names;
  std::set<std::string> seen;
  std::vector<fs::path> pending{root / path};
  while (!pending.empty()) {
    const fs::path current = pending.back();
    pending.pop_back();
    const TFileSteps& steps = FileSteps(current);
    names.insert(steps.Names.begin(), steps.Names.end());
    for (const std::string& include : steps.Includes)
      for (const fs::path& candidate :
           {root / "src" / include, root / include, current.parent_path() / include}) {
        std::error_code error;
        if (!fs::is_regular_file(candidate, error)) continue;
        if (seen.insert(candidate.lexically_normal().string()).second) pending.push_back(candidate);
        break;
      }
  }
  return names;
}

// A statement that calls a step and nothing else, under a condition that calls nothing.
bool StepStatement(const std::string& statement, const std::set<std::string>& steps) {
  static const std::regex Guard(R"(^if\s*\(([^()]*)\)\s*([\s\S]*)$)");
  static const std::regex Call(
      R"(^(\(\*([A-Za-z_][A-Za-z0-9_]*)\)|([A-Za-z_][A-Za-z0-9_]*)(->|\.)(Later|Unasked)|)"
      R"(([A-Za-z_][A-Za-z0-9_]*))\s*\(\s*\)$)");
  std::string rest = statement;
  std::smatch match;
  if (std::regex_match(statement, match, Guard)) rest = Trimmed(match[2].str());
  if (!rest.empty() && rest.back() == ';') rest = Trimmed(rest.substr(0, rest.size() - 1));
  if (!std::regex_match(rest, match, Call)) return RunsNothing(rest) && rest != statement;
  for (int name : {2, 3, 6})
    if (match[name].matched) return steps.count(match[name].str()) > 0;
  return false;
}

bool SlotIsAStep(std::string slot, const std::string& code, const std::set<std::string>& steps) {
  if (slot.rfind("Reporting(", 0) == 0 && Closing(slot, 9) == slot.size() - 1)
    slot = Trimmed(slot.substr(10, slot.size() - 11));
  // The installer's try of a lost gateway comes first; what it wraps is the slot.
  if (slot.rfind("GatewayActionSlot(", 0) == 0 && Closing(slot, 17) == slot.size() - 1)
    slot = Trimmed(slot.substr(18, slot.size() - 19));
  if (slot.rfind("ViewStepSlot(", 0) == 0) return Closing(slot, 12) == slot.size() - 1;
  // The try and the step in one.
  if (slot.rfind("GatewayActionStep(", 0) == 0) return Closing(slot, 17) == slot.size() - 1;
  static const std::regex Name(R"([A-Za-z_][A-Za-z0-9_]*)");
  if (std::regex_match(slot, Name))
    return std::regex_search(code, std::regex("\\b" + slot + R"(\s*=\s*ViewStepSlot\s*\()"));
  if (slot.rfind("[", 0) != 0) return false;
  size_t at = Closing(slot, 0);
  if (at == std::string::npos) return false;
  // Steps the lambda captures.
  std::set<std::string> known = steps;
  static const std::regex Captured(R"(([A-Za-z_][A-Za-z0-9_]*)\s*=\s*ViewStepSlot\s*\()");
  const std::string captures = slot.substr(0, at + 1);
  for (auto it = std::sregex_iterator(captures.begin(), captures.end(), Captured);
       it != std::sregex_iterator(); ++it)
    known.insert((*it)[1].str());
  at = slot.find_first_not_of(" \t\r\n", at + 1);
  if (at != std::string::npos && slot[at] == '(') at = Closing(slot, at) + 1;
  const size_t brace = slot.find('{', at);
  if (brace == std::string::npos || Closing(slot, brace) != slot.size() - 1) return false;
  const std::vector<std::string> statements = Statements(slot.substr(brace));
  return std::all_of(statements.begin(), statements.end(), [&](const std::string& statement) {
    return RunsNothing(statement) || StepStatement(statement, known);
  });
}

// The connections of change signals in one file that go to no view step, one line each.
std::vector<std::string> ChangesOffTheStepRoad(const fs::path& root, const std::string& path,
                                               const std::vector<TKeptAtOnce>& kept,
                                               std::set<size_t>* matched = nullptr) {
  static const std::regex Call(R"((^|[^A-Za-z_])connect\s*\()");
  static const std::regex MemberPointer(R"(^&[A-Za-z_][A-Za-z0-9_:]*$)");
  std::ifstream in(root / path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string code = CodeOf(root / path);
  const std::set<std::string> steps = StepNames(root, path);
  std::vector<std::string> faults;
  for (auto it = std::sregex_iterator(code.begin(), code.end(), Call); it != std::sregex_iterator();
       ++it) {
    const size_t open = code.find('(', static_cast<size_t>(it->position(0)));
    const auto arguments = CallArguments(code, open);
    if (arguments.size() < 3) continue;
    const std::string signal =
        Trimmed(code.substr(arguments[1].first, arguments[1].second - arguments[1].first));
    const bool change = std::regex_search(signal, ChangeSignal());
    if (!change && std::regex_match(signal, MemberPointer)) continue;
    if (!change && signal.find("SIGNAL(") == std::string::npos &&
        signal.find("&") != std::string::npos)
      continue;
    auto slot = arguments.back();
    if (Trimmed(code.substr(slot.first, slot.second - slot.first)).rfind("Qt::", 0) == 0)
      slot = arguments[arguments.size() - 2];
    const std::string slotText = Trimmed(code.substr(slot.first, slot.second - slot.first));
    // Word for word, strings and all: the text, not the code.
    const std::string written = Trimmed(text.substr(slot.first, slot.second - slot.first));
    if (change && SlotIsAStep(slotText, code, steps)) continue;
    if (const size_t row = KeptRow(kept, path, signal, written); change && row < kept.size()) {
      if (matched) matched->insert(row);
      const TReach reach = ReachOf(code, slotText);
      const std::string where = path + ":" + std::to_string(LineOf(code, open)) + ": change " +
                                signal + " kept at once ";
      if (!reach.Loops.empty())
        faults.push_back(where + "runs a loop of events: " + NameList(reach.Loops));
      if (NameList(reach.Unread) != kept[row].Unread)
        faults.push_back(where + "reaches, unread, " + NameList(reach.Unread) +
                         "; its row names " + kept[row].Unread);
      continue;
    }
    faults.push_back(path + ":" + std::to_string(LineOf(code, open)) + ": " +
                     (change ? "change " + signal : "unread signal " + signal) + " to " +
                     slotText.substr(0, slotText.find('\n')));
  }
  return faults;
}

TEST(ViewStepRoad, EveryChangeSignalOfTheGuiLayersGoesToAViewStepOrSaysWhyNot) {
  const fs::path root = OLVA_SOURCE_DIR;
  const std::vector<std::string> paths = GuiSources(root);
  const std::vector<TKeptAtOnce> kept(std::begin(KeptAtOnce), std::end(KeptAtOnce));
  std::string faults;
  std::set<size_t> matched;
  for (const std::string& path : paths)
    for (const std::string& fault : ChangesOffTheStepRoad(root, path, kept, &matched))
      faults += fault + "\n";
  for (const std::string& stale : StaleKeptRows(kept, matched)) faults += stale + "\n";
  EXPECT_TRUE(faults.empty()) << faults;
}

// The check itself, on one small file and the header it includes: the shapes it lets pass and
// those it names.
TEST(ViewStepRoad, SeesEveryShapeButAStepAsOffTheRoad) {
  TTempFolder folder("viewsteproad");
  const auto inFunction = [](const std::string& call) { return "void F() {\n  " + call + "\n}\n"; };
  std::ofstream(folder.Path + "/Form.h")
      << "class TForm {\n  TViewStep Sort{this, [] {}, TStepNeeds::View};\n"
         "  std::unique_ptr<TViewStep> Show;\n};\n";
  // A step of another class, in a header the form does not include.
  std::ofstream(folder.Path + "/List.h")
      << "class TList {\n  std::unique_ptr<TViewStep> Filter;\n};\n";
  const std::vector<TKeptAtOnce> kept = {{"Form.cpp", "&QComboBox::currentIndexChanged",
                                          "Reporting([this] { Tick(); })", "",
                                          "the clock's own update"}};
  const std::vector<std::pair<std::string, bool>> cases = {
      {inFunction("connect(e, &QLineEdit::textChanged, this, Reporting([this] { Save(); }));"),
       true},
      {inFunction("connect(c, &QCheckBox::toggled, this, Reporting(this, &TForm::Save));"), true},
      {inFunction("connect(c, SIGNAL(toggled(bool)), this, SLOT(save()));"), true},
      {inFunction("connect(c, changed, this, Reporting([this] { Sort(); }));"), true},
      {inFunction("connect(s, &QSlider::valueChanged, this, Reporting([this] {\n"
                  "  Sort();\n  Save();\n}));"),
       true},
      {inFunction("connect(s, &QSlider::valueChanged, this, Reporting([this] {\n"
                  "  if (Ready()) Sort();\n}));"),
       true},
      {inFunction("connect(s, &QSlider::valueChanged, this, Reporting([this] { Save(); }));\n"
                  "  const auto save = ViewStepSlot(this, TStepNeeds::View, [this] { Save(); });"),
       true},
      {inFunction("// Quick.\n  connect(b, &QComboBox::currentIndexChanged, this,\n"
                  "          Reporting([this] { Save(); }));"),
       true},
      // A plain member of the same name as a step the form cannot see.
      {inFunction("connect(e, &QLineEdit::textChanged, this, Reporting([this] { (*Filter)(); }));"),
       true},
      // A comment certifies nothing.
      {inFunction("// At once, not a view step: the clock's own update is told apart here.\n"
                  "  connect(b, &QComboBox::currentIndexChanged, this,\n"
                  "          Reporting([this] { Save(); }));"),
       true},
      // A connection kept at once whose slot changed.
      {inFunction("connect(b, &QComboBox::currentIndexChanged, this,\n"
                  "        Reporting([this] { Tick(); Save(); }));"),
       true},
      {inFunction("connect(b, &QComboBox::currentIndexChanged, this,\n"
                  "        Reporting(ViewStepSlot(this, TStepNeeds::View, [this] { Save(); })));"),
       false},
      {inFunction("const auto save = ViewStepSlot(this, TStepNeeds::View, [this] { Save(); });\n"
                  "  connect(e, &QLineEdit::textChanged, this, Reporting(save));"),
       false},
      {inFunction("connect(t, &QTreeWidget::currentItemChanged, this,\n"
                  "        GatewayActionStep(t, TStepNeeds::Gateway, [this] { Show(); }));"),
       false},
      {inFunction("connect(e, &QLineEdit::textChanged, this,\n"
                  "        Reporting([this, save = ViewStepSlot(this, TStepNeeds::View,\n"
                  "                                             [this] { Save(); })] {\n"
                  "          if (!Showing) save();\n        }));"),
       false},
      {inFunction("connect(t, &QTreeWidget::currentItemChanged, this,\n"
                  "        Reporting([this] {\n  Due = true;\n  (*Show)();\n}));\n"
                  "  connect(m, removal ? &QAbstractItemModel::rowsRemoved : "
                  "&QAbstractItemModel::rowsInserted,\n          this, Reporting([this] { "
                  "Sort.Later(); }));"),
       false},
      {inFunction("connect(b, &QComboBox::currentIndexChanged, this,\n"
                  "        Reporting([this]   {  Tick();  }));") +
           "void TForm::Tick() { Clock->setText(\"\"); }\n",
       false},
      {inFunction("connect(b, &QPushButton::clicked, this, Reporting([this] { Save(); }));"),
       false},
  };
  for (const auto& [code, off] : cases) {
    SCOPED_TRACE(code);
    std::ofstream(folder.Path + "/Form.cpp") << "#include \"Form.h\"\n" << code;
    EXPECT_EQ(ChangesOffTheStepRoad(folder.Path, "Form.cpp", kept).empty(), !off);
  }
  // A kept row certifies no more than the file shows of what its slot calls, and a row that no
  // connection reads so any more is named.
  std::ofstream(folder.Path + "/Form.h") << "class TForm {};\n";
  const std::string keptConnection =
      "connect(b, &QComboBox::currentIndexChanged, this, Reporting([this] { Tick(); }));";
  const struct {
    std::string Code;
    bool Off;
    bool Stale;
  } rows[] = {
      {inFunction(keptConnection) + "void TForm::Tick() { Clock->setText(Now()); }\n"
                                   "QString TForm::Now() { return QTime::currentTime().toString(); }\n",
       false, false},
      // What it calls asks a question, saves, or is not in the file at all.
      {inFunction(keptConnection) + "void TForm::Tick() { if (Ask()) Save(); }\n"
                                   "bool TForm::Ask() { return box.exec() == 1; }\n",
       true, false},
      {inFunction(keptConnection) + "void TForm::Tick() { Owner->Refresh(); }\n", true, false},
      {inFunction(keptConnection) + "void TForm::Tick() { TSaver saver(this); }\n", true, false},
      {inFunction(keptConnection), true, false},
      {inFunction("connect(b, &QComboBox::currentIndexChanged, this,\n"
                  "        Reporting(ViewStepSlot(this, TStepNeeds::View, [this] { Tick(); })));"),
       false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Code);
    std::ofstream(folder.Path + "/Form.cpp") << "#include \"Form.h\"\n" << row.Code;
    std::set<size_t> matched;
    EXPECT_EQ(ChangesOffTheStepRoad(folder.Path, "Form.cpp", kept, &matched).empty(), !row.Off);
    EXPECT_EQ(StaleKeptRows(kept, matched).empty(), !row.Stale);
  }

  // What Qt changes for the program as for the installer, one signal after the other.
  for (const char* signal :
       {"&QTreeWidget::itemExpanded", "&QTreeWidget::itemCollapsed", "&QTreeView::expanded",
        "&QHeaderView::sortIndicatorChanged", "&QHeaderView::sectionResized",
        "&QHeaderView::sectionMoved", "&QAbstractItemModel::modelReset",
        "&QAbstractItemModel::layoutChanged", "&QAbstractItemModel::rowsMoved",
        "&QDateEdit::dateChanged", "&QTimeEdit::timeChanged", "&QCheckBox::checkStateChanged",
        "&QWizard::currentIdChanged", "&QButtonGroup::idToggled"}) {
    SCOPED_TRACE(signal);
    std::ofstream(folder.Path + "/Form.cpp")
        << "#include \"Form.h\"\n"
        << inFunction(std::string("connect(t, ") + signal +
                      ", this, Reporting([this] { Save(); }));");
    EXPECT_FALSE(ChangesOffTheStepRoad(folder.Path, "Form.cpp", kept).empty());
  }
}

}  // namespace
