#include <gtest/gtest.h>

#include <QLineEdit>
#include <filesystem>
#include <QPushButton>
#include <QTreeWidget>

#include "TobrinFixtures.h"
#include "installation/gui/Kel_TImageFactory.h"
#include "installation/gui/Kel_TddNetworkLbxExplorer.h"
#include "installation/gui/Kel_TfrmLanguageTagLbxExplorer.h"
#include "installation/gui/TBrowserContext.h"
#include "keshgui/ModalSeam.h"
#include "installation/gui/Kel_TfrmKeshObjectListSelect.h"
#include "keshgui/Kel_TKeshListBox.h"
#include "keshxml/Kel_TKeshCollectionVariable.h"
#include "qaldo/TGroupLanguage.h"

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

}  // namespace
