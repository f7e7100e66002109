// The application's main window: menu, tool bar, status bar and a client area that hosts the
// start page or the project tree with its pages. It owns the life of the open project (new,
// open, reopen, save, save as, close) through the data module, asking about unsaved changes
// in between, keeps the recently used files, starts the wizards and forms of its menus,
// offers the clipboard commands for the focused control, and keeps its window bounds and the
// preferences.
#pragma once

#include <QFrame>
#include <QMainWindow>
#include <functional>
#include <string>

#include "olva/gui/TFormParts.h"
#include "olva/gui/TKel_About.h"
#include "olva/gui/TKel_BugReporter.h"
#include "olva/gui/TOlvaPage.h"
#include "shell/TPersistentFormSize.h"
#include "olva/gui/TWupApplicationInfo.h"
#include "keshxml/Kel_TKeshComponent.h"

class QLabel;
class QMenu;
class QStatusBar;
class QToolButton;
class QTreeWidgetItem;
class TdmResources;
class TdornFirmwareUnit;
class TfrmTreeForm;
class TWupFileList;
class TWupTipOfTheDay;

// The forms the main window starts that are made elsewhere. Each is empty until its module
// sets it in MainFormCommands() when it starts (and clears it when it ends); an empty one leaves its command without effect, except the new-project
// wizard: without it, New closes the open project (asking about unsaved changes) and opens
// the template "Default.TDF" of the program folder.
struct TMainFormCommands {
  // Answers whether the wizard was completed.
  std::function<bool()> RunNewProjectWizard;
  // Compiles and transfers the unit (none when no project is open).
  std::function<void(TdornFirmwareUnit* unit)> ShowTransferWizard;
  std::function<void()> ShowSetDateAndTimeWizard;
};
TMainFormCommands& MainFormCommands();
void SetMainFormCommands(TMainFormCommands commands);

// The client area: its caption shows until a tree form covers it.
class THostPanel : public QFrame {
  Q_OBJECT
 public:
  explicit THostPanel(QWidget* parent = nullptr);
  QString Caption;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

inline constexpr const char* SaveChangesQuestion = "Do you want to save current changes?";
// Followed by the archive's file name.
inline constexpr const char* MissingWordLibraryText =
    "The word library of this project is not installed in the program folder: ";
// Asked before a transfer when the project has unsaved changes.
inline constexpr int32_t SaveBeforeTransferMessage = 16303;

class TMainForm : public QMainWindow, public IKeshComponentOwner {
  Q_OBJECT
 public:
  // Creating the window opens the file of "/loadProject" or shows the start page.
  explicit TMainForm(TdmResources* dataModule, QWidget* parent = nullptr);
  ~TMainForm() override;

  bool ComponentDestroying() const override { return Destroying; }

  QFrame* pnlToolbar;
  QToolButton* btnNew;
  QToolButton* btnOpen;
  QToolButton* btnSave;
  QToolButton* btnCut;
  QToolButton* btnCopy;
  QToolButton* btnPaste;
  QToolButton* btnTransferTounit;
  THostPanel* HostPanel;
  QStatusBar* StatusBarX;
  // The hint, and an empty owner-drawn panel.
  QLabel* StatusPanel1;
  QLabel* StatusPanel2;

  QAction* aNew;
  QAction* aLoadFromFile;
  QAction* aSave;
  QAction* aSaveToFile;
  QAction* aClose;
  QAction* aExit;
  QAction* aCut;
  QAction* aCopy;
  QAction* APaste;
  QAction* aCompile;
  QAction* aSetDateTime;
  QAction* aDialRemoteZarnNetwork;
  // The standard paste of the edit category; no menu item or button shows it.
  QAction* EditPaste1;

  QMenu* mnuFile;
  QMenu* mnuEdit;
  QMenu* mnuTools;
  QMenu* mnuHelp;
  QAction* mnuHelpContents;
  QAction* mnuHints;
  QAction* mnuTipOfTheDay;
  QAction* mnuWebSite;
  QAction* mnuBugReporter;
  QAction* mnuAbout;

  TWupFileList* WupFileList;
  TWupApplicationInfo WupApplicationInfo;
  TWupTipOfTheDay* WupTipOfTheDay;
  TKel_BugReporter Kel_BugReporter;
  TKel_About Kel_About;
  TPersistentFormSize PersistentFormSize;

  TdmResources* GetDataModule() const { return DataModule; }
  TdornFirmwareUnit* GetFirmwareUnit() const;
  void SetFirmwareUnit(TdornFirmwareUnit* unit);
  // The unit workspace's modified flag: the project's unsaved changes.
  bool IsModified() const;

  // Opens the file in a new unit; answers false when the bus project it names must be
  // upgraded first (after saying so). Any other failure closes the project and passes on.
  bool OpenProject(const std::string& fileName);
  void NewProject();
  bool CloseProject();
  // False when the project stays open: the save question cancelled, or the save not made.
  bool CloseProjectWithPrompt();
  void OpenRecentProject(const std::string& fileName);
  void OpenProjectWithDialog();
  void SaveProject();
  void SaveProjectAs();
  // The focused bound control writes its pending value into the model.
  void CommitActiveEdit();
  void SetProjectTitleFromFileName(const std::string& fileName);
  void SetProjectTitle(const std::string& title);
  const std::string& GetProjectTitle() const { return ProjectTitle; }

  void ShowStartPage();
  void BuildNavigationTree();
  // Frees the hosted tree form and hosts the new one, or none.
  void SetTreeForm(TfrmTreeForm* form);
  TfrmTreeForm* GetTreeForm() const { return TreeForm; }
  QTreeWidgetItem* GetRootNode() const { return RootNode; }

  bool CanCutOrCopy() const;
  bool CanPaste() const;
  bool ActiveEditIsWritable() const;
  // Every action enabled or disabled by its rule.
  void UpdateActions() { Parts.UpdateActions(); }

  // The command handlers of the actions and menu items.
  void aLoadFromFileExecute();
  void aCompileExecute();
  void aSetDateTimeExecute();
  void aDialRemoteZarnNetworkExecute();
  void aCutExecute();
  void aCopyExecute();
  void APasteExecute();
  void mnuHelpContentsClick();
  void mnuHintsClick();
  void mnuTipOfTheDayClick();
  void mnuWebSiteClick();
  void mnuBugReporterClick();
  void mnuAboutClick();
  void WupFileListClick(QObject* sender);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolbar();
  void FormCreate();
  void FormShow();
  bool FormCloseQuery();
  void FormClose();
  void ApplicationEventsHint(const QString& hint);
  void CutOrCopy(bool cut);
  // Asks whether to save a modified project, saving it the given way on Yes; false when the
  // project is to stay open: the question cancelled, or the save left it modified.
  bool MayLeaveProject(void (TMainForm::*save)());
  TOlvaPageLinks PageLinks() const;
  TfrmTreeForm* NewTreeForm();
  void FreeUnit();

  TdmResources* DataModule;
  TFormParts Parts;
  TdornFirmwareUnit* Unit = nullptr;  // owned
  TfrmTreeForm* TreeForm = nullptr;
  QTreeWidgetItem* RootNode = nullptr;
  std::string ProjectTitle;
  bool ShowHints = true;
  QObject* HintBlocker = nullptr;
  bool Destroying = false;
};

// The program's main window while one exists.
TMainForm* OlvaMainForm();
