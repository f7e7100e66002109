// The main window: the start page while no project is open, new, open, save, save as and
// close with the question about unsaved changes answered in each way, the closing window,
// the transfer's save question, failed opens, and the clipboard commands on a grid.
#include <QAbstractButton>
#include <QDialog>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QMenu>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

#include "OlvaGuiFixtures.h"
#include "olva/gui/PageControls.h"
#include "olva/gui/TAudioEditForm.h"
#include "olva/gui/TDeviceEditorForm.h"
#include "olva/gui/TMainForm.h"
#include "olva/gui/TUserEditorForm.h"
#include "olva/gui/TfrmTreeForm.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "olva/gui/TKel_Header.h"
#include "kel_common/Kel_Preferences.h"
#include "support/BackOut.h"
#include "support/TempFolder.h"
#include "support/UnwritableSettings.h"
#include "olva/gui/TStartUpForm.h"
#include "olva/gui/TWupFileList.h"
#include "olva/model/OlvaPreferences.h"
#include "olva/project/OlvaExceptions.h"
#include "platform/KeyStore.h"
#include "qaldo/commands/TqdcProject.h"

namespace {

// A tag database whose bus project "OLD" must be upgraded on the gateway before use.
class TUpgradeTagDataBase : public TFakeTagDataBase {
 public:
  void SelectProjectByName(TTagDataBaseWorkSpace* workSpace, const std::string& name) override {
    if (SameText(name, "OLD"))
      throw ETransformProjectRequired("Project must be transformed", "OLD");
    TFakeTagDataBase::SelectProjectByName(workSpace, name);
  }
};

}  // namespace

// The main window made as the program makes it, without the forms other modules start:
// New opens the template at once.
class TMainFormTest : public TOlvaGuiTest {
 protected:
  // The tip of the day would show by itself while a shown window waits in a modal loop.
  TCommandLine CommandLine{{"/NOTIP"}};
  std::unique_ptr<TMainForm> Form;
  TMainFormCommands Started;

  void SetUp() override {
    TOlvaGuiTest::SetUp();
    // The word library the template chooses, installed as the program's folder holds it.
    Write("English Male.vlf", "");
    Started = MainFormCommands();
    SetMainFormCommands({});
    Form = std::make_unique<TMainForm>(DataModule.get());
  }
  void TearDown() override {
    SetMainFormCommands(Started);
    Form.reset();
    TOlvaGuiTest::TearDown();
  }

  // The class of the hosted page; empty when none.
  std::string PageClass() const {
    TfrmTreeForm* tree = Form->GetTreeForm();
    return tree && tree->GetPage() ? tree->GetPage()->PageClassName() : std::string();
  }
  // Runs the action as the user would, its enabling brought up to date first.
  void Run(QAction* action) {
    Form->UpdateActions();
    action->trigger();
  }
  bool Enabled(QAction* action) {
    Form->UpdateActions();
    return action->isEnabled();
  }
  // A new project in the window at its design size, no grid sized yet.
  void NewAtTheDesignSize() {
    plat::TKeyStore::Hive(plat::THive::User).DeleteKey(GridLayoutKey);
    Run(Form->aNew);
    Form->resize(790, 570);
    Form->show();
    Pump();
  }
  // The page of the first node of that caption, shown.
  template <class P>
  P* ShowNode(const char* caption) {
    QTreeWidget* tree = Form->GetTreeForm()->NavigateTree;
    const QList<QTreeWidgetItem*> found =
        tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty()) return nullptr;
    tree->setCurrentItem(found.front());
    Pump();
    return dynamic_cast<P*>(Form->GetTreeForm()->GetPage());
  }
  // A project made from the template and saved under the name in the test's folder, left
  // open; answers its path.
  std::string SavedProject(const std::string& name) {
    EXPECT_TRUE(Form->OpenProject(Dir + "/Default.TDF"));
    DataModule->SelectZarnProject(TagDataBase->Find("ALPHA"));
    const std::string path = PathOf(name);
    ChosenFiles.push_back(path);
    Form->SaveProject();
    return path;
  }
};

TEST_F(TMainFormTest, ActionsCarryTheirTextsAndShortcutsAndFollowTheOpenProject) {
  struct TRow {
    QAction* Action;
    const char* Caption;
    const char* Hint;
    const char* Shortcut;
    bool Enabled[3];  // no unit, an unchanged unit, a modified unit
  };
  const TRow rows[] = {
      {Form->aNew, "&New", "Create new Olva project file", "Ctrl+N", {true, true, true}},
      {Form->aLoadFromFile, "&Open", "Open Olva project file", "Ctrl+O", {true, true, true}},
      {Form->aSave,
       "&Save",
       "Update Olva project file with current changes",
       "Ctrl+S",
       {false, false, true}},
      {Form->aSaveToFile,
       "Save &As...",
       "Save Olva project to new Olva project file",
       "",
       {false, true, true}},
      {Form->aClose, "&Close", "Close current Olva project file", "Ctrl+W", {false, true, true}},
      {Form->aExit, "E&xit", "Exit OLVA", "", {true, true, true}},
      {Form->aCut,
       "Cut",
       "Move highlighted text to the Windows clipboard",
       "Ctrl+X",
       {false, false, false}},
      {Form->aCopy,
       "Copy",
       "Copy highlighted text to the Windows clipboard",
       "Ctrl+C",
       {false, false, false}},
      {Form->APaste,
       "Paste",
       "Copy text from the Windows clipboard to the currently slected position",
       "Ctrl+V",
       {false, false, false}},
      {Form->aCompile,
       "Transfer to Unit",
       "Compile and transfer Olva project to unit",
       "Ctrl+T",
       {false, true, true}},
      {Form->aSetDateTime,
       "Set &Date and Time",
       "Set the unit's current date and time",
       "",
       {true, true, true}},
      {Form->aDialRemoteZarnNetwork,
       "Dial Remote Zarn Network",
       "Connect to remote DORN via modem for Zarn reprogramming",
       "",
       {false, false, false}},
  };
  auto check = [&](int state) {
    for (const TRow& row : rows) {
      SCOPED_TRACE(row.Caption);
      EXPECT_EQ(row.Action->text().toStdString(), row.Caption);
      EXPECT_EQ(row.Action->statusTip().toStdString(), row.Hint);
      EXPECT_EQ(row.Action->shortcut().toString().toStdString(), row.Shortcut);
      EXPECT_EQ(Enabled(row.Action), row.Enabled[state]) << "state " << state;
    }
  };
  check(0);
  Run(Form->aNew);
  check(1);
  DataModule->GetUnitWorkSpace()->SetModified(true);
  check(2);
  // Hidden, it is never enabled, whatever its rule says.
  EXPECT_FALSE(Form->aDialRemoteZarnNetwork->isVisible());

  EXPECT_EQ(Form->windowTitle().toStdString(), "OLVA");
  EXPECT_GE(Form->minimumWidth(), 790);
  EXPECT_GE(Form->minimumHeight(), 570);
  // The hovered command's hint shows in the first panel of the status bar.
  Form->aCompile->showStatusText(Form.get());
  EXPECT_EQ(Form->StatusPanel1->text().toStdString(), "Compile and transfer Olva project to unit");
}

TEST_F(TMainFormTest, MenusAndToolBarListTheCommandsInOrder) {
  auto texts = [](QMenu* menu) {
    std::vector<std::string> items;
    for (QAction* action : menu->actions())
      items.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return items;
  };
  using TTexts = std::vector<std::string>;
  EXPECT_EQ(texts(Form->mnuFile),
            (TTexts{"&New", "&Open", "&Save", "Save &As...", "-", "&Close", "-", "E&xit"}));
  EXPECT_EQ(texts(Form->mnuEdit), (TTexts{"Cut", "Copy", "Paste"}));
  EXPECT_EQ(texts(Form->mnuTools),
            (TTexts{"Transfer to Unit", "Set &Date and Time", "-", "Dial Remote Zarn Network"}));
  EXPECT_EQ(texts(Form->mnuHelp), (TTexts{"Help &Contents", "-", "H&ints", "-", "&Tip Of The Day",
                                          "&Web", "-", "&About"}));
  std::vector<std::string> buttons;
  for (QToolButton* button : Form->pnlToolbar->findChildren<QToolButton*>())
    buttons.push_back(button->objectName().toStdString());
  EXPECT_EQ(buttons, (TTexts{"btnNew", "btnOpen", "btnSave", "btnCut", "btnCopy", "btnPaste",
                             "btnTransferTounit"}));
  EXPECT_EQ(Form->btnTransferTounit->defaultAction(), Form->aCompile);
}

TEST_F(TMainFormTest, StartsOnTheStartPageWithOnlyTheCommandsThatNeedNoProject) {
  EXPECT_EQ(Form->windowTitle().toStdString(), "OLVA");
  EXPECT_EQ(PageClass(), "TStartUpForm");
  EXPECT_EQ(Form->GetTreeForm()->HeaderPanel->Caption().toStdString(), "Olva");
  for (QAction* action : {Form->aSave, Form->aSaveToFile, Form->aClose, Form->aCompile})
    EXPECT_FALSE(Enabled(action)) << action->objectName().toStdString();
  for (QAction* action : {Form->aNew, Form->aLoadFromFile, Form->aExit, Form->aSetDateTime})
    EXPECT_TRUE(Enabled(action)) << action->objectName().toStdString();
  EXPECT_FALSE(Form->aDialRemoteZarnNetwork->isVisible());
}

TEST_F(TMainFormTest, NewOpensTheTemplateAsAnUntitledProjectWithItsTree) {
  Run(Form->aNew);
  ASSERT_NE(Form->GetFirmwareUnit(), nullptr);
  EXPECT_EQ(DataModule->GetFileName(), UntitledProjectName);
  EXPECT_EQ(Form->GetProjectTitle(), "Untitled");
  ASSERT_NE(Form->GetRootNode(), nullptr);
  EXPECT_EQ(Form->GetRootNode()->text(0).toStdString(), "Untitled");
  EXPECT_EQ(Form->GetTreeForm()->HeaderPanel->Caption().toStdString(), "Untitled");
  EXPECT_FALSE(Form->IsModified());
  EXPECT_FALSE(Enabled(Form->aSave));
  EXPECT_TRUE(Enabled(Form->aClose));
  EXPECT_TRUE(Enabled(Form->aCompile));
  EXPECT_TRUE(Shown.empty());
}

TEST_F(TMainFormTest, SavingAnUntitledProjectAsksForAName) {
  Run(Form->aNew);
  DataModule->GetUnitWorkSpace()->SetModified(true);
  EXPECT_TRUE(Enabled(Form->aSave));

  // Cancelled: nothing written, the changes kept.
  Run(Form->aSave);
  ASSERT_EQ(FileRequests.size(), 1u);
  EXPECT_TRUE(FileRequests[0].Save);
  EXPECT_EQ(FileRequests[0].Title, "Save Firmware Configuration");
  EXPECT_EQ(FileRequests[0].Filter, "Olva Project File (*.OLV)|*.OLV");
  EXPECT_EQ(FileRequests[0].FileName, UntitledProjectName);
  EXPECT_TRUE(Form->IsModified());

  const std::string path = PathOf("Home.olv");
  ChosenFiles.push_back(path);
  Run(Form->aSave);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_FALSE(Form->IsModified());
  EXPECT_EQ(DataModule->GetFileName(), path);
  EXPECT_EQ(Form->GetRootNode()->text(0).toStdString(), "Home");
  EXPECT_EQ(Form->GetTreeForm()->HeaderPanel->Caption().toStdString(), "Home");
  ASSERT_FALSE(Form->WupFileList->Files().empty());
  EXPECT_EQ(Form->WupFileList->Files().front(), path);

  // Saved once, the name is kept.
  DataModule->GetUnitWorkSpace()->SetModified(true);
  Run(Form->aSave);
  EXPECT_EQ(FileRequests.size(), 2u);
  EXPECT_FALSE(Form->IsModified());
}

TEST_F(TMainFormTest, CloseAsksAboutUnsavedChanges) {
  struct TCase {
    std::string Answer;
    std::string ChosenName;  // for the save dialog; empty: cancelled
    bool Closed;
    bool Saved;
  };
  const TCase cases[] = {
      {"No", "", true, false},
      {"Yes", "Saved.olv", true, true},
      {"Yes", "", false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Answer + " " + c.ChosenName);
    Shown.clear();
    Run(Form->aNew);
    DataModule->GetUnitWorkSpace()->SetModified(true);
    Answers.push_back(c.Answer);
    if (!c.ChosenName.empty()) ChosenFiles.push_back(PathOf(c.ChosenName));
    Run(Form->aClose);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0], SaveChangesQuestion);
    EXPECT_EQ(Form->GetFirmwareUnit() == nullptr, c.Closed);
    EXPECT_EQ(PageClass() == "TStartUpForm", c.Closed);
    EXPECT_EQ(Form->IsModified(), !c.Closed);
    EXPECT_EQ(std::filesystem::exists(PathOf("Saved.olv")), c.Saved);
    if (c.Closed) {
      EXPECT_FALSE(Enabled(Form->aClose));
    }
    std::filesystem::remove(PathOf("Saved.olv"));
    FileRequests.clear();
  }
}

TEST_F(TMainFormTest, OpenAsksAboutUnsavedChangesFirst) {
  const std::string saved = SavedProject("Site.olv");
  Form->CloseProject();
  Run(Form->aNew);
  DataModule->GetUnitWorkSpace()->SetModified(true);

  // Yes, and the save dialog cancelled: the project stays and no open dialog shows.
  Answers.push_back("Yes");
  FileRequests.clear();
  Run(Form->aLoadFromFile);
  ASSERT_EQ(FileRequests.size(), 1u);
  EXPECT_TRUE(FileRequests[0].Save);
  EXPECT_EQ(Form->GetProjectTitle(), "Untitled");
  EXPECT_TRUE(Form->IsModified());

  // No: the open dialog, and the chosen file opens.
  Answers.push_back("No");
  ChosenFiles.push_back(saved);
  FileRequests.clear();
  Run(Form->aLoadFromFile);
  ASSERT_EQ(FileRequests.size(), 1u);
  EXPECT_FALSE(FileRequests[0].Save);
  EXPECT_EQ(FileRequests[0].Filter,
            "Olva Project File (*.OLV)|*.OLV|Old Format Project File (*.FCF)|*.FCF|All Files|*.*");
  EXPECT_EQ(Form->GetProjectTitle(), "Site");
  EXPECT_EQ(DataModule->GetFileName(), saved);
  EXPECT_FALSE(Form->IsModified());
  EXPECT_EQ(Shown, (std::vector<std::string>{SaveChangesQuestion, SaveChangesQuestion}));
}

TEST_F(TMainFormTest, AFileThatCannotBeOpenedClosesTheProject) {
  Run(Form->aNew);
  const std::string path = Write("Broken.olv", "this is no project");
  EXPECT_THROW(Form->OpenProject(path), EInvalidOlvaProjectFileException);
  EXPECT_EQ(Form->GetFirmwareUnit(), nullptr);
  EXPECT_EQ(PageClass(), "TStartUpForm");
  EXPECT_FALSE(Form->IsModified());
  EXPECT_TRUE(DataModule->GetFileName().empty());
}

TEST_F(TMainFormTest, ABusProjectToUpgradeIsReportedAndTheProjectClosed) {
  Form.reset();
  DataModule.reset();
  DataModule = MakeOwned<TdmResources>(std::make_unique<TUpgradeTagDataBase>());
  Form = std::make_unique<TMainForm>(DataModule.get());
  const std::string path = Write(
      "Old.olv", StudioText(WorkSpaceText("TAGDB", "1.0", "OLD", "") +
                            WorkSpaceText("DORN", "3.0", "", "<FirmwareUnit></FirmwareUnit>")));
  EXPECT_FALSE(Form->OpenProject(path));
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find("called \"OLD\" that was created with an old version"), std::string::npos)
      << Shown[0];
  EXPECT_EQ(Form->GetFirmwareUnit(), nullptr);
  EXPECT_EQ(PageClass(), "TStartUpForm");
}

TEST_F(TMainFormTest, ClosingTheWindowAsksAboutUnsavedChanges) {
  Form->show();
  Run(Form->aNew);
  DataModule->GetUnitWorkSpace()->SetModified(true);

  // Yes with the save dialog cancelled keeps the window open.
  Answers.push_back("Yes");
  EXPECT_FALSE(Form->close());
  EXPECT_TRUE(Form->isVisible());
  EXPECT_NE(Form->GetFirmwareUnit(), nullptr);

  Answers.push_back("No");
  Form->resize(700, 500);
  // The bounds kept are those of the window's frame.
  const QSize frame = Form->frameGeometry().size();
  ASSERT_GT(frame.width(), 700);
  EXPECT_TRUE(Form->close());
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(Form->GetFirmwareUnit(), nullptr);
  EXPECT_EQ(Shown.size(), 2u);
  TPersistentFormSize stored;
  stored.RegistryKey = Form->WupApplicationInfo.GetRegistryKey();
  stored.ReadValues();
  EXPECT_EQ(stored.Width, frame.width());
  EXPECT_EQ(stored.Height, frame.height());
}

// Escape and the close box on the save question back out of what asked it: the window stays,
// the project with its changes stays open, nothing is saved and no other project opens.
TEST_F(TMainFormTest, EscapeOrTheCloseBoxOnTheSaveQuestionKeepsTheChangedProjectOpen) {
  const std::string other = SavedProject("Other.olv");
  struct TRoad {
    const char* Name;
    std::function<void()> Ask;
  };
  const TRoad roads[] = {
      {"the window closed", [this] { EXPECT_FALSE(Form->close()); }},
      {"New", [this] { Run(Form->aNew); }},
      {"Open", [this] { Run(Form->aLoadFromFile); }},
      {"a recent file", [this, &other] { Form->OpenRecentProject(other); }},
  };
  for (const TRoad& road : roads)
    for (const TBackOut& way : BackOutWays()) {
      SCOPED_TRACE(std::string(road.Name) + ", " + way.Name);
      Form->show();
      Run(Form->aNew);
      DataModule->GetUnitWorkSpace()->SetModified(true);
      TdornFirmwareUnit* unit = Form->GetFirmwareUnit();
      Shown.clear();
      FileRequests.clear();
      Drive = [this, &way](QDialog& box) {
        Shown.push_back(DialogText(box));
        way.Press(box);
        return true;
      };
      road.Ask();
      Drive = nullptr;
      EXPECT_EQ(Shown, std::vector<std::string>{SaveChangesQuestion});
      EXPECT_TRUE(Form->isVisible());
      EXPECT_EQ(Form->GetFirmwareUnit(), unit);
      EXPECT_EQ(Form->GetProjectTitle(), "Untitled");
      EXPECT_TRUE(Form->IsModified());
      EXPECT_TRUE(FileRequests.empty());
    }
  DataModule->GetUnitWorkSpace()->SetModified(false);
}

TEST_F(TMainFormTest, TransferOffersToSaveRunsTheWizardOnYesOrNoAndNotOnEscape) {
  std::vector<TdornFirmwareUnit*> transferred;
  TMainFormCommands commands;
  commands.ShowTransferWizard = [&](TdornFirmwareUnit* unit) { transferred.push_back(unit); };
  SetMainFormCommands(commands);
  SavedProject("Site.olv");
  DataModule->GetUnitWorkSpace()->SetModified(true);

  Answers.push_back("Yes");
  Run(Form->aCompile);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find("Would you like to save these changes before transferring the project?"),
            std::string::npos)
      << Shown[0];
  EXPECT_FALSE(Form->IsModified());
  EXPECT_EQ(transferred, std::vector<TdornFirmwareUnit*>{Form->GetFirmwareUnit()});

  DataModule->GetUnitWorkSpace()->SetModified(true);
  Answers.push_back("No");
  Run(Form->aCompile);
  EXPECT_TRUE(Form->IsModified());
  EXPECT_EQ(transferred.size(), 2u);

  // Escape and the close box back out: no transfer starts, nothing is saved.
  for (const TBackOut& way : BackOutWays()) {
    SCOPED_TRACE(way.Name);
    Drive = [&way](QDialog& box) {
      way.Press(box);
      return true;
    };
    Run(Form->aCompile);
    Drive = nullptr;
    EXPECT_TRUE(Form->IsModified());
    EXPECT_EQ(transferred.size(), 2u);
  }
  DataModule->GetUnitWorkSpace()->SetModified(false);
}

TEST_F(TMainFormTest, RecentFilesOfTheStartPageOpenWhenClicked) {
  const std::string saved = SavedProject("Home.olv");
  Form->CloseProject();
  auto* page = dynamic_cast<TStartUpForm*>(Form->GetTreeForm()->GetPage());
  ASSERT_NE(page, nullptr);
  const std::string html = page->HTMLViewer->toHtml().toStdString();
  EXPECT_NE(html.find("Home"), std::string::npos);
  EXPECT_NE(html.find("(" + saved + ")"), std::string::npos);

  page->HTMLViewerHotSpotClick("action:OpenProject=" + saved);
  EXPECT_EQ(Form->GetFirmwareUnit(), nullptr);  // a moment later
  page->ActionTriggerTimer();
  // Not in the middle of work that waits on the gateway meanwhile: after it.
  plat::ProcessMessagesWhileWaiting();
  EXPECT_EQ(Form->GetFirmwareUnit(), nullptr);
  Pump();
  EXPECT_EQ(Form->GetProjectTitle(), "Home");
  EXPECT_EQ(DataModule->GetFileName(), saved);

  // Lower case works as well; the open dialog here is cancelled.
  Form->CloseProject();
  page = dynamic_cast<TStartUpForm*>(Form->GetTreeForm()->GetPage());
  ASSERT_NE(page, nullptr);
  FileRequests.clear();
  page->HTMLViewerHotSpotClick("action:openproject");
  page->ActionTriggerTimer();
  Pump();
  ASSERT_EQ(FileRequests.size(), 1u);
  EXPECT_FALSE(FileRequests[0].Save);
}

TEST_F(TMainFormTest, CutOnAGridCopiesAndLeavesTheCells) {
  Form->show();
  auto* grid = new TAdvStringGrid(Form->HostPanel);
  grid->SetColCount(2);
  grid->SetRowCount(3);
  grid->SetCell(0, 1, "Hall");
  grid->SetCell(1, 1, "7");
  grid->show();
  grid->setFocus();
  QApplication::setActiveWindow(Form.get());
  grid->setFocus();
  Pump();
  ASSERT_EQ(QApplication::focusWidget(), grid);
  grid->SelectRows(1, 1);
  EXPECT_TRUE(Enabled(Form->aCut));
  EXPECT_FALSE(Enabled(Form->APaste));
  QApplication::clipboard()->clear();
  Run(Form->aCut);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Hall\t7\r\n");
  EXPECT_EQ(grid->GetCell(0, 1), "Hall");
}

TEST_F(TMainFormTest, PasteGoesOnlyIntoAWritableEdit) {
  Form->show();
  QApplication::setActiveWindow(Form.get());
  auto* edit = new QLineEdit(Form->HostPanel);
  edit->show();
  edit->setFocus();
  QApplication::clipboard()->setText("Hall");
  EXPECT_TRUE(Enabled(Form->APaste));
  Run(Form->APaste);
  EXPECT_EQ(edit->text().toStdString(), "Hall");
  edit->setReadOnly(true);
  EXPECT_FALSE(Enabled(Form->APaste));
  edit->selectAll();
  EXPECT_TRUE(Enabled(Form->aCopy));
}

TEST_F(TMainFormTest, AProjectOfTheCommandLineThatCannotBeOpenedLeavesTheStartPage) {
  Form.reset();
  TCommandLine commandLine({"/loadProject=" + PathOf("Missing.olv")});
  Form = std::make_unique<TMainForm>(DataModule.get());
  EXPECT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Form->GetFirmwareUnit(), nullptr);
  EXPECT_EQ(PageClass(), "TStartUpForm");
  EXPECT_TRUE(Enabled(Form->aLoadFromFile));
}

TEST_F(TMainFormTest, ProjectsAreSavedInTheProjectsFolderMadeWhenMissing) {
  const std::string projects = Dir + "/Projects";
  std::filesystem::remove_all(projects);
  Form.reset();
  Form = std::make_unique<TMainForm>(DataModule.get());
  EXPECT_TRUE(std::filesystem::is_directory(projects));
  Run(Form->aNew);
  Run(Form->aSaveToFile);
  ASSERT_EQ(FileRequests.size(), 1u);
  EXPECT_EQ(FileRequests[0].InitialDir, projects);
  EXPECT_EQ(FileRequests[0].DefaultExt, "olv");
}

// Looking at the Audio page changes nothing, and the project's word library survives a save
// in an installation that lacks its file: the installer is told instead.
TEST_F(TMainFormTest, TheChosenWordLibraryIsKeptAndToldWhenItsFileIsMissing) {
  struct TCase {
    bool Installed;
    std::vector<std::string> Told;
  };
  const TCase cases[] = {
      {true, {}},
      {false, {std::string(MissingWordLibraryText) + "English Male.vlf"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Installed);
    const std::string library = PathOf("English Male.vlf");
    if (c.Installed) Write("English Male.vlf", "");
    const std::string path = SavedProject("Site.olv");
    Form->CloseProject();
    if (!c.Installed) std::filesystem::remove(library);
    Shown.clear();
    ASSERT_TRUE(Form->OpenProject(path));
    EXPECT_EQ(Shown, c.Told);
    ASSERT_NE(ShowNode<TAudioEditForm>("Audio"), nullptr);
    EXPECT_FALSE(Form->IsModified());
    EXPECT_EQ(
        Form->GetTreeForm()->GetPage()->findChild<QComboBox*>("LibraryComboBox")->currentText(),
        "English Male");
    Form->SaveProject();
    const std::string saved = ReadFile(path);
    EXPECT_NE(saved.find("<ID>English Male.vlf</ID>"), std::string::npos);
    EXPECT_EQ(saved.find("<AudioLibrary></AudioLibrary>"), std::string::npos);
    Form->CloseProject();
  }
}

// At the window's design size every page can be worked: no control is squeezed or cut off by
// the box it sits in (a page larger than the body scrolls), and a grid's columns take the
// page's width, each but the stretched last one as wide as its caption and cells until the
// installer sizes them.
TEST_F(TMainFormTest, EveryPageIsWholeAtTheDesignSize) {
  Run(Form->aNew);
  Form->resize(790, 570);
  Form->show();
  Pump();
  TfrmTreeForm* tree = Form->GetTreeForm();
  std::vector<QTreeWidgetItem*> nodes;
  for (QTreeWidgetItemIterator it(tree->NavigateTree); *it; ++it) nodes.push_back(*it);
  ASSERT_GT(nodes.size(), 30u);
  for (QTreeWidgetItem* node : nodes) {
    // Each page as at its first showing, before the installer sized any column (a page
    // keeps its widths when it goes).
    tree->NavigateTree->setCurrentItem(nodes[0]);
    plat::TKeyStore::Hive(plat::THive::User).DeleteKey(GridLayoutKey);
    tree->NavigateTree->setCurrentItem(node);
    Pump();
    TOlvaPage* page = tree->GetPage();
    ASSERT_NE(page, nullptr) << node->text(0).toStdString();
    SCOPED_TRACE(page->PageClassName());
    for (QWidget* control : page->findChildren<QWidget*>()) {
      const bool input = qobject_cast<QAbstractButton*>(control) ||
                         qobject_cast<QComboBox*>(control) || qobject_cast<QLineEdit*>(control) ||
                         qobject_cast<QPlainTextEdit*>(control);
      // A combo box's own edit field is sized by the combo box.
      if (!input || !control->isVisible() || qobject_cast<QComboBox*>(control->parentWidget()))
        continue;
      const std::string name =
          control->objectName().toStdString() + " " + control->metaObject()->className();
      EXPECT_GE(control->height(),
                std::min(control->minimumSizeHint().height(), control->maximumHeight()))
          << name;
      EXPECT_TRUE(control->parentWidget()->rect().contains(control->geometry())) << name;
    }
    for (TAdvStringGrid* grid : page->findChildren<TAdvStringGrid*>()) {
      const int last = grid->columnCount() - 1;
      if (!grid->isVisible() || last < 0) continue;
      QHeaderView* header = grid->horizontalHeader();
      EXPECT_GE(header->sectionViewportPosition(last) + grid->columnWidth(last),
                grid->viewport()->width());
      // Every heading of a column that begins in sight begins in sight too, however wide its
      // column (the others are reached by scrolling, as their cells are).
      const QFontMetrics headingMetrics(header->font());
      const int shown = header->viewport()->width();
      for (int col = 0; col <= last; ++col) {
        const int start = header->sectionViewportPosition(col);
        if (start >= shown) continue;
        const QString caption = grid->model()->headerData(col, Qt::Horizontal).toString();
        const QVariant own = grid->model()->headerData(col, Qt::Horizontal, Qt::TextAlignmentRole);
        const Qt::Alignment alignment =
            own.isValid() ? Qt::Alignment(own.toInt()) : header->defaultAlignment();
        const int free = header->sectionSize(col) - headingMetrics.horizontalAdvance(caption);
        const int left = start + (alignment & Qt::AlignHCenter ? free / 2
                                  : alignment & Qt::AlignRight ? free
                                                               : 0);
        EXPECT_GE(left, 0) << caption.toStdString();
        EXPECT_LE(left + headingMetrics.horizontalAdvance(caption.left(1)), shown)
            << caption.toStdString();
      }
      const QFontMetrics metrics(grid->font());
      for (int row = 0; row < grid->rowCount(); ++row)
        for (int col = 0; col < last; ++col)
          if (const QTableWidgetItem* cell = grid->item(row, col)) {
            EXPECT_LE(metrics.horizontalAdvance(cell->text()), grid->columnWidth(col))
                << cell->text().toStdString();
          }
    }
  }
}

namespace {

// No caption or cell of the grid is cut short: its column is as wide as the header or the
// cell's delegate asks.
void ExpectEveryCellReadsWhole(TAdvStringGrid* grid) {
  for (int col = 0; col < grid->columnCount(); ++col)
    EXPECT_GE(grid->columnWidth(col), grid->horizontalHeader()->sectionSizeHint(col))
        << grid->horizontalHeaderItem(col)->text().toStdString();
  QStyleOptionViewItem option;
  option.initFrom(grid);
  option.font = grid->font();
  for (int row = 0; row < grid->rowCount(); ++row)
    for (int col = 0; col < grid->columnCount(); ++col) {
      const QModelIndex cell = grid->model()->index(row, col);
      EXPECT_GE(grid->columnWidth(col), grid->itemDelegate()->sizeHint(option, cell).width())
          << cell.data().toString().toStdString();
    }
}

// Each line the memo shows, as laid out at its width.
std::vector<QString> ShownLines(QPlainTextEdit* memo) {
  std::vector<QString> lines;
  QTextDocument* document = memo->document();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    document->documentLayout()->blockBoundingRect(block);
    for (int i = 0; i < block.layout()->lineCount(); ++i) {
      const QTextLine line = block.layout()->lineAt(i);
      lines.push_back(block.text().mid(line.textStart(), line.textLength()));
      if (line.textStart() > 0) {
        EXPECT_TRUE(block.text().at(line.textStart() - 1).isSpace())
            << "cut inside a word: " << block.text().toStdString();
      }
    }
  }
  return lines;
}

}  // namespace

// Grid widths are kept from one showing of a page to the next, so the first showing decides
// whether names typed later fit.
TEST_F(TMainFormTest, AUsersNameOfOrdinaryLengthReadsWholeAtTheDesignSize) {
  NewAtTheDesignSize();
  auto* page = ShowNode<TUserEditorForm>("Users");
  ASSERT_NE(page, nullptr);
  page->btnAdd->click();
  // Typed as the installer types, each edit left after.
  for (auto [edit, text] :
       {std::pair{page->NameEdit, "Annabelle Smith"}, std::pair{page->IDEdit, "12345678"}}) {
    QTest::keyClicks(edit, text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
  }
  Pump();
  for (const char* showing : {"first", "again"}) {
    SCOPED_TRACE(showing);
    TAdvStringGrid* grid = page->UserGrid;
    ASSERT_EQ(grid->GetCell(0, grid->GetRowCount() - 1), "Annabelle Smith");
    ExpectEveryCellReadsWhole(grid);
    ASSERT_NE(ShowNode<TDeviceEditorForm>("Lighting Devices"), nullptr);
    page = ShowNode<TUserEditorForm>("Users");
    ASSERT_NE(page, nullptr);
  }
}

// At the design size the phrases of the selected device read word by word and whole: no
// line breaks inside a word, and the memo shows every line of a new device's notification.
TEST_F(TMainFormTest, TheDevicePhrasesReadWordByWordAtTheDesignSize) {
  NewAtTheDesignSize();
  auto* page = ShowNode<TDeviceEditorForm>("Lighting Devices");
  ASSERT_NE(page, nullptr);
  page->btnAdd->click();
  Pump();
  ExpectEveryCellReadsWhole(page->DeviceGrid);
  QPlainTextEdit* message = page->MessageBox->Memo;
  ASSERT_TRUE(message->toPlainText().startsWith("<Device Description>"));
  const std::vector<QString> lines = ShownLines(message);
  EXPECT_LE(static_cast<int>(lines.size()) * message->fontMetrics().lineSpacing(),
            message->viewport()->height());
  // A phrase as long as the memo holds breaks between its words in either memo.
  for (TPhraseBox* box : {page->DescriptionBox, page->MessageBox}) {
    box->Memo->setPlainText("The kitchen downlights above the breakfast bar are switched on");
    EXPECT_GE(ShownLines(box->Memo).size(), 2u);
  }
}

TEST_F(TMainFormTest, TheNextStartRestoresTreeWidthBoundsAndRecentFiles) {
  // The tree takes its width from the preference when it is made, and gives it back.
  OlvaPreferences().ProjectTreeWidth->Value = 200;
  const std::string saved = SavedProject("Home.olv");
  Form->show();
  // Smaller than the test's screen of 800 by 800, frame and all.
  Form->resize(792, 610);
  ASSERT_TRUE(Form->close());
  // The next session ends maximised: its normal bounds stay those of the last.
  Form.reset();
  Form = std::make_unique<TMainForm>(DataModule.get());
  Form->show();
  Form->showMaximized();
  ASSERT_TRUE(Form->close());

  // What the closing window wrote is what the next start reads.
  OlvaPreferences().ProjectTreeWidth->Value = 190;
  Form.reset();
  Form = std::make_unique<TMainForm>(DataModule.get());
  EXPECT_EQ(OlvaPreferences().ProjectTreeWidth->Value, 200);
  EXPECT_EQ(Form->WupFileList->Files(), std::vector<std::string>{saved});
  Form->show();
  EXPECT_TRUE(Form->windowState() & Qt::WindowMaximized);
  Form->showNormal();
  EXPECT_EQ(Form->size(), QSize(792, 610));
}

// A key store that cannot be written (a full disk, a folder of another user) costs the
// settings, never the program: every page left, the window closed and freed, and the
// installer is told once, in words, once the page or window has gone.
TEST_F(TMainFormTest, AKeyStoreThatCannotBeWrittenIsToldOnceAsPagesAndTheWindowGo) {
  Run(Form->aNew);
  Form->show();
  Pump();
  TUnwritableSettings keys;
  TfrmTreeForm* tree = Form->GetTreeForm();
  std::vector<QTreeWidgetItem*> nodes;
  for (QTreeWidgetItemIterator it(tree->NavigateTree); *it; ++it) nodes.push_back(*it);
  bool gridLeft = false;
  for (QTreeWidgetItem* node : nodes) {
    tree->NavigateTree->setCurrentItem(node);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Pump();
    ASSERT_NE(tree->GetPage(), nullptr) << node->text(0).toStdString();
    // The first grid page left is told at once, when the message loop comes round.
    if (gridLeft) {
      EXPECT_EQ(Shown.size(), 1u) << node->text(0).toStdString();
    }
    gridLeft = gridLeft || !tree->GetPage()->findChildren<TAdvStringGrid*>().isEmpty();
  }
  ASSERT_TRUE(gridLeft);
  DataModule->GetUnitWorkSpace()->SetModified(false);
  EXPECT_TRUE(Form->close());
  Form.reset();
  TellUnsavedSettings();
  ASSERT_EQ(Shown.size(), 1u) << ::testing::PrintToString(Shown);
  EXPECT_EQ(Shown[0].rfind("The settings could not be saved: ", 0), 0u) << Shown[0];
}

TEST_F(TMainFormTest, RecentLinksOpenFilesWithAnyNameAndAskOnlyAboutUnsavedChanges) {
  const std::string saved = SavedProject("a#b & \"c\" <d> 50%.olv");
  Form->CloseProject();
  auto click = [this, &saved] {
    auto* page = dynamic_cast<TStartUpForm*>(Form->GetTreeForm()->GetPage());
    ASSERT_NE(page, nullptr);
    // The link as the page holds it, clicked as the viewer reports it.
    const QString html = page->HTMLViewer->toHtml();
    const QString marker = "action:OpenProject=";
    const qsizetype at = html.indexOf(marker);
    ASSERT_GE(at, 0);
    const QString href = html.mid(at, html.indexOf('"', at) - at);
    EXPECT_NE(html.indexOf("a#b &amp; &quot;c&quot; &lt;d&gt; 50%"), -1);
    emit page->HTMLViewer->anchorClicked(QUrl(href));
    page->ActionTriggerTimer();
    Pump();
  };
  click();
  EXPECT_EQ(DataModule->GetFileName(), saved);
  EXPECT_TRUE(Shown.empty());

  // From an unchanged project to the start page and back: no question either.
  Form->CloseProject();
  click();
  EXPECT_TRUE(Shown.empty());
  DataModule->GetUnitWorkSpace()->SetModified(true);
  Form->ShowStartPage();
  Answers.push_back("No");
  click();
  EXPECT_EQ(Shown, std::vector<std::string>{SaveChangesQuestion});
  EXPECT_FALSE(Form->IsModified());
}
