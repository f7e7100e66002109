// The recently used project files, most recent first, kept in the current user's hive
// between runs and shown, where a menu is attached, as one menu entry per file.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class TWupApplicationInfo;

class TWupFileList : public QObject {
  Q_OBJECT
 public:
  // The owner's name names the list's section.
  TWupFileList(const std::string& name, const std::string& ownerName, QObject* parent = nullptr);
  // Writes the list.
  ~TWupFileList() override;

  int Max = 10;
  // The first menu entry the list owns; -1 until a menu is attached, which sets it to the
  // menu's entry count.
  int StartItem = -1;
  // Given to every entry the list makes; the sender is the entry's action.
  std::function<void(QObject* sender)> OnClick;
  std::string HintPrefix = "Reopen";
  // Relative to the current user's hive; empty until loaded, which gives it its default.
  std::string Key;
  TWupApplicationInfo* WupApplicationInfo = nullptr;

  void SetMenuItem(QMenu* menu);
  void SetTBSubMenuItem(QMenu* menu);
  // Rebuilt from the list each time it pops up.
  void SetPopUpMenu(QMenu* menu);
  bool GetShortText() const { return ShortText; }
  void SetShortText(bool shortText);

  // The list is read once its settings are made: the key gets its default, the list is
  // loaded and the menus built.
  void Reload();
  // Moves an existing file to the front; the oldest beyond Max drop out. A name that is
  // empty or of no existing file changes nothing.
  void AddFile(const std::string& path);
  const std::vector<std::string>& Files() const { return FileList; }
  // The file whose entry reads as the caption without its "&"; empty when none.
  std::string FileForCaption(const std::string& caption) const;

  void LoadFromRegistry();
  void SaveToRegistry();
  void RebuildMenus();
  std::string Section() const;

 private:
  void RebuildMenu(QMenu* menu, bool emptyEntry);
  void PopUpMenuPopup();
  std::string CaptionOf(const std::string& path) const;
  QAction* AddEntry(QMenu* menu, const std::string& caption, const std::string& hint);

  std::string Name;
  std::string OwnerName;
  std::vector<std::string> FileList;
  std::vector<std::string> CaptionList;
  QPointer<QMenu> MenuItem;
  QPointer<QMenu> TBSubMenuItem;
  QPointer<QMenu> PopUpMenu;
  bool ShortText = false;
};

// A path of 30 characters or more, with more than three parts, as its first part, its
// second part (when the three together are short enough), ".." and its last part.
std::string ShortenPath(const std::string& path);
