/*
 * Fills the program's dialog message catalogue with the numbered errors, warnings, questions and
 * notices of the installation tool. Each Register function hands RegisterDialogMessageTable one
 * literal table, grouped by the task that raises the messages. An entry gives the number, the kind
 * of dialog, the text, the button captions and, where there is any, further explanatory text.
 * InitialiseInstallationMessages runs every one of these functions once, and the file keeps no
 * state of its own. A message is known by its number, so a number changed here has to change
 * wherever it is raised.
 */
#include "installation/gui/InstallationMessages.h"

#include "kel_common/Kel_Dialogs.h"
#include "shell/Kel_DialogMessages.h"

void RegisterProjectOpeningMessages() {
  // The outer braces are the table and the inner ones its single entry, so another message goes in
  // beside the inner pair.
  RegisterDialogMessageTable({{4344, dtConfirmation, "Stop Opening Networks?", {"Yes", "No"}, {}}});
}

void RegisterProjectNameMessages() {
  // 2121 and 2122 are separate numbers with the same wording, so a change to the text has to be
  // made in both. The entries need not stand in numeric order: 2122 comes before 2121.
  RegisterDialogMessageTable({
      {2120, dtError, "Project Name already exists", {}, {}, {}, 2120},
      {2122, dtError, "Project Name cannot be blank", {}, {}, {}, 2120},
      {2121, dtError, "Project Name cannot be blank", {}, {}, {}, 2120},
      {2123, dtError, "Project names cannot be numeric", {}, {}},
  });
}

void RegisterProjectUpgradeMessages() {
  // The explanation of 13088 is one string: the compiler joins the adjacent literals with nothing
  // between them, so the blank that ends each piece is what keeps the words apart. The \r\n inside
  // it breaks the line in the shown text.
  RegisterDialogMessageTable({
      {13088,
       dtWarning,
       "You chose not to backup the project. Do you still wish to continue?",
       {"Yes", "No"},
       {"Project Upgrade is a one way operation, after which you may not be\r\nable to use the "
        "upgraded "
        "project with older versions of Bavik."}},
      {13145, dtError, "This project has no Networks defined, it cannot be started", {}, {}},
      {13144, dtError, "Project failed to delete", {}, {}},
      {13146, dtError, "Failed to upgrade Project", {}, {}},
      {13147, dtInformation, "Project has been upgraded successfully", {}, {}},
  });
}

void RegisterProjectExportUpgradeMessages() {
  // Singular and plural have a number each because the wording around %1 changes too ("Project ...
  // it", "Projects ... they"); the caller has to pick by how many projects it names.
  RegisterDialogMessageTable({
      {11780, dtError, "Project %1 must be upgraded before it can be exported.", {}, {}},
      {11781, dtError, "Projects %1 must be upgraded before they can be exported.", {}, {}},
  });
}

void RegisterImportExportMessages() {
  // 3104 and 3105 consist of %1 alone, so the caller brings the whole text and the number settles
  // only whether it shows as an error or a warning. 3107 takes two values in a fixed order: the
  // procedure first, then where it was looked for.
  RegisterDialogMessageTable({
      {3102, dtInformation, "Project(s) imported successfully", {}, {}},
      {3103, dtInformation, "Project(s) exported successfully", {}, {}},
      {3101,
       dtError,
       "Projects cannot be exported: version 2 of the older installation software is not installed",
       {},
       {}},
      {3100,
       dtError,
       "Projects cannot be imported: version 2 of the older installation software is not installed",
       {},
       {}},
      {3104, dtError, "%1", {}, {}},
      {3105, dtWarning, "%1", {}, {}},
      {3106, dtError, "Library %1 was not found or failed to load", {}, {}},
      {3107, dtError, "Unable to find %1 procedure in %2", {}, {}},
  });
}

void RegisterSiteListMessages() {
  RegisterDialogMessageTable(
      {{4789, dtConfirmation, "Delete selected site?", {"Yes", "No"}, {}, Ex(false, 1, 1)}});
}

void RegisterBarcodeUnitMessages() {
  // In 20005 the value for %1 completes the sentence after "Cannot", so it has to be a bare verb
  // phrase: "close" gives "Cannot close."
  RegisterDialogMessageTable({
      {2099, dtError, "Scanned Unit Type not known", {}, {}},
      {2098,
       dtError,
       "Unable to add a Unit, Network not selected, please select a Network within a Project",
       {},
       {}},
      {2097, dtError, "Wrong barcode scanned, please scan the \"Software Config Code\"", {}, {}},
      {2096,
       dtError,
       "Unit not found within loaded Projects, please load a project and rescan the Serial Number",
       {},
       {}},
      {2095, dtError, "Unable to add or select a Unit, no Project selected", {}, {}},
      {8091, dtError, "Units are still being edited, cannot close at this time", {}, {}},
      {20005, dtInformation, "Units are still being edited.  Cannot %1.  ", {}, {}},
      {2101,
       dtError,
       "Unit cannot be added as it already exists on another Network of this project.",
       {},
       {}},
      {49011,
       dtError,
       "TCP/IP Network is not available. Zarn Bavik requires TCP/IP Network",
       {},
       {}},
  });
}

void RegisterNetworkDiscoveryMessages() {
  RegisterDialogMessageTable({
      {2022, dtError, "A valid project has not been selected", {}, {}},
      {2023, dtError, "Failed to broadcast Nbx discovery command, TCP/IP not available", {}, {}},
      {2021,
       dtError,
       "No Serial Ports were detected, Java relies on JAVAX.COMM.PROPERTIES to provide Serial "
       "Ports, please "
       "ensure this file is correctly installed",
       {},
       {}},
      {2024, dtError, "Network not available", {}, {}},
  });
}

void RegisterNoNetworkFoundMessages() {
  RegisterDialogMessageTable(
      {{4012,
        dtError,
        "No network could be found, please check Default Interface that you have selected",
        {},
        {}}});
}

void RegisterConnectionWizardMessages() {
  // The four explanations of 3026 stand in the order of its four buttons, "Open the Project" for
  // Open through to "Cancel, do nothing" for Cancel, so a button added or moved needs its
  // explanation moved with it. 10349 and 10350 ask the same question, but only 10350 offers
  // answers that cover all the remaining projects.
  RegisterDialogMessageTable({
      {3023,
       dtConfirmation,
       "Do you want to Nominate a PCI/Nbx or Automatically Scan for available Intefaces?",
       {"Nominate", "Scan", "Cancel"},
       {}},
      {3024,
       dtConfirmation,
       "The selected Project does not exist, create or import?",
       {"Create", "Cancel"},
       {}},
      {3025,
       dtConfirmation,
       "What type of interface do you want to connect to",
       {"PCI/Serial", "Nbx/IP", "Cancel"},
       {}},
      {3029, dtError, "Server disconnection detected", {}, {}},
      {3032, dtError, "An attempt to set the project name on the Network failed", {}, {}},
      {3026,
       dtConfirmation,
       "Do you want to:",
       {"Open", "Rename", "Create", "Cancel"},
       {"Open the Project",
        "Change the Network Project Name to another Project that already exists",
        "Change the Network Project Name then create a new Project for it", "Cancel, do nothing"}},
      {3028, dtConfirmation, "Do you want to add a Network to the new Project?", {"Yes", "No"}, {}},
      {13033, dtError, "Nominated project has no networks", {}, {}},
      {10346, dtInformation, "The Project %1 has been restored", {}, {}},
      {10347, dtInformation, "Selected projects have been restored", {}, {}},
      {10348, dtError, "No projects found in the archive %1", {}, {}},
      {10351, dtError, "Project Backup file \"%1\" not found", {}, {}},
      {10349, dtConfirmation, "Project %1 already exists. Overwrite?", {"Yes", "No"}, {}},
      {10350,
       dtConfirmation,
       "Project %1 already exists. Overwrite?",
       {"Yes", "Yes To All", "No", "No To All", "Cancel"},
       {},
       Ex(false, 0, 0)},
  });
}

void RegisterSuppressedDialogMessages() {
  RegisterDialogMessageTable({{11260,
                               dtInformation,
                               "All suppressed dialogs were reset.",
                               {},
                               {"You may not see the effect until you restart Zarn Bavik."}}});
}

// No number occurs in two of these tables and no function here uses what another registered, so
// the calls do not depend on their order. A new Register function has to be added to this list, or
// its messages are not registered by this start-up step.
void InitialiseInstallationMessages() {
  RegisterProjectOpeningMessages();
  RegisterProjectNameMessages();
  RegisterProjectUpgradeMessages();
  RegisterProjectExportUpgradeMessages();
  RegisterImportExportMessages();
  RegisterSiteListMessages();
  RegisterBarcodeUnitMessages();
  RegisterNetworkDiscoveryMessages();
  RegisterNoNetworkFoundMessages();
  RegisterConnectionWizardMessages();
  RegisterSuppressedDialogMessages();
}

// Empty because the tables are passed on as temporaries and nothing is held here to release; the
// registered messages are not withdrawn by this call.
void FinaliseInstallationMessages() {}
