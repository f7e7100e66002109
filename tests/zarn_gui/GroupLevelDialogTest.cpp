// The group and level dialogs: the offered addresses and values, the name that follows the
// chosen number, captions in the application's own noun, the checks of OK, the help topics
// by application, and switching a group on and off at once.
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include "DialogFixtures.h"
#include "GuiBaseFixtures.h"
#include "installation/entity/TZarnTimer.h"
#include "installation/gui/Kel_TddGroup.h"
#include "installation/gui/Kel_TddLevel.h"
#include "installation/gui/Kel_TfrmGroupAssign.h"
#include "installation/gui/Kel_TfrmLevelAssign.h"
#include "keshgui/TimerPump.h"
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/Messages.h"

namespace {

// Holds one group director and one level director at a time, together with the new group or level
// being added. The directors are given plain pointers, so the objects they edit belong either to
// the fixture or to the network.
class GroupLevelDialog : public DialogTest {
 protected:
  // The directors go before the new group and level they point to. Left to the destructor, the
  // order would be the reverse of the declarations and the edited objects would go first. The help
  // handler captures this fixture, so it is taken out as well.
  void TearDown() override {
    SetHelpContextHandler(nullptr);
    QFile::remove(QString::fromStdString(plat::ProgramFolder() + "/bavik help.hlp"));
    GroupDirector.reset();
    LevelDirector.reset();
    NewGroup.reset();
    NewLevel.reset();
    DialogTest::TearDown();
  }
  TZarnGroup* LightingGroup(int number) { return Lighting()->Groups->GetGroup(number, false); }
  // A new group for the application, not appended, as the application's agent makes it.
  TddGroup& AddGroup(TZarnApplication* application, const std::string& noun = {}) {
    NewGroup.reset(New<TZarnGroup>(application->TCustomKeshObject::GetWorkSpace()));
    NewGroup->SetAddress(application->Groups->FirstFreeNumber());
    NewGroup->TagName->SetAsString("Group " + NewGroup->GetAddressDecimal());
    return OpenGroup(NewGroup.get(), application, true, noun);
  }
  // Replaces the previous director, so a reference returned by an earlier call is dead afterwards.
  // The application may be null when an existing group is edited, and an empty noun leaves the
  // director to fall back on its own.
  TddGroup& OpenGroup(TZarnGroup* group, TZarnApplication* application, bool addMode,
                      const std::string& noun = {}) {
    GroupDirector.reset(New<TddGroup>());
    GroupDirector->Group = group;
    GroupDirector->Application = application;
    GroupDirector->AddMode = addMode;
    GroupDirector->Noun = noun;
    return *GroupDirector;
  }
  // Unlike AddGroup(), this gives the new level neither a number nor a name; the dialog proposes
  // both.
  TddLevel& AddLevel(TZarnGroup* group) {
    NewLevel.reset(New<TLevel>(group->TCustomKeshObject::GetWorkSpace()));
    return OpenLevel(NewLevel.get(), group, true);
  }
  TddLevel& OpenLevel(TLevel* level, TZarnGroup* group, bool addMode) {
    LevelDirector.reset(New<TddLevel>());
    LevelDirector->Level = level;
    LevelDirector->Group = group;
    LevelDirector->AddMode = addMode;
    return *LevelDirector;
  }
  // Creates an empty file, enough for the help button to have something to find, and records the
  // requested topics in Contexts. TearDown() removes the file and the handler.
  void InstallHelpFile() {
    QFile file(QString::fromStdString(plat::ProgramFolder() + "/bavik help.hlp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    SetHelpContextHandler([this](int context) { Contexts.push_back(context); });
  }
  // Runs the director modally; once the form is on screen its help button is pressed and
  // the form cancelled.
  template <class D>
  void PressHelpOf(D& director) {
    SetModalAnswerer([](QDialog& dialog) {
      plat::ProcessMessages();
      dialog.findChild<QPushButton*>("btnHelp")->click();
      dialog.findChild<QPushButton*>("btnCancel")->click();
    });
    director.Execute();
  }

  TOwned<TddGroup> GroupDirector;
  TOwned<TddLevel> LevelDirector;
  TOwned<TZarnGroup> NewGroup;
  TOwned<TLevel> NewLevel;
  std::vector<int> Contexts;
};

TEST_F(GroupLevelDialog, AGroupNameStartingWithGroupFollowsTheChosenNumber) {
  // The match on the leading word is case-sensitive here: "Group" alone is enough to be replaced,
  // but "group 7" counts as the user's own name and stays.
  const std::pair<const char*, const char*> cases[] = {{"Group 7", "Group 12"},
                                                       {"Group", "Group 12"},
                                                       {"group 7", "group 7"},
                                                       {"Kitchen", "Kitchen"}};
  for (const auto& [before, after] : cases) {
    TddGroup& director = AddGroup(Lighting());
    BuildOnly(director);
    TfrmGroupAssign* form = director.GroupForm();
    // The first free number is offered first and chosen; the proposed name follows it.
    EXPECT_EQ(form->cmbGroupAddress->currentIndex(), 0);
    EXPECT_EQ(form->edtGroupName->text(), "Group 0");
    form->edtGroupName->setText(before);
    // The number is looked up by item data because positions differ from numbers: with groups 1 to
    // 5 taken the list runs 0, 6, 7 and so on, which puts 12 at index 7.
    form->cmbGroupAddress->setCurrentIndex(form->cmbGroupAddress->findData(12));
    EXPECT_EQ(form->edtGroupName->text(), after) << before;
  }
}

TEST_F(GroupLevelDialog, ALevelNameStartingWithTheNounInAnyCaseFollowsTheValue) {
  // Levels are more lenient than groups: case is ignored, an empty name is filled in, and "Levels"
  // is replaced because only its beginning is compared. "Dim" stays.
  const std::pair<const char*, const char*> cases[] = {
      {"LEVEL 3", "Level 12"}, {"", "Level 12"}, {"Levels", "Level 12"}, {"Dim", "Dim"}};
  for (const auto& [before, after] : cases) {
    TddLevel& director = AddLevel(LightingGroup(2));
    BuildOnly(director);
    TfrmLevelAssign* form = director.LevelForm();
    EXPECT_EQ(form->edtName->text(), "Level 0");
    form->edtName->setText(before);
    form->cmbLevelAddress->setCurrentIndex(form->cmbLevelAddress->findData(12));
    EXPECT_EQ(form->edtName->text(), after) << before;
  }
}

TEST_F(GroupLevelDialog, OfferedAddressesLeaveOutUsedGroupsAndNamedLevels) {
  TddGroup& groups = AddGroup(Lighting());
  BuildOnly(groups);
  std::vector<int> free;
  // The list ends at 254, so 255 is not offered for a group. With 1 to 5 in use, 0 and 6 to 254
  // remain, 250 numbers.
  for (int n = 0; n <= 254; ++n)
    if (n < 1 || n > 5) free.push_back(n);
  EXPECT_EQ(Numbers(groups.GroupForm()->cmbGroupAddress), free);

  // Living Room names 127 and 255; an unnamed level does not hold its value.
  TZarnGroup* living = LightingGroup(2);
  // CreateLevel() adds a level with value 5 but no name, so 5 must still appear in the expected
  // list below.
  living->Levels->CreateLevel()->SetAddress(5);
  TddLevel& levels = AddLevel(living);
  BuildOnly(levels);
  std::vector<int> values;
  // Only 127 has to be skipped: 255 is named too, but lies beyond the end of this loop.
  for (int n = 0; n <= 254; ++n)
    if (n != 127) values.push_back(n);
  EXPECT_EQ(Numbers(levels.LevelForm()->cmbLevelAddress), values);
}

TEST_F(GroupLevelDialog, CaptionsSpeakTheNounOfTheApplication) {
  TddGroup& add = AddGroup(Lighting(), "Channel");
  BuildOnly(add);
  TfrmGroupAssign* form = add.GroupForm();
  EXPECT_EQ(form->windowTitle(), "Channel Add");
  EXPECT_EQ(form->lblHeading1->text(), "Add a new Channel");
  EXPECT_EQ(form->lblHeading2->text(), "Add a new Channel to Application 'Lighting'.");
  EXPECT_EQ(form->lblAddress->text(), "Channel Address");
  EXPECT_EQ(form->lblDescription->text(), "Channel Description");
  EXPECT_FALSE(form->btnGroupOn->isEnabled() || form->btnGroupOff->isEnabled());
  // The lists of units stay out of sight and out of use.
  EXPECT_GE(form->lsvInputs->y(), form->height());
  EXPECT_FALSE(form->btnAddInput->isEnabled() || form->btnAddOutput->isEnabled());
  SavePicture(*form, "group-add");

  // This destroys the director behind add, so form has to be fetched again from edit. No noun is
  // passed, and the dialog must settle on "Group" by itself.
  TddGroup& edit = OpenGroup(LightingGroup(3), nullptr, false);
  // A long description, when given, takes the place of the generated second heading.
  edit.LongDescription = "Rename the hall";
  BuildOnly(edit);
  form = edit.GroupForm();
  EXPECT_EQ(edit.Noun, "Group");
  EXPECT_EQ(form->windowTitle(), "Group Edit");
  EXPECT_EQ(form->lblHeading1->text(), "Edit a Group");
  EXPECT_EQ(form->lblHeading2->text(), "Rename the hall");
  // In edit mode a text box stands at the combo box's horizontal position and shows the address
  // with three digits, 3 as "003". isHidden() is asked because isVisible() would also be false for
  // a widget whose form is not on screen.
  EXPECT_TRUE(form->cmbGroupAddress->isHidden());
  EXPECT_FALSE(form->edtGroupAddress->isHidden());
  EXPECT_EQ(form->edtGroupAddress->text(), "003");
  EXPECT_EQ(form->edtGroupAddress->x(), form->cmbGroupAddress->x());
  EXPECT_TRUE(form->btnGroupOn->isEnabled() && form->btnGroupOff->isEnabled());

  TddLevel& level = AddLevel(LightingGroup(2));
  // The noun is set before BuildOnly(), in time for the captions and for the proposed name "Scene
  // 0".
  level.Noun = "Scene";
  BuildOnly(level);
  TfrmLevelAssign* levelForm = level.LevelForm();
  EXPECT_EQ(levelForm->windowTitle(), "Scene Add");
  EXPECT_EQ(levelForm->lblLevel->text(), "Scene");
  EXPECT_EQ(levelForm->lblHeading1->text(), "Add a new Scene");
  EXPECT_EQ(levelForm->lblHeading2->text(), "Add a new Scene to Group 'Living Room'.");
  EXPECT_EQ(levelForm->edtName->text(), "Scene 0");
  SavePicture(*levelForm, "level-add");

  TddLevel& editLevel = OpenLevel(LightingGroup(2)->Levels->LevelAt(0), nullptr, false);
  BuildOnly(editLevel);
  levelForm = editLevel.LevelForm();
  EXPECT_EQ(levelForm->windowTitle(), "Level Edit");
  EXPECT_EQ(levelForm->lblHeading1->text(), "Edit Level");
  EXPECT_EQ(levelForm->lblHeading2->text(), "Edit existing Level");
  // Unlike the group form, the level form keeps its combo box when editing, disabled and holding
  // just the level's own value, 127.
  EXPECT_EQ(Numbers(levelForm->cmbLevelAddress), std::vector<int>{127});
  EXPECT_FALSE(levelForm->cmbLevelAddress->isEnabled());
  EXPECT_EQ(levelForm->edtName->text(), "Half");
}

TEST_F(GroupLevelDialog, AHostHoldsTheFormAndTheUnitButtonsOpenTheInputSelection) {
  QWidget host;
  TddGroup& director = OpenGroup(LightingGroup(3), nullptr, false);
  director.Host = &host;
  BuildOnly(director);
  TfrmGroupAssign* form = director.GroupForm();
  EXPECT_EQ(form->parentWidget(), &host);
  EXPECT_FALSE(form->isWindow());
  std::vector<std::string> opened;
  SetModalAnswerer([&](QDialog& dialog) { opened.push_back(dialog.windowTitle().toStdString()); });
  // The button is disabled by the form, and click() does nothing on a disabled button, so it is
  // enabled first.
  form->btnAddInput->setEnabled(true);
  form->btnAddInput->click();
  form->btnAddOutput->setEnabled(true);
  form->btnAddOutput->click();
  EXPECT_EQ(opened, (std::vector<std::string>{"Input Selection", "Input Selection"}));
}

TEST_F(GroupLevelDialog, GroupOkChecksNameAndAddressInTheNounAndKeepsTheNameAsTyped) {
  TddGroup& add = AddGroup(Lighting(), "Channel");
  BuildOnly(add);
  TfrmGroupAssign* form = add.GroupForm();
  // The address is chosen before any name is typed, so the name that follows the number cannot
  // overwrite the test's input.
  form->cmbGroupAddress->setCurrentIndex(form->cmbGroupAddress->findData(12));
  // Spaces alone count as blank. "kitchen " collides with the existing kitchen group because case
  // and outer spaces are ignored in the comparison, yet the message quotes the name as typed, with
  // its trailing space.
  const std::pair<const char*, const char*> cases[] = {
      {"   ", "2202 Channel name cannot be blank"},
      {"kitchen ", "2203 Channel with the name 'kitchen ' already exists"},
  };
  for (const auto& [name, shown] : cases) {
    // Cleared on each pass, so the comparison also proves that a refused OK gives exactly one
    // message.
    Messages.clear();
    form->edtGroupName->setText(name);
    form->btnOK->click();
    EXPECT_EQ(Messages, std::vector<std::string>{shown}) << name;
  }
  // Taken by someone else while the dialog was open.
  TZarnGroup* taken = Lighting()->Groups->CreateGroup();
  // The list was filled before this group existed, so 12 is still selected in the form. OK
  // therefore has to check the address again against the current groups.
  taken->SetAddress(12);
  Messages.clear();
  form->edtGroupName->setText("Cellar");
  form->btnOK->click();
  EXPECT_EQ(Messages,
            std::vector<std::string>{"2201 Channel with the address '012' already exists"});
  // Moving the other group to 13 frees 12, and the same input is then accepted.
  taken->SetAddress(13);
  Messages.clear();
  form->btnOK->click();
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(form->result(), mrOk);
  // OK writes the number and the name into the group the director was given.
  EXPECT_EQ(NewGroup->GetAddress(), 12);
  EXPECT_EQ(NewGroup->GetTagName(), "Cellar");
  EXPECT_FALSE(SimReceived("Cellar")) << "add mode leaves saving to the caller";
}

TEST_F(GroupLevelDialog, EditingAGroupChecksItsNameOnlyAndSaves) {
  TZarnGroup* hall = LightingGroup(3);
  // Another group on the same address is no matter in edit mode.
  Lighting()->Groups->CreateGroup()->SetAddress(3);
  TddGroup& edit = OpenGroup(hall, nullptr, false);
  BuildOnly(edit);
  TfrmGroupAssign* form = edit.GroupForm();
  // Differs only in case from the name of another group, which is enough to be refused.
  form->edtGroupName->setText("KITCHEN");
  form->btnOK->click();
  EXPECT_EQ(Messages,
            std::vector<std::string>{"2203 Group with the name 'KITCHEN' already exists"});
  Messages.clear();
  form->edtGroupName->setText("Front Hall");
  form->btnOK->click();
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(hall->GetAddress(), 3);
  EXPECT_EQ(hall->GetTagName(), "Front Hall");
  // Edit mode sends the change itself, where add mode leaves that to the caller.
  EXPECT_TRUE(SimReceived("Front Hall"));
}

TEST_F(GroupLevelDialog, LevelOkChecksTheNameInTheNoun) {
  TZarnGroup* living = LightingGroup(2);
  TddLevel& add = AddLevel(living);
  BuildOnly(add);
  TfrmLevelAssign* form = add.LevelForm();
  // Blank and duplicate names are refused as for groups: a single space is blank, and "half"
  // collides with the level "Half".
  const std::pair<const char*, const char*> cases[] = {
      {" ", "2211 Level name cannot be blank"},
      {"half", "2212 Level with the name 'half' already exists"},
  };
  for (const auto& [name, shown] : cases) {
    Messages.clear();
    form->edtName->setText(name);
    form->btnOK->click();
    EXPECT_EQ(Messages, std::vector<std::string>{shown}) << name;
  }
  Messages.clear();
  form->cmbLevelAddress->setCurrentIndex(form->cmbLevelAddress->findData(40));
  form->edtName->setText("Low");
  form->btnOK->click();
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(form->result(), mrOk);
  // The chosen number must end up as both the value and the address of the level.
  EXPECT_EQ(NewLevel->GetValue(), 40);
  EXPECT_EQ(NewLevel->GetAddress(), 40);
  EXPECT_EQ(NewLevel->GetTagName(), "Low");

  TLevel* half = living->Levels->LevelAt(0);
  TddLevel& edit = OpenLevel(half, nullptr, false);
  BuildOnly(edit);
  form = edit.LevelForm();
  // The name is compared without its outer spaces and, unlike in the group dialog, also quoted
  // without them: " full " is reported as 'full'.
  form->edtName->setText(" full ");
  form->btnOK->click();
  EXPECT_EQ(Messages, std::vector<std::string>{"2212 Level with the name 'full' already exists"});
  Messages.clear();
  form->edtName->setText("Halfway");
  form->btnOK->click();
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(half->GetTagName(), "Halfway");
  EXPECT_TRUE(SimReceived("Halfway"));
}

TEST_F(GroupLevelDialog, ALevelWithEveryValueNamedRefusesToAddAnother) {
  TZarnGroup* living = LightingGroup(2);
  // Runs to 255 inclusive and skips the values already named, 127 and 255, so 254 levels are
  // added.
  for (int value = 0; value <= 255; ++value)
    if (!living->Levels->FindNamedLevel(value)) {
      TLevel* level = living->Levels->CreateLevel();
      level->SetAddress(value);
      // The name is essential: an unnamed level does not hold its value, and the combo box would
      // still offer it.
      level->TagName->SetAsString("L" + std::to_string(value));
    }
  TddLevel& add = AddLevel(living);
  add.Noun = "Scene";
  BuildOnly(add);
  EXPECT_EQ(add.LevelForm()->cmbLevelAddress->count(), 0);
  // A valid, unused name, so the refusal can only come from the lack of a free value. The form
  // must not close with OK.
  add.LevelForm()->edtName->setText("Extra");
  add.LevelForm()->btnOK->click();
  EXPECT_EQ(Messages, std::vector<std::string>{
                          "2271 Cannot create a new Scene.  All available addresses are in use."});
  EXPECT_NE(add.LevelForm()->result(), mrOk);
}

TEST_F(GroupLevelDialog, HelpTopicsFollowTheApplication) {
  InstallHelpFile();
  TZarnApplication* enable = Ground()->Applications->Find(203);
  TZarnApplication* heating = Ground()->Applications->Find(136);
  // Six dialogs are run in turn and their topics compared in that order at the end. Adding a group
  // gives 1173 for application 203 but 1310 for Lighting; adding a level under application 136
  // gives 1321. Editing a Lighting group gives 1311. The level edit is run twice, the second time
  // after another group dialog, and gives 1318 both times.
  PressHelpOf(AddGroup(enable));
  PressHelpOf(OpenGroup(LightingGroup(3), nullptr, false));
  PressHelpOf(AddLevel(heating->Groups->GetGroup(1, false)));
  PressHelpOf(OpenLevel(LightingGroup(2)->Levels->LevelAt(0), nullptr, false));
  PressHelpOf(AddGroup(Lighting()));
  PressHelpOf(OpenLevel(LightingGroup(2)->Levels->LevelAt(0), nullptr, false));
  EXPECT_EQ(Contexts, (std::vector<int>{1173, 1311, 1321, 1318, 1310, 1318}));
}

// The level a button sets reaches the network in its press, the dialog still open: what the
// save meets is the press's.
TEST_F(GroupLevelDialog, SetOnAndOffReachTheNetworkAtOnceWithoutOk) {
  // The clock is declared before the scope that installs it and before the timer pump, so both are
  // gone when it is destroyed.
  plat::TFakeClock clock(1000);
  plat::TScopedClock scope(clock);
  TTimerPump timers(ZarnTimerWait, [] { CheckZarnTimers(); });
  TZarnGroup* kitchen = LightingGroup(1);
  const std::string path = kitchen->GetObjectPath();
  // Moves the clock on by the save delay, which makes the pending save due, then handles events
  // until the line arrives. WaitForMoreEvents sleeps until there is something to handle, so the
  // loop does not spin; it gives up after 1000 rounds.
  const auto reaches = [&](const std::string& line) {
    clock.Advance(TTargetLevel::SaveDelay);
    for (int events = 0; events < 1000 && !SimReceived(line); ++events)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return SimReceived(line);
  };
  SetModalAnswerer([&](QDialog& dialog) {
    // The cast is to a reference, so a dialog of another type throws instead of being pressed
    // blindly.
    auto& form = dynamic_cast<TfrmGroupAssign&>(dialog);
    form.btnGroupOn->click();
    // The target level changes within the click itself; only the message to the network waits for
    // the delay. On sets 255 and Off sets 0.
    EXPECT_EQ(kitchen->GetTargetLevel()->GetValue(), 255);
    EXPECT_TRUE(reaches("on " + path));
    form.btnGroupOff->click();
    EXPECT_EQ(kitchen->GetTargetLevel()->GetValue(), 0);
    EXPECT_TRUE(reaches("off " + path));
    form.btnCancel->click();
  });
  // Everything above runs inside Execute(), which returns false because the answerer presses
  // Cancel. The level stays at the 0 set by the last button.
  EXPECT_FALSE(OpenGroup(kitchen, nullptr, false).Execute());
  EXPECT_EQ(kitchen->GetTargetLevel()->GetValue(), 0) << "Cancel does not undo";
}

}  // namespace
