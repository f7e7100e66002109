/*
 * Exercises saving, the question about unsaved changes and the width warning of the label
 * explorer, on the demonstration project and its test server. AddRow creates a flavour, gives its
 * tag a text and adds a panel for it; SaveLabelsToNetwork then works through these panels. A
 * recording subclass turns the progress display into a list of numbers, and Shown gathers the
 * numbers of the dialogs raised. Faults are queued on the server before the save that is to meet
 * them.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "TobrinFixtures.h"
#include "installation/gui/Kel_TddLanguageTagLbxExplorer.h"
#include "installation/gui/Kel_TfrmLanguageTagLbxExplorer.h"
#include "platform/Messages.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TGroupLanguage.h"

namespace {

using Lines = std::vector<std::string>;

// The common explorer with the demonstration project; the progress it shows is recorded.
class TRecordingExplorer : public TddLanguageTagLbxExplorer {
  KEL_CLASS(TRecordingExplorer, TddLanguageTagLbxExplorer)
 public:
  TProject* Subject = nullptr;
  std::vector<int> Progress;
  TProject* Project() override { return Subject; }

 protected:
  void ShowSaveProgress(const std::string&, int percent) override { Progress.push_back(percent); }
  // Minus one marks the hiding, so one list shows both the percentages and that the display was
  // taken away last.
  void HideSaveProgress() override { Progress.push_back(-1); }
};

class LabelExplorer : public DemoBrowser {
 protected:
  void SetUp() override {
    DemoBrowser::SetUp();
    Group = FirstGroupOf(Node->Network());
    ASSERT_NE(Group, nullptr);
    Explorer.reset(New<TRecordingExplorer>());
    Explorer->Subject = Project;
    Explorer->DisplayMode = 2;
    Explorer->CreateForm();
    Language = Group->Languages->AddLanguage();
    Language->SetLanguageType(LanguageTypeFactory()->FindByIdentifier(1));
  }
  void TearDown() override {
    // The explorer points at the base fixture's project, so it goes before the base takes that
    // project down.
    Explorer.reset();
    DemoBrowser::TearDown();
  }
  // A row of a new flavour; a language holds four at most, the next go to French.
  TTagPanelDirector* AddRow(const std::string& text) {
    // The member itself is replaced, so the fifth row becomes flavour 1 of the second language and
    // counting starts again.
    if (Language->Flavours->GetCount() == 4) {
      Language = Group->Languages->AddLanguage();
      Language->SetLanguageType(LanguageTypeFactory()->FindByIdentifier(74));
    }
    TGroupLanguageFlavour* flavour = Language->Flavours->AddFlavour();
    // The new flavour is already in the list when it is counted, so the numbers run from 1 to 4.
    flavour->SetFlavour(Language->Flavours->GetCount());
    flavour->GetLanguageTag()->SetTagValue(text);
    return Explorer->AddLabelPanel("Kitchen", "English", Language, flavour->GetLanguageTag());
  }

  TZarnGroup* Group = nullptr;
  TGroupLanguage* Language = nullptr;
  TOwned<TRecordingExplorer> Explorer;
};

TEST_F(LabelExplorer, SavingFiveRowsShowsTheProgressOfEach) {
  for (const char* text : {"One", "Two", "Three", "Four", "Five"}) AddRow(text);
  Explorer->SaveLabelsToNetwork();
  // A percentage is shown before its row is saved and gives the share already done: with five rows
  // 0, 20, 40, 60 and 80. There is no 100; the hiding follows the last row.
  EXPECT_EQ(Explorer->Progress, (std::vector<int>{0, 20, 40, 60, 80, -1}));
  EXPECT_TRUE(Shown.empty());
}

TEST_F(LabelExplorer, FailuresOfSeveralRowsAreReportedOnce) {
  AddRow("One");
  AddRow("Two");
  AddRow("Three");
  // One fault spoils one label line, so the two queued here hit "One" and "Two" while "Three" goes
  // through.
  Server->Fault(qtest::Answer("LIGHTING LABEL", "400 Syntax Error: LABEL"));
  Server->Fault("error \"400 Syntax Error: LABEL\" for \"LIGHTING LABEL\" times 1");
  std::string report;
  // The hook answers in place of the dialog while this object lives. It writes to report by
  // reference, so report is declared first and outlives it.
  TErrorDialogHookScope hook([&](const TErrorDialogRequest& request) {
    Shown.push_back(request.Error->Number);
    report = request.MessageText;
    return TErrorDialogAnswer{1, false};
  });
  Explorer->SaveLabelsToNetwork();
  ASSERT_EQ(Explorer->ErrorLines().size(), 2u);
  // With position 0, rfind matches only at the start, so this tests a prefix and leaves the
  // server's own error text open.
  EXPECT_EQ(
      Explorer->ErrorLines()[0].rfind("[NETWORK] Tag Type 'TEXT', Tag Value 'One',Error : '", 0),
      0u);
  EXPECT_EQ(
      Explorer->ErrorLines()[1].rfind("[NETWORK] Tag Type 'TEXT', Tag Value 'Two',Error : '", 0),
      0u);
  EXPECT_EQ(Shown, std::vector<int>{2255});
  EXPECT_EQ(report, "The following errors occurred during the LBX operation : \r\n" +
                        Explorer->ErrorLines()[0] + "\r\n" + Explorer->ErrorLines()[1] + "\r\n");
}

TEST_F(LabelExplorer, ALostConnectionFailsTheSaveAndTakesTheProgressAway) {
  AddRow("One");
  AddRow("Two");
  Server->Fault("disconnect for \"LIGHTING LABEL\" times 1");
  EXPECT_THROW(Explorer->SaveLabelsToNetwork(), EThreadedSocketException);
  // The first of two rows fails, so 50 is not reached. The -1 shows that the display is hidden
  // even though an exception leaves the method.
  EXPECT_EQ(Explorer->Progress, (std::vector<int>{0, -1}));
  // The browser closes its project on the connection it opened it on.
  plat::ProcessMessages();
  EXPECT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
}

TEST_F(LabelExplorer, OnlyModifiedRowsAskWhetherToSave) {
  TTagPanelDirector* row = AddRow("Hall");
  // Without a changed row the method returns 2 and shows no dialog; with one it passes on the
  // answer given, here 1.
  EXPECT_EQ(Explorer->AskSaveModifiedLabels(), 2);
  EXPECT_TRUE(Shown.empty());
  row->TextEdit->setText("Hallway");
  Answer = 1;
  EXPECT_EQ(Explorer->AskSaveModifiedLabels(), 1);
  EXPECT_EQ(Shown, std::vector<int>{22311});
}

TEST_F(LabelExplorer, TheWidthWarningFollowsTheRows) {
  TTagPanelDirector* row = AddRow("Hall");
  TfrmLanguageTagLbxExplorer* form = Explorer->ExplorerForm();
  // isHidden reads the label's own state, so the check does not depend on the form being on the
  // screen.
  EXPECT_TRUE(form->lblWidthWarning->isHidden());
  EXPECT_EQ(form->windowTitle(), "LBX Labels");
  // This text measures 65 pixels, one more than the 64 that still pass without a warning.
  row->TextEdit->setText("aaaaaaaaW");
  EXPECT_FALSE(form->lblWidthWarning->isHidden());
  Explorer->ClearPanels();
  Explorer->UpdateWidthWarning();
  EXPECT_TRUE(form->lblWidthWarning->isHidden());
}

}  // namespace
