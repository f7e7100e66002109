/*
 * Holds one firmware project at a time and shows either its tree or the start page in the client
 * area. Commands come in through actions, each with an optional rule that enables it, and opening
 * or closing from the menus first asks MayLeaveProject about unsaved changes. The unit is made and
 * freed here while the data module also points at it, so FreeUnit and OpenProject keep the two
 * pointers in step. The tree form is removed or replaced before the unit its pages show is freed,
 * and an order that breaks this leaves pages on a dead unit.
 */
#include "olva/gui/TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "olva/gui/MessageDlg.h"
#include "olva/gui/OlvaImages.h"
#include "olva/gui/OlvaStartup.h"
#include "olva/gui/PageControls.h"
#include "olva/gui/TKel_Header.h"
#include "olva/gui/TWupfrmButtons.h"
#include "olva/gui/TWupFileList.h"
#include "olva/gui/TWupTipOfTheDay.h"
#include "olva/gui/TfrmTreeForm.h"
#include "shell/WaitCursor.h"
#include "kel_common/Kel_Look.h"
#include "kel_common/CmdParam.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_FileDialogs.h"
#include "kel_common/Kel_Files.h"
#include "kel_common/Kel_Preferences.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/Kel_TVantexDebugger.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/ReportingApplication.h"
#include "olva/model/OlvaPreferences.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "olva/project/OlvaExceptions.h"
#include "olva/project/TdmResources.h"
#include "platform/Environment.h"
#include "platform/Process.h"
#include "qaldo/commands/TqdcProject.h"
#include "shell/Kel_Screen.h"
#include "vantex/Kel_TGuiController.h"

namespace {

// The first window made takes this place and a second one leaves it alone; the destructor clears
// it only for the window that holds it.
TMainForm* TheMainForm = nullptr;

constexpr const char* OpenFilter =
    "Olva Project File (*.OLV)|*.OLV|Old Format Project File (*.FCF)|*.FCF|All Files|*.*";
constexpr const char* SaveFilter = "Olva Project File (*.OLV)|*.OLV";

const std::vector<std::string> OlvaTips = {
    "You can use the \"Transfer project to unit\" wizard to also extract part of the exisitng "
    "configuration in the DORN. See the help file for more information.",
    "You can load a Olva Project file by double clicking the project file in Windows Explorer.",
    "You can use Dorn Connect to dial into a DORN to remotely program a Zarn intallation.",
    "You can change the Zarn project that a Olva project uses at anytime from then project "
    "screen.",
    "Lighting Device values can be reported as a percentage, raw value or on/off state.",
    "You can vary what a user can do whilst accessing a DORN by changing their profile.",
    "The help file contains usefull hints on how to achieve different things in Olva.",
    "Don't forget to set the date and time in the DORN.",
    "To get a list of the devices you have created. Use the Edit|Copy menu command when the "
    "device list is selected. A list is now on the Windows clipboard ready to be pasted into "
    "your favorite word processor."};

// The folder is cut off before the dot is looked for, so dots in folder names do not count:
// "C:\jobs.old\Site.v2.olv" gives "Site.v2" and "C:\jobs.old\Site" gives "Site". A name whose only
// dot comes first gives an empty title.
std::string FileTitle(const std::string& fileName) {
  size_t separator = fileName.find_last_of("/\\");
  std::string name = separator == std::string::npos ? fileName : fileName.substr(separator + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// A dot counts only after the last separator: "a.b/site" has no extension and "a.b/site.olv" has
// one. SaveProject relies on this to tell whether it has a file name to write to.
bool HasExtension(const std::string& fileName) {
  size_t separator = fileName.find_last_of("/\\");
  size_t dot = fileName.find_last_of('.');
  return dot != std::string::npos && (separator == std::string::npos || dot > separator);
}

// Eats the tool tips while hints are off.
class THintBlocker : public QObject {
 public:
  using QObject::QObject;
  // Installed on the application, this sees the events of every object, so it must answer true,
  // which swallows the event, for tool tips alone.
  bool eventFilter(QObject*, QEvent* event) override {
    return DeliverReportingExceptions([&]() -> bool { return event->type() == QEvent::ToolTip; });
  }
};

// The main window's painting stays locked while the tree is rebuilt.
class TPaintLock {
 public:
  // The earlier state is read before painting is turned off and put back at the end, so a lock
  // taken inside another does not turn painting on too early.
  explicit TPaintLock(QWidget* form) : Form(form), WasEnabled(form->updatesEnabled()) {
    Form->setUpdatesEnabled(false);
  }
  ~TPaintLock() { Form->setUpdatesEnabled(WasEnabled); }

 private:
  QWidget* Form;
  bool WasEnabled;
};

// The selected cells of a grid as lines of tab-separated cells.
QString GridSelectionText(const QTableWidget* grid) {
  QString text;
  // Each selected range becomes its own block of lines, in the order Qt gives them; ranges lying
  // side by side are not joined into common rows.
  for (const QTableWidgetSelectionRange& range : grid->selectedRanges())
    for (int row = range.topRow(); row <= range.bottomRow(); ++row) {
      QStringList cells;
      for (int column = range.leftColumn(); column <= range.rightColumn(); ++column) {
        const QTableWidgetItem* item = grid->item(row, column);
        // A cell that was never filled has no item; the empty string in its place keeps the later
        // cells in their columns.
        cells << (item ? item->text() : QString());
      }
      text += cells.join('\t') + "\r\n";
    }
  return text;
}

// Answers null for a null widget too, so callers may pass the focus widget without testing it.
QLineEdit* EditOf(QWidget* widget) {
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit;
  return nullptr;
}

}  // namespace

// The set is made on the first call, so a module may fill it at start-up whatever the order in
// which static objects are initialised.
TMainFormCommands& MainFormCommands() {
  static TMainFormCommands commands;
  return commands;
}

// Replaces the whole set: a command left empty in the argument is cleared.
void SetMainFormCommands(TMainFormCommands commands) { MainFormCommands() = std::move(commands); }

TMainForm* OlvaMainForm() { return TheMainForm; }

// --- host panel

THostPanel::THostPanel(QWidget* parent) : QFrame(parent) {}

void THostPanel::paintEvent(QPaintEvent* event) {
  RunReporting([&] {
    QFrame::paintEvent(event);
    QPainter painter(this);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(rect(), Qt::AlignCenter, Caption);
  });
}

// --- life

TMainForm::TMainForm(TdmResources* dataModule, QWidget* parent)
    : QMainWindow(parent), DataModule(dataModule), Parts(this, this) {
  setObjectName("MainForm");
  setWindowTitle("OLVA");
  setMinimumSize(790, 570);
  resize(790, 570);
  QFont font("Tahoma");
  setFont(font);
  SetFormHelpContext(this, 1);
  if (!TheMainForm) TheMainForm = this;
  if (!MainForm()) SetMainForm(this);

  HostPanel = new THostPanel(this);
  HostPanel->setObjectName("HostPanel");
  HostPanel->Caption = "Please Wait ...";
  auto* hostLayout = new QVBoxLayout(HostPanel);
  hostLayout->setContentsMargins(0, 0, 0, 0);
  // The actions come first, because the menus and the tool bar take the pointers this fills, and
  // those hold no value before it.
  CreateActions();
  CreateMenus();
  auto* central = new QWidget(this);
  auto* centralLayout = new QVBoxLayout(central);
  centralLayout->setContentsMargins(0, 0, 0, 0);
  centralLayout->setSpacing(0);
  CreateToolbar();
  pnlToolbar->setParent(central);
  centralLayout->addWidget(pnlToolbar);
  HostPanel->setParent(central);
  centralLayout->addWidget(HostPanel, 1);
  setCentralWidget(central);

  StatusBarX = new QStatusBar(this);
  StatusBarX->setObjectName("StatusBarX");
  StatusPanel1 = new QLabel(StatusBarX);
  StatusPanel1->setObjectName("StatusPanel1");
  StatusPanel1->setFixedWidth(250);
  StatusPanel2 = new QLabel(StatusBarX);
  StatusPanel2->setObjectName("StatusPanel2");
  StatusPanel2->setFixedWidth(50);
  StatusBarX->addWidget(StatusPanel1);
  StatusBarX->addWidget(StatusPanel2);
  setStatusBar(StatusBarX);

  WupFileList = new TWupFileList("WupFileList", "MainForm", this);
  WupFileList->StartItem = 0;
  WupFileList->HintPrefix = "Reopen";
  WupFileList->WupApplicationInfo = &WupApplicationInfo;
  WupFileList->OnClick = [this](QObject* sender) { WupFileListClick(sender); };
  WupFileList->Reload();

  WupTipOfTheDay = new TWupTipOfTheDay(this);
  WupTipOfTheDay->SetStrings(OlvaTips);
  WupTipOfTheDay->Loaded();
  Kel_BugReporter.MailingList = {OlvaSupportAddress()};
  Kel_About.Picture = AboutBannerPicture();

  // A failure while the window is made (a project of "/loadProject" that cannot be opened)
  // is reported, and the window comes up all the same.
  DeliverReportingExceptions([this] {
    // Runs after the rest is built, because opening a project uses the host panel and the recent
    // files list, and the tips need their key.
    FormCreate();
    return true;
  });
  // The rules look at the project FormCreate left open or not, so they are applied after it, also
  // when it failed.
  UpdateActions();
}

TMainForm::~TMainForm() {
  // Set before anything is torn down, so that ComponentDestroying answers true to whoever asks
  // during the steps below.
  Destroying = true;
  // The pages go before the unit they show.
  SetTreeForm(nullptr);
  FreeUnit();
  // The filter has no parent, so it is freed here; Qt drops a destroyed filter from the
  // application by itself.
  delete HintBlocker;
  if (TheMainForm == this) TheMainForm = nullptr;
}

void TMainForm::CreateActions() {
  // One row for each action. Action points at the member that receives the new object, an Image of
  // -1 leaves it without an icon, an empty Shortcut leaves it without a key, and a null Enabled
  // gives it no rule.
  struct TActionRow {
    QAction** Action;
    const char* Name;
    const char* Caption;
    const char* Hint;
    int Image;
    QKeySequence Shortcut;
    std::function<void()> Execute;
    std::function<bool()> Enabled;
  };
  auto unitOpen = [this] { return GetFirmwareUnit() != nullptr; };
  const TActionRow rows[] = {
      {&aNew, "aNew", "&New", "Create new Olva project file", 3, QKeySequence("Ctrl+N"),
       [this] { NewProject(); }, nullptr},
      {&aLoadFromFile, "aLoadFromFile", "&Open", "Open Olva project file", 4,
       QKeySequence("Ctrl+O"), [this] { aLoadFromFileExecute(); }, nullptr},
      {&aSave, "aSave", "&Save", "Update Olva project file with current changes", 5,
       QKeySequence("Ctrl+S"), [this] { SaveProject(); },
       [this] { return GetFirmwareUnit() && IsModified(); }},
      {&aSaveToFile, "aSaveToFile", "Save &As...", "Save Olva project to new Olva project file", -1,
       QKeySequence(), [this] { SaveProjectAs(); }, unitOpen},
      {&aClose, "aClose", "&Close", "Close current Olva project file", 13, QKeySequence("Ctrl+W"),
       [this] { CloseProjectWithPrompt(); }, unitOpen},
      {&aExit, "aExit", "E&xit", "Exit OLVA", -1, QKeySequence(), [this] { close(); }, nullptr},
      {&aCut, "aCut", "Cut", "Move highlighted text to the Windows clipboard", 0,
       QKeySequence("Ctrl+X"), [this] { aCutExecute(); }, [this] { return CanCutOrCopy(); }},
      {&aCopy, "aCopy", "Copy", "Copy highlighted text to the Windows clipboard", 1,
       QKeySequence("Ctrl+C"), [this] { aCopyExecute(); }, [this] { return CanCutOrCopy(); }},
      {&APaste, "APaste", "Paste",
       "Copy text from the Windows clipboard to the currently slected position", 2,
       QKeySequence("Ctrl+V"), [this] { APasteExecute(); },
       [this] { return CanPaste() && ActiveEditIsWritable(); }},
      {&aCompile, "aCompile", "Transfer to Unit", "Compile and transfer Olva project to unit", 6,
       QKeySequence("Ctrl+T"), [this] { aCompileExecute(); }, unitOpen},
      {&aSetDateTime, "aSetDateTime", "Set &Date and Time", "Set the unit's current date and time",
       -1, QKeySequence(), [this] { aSetDateTimeExecute(); }, nullptr},
      {&aDialRemoteZarnNetwork, "aDialRemoteZarnNetwork", "Dial Remote Zarn Network",
       "Connect to remote DORN via modem for Zarn reprogramming", 21, QKeySequence(),
       [this] { aDialRemoteZarnNetworkExecute(); },
       [this] { return GetFirmwareUnit() == nullptr; }},
      {&EditPaste1, "EditPaste1", "&Paste", "Paste", 20, QKeySequence(),
       [this] { APasteExecute(); }, [this] { return CanPaste() && ActiveEditIsWritable(); }},
  };
  for (const TActionRow& row : rows) {
    QAction* action = Parts.MakeAction(row.Name, row.Caption, row.Enabled, row.Execute);
    // The hint serves twice: the status tip ends in StatusPanel1 by way of event(), and the tool
    // tip is what THintBlocker holds back.
    action->setStatusTip(row.Hint);
    action->setToolTip(row.Hint);
    if (row.Image >= 0) action->setIcon(Cmd_Lge_Act_Images(row.Image));
    if (!row.Shortcut.isEmpty()) {
      action->setShortcut(row.Shortcut);
      action->setShortcutContext(Qt::WindowShortcut);
    }
    // Attached to the window itself, so that the shortcut does not depend on a menu or button
    // showing the action.
    addAction(action);
    *row.Action = action;
  }
  // The standard paste's shortcut is Paste's; only one of them may own it.
  EditPaste1->setShortcut(QKeySequence());
  // Hidden, but still made, because CreateMenus puts it in the Tools menu and needs a valid
  // pointer.
  aDialRemoteZarnNetwork->setVisible(false);
  AddVantexDebuggerCommand(this);
}

void TMainForm::CreateMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");
  mnuFile = bar->addMenu("&File");
  mnuFile->setObjectName("mnuFile");
  mnuFile->addAction(aNew);
  mnuFile->addAction(aLoadFromFile);
  mnuFile->addAction(aSave);
  mnuFile->addAction(aSaveToFile);
  mnuFile->addSeparator();
  mnuFile->addAction(aClose);
  mnuFile->addSeparator();
  mnuFile->addAction(aExit);

  mnuEdit = bar->addMenu("Edit");
  mnuEdit->setObjectName("mnuEdit");
  mnuEdit->addAction(aCut);
  mnuEdit->addAction(aCopy);
  mnuEdit->addAction(APaste);

  mnuTools = bar->addMenu("Tools");
  mnuTools->setObjectName("mnuTools");
  mnuTools->addAction(aCompile);
  mnuTools->addAction(aSetDateTime);
  mnuTools->addSeparator();
  mnuTools->addAction(aDialRemoteZarnNetwork);

  mnuHelp = bar->addMenu("Help");
  mnuHelp->setObjectName("mnuHelp");
  auto item = [this](QMenu* menu, const char* name, const char* caption,
                     std::function<void()> click) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    // These items have no enabling rule and so are connected here, not through Parts. The window
    // is the connection's context, which ends the connection when the window goes.
    connect(action, &QAction::triggered, this, [click = std::move(click)] {
      DeliverReportingExceptions([&] {
        click();
        return true;
      });
    });
    return action;
  };
  mnuHelpContents =
      item(mnuHelp, "mnuHelpContents", "Help &Contents", [this] { mnuHelpContentsClick(); });
  mnuHelp->addSeparator();
  mnuHints = item(mnuHelp, "mnuHints", "H&ints", [this] { mnuHintsClick(); });
  mnuHints->setCheckable(true);
  mnuHints->setChecked(false);
  mnuHelp->addSeparator();
  mnuTipOfTheDay =
      item(mnuHelp, "mnuTipOfTheDay", "&Tip Of The Day", [this] { mnuTipOfTheDayClick(); });
  QMenu* web = mnuHelp->addMenu("&Web");
  web->setObjectName("mnuWeb");
  mnuWebSite = item(web, "mnuWebSite", "&Web Site", [this] { mnuWebSiteClick(); });
  web->addSeparator();
  mnuBugReporter = item(web, "mnuBugReporter", "&Make a Suggestion/Report a Defect...",
                        [this] { mnuBugReporterClick(); });
  mnuHelp->addSeparator();
  mnuAbout = item(mnuHelp, "mnuAbout", "&About", [this] { mnuAboutClick(); });
}

void TMainForm::CreateToolbar() {
  pnlToolbar = new QFrame(this);
  pnlToolbar->setObjectName("pnlToolbar");
  pnlToolbar->setFixedHeight(47);
  auto* layout = new QHBoxLayout(pnlToolbar);
  layout->setContentsMargins(2, 1, 2, 1);
  layout->setSpacing(0);
  auto button = [this, layout](const char* name, QAction* action, int width) {
    auto* b = new QToolButton(pnlToolbar);
    b->setObjectName(name);
    // The button takes its text, icon, tips and enabled state from the action, so UpdateActions
    // reaches the tool bar without touching the buttons.
    b->setDefaultAction(action);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(LargeImageSize, LargeImageSize));
    b->setFixedSize(width, 43);
    layout->addWidget(b);
    return b;
  };
  auto bevel = [this, layout] {
    auto* line = new QFrame(pnlToolbar);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addSpacing(4);
    layout->addWidget(line);
    layout->addSpacing(4);
  };
  btnNew = button("btnNew", aNew, 60);
  btnOpen = button("btnOpen", aLoadFromFile, 60);
  btnSave = button("btnSave", aSave, 60);
  bevel();
  btnCut = button("btnCut", aCut, 60);
  btnCopy = button("btnCopy", aCopy, 60);
  btnPaste = button("btnPaste", APaste, 60);
  bevel();
  btnTransferTounit = button("btnTransferTounit", aCompile, 91);
  // The caption reads whole in the desktop's font.
  btnTransferTounit->setMinimumWidth(std::max(91, btnTransferTounit->sizeHint().width()));
  // The fixed size set in button() also set a maximum of 91, which is lifted here so that a wider
  // caption fits: a size hint of 120 gives a minimum of 120, while a hint of 80 keeps 91.
  btnTransferTounit->setMaximumWidth(QWIDGETSIZE_MAX);
  layout->addStretch(1);
}

// --- form events

void TMainForm::FormCreate() {
  // The keys are set before the window is shown, since FormShow restores the bounds and FormClose
  // saves them through the same object.
  PersistentFormSize.RegistryKey = WupApplicationInfo.GetRegistryKey();
  WupTipOfTheDay->SetKey(WupApplicationInfo.GetRegistryKey());
  PreferenceManager()->LoadFromRegistry();
  std::error_code error;
  // The form with an error code does not throw when the folder cannot be made; the code is not
  // looked at, and the start goes on.
  std::filesystem::create_directories(GetProjectsFolder(), error);
  const std::string fileName = GetCommandLineParamValue("/loadProject");
  if (!fileName.empty())
    OpenProject(fileName);
  else
    ShowStartPage();
}

void TMainForm::FormShow() { PersistentFormSize.RestoreBounds(this); }

// The question also does the closing: once this answers true, the unit is freed and the start page
// is up.
bool TMainForm::FormCloseQuery() { return CloseProjectWithPrompt(); }

void TMainForm::FormClose() {
  SaveSettings([] { PreferenceManager()->SaveToRegistry(); });
  SaveSettings([this] { PersistentFormSize.SaveBounds(this); });
  hide();
}

void TMainForm::showEvent(QShowEvent* event) {
  RunReporting([&] {
    QMainWindow::showEvent(event);
    // The window system sends spontaneous show events, for example when a minimised window comes
    // back. Restoring the bounds then would undo the moves and sizes made since.
    if (!event->spontaneous()) FormShow();
  });
}

// The window stays open unless the installer lets it close, a question that failed included.
void TMainForm::closeEvent(QCloseEvent* event) {
  RunReporting([&] {
    // Refused first, so that each way out before the last line, a failure included, leaves the
    // window open.
    event->ignore();
    bool canClose = false;
    // Reported in a wrapper of its own, so that after a failure canClose is still false and the
    // actions are still brought up to date below.
    RunReporting([&] { canClose = FormCloseQuery(); });
    if (!canClose) {
      UpdateActions();
      return;
    }
    FormClose();
    event->accept();
  });
}

bool TMainForm::event(QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    if (event->type() == QEvent::StatusTip) {
      // Handled here and not passed on, because QMainWindow would show the tip as a temporary
      // status bar message, which hides the two panels. An empty tip clears the panel.
      ApplicationEventsHint(static_cast<QStatusTipEvent*>(event)->tip());
      return true;
    }
    return QMainWindow::event(event);
  });
}

void TMainForm::ApplicationEventsHint(const QString& hint) { StatusPanel1->setText(hint); }

// --- the project

TdornFirmwareUnit* TMainForm::GetFirmwareUnit() const { return DataModule->GetFirmwareUnit(); }

void TMainForm::SetFirmwareUnit(TdornFirmwareUnit* unit) { DataModule->SetFirmwareUnit(unit); }

bool TMainForm::IsModified() const {
  // Without a workspace there is nothing to save, which counts as unmodified.
  TdornWorkSpace* workSpace = DataModule->GetUnitWorkSpace();
  return workSpace && workSpace->GetModified();
}

void TMainForm::FreeUnit() {
  if (!Unit) return;
  // The data module lets go of the unit before it is freed, so that it does not point at a dead
  // object in between.
  SetFirmwareUnit(nullptr);
  FreeAndNil(Unit);
}

bool TMainForm::MayLeaveProject(void (TMainForm::*save)()) {
  // A value still being typed counts as a change to save.
  CommitActiveEdit();
  if (!IsModified()) return true;
  // Cancel, Escape and the close box leave the project open as it stands: only No drops the
  // changes.
  switch (MessageDlg(SaveChangesQuestion, dtConfirmation, mbYesNoCancel)) {
    // The flag decides, not the mere fact that a save was tried: after Yes, a cancelled Save As
    // dialog returns without saving, the project is still modified, and the answer is false.
    case mrYes: (this->*save)(); return !IsModified();
    case mrNo: return true;
    default: return false;
  }
}

// Unsaved changes are not asked about here: the open unit is freed at once, so a caller must have
// settled them before.
bool TMainForm::OpenProject(const std::string& fileName) {
  // Held in an optional so that the wait cursor can be ended before a message box waits for an
  // answer.
  std::optional<TWaitCursor> wait(std::in_place);
  std::string missingLibrary;
  try {
    SetTreeForm(nullptr);
    TGuiControllerLock lock;
    FreeUnit();
    Unit = New<TdornFirmwareUnit>(DataModule->GetUnitWorkSpace());
    SetFirmwareUnit(Unit);
    try {
      std::string name = fileName;
      {
        TLook look("a project opened");
        DataModule->LoadProject(name);
        // No tree is up at this point, so this only stores the title, which BuildNavigationTree
        // then gives to the root node.
        SetProjectTitleFromFileName(name);
        missingLibrary = Unit->GetWordLibrary()->RefreshAudioLibraries();
        BuildNavigationTree();
      }
      // Drops whatever loading and building the tree may have marked as changed, so that a project
      // just opened does not ask to be saved.
      DataModule->GetUnitWorkSpace()->SetModified(false);
      if (FileExists(name)) WupFileList->AddFile(name);
    } catch (...) {
      // The unit is activated on both ways out, here before the outer handlers close the project.
      Unit->Activate();
      throw;
    }
    Unit->Activate();
    // Opening reads the bus project and writes nothing to it: what the file names and the
    // project lacks is the installer's to make, asked once the project is open.
    wait.reset();
    if (!missingLibrary.empty())
      MessageDlg(MissingWordLibraryText + missingLibrary, dtWarning, mbOKOnly);
    // The project is open whatever becomes of the making: a refusal is told, not a failure to
    // open.
    TdornFirmwareUnit* unit = Unit;
    RunReporting([unit] { OfferToMakeMissingGroups(unit); });
    return true;
  } catch (const ETransformProjectRequired& e) {
    wait.reset();  // the box waits for the installer
    ErrorManager()->ShowError(OldZarnProjectInFileMessage, {e.ProjectName});
    CloseProject();
    return false;
  } catch (...) {
    // Puts the start page in place of a half-loaded project before the failure goes on to the
    // caller; the bare throw passes on the same exception.
    CloseProject();
    throw;
  }
}

bool TMainForm::CloseProject() {
  // Replaces the project's tree first, so that no page still shows the unit when FreeUnit runs.
  ShowStartPage();
  // Declared before the cursor and the lock, so destroyed after them: the flag is cleared last of
  // all, also when FreeUnit throws. Clearing it earlier would let the freeing of the unit mark the
  // workspace as changed again.
  struct TClearModified {
    TMainForm* Form;
    ~TClearModified() {
      if (TdornWorkSpace* workSpace = Form->DataModule->GetUnitWorkSpace())
        workSpace->SetModified(false);
    }
  } clearModified{this};
  TWaitCursor wait;
  TGuiControllerLock lock;
  FreeUnit();
  // The answer is the same on each normal return, so in CloseProjectWithPrompt the question alone
  // decides.
  return true;
}

bool TMainForm::CloseProjectWithPrompt() {
  return MayLeaveProject(&TMainForm::SaveProject) && CloseProject();
}

void TMainForm::NewProject() {
  // Stays false when the save question is cancelled. The open project then still has its unit, and
  // that keeps the last line from clearing its flag.
  bool completed = false;
  if (MainFormCommands().RunNewProjectWizard) {
    completed = MainFormCommands().RunNewProjectWizard();
  } else if (CloseProjectWithPrompt()) {
    completed = OpenProject(plat::ProgramFolder() + "/Default.TDF");
  }
  // A project the wizard made keeps its unsaved changes, also when a failure cut the wizard
  // short after the template opened.
  if (!completed && !Unit) DataModule->GetUnitWorkSpace()->SetModified(false);
}

// The question comes before the file dialog, and cancelling that dialog leaves the present project
// open, since OpenProject is not reached. Yes goes through Save As here, whereas closing writes to
// the project's own file when it has one.
void TMainForm::aLoadFromFileExecute() {
  if (MayLeaveProject(&TMainForm::SaveProjectAs)) OpenProjectWithDialog();
}

void TMainForm::OpenProjectWithDialog() {
  TFileDialogRequest request;
  request.DefaultExt = "olv";
  request.Filter = OpenFilter;
  request.InitialDir = GetProjectsFolder();
  if (ExecuteFileDialog(request)) OpenProject(request.FileName);
}

void TMainForm::OpenRecentProject(const std::string& fileName) {
  if (MayLeaveProject(&TMainForm::SaveProjectAs)) OpenProject(fileName);
}

void TMainForm::WupFileListClick(QObject* sender) {
  // The file is found again from the text of the menu item clicked; a sender that is no action, or
  // null, is ignored.
  auto* item = qobject_cast<QAction*>(sender);
  if (!item) return;
  // A copy of the path, since opening the file adds to the list it came from.
  const std::string fileName = WupFileList->FileForCaption(item->text().toStdString());
  OpenRecentProject(fileName);
}

void TMainForm::SaveProject() {
  CommitActiveEdit();
  const std::string& fileName = DataModule->GetFileName();
  // The untitled name, or a name without an extension, gives no file to write to and goes to Save
  // As: "C:\Jobs\Site" asks for a name, while "C:\Jobs\Site.olv" is written straight away.
  if (fileName != UntitledProjectName && HasExtension(fileName))
    DataModule->SaveProject(fileName);
  else
    SaveProjectAs();
}

void TMainForm::SaveProjectAs() {
  CommitActiveEdit();
  TFileDialogRequest request;
  request.Save = true;
  request.Title = "Save Firmware Configuration";
  request.DefaultExt = "olv";
  request.Filter = SaveFilter;
  request.InitialDir = GetProjectsFolder();
  request.FileName = DataModule->GetFileName();
  if (request.FileName.empty()) request.FileName = "Untitled";
  // A cancelled dialog leaves the modified flag as it was, which MayLeaveProject reads as a
  // project that must stay open.
  if (!ExecuteFileDialog(request)) return;
  // The title and the recent files follow only after the save has returned; a save that throws
  // leaves both at the old name.
  DataModule->SaveProject(request.FileName);
  SetProjectTitleFromFileName(request.FileName);
  if (FileExists(request.FileName)) WupFileList->AddFile(request.FileName);
}

void TMainForm::CommitActiveEdit() {
  QWidget* focused = QApplication::focusWidget();
  // Without a focus, or with the focus in another window such as a dialog, there is nothing of
  // this window to commit.
  if (!focused || (focused != this && !isAncestorOf(focused))) return;
  // Losing the focus is what makes an edit finish its input; the focus then goes straight back, so
  // the installer can type on in the same place.
  focused->clearFocus();
  focused->setFocus();
}

void TMainForm::SetProjectTitleFromFileName(const std::string& fileName) {
  SetProjectTitle(FileTitle(fileName));
}

void TMainForm::SetProjectTitle(const std::string& title) {
  ProjectTitle = title;
  if (!TreeForm || !RootNode) return;
  // The caption stands both in the node's data and in the text shown, and the two must change
  // together.
  if (TTreeNodeData* data = TfrmTreeForm::NodeData(RootNode)) data->Caption = title;
  RootNode->setText(0, QString::fromStdString(title));
  RootNode->setToolTip(0, QString::fromStdString(title));
  // Run by hand for the current node, because renaming the root selects nothing and so brings no
  // change of node.
  TreeForm->NavigateTreeChange(TreeForm->GetCurrentNode());
}

// --- the tree host

TOlvaPageLinks TMainForm::PageLinks() const {
  TOlvaPageLinks links;
  links.FirmwareUnitLink = DataModule->FirmwareUnitLink;
  links.InstallationLink = DataModule->InstallationLink;
  links.CurrentProjectLink = DataModule->CurrentProjectLink;
  // The function captures the data module itself and not the window, so the links given to a tree
  // form hold no pointer to this window.
  TdmResources* dataModule = DataModule;
  links.ProjectNeedsUpgrade = [dataModule](const std::string& name) {
    return dataModule->ProjectNeedsUpgrade(name);
  };
  return links;
}

TfrmTreeForm* TMainForm::NewTreeForm() {
  CheckRebuild("The project's tree");
  // Made before SetTreeForm frees the old form, so a constructor that throws leaves the old one in
  // place.
  auto* form = new TfrmTreeForm(PageLinks(), HostPanel);
  SetTreeForm(form);
  form->HostIn(HostPanel);
  form->SetImages(ScreenImages);
  return form;
}

void TMainForm::SetTreeForm(TfrmTreeForm* form) {
  // Also keeps a form passed in a second time from being deleted while it is still hosted.
  if (TreeForm == form) return;
  TfrmTreeForm* old = TreeForm;
  // Both pointers change before the old form is deleted, so code that runs during its destruction
  // does not find it here. RootNode belonged to the old tree and would dangle.
  TreeForm = form;
  RootNode = nullptr;
  delete old;
}

void TMainForm::BuildNavigationTree() {
  TPaintLock lock(this);
  TfrmTreeForm* form = NewTreeForm();
  // Set after NewTreeForm, which clears it on the way through SetTreeForm.
  RootNode = AddProjectNodes(form, ProjectTitle);
}

void TMainForm::ShowStartPage() {
  TPaintLock lock(this);
  // RootNode stays null on the start page, so a title set meanwhile is only stored. The unit is
  // not touched; CloseProject frees it afterwards.
  TfrmTreeForm* form = NewTreeForm();
  form->ShowPage("TStartUpForm");
  form->HeaderPanel->SetCaption("Olva");
}

// --- clipboard

bool TMainForm::CanCutOrCopy() const {
  QWidget* focused = QApplication::focusWidget();
  if (QLineEdit* edit = EditOf(focused)) return edit->selectedText().size() > 0;
  if (auto* memo = qobject_cast<QPlainTextEdit*>(focused)) return memo->textCursor().hasSelection();
  if (auto* memo = qobject_cast<QTextEdit*>(focused)) return memo->textCursor().hasSelection();
  // Only an editable combo box has a line edit; any other has no text to cut or copy.
  if (auto* combo = qobject_cast<QComboBox*>(focused))
    return combo->lineEdit() && combo->lineEdit()->selectedText().size() > 0;
  if (auto* grid = qobject_cast<TAdvStringGrid*>(focused)) {
    // A grid needs no selection here, only one visible column and one visible row. The counts
    // include hidden ones, so each is looked at until one shows: three columns, all hidden, give
    // false.
    bool column = false;
    bool row = false;
    for (int c = 0; c < grid->columnCount() && !column; ++c) column = !grid->isColumnHidden(c);
    for (int r = 0; r < grid->rowCount() && !row; ++r) row = !grid->isRowHidden(r);
    return column && row;
  }
  return false;
}

bool TMainForm::CanPaste() const {
  QWidget* focused = QApplication::focusWidget();
  // Combo boxes and grids are not paste targets, and a null focus fails all three casts.
  if (!EditOf(focused) && !qobject_cast<QPlainTextEdit*>(focused) &&
      !qobject_cast<QTextEdit*>(focused))
    return false;
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data && data->hasText();
}

// Kept apart from CanPaste, which looks at the kind of control and the clipboard; the paste
// actions need both to be true.
bool TMainForm::ActiveEditIsWritable() const {
  QWidget* focused = QApplication::focusWidget();
  if (QLineEdit* edit = EditOf(focused)) return !edit->isReadOnly();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(focused)) return !memo->isReadOnly();
  if (auto* memo = qobject_cast<QTextEdit*>(focused)) return !memo->isReadOnly();
  return false;
}

// A grid's cells stay when cut: cutting copies them.
void TMainForm::CutOrCopy(bool cut) {
  QWidget* focused = QApplication::focusWidget();
  QLineEdit* edit = EditOf(focused);
  // The combo box's own line edit does the work; a combo box that is not editable gives null and
  // falls through with no effect.
  if (auto* combo = qobject_cast<QComboBox*>(focused)) edit = combo->lineEdit();
  if (edit) return cut ? edit->cut() : edit->copy();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(focused)) return cut ? memo->cut() : memo->copy();
  if (auto* memo = qobject_cast<QTextEdit*>(focused)) return cut ? memo->cut() : memo->copy();
  if (auto* grid = qobject_cast<TAdvStringGrid*>(focused))
    QApplication::clipboard()->setText(GridSelectionText(grid));
}

void TMainForm::aCutExecute() { CutOrCopy(true); }

void TMainForm::aCopyExecute() { CutOrCopy(false); }

void TMainForm::APasteExecute() {
  QWidget* focused = QApplication::focusWidget();
  if (QLineEdit* edit = EditOf(focused)) return edit->paste();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(focused)) return memo->paste();
  if (auto* memo = qobject_cast<QTextEdit*>(focused)) return memo->paste();
}

// --- tools

void TMainForm::aCompileExecute() {
  // Comes before IsModified is asked, so that a value still being typed brings up the save
  // question.
  CommitActiveEdit();
  // The message is registered on the first transfer only; later ones find it by its number.
  if (!ErrorManager()->FindError(SaveBeforeTransferMessage, false)) {
    TKelError* error = ErrorManager()->RegisterError(
        SaveBeforeTransferMessage, SaveBeforeTransferMessage,
        "Your Olva project has unsaved changes.\r\n"
        "Would you like to save these changes before transferring the project?",
        dtConfirmation);
    error->Title = "Do you want to save changes?";
    // The order of the captions gives the answers tested below, 1 for Yes and 2 for No, so a
    // change here must be made there too.
    AddErrorButtons(error->Buttons, {"Yes", "No", "Cancel"});
  }
  TdornFirmwareUnit* unit = GetFirmwareUnit();
  if (unit && IsModified()) {
    // Only Yes and No go on to the transfer: Cancel, Escape and the close box back out of it.
    const int answer = ErrorManager()->Show(SaveBeforeTransferMessage);
    if (answer != 1 && answer != 2) return;
    if (answer == 1) {
      SaveProject();
      // The save has just changed what the rules look at, and the wizard opens next.
      UpdateActions();
    }
  }
  if (MainFormCommands().ShowTransferWizard)
    MainFormCommands().ShowTransferWizard(GetFirmwareUnit());
}

void TMainForm::aSetDateTimeExecute() {
  if (MainFormCommands().ShowSetDateAndTimeWizard) MainFormCommands().ShowSetDateAndTimeWizard();
}

void TMainForm::aDialRemoteZarnNetworkExecute() {
  if (MessageDlg("Do you want to close OLVA and start the DORN Connect \r\n"
                 "software to allow remote reprogramming of a Zarn network?",
                 dtConfirmation, mbYesNo) != mrYes)
    return;
  try {
    plat::StartDetached(plat::ProgramFolder() + "/DornConnect.exe", {}, plat::ProgramFolder());
  } catch (const plat::EProcess& e) {
    // Leaves before close() is reached, so OLVA stays open when the other program cannot be
    // started.
    throw Exception(e.what());
  }
  // Goes through closeEvent like any other closing, with its question about unsaved changes.
  close();
}

// --- help

void TMainForm::mnuHelpContentsClick() { ShowHelpContext(1000); }

// The item's check mark has been toggled by the click.
void TMainForm::mnuHintsClick() {
  ShowHints = mnuHints->isChecked();
  // The filter exists only while hints are turned off: deleting it takes it off the application,
  // and turning hints off twice keeps the one already installed.
  if (ShowHints) {
    delete HintBlocker;
    HintBlocker = nullptr;
  } else if (!HintBlocker) {
    HintBlocker = new THintBlocker;
    qApp->installEventFilter(HintBlocker);
  }
}

void TMainForm::mnuTipOfTheDayClick() { WupTipOfTheDay->Execute(); }

// The scheme is added here, so WebSite must hold the address without one.
void TMainForm::mnuWebSiteClick() { OpenUrl("http://" + WupApplicationInfo.WebSite); }

void TMainForm::mnuBugReporterClick() { Kel_BugReporter.Execute(this); }

void TMainForm::mnuAboutClick() { Kel_About.Execute(this); }
