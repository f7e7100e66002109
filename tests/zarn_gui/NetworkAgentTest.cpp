// The network's dialogs against the simulator's demonstration project: Edit Network with the
// project's restart, Copy Tags and Readdress, adding units, and bridge pairs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TestCatalog.h"
#include "TobrinFixtures.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/entity/ZarnReadBack.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "installation/gui/Kel_TIPEdit.h"
#include "installation/gui/Kel_TfrmApplication.h"
#include "installation/gui/Kel_TZarnNetworkGUIAgent.h"
#include "installation/gui/Kel_TfrmAddNetwork.h"
#include "installation/gui/Kel_TfrmReaddressNetwork.h"
#include "installation/gui/Kel_TfrmSelectNetwork.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/TZarnBridgeGUIAgent.h"
#include "installation/gui/TfrmGetSerial.h"
#include "installation/gui/TfrmSelectUnitNew.h"
#include "installation/gui/TnmNetwork.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/ModalSeam.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TqdCommandProcessor.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TDialogDirector.h"
#include "sim/Database.h"
#include "support/QaldoTestSupport.h"
#include "support/ReplyClock.h"

namespace {

class NetworkAgent : public DemoBrowser {
 protected:
  void SetUp() override {
    DemoBrowser::SetUp();
    Installation()->GetUnitCatalog()->LoadFromXMLText(kTestCatalogXml);
    Ground = Project->Networks->FindByNumber(254);
    First = Project->Networks->FindByNumber(253);
    SetModalAnswerer([this](QDialog& dialog) {
      const std::string name = dialog.objectName().toStdString();
      Opened.push_back(name.empty() ? dialog.metaObject()->className() : name);
      auto handler = Handlers.find(Opened.back());
      if (handler != Handlers.end()) handler->second(dialog);
    });
  }
  void TearDown() override {
    SetModalAnswerer(nullptr);
    DemoBrowser::TearDown();
  }
  TZarnInstallation* Installation() { return Project->GetInstallation(); }
  // Lines the server received from the first one that begins with the text on.
  std::vector<std::string> LinesFrom(const std::string& start) {
    std::vector<std::string> lines = Server->ReceivedLines();
    auto first = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(start) != std::string::npos;
    });
    return {first, lines.end()};
  }
  template <class F>
  void On(const char* form, std::function<void(F&)> handler) {
    Handlers[form] = [handler](QDialog& dialog) { handler(static_cast<F&>(dialog)); };
  }
  // The type with the catalogue number chosen in the selection form, count of it.
  void ChooseUnits(const char* catalogNumber, int count) {
    On<TfrmSelectUnitNew>(
        "TfrmSelectUnitNew", [this, catalogNumber, count](TfrmSelectUnitNew& form) {
          MaxToAdd = form.edtNumberToAdd->MaxValue;
          form.cmbFamily->setCurrentIndex(form.cmbFamily->findText("All Families"));
          for (int row = 1; row < form.grdUnits->GetRowCount(); ++row)
            if (form.grdUnits->GetCell(0, row) == catalogNumber) form.grdUnits->SelectRows(row, 1);
          form.edtNumberToAdd->SetValue(count);
          form.btnOK->click();
        });
  }
  // Identities answered in turn; past the list, Cancel.
  void AnswerIdentities(std::vector<std::pair<std::string, int>> identities) {
    On<TfrmGetSerial>("TfrmGetSerial", [this, identities](TfrmGetSerial& form) {
      Captions.push_back(form.windowTitle().toStdString());
      Firmware = {};
      for (int i = 0; i < form.cmbFirmware->count(); ++i)
        Firmware.push_back(form.cmbFirmware->itemText(i).toStdString());
      const size_t index = Captions.size() - 1;
      if (index >= identities.size()) return form.btnCancel->click();
      form.edtTag->setText(QString::fromStdString(identities[index].first));
      form.cmbAddress->setCurrentIndex(
          form.cmbAddress->findText(QString::number(identities[index].second)));
      form.btnOK->click();
    });
  }
  // The bridge form once it is on screen.
  void AnswerBridge(std::function<void(TfrmGetBridgeSerial&)> answer) {
    On<TfrmGetBridgeSerial>("TfrmGetBridgeSerial", [answer](TfrmGetBridgeSerial& form) {
      plat::ProcessMessages();
      if (form.isVisible()) answer(form);
    });
  }
  TZarnUnit* UnitAt(TZarnNetwork* network, int32_t address) {
    return network->Units->FindByAddress(address);
  }
  // A value of the object as the gateway holds it; "(none)" where it holds none.
  std::string GatewayValue(TQaldoObject* object, const char* name) {
    sim::ServerState& state = Server->Sim().State();
    std::lock_guard lock(state.Mutex);
    const sim::DbObject* found = state.Db.FindOid(object->GetOIDText());
    const std::string* value = found ? found->Value(name) : nullptr;
    return value ? *value : std::string("(none)");
  }
  void SetGatewayValue(TQaldoObject* object, const char* name, const std::string& value) {
    sim::ServerState& state = Server->Sim().State();
    std::lock_guard lock(state.Mutex);
    state.Db.FindOid(object->GetOIDText())->SetValue(name, value);
  }
  std::string NextOid(long after = 0) { return qtest::NextSimOid(*Server, "DEMO", after); }
  // The interface's type and address in the model are the gateway's.
  void ExpectTheInterfaceAsTheGatewayHoldsIt(TNetworkInterface* link) {
    EXPECT_EQ(link->InterfaceType->GetAsString(), GatewayValue(link, "InterfaceType"));
    EXPECT_EQ(link->InterfaceAddress->GetAsString(), GatewayValue(link, "InterfaceAddress"));
  }
  // Edit Network makes the first network a telephone one with these log-in values.
  void EditToTelephone(const std::string& modemInit = {}) {
    On<TfrmAddNetwork>("TfrmAddNetwork", [modemInit](TfrmAddNetwork& form) {
      form.cmbNetworkType->setCurrentIndex(form.cmbNetworkType->findText("DORN"));
      form.cmbModemAddress->setCurrentIndex(form.cmbModemAddress->findText("/dev/ttyS1"));
      form.edtDornNumber->setText("5559876");
      form.edtDornUsername->setText("7");
      form.edtDornPassword->setText("98765");
      form.edtModemInit->setText(QString::fromStdString(modemInit));
      form.btnOK->click();
    });
    TZarnNetworkGUIAgent().EditNetwork(First);
  }
  using TLogIn = std::vector<std::pair<std::string, std::string>>;
  static TLogIn LogInInModel(TNetworkInterface* link) {
    TLogIn values;
    for (int i = 0; i < link->Property->GetCount(); ++i)
      values.emplace_back(link->Property->PropertyAt(i)->GetName(),
                          link->Property->PropertyAt(i)->GetValue());
    std::sort(values.begin(), values.end());
    return values;
  }
  TLogIn LogInOnGateway(TNetworkInterface* link) {
    TLogIn values;
    std::lock_guard lock(Server->Sim().State().Mutex);
    for (auto& child : Server->Sim().State().Db.FindOid(link->GetOIDText())->Children) {
      if (child->Kind != "Property") continue;
      const std::string* name = child->Value("Name");
      const std::string* value = child->Value("Value");
      values.emplace_back(name ? *name : "(none)", value ? *value : "(none)");
    }
    std::sort(values.begin(), values.end());
    return values;
  }

  TZarnNetwork* Ground = nullptr;
  TZarnNetwork* First = nullptr;
  std::map<std::string, std::function<void(QDialog&)>> Handlers;
  std::vector<std::string> Opened;
  std::vector<std::string> Captions;
  std::vector<std::string> Firmware;
  int MaxToAdd = 0;
};

TEST_F(NetworkAgent, EditNetworkFillsTheFormAndRestartsTheProjectOnOK) {
  On<TfrmAddNetwork>("TfrmAddNetwork", [](TfrmAddNetwork& form) {
    EXPECT_EQ(form.windowTitle().toStdString(), "Edit Network");
    EXPECT_EQ(form.lblLongDescription->text().toStdString(), "Please change network details");
    for (QComboBox* ports : {form.cmbAddress, form.cmbModemAddress}) {
      ASSERT_EQ(ports->count(), 2);
      EXPECT_EQ(ports->itemText(1).toStdString(), "/dev/ttyS1");
    }
    EXPECT_EQ(form.cmbNetworkType->currentText().toStdString(), "Nbx");
    EXPECT_EQ(form.ipEditAddress->GetText(), "192.168.1.50");
    EXPECT_EQ(form.edtPort->text().toStdString(), "14000");
    form.edtName->setText("Upstairs");
    form.btnOK->click();
  });
  Project->State = psUnloaded;
  TZarnNetworkGUIAgent agent;
  agent.EditNetwork(First);
  EXPECT_EQ(Opened, std::vector<std::string>{"TfrmAddNetwork"});
  EXPECT_EQ(First->GetTagName(), "Upstairs");
  EXPECT_EQ(First->GetInterface()->InterfaceAddress->GetAsString(), "192.168.1.50:14000");
  EXPECT_EQ(Project->State, psLoaded);
  std::vector<std::string> lines = LinesFrom("port list");
  ASSERT_FALSE(lines.empty());
  auto at = [&](const char* text) {
    return std::find_if(lines.begin(), lines.end(),
                        [&](const std::string& l) { return l.find(text) != std::string::npos; }) -
           lines.begin();
  };
  // Network, interface, then the project saved, stopped, closed and loaded, in this order.
  const long order[] = {at("Upstairs"),     at("192.168.1.50:14000"), at("project save"),
                        at("project stop"), at("project close"),      at("project load")};
  for (size_t i = 0; i < std::size(order); ++i)
    EXPECT_LT(order[i], static_cast<long>(lines.size())) << i;
  EXPECT_TRUE(std::is_sorted(std::begin(order), std::end(order)));
}

// An edit of the network the gateway refuses, or never gets, is given back: the model keeps
// the name and the interface the gateway holds. What it took before the failure stays.
TEST_F(NetworkAgent, AnEditTheGatewayNeverTookIsGivenBack) {
  On<TfrmAddNetwork>("TfrmAddNetwork", [](TfrmAddNetwork& form) {
    form.edtName->setText("Upstairs");
    form.btnOK->click();
  });
  const std::string name = First->GetTagName();
  const std::string address = First->GetInterface()->InterfaceAddress->GetAsString();
  // The dialog writes the interface's address as the gateway takes it (with its port): an OK
  // that keeps the type sends the address alone of the interface's values.
  const std::string link = "dbset !" + First->GetInterface()->GetOIDText() + "/InterfaceAddress";
  struct TCase {
    const char* Name;
    std::string Fault;
    bool Drops;
    bool NameTaken;  // the gateway took the name before the failure
  };
  for (const TCase& c : {
           TCase{"the name refused", qtest::Answer("dbset", "446 Bad attribute"), false, false},
           TCase{"the interface refused", qtest::Answer(link, "446 Bad attribute"), false, true},
           TCase{"the gateway gone at the name", "disconnect for dbset times 1", true, false},
       }) {
    SCOPED_TRACE(c.Name);
    Server->Fault(c.Fault);
    TZarnNetworkGUIAgent agent;
    EXPECT_ANY_THROW(agent.EditNetwork(First));
    EXPECT_EQ(First->GetTagName(), c.NameTaken ? "Upstairs" : name);
    EXPECT_EQ(First->GetInterface()->InterfaceAddress->GetAsString(), address);
    if (c.Drops) {
      while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
      ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
    }
    First->TagName->SetAsString(name);
  }
}

// An edit of the network's interface cut after the gateway took part of it (refused, or the link
// dropped, at a later write): the model's interface and its log-in values hold what the gateway
// holds, at once or, the link dropped, once it stands again, also where another program wrote
// the value while the link was down.
TEST_F(NetworkAgent, AnInterfaceEditCutPartWayLeavesTheModelAsTheGatewayHoldsIt) {
  TNetworkInterface* link = First->GetInterface();
  auto logIn = [&](const char* name) { return link->Property->FindByName(name); };
  auto toSerial = [](TfrmAddNetwork& form) {
    form.cmbNetworkType->setCurrentIndex(form.cmbNetworkType->findText("Serial"));
    form.cmbAddress->setCurrentIndex(form.cmbAddress->findText("/dev/ttyS1"));
  };
  auto newLogIn = [](TfrmAddNetwork& form) {
    form.edtDornNumber->setText("5559876");
    form.edtDornPassword->setText("98765");
  };
  auto theLink = [&]() -> TQaldoObject* { return link; };
  auto password = [&]() -> TQaldoObject* { return logIn("password"); };
  struct TCase {
    const char* Name;
    bool Telephone;  // a telephone interface whose log-in stands on the gateway
    std::function<void(TfrmAddNetwork&)> Fill;
    std::function<TQaldoObject*()> CutObject;
    const char* CutValue;
    bool Drops;
    const char* Theirs;  // written by another program while the link is down
  };
  for (const TCase& c : {
           TCase{"the address refused after the type", false, toSerial, theLink, "InterfaceAddress",
                 false, nullptr},
           TCase{"the link gone at the address", false, toSerial, theLink, "InterfaceAddress", true,
                 "/dev/ttyS0"},
           TCase{"the password refused after the number", true, newLogIn, password, "Value", false,
                 nullptr},
           TCase{"the link gone at the password", true, newLogIn, password, "Value", true, "4321"},
       }) {
    SCOPED_TRACE(c.Name);
    if (c.Telephone && link->GetInterfaceType() != nitDorn) {
      On<TfrmAddNetwork>("TfrmAddNetwork", [](TfrmAddNetwork& form) {
        form.cmbNetworkType->setCurrentIndex(form.cmbNetworkType->findText("DORN"));
        form.cmbModemAddress->setCurrentIndex(form.cmbModemAddress->findText("/dev/ttyS1"));
        form.edtDornNumber->setText("5551234");
        form.edtDornUsername->setText("7");
        form.edtDornPassword->setText("1234");
        form.btnOK->click();
      });
      TZarnNetworkGUIAgent().EditNetwork(First);
      ASSERT_EQ(link->GetInterfaceType(), nitDorn);
      ASSERT_EQ(GatewayValue(link, "InterfaceType"), link->InterfaceType->GetAsString());
      ASSERT_EQ(GatewayValue(logIn("password"), "Value"), "1234");
    }
    On<TfrmAddNetwork>("TfrmAddNetwork", [&c](TfrmAddNetwork& form) {
      c.Fill(form);
      form.btnOK->click();
    });
    TQaldoObject* cut = c.CutObject();
    const std::string command = "dbset !" + cut->GetOIDText() + "/" + c.CutValue;
    Server->Fault(c.Drops ? "disconnect for \"" + command + "\" times 1"
                          : qtest::Answer(command, "446 Bad attribute"));
    TZarnNetworkGUIAgent agent;
    EXPECT_ANY_THROW(agent.EditNetwork(First));
    if (c.Drops) {
      while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
      SetGatewayValue(cut, c.CutValue, c.Theirs);
      ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
      RunHeldRepairs(Ws->Communicator);
      EXPECT_EQ(cut->Attributes()->FindAttribute(c.CutValue)->GetAsString(), c.Theirs);
    }
    // The cut came after a write the gateway took.
    if (c.Telephone) {
      EXPECT_EQ(GatewayValue(logIn("number"), "Value"), "5559876");
    } else {
      EXPECT_EQ(GatewayValue(link, "InterfaceType"), "Serial");
    }
    ExpectTheInterfaceAsTheGatewayHoldsIt(link);
    if (c.Telephone) {
      for (const char* name : {"number", "username", "password"})
        EXPECT_EQ(logIn(name)->GetValue(), GatewayValue(logIn(name), "Value")) << name;
    }
    // The next row starts from the interface before the edit, on both sides.
    if (!c.Telephone) {
      link->SetInterfaceType(nitNbx);
      link->InterfaceAddress->SetAsString("192.168.1.50:14000");
      SetGatewayValue(link, "InterfaceType", "Nbx");
      SetGatewayValue(link, "InterfaceAddress", "192.168.1.50:14000");
    }
  }
}

// An interface change refused or cut at one of its writes (Readdress Network's new bridge
// address; the log-in values of a network made a telephone one) leaves the network's number,
// the interface and its log-in values in the model as the gateway holds them, once the link
// stands again where it dropped; no log-in value stays on the gateway half added. Readdress
// tells what stood of it, and that the project still owes its save.
TEST_F(NetworkAgent, AnInterfaceChangeCutAtAWriteLeavesTheModelAsTheGatewayHoldsIt) {
  TNetworkInterface* bridged = Ground->GetInterface();
  bridged->SetInterfaceType(nitBridge);
  bridged->InterfaceAddress->SetAsString("253/p/7");
  for (const char* value : {"InterfaceType", "InterfaceAddress"})
    SetGatewayValue(bridged, value, bridged->Attributes()->FindAttribute(value)->GetAsString());
  TNetworkInterface* telephone = First->GetInterface();
  auto sentLines = [&](const std::string& text) {
    const std::vector<std::string> lines = Server->ReceivedLines();
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  };
  struct TRoad {
    const char* Name;
    TNetworkInterface* Link;
    std::function<std::string()> Cut;  // the write cut
    std::function<void()> Run;
    // The browser's command tells what stood of the new number, by these words after it, and
    // the first that did not (else the agent's command, whose failure passes on).
    const char* Stood = nullptr;
    const char* NotStood = nullptr;
  };
  std::string number;  // the new number chosen
  auto readdress = [&] {
    On<TfrmReaddressNetwork>("TfrmReaddressNetwork", [&](TfrmReaddressNetwork& form) {
      number = form.cmbAddress->currentText().toStdString();
      form.btnOK->click();
    });
    Node->Readdress();
  };
  const std::vector<TRoad> roads = {
      {"Readdress Network, at the bridge's address", bridged,
       [&] { return "dbset !" + bridged->GetOIDText() + "/InterfaceAddress"; }, readdress,
       " as the network's number in the project database", "Network Interface"},
      {"Edit Network to a telephone, at its first log-in value's name", telephone,
       [&] { return "dbset !" + NextOid() + "/Name"; }, [&] { EditToTelephone(); }},
  };
  for (const TRoad& road : roads) {
    for (const bool drops : {false, true}) {
      SCOPED_TRACE(std::string(road.Name) + (drops ? ", the link dropped" : ", refused"));
      const std::string cut = road.Cut();
      Server->Fault(drops ? "disconnect for \"" + cut + "\" times 1"
                          : qtest::Answer(cut, "446 Bad attribute"));
      const auto sent = sentLines(cut);
      Shown.clear();
      ShownTexts.clear();
      if (road.Stood) {
        // A part of the new number stood, the rest did not, and the project's save never ran.
        Project->SaveOwed = false;
        EXPECT_NO_THROW(road.Run());
        EXPECT_EQ(Shown, std::vector<int>{SavedThenFailedMessage});
        const std::string told = ShownTexts.empty() ? std::string() : ShownTexts.front();
        // The last that stood ends the list of what did.
        const std::string stood = "Network Number " + number + road.Stood + ".";
        EXPECT_NE(told.find("has saved the new Network Number " + number), std::string::npos)
            << told;
        const size_t stoodAt = told.find(stood);
        EXPECT_NE(stoodAt, std::string::npos) << told;
        const std::string notStood = road.NotStood[0] == ' '
                                         ? "Network Number " + number + road.NotStood
                                         : std::string(road.NotStood);
        EXPECT_NE(told.find("the new " + notStood,
                            stoodAt == std::string::npos ? 0 : stoodAt + stood.size()),
                  std::string::npos)
            << told;
        EXPECT_NE(told.find("was not saved on the gateway"), std::string::npos) << told;
        EXPECT_TRUE(Project->SaveOwed);
      } else {
        EXPECT_ANY_THROW(road.Run());
      }
      ASSERT_GT(sentLines(cut), sent) << "the write was never cut";
      if (drops) {
        while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
        ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
        RunHeldRepairs(Ws->Communicator);
      }
      ExpectTheInterfaceAsTheGatewayHoldsIt(road.Link);
      EXPECT_EQ(LogInInModel(road.Link), LogInOnGateway(road.Link));
      TZarnNetwork* network = road.Link->GetNetwork();
      EXPECT_EQ(std::to_string(network->GetNetworkNumber()), GatewayValue(network, "Address"));
    }
  }
}

// A road that changes a network on the gateway's running side and then in its project
// database (Readdress Network: the running network renamed, then the database's; Delete
// Network: the running network taken off, then the database's), stopped at one of its commands
// (refused; run, its answer lost; its link dropped; the gateway silent): once the installer's
// next action has found the gateway again, or run what it left unanswered, the running side,
// the project database and the model agree, the installer was told what the gateway holds,
// and the same road run again goes through. Each stop runs with the gateway started anew, so
// that no stop's leftovers meet another.
namespace {
struct TTwoSidedStop {
  const char* Name;
  const char* Road;  // "readdress" or "delete"
  // The command cut: the running side's ("running"), the database's ("rename", "number",
  // "delete"), or the project's save after the delete ("save").
  const char* Cut;
  const char* Stop;  // "refused", "lost" (run, no answer), "dropped" or "silent"
  // The take-back meets a silent gateway too, this many times: it waits for the installer's
  // next action, and is tried once in each.
  int SilentTakeBacks = 0;
  // What another program did meanwhile: "old number", it gave the old number to the other
  // network before the take-back ran; "new number", the running side lost this network and it
  // gave the new number to the other network before the take-back ran; "old number runs", its
  // read or open of this network started it anew under the old number before the take-back
  // ran ("running": opened); "deleted", it deleted this network and gave its number to the
  // other one before the road.
  std::string_view Elsewhere = "";
  // The status read after the take-back is refused.
  bool ReadBackRefused = false;
  // The window shows this network's node alone, no other network's beside it.
  bool Alone = false;
  // The take-back's reads above are refused rather than left unanswered.
  bool TakeBackRefused = false;
};
void PrintTo(const TTwoSidedStop& row, std::ostream* out) { *out << row.Name; }
class TwoSidedStops : public NetworkAgent, public ::testing::WithParamInterface<TTwoSidedStop> {
 protected:
  sim::Project& Demo() { return *Server->Sim().State().Db.FindProject("DEMO"); }
  // Whether the gateway runs a network of that number for the project.
  bool Runs(const std::string& number) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    return Demo().Live.count(std::stol(number)) == 1;
  }
  std::string RunningState(const std::string& number) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    auto live = Demo().Live.find(std::stol(number));
    return live == Demo().Live.end() ? std::string("(none)") : live->second.InterfaceState;
  }
  size_t UnitsOnBus(const std::string& number) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    auto live = Demo().Live.find(std::stol(number));
    return live == Demo().Live.end() ? 0 : live->second.Units.size();
  }
  bool DatabaseHolds(const std::string& oid) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    return Server->Sim().State().Db.FindOid(oid) != nullptr;
  }
  // Another program renumbers the network on both sides.
  void RenumberElsewhere(TQaldoObject* network, long from, long to) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::DbObject* held = Server->Sim().State().Db.FindOid(network->GetOIDText());
    held->SetValue("Address", std::to_string(to));
    held->SetValue("NetworkNumber", std::to_string(to));
    sim::LiveNetwork moved = std::move(Demo().Live.at(from));
    Demo().Live.erase(from);
    moved.Number = to;
    Demo().Live[to] = std::move(moved);
  }
  std::string Number;  // the new number chosen in Readdress
  void Readdress(const std::string& to) {
    On<TfrmReaddressNetwork>("TfrmReaddressNetwork", [this, to](TfrmReaddressNetwork& form) {
      if (!to.empty()) form.cmbAddress->setCurrentIndex(form.cmbAddress->findText(to.c_str()));
      Number = form.cmbAddress->currentText().toStdString();
      form.btnOK->click();
    });
    Node->Readdress();
  }
};
}  // namespace

TEST_P(TwoSidedStops, LeaveTheRunningSideTheDatabaseAndTheModelAgreeing) {
  const TTwoSidedStop& row = GetParam();
  const std::string road = row.Road, at = row.Cut, stop = row.Stop;
  const std::string before = std::to_string(Ground->GetNetworkNumber());
  const std::string name = Ground->GetTagName();
  const std::string oid = Ground->GetOIDText();
  const std::string cut =
      at == "running"  ? (road == "readdress" ? "net rename !" + oid : "net delete " + before)
      : at == "rename" ? "dbrenamenet !" + oid
      : at == "number" ? "dbset !" + oid + "/NetworkNumber"
      : at == "delete" ? "DBDelete !" + oid
                       : std::string("project save");
  Form->WatchGateway(Ws->Communicator);
  bool known = false;
  BrowserRebuildChildren(Form->Browser(), Node->TreeNode, known);
  const int children = Node->TreeNode->childCount();
  ASSERT_GT(children, 0);
  if (row.Alone) BrowserRemoveNode(Form->Browser(), Form->TreeView1->topLevelItem(1));
  // The installer deletes the network with its node opened and a node below it shown.
  if (road == "delete") {
    Node->TreeNode->setExpanded(true);
    Form->TreeView1->setCurrentItem(Node->TreeNode->child(0));
    UntilPutOffCallsAreDue();
    ASSERT_EQ(Form->Browser()->LastNode, Node->TreeNode->child(0));
  }
  // The network's nodes below its own, and its applications: once the network goes, none of
  // them is shown on the way, nor is anything of it read from the gateway.
  std::vector<const QTreeWidgetItem*> below;
  for (int i = 0; i < Node->TreeNode->childCount(); ++i) below.push_back(Node->TreeNode->child(i));
  std::vector<const QTreeWidgetItem*> shownBelow;
  const QMetaObject::Connection watchShown = QObject::connect(
      Form->TreeView1, &QTreeWidget::currentItemChanged, [&](QTreeWidgetItem* now) {
        if (std::find(below.begin(), below.end(), now) != below.end()) shownBelow.push_back(now);
      });
  struct TDisconnect {
    const QMetaObject::Connection& Connection;
    ~TDisconnect() { QObject::disconnect(Connection); }
  } disconnect{watchShown};
  std::vector<std::string> applicationOids;
  for (int i = 0; i < Ground->Applications->GetCount(); ++i)
    applicationOids.push_back("!" + Ground->Applications->ApplicationAt(i)->GetOIDText());
  const size_t sentBefore = Server->ReceivedLines().size();
  ASSERT_EQ(RunningState(before), "running");
  const std::string otherRan = RunningState(std::to_string(First->GetNetworkNumber()));
  const size_t unitsOnBus = UnitsOnBus(before);
  Answer = 1;
  if (row.Elsewhere == "deleted") {
    {
      std::lock_guard lock(Server->Sim().State().Mutex);
      Server->Sim().State().Db.DeleteObject(Server->Sim().State().Db.FindOid(oid));
      Demo().Live.erase(std::stol(before));
    }
    RenumberElsewhere(First, First->GetNetworkNumber(), std::stol(before));
  }
  const std::string once = " for \"" + cut + "\" times 1";
  // A database that holds the network no more refuses its delete by itself.
  if (row.Elsewhere != "deleted")
    Server->Fault(stop == "refused"   ? qtest::Answer(cut, "408 Operation failed: Busy")
                  : stop == "lost"    ? "delay 600000" + once
                  : stop == "dropped" ? "disconnect" + once
                                      : "silence" + once);
  const std::string takeBackRead = "dbget !" + oid + "/Address";
  // One rule for each silence: the test's clock jumps past a time-out as each is used up.
  for (int i = 0; i < row.SilentTakeBacks; ++i)
    Server->Fault(row.TakeBackRefused ? qtest::Answer(takeBackRead, "408 Operation failed: Busy")
                                      : "silence for \"" + takeBackRead + "\" times 1");
  if (row.ReadBackRefused)
    Server->Fault(qtest::Answer("get //DEMO/!" + oid + " InterfaceState", "408 Busy"));
  std::string told;
  {
    ztest::TReplyClock clock(Server->Sim());
    plat::TScopedClock scope(clock);
    if (stop == "silent" || (row.SilentTakeBacks && !row.TakeBackRefused))
      clock.JumpOnceFaultsTaken();
    try {
      if (road == "readdress")
        Readdress({});
      else
        Node->Delete();
    } catch (const std::exception& e) {
      told = e.what();
    }
  }
  // A take-back whose read tells nothing has put the running side back at once all the same.
  if (row.TakeBackRefused) {
    EXPECT_EQ(RunningState(before), "running");
    // The model shows what the gateway took, the open, not the close before it, once no work
    // uses it and before the next action puts the take-back right.
    UntilPutOffCallsAreDue();
    EXPECT_EQ(Ground->GetInterfaceState(), "running");
  }
  // Only a refusal of the running side's command, which changed nothing, passes on as the
  // gateway's refusal: whatever was taken back is told in a box of its own.
  const bool refusedFirst = at == "running" && stop == "refused";
  EXPECT_EQ(told.empty(), !refusedFirst) << told;
  ASSERT_EQ(Server->Sim().State().Faults.Armed(), row.SilentTakeBacks > 1 ? 1u : 0u)
      << "the command was never cut";
  if (stop == "dropped")
    while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
  if (row.Elsewhere == "old number")
    RenumberElsewhere(First, First->GetNetworkNumber(), std::stol(before));
  if (row.Elsewhere.starts_with("old number runs")) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::LiveNetwork& started = Demo().LiveNet(std::stol(before));
    if (row.Elsewhere.ends_with("(running)")) started.InterfaceState = "running";
  }
  if (row.Elsewhere == "new number") {
    {
      std::lock_guard lock(Server->Sim().State().Mutex);
      Demo().Live.erase(std::stol(Number));
    }
    RenumberElsewhere(First, First->GetNetworkNumber(), std::stol(Number));
  }
  // The installer's next action, a step of which asks for the gateway again.
  auto takeBackReads = [&] {
    const std::vector<std::string> lines = Server->ReceivedLines();
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(takeBackRead) != std::string::npos;
    });
  };
  if (row.SilentTakeBacks > 1) {
    ztest::TReplyClock clock(Server->Sim());
    plat::TScopedClock scope(clock);
    clock.JumpOnceFaultsTaken();
    RunGatewayAction([] { BeforeGatewayAction(); });
    // A gateway silent again holds the action once: the take-back waits for the next one.
    EXPECT_EQ(takeBackReads(), 2);
    EXPECT_TRUE(HasHeldRepairs(Ws->Communicator));
  }
  RunGatewayAction([] { BeforeGatewayAction(); });
  ASSERT_TRUE(Ws->Communicator->IsConnected());
  EXPECT_FALSE(HasHeldRepairs(Ws->Communicator));
  // What the take-back left for the model is done once no work uses it.
  UntilPutOffCallsAreDue();
  // No node the model let go stays the window's: it shows the tree's current node (none in an
  // empty tree), and a row chosen next reads only what stands.
  if (road == "delete") {
    ASSERT_EQ(Form->Browser()->LastNode, Form->TreeView1->currentItem());
    ASSERT_EQ(Form->Browser()->LastNode == nullptr, row.Alone);
  }
  if (Form->lsvMain->topLevelItemCount() > 0) {
    Form->lsvMain->setCurrentItem(Form->lsvMain->topLevelItem(0));
    UntilPutOffCallsAreDue();
  }
  // A take-back that found the change whole after all saves the project with it; a delete the
  // database refused never stood, and its take-back puts the network back.
  const bool stoodLater = row.Elsewhere == "old number" ||
                          (row.SilentTakeBacks && at == "delete" && stop != "refused");
  if (stoodLater) {
    const std::vector<std::string> lines = LinesFrom(takeBackRead);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("project save") != std::string::npos;
    }));
  }
  // What the installer was told, the question asked before the delete aside.
  for (size_t i = 0; i < ShownTexts.size(); ++i)
    if (Shown[i] != 2054) told += ShownTexts[i];
  ShownTexts.clear();
  // A take-back is never told as refused where it stood.
  EXPECT_EQ(told.find("refused to take the change back"), std::string::npos) << told;
  // A gateway that refused the take-back's read did answer: it is told as not saying.
  if (row.TakeBackRefused) {
    EXPECT_EQ(told.find("Once the gateway answers again"), std::string::npos) << told;
    EXPECT_NE(told.find("The gateway did not say what it holds (Busy)"), std::string::npos) << told;
  }
  // A change the take-back found standing is told as standing, not as a repair that failed.
  if (stoodLater) {
    EXPECT_EQ(told.find("could not be put right"), std::string::npos) << told;
    EXPECT_NE(told.find("The change that was to be taken back stands on the gateway after all."),
              std::string::npos)
        << told;
  }
  if (row.Elsewhere == "new number") {
    // The other network keeps the new number on both sides, and runs as it ran.
    EXPECT_EQ(GatewayValue(First, "Address"), Number);
    EXPECT_EQ(RunningState(Number), otherRan);
    EXPECT_FALSE(Runs(before));
    EXPECT_EQ(GatewayValue(Ground, "Address"), before);
    EXPECT_EQ(std::to_string(Ground->GetNetworkNumber()), before);
    EXPECT_NE(told.find("holds network \"" + First->GetTagName() + "\" under Network Number " +
                        Number + ", and this network under Network Number " + before +
                        ": the running network under Network Number " + Number +
                        " is left as it is.\r\n"),
              std::string::npos)
        << told;
    return;
  }
  if (row.Elsewhere == "deleted") {
    // The other network, which the running side's delete met at this number, is put back.
    EXPECT_TRUE(Runs(before));
    EXPECT_EQ(GatewayValue(First, "Address"), before);
    EXPECT_EQ(Project->Networks->FindByNumber(std::stol(before)), nullptr);
    return;
  }
  if (road == "readdress") {
    const std::string held = GatewayValue(Ground, "Address");
    EXPECT_EQ(GatewayValue(Ground, "NetworkNumber"), held);
    EXPECT_EQ(std::to_string(Ground->GetNetworkNumber()), held);
    // What ran keeps running, with its units, under the number both sides hold.
    EXPECT_EQ(RunningState(held), "running") << held;
    EXPECT_EQ(UnitsOnBus(held), unitsOnBus) << held;
    EXPECT_EQ(held, row.Elsewhere == "old number" ? Number : before);
    const std::string heldText =
        refusedFirst
            ? std::string("Busy")
            : "Network Number " + held + " on the running network and in the project database";
    EXPECT_NE(told.find(heldText), std::string::npos) << told;
    if (row.Elsewhere == "old number") return;
    EXPECT_FALSE(Runs(Number));
    // The number is free to take again, and then free to give back.
    const std::string taken = Number;
    for (const std::string& to : {taken, before}) {
      EXPECT_NO_THROW(Readdress(to));
      EXPECT_EQ(GatewayValue(Ground, "Address"), to);
      EXPECT_EQ(std::to_string(Ground->GetNetworkNumber()), to);
      EXPECT_TRUE(Runs(to)) << to;
    }
    EXPECT_EQ(ShownTexts, std::vector<std::string>{});
    return;
  }
  const bool held = DatabaseHolds(oid);
  EXPECT_EQ(Runs(before), held);
  EXPECT_EQ(Project->Networks->FindByNumber(std::stol(before)) != nullptr, held);
  if (!held) {
    EXPECT_EQ(shownBelow.size(), 0u);
    const std::vector<std::string> lines = Server->ReceivedLines();
    auto names = [](const std::string& line, const std::string& oid) {
      for (size_t at = line.find(oid); at != std::string::npos; at = line.find(oid, at + 1))
        if (at + oid.size() == line.size() ||
            !std::isdigit(static_cast<unsigned char>(line[at + oid.size()])))
          return true;
      return false;
    };
    for (size_t i = sentBefore; i < lines.size(); ++i)
      for (const std::string& application : applicationOids)
        EXPECT_FALSE(names(lines[i], application)) << lines[i];
    // The delete stood: told only where what followed it failed, or where the installer was
    // told it would be taken back.
    EXPECT_EQ(told.empty(), at != "save" && !stoodLater) << told;
    if (stoodLater) {
      EXPECT_NE(told.find("network \"" + name +
                          "\" on neither its running side nor in the project "
                          "database."),
                std::string::npos)
          << told;
    }
    if (at == "save") {
      EXPECT_NE(told.find("has saved the deletion of network \"" + name + "\""), std::string::npos)
          << told;
    }
    return;
  }
  // The network stays as it was, its node with its children.
  EXPECT_EQ(Node->TreeNode->childCount(), children);
  if (!refusedFirst) {
    EXPECT_EQ(RunningState(before), "running");
    EXPECT_NE(told.find("network \"" + name + "\" on its running side and in the project database"),
              std::string::npos)
        << told;
  }
  if (row.ReadBackRefused) {
    EXPECT_NE(told.find("could not be read back: Busy."), std::string::npos) << told;
  }
  // The network can be deleted again.
  EXPECT_NO_THROW(Node->Delete());
  EXPECT_FALSE(Runs(before));
  EXPECT_EQ(Project->Networks->FindByNumber(std::stol(before)), nullptr);
  std::lock_guard lock(Server->Sim().State().Mutex);
  EXPECT_EQ(Server->Sim().State().Db.FindOid(oid), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    AtEachCommand, TwoSidedStops,
    ::testing::Values(
        TTwoSidedStop{"RunningRenameRefused", "readdress", "running", "refused"},
        TTwoSidedStop{"RunningRenameLost", "readdress", "running", "lost"},
        TTwoSidedStop{"RunningRenameDropped", "readdress", "running", "dropped"},
        TTwoSidedStop{"RenameRefused", "readdress", "rename", "refused"},
        TTwoSidedStop{"RenameLost", "readdress", "rename", "lost"},
        TTwoSidedStop{"RenameDropped", "readdress", "rename", "dropped"},
        TTwoSidedStop{"RenameSilent", "readdress", "rename", "silent"},
        TTwoSidedStop{"RenameLostTakenBackSilently", "readdress", "rename", "lost", 1},
        TTwoSidedStop{"RenameLostTakenBackSilentlyTwice", "readdress", "rename", "lost", 2},
        TTwoSidedStop{"NumberRefused", "readdress", "number", "refused"},
        TTwoSidedStop{"NumberLost", "readdress", "number", "lost"},
        TTwoSidedStop{"NumberDropped", "readdress", "number", "dropped"},
        TTwoSidedStop{"NumberSilent", "readdress", "number", "silent"},
        TTwoSidedStop{"NumberDroppedOldNumberTaken", "readdress", "number", "dropped", 0,
                      "old number"},
        TTwoSidedStop{"RenameDroppedOldNumberRuns", "readdress", "rename", "dropped", 0,
                      "old number runs"},
        TTwoSidedStop{"RunningRenameLostOldNumberRuns", "readdress", "running", "lost", 1,
                      "old number runs (running)"},
        TTwoSidedStop{"RunningRenameLostNewNumberTaken", "readdress", "running", "lost", 1,
                      "new number"},
        TTwoSidedStop{"RunningDeleteRefused", "delete", "running", "refused"},
        TTwoSidedStop{"RunningDeleteLost", "delete", "running", "lost"},
        TTwoSidedStop{"RunningDeleteDropped", "delete", "running", "dropped"},
        TTwoSidedStop{"DeleteRefused", "delete", "delete", "refused"},
        TTwoSidedStop{"DeleteLost", "delete", "delete", "lost"},
        TTwoSidedStop{"DeleteDropped", "delete", "delete", "dropped"},
        TTwoSidedStop{"DeleteSilent", "delete", "delete", "silent"},
        TTwoSidedStop{"DeleteRefusedReadBackRefused", "delete", "delete", "refused", 0, "", true},
        TTwoSidedStop{"RunningDeleteLostTakenBackSilently", "delete", "running", "lost", 1},
        TTwoSidedStop{"DeleteLostTakenBackSilently", "delete", "delete", "lost", 1},
        TTwoSidedStop{"DeleteLostTakenBackSilentlyAlone", "delete", "delete", "lost", 1, "", false,
                      true},
        TTwoSidedStop{"DeleteRefusedTakeBackReadRefused", "delete", "delete", "refused", 1, "",
                      false, false, true},
        TTwoSidedStop{"ProjectSaveRefused", "delete", "save", "refused"},
        TTwoSidedStop{"DeletedElsewhereNumberTaken", "delete", "delete", "refused", 0, "deleted"}),
    [](const ::testing::TestParamInfo<TTwoSidedStop>& info) { return info.param.Name; });

// A held delete's take-back whose check of the network, or whose own read of it, tells nothing
// (the read refused), or whose check finds it readdressed by another program, leaves the model
// the network the database holds: only the gateway's answer that the network is gone lets it
// go.
class HeldDeleteCheck : public TwoSidedStops {
 protected:
  enum TMeanwhile { CheckRefused, TakeBackReadRefused, ReaddressedElsewhere };
  // The delete's command whose answer is lost ("net delete": the database keeps the network;
  // "DBDelete": it lets it go), and the take-back's read left unanswered: the take-back waits.
  void HoldTakeBack(const std::string& cut) {
    ASSERT_EQ(Node->Network(), Ground);
    Form->WatchGateway(Ws->Communicator);
    DeleteHoldingTheTakeBack(cut);
  }
  std::string Told() {
    std::string told;
    for (const std::string& text : ShownTexts) told += text + "|";
    return told;
  }
  void Run(TMeanwhile meanwhile) {
    const std::string before = std::to_string(Ground->GetNetworkNumber());
    const std::string oid = Ground->GetOIDText();
    HoldTakeBack("net delete " + before);
    if (meanwhile == CheckRefused)
      Server->Fault(qtest::Answer("dbgetxml", "408 Operation failed: Busy"));
    else if (meanwhile == TakeBackReadRefused)
      Server->Fault(qtest::Answer("dbget !" + oid + "/Address", "408 Operation failed: Busy"));
    else {
      std::lock_guard lock(Server->Sim().State().Mutex);
      sim::DbObject* held = Server->Sim().State().Db.FindOid(oid);
      held->SetValue("Address", "250");
      held->SetValue("NetworkNumber", "250");
    }
    RunGatewayAction([] { BeforeGatewayAction(); });
    UntilPutOffCallsAreDue();
    EXPECT_EQ(Server->Sim().State().Faults.Armed(), 0u);
    EXPECT_TRUE(DatabaseHolds(oid));
    EXPECT_NE(Project->Networks->FindByNumber(std::stol(before)), nullptr) << Told();
    EXPECT_EQ(Told().find("on neither its running side"), std::string::npos) << Told();
    // A read that told nothing waits for the next action, which takes the delete back.
    EXPECT_EQ(HasHeldRepairs(Ws->Communicator), meanwhile != ReaddressedElsewhere);
    if (meanwhile == ReaddressedElsewhere) return;
    RunGatewayAction([] { BeforeGatewayAction(); });
    EXPECT_FALSE(HasHeldRepairs(Ws->Communicator));
    EXPECT_EQ(RunningState(before), "running");
    EXPECT_EQ(Project->Networks->FindByNumber(std::stol(before)), Ground);
  }
};
TEST_F(HeldDeleteCheck, CheckRefused) { Run(CheckRefused); }
TEST_F(HeldDeleteCheck, TakeBackReadRefused) { Run(TakeBackReadRefused); }
TEST_F(HeldDeleteCheck, ReaddressedElsewhere) { Run(ReaddressedElsewhere); }
// A held delete that finds the network gone takes it out of the model only once no dialog edits
// a unit of it: until the dialog closes, the network stands with the unit the dialog holds.
TEST_F(HeldDeleteCheck, GoneOnceNoDialogEditsAUnitOfIt) {
  const std::string before = std::to_string(Ground->GetNetworkNumber());
  const std::string oid = Ground->GetOIDText();
  HoldTakeBack("DBDelete !" + oid);
  ASSERT_GT(Ground->Units->GetCount(), 0);
  TZarnUnit* edited = Ground->Units->UnitAt(0);
  TApplicationManager* manager = CurrentApplicationManager();
  auto* editor = New<TddFoundationObject>();
  editor->EditedObject = edited;
  editor->OnFinished = [manager](TDialogDirector* closed) { manager->DirectorFinished(closed); };
  manager->OpenDirectors.push_back(editor);
  RunGatewayAction([] { BeforeGatewayAction(); });
  UntilPutOffCallsAreDue();
  EXPECT_FALSE(DatabaseHolds(oid));
  EXPECT_FALSE(HasHeldRepairs(Ws->Communicator));
  ASSERT_EQ(Project->Networks->FindByNumber(std::stol(before)), Ground);
  EXPECT_GE(Ground->Units->IndexOf(edited), 0);
  editor->Finished();
  UntilPutOffCallsAreDue();
  EXPECT_EQ(Project->Networks->FindByNumber(std::stol(before)), nullptr);
}

// The program closes while the gateway, silent, still holds a take-back unanswered: it asks the
// gateway once, for as long as a ping is given, and tells the take-back as not put right.
TEST_F(NetworkAgent, ClosingOnASilentGatewayWaitsOnePingAndTellsTheTakeBackLeft) {
  const std::string oid = Ground->GetOIDText();
  Form->WatchGateway(Ws->Communicator);
  Server->Fault("delay 600000 for \"dbrenamenet !" + oid + "\" times 1");
  Server->Fault("silence for \"dbget !" + oid + "/Address\" times 1");
  On<TfrmReaddressNetwork>("TfrmReaddressNetwork",
                           [](TfrmReaddressNetwork& form) { form.btnOK->click(); });
  {
    ztest::TReplyClock clock(Server->Sim());
    plat::TScopedClock scope(clock);
    clock.JumpOnceFaultsTaken();
    EXPECT_NO_THROW(Node->Readdress());
  }
  ASSERT_EQ(Server->Sim().State().Faults.Armed(), 0u);
  ASSERT_TRUE(HasUnansweredRepairs(Ws->Communicator));
  // Once the gateway answered a ping, it has every line the road sent.
  ASSERT_TRUE(PingAnswered(Ws->Communicator));
  Server->Fault("silence");
  Shown.clear();
  ShownTexts.clear();
  const size_t before = Server->ReceivedLines().size();
  {
    qtest::TJumpingClock clock;
    plat::TScopedClock scope(clock);
    EndHeldRepairs(Ws->Communicator);
  }
  // The gateway answers again, and so has every line the close sent.
  Server->Sim().State().Faults.Clear();
  ASSERT_TRUE(PingAnswered(Ws->Communicator));
  std::vector<std::string> stops;
  const std::vector<std::string> lines = Server->ReceivedLines();
  for (size_t i = before; i < lines.size(); ++i)
    if (lines[i].rfind("STOP ", 0) == 0) stops.push_back(lines[i]);
  ASSERT_EQ(stops.size(), 1u) << ::testing::PrintToString(stops);
  EXPECT_NE(
      stops[0].find("Exceeded timeout of " + std::to_string(TqdHeartBeat::PingTimeOut) + "ms"),
      std::string::npos)
      << stops[0];
  ASSERT_EQ(Shown, std::vector<int>{RepairsLeftMessage});
  EXPECT_NE(ShownTexts[0].find("the change taken back, to "), std::string::npos) << ShownTexts[0];
}

// A telephone edit that stood, its modem's init string among the values typed, leaves the
// interface's log-in values in the model as the gateway holds them.
TEST_F(NetworkAgent, ATelephoneEditThatStoodLeavesTheLogInValuesAsTheGatewayHoldsThem) {
  TNetworkInterface* telephone = First->GetInterface();
  EXPECT_NO_THROW(EditToTelephone("ATZ"));
  EXPECT_EQ(Shown, std::vector<int>{});
  ExpectTheInterfaceAsTheGatewayHoldsIt(telephone);
  EXPECT_EQ(LogInInModel(telephone), LogInOnGateway(telephone));
  for (int i = 0; i < telephone->Property->GetCount(); ++i)
    EXPECT_FALSE(telephone->Property->PropertyAt(i)->HasPlaceholderOid())
        << telephone->Property->PropertyAt(i)->GetName();
}

// A log-in value the gateway refuses part way and will not take back is told once, as the half
// that stays, by the add that leaves it: the value's own add where the interface stood before
// it (Edit Network to a telephone), none where the network it is part of is taken back whole
// with it (a new telephone network), which leaves nothing of either.
TEST_F(NetworkAgent, AHalfLogInValueIsToldOnceByTheAddThatLeavesIt) {
  struct TRoad {
    const char* Name;
    std::function<std::string()> FirstValue;  // the first log-in value's Value write
    std::function<void()> Run;
    bool Stays;  // half of the log-in value stays on the gateway
  };
  const int32_t made = 12;
  const std::vector<TRoad> roads = {
      {"Edit Network to a telephone", [&] { return "dbset !" + NextOid() + "/Value"; },
       [&] { EditToTelephone(); }, true},
      // The network, its interface, then its log-in values.
      {"a new telephone network", [&] { return "dbset !" + NextOid(2) + "/Value"; },
       [&] {
         TZarnNetwork* network = Project->Networks->CreateNetwork(0);
         network->SetNetworkNumber(made);
         network->TagName->SetAsString("Telephone");
         TNetworkInterface* link = network->GetInterface();
         link->SetInterfaceType(nitDorn);
         link->InterfaceAddress->SetAsString("/dev/ttyS1");
         link->Property->SetValue("number", "5551234");
         link->Property->SetValue("username", "7");
         link->Property->SetValue("password", "1234");
         SaveNewOrTakeOut(network, {"CreateNetwork"});
       },
       false},
  };
  // What reaches the top is told there, as the program's exception hook does.
  if (!ErrorManager()->FindError(100000, false))
    ErrorManager()->RegisterError(100000, 100000, "%1", dtError);
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    Server->Fault(qtest::Answer(road.FirstValue(), "446 Bad attribute"));
    Server->Fault(qtest::Answer("dbdelete", "408 Operation failed: Busy"));
    Shown.clear();
    try {
      road.Run();
    } catch (const std::exception& e) {
      ErrorManager()->HandleException(e);
    }
    EXPECT_EQ(Server->Sim().State().Faults.Armed(), 0u) << "a fault was never met";
    EXPECT_EQ(std::count(Shown.begin(), Shown.end(), HalfObjectStaysMessage), road.Stays ? 1 : 0);
    EXPECT_EQ(Shown.size(), 1u);
    if (!road.Stays) {
      std::lock_guard lock(Server->Sim().State().Mutex);
      for (auto& network :
           Server->Sim().State().Db.FindProject("DEMO")->ProjectObject()->Children) {
        const std::string* number = network->Value("NetworkNumber");
        EXPECT_TRUE(network->Kind != "Network" || (number && *number != std::to_string(made)))
            << network->Oid;
      }
    }
  }
}

// An edit of the network that stood in part, or whose project save after it met the dropped
// link, is told as what stood (with the project not saved on the gateway), and the model keeps
// what the gateway took. A bridge added after it that fails, or leaves half a unit, is told in
// one box with what stood before it: the name, the bridge's near unit.
TEST_F(NetworkAgent, AnEditThatStoodIsToldSoWhateverFailsAfterIt) {
  TZarnNetwork* ground = Node->Network();
  const std::string port = "dbset !" + ground->GetInterface()->GetOIDText() + "/InterfaceAddress";
  struct TCase {
    const char* Name;
    std::function<std::vector<std::string>()> Faults;
    bool Drops;
    const char* NewName;
    bool ProjectSaved;                     // the project's own save went through before the failure
    const char* Told;                      // what did not stand, in the box's words
    bool AddsBridge = false;               // made a bridge, with "add bridge" ticked
    int Message = SavedThenFailedMessage;  // the one box
    bool NewPort = false;                  // the serial interface moved to another port
  };
  auto fault = [](std::string text) { return [text] { return std::vector<std::string>{text}; }; };
  // What reaches the top is told there, as the program's exception hook does.
  if (!ErrorManager()->FindError(100000, false))
    ErrorManager()->RegisterError(100000, 100000, "%1", dtError);
  AnswerBridge([](TfrmGetBridgeSerial& form) {
    form.edtNearSideTag->setText("HALL LINK");
    form.edtFarSideTag->setText("HALL LINK FAR");
    form.btnOK->click();
  });
  for (const TCase& c : {
           TCase{"the interface refused after the name",
                 fault(qtest::Answer(port, "446 Bad attribute")), false, "Downstairs", false,
                 "did not save the new Network Interface", false, SavedThenFailedMessage, true},
           TCase{"the link gone at the project save",
                 fault("disconnect for \"project save\" times 1"), true, "Cellar", false,
                 "What follows the save failed"},
           TCase{"the bridge's add refused after the project's restart",
                 fault(qtest::Answer("DBAdd", "400 Syntax Error")), false, "Hall", true,
                 "The bridge units were not added", true},
           TCase{"the bridge's near unit left half made",
                 [this] {
                   return std::vector<std::string>{
                       qtest::Answer("dbset !" + NextOid() + "/Address", "446 Bad attribute"),
                       qtest::Answer("DBDelete", "408 Operation failed: Busy")};
                 },
                 false, "Attic", true, "that half-made unit stays", true, 20083},
           // The near unit stood, and the project's save after it: it is named with the name.
           TCase{"the bridge's far unit refused after its near unit",
                 fault("error \"400 Syntax Error\" for \"DBAdd\" skip 1 times 1"), false, "Porch",
                 true, "Bridge Unit \"HALL LINK\". What follows the save failed:", true},
       }) {
    SCOPED_TRACE(c.Name);
    // A bridge is added to a network that was none.
    if (c.AddsBridge) {
      ground->GetInterface()->SetInterfaceType(nitNbx);
      SetGatewayValue(ground->GetInterface(), "InterfaceType", "Nbx");
    }
    On<TfrmAddNetwork>("TfrmAddNetwork", [&c](TfrmAddNetwork& form) {
      form.edtName->setText(c.NewName);
      if (c.NewPort) form.cmbAddress->setCurrentIndex(form.cmbAddress->findText("/dev/ttyS1"));
      if (c.AddsBridge) {
        form.cmbNetworkType->setCurrentIndex(form.cmbNetworkType->findText("Bridge - Wired"));
        form.cmbTransitNetwork->setCurrentIndex(form.cmbTransitNetwork->findText("First Floor"));
        form.chkAddBridge->click();
        form.cmbBridge->setCurrentIndex(form.cmbBridge->findText("<New Unit>"));
      }
      form.btnOK->click();
    });
    Shown.clear();
    ShownTexts.clear();
    for (const std::string& text : c.Faults()) Server->Fault(text);
    try {
      Node->Edit();
    } catch (const std::exception& e) {
      ErrorManager()->HandleException(e);
    }
    EXPECT_EQ(Shown, std::vector<int>{c.Message});
    const std::string told = ShownTexts.empty() ? std::string() : ShownTexts.front();
    EXPECT_NE(told.find("has saved the new Network Name"), std::string::npos) << told;
    EXPECT_NE(told.find(c.Told), std::string::npos) << told;
    EXPECT_EQ(told.find("was not saved on the gateway") == std::string::npos, c.ProjectSaved)
        << told;
    EXPECT_EQ(ground->GetTagName(), c.NewName);
    if (c.Drops) {
      while (Ws->Communicator->IsConnected()) plat::ProcessMessages();
      ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
    }
  }
}

// Each part of the address shows whole in its field, its first digit not scrolled out of
// sight.
TEST_F(NetworkAgent, EditNetworkShowsEachPartOfTheIPAddressWhole) {
  On<TfrmAddNetwork>("TfrmAddNetwork", [](TfrmAddNetwork& form) {
    TIPEdit* address = form.ipEditAddress;
    ASSERT_TRUE(address->isVisible());
    for (QLineEdit* field : address->edtIP) {
      const QString text = field->text();
      SCOPED_TRACE(text.toStdString());
      EXPECT_GE(field->x(), address->contentsRect().left());
      EXPECT_LE(field->geometry().right(), address->contentsRect().right());
      // From its start to its end the caret crosses the whole text: nothing is scrolled away.
      field->end(false);
      const int end = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
      field->home(false);
      const int start = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
      EXPECT_EQ(end - start, field->fontMetrics().horizontalAdvance(text));
      field->end(false);
      EXPECT_EQ(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(), end);
    }
    form.btnCancel->click();
  });
  TZarnNetworkGUIAgent agent;
  agent.EditNetwork(First);
  EXPECT_EQ(Opened, std::vector<std::string>{"TfrmAddNetwork"});
}

TEST_F(NetworkAgent, EditNetworkShowsTheSerialPortAndTheTelephoneInterfacesLogIn) {
  On<TfrmAddNetwork>("TfrmAddNetwork", [](TfrmAddNetwork& form) {
    EXPECT_EQ(form.cmbAddress->currentText().toStdString(), "/dev/ttyS0");
    form.btnCancel->click();
  });
  TZarnNetworkGUIAgent agent;
  agent.EditNetwork(Ground);

  TNetworkInterface* link = First->GetInterface();
  link->SetInterfaceType(nitDorn);
  link->InterfaceAddress->SetAsString("/DEV/TTYS1 ");
  link->Property->SetValue("number", "5551234");
  link->Property->SetValue("username", "7");
  link->Property->SetValue("password", "1234");
  link->Property->SetValue("init", "ATZ");
  On<TfrmAddNetwork>("TfrmAddNetwork", [](TfrmAddNetwork& form) {
    EXPECT_EQ(form.cmbNetworkType->currentText().toStdString(), "DORN");
    EXPECT_EQ(form.cmbModemAddress->currentText().toStdString(), "/dev/ttyS1");
    EXPECT_EQ(form.edtDornNumber->text().toStdString(), "5551234");
    EXPECT_EQ(form.edtDornUsername->text().toStdString(), "7");
    EXPECT_EQ(form.edtDornPassword->text().toStdString(), "1234");
    EXPECT_EQ(form.edtModemInit->text().toStdString(), "ATZ");
    form.edtDornPassword->setText("98765");
    form.btnOK->click();
  });
  agent.EditNetwork(First);
  EXPECT_EQ(link->InterfaceAddress->GetAsString(), "/dev/ttyS1");
  EXPECT_EQ(link->Property->GetValue("password"), "98765");
  // The interface's save does not carry the modem's init string: the gateway never got it.
  EXPECT_EQ(link->Property->GetValue("init"), "");
}

TEST_F(NetworkAgent, ABridgePairIsMadeOnlyWhenANetworkBecomesABridge) {
  On<TfrmAddNetwork>("TfrmAddNetwork", [](TfrmAddNetwork& form) {
    form.cmbNetworkType->setCurrentIndex(form.cmbNetworkType->findText("Bridge - Wired"));
    form.cmbTransitNetwork->setCurrentIndex(form.cmbTransitNetwork->findText("Ground Floor"));
    form.chkAddBridge->click();
    form.cmbBridge->setCurrentIndex(form.cmbBridge->findText("<New Unit>"));
    form.btnOK->click();
  });
  AnswerBridge([](TfrmGetBridgeSerial& form) {
    EXPECT_FALSE(form.cmbFarNetwork->isEnabled());
    EXPECT_EQ(form.edtNearSideAddress->text().toStdString(), "253");
    EXPECT_EQ(form.edtFarSideAddress->text().toStdString(), "254");
    form.edtNearSideTag->setText("STAIRS LINK");
    form.edtFarSideTag->setText("STAIRS LINK FAR");
    form.btnOK->click();
  });
  TZarnNetworkGUIAgent agent;
  agent.EditNetwork(First);
  EXPECT_EQ(Opened, (std::vector<std::string>{"TfrmAddNetwork", "TfrmGetBridgeSerial"}));
  EXPECT_EQ(First->GetInterface()->InterfaceAddress->GetAsString(), "254/p/252");
  TZarnUnit* nearHalf = UnitAt(Ground, 253);
  TZarnUnit* farHalf = UnitAt(First, 254);
  ASSERT_NE(nearHalf, nullptr);
  ASSERT_NE(farHalf, nullptr);
  EXPECT_EQ(nearHalf->GetUnitType(), "NBV2");
  EXPECT_EQ(farHalf->GetUnitType(), "NBV2_FAR");
  EXPECT_EQ(farHalf->GetTagName(), "STAIRS LINK FAR");
  EXPECT_EQ(farHalf->CatalogNumber->GetAsString(), "ZB-NB2");
  EXPECT_FALSE(nearHalf->HasPlaceholderOid());

  // Already a bridge: editing it again makes no further pair.
  Opened.clear();
  On<TfrmAddNetwork>("TfrmAddNetwork", [](TfrmAddNetwork& form) {
    EXPECT_FALSE(form.chkAddBridge->isEnabled());
    form.chkAddBridge->setChecked(true);
    form.btnOK->click();
  });
  const int units = Ground->Units->GetCount();
  agent.EditNetwork(First);
  EXPECT_EQ(Opened, std::vector<std::string>{"TfrmAddNetwork"});
  EXPECT_EQ(Ground->Units->GetCount(), units);
}

TEST_F(NetworkAgent, CopyTagsAsksAndReportsAndReaddressTakesTheHighestFreeNumber) {
  On<TfrmSelectNetwork>("TfrmSelectNetwork", [](TfrmSelectNetwork& form) {
    EXPECT_EQ(form.cmbNetwork->count(), 2);
    form.cmbNetwork->setCurrentIndex(form.cmbNetwork->findText("First Floor"));
    form.btnOK->click();
  });
  Node->CopyTags();
  EXPECT_EQ(Shown, (std::vector<int>{23115, 23111}));
  Shown.clear();
  Answer = 2;
  Node->CopyTags();
  EXPECT_EQ(Shown, std::vector<int>{23115});

  On<TfrmReaddressNetwork>("TfrmReaddressNetwork", [](TfrmReaddressNetwork& form) {
    EXPECT_EQ(form.cmbAddress->currentText().toStdString(), "252");
    // 1 to 254 but the project's two networks: never 0.
    EXPECT_EQ(form.cmbAddress->count(), 252);
    EXPECT_EQ(form.cmbAddress->itemText(0).toStdString(), "1");
    form.btnOK->click();
  });
  Node->Readdress();
  EXPECT_FALSE(LinesFrom("252").empty());
  EXPECT_EQ(Ground->GetNetworkNumber(), 252);
}

// The network itself offered as the source of its own tags copies nothing: OK tells so and
// the form stays for another choice; no import is told of.
TEST_F(NetworkAgent, CopyTagsRefusesTheNetworkItselfAsTheSource) {
  std::vector<std::string> boxes;
  bool stayed = false;
  On<TfrmSelectNetwork>("TfrmSelectNetwork", [&](TfrmSelectNetwork& form) {
    form.cmbNetwork->setCurrentIndex(form.cmbNetwork->findText("Ground Floor"));
    form.btnOK->click();
    stayed = form.isVisible();
    form.btnCancel->click();
  });
  Handlers["QMessageBox"] = [&](QDialog& dialog) {
    if (auto* box = dynamic_cast<QMessageBox*>(&dialog)) boxes.push_back(box->text().toStdString());
  };
  const size_t sent = Server->ReceivedLines().size();
  Node->CopyTags();
  EXPECT_EQ(boxes, std::vector<std::string>{"Tags cannot be copied from a network into itself"});
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(Server->ReceivedLines().size(), sent);
}

// Three groups to copy, the gateway refusing the second: the first and the third are copied
// all the same, and one box at the end tells which was not, in place of "All Tags Imported".
TEST_F(NetworkAgent, CopyTagsCopiesEveryGroupTheGatewayTakesAndTellsTheRestOnce) {
  On<TfrmSelectNetwork>("TfrmSelectNetwork", [](TfrmSelectNetwork& form) {
    form.cmbNetwork->setCurrentIndex(form.cmbNetwork->findText("First Floor"));
    form.btnOK->click();
  });
  Server->Fault("error \"400 Operation failed: value refused\" for dbadd skip 1 times 1");
  ShownTexts.clear();
  EXPECT_NO_THROW(Node->CopyTags());
  EXPECT_EQ(Shown, (std::vector<int>{23115, SavedThenFailedMessage}));
  TZarnApplication* lighting = Ground->Applications->GetApplication(56, false);
  ASSERT_NE(lighting, nullptr);
  for (auto [address, name] :
       std::vector<std::pair<int32_t, std::string>>{{10, "Bedroom 1"}, {12, "Landing"}}) {
    TZarnGroup* group = lighting->Groups->GetGroup(address, false);
    ASSERT_NE(group, nullptr) << address;
    EXPECT_EQ(group->GetTagName(), name);
  }
  const std::string told = ShownTexts.size() == 2 ? ShownTexts.back() : std::string();
  EXPECT_NE(told.find("Not copied: group \"Bedroom 2\""), std::string::npos) << told;
}

TEST_F(NetworkAgent, AddUnitsAsksEachIdentityAndKeepsThoseMadeBeforeACancel) {
  ChooseUnits("ZB-K4", 5);
  AnswerIdentities({{"PORCH KEYS", 40}, {"", 41}});
  TZarnNetworkGUIAgent agent;
  agent.SetNetwork(Ground);
  std::vector<TZarnUnit*> added;
  const size_t sent = Server->ReceivedLines().size();
  // The second unit was the last one made.
  EXPECT_TRUE(agent.AddUnits(added));
  EXPECT_EQ(MaxToAdd, 99);
  EXPECT_EQ(Captions, (std::vector<std::string>{"Unit Identity  (Unit 1 of 5)",
                                                "Unit Identity  (Unit 2 of 5)",
                                                "Unit Identity  (Unit 3 of 5)"}));
  EXPECT_EQ(Firmware, (std::vector<std::string>{"1.0", "2.0"}));
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0], UnitAt(Ground, 40));
  EXPECT_EQ(added[0]->GetTagName(), "PORCH KEYS");
  EXPECT_EQ(added[1]->GetTagName(), "NEWUNIT");
  EXPECT_EQ(added[1]->GetUnitName(), "NEWUNIT");
  EXPECT_EQ(added[1]->GetFirmwareVersion(), "2.0");
  EXPECT_EQ(added[1]->CatalogNumber->GetAsString(), "ZB-K4");
  EXPECT_FALSE(added[1]->HasPlaceholderOid());
  std::vector<std::string> lines = Server->ReceivedLines();
  EXPECT_GE(std::count_if(lines.begin() + sent, lines.end(),
                          [](const std::string& line) {
                            return line.find("project save") != std::string::npos;
                          }),
            2);
}

// Add Units meets a gateway that fails after a unit, or a pair's near half, stood: the
// failure is told as following the save, and the units that stood are given back to be listed.
TEST_F(NetworkAgent, AFailureAfterAnAddedUnitStoodIsToldAsSuchAndTheUnitListed) {
  auto keys = [this] {
    ChooseUnits("ZB-K4", 2);
    AnswerIdentities({{"PORCH KEYS", 40}, {"HALL KEYS", 41}});
  };
  auto pair = [this] {
    First->Units->UnitAt(0)->SetUnitType("WRC4");
    ChooseUnits("ZB-GW", 1);
    AnswerBridge([](TfrmGetBridgeSerial& form) {
      form.edtNearSideSerial->setText("123456");
      form.btnOK->click();
    });
  };
  struct TCase {
    const char* Name;
    std::function<void()> Choose;
    std::string Refused;  // the command refused, with the matching commands let pass before
    int32_t Stood;        // the address of the unit given back
  };
  const std::vector<TCase> cases = {
      {"the first unit's project save", keys, "\"project save\" skip 0", 40},
      {"the second unit", keys, "dbadd skip 1", 40},
      {"the pair's far half", pair, "dbadd skip 1", 253},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Captions.clear();
    c.Choose();
    Server->Fault("error \"400 Syntax Error\" for " + c.Refused + " times 1");
    TZarnNetworkGUIAgent agent;
    agent.SetNetwork(Ground);
    std::vector<TZarnUnit*> added;
    EXPECT_THROW(agent.AddUnits(added), EQaldoUnitSavedThenFailed);
    EXPECT_EQ(Server->Sim().State().Faults.Armed(), 0u);
    TZarnUnit* stood = UnitAt(Ground, c.Stood);
    ASSERT_NE(stood, nullptr);
    EXPECT_FALSE(stood->HasPlaceholderOid());
    EXPECT_EQ(added, std::vector<TZarnUnit*>{stood});
    stood->Delete();
    stood->Free();
  }
}

TEST_F(NetworkAgent, TheMostUnitsToAddAndNoMixingOfWiredAndWireless) {
  On<TfrmSelectUnitNew>("TfrmSelectUnitNew", [this](TfrmSelectUnitNew& form) {
    MaxToAdd = form.edtNumberToAdd->MaxValue;
  });
  TZarnNetworkGUIAgent agent;
  agent.SetNetwork(Ground);
  std::vector<TZarnUnit*> added;
  while (Ground->Units->GetCount() < 200) Ground->Units->CreateUnit();
  EXPECT_FALSE(agent.AddUnits(added));
  EXPECT_EQ(MaxToAdd, 55);

  ChooseUnits("ZW-K4D", 1);
  EXPECT_THROW(agent.AddUnits(added), EAddingWirelessUnitToWiredNetwork);
  Ground->Units->UnitAt(0)->SetUnitType("WKH4D1");
  for (int i = 1; i < Ground->Units->GetCount(); ++i) Ground->Units->UnitAt(i)->SetUnitType("WRC4");
  ChooseUnits("ZB-K4", 1);
  EXPECT_THROW(agent.AddUnits(added), EAddingWiredUnitToWirelessNetwork);
  EXPECT_TRUE(added.empty());
  EXPECT_EQ(CurrentApplicationManager()->WaitCount, 0);
}

TEST_F(NetworkAgent, ABridgeTypeAddsAPairAndTheNearHalfJoinsTheList) {
  // The wireless side of a gateway goes to a wireless network.
  First->Units->UnitAt(0)->SetUnitType("WRC4");
  ChooseUnits("ZB-GW", 1);
  AnswerBridge([](TfrmGetBridgeSerial& form) {
    EXPECT_EQ(form.windowTitle().toStdString(), "Wireless Gateway Serial Number");
    EXPECT_EQ(form.gbFarSide->title().toStdString(), "Far side of the Wireless Gateway");
    EXPECT_EQ(form.cmbFarNetwork->currentText().toStdString(), "First Floor");
    form.edtNearSideSerial->setText("123456");
    form.btnOK->click();
  });
  TZarnNetworkGUIAgent agent;
  agent.SetNetwork(Ground);
  std::vector<TZarnUnit*> added;
  EXPECT_TRUE(agent.AddUnits(added));
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0], UnitAt(Ground, 253));
  EXPECT_EQ(added[0]->GetUnitType(), "GWW");
  EXPECT_EQ(added[0]->GetFirmwareVersion(), "1.5");
  TZarnUnit* farHalf = UnitAt(First, 254);
  ASSERT_NE(farHalf, nullptr);
  EXPECT_EQ(farHalf->GetUnitType(), "WGW_FAR");
  // The wireless half takes its own default firmware, not the wired half's.
  EXPECT_EQ(farHalf->GetFirmwareVersion(), "3.1");
}

TEST_F(NetworkAgent, AddApplicationSavesOnOKAndFreesOnCancel) {
  TZarnNetworkGUIAgent agent;
  const int count = Ground->Applications->GetCount();
  On<TfrmApplication>("TfrmApplication", [](TfrmApplication& form) { form.btnCancel->click(); });
  EXPECT_EQ(agent.AddApplication(Ground), nullptr);
  EXPECT_EQ(Ground->Applications->GetCount(), count);

  On<TfrmApplication>("TfrmApplication", [](TfrmApplication& form) {
    form.edtName->setText("Blinds");
    form.btnOK->click();
  });
  TZarnApplication* added = agent.AddApplication(Ground);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(Ground->Applications->GetCount(), count + 1);
  EXPECT_EQ(added->GetTagName(), "Blinds");
  EXPECT_FALSE(added->HasPlaceholderOid());
  EXPECT_EQ(Opened, (std::vector<std::string>{"TfrmApplication", "TfrmApplication"}));
}

class BridgeAgent : public NetworkAgent {
 protected:
  void SetUp() override {
    NetworkAgent::SetUp();
    Agent.Project = Project;
    Agent.Network = Ground;
  }
  TZarnBridgeGUIAgent Agent;
};

TEST_F(BridgeAgent, WithoutAnAdjacentNetworkTheFormShows3098AndNothingIsMade) {
  // A project of one network.
  Project->Networks->Remove(First);
  TOwned<TZarnNetwork> gone(First);
  bool disabled = false;
  On<TfrmGetBridgeSerial>("TfrmGetBridgeSerial", [&disabled](TfrmGetBridgeSerial& form) {
    plat::ProcessMessages();
    disabled = !form.gbNearSide->isEnabled() && !form.gbFarSide->isEnabled();
  });
  const int units = Ground->Units->GetCount();
  EXPECT_EQ(Agent.CreateBridgeUnits("NBV2", "2.0", nullptr, "ZB-NB2"), nullptr);
  EXPECT_TRUE(disabled);
  EXPECT_EQ(Shown, std::vector<int>{3098});
  EXPECT_EQ(Ground->Units->GetCount(), units);
}

TEST_F(BridgeAgent, ANetworkBridgeNeverJoinsANetworkWithAWirelessUnit) {
  First->Units->UnitAt(0)->SetUnitType("WRC4");
  On<TfrmGetBridgeSerial>("TfrmGetBridgeSerial", [](TfrmGetBridgeSerial& form) {
    EXPECT_EQ(form.cmbFarNetwork->count(), 0);
    form.btnCancel->click();
  });
  EXPECT_EQ(Agent.CreateBridgeUnits("NBV2", "2.0", nullptr, "ZB-NB2"), nullptr);
}

TEST_F(BridgeAgent, ATakenFirstChoiceIsClearedSilentlyALaterOneIsReported) {
  TZarnUnit* blocker = First->Units->CreateUnit();
  blocker->SetUnitAddress(254);
  blocker->SetAddress(254);
  AnswerBridge([this](TfrmGetBridgeSerial& form) {
    EXPECT_EQ(form.cmbFarNetwork->currentIndex(), -1);
    EXPECT_FALSE(form.btnOK->isEnabled());
    EXPECT_TRUE(Shown.empty());
    form.cmbFarNetwork->setCurrentIndex(0);
    EXPECT_EQ(Shown, std::vector<int>{3097});
    EXPECT_FALSE(form.btnOK->isEnabled());
    form.btnCancel->click();
  });
  const int units = Ground->Units->GetCount();
  EXPECT_EQ(Agent.CreateBridgeUnits("NBV1", "1.0", nullptr, "ZB-NB1"), nullptr);
  EXPECT_EQ(Agent.NearUnit(), nullptr);
  EXPECT_EQ(Ground->Units->GetCount(), units);
}

TEST_F(BridgeAgent, OKRefusesAnAddressTakenInTheOwnNetwork) {
  TZarnUnit* blocker = Ground->Units->CreateUnit();
  blocker->SetUnitAddress(253);
  blocker->SetAddress(253);
  AnswerBridge([this](TfrmGetBridgeSerial& form) {
    form.btnOK->click();
    EXPECT_EQ(Shown, std::vector<int>{3097});
    EXPECT_TRUE(form.isVisible());
    form.btnCancel->click();
  });
  EXPECT_EQ(Agent.CreateBridgeUnits("NBV2", "2.0", nullptr, "ZB-NB2"), nullptr);
}

// Confirmed without a network for the far half (none chosen, none at the near half's
// address): the pair is reported as not made, and neither half was saved.
TEST_F(BridgeAgent, AFarHalfWithNowhereToGoLeavesNothingSaved) {
  AnswerBridge([this](TfrmGetBridgeSerial& form) {
    {
      const QSignalBlocker blocker(form.cmbFarNetwork);
      form.cmbFarNetwork->setCurrentIndex(-1);
    }
    Agent.AdjacentNetwork = nullptr;
    form.edtFarSideAddress->setText("254");
    form.btnOK->click();
  });
  const int units = Ground->Units->GetCount();
  EXPECT_EQ(Agent.CreateBridgeUnits("NBV2", "2.0", nullptr, "ZB-NB2"), nullptr);
  EXPECT_EQ(Ground->Units->GetCount(), units);
  EXPECT_EQ(Agent.NearUnit(), nullptr);
}

TEST_F(BridgeAgent, ATypeOfNoBridgeKindMakesNothing) {
  const int units = Ground->Units->GetCount();
  EXPECT_EQ(Agent.CreateBridgeUnits("", "1.0", nullptr, ""), nullptr);
  EXPECT_EQ(Agent.CreateBridgeUnits("KEY4", "1.0", nullptr, "ZB-K4"), nullptr);
  EXPECT_TRUE(Opened.empty());
  EXPECT_EQ(Ground->Units->GetCount(), units);
}

TEST(BridgeKinds, TheKindComesFromTheCodeInTheTypeName) {
  const struct {
    const char* Type;
    const char* Near;
    const char* Far;
    bool Gateway;
  } kinds[] = {
      {"nbv1", "NBV1", "NBV1_FAR", false},
      {"NBV2_FAR", "NBV2", "NBV2_FAR", false},
      {"GWW_PLUS", "GWW", "WGW_FAR", true},
      {"WGW_PLUS_FAR", "WGW", "GWW_FAR", true},
      {"KEY4", "", "", false},
  };
  for (const auto& k : kinds) {
    const TBridgeKind kind = BridgeKindOf(k.Type);
    EXPECT_EQ(kind.NearType, k.Near) << k.Type;
    EXPECT_EQ(kind.FarType, k.Far) << k.Type;
    EXPECT_EQ(kind.WirelessGateway, k.Gateway) << k.Type;
  }
}

// Copy Tags with a read of the gateway or the project save refused, each in turn: the refusal is
// told in the gateway's words, never as "All Tags Imported", and the applications at 56 and 202
// with their groups are what the gateway holds.
TEST_F(NetworkAgent, CopyTagsRefusedAtAReadOrItsSaveTellsTheGatewaysWords) {
  auto choose = [this] {
    On<TfrmSelectNetwork>("TfrmSelectNetwork", [](TfrmSelectNetwork& form) {
      form.cmbNetwork->setCurrentIndex(form.cmbNetwork->findText("First Floor"));
      form.btnOK->click();
    });
  };
  auto model = [this] {
    std::vector<std::string> held;
    for (int i = 0; i < Ground->Applications->GetCount(); ++i) {
      TZarnApplication* application = Ground->Applications->ApplicationAt(i);
      if (application->GetAddress() != 56 && application->GetAddress() != 202) continue;
      held.push_back(application->GetAddressDecimal() + " " + application->GetTagName());
      for (int g = 0; g < application->Groups->GetCount(); ++g) {
        TZarnGroup* group = application->Groups->GroupAt(g);
        held.push_back(application->GetAddressDecimal() + "/" + group->GetAddressDecimal() + " " +
                       group->GetTagName());
      }
    }
    std::sort(held.begin(), held.end());
    return held;
  };
  auto gateway = [this] {
    std::vector<std::string> held;
    auto text = [](const sim::DbObject& object, const char* name) {
      const std::string* value = object.Value(name);
      return value ? *value : std::string("none");
    };
    std::lock_guard lock(Server->Sim().State().Mutex);
    for (auto& application :
         Server->Sim().State().Db.FindProject("DEMO")->FindNetwork(Ground->GetAddress())->Children) {
      const std::string address = text(*application, "Address");
      if (application->Kind != "Application" || (address != "56" && address != "202")) continue;
      held.push_back(address + " " + text(*application, "TagName"));
      for (auto& group : application->Children)
        if (group->Kind == "Group")
          held.push_back(address + "/" + text(*group, "Address") + " " + text(*group, "TagName"));
    }
    std::sort(held.begin(), held.end());
    return held;
  };
  // The reads and the project save of a copy the gateway takes whole, in order.
  choose();
  const size_t mark = Server->ReceivedLines().size();
  Node->CopyTags();
  ASSERT_EQ(Shown, (std::vector<int>{23115, 23111}));
  std::vector<std::string> refusable;
  {
    const std::vector<std::string> lines = Server->ReceivedLines();
    for (size_t i = mark; i < lines.size(); ++i)
      for (const char* command : {"dbgetxml", "project save"})
        if (lines[i].rfind("--", 0) != 0 && LowerCase(lines[i]).find(command) != std::string::npos)
          refusable.push_back(command);
  }
  ASSERT_THAT(refusable, ::testing::Contains("dbgetxml"));
  ASSERT_THAT(refusable, ::testing::Contains("project save"));
  for (size_t at = 0; at < refusable.size(); ++at) {
    const long before = std::count(refusable.begin(), refusable.begin() + at, refusable[at]);
    SCOPED_TRACE(refusable[at] + " #" + std::to_string(before));
    TearDown();
    SetUp();
    choose();
    Server->Fault("error \"400 Syntax Error: not now\" for \"" + refusable[at] + "\" skip " +
                  std::to_string(before) + " times 1");
    RunGatewayAction([&] { Node->CopyTags(); });
    EXPECT_EQ(Server->Sim().State().Faults.Armed(), 0);
    EXPECT_THAT(Shown, ::testing::Not(::testing::Contains(23111)));
    EXPECT_THAT(ShownTexts, ::testing::Contains(::testing::HasSubstr("Syntax Error: not now")));
    EXPECT_EQ(model(), gateway());
  }
}

// After another program deleted the network, this program's edit of it saves nothing and its
// delete stands, each told so; either way the network leaves the model, and no project save
// follows.
TEST_F(NetworkAgent, ANetworkAnotherProgramDeletedLeavesWhenEditedOrDeletedHere) {
  struct TRoad {
    const char* Name;
    std::function<void()> Run;
    std::vector<int> Told;
    const char* Words;
  };
  const std::vector<TRoad> roads = {
      {"edit",
       [&] {
         On<TfrmAddNetwork>("TfrmAddNetwork", [](TfrmAddNetwork& form) {
           form.edtName->setText("Upstairs");
           form.btnOK->click();
         });
         Node->Edit();
       },
       {ObjectGoneMessage}, "The network was deleted on the gateway, by another program"},
      {"delete", [&] { Node->Delete(); }, {2054, ObjectGoneAtDeleteMessage},
       "The network had already been deleted on the gateway"},
  };
  bool first = true;
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    if (!std::exchange(first, false)) {
      TearDown();
      SetUp();
    }
    Form->WatchGateway(Ws->Communicator);
    Answer = 1;
    TZarnNetwork* network = Node->Network();
    const std::string oid = network->GetOIDText();
    const int32_t number = network->GetNetworkNumber();
    DeleteOnTheGateway(oid);
    const size_t mark = Server->ReceivedLines().size();
    ExpectTold(road.Run, road.Told, road.Words);
    const std::vector<std::string> lines = Server->ReceivedLines();
    EXPECT_EQ(std::count_if(lines.begin() + static_cast<long>(mark), lines.end(),
                            [](const std::string& line) {
                              return line.rfind("--", 0) != 0 &&
                                     LowerCase(line).find("project save") != std::string::npos;
                            }),
              0);
    EXPECT_EQ(Ws->FindObjectByOID(oid), nullptr);
    EXPECT_EQ(Project->Networks->FindByNumber(number), nullptr);
  }
}

}  // namespace
