#include "installation/gui/TnmNetwork.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QTreeWidget>
#include <cmath>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/Kel_TImageFactory.h"
#include "installation/gui/Kel_TZarnNetworkGUIAgent.h"
#include "installation/gui/Kel_TfrmReaddressNetwork.h"
#include "installation/gui/Kel_TfrmSelectNetwork.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/TnmUnits.h"
#include "installation/gui/TnmZarnUnit.h"
#include "installation/entity/TSaveRoad.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/ZarnReadBack.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/TZarnUnit.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/ModalSeam.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoLook.h"
#include "shell/Kel_DialogMessages.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/gui/TnmApplication.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TDialogDirector.h"

namespace {

// The server's fail message reads "timeout (x)"; the node shows "timeout x".
std::string WithoutParentheses(std::string text) {
  std::erase(text, '(');
  std::erase(text, ')');
  return text;
}

int ShowNetworkMessage(int32_t number, const std::vector<std::string>& params = {}) {
  return ShowNumberedMessage(number, params);
}

std::string RoundedText(TKeshElement* attribute, const char* unit) {
  auto* value = dynamic_cast<TKelAttribute*>(attribute);
  const double number = value ? value->GetAsFloat() : 0;
  return std::to_string(static_cast<long long>(std::nearbyint(number))) + unit;
}

std::string SetProjectProgressText(int percent) {
  return "Setting Project parameter: " + std::to_string(percent) + "% complete";
}

// The network shown opening or closing while this program's step runs; a step the gateway
// answered nothing about leaves the state it answered before.
class TShownMeanwhile {
 public:
  TShownMeanwhile(TZarnNetwork* network, const char* meanwhile)
      : Network(network), Meanwhile(meanwhile), Before(network->GetInterfaceState()) {
    Network->SetInterfaceState(Meanwhile);
    Network->Changed();
  }
  ~TShownMeanwhile() {
    if (Network->GetInterfaceState() != Meanwhile) return;
    Network->SetInterfaceState(Before);
    Network->Changed();
  }
  TShownMeanwhile(const TShownMeanwhile&) = delete;
  TShownMeanwhile& operator=(const TShownMeanwhile&) = delete;

 private:
  TZarnNetwork* Network;
  const char* Meanwhile;
  std::string Before;
};

}  // namespace

TnmNetwork::TnmNetwork() {
  AddColumn("Item", 150);
  AddColumn("Value", 150);
  EditEnabled = true;
  DeleteEnabled = true;
  DeleteCaption = "Delete Network";
  ContextNumber = 407;
}

TZarnNetwork* TnmNetwork::Network() const { return dynamic_cast<TZarnNetwork*>(Object); }

TPersistableObject* TnmNetwork::ActiveTarget() {
  TZarnNetwork* network = Network();
  return network ? network->GetProject() : nullptr;
}

bool TnmNetwork::IsRunning() { return Network() && Network()->Runs(); }

bool TnmNetwork::MayRun() { return Network() && Network()->MayRun(); }

std::string TnmNetwork::TreeCaption() {
  TZarnNetwork* network = Network();
  return "Network (" + std::to_string(network->GetNetworkNumber()) + ") - " +
         network->GetTagName() + " (" + network->GetInterfaceState() + ")";
}

std::string TnmNetwork::Heading() {
  TZarnNetwork* network = Network();
  TNetworkInterface* link = network->GetInterface();
  return "Network " + network->GetTagName() + " : " +
         (link ? link->GetInterfaceTypeCaption() : std::string()) + " - " +
         (link ? link->InterfaceAddress->GetAsString() : std::string());
}

void TnmNetwork::UpdateTreeNode() {
  TZarnNetwork* network = Network();
  if (!network || !TreeNode) return;
  // The network's units changed (a scan, an add): its test values are read again from the
  // gateway, once the work that changed them is over.
  if (network->UnitsChanged) UpdateOutsideWork();
  // The shown network's heading and menu tell its name, interface and state as the tree does:
  // an edit of the network or its restart by the gateway changes them under the open view.
  if (Browser && Browser->LastNode == TreeNode) {
    SetCaption(Heading());
    BrowserSetCaption(Browser, Caption);
    UpdatePopupStates();
  }
  const std::string caption = TreeCaption();
  // The loss of the gateway is shown beside the state the gateway last answered.
  const bool lost = GatewayWatch() && GatewayWatch()->IsLost();
  if (TreeNode->text(0).toStdString() == caption && !lost) return;
  std::string text = caption;
  const char* image = "network16b";
  if (lost || network->GetInterfaceState().find(InterfaceStateRunning) == std::string::npos) {
    image = "netbroke";
    if (!network->GetNetFailMessage().empty())
      text += " : " + WithoutParentheses(network->GetNetFailMessage());
  }
  TreeNode->setText(0, QString::fromStdString(text));
  SetTreeNodeImage(TreeNode, ImageFactory() ? ImageFactory()->ImageIndex("TreeNodes", image) : -1);
  TreeNode->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

void TnmNetwork::UpdatedOutsideWork() {
  TZarnNetwork* network = Network();
  TProject* project = network ? network->GetProject() : nullptr;
  if (!project || !project->NetworksLoaded || !network->UnitsChanged) return;
  network->UnitsChanged = false;
  try {
    network->LoadWith({"CalculatorTest"});
  } catch (const std::exception& failure) {
    // The link can drop inside the road whose change asked for the read (the take-back of an
    // add frees the unit): the watch tells the loss once, and the read comes again with the
    // networks' next read.
    if (!IsConnectionLoss(failure)) throw;
    network->UnitsChanged = true;
  }
}

void TnmNetwork::UpdateListItem() {
  TNodeManager::UpdateListItem();
  TZarnNetwork* network = Network();
  if (!network || !ListItem) return;
  RowFormat = network->GetStatus() != "ok" ? 255 : 0;
  TNetworkInterface* link = network->GetInterface();
  const std::vector<std::string> texts = {
      "Network " + network->GetTagName(),
      std::to_string(network->Units ? network->Units->GetCount() : 0),
      std::to_string(network->GetNetworkNumber()),
      link ? link->GetInterfaceTypeText() : std::string(),
      link ? link->InterfaceAddress->GetAsString() : std::string(),
      network->GetStatus(),
      network->GetInterfaceState(),
      WithoutParentheses(network->GetNetFailMessage()),
  };
  for (size_t i = 0; i < texts.size(); ++i)
    ListItem->setText(static_cast<int>(i), QString::fromStdString(texts[i]));
}

void TnmNetwork::AddChildNodes(bool& known) {
  known = false;
  TWaitCursor wait;
  TZarnNetwork* network = Network();
  if (!network) return;
  {
    // The one write of an expansion: the standard set the installer's network must have.
    TInstallerWrites asked;
    network->CreateStandardApplications();
  }
  BrowserAddTreeNode(Browser, TreeNode, network, New<TnmUnits>(), nullptr, false);
  BrowserAddTreeNode(Browser, TreeNode, network->Applications, New<TnmApplications>(), nullptr,
                     false);
}

void TnmNetwork::ShowContent() {
  TnmBASE::ShowContent();
  TZarnNetwork* network = Network();
  if (!network) return;
  network->ReadStatusIfUnknown();
  SetCaption(Heading());
  UpdateTreeNode();
  if (network->HasWirelessUnit() || !network->Units || network->Units->GetCount() == 0) return;
  TCalculatorResults* results = network->GetCalculatorResults();
  if (!results) return;
  for (TKeshElement* attribute : std::initializer_list<TKeshElement*>{
           results->CurrentConsumption, results->CurrentSupply, results->Impedance,
           results->UnitsCalculated, results->UnitsNotCalculated, results->ResultString})
    BrowserAddListItem(Browser, attribute, New<TnmCalculatorResultItem>());
}

void TnmCalculatorResultItem::UpdateListItem() {
  TNodeManager::UpdateListItem();
  if (!ListItem || !Object) return;
  const std::string name = Object->GetName();
  std::string caption = name;
  std::string value = Object->GetAsString();
  if (name == "CurrentConsumption") {
    caption = "Current Consumption";
    value = RoundedText(Object, "mA");
  } else if (name == "CurrentSupply") {
    caption = "Current Supply";
    value = RoundedText(Object, "mA");
  } else if (name == "Impedance") {
    value = RoundedText(Object, "ohms");
  } else if (name == "UnitsCalculated") {
    caption = "Units Calculated";
  } else if (name == "UnitsNotCalculated") {
    caption = "Units Not Calculated";
  } else if (name == "ResultString") {
    caption = "Result";
  }
  ListItem->setText(0, QString::fromStdString(caption));
  ListItem->setText(1, QString::fromStdString(value));
}

void TnmNetwork::BuildPopupMenu(QMenu* menu) {
  EditCaption = "Edit Network";
  TnmBASE::BuildPopupMenu(menu);
  if (!menu) return;
  // A network the gateway never answered about can be opened and closed.
  const bool running = MayRun();
  AddPopupMenuItem(
      menu, "Open Network", !IsRunning(), {}, {}, BrowserImage("OpenNetwork"),
      [this] { OpenNetwork(); }, this);
  AddPopupMenuItem(
      menu, "Close Network", running, {}, {}, BrowserImage("CloseNetwork"),
      [this] { CloseNetwork(); }, this);
  AddPopupMenuItem(
      menu, "Lbx Labels", true, {}, {}, BrowserImage("Languages"), [this] { EditLabels(); }, this);
  AddPopupMenuItem(
      menu, "Copy Tags", true, {}, "Copy Tag Names and Address from another Network",
      BrowserImage("Import"), [this] { CopyTags(); }, this);
  AddPopupMenuItem(
      menu, "Readdress", true, {}, "Readdress Network", BrowserImage("ChangeUnitAddress"),
      [this] { Readdress(); }, this);
  AddPopupMenuItem(
      menu, "Set Project All", running, {}, "Set Project in all available units on Network",
      BrowserImage("UpdateSingleParameter"), [this] { SetProjectAll(); }, this);
}

void TnmNetwork::UpdatePopupStates() {
  if (!Browser) return;
  const bool running = MayRun();
  const std::pair<const char*, bool> states[] = {{"Close Network", running},
                                                 {"Open Network", !IsRunning()},
                                                 {"Lbx Labels", true},
                                                 {"Set Project All", running}};
  for (const auto& [caption, enabled] : states) {
    if (QAction* item = FindMenuItem(Browser->TreePopupMenu, caption)) item->setEnabled(enabled);
    if (QAction* item = BrowserFindToolbarItem(Browser, caption)) item->setEnabled(enabled);
  }
}

void TnmNetwork::OpenNetwork() {
  TZarnNetwork* network = Network();
  if (!network) return;
  if (TApplicationManager* manager = CurrentApplicationManager()) manager->BeginWait();
  BrowserDisableHost(Browser);
  struct TFinally {
    TnmNetwork* Self;
    TZarnNetwork* Network;
    ~TFinally() {
      BrowserEnableHost(Self->Browser);
      if (TApplicationManager* manager = CurrentApplicationManager()) manager->EndWait();
      if (TProject* project = Network->GetProject()) project->Changed();
    }
  } finally{this, network};
  // Put back before the project tells its change.
  TShownMeanwhile opening(network, InterfaceStateOpening);
  try {
    network->OpenUpstreamNetwork();
    network->OpenOnGateway();
    UpdateTreeNode();
    UpdatePopupStates();
  } catch (const EQaldoPortInUse&) {
    ShowNetworkMessage(23112);
  } catch (const EQaldoPCIFailedToReset&) {
    ShowNetworkMessage(22918);
  } catch (const ENetOpenMMIFailed&) {
    ShowNetworkMessage(23110);
  } catch (const ENbxNotAccessible&) {
    ShowNetworkMessage(23109);
  } catch (const EUnableToCreateBridgeUnit&) {
    ShowNetworkMessage(22929);
  } catch (const EBridgeUnitNotFound&) {
    ShowNetworkMessage(22929);
  } catch (const ENetworkNotFound&) {
    ShowNetworkMessage(23119);
  } catch (const EDornNotAccessible&) {
    ShowNetworkMessage(23121);
  } catch (const EDornAccessDenied&) {
    ShowNetworkMessage(23122);
  } catch (const EProposedUnitIsNotABridge&) {
    ShowNetworkMessage(22921);
  } catch (const EQaldoPortDoesntExist&) {
    TNetworkInterface* link = network->GetInterface();
    ShowNetworkMessage(3050, {link ? link->InterfaceAddress->GetAsString() : std::string()});
  } catch (const EBridgeNotFound&) {
    ShowNetworkMessage(23129);
  } catch (const std::exception& e) {
    // Silence, and a refusal the table does not name, are the network failing to open.
    if (!TellGatewayAnswer(3051, e)) throw;
  }
}

void TnmNetwork::CloseNetwork() {
  TZarnNetwork* network = Network();
  if (!network) return;
  if (RefusedWhileUnitsEdited(network, TUnitsDisturbed::Found, 23114)) return;
  {
    TWaitCursor wait;
    TShownMeanwhile closing(network, InterfaceStateClosing);
    try {
      network->LoadWith({"NetworkClose"});
    } catch (const EQaldoNetFailedToCloseOperationInProgress&) {
    } catch (const EQaldoCommandTimeOut&) {
      ShowNetworkMessage(23120);
    }
  }
  UpdateTreeNode();
  if (ListItem) UpdateListItem();
  UpdatePopupStates();
}

void TnmNetwork::Edit() {
  // Its OK restarts the project, which frees the found units of every network.
  if (!Network() || RefusedWhileUnitsEdited(Network(), TUnitsDisturbed::ProjectFound, 20017))
    return;
  TZarnNetworkGUIAgent agent;
  SaveTellingWhatStood([&] { agent.EditNetwork(Network()); });
}

void TnmNetwork::CopyTags() {
  TZarnNetwork* network = Network();
  if (!network) return;
  TfrmSelectNetwork form;
  form.Project = network->GetProject();
  form.CopyInto = network;
  if (ExecModal(form) != QDialog::Accepted || !form.SelectedNetwork ||
      ShowNetworkMessage(23115) != 1)
    return;
  // Every application, group and level the gateway takes is copied; what it refused is told
  // once, at the end, in place of the import's message, with the one project save after them.
  TProject* project = network->GetProject();
  TSaveRoad road(true, project);
  TEachObject each;
  bool whole = false;
  {
    TWaitCursor wait;
    whole = RunOverEachObject(project, road, each, "copied",
                              [&] { network->ImportApplications(form.SelectedNetwork); });
  }
  if (whole) ShowNetworkMessage(23111);
}

void TnmNetwork::Readdress() {
  TZarnNetwork* network = Network();
  if (!network) return;
  TfrmReaddressNetwork form;
  form.Project = network->GetProject();
  if (ExecModal(form) != QDialog::Accepted || form.NewAddress < 1) return;
  network->SetNewNetworkNumber(form.NewAddress);
  // What stood of it (the new number) is told as saved, and the network shows it.
  SaveTellingWhatStood([&] { network->SaveWith({"ReaddressNetwork"}); });
  network->Changed();
}

void TnmNetwork::Delete() {
  // Deleting the network removes this node: its manager goes when the action ends.
  RunHandler([this] { DeleteNetwork(); });
}

void TnmNetwork::DeleteNetwork() {
  TZarnNetwork* network = Network();
  if (!network) return;
  if (RefusedWhileDialogsOpen(20023)) return;
  const int index = TakeSelectedListIndex();
  if (!RefusedWhileUnitsEdited(network, TUnitsDisturbed::Network, 23114) &&
      ShowNetworkMessage(2054, {network->GetTagName()}) == 1) {
    TWaitCursor wait;
    // A delete the gateway did not take leaves the network and its node as they were.
    std::string failedAfter;
    bool deleted = true;
    std::optional<EQaldoObjectGone> already;
    try {
      network->Delete();
    } catch (const EQaldoUnitSavedThenFailed& e) {
      failedAfter = e.Message;
    } catch (const EChangeTakenBack& e) {
      deleted = false;
      TellChangeTakenBack(e);
    } catch (const EQaldoObjectGone& gone) {
      // Another program deleted it: the delete stands, with nothing of ours to save.
      already = gone;
    }
    // Its nodes go as the held delete's do: with the network, its branch whole.
    if (deleted) network->Free();
    if (!failedAfter.empty()) ShowNetworkMessage(SavedThenFailedMessage, {failedAfter});
    if (already) TellObjectGone(*already);
  }
  ReselectListItem(index);
}

void TnmNetwork::SetProjectAll() {
  TZarnNetwork* network = Network();
  if (!network) return;
  if (!network->PhysicalUnits || network->PhysicalUnits->GetCount() == 0) {
    ShowNetworkMessage(23117);
    return;
  }
  if (ShowNetworkMessage(23116) != 1) return;
  TApplicationManager* manager = CurrentApplicationManager();
  network->OnProgress = [this](const std::string& text) { SetProjectProgress(text); };
  struct TClose {
    TApplicationManager* Manager;
    TZarnNetwork* Network;
    ~TClose() {
      Network->OnProgress = nullptr;
      if (Manager) Manager->HideProgress();
    }
  } close{manager, network};
  if (manager) manager->ShowProgress(SetProjectProgressText(0), 0);
  int updated = 0;
  // Each unit's refusal is asked about and listed as the units go; the project is saved once,
  // after the last, and the end tells, as the run went, what stood after a unit's save, what a
  // lost connection left and what became of the project's save.
  TProject* project = network->GetProject();
  TSaveRoad road(false, project);
  TEachObject each;
  each.RefusalsToldByCommand();
  if (RunOverEachObject(project, road, each, "given the project name",
                        [&] { updated = network->UpdateUnitProjectNames(); }) &&
      updated > 0)
    ShowNetworkMessage(23118, {std::to_string(updated)});
}

void TnmNetwork::SetProjectProgress(const std::string& text) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return;
  // Read with a full stop whatever the user's locale; a side that is no number changes nothing.
  double done = 0;
  double total = 0;
  if (!TryStrToFloat(Trim(text.substr(0, slash)), done) ||
      !TryStrToFloat(Trim(text.substr(slash + 1)), total))
    return;
  done = std::nearbyint(done);
  total = std::nearbyint(total);
  if (total == 0) return;
  const int percent = static_cast<int>(std::nearbyint(done * 100 / total));
  if (TApplicationManager* manager = CurrentApplicationManager())
    manager->ShowProgress(SetProjectProgressText(percent), percent);
}

void InitialiseNetworkNodeMessages() {
  // Called inside the failed read's catch: a failure that is no answer of the gateway passes on.
  SetStatusNotReadNotice([](TZarnNetwork* network, const std::exception& failure) {
    const std::string words = GatewayAnswerWords(failure);
    if (words.empty()) throw;
    // Told once until the gateway answers about the network again: a refusal that lasts meets
    // every view and run that reads the status, and the network stays as it was shown all the
    // same.
    if (!network->FirstStatusFailure()) return;
    // The words say what the node shows, and since when the gateway has not answered.
    const std::string shown =
        !network->RunUnknown() ? "last known: " + network->GetInterfaceState()
        : network->RunForgotten()
            ? "unknown: the gateway has not told it since the connection to it came back"
            : "unknown: the gateway has not told it yet";
    TellGatewayWords(StatusNotReadMessage, words,
                     {network->GetTagName(), std::to_string(network->GetNetworkNumber()), shown});
  });
  RegisterDialogMessageTable({
      {2085, dtError, "Network cannot be opened. Project is not open", {}, {}},
      {23113, dtError, "A Network Sync is already in progress", {}, {}},
      {23114,
       dtError,
       "Units on this network are still being edited. Network cannot be closed or deleted.",
       {},
       {}},
      {23123, dtError, "Units are still being edited. Networks cannot be closed.", {}, {}},
      {23111, dtInformation, "All Tags Imported", {}, {}},
      {23110, dtInformation, "Failed to open Network.  Please check network", {}, {}},
      {23109, dtInformation, "Failed to open Network, Nbx is inaccessible", {}, {}},
      {23117,
       dtError,
       "No units available on network to set Project. You may need to scan network first.",
       {},
       {}},
      {23118, dtInformation, "Project parameter was updated in %1 unit(s).", {}, {}},
      {23120, dtError, "Failed to close Network", {}, {}},
      {23116,
       dtConfirmation,
       "Set Project in all units available on the network?",
       {"Yes", "No"},
       {}},
      {23115,
       dtConfirmation,
       "Warning, this will import all Groups from all Applications. Proceed?",
       {"Yes", "No"},
       {}},
      {23119, dtError, "Failed to open Network, Network not found in Database", {}, {}},
      {23129, dtError, "Failed to open Network, Bridge not found", {}, {}},
      {StatusNotReadMessage,
       dtWarning,
       "The status of network %1 (%2) could not be read; it is shown as %3.",
       {},
       {}},
      {LanguagesNotSavedMessage,
       dtWarning,
       "The network's languages were not saved on the gateway: the languages and the default "
       "shown are those it holds. Save them again with Edit Languages or Set Default.",
       {},
       {}},
      {23121, dtError, "No response from DORN unit", {}, {}},
      {23122, dtError, "Invalid userid/passcode for DORN unit", {}, {}},
  });
  RegisterDialogMessageTable({
      {3120, dtError, "%1", {}, {}},
      {3122, dtError, "Unit not found on the Network \"%1\", at address \"%2\"", {}, {}},
      {3121, dtConfirmation, "Print Topology Map?", {"Yes", "No"}, {}},
  });
}

void FinaliseNetworkNodeMessages() { SetStatusNotReadNotice(nullptr); }

void TnmNetwork::EditLabels() {
  TZarnNetwork* network = Network();
  if (!network) return;
  TZarnNetworkGUIAgent agent;
  agent.EditLabels(network);
}
