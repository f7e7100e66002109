// The network form on a project of three networks (no server): its checks with their help
// contexts and focus, the interface address it builds for each type, its key rules, and which
// types and bridges it offers.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <memory>

#include "GuiBaseFixtures.h"
#include "TestCatalog.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/gui/Kel_TIPEdit.h"
#include "installation/gui/Kel_TZarnNetworkGUIAgent.h"
#include "installation/gui/Kel_TfrmAddNetwork.h"
#include "keshgui/ModalSeam.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "qaldo/TQaldoWorkSpace.h"

namespace {

// One refused OK as the tests compare it: the text of the message box, the help context that F1 on
// that box asks for, and the object name of the control focused afterwards. A default-made value
// stands for an OK that raised no box, so accepting cases compare with TRefusal{}.
struct TRefusal {
  std::string Text;
  int Help = 0;
  std::string Focus;
  bool operator==(const TRefusal&) const = default;
};

// Lets a failed comparison print the refusal readably, for example "Invalid Network Name" 1002
// edtName, with the text in quotes so that stray spaces show.
std::ostream& operator<<(std::ostream& out, const TRefusal& r) {
  return out << '"' << r.Text << "\" " << r.Help << " " << r.Focus;
}

// Gives each test a fresh project. The edited network, 254, starts without units, while 253 and
// 252 each hold one unit that can serve as a bridge. Tests open a form with Show, change its
// controls and read the outcome through Press or the Shown messages.
class NetworkForm : public TShownMessages {
 protected:
  void SetUp() override {
    TShownMessages::SetUp();
    Ws.reset(New<TQaldoWorkSpace>());
    auto* installation = dynamic_cast<TZarnInstallation*>(Ws->Installation);
    installation->GetUnitCatalog()->LoadFromXMLText(kTestCatalogXml);
    Project = installation->Projects->CreateProject();
    Edited = AddNetwork(254, "Ground Floor", nitNbx);
    First = AddNetwork(253, "First Floor", nitSerial);
    AddUnit(First, "NBV2", 254, "LINK");
    Garden = AddNetwork(252, "Garden", nitSerial);
    AddUnit(Garden, "WGW", 20, "AIR");
    // Runs after the units are added. Show only hands the form a pointer to this list and does not
    // collect it again, so a test that frees networks must repeat this call.
    Agent.CollectBridgeUnits(Project);
    SetHelpContextHandler([this](int context) { LastHelp = context; });
    // Takes the place of the user at a modal box. F1 is sent synchronously, so the help handler
    // has already stored its number in LastHelp when the refusal is recorded. The focus stays
    // blank here because it is read from the form once the box is gone.
    SetModalAnswerer([this](QDialog& dialog) {
      auto* box = dynamic_cast<QMessageBox*>(&dialog);
      if (!box) return;
      // Cleared first, so a box that asks for no help records 0 and not the number of the box
      // before it.
      LastHelp = 0;
      QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
      QApplication::sendEvent(box, &f1);
      Refusals.push_back({box->text().toStdString(), LastHelp, ""});
    });
  }
  void TearDown() override {
    // The form goes before the workspace, because it holds pointers to the project and its
    // networks. Both handlers capture the fixture, so they are removed before it ends.
    Form.reset();
    SetModalAnswerer(nullptr);
    SetHelpContextHandler(nullptr);
    Ws.reset();
    TShownMessages::TearDown();
  }
  TZarnNetwork* AddNetwork(int32_t number, const char* tag, TNetworkInterfaceType type) {
    TZarnNetwork* network = Project->Networks->CreateNetwork(number);
    network->TagName->SetAsString(tag);
    network->GetInterface()->SetInterfaceType(type);
    return network;
  }
  TZarnUnit* AddUnit(TZarnNetwork* network, const char* type, int32_t address, const char* tag) {
    TZarnUnit* unit = network->Units->CreateUnit();
    unit->SetUnitType(type);
    unit->SetUnitAddress(address);
    unit->TagName->SetAsString(tag);
    return unit;
  }
  // A new form in edit mode on the edited network, shown with the type's text.
  TfrmAddNetwork& Show(int type, TProject* project = nullptr, int32_t transit = 0) {
    // Replaces the form of the previous call, so a reference returned by an earlier Show must not
    // be used after this line.
    Form = std::make_unique<TfrmAddNetwork>();
    Form->EditMode = true;
    Form->Project = project ? project : Project;
    Form->SetEditedNetwork(Edited);
    Form->BridgeUnits = &Agent.BridgeUnits;
    // The edited network's own name does not count as a duplicate; only another network's name is
    // refused as existing.
    Form->edtName->setText("Ground Floor");
    Form->SetInitialType(type);
    Form->SetTransitNumber(transit);
    Form->show();
    return *Form;
  }
  // Chooses by the text shown, not by position, because the list is shorter for some networks. A
  // text that is not offered gives index -1, which leaves no type chosen.
  void ChooseType(const char* text) {
    Form->cmbNetworkType->setCurrentIndex(Form->cmbNetworkType->findText(text));
  }
  // OK pressed: the refusal shown, with the name of the control that then has the focus.
  TRefusal Press() {
    // Only boxes raised by this press count. The click returns after the answerer has dealt with
    // them, and the first refusal is the one returned.
    Refusals.clear();
    Form->btnOK->click();
    if (Refusals.empty()) return {};
    QWidget* focus = Form->focusWidget();
    // The focus may sit in an inner field of the IP address edit. Climbing while the parent is a
    // TIPEdit ends at that edit itself, so the name reported is ipEditAddress.
    while (focus && focus->parentWidget() && focus->parentWidget()->inherits("TIPEdit"))
      focus = focus->parentWidget();
    Refusals[0].Focus = focus ? focus->objectName().toStdString() : "";
    return Refusals[0];
  }
  std::vector<std::string> Items(QComboBox* box) {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    return items;
  }

  // Owns the installation, the project and its networks. The raw pointers below only refer into it
  // and dangle once it is reset.
  TOwned<TQaldoWorkSpace> Ws;
  TProject* Project = nullptr;
  TZarnNetwork* Edited = nullptr;
  TZarnNetwork* First = nullptr;
  TZarnNetwork* Garden = nullptr;
  TZarnNetworkGUIAgent Agent;
  std::unique_ptr<TfrmAddNetwork> Form;
  std::vector<TRefusal> Refusals;
  int LastHelp = 0;
};

TEST_F(NetworkForm, EachCheckNamesItsHelpAndFocusesItsControl) {
  // A project without networks. It is declared before the rows because one of them keeps a plain
  // pointer to it.
  TOwned<TProject> alone(New<TProject>(Ws.get()));
  const struct {
    // The type the form opens with, as its index in the full list: 0 is Serial, 1 Nbx, 4 the wired
    // bridge and 6 DORN.
    int Type;
    std::function<void(TfrmAddNetwork&)> Fill;
    TRefusal Expected;
    TProject* Project = nullptr;
  } rows[] = {
      {0,
       [](TfrmAddNetwork& f) { f.cmbNetworkType->setCurrentIndex(-1); },
       {"No Network Type has been selected", 1001, "cmbNetworkType"}},
      {0,
       [](TfrmAddNetwork& f) { f.edtName->setText("   "); },
       {"Invalid Network Name", 1002, "edtName"}},
      {0,
       [](TfrmAddNetwork& f) { f.edtName->setText(" FIRST floor "); },
       {"Network with this name already exists", 1008, "edtName"}},
      {0,
       [](TfrmAddNetwork& f) { f.cmbAddress->setEditText(""); },
       {"No Serial Port Selected", 1004, "cmbAddress"}},
      {1,
       [](TfrmAddNetwork& f) { f.ipEditAddress->SetText("10.0.300.1"); },
       {"Invalid IP Address", 1005, "ipEditAddress"}},
      {0,
       [](TfrmAddNetwork& f) { f.cmbNetworkType->setCurrentIndex(4); },
       // The list is disabled without another network, so the focus stays where it was.
       {"No network available to join bridge network to", 1006, "edtName"},
       alone.get()},
      {1,
       [](TfrmAddNetwork& f) { f.cmbNetworkType->setCurrentIndex(4); },
       {"Transit Network must be selected", 1007, "cmbTransitNetwork"}},
      {6,
       [](TfrmAddNetwork& f) { f.cmbModemAddress->setEditText(""); },
       {"No Serial Port Selected", 1004, "cmbModemAddress"}},
      {6,
       [](TfrmAddNetwork& f) { f.edtDornNumber->clear(); },
       {"No Phone Number entered", 1009, "edtDornNumber"}},
      {6,
       [](TfrmAddNetwork& f) { f.edtDornUsername->clear(); },
       {"No User ID entered", 1010, "edtDornUsername"}},
      {6,
       [](TfrmAddNetwork& f) { f.edtDornUsername->setText("12a"); },
       {"User ID must be a 1 to 4 digit number", 1011, "edtDornUsername"}},
      {6,
       [](TfrmAddNetwork& f) { f.edtDornPassword->setText("123"); },
       {"Pass Code must be a 4 to 8 digit number", 1012, "edtDornPassword"}},
  };
  for (const auto& row : rows) {
    TfrmAddNetwork& form = Show(row.Type, row.Project);
    // Everything valid, then the row's fault.
    form.cmbAddress->setEditText("com1");
    form.ipEditAddress->SetText("10.0.0.1");
    form.cmbModemAddress->setEditText("/dev/ttyS1");
    form.edtDornNumber->setText("5551234");
    form.edtDornUsername->setText("0");
    form.edtDornPassword->setText("0000");
    row.Fill(form);
    EXPECT_EQ(Press(), row.Expected);
    // QDialog::Rejected is 0 too, so this shows that the refusal did not accept the form.
    EXPECT_EQ(form.result(), 0) << row.Expected.Text;
  }
}

TEST_F(NetworkForm, OKBuildsTheInterfaceAddressOfTheType) {
  TfrmAddNetwork& form = Show(0);
  form.cmbAddress->setEditText(" com3 ");
  form.edtName->setText("Ground Floor ");
  EXPECT_EQ(Press(), TRefusal{});
  EXPECT_EQ(form.InterfaceAddress, "COM3");
  // The name is stored with its trailing space, although the duplicate check ignores surrounding
  // spaces and case, as " FIRST floor " shows in the test above.
  EXPECT_EQ(form.NetworkName, "Ground Floor ");
  EXPECT_EQ(form.NetworkType, 0);

  // The port is joined with a colon only when one is given; an empty port leaves the bare address.
  const std::pair<const char*, const char*> ips[] = {{"", "10.1.2.3"}, {"14001", "10.1.2.3:14001"}};
  for (const auto& [port, address] : ips) {
    TfrmAddNetwork& nbx = Show(3);
    nbx.ipEditAddress->SetText("10.1.2.3");
    nbx.edtPort->setText(port);
    EXPECT_EQ(Press(), TRefusal{});
    EXPECT_EQ(nbx.InterfaceAddress, address);
    EXPECT_EQ(nbx.NetworkType, 3);
  }

  // The telephone interface: the modem's port; a user ID of 0 and a pass code of four zeros pass.
  TfrmAddNetwork& dorn = Show(6);
  dorn.cmbModemAddress->setEditText("/dev/ttyS1");
  dorn.edtDornNumber->setText("5551234");
  dorn.edtDornUsername->setText("0");
  dorn.edtDornPassword->setText("0000");
  EXPECT_EQ(Press(), TRefusal{});
  EXPECT_EQ(dorn.InterfaceAddress, "/dev/ttyS1");
  EXPECT_EQ(dorn.NetworkType, 6);

  // A bridge through First Floor: its bridge unit, or a new one at the next free number.
  TfrmAddNetwork& bridge = Show(1);
  ChooseType("Bridge - Wired");
  bridge.cmbTransitNetwork->setCurrentIndex(bridge.cmbTransitNetwork->findText("First Floor"));
  EXPECT_EQ(Items(bridge.cmbBridge),
            (std::vector<std::string>{"First Floor - LINK - 254", "<New Unit>"}));
  EXPECT_EQ(Press(), TRefusal{});
  // The parts are the transit network's number, the letter p and the bridge unit's address:
  // network 253, unit LINK at 254.
  EXPECT_EQ(bridge.InterfaceAddress, "253/p/254");
  TfrmAddNetwork& another = Show(1);
  ChooseType("Bridge - Wired");
  another.cmbTransitNetwork->setCurrentIndex(another.cmbTransitNetwork->findText("First Floor"));
  another.chkAddBridge->click();
  // Entry 1 is "<New Unit>", after the existing LINK. With 254, 253 and 252 taken by the project's
  // networks, the new unit gets 251, hence 253/p/251 below.
  another.cmbBridge->setCurrentIndex(1);
  EXPECT_TRUE(another.cmbBridgeType->isEnabled());
  EXPECT_EQ(Items(another.cmbBridgeType), std::vector<std::string>{"ZB-NB2"});
  EXPECT_EQ(Press(), TRefusal{});
  EXPECT_EQ(another.InterfaceAddress, "253/p/251");
  EXPECT_EQ(another.NetworkType, 4);
}

// A Windows port name is one port in any case and is kept in capitals; a Linux device, by its
// path or its name in /dev, is a file, whose name's case is part of it.
TEST_F(NetworkForm, ATypedPortNameIsCapitalisedAndADevicePathKeepsItsCase) {
  const std::pair<const char*, const char*> ports[] = {
      {" com3 ", "COM3"},
      {"/dev/ttyS0", "/dev/ttyS0"},
      {"ttyUSB0", "ttyUSB0"},
      {" /dev/serial/by-id/usb-Ftdi_A1b-if00 ", "/dev/serial/by-id/usb-Ftdi_A1b-if00"},
  };
  for (const auto& [typed, stored] : ports) {
    TfrmAddNetwork& form = Show(0);
    form.cmbAddress->setFocus();
    // Real key presses, so the name passes through the edit's key handling as well as the
    // treatment at OK, which setEditText would bypass.
    QTest::keyClicks(form.cmbAddress->lineEdit(), typed);
    EXPECT_EQ(Press(), TRefusal{}) << typed;
    EXPECT_EQ(form.InterfaceAddress, stored);
  }
}

// Refused characters are dropped one by one as they are typed, and the rest stay: "14a0 0" leaves
// 1400. The user ID takes letters at this stage; it is OK that refuses an ID such as 12a.
TEST_F(NetworkForm, KeysThatTheEditsDoNotTake) {
  TfrmAddNetwork& form = Show(6);
  const struct {
    QWidget* Edit;
    const char* Typed;
    const char* Kept;
  } cases[] = {
      {form.edtName, "Big Hall", "Ground FloorBigHall"},
      {form.edtPort, "14a0 0", "1400"},
      {form.edtDornUsername, "1 a#", "1a"},
      {form.edtDornNumber, "9,@ 5-1!&:", "9,@51!&:"},
  };
  for (const auto& c : cases) {
    auto* edit = static_cast<QLineEdit*>(c.Edit);
    // The name keeps its starting text, which is why its expected result begins with "Ground
    // Floor" and the typed letters follow without their space.
    if (edit != form.edtName) edit->clear();
    edit->setCursorPosition(edit->text().size());
    for (const char* p = c.Typed; *p; ++p) {
      const QString text(QChar::fromLatin1(*p));
      // A line edit inserts the event's text, so most characters need no real key code. The space
      // carries its own, so that a filter on either the key or the text meets it.
      QKeyEvent press(QEvent::KeyPress, *p == ' ' ? Qt::Key_Space : Qt::Key_unknown, Qt::NoModifier,
                      text);
      QApplication::sendEvent(edit, &press);
    }
    EXPECT_EQ(edit->text().toStdString(), c.Kept) << c.Typed;
  }
  // The port takes ASCII digits only, typed or pasted.
  form.edtPort->setText("14");
  form.edtPort->setCursorPosition(2);
  // U+0663 is the Arabic-Indic digit three: a digit to Unicode, but not an ASCII one.
  QKeyEvent otherDigit(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x0663)));
  QApplication::sendEvent(form.edtPort, &otherDigit);
  EXPECT_EQ(form.edtPort->text(), "14");
  // A paste is taken whole or not at all: "0 0" leaves 14 untouched, where typing it would have
  // kept both zeros.
  for (const char* pasted : {"a0", "0 0", "\u0663"}) {
    QGuiApplication::clipboard()->setText(QString::fromUtf8(pasted));
    form.edtPort->paste();
    EXPECT_EQ(form.edtPort->text(), "14") << pasted;
  }
  QGuiApplication::clipboard()->setText("000");
  form.edtPort->paste();
  EXPECT_EQ(form.edtPort->text(), "14000");
}

// Each Show builds the list from the units the network has at that moment, so units added between
// calls change it from seven types to six.
TEST_F(NetworkForm, TheTypesOfferedFollowTheNetworksUnits) {
  // No units: every type.
  EXPECT_EQ(Items(Show(1).cmbNetworkType).size(), 7u);
  // Units on a network that is not a wireless bridge: never a wireless bridge.
  AddUnit(Edited, "KEY4", 5, "KEYS");
  EXPECT_EQ(
      Items(Show(1).cmbNetworkType),
      (std::vector<std::string>{"Serial", "Nbx", "Etherlite", "Socket", "Bridge - Wired", "DORN"}));
  // A wireless bridge network with units keeps its type.
  AddUnit(Edited, "WKH4D1", 6, "REMOTE KEYS");
  Edited->GetInterface()->SetInterfaceType(nitBridgeWireless);
  TfrmAddNetwork& wireless = Show(5);
  EXPECT_FALSE(wireless.cmbNetworkType->isEnabled());
  EXPECT_EQ(wireless.cmbNetworkType->currentText().toStdString(), "Bridge - Wireless");
}

TEST_F(NetworkForm, TheBridgePageListsWhatTheTypeAndTransitAllow) {
  TfrmAddNetwork& form = Show(1);
  ChooseType("Bridge - Wireless");
  EXPECT_TRUE(Shown.empty());
  // A wireless network with units cannot carry a wireless bridge.
  EXPECT_EQ(Items(form.cmbTransitNetwork), std::vector<std::string>{"First Floor"});
  form.cmbTransitNetwork->setCurrentIndex(0);
  EXPECT_EQ(form.chkAddBridge->text().toStdString(), "Add Wireless Gateway");
  // Only gateways for a wireless bridge: the network bridge is not offered.
  EXPECT_EQ(Items(form.cmbBridge), std::vector<std::string>{"<New Unit>"});
  EXPECT_EQ(Items(form.cmbBridgeType), (std::vector<std::string>{"ZB-GW", "ZB-WGWF"}));
  // The list is filled but stays disabled until the box for adding a bridge is ticked.
  EXPECT_FALSE(form.cmbBridge->isEnabled());
  form.chkAddBridge->click();
  EXPECT_TRUE(form.cmbBridge->isEnabled());
  EXPECT_TRUE(form.cmbBridgeType->isEnabled());

  ChooseType("Bridge - Wired");
  // Garden, left out for the wireless bridge, can carry a wired one, and its WGW unit is offered
  // as the existing bridge.
  form.cmbTransitNetwork->setCurrentIndex(form.cmbTransitNetwork->findText("Garden"));
  EXPECT_EQ(form.chkAddBridge->text().toStdString(), "Add Wireless Gateway");
  EXPECT_EQ(Items(form.cmbBridge), (std::vector<std::string>{"Garden - AIR - 20", "<New Unit>"}));
}

TEST_F(NetworkForm, ABridgeTypeWithoutAnotherNetworkShowsNoNetworkAvailable) {
  TOwned<TProject> alone(New<TProject>(Ws.get()));
  TfrmAddNetwork& form = Show(1, alone.get());
  ChooseType("Bridge - Wired");
  EXPECT_EQ(Shown, std::vector<std::string>{"30248 No Network Available"});
  EXPECT_FALSE(form.cmbTransitNetwork->isEnabled());
  EXPECT_FALSE(form.chkAddBridge->isEnabled());
  EXPECT_EQ(Press().Text, "No network available to join bridge network to");

  // The project's only network, edited to a bridge, counts as a network: OK refuses instead.
  Shown.clear();
  First->Free();
  Garden->Free();
  // The list was collected while the freed networks still had their units, so it is rebuilt before
  // another form receives it.
  Agent.CollectBridgeUnits(Project);
  ASSERT_EQ(Project->Networks->GetCount(), 1);
  TfrmAddNetwork& only = Show(1);
  ChooseType("Bridge - Wired");
  EXPECT_TRUE(Shown.empty());
  EXPECT_TRUE(only.cmbTransitNetwork->isEnabled());
  // The edited network is not offered as its own transit, so the list is enabled yet empty.
  EXPECT_EQ(only.cmbTransitNetwork->count(), 0);
  EXPECT_EQ(Press().Text, "No network available to join bridge network to");
}

TEST_F(NetworkForm, AnEditedBridgeNetworkCannotAddAnotherBridge) {
  // Set before the form opens, so the network is already a bridge, unlike the tests that turn
  // another type into one. Its transit network, given by number 253, is then shown but locked.
  Edited->GetInterface()->SetInterfaceType(nitBridge);
  TfrmAddNetwork& form = Show(4, nullptr, 253);
  EXPECT_EQ(form.cmbTransitNetwork->currentText().toStdString(), "First Floor");
  EXPECT_FALSE(form.cmbTransitNetwork->isEnabled());
  EXPECT_FALSE(form.chkAddBridge->isEnabled());
  EXPECT_TRUE(Shown.empty());
}

}  // namespace
