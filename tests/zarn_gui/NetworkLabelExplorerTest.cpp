#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "TobrinFixtures.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/gui/Kel_TImageFactory.h"
#include "installation/gui/Kel_TddNetworkLbxExplorer.h"
#include "installation/gui/Kel_TfrmLanguageTagLbxExplorer.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/gui/TnmNetwork.h"
#include "keshgui/Kel_TfrmError.h"
#include "keshgui/Kel_TfrmUnhandledException.h"
#include "keshgui/ModalSeam.h"
#include "installation/gui/Kel_TfrmKeshObjectListSelect.h"
#include "keshgui/Kel_TKeshListBox.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Strings.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "keshxml/Kel_TKeshCollectionVariable.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TGroupLanguage.h"
#include "qaldo/TLanguageTag.h"
#include "qaldo/TQaldoAttribute.h"
#include "sim/Database.h"
#include "support/BackOut.h"
#include "support/ReplyClock.h"

namespace {

using Lines = std::vector<std::string>;

// The explorer of the demonstration network with English and French, French the default.
class NetworkLabelExplorer : public DemoBrowser {
 protected:
  void SetUp() override {
    DemoBrowser::SetUp();
    Network = Node->Network();
    Network->LanguageTypes->Clear();
    Network->LanguageTypes->Add(LanguageTypeFactory()->FindByIdentifier(1));
    Network->LanguageTypes->Add(LanguageTypeFactory()->FindByIdentifier(74));
    Network->SetDefaultLanguageType(LanguageTypeFactory()->FindByIdentifier(74));
    Explorer.reset(New<TddNetworkLbxExplorer>());
    Explorer->SetNetwork(Network);
    Explorer->DisplayMode = 2;
    Explorer->ShowProgress = false;
    Explorer->CreateForm();
    Tree = Explorer->ExplorerForm()->trvContext;
    // The demonstration network has no labelling units: its rows are every group's labels.
    Explorer->ExplorerForm()->chkShowLbxGroups->setChecked(false);
  }
  void TearDown() override {
    Explorer.reset();
    DemoBrowser::TearDown();
  }

  TZarnNetwork* Network = nullptr;
  TOwned<TddNetworkLbxExplorer> Explorer;
  QTreeWidget* Tree = nullptr;
};

TEST_F(NetworkLabelExplorer, LanguagesAreRootsAndTheDefaultOneIsMarkedAndChosen) {
  Explorer->FillTree();
  ASSERT_EQ(Tree->topLevelItemCount(), 2);
  ASSERT_NE(ImageFactory()->ImageIndex("TreeNodes", "rename16"),
            ImageFactory()->ImageIndex("TreeNodes", "tick16"));
  EXPECT_EQ(Tree->topLevelItem(0)->text(0), "English");
  EXPECT_EQ(TreeNodeImage(Tree->topLevelItem(0)),
            ImageFactory()->ImageIndex("TreeNodes", "rename16"));
  EXPECT_EQ(TreeNodeImage(Tree->topLevelItem(1)),
            ImageFactory()->ImageIndex("TreeNodes", "tick16"));
  for (int i = 0; i < Tree->topLevelItem(0)->childCount(); ++i)
    EXPECT_NE(NodeApplication(Tree->topLevelItem(0)->child(i))->GetNumber(), 255);
  ASSERT_NE(Explorer->Application(), nullptr);
  EXPECT_EQ(Explorer->Application()->GetNumber(), 56);
  EXPECT_EQ(Explorer->Language()->GetIdentifier(), 74);
  EXPECT_EQ(Tree->currentItem()->parent(), Tree->topLevelItem(1));
  // The explorer as the installer sees it, kept with the build's screenshots.
  QDialog* form = Explorer->GetForm();
  form->show();
  std::filesystem::create_directories(SCREENSHOT_DIR);
  EXPECT_TRUE(form->grab().save(SCREENSHOT_DIR "/lbx-network-explorer.png"));
  form->hide();
}

// The footer's "Save Labels" group as the display's font draws it: each control whole, side
// by side, inside the group's frame and below its title.
TEST_F(NetworkLabelExplorer, TheSaveGroupHoldsItsControlsWhole) {
  QDialog* form = Explorer->GetForm();
  form->show();
  TfrmLanguageTagLbxExplorer* explorer = Explorer->ExplorerForm();
  QGroupBox* group = explorer->grpContainerSave;
  const QRect inside = group->contentsRect();
  QWidget* controls[] = {explorer->chkContainerDatabase, explorer->chkContainerNetwork,
                         explorer->btnContainerSave};
  QRect previous;
  for (QWidget* control : controls) {
    const QRect place = control->geometry();
    EXPECT_TRUE(inside.contains(place)) << control->objectName().toStdString();
    EXPECT_GE(place.width(), control->sizeHint().width()) << control->objectName().toStdString();
    EXPECT_GE(place.height(), control->minimumSizeHint().height())
        << control->objectName().toStdString();
    EXPECT_FALSE(place.intersects(previous)) << control->objectName().toStdString();
    previous = place;
  }
  EXPECT_TRUE(explorer->pnlContainerFooter->rect().contains(group->geometry()));
  form->hide();
}

// Shown while work waits (a wait that started as the form came up), the explorer fills its
// tree, and chooses and reads its node, once the work is over, never in its middle, where its
// question about modified labels would open inside the work.
TEST_F(NetworkLabelExplorer, ShownInsideAWaitItFillsItsTreeOnceTheWaitIsOver) {
  QDialog* form = Explorer->GetForm();
  form->show();
  plat::ProcessMessagesWhileWaiting("DBGet 254/56/1 TagName");
  EXPECT_EQ(Tree->topLevelItemCount(), 0);
  EXPECT_EQ(Explorer->Application(), nullptr);
  for (int pass = 0; pass < 3 && Tree->topLevelItemCount() == 0; ++pass)
    QCoreApplication::processEvents();
  EXPECT_EQ(Tree->topLevelItemCount(), 2);
  ASSERT_NE(Explorer->Application(), nullptr);
  EXPECT_EQ(Explorer->Application()->GetNumber(), 56);
  form->hide();
}

TEST_F(NetworkLabelExplorer, ALanguageNodeEmptiesTheRowsAndModifiedRowsAskFirst) {
  TZarnGroup* group = FirstGroupOf(Network);
  TGroupLanguage* french = group->Languages->AddLanguage();
  french->SetLanguageType(LanguageTypeFactory()->FindByIdentifier(74));
  french->Flavours->AddFlavour()->SetFlavour(1);
  Explorer->FillTree();
  ASSERT_FALSE(Explorer->Panels().empty());
  Explorer->Panels().front()->TextEdit->setText("Cuisine");
  Answer = 2;
  Tree->setCurrentItem(Tree->topLevelItem(0));
  EXPECT_EQ(Shown, std::vector<int>{22311});
  EXPECT_TRUE(Explorer->Panels().empty());
  EXPECT_EQ(Explorer->Language()->GetIdentifier(), 1);

  // Closed without OK, modified rows ask again.
  Tree->setCurrentItem(Tree->topLevelItem(1)->child(0));
  ASSERT_FALSE(Explorer->Panels().empty());
  Explorer->Panels().front()->TextEdit->setText("Salon");
  Shown.clear();
  Explorer->GetForm()->reject();
  EXPECT_EQ(Shown, std::vector<int>{22311});
}

// Escape and the close box on the question about modified labels back out of what asked it:
// the explorer stays open on the same node, its rows holding the typed label, unsaved.
TEST_F(NetworkLabelExplorer, EscapeOrTheCloseBoxOnTheSaveQuestionKeepsTheModifiedLabels) {
  TZarnGroup* group = FirstGroupOf(Network);
  TGroupLanguage* french = group->Languages->AddLanguage();
  french->SetLanguageType(LanguageTypeFactory()->FindByIdentifier(74));
  french->Flavours->AddFlavour()->SetFlavour(1);
  Explorer->FillTree();
  QTreeWidgetItem* chosen = Tree->currentItem();
  // As the explorer runs: modal, so that OK closes it.
  QDialog* form = Explorer->GetForm();
  form->setWindowModality(Qt::ApplicationModal);
  struct TRoad {
    const char* Name;
    std::function<void()> Ask;
  };
  const TRoad roads[] = {
      {"OK", [this] { Explorer->ExplorerForm()->btnOK->click(); }},
      {"Escape in the explorer", [form] { QTest::keyClick(form, Qt::Key_Escape); }},
      {"the explorer's close box", [form] { form->close(); }},
      {"another node", [this] { Tree->setCurrentItem(Tree->topLevelItem(0)); }},
      {"another node clicked",
       [this] {
         QTreeWidgetItem* other = Tree->topLevelItem(0);
         QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {},
                           Tree->visualItemRect(other).center());
       }},
  };
  for (const TRoad& road : roads)
    for (const TBackOut& way : BackOutWays()) {
      SCOPED_TRACE(std::string(road.Name) + ", " + way.Name);
      form->show();
      Tree->setCurrentItem(chosen);
      ASSERT_FALSE(Explorer->Panels().empty());
      Explorer->Panels().front()->TextEdit->setText("Cuisine");
      std::vector<int> asked;
      TErrorDialogHookScope question([&way, &asked](const TErrorDialogRequest& request) {
        asked.push_back(request.Error->Number);
        TfrmError box;
        box.Setup(request.Error, request.MessageText, request.Details);
        box.show();
        way.Press(box);
        return TErrorDialogAnswer{box.result(), false};
      });
      road.Ask();
      // What the press left for its end.
      QCoreApplication::sendPostedEvents(Tree, QEvent::MetaCall);
      EXPECT_EQ(asked, std::vector<int>{22311});
      EXPECT_TRUE(form->isVisible());
      EXPECT_EQ(Tree->currentItem(), chosen);
      // The node highlighted is the node whose rows are shown.
      EXPECT_EQ(Tree->selectedItems(), QList<QTreeWidgetItem*>{chosen});
      ASSERT_FALSE(Explorer->Panels().empty());
      EXPECT_EQ(Explorer->Panels().front()->TextEdit->text(), "Cuisine");
      EXPECT_TRUE(Explorer->Panels().front()->Modified());
    }
  form->hide();
}

// The modified rows' save, answered Yes on the way to another node with the mouse, fails. The
// gateway's refusal is told once, in its words, among the labels' refusals, and the tree goes on
// to the node clicked, as after any refused label. Silence, or a reply no rule knows (the gateway
// may have taken the label), ends the save: the rows stay, unsaved, and so does their node,
// current and highlighted once the press and the box telling the failure are over. Either way
// the tree highlights the node whose rows it shows.
TEST_F(NetworkLabelExplorer, ASaveFailingOnTheWayToAnotherNodeLeavesTheTreeOnTheRowsNode) {
  struct TCase {
    const char* Name;
    const char* Fault;
    const char* Typed;
    std::vector<int> Told;
    // In the numbered box after the question (none: no such box).
    const char* Words;
    // The failure reached the report box, which names what failed.
    const char* Reported;
    bool Left;
    bool Silence = false;
  };
  const TCase cases[] = {
      {"refused",
       "error \"408 Operation failed: Busy\" for dbset times 1",
       "Cuisine",
       {22311, 2255},
       "Group 'Garden', Language 'French',Error : 'Busy'",
       nullptr,
       true},
      {"met by silence",
       "silence for dbset times 1",
       "Salon",
       {22311},
       nullptr,
       "EQaldoCommandTimeOut",
       false,
       true},
      {"answered with a reply no rule knows",
       "error \"201 Taken maybe\" for dbset times 1",
       "Jardin",
       {22311},
       nullptr,
       "Unknown Response Received \"201 Taken maybe\"",
       false},
  };
  TZarnGroup* group = FirstGroupOf(Network);
  TGroupLanguage* french = group->Languages->AddLanguage();
  french->SetLanguageType(LanguageTypeFactory()->FindByIdentifier(74));
  french->Flavours->AddFlavour()->SetFlavour(1);
  QDialog* form = Explorer->GetForm();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Explorer->FillTree();
    QTreeWidgetItem* chosen = Tree->currentItem();
    ASSERT_FALSE(Explorer->Panels().empty());
    Explorer->Panels().front()->TextEdit->setText(c.Typed);
    ASSERT_TRUE(Explorer->Panels().front()->Modified());
    Shown.clear();
    ShownTexts.clear();
    // The box a failure that is no refusal reaches runs its own loop, as the installer's does.
    std::vector<std::string> reported;
    SetModalAnswerer([&reported](QDialog& dialog) {
      if (auto* report = dynamic_cast<TfrmUnhandledException*>(&dialog))
        reported.push_back(report->memMessage->toPlainText().toStdString());
    });
    ztest::TReplyClock clock(Server->Sim());
    plat::TScopedClock scoped(clock);
    if (c.Silence) clock.JumpOnceFaultsTaken();
    Server->Fault(c.Fault);
    QTreeWidgetItem* other = Tree->topLevelItem(0);
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Tree->visualItemRect(other).center());
    SetModalAnswerer(nullptr);
    // What the press left for its end.
    QCoreApplication::sendPostedEvents(Tree, QEvent::MetaCall);
    EXPECT_EQ(Shown, c.Told);
    if (c.Words) {
      ASSERT_EQ(ShownTexts.size(), 2u);
      EXPECT_NE(ShownTexts[1].find(c.Words), std::string::npos) << ShownTexts[1];
    }
    ASSERT_EQ(reported.size(), c.Reported ? 1u : 0u) << ::testing::PrintToString(reported);
    if (c.Reported) {
      EXPECT_NE(reported.front().find(c.Reported), std::string::npos);
    }
    QTreeWidgetItem* rowsNode = c.Left ? other : chosen;
    EXPECT_EQ(Tree->currentItem(), rowsNode);
    EXPECT_EQ(Tree->selectedItems(), QList<QTreeWidgetItem*>{rowsNode});
    EXPECT_EQ(Explorer->Language(), NodeLanguage(c.Left ? other : chosen->parent()));
    EXPECT_EQ(Explorer->Application(), c.Left ? nullptr : NodeApplication(chosen));
    if (!c.Left) {
      ASSERT_FALSE(Explorer->Panels().empty());
      EXPECT_EQ(Explorer->Panels().front()->TextEdit->text(), c.Typed);
      EXPECT_TRUE(Explorer->Panels().front()->Modified());
    }
  }
  form->hide();
}

// The languages edited refill the tree with no node chosen, while the rows being edited stay:
// the save question cancelled from the next node chosen goes back to the rows' own node.
TEST_F(NetworkLabelExplorer, TheSaveQuestionCancelledAfterTheLanguagesWereEditedKeepsTheRowsNode) {
  Explorer->FillTree();
  QTreeWidgetItem* chosen = Tree->currentItem();
  ASSERT_TRUE(chosen && chosen->parent());
  const QString application = chosen->text(0);
  const QString language = chosen->parent()->text(0);
  ASSERT_FALSE(Explorer->Panels().empty());
  Explorer->Panels().front()->TextEdit->setText("Cuisine");
  SetModalAnswerer([](QDialog& dialog) {
    if (auto* form = dynamic_cast<TfrmKeshObjectListSelect*>(&dialog)) form->btnOK->click();
  });
  Explorer->EditLanguagesClick();
  SetModalAnswerer(nullptr);
  std::vector<int> asked;
  TErrorDialogHookScope question([&asked](const TErrorDialogRequest& request) {
    asked.push_back(request.Error->Number);
    return TErrorDialogAnswer{0, false};
  });
  Tree->setCurrentItem(Tree->topLevelItem(0));
  EXPECT_EQ(asked, std::vector<int>{22311});
  QTreeWidgetItem* kept = Tree->currentItem();
  ASSERT_TRUE(kept && kept->parent());
  EXPECT_EQ(kept->text(0), application);
  EXPECT_EQ(kept->parent()->text(0), language);
  EXPECT_EQ(Tree->selectedItems(), QList<QTreeWidgetItem*>{kept});
  ASSERT_FALSE(Explorer->Panels().empty());
  EXPECT_EQ(Explorer->Panels().front()->TextEdit->text(), "Cuisine");
}

// Labels reach the units only through "Network": it is offered, checked, exactly while a
// labelling unit is on the bus, and the description says how to get one there otherwise.
TEST_F(NetworkLabelExplorer, TheNetworkIsOfferedOnlyWithALabellingUnitOnTheBus) {
  const std::string select =
      "Select a Language and then an Application.  You can then modify the Group labels for "
      "that Language.";
  const std::string withNote =
      select +
      "\r\n\r\nNote: In order to save labels to the network, you must open the Network, "
      "visit the Units view and finally perform a network scan if one is needed.";
  TZarnGroup* group = FirstGroupOf(Network);
  for (int32_t code : {1, 74}) {
    TGroupLanguage* language = group->Languages->AddLanguage();
    language->SetLanguageType(LanguageTypeFactory()->FindByIdentifier(code));
    language->Flavours->AddFlavour()->SetFlavour(1);
  }
  TfrmLanguageTagLbxExplorer* form = Explorer->ExplorerForm();
  const auto labelsSent = [&] {
    const Lines received = Server->ReceivedLines();
    return std::count_if(received.begin(), received.end(), [](const std::string& line) {
      return line.find(" LABEL ") != std::string::npos;
    });
  };
  // Each step chooses the first application of a language, the other one each time, so that
  // the units are read again.
  const struct {
    const char* Bus;
    const char* AddedUnitType;
    int Language;
    bool Ready;
  } steps[] = {
      {"a unit that shows no labels", "DIM4", 0, false},
      {"a labelling unit", "KEYL5", 1, true},
  };
  Explorer->FillTree();
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Bus);
    Network->PhysicalUnits->CreateUnit()->SetUnitType(step.AddedUnitType);
    Tree->setCurrentItem(Tree->topLevelItem(step.Language)->child(0));
    ASSERT_FALSE(Explorer->Panels().empty());
    EXPECT_EQ(Explorer->NetworkReady, step.Ready);
    EXPECT_EQ(form->chkContainerNetwork->isChecked(), step.Ready);
    EXPECT_EQ(form->chkContainerNetwork->isEnabled(), step.Ready);
    EXPECT_EQ(form->chkContainerDatabase->toolTip().toStdString(), "Save labels to the database.");
    EXPECT_EQ(form->chkContainerNetwork->toolTip().toStdString(),
              step.Ready ? "Save labels to the network."
                         : "Network not available/ready.  Please visit the Units view.");
    EXPECT_EQ(form->lblDescription->text().toStdString(), step.Ready ? select : withNote);

    // Saved, a modified label goes to the units only when they are there.
    Explorer->Panels().front()->TextEdit->setText("Porch");
    const auto before = labelsSent();
    Answer = 1;
    form->btnContainerSave->click();
    EXPECT_EQ(labelsSent() > before, step.Ready);
    EXPECT_TRUE(Shown.empty());
    Shown.clear();
  }
}

TEST_F(NetworkLabelExplorer, AVariantTakesTheFirstMissingFlavourNumber) {
  TZarnGroup* group = FirstGroupOf(Network);
  TGroupLanguage* french = group->Languages->AddLanguage();
  french->SetLanguageType(LanguageTypeFactory()->FindByIdentifier(74));
  for (int number : {1, 2, 4}) french->Flavours->AddFlavour()->SetFlavour(number);
  french->Flavours->GetItem(0)->GetLanguageTag()->SetTagValue("Hall");
  Explorer->AddVariant(french->Flavours->GetItem(0));
  ASSERT_EQ(french->Flavours->GetCount(), 4);
  EXPECT_EQ(french->Flavours->GetItem(3)->GetFlavour(), 3);
  EXPECT_EQ(french->Flavours->GetItem(3)->GetLanguageTag()->GetTagValue(), "Hall");
  Explorer->AddVariant(french->Flavours->GetItem(0));
  EXPECT_EQ(french->Flavours->GetCount(), 4);
}

TEST_F(NetworkLabelExplorer, SetDefaultMakesTheChosenLanguageTheNetworksDefault) {
  Explorer->FillTree();
  Tree->setCurrentItem(Tree->topLevelItem(0));
  Explorer->SetDefaultClick();
  EXPECT_EQ(Network->GetDefaultLanguageType()->GetIdentifier(), 1);
  EXPECT_EQ(TreeNodeImage(Tree->topLevelItem(0)),
            ImageFactory()->ImageIndex("TreeNodes", "tick16"));
}

TEST_F(NetworkLabelExplorer, EditLanguagesKeepsOneToEightWithEnglishAlways) {
  SetModalAnswerer([&](QDialog& dialog) {
    auto* form = dynamic_cast<TfrmKeshObjectListSelect*>(&dialog);
    if (!form) return;
    for (int i = 0; i < 7; ++i) {
      form->lstAvailable->SelectRow(0);
      form->AddAction();
    }
    EXPECT_EQ(form->Selected->GetCount(), 8);
    EXPECT_EQ(Shown, std::vector<int>{2265});
    form->btnOK->click();
  });
  EXPECT_TRUE(SelectLanguages(Network->LanguageTypes));
  EXPECT_EQ(Network->LanguageTypes->GetCount(), 8);

  Shown.clear();
  SetModalAnswerer([&](QDialog& dialog) {
    auto* form = dynamic_cast<TfrmKeshObjectListSelect*>(&dialog);
    if (!form) return;
    for (int i = 0; i < 8; ++i) {
      form->lstSelected->SelectRow(form->lstSelected->count() - 1);
      form->RemoveAction();
      form->lstSelected->SelectRow(0);
      form->RemoveAction();
    }
    form->btnOK->click();
  });
  EXPECT_TRUE(SelectLanguages(Network->LanguageTypes));
  SetModalAnswerer(nullptr);
  ASSERT_EQ(Network->LanguageTypes->GetCount(), 1);
  EXPECT_EQ(Network->LanguageTypes->GetItem(0)->GetIdentifier(), 1);
  EXPECT_NE(std::find(Shown.begin(), Shown.end(), 2266), Shown.end());
}

TEST_F(NetworkLabelExplorer, TheAvailableLanguagesStaySortedByName) {
  auto shownTexts = [](QListWidget* list) {
    std::vector<std::string> texts;
    for (int row = 0; row < list->count(); ++row)
      texts.push_back(list->item(row)->text().toStdString());
    return texts;
  };
  auto sortedAlike = [](std::vector<std::string> texts) {
    std::vector<std::string> sorted = texts;
    std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
      return CompareText(a, b) < 0;
    });
    return texts == sorted;
  };
  std::vector<std::string> before, afterMoves;
  SetModalAnswerer([&](QDialog& dialog) {
    auto* form = dynamic_cast<TfrmKeshObjectListSelect*>(&dialog);
    if (!form) return;
    before = shownTexts(form->lstAvailable);
    // One from the end in, then out again: it goes back to its place among the names.
    form->lstAvailable->SelectRow(form->lstAvailable->count() - 1);
    form->AddAction();
    form->lstSelected->SelectRow(form->lstSelected->count() - 1);
    form->RemoveAction();
    afterMoves = shownTexts(form->lstAvailable);
    form->btnCancel->click();
  });
  SelectLanguages(Network->LanguageTypes);
  SetModalAnswerer(nullptr);
  ASSERT_GT(before.size(), 2u);
  EXPECT_TRUE(sortedAlike(before));
  EXPECT_EQ(afterMoves, before);
}

TEST_F(NetworkLabelExplorer, TheNetworkNodeOpensItFromLbxLabels) {
  std::string opened;
  SetModalAnswerer([&](QDialog& dialog) {
    if (dynamic_cast<TfrmLanguageTagLbxExplorer*>(&dialog))
      opened = dialog.windowTitle().toStdString();
  });
  Node->EditLabels();
  SetModalAnswerer(nullptr);
  EXPECT_EQ(opened, "LBX Labels");
}

// The demonstration network with a labelling unit at 40, on the bus and in the database: key 1
// shows flavour 1 of Kitchen (group 1), key 2 flavour 2 of Hall (group 3); the other keys are
// unused.
std::string LabelUnitFixture() {
  std::string fixture = DemoFixture();
  const std::string unit = R"(
      <Unit Address="40" TagName="LOUNGE LABELS" UnitType="KEY8L5A" FirmwareVersion="2.0.00"
            UnitName="LABELS1" SerialNumber="4004.1" CatalogNumber="ZB-KEY8L">
        <param name="UnitType" value="KEY8L5A"/>
        <param name="FirmwareVersion" value="2.0.00"/>
        <param name="UnitAddress" value="40"/>
        <param name="UnitName" value="LABELS1"/>
        <param name="Project" value="DEMO"/>
        <param name="SerialNo" value="4004.1"/>
        <param name="Application" value="56 202"/>
        <param name="GroupAddress" value="1 3 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF"/>
        <param name="BlockAllocation" value="1 2 0 0 0 0 0 0"/>
        <param name="JPCommand" value="0x0D 0x0D 0x00 0x00 0x00 0x00 0x00 0x00"/>
        <param name="SRCommand" value="0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00"/>
        <param name="LPCommand" value="0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00"/>
        <param name="LRCommand" value="0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00"/>
        <param name="SceneKeySelector" value="0 0 0 0 0 0 0 0"/>
        <param name="ControlAppGroupAddress" value="1"/>
        <param name="SecondApplicationBlocks" value="0"/>
        <param name="LabelFlavourLSB" value="0 1 0 0 0 0 0 0"/>
        <param name="LabelFlavourMSB" value="0 0 0 0 0 0 0 0"/>
        <param name="Burden" value="0" default="0"/>
        <param name="ClockGenEnable" value="0" default="0"/>
      </Unit>
)";
  const std::string before =
      "      <!-- On the bus and in the gateway's model but not yet in the project";
  fixture.insert(fixture.find(before), unit);
  return fixture;
}

class NetworkLabelExplorerWithLabelUnit : public NetworkLabelExplorer {
 protected:
  std::string FixtureText() override { return LabelUnitFixture(); }

  // Each row's group and flavour number, in order.
  Lines Rows() {
    Lines rows;
    for (TTagPanelDirector* panel : Explorer->Panels())
      rows.push_back(panel->CaptionLabel1->text().toStdString() + " " +
                     std::to_string(panel->Flavour()->GetFlavour()));
    return rows;
  }
};

TEST_F(NetworkLabelExplorerWithLabelUnit, CheckedOnlyTheFlavoursTheUnitsKeysShowAreRows) {
  QCheckBox* usedOnly = Explorer->ExplorerForm()->chkShowLbxGroups;
  usedOnly->setChecked(true);
  ASSERT_TRUE(usedOnly->isEnabled());
  TZarnGroup* kitchen = FirstGroupOf(Network);
  TGroupLanguage* french = kitchen->Languages->AddLanguage();
  french->SetLanguageType(LanguageTypeFactory()->FindByIdentifier(74));
  for (int number : {1, 3}) french->Flavours->AddFlavour()->SetFlavour(number);
  TZarnDynamicLabelInputUnit* unit = nullptr;
  for (int i = 0; i < Network->Units->GetCount() && !unit; ++i)
    unit = dynamic_cast<TZarnDynamicLabelInputUnit*>(Network->Units->UnitAt(i));
  ASSERT_NE(unit, nullptr);
  // Only the unit's database copy, read for the labels, gives key 2 its flavour back.
  unit->KeyAt(1)->FindExtension()->SetLabelFlavourNumber(4);
  Explorer->FillTree();
  const Lines received = Server->ReceivedLines();
  EXPECT_NE(std::find_if(received.begin(), received.end(),
                         [](const std::string& line) {
                           return line.find("pp start TheLockSession_Db") != std::string::npos &&
                                  line.find("_Unit40_") != std::string::npos &&
                                  line.find("_RO ") != std::string::npos;
                         }),
            received.end());
  EXPECT_FALSE(unit->OnProgress);

  Lines rows = Rows();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (Lines{"Hall 2", "Kitchen 1"}));
  for (TTagPanelDirector* panel : Explorer->Panels()) EXPECT_FALSE(panel->AllowVariants);
  ASSERT_EQ(Explorer->Sachets()->GetCount(), 2);
  EXPECT_EQ(Explorer->Sachets()->GetItem(0)->GetZarnUnit()->GetAddress(), 40);

  // Unchecked every flavour of every group is a row, and each may take a variant.
  usedOnly->click();
  rows = Rows();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Kitchen 3"), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Hall 2"), rows.end());
  for (TTagPanelDirector* panel : Explorer->Panels()) EXPECT_TRUE(panel->AllowVariants);

  // Checked again the units are read again: only their flavours are left.
  usedOnly->click();
  rows = Rows();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (Lines{"Hall 2", "Kitchen 1"}));

  // Another language reads them again, for that language.
  Tree->setCurrentItem(Tree->topLevelItem(0)->child(0));
  ASSERT_EQ(Explorer->Language()->GetIdentifier(), 1);
  for (int i = 0; i < Explorer->Sachets()->GetCount(); ++i)
    EXPECT_EQ(Explorer->Sachets()->GetItem(i)->GetFlavour()->GetGroupLanguage()->GetLanguageType(),
              Explorer->Language());
  EXPECT_EQ(Explorer->Sachets()->GetCount(), 2);
}

// Each road of the window that adds a language entry or a label tag into its owner's folder
// ("Languages" of the network, "TagsLbx" of a group or a level) meets the gateway's answer to
// whether the owner holds the folder already refused, left unanswered or cut by the lost link.
// None of those says "no folder": no second folder is added, the installer is told what
// happened, and the model holds what the gateway holds, so that the next save, with the
// gateway answering again, writes what was lost.
// LabelEdit and LabelDelete change and empty a French label the group holds on the gateway.
enum class TFolderRoad {
  EditLanguages,
  SetDefault,
  GroupLabel,
  LevelLabel,
  RemoveLanguage,
  LabelEdit,
  LabelDelete
};
// Dropped: the installer answers Yes where the reconnect asks him about a half entry;
// DroppedKept: No; DroppedThenSaved: his next action is the save again, which finds the gateway
// again itself. Gone: another program deleted the entry the road changes, before the press.
// DroppedInside and DroppedKeptInside: Yes and No, the reconnect found by a button of the window
// run modally, as the browser runs it, so that what it holds waits until the window closes.
enum class TFolderCut {
  Refused,
  Unanswered,
  Dropped,
  DroppedKept,
  DroppedThenSaved,
  Gone,
  DroppedInside,
  DroppedKeptInside
};

bool IsDropped(TFolderCut cut) {
  return cut == TFolderCut::Dropped || cut == TFolderCut::DroppedKept ||
         cut == TFolderCut::DroppedThenSaved || cut == TFolderCut::DroppedInside ||
         cut == TFolderCut::DroppedKeptInside;
}

bool KeepsTheHalfEntry(TFolderCut cut) {
  return cut == TFolderCut::DroppedKept || cut == TFolderCut::DroppedKeptInside;
}

bool IsLanguageRoad(TFolderRoad road) {
  return road == TFolderRoad::EditLanguages || road == TFolderRoad::SetDefault ||
         road == TFolderRoad::RemoveLanguage;
}

// The window on the demonstration network, its boxes and reports noted, with what the gateway
// and the model hold of each road's folder.
class LabelSaveCut : public NetworkLabelExplorer {
 protected:
  void SetUp() override {
    NetworkLabelExplorer::SetUp();
    if (HasFatalFailure()) return;
    Form->WatchGateway(Ws->Communicator);
    SetModalAnswerer([this](QDialog& dialog) {
      if (&dialog == Explorer->GetForm() && InsideTheWindow)
        std::exchange(InsideTheWindow, nullptr)();
      else if (auto* box = qobject_cast<QMessageBox*>(&dialog))
        Boxes.push_back(box->text().toStdString());
      else if (auto* report = dynamic_cast<TfrmUnhandledException*>(&dialog))
        Reported.push_back(report->memMessage->toPlainText().toStdString());
      else if (auto* select = dynamic_cast<TfrmKeshObjectListSelect*>(&dialog))
        MoveFrench(select, !RemovingFrench);
    });
  }
  void TearDown() override {
    SetModalAnswerer(nullptr);
    NetworkLabelExplorer::TearDown();
  }
  // French moved to the chosen languages, or taken out of them, and OK.
  static void MoveFrench(TfrmKeshObjectListSelect* select, bool choose) {
    TKeshListBox* from = choose ? select->lstAvailable : select->lstSelected;
    for (int row = 0; row < from->count(); ++row)
      if (from->item(row)->text() == "French") {
        from->SelectRow(row);
        if (choose)
          select->AddAction();
        else
          select->RemoveAction();
        break;
      }
    select->btnOK->click();
  }
  static TLanguageType* French() { return LanguageTypeFactory()->FindByIdentifier(74); }
  TLevel* Evening() {
    return Network->Applications->Find(202)->Groups->GetGroup(1, false)->Levels->GetLevel(1, false,
                                                                                          false);
  }
  TQaldoObject* Owner(TFolderRoad road) {
    if (road == TFolderRoad::LevelLabel) return Evening();
    return IsLanguageRoad(road) ? static_cast<TQaldoObject*>(Network) : FirstGroupOf(Network);
  }
  static const char* Folder(TFolderRoad road) {
    return IsLanguageRoad(road) ? "Languages" : "TagsLbx";
  }
  TGroupTagLbxCollection* Tags(TFolderRoad road) {
    if (road == TFolderRoad::LevelLabel) return Evening()->TagsLbx;
    return FirstGroupOf(Network)->TagsLbx;
  }
  // The folders the gateway holds under the owner.
  std::vector<sim::DbObject*> GatewayFolders(TFolderRoad road) {
    std::vector<sim::DbObject*> folders;
    sim::DbObject* owner = Server->Sim().State().Db.FindOid(Owner(road)->GetOIDText());
    if (!owner) return folders;
    for (const auto& child : owner->Children)
      if (child->Kind == Folder(road)) folders.push_back(child.get());
    return folders;
  }
  // What the gateway holds in the owner's folders, and what the model holds of it, each item
  // as its values in one line, in order.
  Lines GatewayItems(TFolderRoad road) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    const bool labels = std::string(Folder(road)) == "TagsLbx";
    Lines items;
    for (sim::DbObject* folder : GatewayFolders(road))
      for (const auto& item : folder->Children) {
        // One place for each value, an empty one where the item holds none.
        std::string line;
        bool first = true;
        for (const char* name :
             labels ? std::vector<const char*>{"LanguageID", "FlavourID", "TagType", "TagValue"}
                    : std::vector<const char*>{"ID", "TagValue"}) {
          const std::string* value = item->Value(name);
          line += (std::exchange(first, false) ? "" : " ") + (value ? *value : std::string());
        }
        items.push_back(line);
      }
    std::sort(items.begin(), items.end());
    return items;
  }
  Lines ModelItems(TFolderRoad road) {
    Lines items;
    if (std::string(Folder(road)) == "TagsLbx") {
      TGroupTagLbxCollection* tags = Tags(road);
      for (int i = 0; i < tags->GetCount(); ++i) {
        TGroupTagLbx* tag = tags->TagAt(i);
        // A number the gateway holds no value of is empty in the model too.
        const auto number = [](TDatabaseNumberAttribute* value) {
          return value->IsEmpty() ? std::string() : value->GetAsString();
        };
        items.push_back(number(tag->LanguageID) + " " + number(tag->FlavourID) + " " +
                        tag->GetTagType() + " " + tag->GetTagValue());
      }
    } else {
      for (int i = 0; i < Network->Languages->GetCount(); ++i) {
        TNetworkLanguageType* entry = Network->Languages->ItemAt(i);
        items.push_back(std::to_string(entry->GetID()) + " " + entry->GetTagValue());
      }
    }
    std::sort(items.begin(), items.end());
    return items;
  }
  // The network's languages and default as the model shows them, and as the entries the
  // gateway holds give them.
  Lines ModelLanguages() {
    Lines shown;
    for (int i = 0; i < Network->LanguageTypes->GetCount(); ++i)
      shown.push_back(std::to_string(Network->LanguageTypes->GetItem(i)->GetIdentifier()));
    std::sort(shown.begin(), shown.end());
    TLanguageType* preferred = Network->GetDefaultLanguageType();
    shown.push_back("0 " + (preferred ? std::to_string(preferred->GetIdentifier()) : ""));
    return shown;
  }
  // A network whose folder holds no default entry has the fallback language for its default.
  Lines GatewayLanguages() {
    Lines shown;
    TLanguageType* fallback = LanguageTypeFactory()->GetFallbackLanguage();
    std::string preferred = "0 " + (fallback ? std::to_string(fallback->GetIdentifier()) : "");
    for (const std::string& item : GatewayItems(TFolderRoad::EditLanguages)) {
      const std::string id = item.substr(0, item.find(' '));
      // An entry without its number is no language.
      if (id.empty()) continue;
      if (id == "0")
        preferred = item;
      else
        shown.push_back(id);
    }
    // A language two entries name (one of them half, kept by the installer) is one language.
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    shown.push_back(preferred);
    return shown;
  }
  // The road's owner holds its folder on the gateway, with one item saved before.
  void SaveOneBefore(TFolderRoad road) {
    if (IsLanguageRoad(road)) {
      if (road != TFolderRoad::RemoveLanguage) Network->LanguageTypes->Remove(French());
      Network->SetDefaultLanguageType(LanguageTypeFactory()->FindByIdentifier(1));
      Network->SaveLanguageTypes();
      // Set Default meets French as a language the network shows (one of the installer's
      // preferred languages) that the gateway holds no entry of yet.
      if (road == TFolderRoad::SetDefault) Network->LanguageTypes->Add(French());
      return;
    }
    const bool french = road == TFolderRoad::LabelEdit || road == TFolderRoad::LabelDelete;
    TGroupTagLbx* before = Tags(road)->AddTag();
    before->SetLanguageID(french ? 74 : 1);
    before->SetFlavourID(1);
    before->SetTagType("TEXT");
    before->SetTagValue("Before");
    before->Save();
  }
  // The row of the owner in the French rows of its application.
  TTagPanelDirector* OwnersRow(TFolderRoad road) {
    const int french = Tree->topLevelItem(0)->text(0) == "French" ? 0 : 1;
    QTreeWidgetItem* language = Tree->topLevelItem(french);
    const QString application = road == TFolderRoad::LevelLabel ? "Trigger Control" : "Lighting";
    for (int i = 0; i < language->childCount(); ++i)
      if (language->child(i)->text(0) == application) Tree->setCurrentItem(language->child(i));
    for (TTagPanelDirector* panel : Explorer->Panels())
      if (panel->Flavour()->GetGroupLanguage()->GetOwnerGroupOrLevel() == Owner(road) &&
          panel->Flavour()->GetFlavour() == 1)
        return panel;
    return nullptr;
  }
  // The installer's press of the road's button, with what it asks answered.
  void Press(TFolderRoad road, const QString& label) {
    TfrmLanguageTagLbxExplorer* form = Explorer->ExplorerForm();
    switch (road) {
      case TFolderRoad::EditLanguages:
      case TFolderRoad::RemoveLanguage:
        RemovingFrench = road == TFolderRoad::RemoveLanguage;
        QTest::mouseClick(form->btnContext1, Qt::LeftButton);
        return;
      case TFolderRoad::SetDefault:
        for (int i = 0; i < Tree->topLevelItemCount(); ++i)
          if (Tree->topLevelItem(i)->text(0) == "French")
            Tree->setCurrentItem(Tree->topLevelItem(i));
        QTest::mouseClick(form->btnContext2, Qt::LeftButton);
        return;
      default: {
        TTagPanelDirector* row = OwnersRow(road);
        ASSERT_NE(row, nullptr) << "no French row of " << Owner(road)->GetTagName();
        // The save writes every row of the application, in the order of their names: the
        // others left empty write nothing, so that the cut falls on the owner's commands.
        for (TTagPanelDirector* other : Explorer->Panels())
          if (other != row) other->TextEdit->setText(QString());
        row->TextEdit->setText(road == TFolderRoad::LabelDelete ? QString() : label);
        QTest::mouseClick(form->btnContainerSave, Qt::LeftButton);
      }
    }
  }
  // What the road saved, as the gateway holds it once it took it.
  static std::string Saved(TFolderRoad road, const std::string& label) {
    switch (road) {
      case TFolderRoad::EditLanguages: return "74 French";
      case TFolderRoad::SetDefault: return "0 74";
      case TFolderRoad::LabelDelete: return {};
      default: return "74 1 TEXT " + label;
    }
  }

  // The window shown, the road's button pressed with the gateway's answer to the command the
  // fault names ("for" words and more) cut as asked, and its end waited for.
  void PressCut(TFolderRoad road, TFolderCut cut, const std::string& command) {
    QDialog* form = Explorer->GetForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    Explorer->FillTree();
    Shown.clear();
    ShownTexts.clear();
    Details.clear();
    ztest::TReplyClock clock(Server->Sim());
    plat::TScopedClock scoped(clock);
    if (cut == TFolderCut::Unanswered) clock.JumpOnceFaultsTaken();
    if (cut == TFolderCut::Gone)
      AnotherProgramDeletes(road);
    else
      Server->Fault((cut == TFolderCut::Refused      ? "error \"" + Refusal + "\""
                     : cut == TFolderCut::Unanswered ? std::string("silence")
                                                     : std::string("disconnect")) +
                    " for " + command + " times 1");
    const size_t connections = Connections();
    Press(road, "Cuisine");
    if (HasFatalFailure()) return;
    ASSERT_EQ(Server->Sim().State().Faults.Armed(), 0u) << "the save never sent " << command;
    // The loss seen, or the gateway found again already (an answer to what told it tries it).
    while (IsDropped(cut) && Ws->Communicator->IsConnected() && Connections() == connections)
      plat::ProcessMessages();
    UntilPutOffCallsAreDue();
  }
  // Another program deletes the entry the road changes: French's entry or label, or the
  // network's default entry.
  void AnotherProgramDeletes(TFolderRoad road) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    const std::string id = road == TFolderRoad::SetDefault ? "0" : "74";
    for (sim::DbObject* folder : GatewayFolders(road))
      for (const auto& item : folder->Children) {
        const std::string* held = item->Value(IsLanguageRoad(road) ? "ID" : "LanguageID");
        if (held && *held == id) {
          Server->Sim().State().Db.DeleteObject(item.get());
          return;
        }
      }
    ADD_FAILURE() << "the gateway holds no entry " << id << " to delete";
  }
  // The connections the gateway took so far.
  size_t Connections() {
    const Lines received = Server->ReceivedLines();
    return std::count_if(received.begin(), received.end(), [](const std::string& line) {
      return line.rfind("-- connected from", 0) == 0;
    });
  }
  // The gateway answers again (found again first where the link was lost), nothing told yet.
  void AnswerAgain() {
    Shown.clear();
    Boxes.clear();
    Reported.clear();
    RunGatewayAction([] { BeforeGatewayAction(); });
    ASSERT_TRUE(Ws->Communicator->IsConnected());
  }
  // The gateway answers again, found by the installer's click on "Only show Labels used in LBX
  // Units" in the window run modally (clicked again, so that every row shows again), and what
  // the row does inside the window runs; then the window closes, and what waited for it runs.
  void AnswerAgainInsideTheWindow(const std::function<void()>& inside = {}) {
    Shown.clear();
    Boxes.clear();
    Reported.clear();
    QDialog* form = Explorer->GetForm();
    form->hide();
    bool clicked = false;
    InsideTheWindow = [this, &clicked, &inside] {
      for (int click = 0; click < 2; ++click)
        QTest::mouseClick(Explorer->ExplorerForm()->chkShowLbxGroups, Qt::LeftButton);
      clicked = true;
      EXPECT_TRUE(Ws->Communicator->IsConnected());
      if (inside && Ws->Communicator->IsConnected()) inside();
    };
    ExecModal(*form);
    ASSERT_TRUE(clicked);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  }
  // Once the installer answered the question on the half language entry (keeps: No), the model
  // holds what the gateway holds, the half entry with it where he kept it.
  void ExpectTheAnswerTaken(const std::string& half, bool keeps) {
    const TFolderRoad road = TFolderRoad::EditLanguages;
    EXPECT_THAT(Shown, ::testing::Contains(HalfObjectsFoundMessage));
    EXPECT_EQ(ModelItems(road), GatewayItems(road));
    EXPECT_EQ(ModelLanguages(), GatewayLanguages());
    if (keeps) {
      EXPECT_THAT(ModelItems(road), ::testing::Contains(half));
    } else {
      EXPECT_THAT(GatewayItems(road), ::testing::Not(::testing::Contains(half)));
    }
  }
  // The road's next save, French among the network's languages for Set Default, tells nothing.
  void SaveAgain(TFolderRoad road, bool findsTheGatewayAgain = false) {
    // What the reconnect asked or told before is not the save's.
    Shown.clear();
    ShownTexts.clear();
    Boxes.clear();
    Reported.clear();
    if (road == TFolderRoad::SetDefault) {
      if (Network->LanguageTypes->IndexOf(French()) < 0) Network->LanguageTypes->Add(French());
      Explorer->FillTree();
    }
    Press(road, "Cuisine 2");
    if (HasFatalFailure()) return;
    UntilPutOffCallsAreDue();
    // A save that finds the gateway again asks first about what the lost link left half made.
    if (findsTheGatewayAgain) std::erase(Shown, HalfObjectsFoundMessage);
    EXPECT_TRUE(Shown.empty()) << ::testing::PrintToString(ShownTexts);
    EXPECT_TRUE(Boxes.empty() && Reported.empty())
        << ::testing::PrintToString(Boxes) << ::testing::PrintToString(Reported);
  }

  std::vector<std::string> Boxes;
  std::vector<std::string> Reported;
  // The gateway's answer to the command a refused row cuts.
  std::string Refusal = "408 Operation failed: Busy";
  bool RemovingFrench = false;
  std::function<void()> InsideTheWindow;
};

class FolderReadCut : public LabelSaveCut,
                      public ::testing::WithParamInterface<std::tuple<TFolderRoad, TFolderCut>> {};

std::string FolderRowName(
    const ::testing::TestParamInfo<std::tuple<TFolderRoad, TFolderCut>>& info) {
  const char* roads[] = {"edit_languages", "set_default", "group_label", "level_label"};
  const char* cuts[] = {"refused", "unanswered", "dropped"};
  return std::string(roads[static_cast<int>(std::get<0>(info.param))]) + "_" +
         cuts[static_cast<int>(std::get<1>(info.param))];
}

TEST_P(FolderReadCut, TellsItAddsNoSecondFolderAndLeavesTheModelAsTheGatewayHoldsIt) {
  const auto [road, cut] = GetParam();
  const bool languages = IsLanguageRoad(road);
  SaveOneBefore(road);
  QDialog* form = Explorer->GetForm();
  PressCut(road, cut, "\"dbget " + Owner(road)->GetObjectPath() + "/" + Folder(road) + "\"");
  if (HasFatalFailure()) return;
  {
    std::lock_guard lock(Server->Sim().State().Mutex);
    EXPECT_EQ(GatewayFolders(road).size(), 1u) << "a second folder beside the one held";
  }
  // Told: the refusal or the silence in the gateway's words, the loss by the gateway's watch.
  if (cut == TFolderCut::Dropped) {
    EXPECT_TRUE(Shown.empty()) << ::testing::PrintToString(ShownTexts);
    EXPECT_EQ(Boxes, std::vector<std::string>{GatewayLostText("localhost")});
  } else if (languages) {
    ASSERT_EQ(Shown, std::vector<int>{LanguagesNotSavedMessage});
    ASSERT_FALSE(Details.back().empty());
    EXPECT_THAT(Details.back().back(),
                ::testing::HasSubstr(cut == TFolderCut::Refused ? "The gateway refused: Busy"
                                                                : "did not answer"));
  } else if (cut == TFolderCut::Refused) {
    ASSERT_EQ(Shown, std::vector<int>{2255});
    EXPECT_THAT(ShownTexts.back(), ::testing::HasSubstr("Busy"));
  } else {
    EXPECT_TRUE(Shown.empty()) << ::testing::PrintToString(ShownTexts);
    ASSERT_EQ(Reported.size(), 1u);
    EXPECT_THAT(Reported.front(), ::testing::HasSubstr("EQaldoCommandTimeOut"));
  }
  EXPECT_EQ(ModelItems(road), GatewayItems(road));
  if (languages) {
    EXPECT_EQ(ModelLanguages(), GatewayLanguages());
  }

  // The next save, with the gateway answering (found again first where the link was lost),
  // writes what was lost, into the one folder.
  AnswerAgain();
  if (HasFatalFailure()) return;
  SaveAgain(road);
  if (HasFatalFailure()) return;
  {
    std::lock_guard lock(Server->Sim().State().Mutex);
    EXPECT_EQ(GatewayFolders(road).size(), 1u);
  }
  const Lines held = GatewayItems(road);
  EXPECT_THAT(held, ::testing::Contains(Saved(road, "Cuisine 2")));
  EXPECT_EQ(ModelItems(road), held);
  if (languages) {
    EXPECT_EQ(ModelLanguages(), GatewayLanguages());
  }
  form->hide();
}

INSTANTIATE_TEST_SUITE_P(
    Each, FolderReadCut,
    ::testing::Combine(::testing::Values(TFolderRoad::EditLanguages, TFolderRoad::SetDefault,
                                         TFolderRoad::GroupLabel, TFolderRoad::LevelLabel),
                       ::testing::Values(TFolderCut::Refused, TFolderCut::Unanswered,
                                         TFolderCut::Dropped)),
    FolderRowName);

// Each command of a language or label save after the gateway's first answer refused, left
// unanswered or cut by the lost link, while another program added a language of its own
// meanwhile. Wherever the save stops, each entry it touched stands on the gateway whole or not
// at all, the installer is told, and the model lists what the gateway holds: at once where the
// gateway answered, else once it answers again. The next save then writes what was lost.
struct TSaveStep {
  // The command, as its line begins, and how many such lines of the save pass before it.
  const char* Command;
  int Skip;
};

class SaveStepCut
    : public LabelSaveCut,
      public ::testing::WithParamInterface<std::tuple<TFolderRoad, TSaveStep, TFolderCut>> {
 protected:
  // Another program's language entry, added to the network's folder on the gateway.
  void AnotherProgramAddsDutch() {
    std::lock_guard lock(Server->Sim().State().Mutex);
    std::vector<sim::DbObject*> folders = GatewayFolders(TFolderRoad::EditLanguages);
    ASSERT_EQ(folders.size(), 1u);
    sim::DbObject& entry = Server->Sim().State().Db.AddObject(*folders.front(), "Language");
    entry.SetValue("ID", "69");
    entry.SetValue("TagValue", "Dutch (Netherlands)");
    DutchAdded = true;
  }
  bool DutchAdded = false;
  // The items of the road's folders on the gateway that lack one of their values.
  size_t HalfItems(TFolderRoad road) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    const std::vector<const char*> names =
        IsLanguageRoad(road)
            ? std::vector<const char*>{"ID", "TagValue"}
            : std::vector<const char*>{"LanguageID", "FlavourID", "TagType", "TagValue"};
    size_t half = 0;
    for (sim::DbObject* folder : GatewayFolders(road))
      for (const auto& item : folder->Children)
        half += std::any_of(names.begin(), names.end(),
                            [&](const char* name) { return item->Value(name) == nullptr; });
    return half;
  }
  // halfKept: the installer answered No to deleting a half entry the gateway holds.
  void ExpectModelAsGateway(TFolderRoad road, const char* when, bool halfKept = false) {
    if (!halfKept) {
      EXPECT_EQ(HalfItems(road), 0u) << "a half entry " << when;
    }
    Lines held = GatewayItems(road);
    // A language entry kept without its number is no language of the network's.
    if (halfKept && IsLanguageRoad(road))
      std::erase_if(held, [](const std::string& item) { return item.empty() || item[0] == ' '; });
    EXPECT_EQ(ModelItems(road), held) << when;
    if (IsLanguageRoad(road)) {
      EXPECT_EQ(ModelLanguages(), GatewayLanguages()) << when;
      if (DutchAdded) {
        EXPECT_THAT(ModelLanguages(), ::testing::Contains("69")) << when;
      }
      // The tick marks the default the model holds, on no other language.
      for (int i = 0; i < Tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = Tree->topLevelItem(i);
        EXPECT_EQ(TreeNodeImage(node) == ImageFactory()->ImageIndex("TreeNodes", "tick16"),
                  NodeLanguage(node) == Network->GetDefaultLanguageType())
            << when << ": " << node->text(0).toStdString();
      }
    }
  }
  void RunRow();
  bool OtherProgramAddsALanguage = true;
};

std::string SaveStepRowName(
    const ::testing::TestParamInfo<std::tuple<TFolderRoad, TSaveStep, TFolderCut>>& info) {
  const char* roads[] = {"edit_languages",  "set_default", "group_label", "level_label",
                         "remove_language", "label_edit",  "label_delete"};
  const char* cuts[] = {"refused",      "unanswered",         "dropped",
                        "dropped_kept", "dropped_then_saved", "gone",
                        "dropped_inside", "dropped_kept_inside"};
  std::string command = std::get<1>(info.param).Command;
  std::replace_if(
      command.begin(), command.end(),
      [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return std::string(roads[static_cast<int>(std::get<0>(info.param))]) + "_" + command +
         std::to_string(std::get<1>(info.param).Skip) + "_" +
         cuts[static_cast<int>(std::get<2>(info.param))];
}

void SaveStepCut::RunRow() {
  const auto [road, step, cut] = GetParam();
  SaveOneBefore(road);
  // A row of another program's deleting has that for its other program's change.
  if (IsLanguageRoad(road) && cut != TFolderCut::Gone && OtherProgramAddsALanguage)
    AnotherProgramAddsDutch();
  if (HasFatalFailure()) return;
  QDialog* form = Explorer->GetForm();
  PressCut(road, cut, std::string("\"") + step.Command + "\" skip " + std::to_string(step.Skip));
  if (HasFatalFailure()) return;
  // A removal of what another program removed already did what was asked: nothing to tell.
  const bool removal = road == TFolderRoad::RemoveLanguage || road == TFolderRoad::LabelDelete;
  if (cut != TFolderCut::Gone || !removal) {
    EXPECT_FALSE(Shown.empty() && Boxes.empty() && Reported.empty()) << "nothing was told";
  } else {
    EXPECT_TRUE(Shown.empty() && Reported.empty()) << ::testing::PrintToString(ShownTexts);
  }
  if (cut == TFolderCut::Refused || cut == TFolderCut::Gone)
    ExpectModelAsGateway(road, "after the gateway's answer");

  if (cut != TFolderCut::DroppedThenSaved) {
    // What was held for the gateway has run once it answers again, and the installer answered
    // what it asked.
    Answer = KeepsTheHalfEntry(cut) ? 2 : 1;
    if (cut == TFolderCut::DroppedInside || cut == TFolderCut::DroppedKeptInside)
      AnswerAgainInsideTheWindow();
    else
      AnswerAgain();
    if (HasFatalFailure()) return;
    UntilPutOffCallsAreDue();
    ExpectModelAsGateway(road, "once the gateway answers again", KeepsTheHalfEntry(cut));
    // A half entry the installer kept is his to look at: the next save's result is his choice.
    if (KeepsTheHalfEntry(cut)) return;
  }

  // The next save writes what was lost.
  SaveAgain(road, cut == TFolderCut::DroppedThenSaved);
  if (HasFatalFailure()) return;
  ExpectModelAsGateway(road, "after the next save");
  if (road == TFolderRoad::RemoveLanguage)
    EXPECT_THAT(GatewayItems(road), ::testing::Not(::testing::Contains("74 French")));
  else if (road == TFolderRoad::LabelDelete)
    EXPECT_THAT(GatewayItems(road),
                ::testing::Not(::testing::Contains(::testing::StartsWith("74 "))));
  else
    EXPECT_THAT(GatewayItems(road), ::testing::Contains(Saved(road, "Cuisine 2")));
  form->hide();
}

TEST_P(SaveStepCut, LeavesEachEntryWholeOrGoneAndTheModelAsTheGatewayHoldsIt) { RunRow(); }

// Set Default on a network whose labelling unit is on the bus: the new default goes to the
// unit's application before any entry is written. Cut there, the default the model shows and
// ticks is the one the gateway's entries hold, and the next press saves the choice.
class KeyUnitSaveStepCut : public SaveStepCut {
 protected:
  std::string FixtureText() override { return LabelUnitFixture(); }
  void SetUp() override {
    SaveStepCut::SetUp();
    if (HasFatalFailure()) return;
    // The label command's answer rules pass a busy gateway by: it refuses in other words.
    Refusal = "408 Operation failed: Send failed";
    // No entry is written before the unit's commands: the entries stay as this program read
    // them.
    OtherProgramAddsALanguage = false;
    TOwned<TZarnNetworkQaldoAgent> agent(New<TZarnNetworkQaldoAgent>());
    agent->Target = Network;
    LoadPhysicalUnitsFromTree(agent.get());
    ASSERT_NE(Network->PhysicalUnits->FindByAddress(40), nullptr);
  }
};

TEST_P(KeyUnitSaveStepCut, LeavesTheDefaultTheGatewayHoldsShownAndTicked) { RunRow(); }

// The unit's command that can fail the choice: the language sent to its application (its
// application was read with the bus; the quick resync before it passes any answer by).
const TSaveStep KeyUnitSteps[] = {{"lighting label", 0}};

// The commands of each save after the gateway's first answer (the folder read, where the save
// adds an entry; none before a removal). An entry the gateway holds already is written only
// where the save changes it: the default entry its language, an edited label its text.
const TSaveStep AddLanguageSteps[] = {
    {"dbadd", 0}, {"dbset", 0}, {"dbset", 1}, {"project save", 0}};
const TSaveStep SetDefaultSteps[] = {{"dbadd", 0}, {"dbset", 0},       {"dbset", 1},
                                     {"dbset", 2}, {"project save", 0}, {"project save", 1}};
const TSaveStep LabelSteps[] = {{"dbadd", 0}, {"project save", 0}, {"dbset", 0},       {"dbset", 1},
                                {"dbset", 2}, {"dbset", 3},        {"project save", 1}};
const TSaveStep RemoveSteps[] = {{"dbdelete", 0}, {"project save", 0}};
const TSaveStep LabelEditSteps[] = {{"dbset", 0}, {"project save", 0}};
const auto SaveCuts =
    ::testing::Values(TFolderCut::Refused, TFolderCut::Unanswered, TFolderCut::Dropped,
                      TFolderCut::DroppedKept, TFolderCut::DroppedThenSaved,
                      TFolderCut::DroppedInside, TFolderCut::DroppedKeptInside);

INSTANTIATE_TEST_SUITE_P(SetDefault, KeyUnitSaveStepCut,
                         ::testing::Combine(::testing::Values(TFolderRoad::SetDefault),
                                            ::testing::ValuesIn(KeyUnitSteps), SaveCuts),
                         SaveStepRowName);
INSTANTIATE_TEST_SUITE_P(AddLanguage, SaveStepCut,
                         ::testing::Combine(::testing::Values(TFolderRoad::EditLanguages),
                                            ::testing::ValuesIn(AddLanguageSteps), SaveCuts),
                         SaveStepRowName);
INSTANTIATE_TEST_SUITE_P(RemoveLanguage, SaveStepCut,
                         ::testing::Combine(::testing::Values(TFolderRoad::RemoveLanguage),
                                            ::testing::ValuesIn(RemoveSteps), SaveCuts),
                         SaveStepRowName);
INSTANTIATE_TEST_SUITE_P(SetDefault, SaveStepCut,
                         ::testing::Combine(::testing::Values(TFolderRoad::SetDefault),
                                            ::testing::ValuesIn(SetDefaultSteps), SaveCuts),
                         SaveStepRowName);
INSTANTIATE_TEST_SUITE_P(Label, SaveStepCut,
                         ::testing::Combine(::testing::Values(TFolderRoad::GroupLabel,
                                                              TFolderRoad::LevelLabel),
                                            ::testing::ValuesIn(LabelSteps), SaveCuts),
                         SaveStepRowName);
INSTANTIATE_TEST_SUITE_P(LabelEdit, SaveStepCut,
                         ::testing::Combine(::testing::Values(TFolderRoad::LabelEdit),
                                            ::testing::ValuesIn(LabelEditSteps), SaveCuts),
                         SaveStepRowName);
INSTANTIATE_TEST_SUITE_P(LabelDelete, SaveStepCut,
                         ::testing::Combine(::testing::Values(TFolderRoad::LabelDelete),
                                            ::testing::ValuesIn(RemoveSteps), SaveCuts),
                         SaveStepRowName);
// The roads that change an entry the gateway holds, that entry deleted by another program.
INSTANTIATE_TEST_SUITE_P(
    Gone, SaveStepCut,
    ::testing::Combine(::testing::Values(TFolderRoad::SetDefault, TFolderRoad::RemoveLanguage,
                                         TFolderRoad::LabelEdit, TFolderRoad::LabelDelete),
                       ::testing::Values(TSaveStep{"gone", 0}),
                       ::testing::Values(TFolderCut::Gone)),
    SaveStepRowName);

// A language add cut at its name leaves a half entry that holds its number. The window, run
// modally as the browser runs it, finds the gateway again, and the question on the entry waits
// for the window to close; meanwhile a language save the gateway refuses reads the entries back
// at once. The half entry stays out of the model until the installer answers: his No brings it
// in as the gateway holds it, his Yes takes it off the gateway and out of the model.
class HalfLanguageEntry : public LabelSaveCut, public ::testing::WithParamInterface<bool> {};

TEST_P(HalfLanguageEntry, EntersTheModelOnlyByTheInstallersAnswer) {
  const bool keeps = GetParam();
  const TFolderRoad road = TFolderRoad::EditLanguages;
  // French's entry with its number and without its name.
  const std::string half = "74 ";
  SaveOneBefore(road);
  PressCut(road, TFolderCut::DroppedInside, "\"dbset\" skip 1");
  if (HasFatalFailure()) return;
  ASSERT_THAT(GatewayItems(road), ::testing::Contains(half)) << "the cut left no half entry";
  EXPECT_THAT(ModelItems(road), ::testing::Not(::testing::Contains(half)));

  Answer = keeps ? 2 : 1;
  Lines insideTheWindow;
  std::vector<int> toldInside;
  AnswerAgainInsideTheWindow([&] {
    Server->Fault("error \"" + Refusal + "\" for \"dbadd\" times 1");
    Press(road, "");
    EXPECT_EQ(Server->Sim().State().Faults.Armed(), 0u) << "the save sent no add";
    toldInside = Shown;
    insideTheWindow = ModelItems(road);
  });
  if (HasFatalFailure()) return;
  EXPECT_EQ(toldInside, std::vector<int>{LanguagesNotSavedMessage});
  EXPECT_THAT(insideTheWindow, ::testing::Not(::testing::Contains(half)))
      << "in the model before the installer answered";
  UntilPutOffCallsAreDue();
  ExpectTheAnswerTaken(half, keeps);
  Explorer->GetForm()->hide();
}

INSTANTIATE_TEST_SUITE_P(InsideTheWindow, HalfLanguageEntry, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "kept" : "deleted");
                         });

// Another program added a language and a default entry of its own while a language add of
// this program's was cut at its name, its read-back held behind the question on the half entry.
// Saved again inside the window, before the installer answers, the languages build on the
// folder as the gateway holds it: the other program's language and default stay, and the
// gateway holds one default entry, whatever the installer then answers.
class LanguagesSavedBeforeTheirReadBack : public LabelSaveCut,
                                          public ::testing::WithParamInterface<bool> {
 protected:
  // English's entry with its number and without its name.
  const std::string Half = "1 ";
  void AnotherProgramAddsBasqueAsTheDefault() {
    std::lock_guard lock(Server->Sim().State().Mutex);
    std::vector<sim::DbObject*> folders = GatewayFolders(TFolderRoad::EditLanguages);
    ASSERT_EQ(folders.size(), 1u);
    sim::Database& db = Server->Sim().State().Db;
    sim::DbObject& basque = db.AddObject(*folders.front(), "Language");
    basque.SetValue("ID", "65");
    basque.SetValue("TagValue", "Basque");
    sim::DbObject& preferred = db.AddObject(*folders.front(), "Language");
    preferred.SetValue("ID", "0");
    preferred.SetValue("TagValue", "65");
  }
  // English's add cut at its name (half "1 "), its read-back held behind the question on the
  // half entry; then another program adds Basque as the default.
  void CutEnglishWhileAnotherProgramSetsBasque() {
    const TFolderRoad road = TFolderRoad::EditLanguages;
    PressCut(road, TFolderCut::DroppedInside, "\"dbset\" skip 1");
    if (HasFatalFailure()) return;
    ASSERT_THAT(GatewayItems(road), ::testing::Contains(Half)) << "the cut left no half entry";
    AnotherProgramAddsBasqueAsTheDefault();
  }
  // The items of the folder that hold ID 0.
  Lines DefaultEntries() {
    Lines held;
    for (const std::string& item : GatewayItems(TFolderRoad::EditLanguages))
      if (item.rfind("0 ", 0) == 0) held.push_back(item);
    return held;
  }
};

TEST_P(LanguagesSavedBeforeTheirReadBack, BuildOnTheFolderAsTheGatewayHoldsIt) {
  const bool keeps = GetParam();
  const TFolderRoad road = TFolderRoad::EditLanguages;
  CutEnglishWhileAnotherProgramSetsBasque();
  if (HasFatalFailure()) return;

  Answer = keeps ? 2 : 1;
  std::vector<int> toldInside;
  AnswerAgainInsideTheWindow([&] {
    Press(road, "");
    toldInside = Shown;
  });
  if (HasFatalFailure()) return;
  EXPECT_TRUE(toldInside.empty()) << ::testing::PrintToString(toldInside);
  UntilPutOffCallsAreDue();
  EXPECT_EQ(DefaultEntries(), Lines{"0 65"});
  EXPECT_THAT(GatewayItems(road), ::testing::IsSupersetOf({"65 Basque", "74 French"}));
  ExpectTheAnswerTaken(Half, keeps);
  Explorer->GetForm()->hide();
}

// Set Default pressed on the language the window shows as the default, while the gateway holds
// another program's default: the installer chose it (and the units were told it), so it stands
// on the gateway and in the model, where Edit Languages would leave the gateway's.
TEST_P(LanguagesSavedBeforeTheirReadBack, ADefaultTheInstallerSetStands) {
  const bool keeps = GetParam();
  CutEnglishWhileAnotherProgramSetsBasque();
  if (HasFatalFailure()) return;
  ASSERT_EQ(Network->GetDefaultLanguageType(), LanguageTypeFactory()->FindByIdentifier(1))
      << "English shown as the default before";

  Answer = keeps ? 2 : 1;
  AnswerAgainInsideTheWindow([&] {
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
      if (Tree->topLevelItem(i)->text(0) == "English") Tree->setCurrentItem(Tree->topLevelItem(i));
    ASSERT_NE(Tree->currentItem(), nullptr) << "English not shown";
    QTest::mouseClick(Explorer->ExplorerForm()->btnContext2, Qt::LeftButton);
  });
  if (HasFatalFailure()) return;
  UntilPutOffCallsAreDue();
  EXPECT_EQ(DefaultEntries(), Lines{"0 1"});
  ExpectTheAnswerTaken(Half, keeps);
  Explorer->GetForm()->hide();
}

INSTANTIATE_TEST_SUITE_P(InsideTheWindow, LanguagesSavedBeforeTheirReadBack, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "kept" : "deleted");
                         });

// A network's Languages folder as the gateway holds it when the project opens: items of an ID
// and a name, nullptr for a value never written. The project's read, the folder's own read (a
// save's read-back) and the network's read give the same entries and the same default: the one
// the folder names, else English; and the next save writes one default entry, naming that
// language.
struct TFolderAtOpen {
  const char* Name;
  std::vector<std::pair<const char*, const char*>> Items;
  int32_t Default;
  Lines Read;   // the entries the model holds, "ID name"
  Lines Saved;  // the same once the next save wrote what the choice lacks
};

void PrintTo(const TFolderAtOpen& folder, std::ostream* out) { *out << folder.Name; }

class LanguagesFolderAtOpen : public DemoBrowser,
                              public ::testing::WithParamInterface<TFolderAtOpen> {
 protected:
  void BeforeTheProjectOpens() override {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::Database& db = Server->Sim().State().Db;
    sim::DbObject& folder = db.AddObject(*db.FindProject("DEMO")->FindNetwork(254), "Languages");
    for (const auto& [id, name] : GetParam().Items) {
      sim::DbObject& item = db.AddObject(folder, "Language");
      if (id) item.SetValue("ID", id);
      if (name) item.SetValue("TagValue", name);
    }
  }
  Lines Entries() {
    Lines items;
    TNetworkLanguageTypeCollection* entries = Node->Network()->Languages;
    for (int i = 0; i < entries->GetCount(); ++i)
      items.push_back(std::to_string(entries->ItemAt(i)->GetID()) + " " +
                      entries->ItemAt(i)->GetTagValue());
    std::sort(items.begin(), items.end());
    return items;
  }
  int32_t Default() {
    TLanguageType* preferred = Node->Network()->GetDefaultLanguageType();
    return preferred ? preferred->GetIdentifier() : -1;
  }
  // The names of the gateway's default entries that hold one.
  Lines DefaultsNamed() {
    std::lock_guard lock(Server->Sim().State().Mutex);
    Lines named;
    for (const auto& folder :
         Server->Sim().State().Db.FindProject("DEMO")->FindNetwork(254)->Children)
      if (folder->Kind == "Languages")
        for (const auto& item : folder->Children)
          if (const std::string* id = item->Value("ID"); id && *id == "0")
            if (const std::string* name = item->Value("TagValue")) named.push_back(*name);
    return named;
  }
};

TEST_P(LanguagesFolderAtOpen, GivesTheDefaultItNamesElseEnglishOnEveryRead) {
  const TFolderAtOpen& folder = GetParam();
  TZarnNetwork* network = Node->Network();
  // As the label window derives them when it opens.
  network->LoadLanguageTypes();
  EXPECT_EQ(Entries(), folder.Read) << "read with the project";
  EXPECT_EQ(Default(), folder.Default) << "read with the project";

  // A save the gateway refuses at its add reads the folder back at once.
  network->LanguageTypes->Add(LanguageTypeFactory()->FindByIdentifier(80));
  Server->Fault("error \"408 Operation failed: Busy\" for \"dbadd\" times 1");
  EXPECT_ANY_THROW(network->SaveLanguageTypes());
  ASSERT_EQ(Server->Sim().State().Faults.Armed(), 0u) << "the save sent no add";
  EXPECT_EQ(Entries(), folder.Read) << "read back";
  EXPECT_EQ(Default(), folder.Default) << "read back";
  network->LoadWith({"XMLReload"});
  network->LoadLanguageTypes();
  EXPECT_EQ(Entries(), folder.Read) << "read with the network";
  EXPECT_EQ(Default(), folder.Default) << "read with the network";

  network->SaveLanguageTypes();
  EXPECT_EQ(Entries(), folder.Saved);
  EXPECT_EQ(DefaultsNamed(), Lines{std::to_string(folder.Default)});
}

const TFolderAtOpen FoldersAtOpen[] = {
    {"no_default_entry", {{"1", "English"}}, 1, {"1 English"}, {"0 1", "1 English"}},
    {"one_half_entry_alone", {{nullptr, nullptr}}, 1, {}, {"0 1", "1 English"}},
    {"english_cut_at_its_name", {{"1", nullptr}}, 1, {"1 "}, {"0 1", "1 "}},
    {"a_default_entry_cut_at_its_name",
     {{"1", "English"}, {"0", nullptr}},
     1,
     {"1 English"},
     {"0 1", "1 English"}},
    {"a_whole_default_entry",
     {{"1", "English"}, {"74", "French"}, {"0", "74"}},
     74,
     {"0 74", "1 English", "74 French"},
     {"0 74", "1 English", "74 French"}},
};

INSTANTIATE_TEST_SUITE_P(Each, LanguagesFolderAtOpen, ::testing::ValuesIn(FoldersAtOpen),
                         [](const ::testing::TestParamInfo<TFolderAtOpen>& info) {
                           return std::string(info.param.Name);
                         });

TEST(NetworkLabelExplorerProgress, DatabaseUnitsWeighOneShareAndNetworkUnitsTwo) {
  struct Case {
    int32_t databaseRead, networkRead, databaseUnits, networkUnits;
    int percent, position;
  };
  const Case cases[] = {
      {1, 0, 2, 3, 0, 0},      // the first database unit starts
      {1, 0, 2, 3, 50, 6},     // 0.5 / 8
      {2, 0, 2, 3, 100, 25},   // the database units read: 2 / 8
      {2, 1, 2, 3, 50, 38},    // 2 / 8 + 0.5 x 2 / 8
      {2, 3, 2, 3, 100, 100},  // the last network unit
      {0, 1, 0, 1, 50, 50},    // a network unit alone
      {0, 0, 0, 0, 50, 0},     // no labelling units at all
  };
  for (const Case& c : cases)
    EXPECT_EQ(UnitProgressPosition(c.databaseRead, c.networkRead, c.databaseUnits, c.networkUnits,
                                   c.percent),
              c.position)
        << c.databaseRead << " " << c.networkRead << " " << c.percent;
}

}  // namespace
