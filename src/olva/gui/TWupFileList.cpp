/*
 * Keeps a most-recent-first list of file paths, stores it as numbered values in the user's key
 * store and mirrors it into up to three menus. Reload settles the key, reads the list and builds
 * the menus; AddFile changes the list and rebuilds them; the destructor writes it back.
 * CaptionList runs parallel to FileList, so a menu caption can be traced back to its path by
 * index.
 */
#include "olva/gui/TWupFileList.h"

#include <QAction>
#include <QMenu>
#include <filesystem>

#include "olva/gui/TWupApplicationInfo.h"
#include "kel_common/Kel_Files.h"
#include "kel_common/Kel_Strings.h"
#include "platform/KeyStore.h"
#include "keshgui/ReportingApplication.h"
#include "kel_common/Kel_Preferences.h"

namespace {

// Stands for a missing or non-string value while loading, and ends the list there.
constexpr const char* EmptyValue = "%EMPTY%";

// Applied to both sides of a caption comparison, so single, doubled and absent ampersands compare
// equal: "R&&D" and "R&D" both become "RD".
std::string WithoutAmpersands(const std::string& text) {
  std::string result;
  for (char c : text)
    if (c != '&') result += c;
  return result;
}

}  // namespace

TWupFileList::TWupFileList(const std::string& name, const std::string& ownerName, QObject* parent)
    : QObject(parent), Name(name), OwnerName(ownerName) {
  setObjectName(QString::fromStdString(name));
}

TWupFileList::~TWupFileList() {
  // With an empty Key nothing was loaded and there is no place to write to, so the stored list is
  // left alone.
  if (!Key.empty()) SaveSettings([this] { SaveToRegistry(); });
}

std::string TWupFileList::Section() const { return Key + "\\" + OwnerName + "_FileList"; }

void TWupFileList::Reload() {
  // A key set beforehand is kept; the default is worked out only for an empty one.
  if (Key.empty())
    Key = WupApplicationInfo ? WupApplicationInfo->GetRegistryKey()
                             : "SOFTWARE\\" + ApplicationTitle();
  LoadFromRegistry();
  RebuildMenus();
}

void TWupFileList::LoadFromRegistry() {
  FileList.clear();
  if (Max < 0) return;
  plat::TKeyStore& user = plat::TKeyStore::Hive(plat::THive::User);
  for (int n = 0; n <= Max; ++n) {
    const std::string name = Name + std::to_string(n);
    std::string path = EmptyValue;
    if (user.ValueType(Section(), name) == plat::TValueType::String)
      path = user.ReadString(Section(), name);
    // Values are numbered without gaps, so the first missing one ends the list. A path whose file
    // has vanished is merely skipped, and the following ones still load.
    if (path == EmptyValue) break;
    if (FileExists(path)) FileList.push_back(path);
  }
}

void TWupFileList::SaveToRegistry() {
  plat::TKeyStore& user = plat::TKeyStore::Hive(plat::THive::User);
  // Dropping the section first removes leftovers of a longer list: after five files shrink to
  // three, the old values 3 and 4 would otherwise be read back.
  user.DeleteKey(Section());
  user.CreateKey(Section());
  for (size_t n = 0; n < FileList.size(); ++n) {
    user.WriteString(Section(), Name + std::to_string(n), FileList[n]);
    if (static_cast<int>(n) > Max) break;
  }
}

void TWupFileList::AddFile(const std::string& path) {
  if (path.empty() || !FileExists(path)) return;
  // An entry for the same file is taken out first, so reopening moves it to the front instead of
  // listing it twice. With Max 3 and the list a, b, c, adding d leaves d, a, b.
  for (auto it = FileList.begin(); it != FileList.end(); ++it)
    if (SameText(*it, path)) {
      FileList.erase(it);
      break;
    }
  FileList.insert(FileList.begin(), path);
  while (static_cast<int>(FileList.size()) > std::max(Max, 0)) FileList.pop_back();
  RebuildMenus();
}

std::string TWupFileList::FileForCaption(const std::string& caption) const {
  const std::string wanted = WithoutAmpersands(caption);
  // Relies on both lists having the same order. When two shortened captions read alike, the more
  // recent file wins.
  for (size_t i = 0; i < CaptionList.size() && i < FileList.size(); ++i)
    if (WithoutAmpersands(CaptionList[i]) == wanted) return FileList[i];
  return {};
}

std::string TWupFileList::CaptionOf(const std::string& path) const {
  return ShortText ? ShortenPath(path) : path;
}

void TWupFileList::SetMenuItem(QMenu* menu) {
  MenuItem = menu;
  // The first menu attached fixes StartItem for both this menu and the submenu. With six entries
  // already there it becomes 6, and rebuilding leaves entries 0 to 5 untouched.
  if (menu && StartItem == -1) StartItem = static_cast<int>(menu->actions().size());
  RebuildMenus();
}

void TWupFileList::SetTBSubMenuItem(QMenu* menu) {
  TBSubMenuItem = menu;
  if (menu && StartItem == -1) StartItem = static_cast<int>(menu->actions().size());
  RebuildMenus();
}

void TWupFileList::SetPopUpMenu(QMenu* menu) {
  // Without this the previous menu would go on triggering a rebuild when shown.
  if (PopUpMenu) disconnect(PopUpMenu, nullptr, this, nullptr);
  PopUpMenu = menu;
  if (menu) connect(menu, &QMenu::aboutToShow, this, Reporting([this] { PopUpMenuPopup(); }));
}

void TWupFileList::SetShortText(bool shortText) {
  ShortText = shortText;
  RebuildMenus();
}

QAction* TWupFileList::AddEntry(QMenu* menu, const std::string& caption, const std::string& hint) {
  // The caption is shown as it stands: no ampersand becomes an accelerator.
  QString text = QString::fromStdString(caption);
  text.replace("&", "&&");
  QAction* action = menu->addAction(text);
  action->setStatusTip(QString::fromStdString(hint));
  action->setToolTip(QString::fromStdString(hint));
  connect(action, &QAction::triggered, this, Reporting([this, action] {
            if (OnClick) OnClick(action);
          }));
  return action;
}

void TWupFileList::RebuildMenu(QMenu* menu, bool emptyEntry) {
  if (!menu) return;
  const int keep = std::max(StartItem, 0);
  QList<QAction*> actions = menu->actions();
  // Runs backwards from the last entry down to the first one the list owns. removeAction only
  // detaches an action, so it is deleted separately.
  for (int i = static_cast<int>(actions.size()) - 1; i >= keep; --i) {
    menu->removeAction(actions[i]);
    delete actions[i];
  }
  if (FileList.empty()) {
    if (emptyEntry) AddEntry(menu, "[Empty]", "No Items available")->setEnabled(false);
    return;
  }
  for (const std::string& path : FileList) AddEntry(menu, CaptionOf(path), HintPrefix + " " + path);
}

void TWupFileList::RebuildMenus() {
  CaptionList.clear();
  // Captions are refreshed before the menus, in FileList order, which FileForCaption depends on.
  for (const std::string& path : FileList) CaptionList.push_back(CaptionOf(path));
  RebuildMenu(MenuItem, true);
  RebuildMenu(TBSubMenuItem, false);
}

void TWupFileList::PopUpMenuPopup() {
  CaptionList.clear();
  // The whole popup menu belongs to the list, so StartItem plays no part here. actions() returns a
  // copy, which makes removing while looping possible.
  for (QAction* action : PopUpMenu->actions()) {
    PopUpMenu->removeAction(action);
    delete action;
  }
  for (const std::string& path : FileList) {
    CaptionList.push_back(CaptionOf(path));
    AddEntry(PopUpMenu, CaptionOf(path), path);
  }
}

// "/srv/projects/north/site/plan.dat" has 33 characters and six parts, the first one empty because
// of the leading slash. First, second and last part together have 11 characters, so the result is
// "/srv/../plan.dat". From 28 characters on, the second part is left out too.
std::string ShortenPath(const std::string& path) {
  if (path.size() < 30) return path;
  // Folders are separated by slashes here, by backslashes in names from elsewhere.
  const char separator = path.find('/') != std::string::npos ? '/' : '\\';
  const std::string sep(1, separator);
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i)
    if (i == path.size() || path[i] == separator) {
      // Empty parts between separators are kept, but a trailing separator adds no empty last part.
      if (i < path.size() || i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  if (parts.size() <= 3) return path;
  const std::string& first = parts[0];
  const std::string& second = parts[1];
  const std::string& last = parts.back();
  if ((first + second + last).size() >= 28) return first + sep + ".." + sep + last;
  return first + sep + second + sep + ".." + sep + last;
}
