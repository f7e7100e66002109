// The application and group agents: what an add proposes, what OK appends and saves, what
// Cancel frees, a full application in its own noun, and the edit operations; and the combo
// micro buttons that follow a framework combo box.
#include <QLineEdit>
#include <QMenu>

#include "DialogFixtures.h"
#include "LinkForm.h"
#include "installation/gui/Kel_TZarnApplicationGUIAgent.h"
#include "installation/gui/Kel_TZarnGroupGUIAgent.h"
#include "installation/gui/Kel_TcdComboMicroButtons.h"
#include "installation/gui/Kel_TfrmApplication.h"
#include "installation/gui/Kel_TfrmGroupAssign.h"
#include "installation/gui/Kel_TfrmLanguageTagLbxExplorer.h"
#include "installation/gui/Kel_TfrmLevelAssign.h"
#include "keshgui/Kel_TKeshBoundControl.h"
#include "keshgui/Kel_TKeshComboBox.h"
#include "keshxml/Kel_TKeshObjectLink.h"

namespace {

// Shared by the agent tests and, through ComboMicroButtons, by the tests of the button strip.
class GuiAgents : public DialogTest {
 protected:
  // Groups 0..254 for the application, held in memory only.
  static void Fill(TZarnApplication* application) {
    // Numbers already held are skipped, so existing groups stay as they are and no number is given
    // twice.
    for (int n = 0; n <= 254; ++n)
      if (!application->Groups->ContainsNumber(n))
        application->Groups->CreateGroup()->SetAddress(n);
  }
  // The form the agent runs, as the modal seam hands it over.
  template <class F>
  static F& FormOf(QDialog& dialog) {
    // A cast to a reference throws when the type does not match, so an agent that runs another
    // form fails the test instead of going on with a null pointer.
    return dynamic_cast<F&>(dialog);
  }
};

TEST_F(GuiAgents, AddGroupProposesTheLowestFreeNumberAndSavesOnOk) {
  // Groups 0 to 5 with 3 deleted.
  Lighting()->Groups->CreateGroup()->SetAddress(0);
  // Fetched before the deletion, because the pointer is still needed to take the group out of the
  // collection and free it.
  TZarnGroup* hall = Lighting()->Groups->GetGroup(3, false);
  // Off the gateway too: an address the gateway's database holds is not free.
  hall->Delete();
  // Removed from the collection before it is freed, so the collection keeps no dead pointer.
  Lighting()->Groups->Remove(hall);
  FreeObject(hall);
  // Counted after the removal, so the added group makes exactly one more.
  const int before = Lighting()->Groups->GetCount();
  SetModalAnswerer([](QDialog& dialog) {
    auto& form = FormOf<TfrmGroupAssign>(dialog);
    // With 0, 1, 2, 4 and 5 taken, the gap at 3 is the lowest free number, ahead of 6.
    EXPECT_EQ(form.cmbGroupAddress->currentData().toInt(), 3);
    EXPECT_EQ(form.edtGroupName->text(), "Group 3");
    EXPECT_EQ(form.lblHeading2->text(), "Pick a free one");
    // Typed over the proposed "Group 3", so the checks below show that the user's name is the one
    // kept and sent.
    form.edtGroupName->setText("Pantry");
    form.btnOK->click();
  });
  TZarnGroup* added = TZarnApplicationGUIAgent::AddGroupTo(Lighting(), "Pick a free one");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(Lighting()->Groups->GetCount(), before + 1);
  // The returned pointer is the object in the application's collection, not a copy.
  EXPECT_EQ(Lighting()->Groups->GetGroup(3, false), added);
  EXPECT_EQ(added->GetTagName(), "Pantry");
  EXPECT_EQ(added->GetApplication(), Lighting());
  EXPECT_FALSE(added->HasPlaceholderOid()) << "the server holds it";
  EXPECT_TRUE(SimReceived("Pantry"));
}

TEST_F(GuiAgents, CancelledAddsFreeWhatTheyMade) {
  const int groups = Lighting()->Groups->GetCount();
  TZarnGroup* living = Lighting()->Groups->GetGroup(2, false);
  const int levels = living->Levels->GetCount();
  // The button is looked up by its object name, so one answerer serves both the group form and the
  // level form.
  SetModalAnswerer([](QDialog& dialog) { dialog.findChild<QPushButton*>("btnCancel")->click(); });
  EXPECT_EQ(TZarnApplicationGUIAgent::AddGroupTo(Lighting(), ""), nullptr);
  EXPECT_EQ(TZarnApplicationGUIAgent::AddLevelTo(living, Lighting(), ""), nullptr);
  EXPECT_EQ(Lighting()->Groups->GetCount(), groups);
  EXPECT_EQ(living->Levels->GetCount(), levels);
  // Number 0 is free in Lighting, so "Group 0" is the name a cancelled add would have sent had it
  // been saved.
  EXPECT_FALSE(SimReceived("Group 0"));
}

TEST_F(GuiAgents, AddLevelProposesLevelNAndSavesOnOk) {
  TZarnGroup* living = Lighting()->Groups->GetGroup(2, false);
  SetModalAnswerer([](QDialog& dialog) {
    auto& form = FormOf<TfrmLevelAssign>(dialog);
    EXPECT_EQ(form.cmbLevelAddress->currentData().toInt(), 0);
    EXPECT_EQ(form.edtName->text(), "Level 0");
    // Chosen by its value and not by its position in the list, since values already used by the
    // group may be left out.
    form.cmbLevelAddress->setCurrentIndex(form.cmbLevelAddress->findData(64));
    form.btnOK->click();
  });
  TLevel* added = TZarnApplicationGUIAgent::AddLevelTo(living, Lighting(), "");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetGroup(), living);
  EXPECT_EQ(added->GetValue(), 64);
  // The name was never typed: it followed the chosen value from "Level 0" to "Level 64".
  EXPECT_EQ(added->GetTagName(), "Level 64");
  EXPECT_TRUE(SimReceived("Level 64"));
}

// Application 202 has its own words for group and level, and the two messages must use them:
// Trigger Group and Action Selector.
TEST_F(GuiAgents, AFullApplicationOrGroupIsReportedInItsOwnNoun) {
  TZarnApplication* trigger = Ground()->Applications->Find(202);
  TZarnGroup* scenes = trigger->Groups->GetGroup(1, false);
  Fill(trigger);
  // Fills the values 0 to 254 of one group. IndexOfValue is negative for a value the group lacks,
  // so existing levels are kept.
  for (int value = 0; value <= 254; ++value)
    if (scenes->Levels->IndexOfValue(value) < 0) scenes->Levels->CreateLevel()->SetAddress(value);
  const int groups = trigger->Groups->GetCount();
  // Any dialog fails the test: a full application or group has to be reported before a form is
  // run.
  SetModalAnswerer([](QDialog&) { ADD_FAILURE() << "no dialog for a full application"; });
  EXPECT_EQ(TZarnApplicationGUIAgent::AddGroupTo(trigger, ""), nullptr);
  EXPECT_EQ(TZarnApplicationGUIAgent::AddLevelTo(scenes, trigger, ""), nullptr);
  EXPECT_EQ(Messages,
            (std::vector<std::string>{
                "2271 Cannot create a new Trigger Group.  All available addresses are in use.",
                "2271 Cannot create a new Action Selector.  All available addresses are in use."}));
  // The refused adds leave no half-made group behind.
  EXPECT_EQ(trigger->Groups->GetCount(), groups);
}

TEST_F(GuiAgents, AddsNeedAnApplication) {
  // The agent is used without setting Application, unlike the static calls in the other tests,
  // which take it as a parameter.
  TOwned<TZarnApplicationGUIAgent> agent(New<TZarnApplicationGUIAgent>());
  try {
    agent->AddGroup();
    // Reached only if AddGroup returns, which would mean that the precondition went unchecked.
    ADD_FAILURE() << "no assertion failure";
  } catch (const std::exception& e) {
    // Only part of the text is compared, so whatever else the assertion puts into its message does
    // not matter.
    EXPECT_NE(std::string(e.what()).find("Application parameter is not assigned"),
              std::string::npos)
        << e.what();
  }
}

TEST_F(GuiAgents, EditOperationsRunTheirDialogsInEditMode) {
  TZarnApplication* security = Ground()->Applications->Find(208);
  TZarnGroup* hall = Lighting()->Groups->GetGroup(3, false);
  Answer = 1;  // outside the lighting range: yes
  // One answerer serves both edits. The pointer cast gives null for any form but the
  // application's, and the other branch then insists on the group form.
  SetModalAnswerer([](QDialog& dialog) {
    if (auto* application = dynamic_cast<TfrmApplication*>(&dialog)) {
      EXPECT_EQ(application->windowTitle(), "Edit Application");
      application->edtName->setText("Alarm");
      application->btnOK->click();
    } else {
      auto& group = FormOf<TfrmGroupAssign>(dialog);
      EXPECT_EQ(group.windowTitle(), "Group Edit");
      // An existing group keeps its address when edited, so the choice of address is hidden and
      // only the name is changed.
      EXPECT_TRUE(group.cmbGroupAddress->isHidden());
      group.edtGroupName->setText("Lobby");
      group.btnOK->click();
    }
  });
  TOwned<TZarnApplicationGUIAgent> applicationAgent(New<TZarnApplicationGUIAgent>());
  applicationAgent->Application = security;
  EXPECT_TRUE(applicationAgent->EditApplication());
  TOwned<TZarnGroupGUIAgent> groupAgent(New<TZarnGroupGUIAgent>());
  groupAgent->Group = hall;
  EXPECT_TRUE(groupAgent->EditGroup());
  // The edits must land in the objects that were handed to the agents, as well as reach the server
  // below.
  EXPECT_EQ(security->GetTagName(), "Alarm");
  EXPECT_EQ(hall->GetTagName(), "Lobby");
  EXPECT_TRUE(SimReceived("Alarm") && SimReceived("Lobby"));
}

TEST_F(GuiAgents, EditLabelsOpensTheGroupsLabelExplorer) {
  TZarnGroup* kitchen = Lighting()->Groups->GetGroup(1, false);
  std::string shown;
  SetModalAnswerer([&](QDialog& dialog) {
    auto& explorer = FormOf<TfrmLanguageTagLbxExplorer>(dialog);
    // The text is copied while the dialog is open and checked after the agent returns, when the
    // form may no longer exist.
    shown = explorer.lblShowLbxGroups->text().toStdString();
    explorer.btnCancel->click();
  });
  TOwned<TZarnGroupGUIAgent> agent(New<TZarnGroupGUIAgent>());
  agent->Group = kitchen;
  agent->EditLabels();
  EXPECT_EQ(shown, "Only show Groups used in LBX Units");
}

// A strip that offers editing only while the combo's group has levels, and counts its
// refreshes.
class TLevelStrip : public TcdComboMicroButtons {
 public:
  // Takes the group pointer by reference, so the strip sees it when a test points the fixture's
  // Group at another group.
  TLevelStrip(TKeshComboBox* combo, TZarnGroup*& group)
      : TcdComboMicroButtons("Level", false, combo), Group(group) {}
  bool ButtonAvailable(int button) override {
    ++Updates;
    // Button 1 adds and is always on offer. The other one depends on the levels of the current
    // group.
    return button == 1 || Group->Levels->GetCount() > 0;
  }
  // Returns false on the first call and true from the second on, so one strip can show both an add
  // that came to nothing and one that worked.
  bool DoAdd() override { return Adds++ > 0; }
  TZarnGroup*& Group;
  int Updates = 0;
  int Adds = 0;
};

class ComboMicroButtons : public GuiAgents {
 protected:
  // The combo sits in a panel of its own so that a test can disable it through its parent. One
  // link feeds both controllers: the element comes from CachedLevel and the list from Levels, both
  // read from the group set on the link.
  void SetUp() override {
    GuiAgents::SetUp();
    Group = Lighting()->Groups->GetGroup(1, false);  // Kitchen: no levels
    Panel = new QWidget(&Form);
    Combo = new TKeshComboBox(Panel);
    Link->SetKeshObject(Group);
    Combo->GetKeshController()->SetRootLink(Link.get());
    Combo->GetKeshController()->SetExpression("CachedLevel");
    Combo->GetKeshListController()->SetRootLink(Link.get());
    Combo->GetKeshListController()->SetExpression("Levels");
    LoadKeshControls(&Form);
  }
  // The panel takes the combo with it. Both go before the link, because the combo's controllers
  // still point at it.
  void TearDown() override {
    delete Panel;
    Link.reset();
    GuiAgents::TearDown();
  }
  // A button and its menu action must always agree. Tags start at 1 and ActionList at 0, so tag 2
  // is action 1.
  bool Enabled(TcdComboMicroButtons& strip, int tag) {
    const bool button = strip.FindButton(tag)->isEnabled();
    EXPECT_EQ(strip.ActionList[tag - 1]->isEnabled(), button);
    return button;
  }
  // Declared before Link, whose initialiser takes its address.
  TLinkForm Form;
  TOwned<TKeshObjectLink> Link = MakeOwned<TKeshObjectLink>(&Form);
  TZarnGroup* Group = nullptr;
  QWidget* Panel = nullptr;
  TKeshComboBox* Combo = nullptr;
};

TEST_F(ComboMicroButtons, TheButtonsFollowTheCombosElementAndList) {
  TLevelStrip strip(Combo, Group);
  // Kitchen has no levels, so only the add button is on.
  strip.UpdateButtons();
  EXPECT_TRUE(Enabled(strip, 1));
  EXPECT_FALSE(Enabled(strip, 2));

  // Another group with levels.
  Group = Lighting()->Groups->GetGroup(2, false);
  const int updates = strip.Updates;
  Link->SetKeshObject(Group);
  // Setting another group on the link must refresh the strip by itself, since UpdateButtons is not
  // called again. The number of refreshes is left open.
  EXPECT_GT(strip.Updates, updates);
  EXPECT_TRUE(Enabled(strip, 2));

  // Its list emptied.
  Combo->FillItems();
  // The list is freshly filled here, so the refill asked for below can come only from emptying the
  // levels.
  ASSERT_FALSE(Combo->IsRefillNeeded());
  while (Group->Levels->GetCount() > 0) Group->Levels->Delete(0);
  EXPECT_FALSE(Enabled(strip, 2));
  EXPECT_TRUE(Combo->IsRefillNeeded()) << "the combo's own handler still runs";

  // Disabling a Qt widget disables its children, the combo among them. The new level then makes
  // the strip refresh, and ButtonAvailable would allow both buttons, so it is the disabled combo
  // that turns them off.
  Panel->setEnabled(false);
  Group->Levels->CreateLevel();
  EXPECT_FALSE(Enabled(strip, 1) || Enabled(strip, 2));
}

TEST_F(ComboMicroButtons, AddRaisesOnAddedOnlyWhenSomethingWasAdded) {
  TLevelStrip strip(Combo, Group);
  int added = 0;
  strip.OnAdded = [&](TcdComboMicroButtons* sender) {
    EXPECT_EQ(sender, &strip);
    ++added;
  };
  // The first DoAdd returns false, so the event must stay silent.
  strip.FindButton(1)->click();
  EXPECT_EQ(added, 0);
  // The second DoAdd returns true. It comes through the menu action, which shows that the menu and
  // the button lead to the same add.
  strip.ActionList[0]->trigger();
  EXPECT_EQ(added, 1);
}

TEST_F(ComboMicroButtons, DestroyingTheStripPutsBackTheHandlersItReplaced) {
  int elementChanges = 0;
  // Set before the strip is made, so this is the handler the strip saves, calls in turn and puts
  // back.
  Combo->GetKeshController()->SetOnElementChange([&](TKeshHandle*) { ++elementChanges; });
  // Created on the heap so that it can be destroyed in the middle of the test while the combo
  // lives on.
  auto* strip = new TLevelStrip(Combo, Group);
  EXPECT_EQ(ControlPopupMenu(Combo), strip->PopupMenu);
  const int before = elementChanges;
  Link->SetKeshObject(Lighting()->Groups->GetGroup(2, false));
  EXPECT_GT(elementChanges, before) << "the saved handler is chained";
  delete strip;
  EXPECT_EQ(ControlPopupMenu(Combo), nullptr);
  // The strip is gone: only the combo's own handlers run.
  const int after = elementChanges;
  // These changes would call into the deleted strip if one of its handlers were still installed.
  Link->SetKeshObject(Group);
  // Clears the need for a refill, so the new level has to set it again through the combo's own
  // handler.
  Combo->FillItems();
  Group->Levels->CreateLevel();
  EXPECT_GT(elementChanges, after);
  EXPECT_TRUE(Combo->IsRefillNeeded());
}

TEST_F(ComboMicroButtons, AComboWithAMenuOfItsOwnKeepsIt) {
  // Declared before the strip so that it outlives it, and set on the combo before the strip looks
  // for a menu.
  QMenu own;
  SetControlPopupMenu(Combo, &own);
  TLevelStrip strip(Combo, Group);
  EXPECT_EQ(ControlPopupMenu(Combo), &own);
}

}  // namespace
