/*
 * Checks the rows and the save check boxes of a group's label explorer against the demonstration
 * network. The fixture gives the network's first group two languages with three flavours between
 * them, and Open() builds a fresh explorer on that group for a test to inspect. The network check
 * box depends on the types of the physical units, so that test changes a type and then opens a
 * second explorer.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include "TobrinFixtures.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/gui/Kel_TddGroupLbxExplorer.h"
#include "installation/gui/Kel_TfrmLanguageTagLbxExplorer.h"
#include "qaldo/TGroupLanguage.h"

namespace {

// The explorer of the first group of the demonstration network, built without being shown.
class GroupLabelExplorer : public DemoBrowser {
 protected:
  void SetUp() override {
    DemoBrowser::SetUp();
    Group = FirstGroupOf(Node->Network());
    ASSERT_NE(Group, nullptr);
    // Codes 1 and 74 are the languages captioned English and French. Each gets flavour 1, and the
    // first also gets flavour 2 below, which makes 2 + 1 = 3 rows with French at index 2.
    for (int32_t code : {1, 74}) {
      TGroupLanguage* language = Group->Languages->AddLanguage();
      language->SetLanguageType(LanguageTypeFactory()->FindByIdentifier(code));
      language->Flavours->AddFlavour()->SetFlavour(1);
    }
    Group->Languages->GetItem(0)->Flavours->AddFlavour()->SetFlavour(2);
  }
  // The group and display mode are set before CreateForm(). The caller owns the explorer and keeps
  // it while using its panels and form.
  TOwned<TddGroupLbxExplorer> Open() {
    TOwned<TddGroupLbxExplorer> explorer(New<TddGroupLbxExplorer>());
    explorer->SetGroup(Group);
    explorer->DisplayMode = 2;
    explorer->CreateForm();
    return explorer;
  }
  TZarnGroup* Group = nullptr;
};

TEST_F(GroupLabelExplorer, ShowsARowPerFlavourOfEachLanguage) {
  auto explorer = Open();
  // An assertion rather than an expectation, because index 2 is read below.
  ASSERT_EQ(explorer->Panels().size(), 3u);
  EXPECT_EQ(explorer->Panels()[0]->CaptionLabel1->text(), "English");
  EXPECT_EQ(explorer->Panels()[2]->CaptionLabel1->text(), "French");
  EXPECT_EQ(explorer->Project(), Project);
  EXPECT_TRUE(explorer->ExplorerForm()->chkFooterSaveDatabase->isChecked());
}

TEST_F(GroupLabelExplorer, TheNetworkIsOfferedOnlyWithALabellingUnitOnTheBus) {
  TZarnUnitManager* physical = Node->Network()->PhysicalUnits;
  physical->CreateUnit()->SetUnitType("DIM4");
  physical->CreateUnit()->SetUnitType("DIM4");
  // A labelling unit kept only in the database does not count.
  Node->Network()->Units->UnitAt(0)->SetUnitType("KEYL5");
  auto without = Open();
  QCheckBox* network = without->ExplorerForm()->chkFooterSaveNetwork;
  EXPECT_FALSE(network->isEnabled() || network->isChecked());

  // The unit at index 1 changes, so looking at the first physical unit alone would not find the
  // labelling unit.
  physical->UnitAt(1)->SetUnitType("KEYL5");
  auto with = Open();
  network = with->ExplorerForm()->chkFooterSaveNetwork;
  EXPECT_TRUE(network->isEnabled() && network->isChecked());
}

}  // namespace
