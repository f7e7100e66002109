// The program against the gateway simulator holding the demonstration bus project: the main
// block started as the program starts it, and an installer's round through the real main
// window (open, bind a device to a bus group, type a reference, save, close, reopen).
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "OlvaGuiFixtures.h"
#include "support/UnwritableSettings.h"
#include "support/GatewayWrites.h"
#include "support/QaldoTestSupport.h"
#include "support/ChangeInsideAWait.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshgui/Kel_TKeshEdit.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "kel_common/Kel_Strings.h"
#include "olva/compiler/TdornConfigurationCompiler.h"
#include "olva/gui/OlvaStartup.h"
#include "olva/gui/TDeviceEditorForm.h"
#include "olva/gui/TMainForm.h"
#include "olva/gui/TProjectEditForm.h"
#include "olva/gui/TSplashScreenForm.h"
#include "olva/gui/TStartUpForm.h"
#include "olva/gui/TfrmTreeForm.h"
#include "olva/project/TTagFacadeAccess.h"
#include "qaldo/TQaldoLook.h"
#include "shell/Kel_Screen.h"
#include "shell/Kel_TApplicationManager.h"
#include "tagfacade/TZarnGroupReferenceAttribute.h"
#include "tagfacade/TagApi.h"

namespace {

// The folder of the test program, where the build puts the program folder's files.
std::string BuildFolder() {
  const std::string exe = plat::ExecutablePath();
  return exe.substr(0, exe.find_last_of('/'));
}

}  // namespace

class TProgramTest : public TOlvaGuiTest {
 protected:
  void SetUp() override {
    TOlvaGuiTest::SetUp();
    Server = std::make_unique<qtest::TSimServer>(sim::ServerConfig{},
                                                 ReadFile(BuildFolder() + "/qaldo-demo.xml"));
    SetGatewayPort(Server->Port());
    std::filesystem::copy_file(BuildFolder() + "/Demo.olv", PathOf("Demo.olv"));
    // The word libraries of the program folder, which a project's choice of library names.
    for (const char* library : {"English Female.vlf", "English Male.vlf", "DoorBell.lib"})
      std::filesystem::create_symlink(BuildFolder() + "/" + library, PathOf(library));
  }
  void TearDown() override {
    Form.reset();
    TagDisconnect();
    SetXmlReaderProbe(nullptr);
    SetMessageLoop(nullptr);
    TOlvaGuiTest::TearDown();
    Server.reset();
  }

  // The data module over the gateway's tag database, as the program makes it.
  void ConnectAndMakeTheMainWindow() {
    TagSetHost("127.0.0.1");
    TagConnect();
    ASSERT_TRUE(TagIsConnected());
    DataModule.reset();
    DataModule = MakeOwned<TdmResources>(std::make_unique<TTagFacadeAccess>());
    Form = std::make_unique<TMainForm>(DataModule.get());
    Form->show();
    QApplication::setActiveWindow(Form.get());
  }
  // The main window on the gateway, the demonstration project opened through File > Open.
  void OpenTheDemonstrationProject() {
    ConnectAndMakeTheMainWindow();
    ChosenFiles.push_back(PathOf("Demo.olv"));
    Form->aLoadFromFile->trigger();
  }

  QTreeWidgetItem* Node(const char* caption) {
    QList<QTreeWidgetItem*> found = Form->GetTreeForm()->NavigateTree->findItems(
        caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }
  template <class TPage>
  TPage* Show(const char* caption) {
    QTreeWidgetItem* node = Node(caption);
    EXPECT_NE(node, nullptr) << caption;
    if (!node) return nullptr;
    Form->GetTreeForm()->NavigateTree->setCurrentItem(node);
    return dynamic_cast<TPage*>(Form->GetTreeForm()->GetPage());
  }

  // The user drops the list down and picks the row that shows the text; the choice is taken
  // once the list has closed.
  static void Choose(TKeshComboBox* combo, const char* text) {
    combo->showPopup();
    const int row = combo->findText(text, Qt::MatchContains);
    ASSERT_GE(row, 0) << text;
    combo->setCurrentIndex(row);
    combo->hidePopup();
    Pump();
  }

  // The demonstration project with devices bound to the paths given and the door bell's path,
  // opened on a gateway of its own.
  void OpenWithReferences(const std::vector<std::string>& devices, const std::string& doorBell,
                          const std::string& fault = {}) {
    std::string text = ReadFile(BuildFolder() + "/Demo.olv");
    std::string list = "<Devices>\r\n";
    for (size_t i = 0; i < devices.size(); ++i)
      list += fmt::format(
          "<FirmwareDevice><OID>{{6C1D0000-0000-4000-8000-{:012d}}}</OID>"
          "<Group>{}</Group></FirmwareDevice>\r\n",
          i + 1, devices[i]);
    Replace(text, "<Devices>\r\n", list);
    Replace(text, "<DoorBellGroup></DoorBellGroup>",
            "<DoorBellGroup>" + doorBell + "</DoorBellGroup>");
    std::ofstream(PathOf("Demo.olv"), std::ios::binary | std::ios::trunc) << text;
    OpenOnAGatewayOfItsOwn(fault);
  }
  // The project file as it stands opened on a new gateway: what one case made there cannot
  // hide in the next.
  // The simulator's fault rule, when one is given, holds from the start.
  void OpenOnAGatewayOfItsOwn(const std::string& fault = {}) {
    Form.reset();
    TagDisconnect();
    Server = std::make_unique<qtest::TSimServer>(sim::ServerConfig{},
                                                 ReadFile(BuildFolder() + "/qaldo-demo.xml"));
    if (!fault.empty()) Server->Fault(fault);
    SetGatewayPort(Server->Port());
    OpenTheDemonstrationProject();
  }
  static void Replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  // The lines the gateway received that change what it holds, in capitals.
  std::vector<std::string> GatewayWrites() const {
    std::vector<std::string> writes = qtest::GatewayWrites(Server->ReceivedLines());
    for (std::string& write : writes) write = UpperCase(write);
    return writes;
  }

  std::unique_ptr<qtest::TSimServer> Server;
  std::unique_ptr<TMainForm> Form;
};

TEST_F(TProgramTest, AnInstallersEditsOfTheDemonstrationProjectComeBackAfterSaveAndReopen) {
  TCommandLine commandLine({"/notip"});
  OpenTheDemonstrationProject();
  const std::string demo = PathOf("Demo.olv");
  ASSERT_NE(Form->GetFirmwareUnit(), nullptr);
  ASSERT_EQ(Form->GetRootNode()->text(0).toStdString(), "Demo");

  // A lighting device bound to the bus group "Kitchen".
  auto* devices = Show<TDeviceEditorForm>("Lighting Devices");
  ASSERT_NE(devices, nullptr);
  devices->btnAdd->click();
  ASSERT_EQ(Form->GetFirmwareUnit()->Devices->GetCount(), 1);
  Choose(devices->ApplicationComboBox, "Lighting");
  Choose(devices->GroupComboBox, "Kitchen");

  // A reference still being typed when Ctrl+S is pressed is saved with the rest.
  auto* project = Show<TProjectEditForm>("Project");
  ASSERT_NE(project, nullptr);
  QApplication::setActiveWindow(Form.get());  // back from the lists' popups
  project->ReferenceEdit->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), project->ReferenceEdit);
  QTest::keyClicks(project->ReferenceEdit, "Site 7");
  Form->UpdateActions();  // as the message loop does whenever it falls idle
  QTest::keyClick(project->ReferenceEdit, Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(Form->IsModified());
  const std::string saved = ReadFile(demo);
  EXPECT_NE(saved.find("id=\"DEMO\""), std::string::npos);
  EXPECT_NE(saved.find("TAGDB|N254,A56,G1"), std::string::npos);
  EXPECT_NE(saved.find("Site 7"), std::string::npos);

  Form->aClose->trigger();
  ASSERT_EQ(Form->GetFirmwareUnit(), nullptr);
  auto* start = dynamic_cast<TStartUpForm*>(Form->GetTreeForm()->GetPage());
  ASSERT_NE(start, nullptr);
  emit start->HTMLViewer->anchorClicked(QUrl(QString::fromStdString("action:OpenProject=" + demo)));
  start->ActionTriggerTimer();
  Pump();
  TdornFirmwareUnit* unit = Form->GetFirmwareUnit();
  ASSERT_NE(unit, nullptr);
  ASSERT_EQ(unit->Devices->GetCount(), 1);
  EXPECT_EQ(unit->Devices->Item(0)->Group->GetXMLContent(), "TAGDB|N254,A56,G1");
  EXPECT_EQ(unit->GetProjectDetails()->Reference->GetAsString(), "Site 7");
  EXPECT_TRUE(Shown.empty()) << Shown.front();
}

TEST_F(TProgramTest, WithoutAnXmlReaderContinueGoesOnAndTheOtherAnswersEndTheProgram) {
  TCommandLine commandLine(
      {"/nosplash", "/notip", "/qaldo=127.0.0.1", "/loadProject=" + PathOf("Demo.olv")});
  SetXmlReaderProbe([] { return false; });
  // The main block makes the program's one data module.
  DataModule.reset();
  struct TCase {
    const char* Answer;
    bool RunsTheLoop;
  };
  for (const TCase& c : {TCase{"Continue...", true}, TCase{"Cancel", false}}) {
    SCOPED_TRACE(c.Answer);
    Shown.clear();
    Answers = {c.Answer};
    bool looped = false;
    SetMessageLoop([&looped] {
      looped = true;
      OlvaMainForm()->close();
      return 0;
    });
    SetScreenCursor(crHourGlass);  // as the libraries' start leaves it
    EXPECT_EQ(OlvaMainBlock(), 0);
    EXPECT_EQ(looped, c.RunsTheLoop);
    ASSERT_FALSE(Shown.empty());
    EXPECT_NE(Shown[0].find("XML"), std::string::npos) << Shown[0];
    EXPECT_EQ(OlvaMainForm(), nullptr);
  }
}

// The program with a key store that cannot be written, as with a full disk: the installer leaves
// a grid page and closes the window; the program ends as always and says once, in words, that
// the settings could not be saved.
TEST_F(TProgramTest, AKeyStoreThatCannotBeWrittenEndsTheProgramWithOneWordOfIt) {
  TCommandLine commandLine(
      {"/nosplash", "/notip", "/qaldo=127.0.0.1", "/loadProject=" + PathOf("Demo.olv")});
  DataModule.reset();
  TUnwritableSettings keys;
  bool looped = false;
  SetMessageLoop([&looped] {
    looped = true;
    QTreeWidget* tree = OlvaMainForm()->GetTreeForm()->NavigateTree;
    for (const char* caption : {"Lighting Devices", "Project"}) {
      const QList<QTreeWidgetItem*> found =
          tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
      EXPECT_FALSE(found.isEmpty()) << caption;
      if (!found.isEmpty()) tree->setCurrentItem(found.front());
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    OlvaMainForm()->close();
    return 0;
  });
  EXPECT_EQ(OlvaMainBlock(), 0);
  EXPECT_TRUE(looped);
  ASSERT_EQ(Shown.size(), 1u) << ::testing::PrintToString(Shown);
  EXPECT_EQ(Shown[0].rfind("The settings could not be saved: ", 0), 0u) << Shown[0];
}

// A project of the command line that fails to open: its error shows with the splash screen
// gone, which would otherwise stay on top of it and leave the installer to answer blind.
TEST_F(TProgramTest, AProjectOfTheCommandLineThatFailsToOpenShowsItsErrorWithoutTheSplash) {
  {
    std::ofstream broken(PathOf("Broken.olv"));
    broken << "not a project";
  }
  TCommandLine commandLine({"/notip", "/qaldo=127.0.0.1", "/loadProject=" + PathOf("Broken.olv")});
  DataModule.reset();
  std::vector<bool> splashOnTop;
  Drive = [&splashOnTop](QDialog&) {
    bool splash = false;
    for (QWidget* window : QApplication::topLevelWidgets())
      splash = splash || (qobject_cast<TSplashScreenForm*>(window) && window->isVisible());
    splashOnTop.push_back(splash);
    return false;
  };
  SetMessageLoop([] {
    OlvaMainForm()->close();
    return 0;
  });
  EXPECT_EQ(OlvaMainBlock(), 0);
  ASSERT_FALSE(Shown.empty());
  EXPECT_EQ(splashOnTop, std::vector<bool>(Shown.size(), false));
}

// A project file of a bus project the gateway no longer has: the installer picks the gateway's
// project, the unit takes that project's network, and its devices come along with their
// application and group, so that the page shows them and the project compiles.
TEST_F(TProgramTest, DevicesOfAFileFromAnotherBusProjectFollowTheChosenProjectsNetwork) {
  TCommandLine commandLine({"/notip"});
  OpenTheDemonstrationProject();
  TKeshObject* demo = DataModule->GetCurrentProject();
  ASSERT_NE(demo, nullptr);
  Form->aClose->trigger();

  std::string text = ReadFile(PathOf("Demo.olv"));
  auto replace = [&text](const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  replace("id=\"DEMO\"", "id=\"GONE\"");
  replace("<CurrentNetwork>TAGDB|N254</CurrentNetwork>",
          "<CurrentNetwork>TAGDB|N9</CurrentNetwork>");
  replace("<DoorBellGroup></DoorBellGroup>", "<DoorBellGroup>TAGDB|N9,A56,G2</DoorBellGroup>");
  replace("<Devices>\r\n</Devices>",
          "<Devices>\r\n<FirmwareDevice><OID>{6C1D0000-0000-4000-8000-000000000001}</OID>"
          "<Group>TAGDB|N9,A56,G1</Group></FirmwareDevice>\r\n</Devices>");
  const std::string moved = PathOf("Moved.olv");
  std::ofstream(moved, std::ios::binary) << text;

  int asked = 0;
  SetSelectZarnProjectHook([&] {
    ++asked;
    return demo;
  });
  ChosenFiles.push_back(moved);
  Form->aLoadFromFile->trigger();
  EXPECT_EQ(asked, 1);
  TdornFirmwareUnit* unit = Form->GetFirmwareUnit();
  ASSERT_NE(unit, nullptr);
  ASSERT_EQ(unit->Devices->GetCount(), 1);
  TZarnGroupReferenceAttribute* group = unit->Devices->Item(0)->Group;
  EXPECT_EQ(group->GetXMLContent(), "TAGDB|N254,A56,G1");
  ASSERT_NE(group->GetGroup(), nullptr);
  EXPECT_NE(group->GetAsString().find("Kitchen"), std::string::npos) << group->GetAsString();
  EXPECT_EQ(unit->DoorBellGroup->GetXMLContent(), "TAGDB|N254,A56,G2");

  auto* devices = Show<TDeviceEditorForm>("Lighting Devices");
  ASSERT_NE(devices, nullptr);
  EXPECT_NE(devices->GroupComboBox->currentText().toStdString().find("Kitchen"), std::string::npos);

  TOwned<TdornConfigurationCompiler> compiler = MakeOwned<TdornConfigurationCompiler>();
  compiler->SetUnit(unit);
  EXPECT_NO_THROW(compiler->SaveToFile(PathOf("UnitConfig.dat")));
  EXPECT_TRUE(Shown.empty()) << Shown.front();
}

// A new device starts on the unit's network alone: showing it makes nothing on the gateway,
// and an application chosen without a group comes back after save and reopen.
TEST_F(TProgramTest, ANewDeviceKeepsItsApplicationWithoutAGroupAndMakesNothingOnTheGateway) {
  TCommandLine commandLine({"/notip"});
  OpenTheDemonstrationProject();
  const std::string demo = PathOf("Demo.olv");
  ASSERT_NE(Form->GetFirmwareUnit(), nullptr);

  auto* devices = Show<TDeviceEditorForm>("Lighting Devices");
  ASSERT_NE(devices, nullptr);
  devices->btnAdd->click();
  Pump();
  ASSERT_EQ(Form->GetFirmwareUnit()->Devices->GetCount(), 1);
  Choose(devices->ApplicationComboBox, "Heating");
  Form->UpdateActions();  // as the message loop does whenever it falls idle
  Form->aSave->trigger();
  EXPECT_FALSE(Form->IsModified());

  Form->aClose->trigger();
  ChosenFiles.push_back(demo);
  Form->aLoadFromFile->trigger();
  TdornFirmwareUnit* unit = Form->GetFirmwareUnit();
  ASSERT_NE(unit, nullptr);
  ASSERT_EQ(unit->Devices->GetCount(), 1);
  EXPECT_EQ(unit->Devices->Item(0)->Group->GetApplicationAddress(), 136);

  // Nothing was added to the gateway's bus project (an application 255 once was).
  for (const std::string& line : Server->ReceivedLines())
    EXPECT_EQ(UpperCase(line).find("DBADD"), std::string::npos) << line;
  EXPECT_TRUE(Shown.empty()) << Shown.front();
}

// A device that names no application, whether new or left so by the old-format converter,
// keeps naming none on every road the installer takes (the unit moved to another network and
// back, the project saved and opened again), makes nothing on the gateway, follows the unit's
// network, and can then be bound and compiled.
TEST_F(TProgramTest, ADeviceWithoutApplicationStaysSoOnEveryRoadAndCanThenBeBound) {
  TCommandLine commandLine({"/notip"});
  struct TDevice {
    const char* Name;
    bool Converted;  // else added on the page
  };
  struct TRoad {
    const char* Name;
    std::function<void()> Take;
  };
  const TRoad roads[] = {
      {"network changed and back",
       [this] {
         for (const char* network : {"First Floor", "Ground Floor"}) {
           auto* project = Show<TProjectEditForm>("Project");
           ASSERT_NE(project, nullptr);
           Choose(project->CurrentNetworkCB, network);
           ASSERT_NE(Show<TDeviceEditorForm>("Lighting Devices"), nullptr);
         }
       }},
      {"saved and opened again",
       [this] {
         Form->UpdateActions();
         Form->aSave->trigger();
         Form->aClose->trigger();
         ChosenFiles.push_back(PathOf("Demo.olv"));
         Form->aLoadFromFile->trigger();
         ASSERT_NE(Show<TDeviceEditorForm>("Lighting Devices"), nullptr);
       }},
  };
  for (const TDevice& device : {TDevice{"new", false}, TDevice{"converted", true}}) {
    for (const TRoad& road : roads) {
      SCOPED_TRACE(std::string(device.Name) + " device, " + road.Name);
      std::filesystem::remove(PathOf("Demo.olv"));
      std::string text = ReadFile(BuildFolder() + "/Demo.olv");
      if (device.Converted) {
        const size_t at = text.find("<Devices>\r\n</Devices>");
        ASSERT_NE(at, std::string::npos);
        text.insert(at + 11,
                    "<FirmwareDevice><OID>{6C1D0000-0000-4000-8000-000000000002}</OID>"
                    "</FirmwareDevice>\r\n");
      }
      std::ofstream(PathOf("Demo.olv"), std::ios::binary) << text;
      OpenOnAGatewayOfItsOwn();
      ASSERT_NE(Form->GetFirmwareUnit(), nullptr);
      auto* devices = Show<TDeviceEditorForm>("Lighting Devices");
      ASSERT_NE(devices, nullptr);
      if (!device.Converted) devices->btnAdd->click();
      Pump();
      road.Take();
      TdornFirmwareUnit* unit = Form->GetFirmwareUnit();
      ASSERT_NE(unit, nullptr);
      ASSERT_EQ(unit->Devices->GetCount(), 1);
      TZarnGroupReferenceAttribute* group = unit->Devices->Item(0)->Group;
      // The new device was given the network; the converted one names nothing, as it was read.
      EXPECT_EQ(group->GetXMLContent(), device.Converted ? "" : "TAGDB|N254");
      for (const std::string& line : Server->ReceivedLines())
        EXPECT_EQ(UpperCase(line).find("DBADD"), std::string::npos) << line;

      devices = Show<TDeviceEditorForm>("Lighting Devices");
      ASSERT_NE(devices, nullptr);
      EXPECT_EQ(devices->ApplicationComboBox->currentText().toStdString(), "");
      Choose(devices->ApplicationComboBox, "Lighting");
      Choose(devices->GroupComboBox, "Kitchen");
      EXPECT_EQ(group->GetXMLContent(), "TAGDB|N254,A56,G1");
      TOwned<TdornConfigurationCompiler> compiler = MakeOwned<TdornConfigurationCompiler>();
      compiler->SetUnit(unit);
      EXPECT_NO_THROW(compiler->SaveToFile(PathOf("UnitConfig.dat")));
      EXPECT_TRUE(Shown.empty()) << Shown.front();
      unit->WorkSpace()->SetModified(false);
    }
  }
}

// A bound device whose application the installer then changes without choosing a group names
// the new application alone: the group of the old one is neither saved, nor compiled, nor made
// on the gateway in the new application; choosing the old application again shows no group.
TEST_F(TProgramTest, AnApplicationChosenAgainDropsTheGroupOfTheOldOne) {
  TCommandLine commandLine({"/notip"});
  OpenTheDemonstrationProject();
  ASSERT_NE(Form->GetFirmwareUnit(), nullptr);
  auto* devices = Show<TDeviceEditorForm>("Lighting Devices");
  ASSERT_NE(devices, nullptr);
  devices->btnAdd->click();
  Pump();
  Choose(devices->ApplicationComboBox, "Lighting");
  Choose(devices->GroupComboBox, "Kitchen");
  TZarnGroupReferenceAttribute* group = Form->GetFirmwareUnit()->Devices->Item(0)->Group;
  ASSERT_EQ(group->GetXMLContent(), "TAGDB|N254,A56,G1");
  Choose(devices->ApplicationComboBox, "Heating");
  EXPECT_EQ(devices->GroupComboBox->currentText().toStdString(), "");
  EXPECT_EQ(group->GetXMLContent(), "TAGDB|N254,A136");
  // The unit moved to the other network and back: the device keeps its application, and no
  // group of it is made there (the application itself is, as for every device that names one).
  for (const char* network : {"First Floor", "Ground Floor"}) {
    auto* project = Show<TProjectEditForm>("Project");
    ASSERT_NE(project, nullptr);
    Choose(project->CurrentNetworkCB, network);
    ASSERT_NE(Show<TDeviceEditorForm>("Lighting Devices"), nullptr);
  }
  EXPECT_EQ(group->GetXMLContent(), "TAGDB|N254,A136");

  TOwned<TdornConfigurationCompiler> compiler = MakeOwned<TdornConfigurationCompiler>();
  compiler->SetUnit(Form->GetFirmwareUnit());
  std::string refusal;
  try {
    compiler->SaveToFile(PathOf("UnitConfig.dat"));
  } catch (const std::exception& e) {
    refusal = e.what();
  }
  EXPECT_NE(refusal.find("has no Zarn group set"), std::string::npos) << refusal;

  Form->UpdateActions();
  Form->aSave->trigger();
  Form->aClose->trigger();
  ChosenFiles.push_back(PathOf("Demo.olv"));
  Form->aLoadFromFile->trigger();
  ASSERT_NE(Form->GetFirmwareUnit(), nullptr);
  group = Form->GetFirmwareUnit()->Devices->Item(0)->Group;
  EXPECT_EQ(group->GetXMLContent(), "TAGDB|N254,A136");
  for (const std::string& line : Server->ReceivedLines())
    EXPECT_FALSE(FindNoCase(line, "DBAdd") != std::string::npos &&
                 FindNoCase(line, "Group") != std::string::npos)
        << line;
  EXPECT_TRUE(Shown.empty()) << Shown.front();
}

// Looking is not changing: the demonstration project opened as the installer opens it, every
// page of its tree shown in turn (and the first again, which some pages leave last), and
// closing asks nothing.
TEST_F(TProgramTest, LookingAtEveryPageOfTheDemonstrationProjectChangesNothing) {
  TCommandLine commandLine({"/notip"});
  OpenTheDemonstrationProject();
  ASSERT_NE(Form->GetFirmwareUnit(), nullptr);
  ASSERT_FALSE(Form->IsModified());
  QTreeWidget* tree = Form->GetTreeForm()->NavigateTree;
  std::vector<QTreeWidgetItem*> nodes;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) nodes.push_back(*it);
  ASSERT_GT(nodes.size(), 30u);
  nodes.push_back(nodes.front());
  for (QTreeWidgetItem* node : nodes) {
    tree->setCurrentItem(node);
    Pump();
    ASSERT_NE(Form->GetTreeForm()->GetPage(), nullptr) << node->text(0).toStdString();
    EXPECT_FALSE(Form->IsModified()) << node->text(0).toStdString();
  }
  Form->aClose->trigger();
  EXPECT_EQ(Form->GetFirmwareUnit(), nullptr);
  EXPECT_TRUE(Shown.empty()) << Shown.front();
}

// A gateway too old for the program refuses it at the connect: the refusal shows as its
// numbered error once the splash screen has gone, and the program ends with a failure status
// instead of aborting.
TEST_F(TProgramTest, AGatewayThatRefusesTheProgramEndsItWithAFailureStatus) {
  sim::ServerConfig old;
  old.Version = "2.6.0";
  old.Build = "9999";
  Server = std::make_unique<qtest::TSimServer>(old);
  SetGatewayPort(Server->Port());
  TCommandLine commandLine({"/notip", "/qaldo=127.0.0.1"});
  bool splashOverTheBox = false;
  Drive = [&splashOverTheBox](QDialog&) {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (qobject_cast<TSplashScreenForm*>(window)) splashOverTheBox = true;
    return false;
  };
  bool looped = false;
  SetMessageLoop([&looped] {
    looped = true;
    return 0;
  });
  SetScreenCursor(crHourGlass);  // as the libraries' start leaves it
  EXPECT_EQ(OlvaMainBlock(), 1);
  EXPECT_FALSE(looped);
  EXPECT_EQ(OlvaMainForm(), nullptr);
  EXPECT_FALSE(splashOverTheBox);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find("You have connected to Qaldo version 2.6.0.  This software requires "
                          "version 2.6.1"),
            std::string::npos)
      << Shown[0];
}

// Opening a project, looking at its pages, moving the unit to another network and saving read
// the gateway's bus project and write nothing to it. A reference whose application or group
// the project lacks shows its number, marked, keeps its path in the file, and is named once in
// a question, here answered No; what the installer did not change is saved as it was read.
TEST_F(TProgramTest, OpeningLookingAndMovingTheNetworkWriteNothingToTheGateway) {
  TCommandLine commandLine({"/notip"});
  std::vector<std::string> everyApplication;
  for (int a = 0; a < 256; ++a) everyApplication.push_back(fmt::format("TAGDB|N254,A{},G1", a));
  auto showEveryPage = [this] {
    QTreeWidget* tree = Form->GetTreeForm()->NavigateTree;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      tree->setCurrentItem(*it);
      Pump();
    }
  };
  auto chooseNetwork = [this](const char* network) {
    auto* project = Show<TProjectEditForm>("Project");
    ASSERT_NE(project, nullptr);
    Choose(project->CurrentNetworkCB, network);
    ASSERT_NE(Show<TDeviceEditorForm>("Lighting Devices"), nullptr);
  };
  struct TRoad {
    const char* Name;
    std::vector<std::string> Devices;
    std::string DoorBell;
    std::function<void()> Take;
    // What the one question names ("": no question); the references saved.
    std::string Asked;
    std::vector<std::string> Saved;
    std::string SavedDoorBell;
    // The first device's group as its page shows it.
    std::string ShownGroup;
  };
  const TRoad roads[] = {
      {"a group deleted from the project, every page shown",
       {"TAGDB|N254,A56,G7", "TAGDB|N254,A56,G1"},
       "",
       showEveryPage,
       "Ground Floor / Lighting / 007 [$07] (missing)",
       {"TAGDB|N254,A56,G7", "TAGDB|N254,A56,G1"},
       "",
       "007 [$07] (missing)"},
      {"the Installed Network changed",
       {"TAGDB|N254,A56,G5"},
       "",
       [&] { chooseNetwork("First Floor"); },
       "First Floor / Lighting / 005 [$05] (missing)",
       {"TAGDB|N253,A56,G5"},
       "",
       "005 [$05] (missing)"},
      {"every application named", everyApplication, "", showEveryPage, "... and 233 more",
       everyApplication, "", "001 [$01] (missing)"},
      {"an empty door bell, the network changed and back",
       {},
       "",
       [&] {
         chooseNetwork("First Floor");
         chooseNetwork("Ground Floor");
         showEveryPage();
       },
       "",
       {},
       "",
       ""},
      {"a first-format file imported, then its bus project chosen",
       {},
       "",
       [&] {
         const std::string oid = "{C0FC0000-0000-4000-8000-0000000000";
         std::ofstream(PathOf("Site.FCF"), std::ios::binary)
             << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<FirmwareUnit><OID>" << oid
             << "01}</OID><Networks><ZarnNetwork><OID>" << oid
             << "02}</OID><Number>254</Number></ZarnNetwork></Networks><ZarnApplications>"
                "<ZarnApplication><OID>"
             << oid << "56}</OID><Number>56</Number></ZarnApplication></ZarnApplications>"
             << "<Devices><FirmwareDevice><OID>" << oid << "11}</OID><Network>" << oid
             << "02}</Network><ZarnApplication>" << oid
             << "56}</ZarnApplication><GroupAddress>7</GroupAddress></FirmwareDevice>"
                "</Devices></FirmwareUnit>\r\n";
         Form->aClose->trigger();
         ChosenFiles.push_back(PathOf("Site.FCF"));
         Form->aLoadFromFile->trigger();
         auto* project = Show<TProjectEditForm>("Project");
         ASSERT_NE(project, nullptr);
         if (DataModule->GetCurrentProject() == nullptr)
           Choose(project->ZarnProjectComboBox, "DEMO");
         showEveryPage();
       },
       "Ground Floor / Lighting / 007 [$07] (missing)",
       {},
       "",
       "007 [$07] (missing)"},
      {"a door bell in an application the project lacks, compiled",
       {},
       "TAGDB|N254,A210,G1",
       [&] {
         showEveryPage();
         TOwned<TdornConfigurationCompiler> compiler = MakeOwned<TdornConfigurationCompiler>();
         compiler->SetUnit(Form->GetFirmwareUnit());
         try {
           compiler->SaveToFile(PathOf("UnitConfig.dat"));
         } catch (const std::exception&) {}
       },
       "Door Bell: Ground Floor / 210 [$D2] (missing) / 001 [$01] (missing)",
       {},
       "TAGDB|N254,A210,G1",
       ""},
  };
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    Shown.clear();
    Answers = {"No"};
    OpenWithReferences(road.Devices, road.DoorBell);
    TdornFirmwareUnit* unit = Form->GetFirmwareUnit();
    ASSERT_NE(unit, nullptr);
    road.Take();
    if (!road.ShownGroup.empty()) {
      auto* devices = Show<TDeviceEditorForm>("Lighting Devices");
      ASSERT_NE(devices, nullptr);
      devices->DevicesLink->GetHandle()->SetItemIndex(0);
      Pump();
      EXPECT_EQ(devices->GroupComboBox->currentText().toStdString(), road.ShownGroup);
    }
    Form->UpdateActions();
    Form->aSave->trigger();
    EXPECT_EQ(GatewayWrites(), std::vector<std::string>());
    if (road.Asked.empty()) {
      EXPECT_TRUE(Shown.empty()) << Shown.front();
    } else {
      EXPECT_EQ(Shown.size(), 1u) << ::testing::PrintToString(Shown);
      if (!Shown.empty()) {
        EXPECT_NE(Shown[0].find(road.Asked), std::string::npos) << Shown[0];
      }
    }
    const std::string saved = ReadFile(PathOf("Demo.olv"));
    for (const std::string& path : road.Saved)
      EXPECT_NE(saved.find("<Group>" + path + "</Group>"), std::string::npos) << path;
    EXPECT_NE(saved.find("<DoorBellGroup>" + road.SavedDoorBell + "</DoorBellGroup>"),
              std::string::npos);
  }
}

// A write one of olva's looks tries (sent from inside the look's own reads) never leaves, and
// the installer reads it once as this program's fault, not as the gateway's answer nor as a
// file that could not be read.
TEST_F(TProgramTest, AWriteTriedInsideALookIsToldAsThisProgramsFault) {
  TCommandLine commandLine({"/notip"});
  const std::vector<std::string> devices = {"TAGDB|N254,A56,G21", "TAGDB|N254,A56,G1"};
  // Whether the project stands open after the road: an open the refusal cut is closed, as any
  // failed open is. Olva's other looks (a page shown, the Installed Network changed) send
  // nothing to the gateway while they stand, so no write can be slipped into them.
  const struct TRoad {
    const char* Name;
    std::function<void()> Before;
    std::function<void()> Take;
    bool LeftOpen;
  } roads[] = {
      {"a project opened", nullptr, [&] { OpenWithReferences(devices, ""); }, false},
  };
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.Name);
    Answers = {"No"};
    if (road.Before) road.Before();
    Answers.clear();
    Shown.clear();
    // Each box is answered by what it asks, whatever order they come in: the question about
    // what the file names and the project lacks No, the refusal's box closed. A box inside the
    // look would run its loop under the action still looking.
    std::vector<std::string> toldInLook;
    Drive = [&](QDialog& dialog) {
      const std::string text = DialogText(dialog);
      if (TLook::Standing()) toldInLook.push_back(text);
      if (text.find("Create them in the Zarn project now?") == std::string::npos) return false;
      Shown.push_back(text);
      for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (button->isVisible() && button->text().remove('&') == "No") button->click();
      return true;
    };
    qtest::TWriteTriedInALook tried("dbset !1/TagName Tried");
    ::testing::internal::CaptureStderr();
    road.Take();
    Pump();
    const std::string logged = ::testing::internal::GetCapturedStderr();
    const std::string triedIn = tried.TriedIn;
    Drive = nullptr;
    EXPECT_EQ(toldInLook, std::vector<std::string>());
    ASSERT_FALSE(triedIn.empty()) << "the road sent nothing while it looked";
    EXPECT_EQ(GatewayWrites(), std::vector<std::string>());
    // The refused road asks nothing of what it would have shown: only the refusal is told.
    ASSERT_EQ(Shown.size(), 1u) << ::testing::PrintToString(Shown);
    EXPECT_NE(Shown[0].find("fault of this program, not an answer of the gateway"),
              std::string::npos)
        << Shown[0];
    EXPECT_NE(Shown[0].find("(" + triedIn + ")"), std::string::npos) << Shown[0];
    EXPECT_EQ(Form->GetFirmwareUnit() != nullptr, road.LeftOpen);
    EXPECT_NE(logged.find("Refused while looking at the gateway (" + triedIn + "): dbset !1"),
              std::string::npos)
        << logged;
    EXPECT_EQ(logged.find("Exception '"), std::string::npos) << logged;
  }
}

// Asked, the installer has what the references name made in the bus project, named as the tag
// database names what it makes, and the devices show it.
TEST_F(TProgramTest, WhatTheInstallerHasMadeIsMadeOnceAndShown) {
  TCommandLine commandLine({"/notip"});
  struct TCase {
    const char* Name;
    std::string Device;
    bool MoveToFirstFloor;
    std::vector<std::string> Made;
    std::string Shown;
  };
  const TCase cases[] = {
      {"a group the project lacks",
       "TAGDB|N254,A56,G7",
       false,
       {"DBADD ", "/ADDRESS 7", "/TAGNAME 07", "PROJECT SAVE DEMO"},
       "07"},
      {"the Installed Network changed",
       "TAGDB|N254,A56,G5",
       true,
       {"DBADD ", "/ADDRESS 5", "/TAGNAME 05", "PROJECT SAVE DEMO"},
       "05"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Shown.clear();
    Answers = {"Yes"};
    OpenWithReferences({c.Device}, "");
    ASSERT_NE(Form->GetFirmwareUnit(), nullptr);
    if (c.MoveToFirstFloor) {
      auto* project = Show<TProjectEditForm>("Project");
      ASSERT_NE(project, nullptr);
      Choose(project->CurrentNetworkCB, "First Floor");
    }
    EXPECT_EQ(Shown.size(), 1u);
    // One group, added, addressed, named and saved.
    const std::vector<std::string> writes = GatewayWrites();
    ASSERT_EQ(writes.size(), c.Made.size()) << ::testing::PrintToString(writes);
    for (size_t i = 0; i < writes.size(); ++i)
      EXPECT_NE(writes[i].find(c.Made[i]), std::string::npos) << writes[i];
    EXPECT_NE(writes[0].find(" GROUP"), std::string::npos) << writes[0];
    auto* devices = Show<TDeviceEditorForm>("Lighting Devices");
    ASSERT_NE(devices, nullptr);
    devices->DevicesLink->GetHandle()->SetItemIndex(0);
    Pump();
    EXPECT_EQ(devices->GroupComboBox->currentText().toStdString(), c.Shown);
    // Nothing more is asked, nor made.
    const size_t written = GatewayWrites().size();
    Show<TProjectEditForm>("Project");
    Show<TDeviceEditorForm>("Lighting Devices");
    EXPECT_EQ(GatewayWrites().size(), written);
    EXPECT_EQ(Shown.size(), 1u) << ::testing::PrintToString(Shown);
  }
}

// The project page's boxes as Qt may change them inside a wait (a call posted before a gateway
// wait): the networks the bus project offers and the question about the groups the installed
// network lacks come once the wait is over, never in its middle.
TEST_F(TProgramTest, AChoiceQtMakesInsideAWaitAsksOnceTheWaitIsOver) {
  TCommandLine commandLine({"/notip"});
  OpenWithReferences({"TAGDB|N254,A56,G5"}, "");
  auto* project = Show<TProjectEditForm>("Project");
  ASSERT_NE(project, nullptr);
  ASSERT_TRUE(Shown.empty()) << Shown.front();
  const auto choose = [](TKeshComboBox* combo, const char* text) {
    combo->FillItems();
    combo->setCurrentIndex(combo->findText(text, Qt::MatchContains));
    combo->SelectCurrent();
  };
  const struct {
    const char* Name;
    std::function<void()> Change;
    size_t Asked;
  } cases[] = {
      {"the installed network chosen asks about the groups it lacks",
       [&] { choose(project->CurrentNetworkCB, "First Floor"); }, 1},
      {"the bus project chosen asks again", [&] { choose(project->ZarnProjectComboBox, "DEMO"); },
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Answers = {"No"};
    ExpectItsStepRunsOnceTheWaitIsOver(c.Change, [&] { return Shown.size() == c.Asked; });
  }
}

// A gateway that refuses to make what the installer asked for: the refusal is told as the
// numbered error saying what was not made and why, not as a fault to report, and the project
// stays open with the reference as it was read, still missing.
TEST_F(TProgramTest, AGroupTheGatewayRefusesToMakeLeavesTheProjectOpen) {
  TCommandLine commandLine({"/notip"});
  Answers = {"Yes"};
  OpenWithReferences({"TAGDB|N254,A56,G7"}, "", qtest::Answer("DBAdd", "500 Refused"));
  TdornFirmwareUnit* unit = Form->GetFirmwareUnit();
  ASSERT_NE(unit, nullptr);
  ASSERT_EQ(Shown.size(), 2u) << ::testing::PrintToString(Shown);
  EXPECT_NE(Shown[1].find("The Zarn project could not create the applications or groups"),
            std::string::npos)
      << Shown[1];
  EXPECT_NE(Shown[1].find("Refused"), std::string::npos) << Shown[1];
  EXPECT_EQ(unit->Devices->Item(0)->Group->GetXMLContent(), "TAGDB|N254,A56,G7");
  EXPECT_EQ(unit->Devices->Item(0)->Group->GetAsString(), "007 [$07] (missing)");
}
