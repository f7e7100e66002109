/*
 * Runs the browser program from its settings to its exit code. The main block loads the
 * preferences, creates the workspace, connects to the gateway, reads the unit catalogue and the
 * project list, then opens a project and shows the main window as one program step before it
 * enters the message loop. Cleanup hangs on scope: the window and the timers go before the
 * connection is closed, the workspace goes after it, and the settings are saved last. The project
 * is found by name, and a missing or unknown name leads to the selection dialog.
 */
#include "installation/gui/TobrinStartup.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMessageBox>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "installation/gui/Kel_TddPhysicalUnitsDisplay.h"
#include "installation/gui/TfrmTobrinMain.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnTimer.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "kel_common/CmdParam.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Files.h"
#include "kel_common/Kel_Preferences.h"
#include "kel_common/Kel_ScopeEnd.h"
#include "kel_common/Kel_UnhandledExceptionManager.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/ReportingApplication.h"
#include "keshgui/TimerPump.h"
#include "keshxml/Kel_ObjectXML.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "shell/Kel_Screen.h"
#include "shell/Kel_TApplicationManager.h"

namespace {
// Empty unless SetTobrinMessageLoop was called; the main block then runs Qt's own loop.
std::function<int()> MessageLoop;

// The application manager starts with the hourglass, and nothing ends a wait before the
// installer is asked something or the window waits for him; the cursor says it is his turn.
void ShowInstallersTurn() { SetScreenCursor(crDefault); }
}  // namespace

// Must be called before TobrinMainBlock reaches its loop, since the function is looked up there
// once. The number the loop returns becomes the program's exit code.
void SetTobrinMessageLoop(std::function<int()> loop) { MessageLoop = std::move(loop); }

std::string TobrinUnableToConnectText(const std::string& host) {
  return "Unable to connect to Qaldo located at \"" + host + "\", application will exit.";
}

std::string TobrinProjectNotFoundText(const std::string& name, const std::string& host) {
  return "Project \"" + name + "\" was not found on Qaldo located at \"" + host + "\".";
}

// Also answers false when the workspace's installation is not a TZarnInstallation, as there is
// then no catalogue to fill. The file is checked for before loading, so a missing one is an
// ordinary answer and not an exception.
bool LoadUnitCatalogFile(TQaldoWorkSpace* workSpace) {
  auto* installation = dynamic_cast<TZarnInstallation*>(workSpace->Installation);
  const std::string fileName = FindFileInFolder(GetProgramFolder(), "UnitCatalog.xml");
  if (!installation || !std::filesystem::exists(fileName)) return false;
  installation->GetUnitCatalog()->LoadXML(fileName, xsmFileName);
  return true;
}

// The dialog lives on the stack and is the parent of the list and the buttons, so Qt deletes them
// with it when the function returns.
std::string ChooseProject(const std::vector<std::string>& names) {
  QDialog dialog;
  dialog.setObjectName("dlgSelectProject");
  dialog.setWindowTitle("Select Project");
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  list->setObjectName("lstProjects");
  for (const std::string& name : names) list->addItem(QString::fromStdString(name));
  // With the first project selected beforehand, OK works without a click. An empty list has no row
  // to select.
  if (list->count() > 0) list->setCurrentRow(0);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // A double click counts as OK on the clicked project.
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  layout->addWidget(buttons);
  // Two ways lead to the empty answer: the dialog was cancelled, or it was accepted with nothing
  // selected, as happens when there are no projects.
  if (ExecModal(dialog) != QDialog::Accepted || !list->currentItem()) return {};
  return list->currentItem()->text().toStdString();
}

TProject* OpenBrowserProject(TQaldoWorkSpace* workSpace, const std::string& name) {
  auto* installation = dynamic_cast<TZarnInstallation*>(workSpace->Installation);
  if (!installation) return nullptr;
  TProjectManager* projects = installation->Projects;
  std::string chosen = name;
  // The cursor changes only when a question follows. A name that is found keeps the hourglass
  // through the loading below.
  if (chosen.empty() || !projects->FindByName(chosen)) ShowInstallersTurn();
  // A name given but not found is reported and then cleared, which leads into the selection below.
  // With "/project=Mill" and no project Mill, the installer sees the warning first and the list of
  // projects next.
  if (!chosen.empty() && !projects->FindByName(chosen)) {
    QMessageBox box(QMessageBox::Warning, "Select Project",
                    QString::fromStdString(TobrinProjectNotFoundText(
                        chosen, workSpace->Communicator ? workSpace->Communicator->Host : "")),
                    QMessageBox::Ok);
    ExecModal(box);
    chosen.clear();
  }
  // Reached both without a name and after an unknown one. The choice is asked for once; cancelling
  // it leaves the name empty and the result nullptr.
  if (chosen.empty()) {
    std::vector<std::string> names;
    for (int i = 0; i < projects->GetCount(); ++i)
      names.push_back(projects->ProjectAt(i)->GetTagName());
    chosen = ChooseProject(names);
  }
  TProject* project = chosen.empty() ? nullptr : projects->FindByName(chosen);
  if (!project) return nullptr;
  // A network, application, group or level the database holds beyond the bus is left out and
  // told; the rest of the project opens.
  TellRefusals([project] { project->LoadWith({"Networks"}); });
  // Has to follow the project's own load, which brings in the networks this loop counts.
  for (int i = 0; i < project->Networks->GetCount(); ++i)
    project->Networks->NetworkAt(i)->LoadWith({"LoadStatus"});
  return project;
}

// The show function is called even when no project was opened, with nullptr, so it must accept
// that. The returned project is the one show was given.
TProject* StartBrowsing(TQaldoWorkSpace* workSpace, const std::string& name,
                        const std::function<void(TProject*)>& show) {
  TProject* project = nullptr;
  RunAsProgramStep([&] {
    project = OpenBrowserProject(workSpace, name);
    show(project);
  });
  return project;
}

namespace {

// Returns 1 without a connection, otherwise what the message loop returned.
int RunTobrinProgram() {
  if (TUnhandledExceptionManager* reporter = UnhandledExceptionManager()) {
    reporter->RegistryKey = TobrinRegistryKey;
    reporter->ApplicationName = TobrinApplicationId;
  }
  RegisterUnexpectedFailureError();
  QApplication::setApplicationName(TobrinTitle);
  TPreferenceManager* preferences = PreferenceManager();
  // Loaded before the connection is tried, so the preferences are in place for all that follows.
  // Without a preference manager both loading and saving are left out.
  if (preferences) {
    preferences->ApplicationKey = std::string(TobrinRegistryKey) + "\\Preferences";
    preferences->LoadFromRegistry();
  }
  // The settings are kept however the program ends, a refused gateway included.
  TScopeEnd saveSettings([preferences] {
    if (preferences) SaveSettings([preferences] { preferences->SaveToRegistry(); });
  });
  std::string host = GetCommandLineParamValue("/qaldo");
  if (host.empty()) host = "localhost";

  TOwned<TQaldoWorkSpace> workSpace(New<TQaldoWorkSpace>());
  if (UnitTypeFactory()) UnitTypeFactory()->WorkSpace = workSpace.get();
  // Declared after the workspace and so run before it is destroyed, which keeps the factory from
  // holding a pointer to a freed workspace. The comparison leaves alone a workspace someone else
  // has set meanwhile.
  TScopeEnd forgetWorkSpace([&workSpace] {
    if (UnitTypeFactory() && UnitTypeFactory()->WorkSpace == workSpace.get())
      UnitTypeFactory()->WorkSpace = nullptr;
  });
  TQaldoCommunicator* communicator = workSpace->Communicator;
  communicator->SetHost(host);
  // A gateway on another port than its own (a simulator beside a real server).
  if (const char* port = std::getenv("QALDO_PORT"); port && std::atoi(port) > 0)
    communicator->Port = std::atoi(port);
  int exitCode = 0;
  if (communicator->TryConnectOrStartServer()) {
    // The answer is not looked at: without a catalogue file the program goes on.
    LoadUnitCatalogFile(workSpace.get());
    dynamic_cast<TZarnInstallation*>(workSpace->Installation)->LoadProjects();
    {
      // Both are optional so that they can be created inside the program step yet outlive it. The
      // form is declared second and is therefore destroyed first, and this block ends before the
      // connection is closed.
      std::optional<TTimerPump> timers;
      std::optional<TfrmTobrinMain> form;
      StartBrowsing(workSpace.get(), GetCommandLineParamValue("/project"), [&](TProject* project) {
        // The bus model's timers (a group's target level reaches the bus on one)
        // tick inside the message loop.
        timers.emplace(ZarnTimerWait, [] { CheckZarnTimers(); });
        // The window is shown before it is given the project, and without a project it simply
        // stays open with none.
        form.emplace();
        form->WatchGateway(communicator);
        form->show();
        if (project) form->ShowProject(project);
      });
      ShowInstallersTurn();
      exitCode = MessageLoop ? MessageLoop() : QApplication::exec();
    }
    // Nothing after this program takes back what its lost connection left undone.
    EndHeldRepairs(communicator);
    communicator->Disconnect();
  } else {
    ShowInstallersTurn();
    QMessageBox box(QMessageBox::Critical, "Error",
                    QString::fromStdString(TobrinUnableToConnectText(host)), QMessageBox::Ok);
    ExecModal(box);
    exitCode = 1;
  }
  return exitCode;
}

}  // namespace

// The program is handed over as a function, not called here, so that its failures arise inside
// RunMainBlock.
int TobrinMainBlock() { return RunMainBlock(RunTobrinProgram); }
