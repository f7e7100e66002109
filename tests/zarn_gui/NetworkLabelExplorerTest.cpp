#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <algorithm>
#include <filesystem>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "TobrinFixtures.h"
#include "installation/gui/Kel_TImageFactory.h"
#include "installation/gui/Kel_TddNetworkLbxExplorer.h"
#include "installation/gui/Kel_TfrmLanguageTagLbxExplorer.h"
#include "installation/gui/TBrowserContext.h"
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
#include "qaldo/TGroupLanguage.h"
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

// The demonstration network with a labelling unit in the database: key 1 shows flavour 1 of
// Kitchen (group 1), key 2 flavour 2 of Hall (group 3); the other keys are unused.
class NetworkLabelExplorerWithLabelUnit : public NetworkLabelExplorer {
 protected:
  std::string FixtureText() override {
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
