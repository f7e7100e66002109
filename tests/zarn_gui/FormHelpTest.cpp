// The help of the installation forms: the form-help table, the help file that is checked on
// every press, the help button's binding and its layout when help is off, the hints of the
// hint collector and the after-show event.
#include <QFile>
#include <QPushButton>

#include "GuiBaseFixtures.h"
#include "installation/gui/Kel_THintCollector.h"
#include "installation/gui/Kel_TTobrinHelp.h"
#include "installation/gui/Kel_TfrmGroupsAdd.h"
#include "installation/gui/Kel_TfrmHint.h"
#include "keshgui/ModalSeam.h"
#include "platform/Environment.h"
#include "platform/Messages.h"

// Forms the table does not key; the buttons stand at OK, Cancel, Help. The groups table is
// keyed.
class TfrmButtonRow : public TfrmHint {
  Q_OBJECT
 public:
  // Makes just the buttons asked for, 80 apart, so that a test can lay out a form lacking some of
  // them.
  explicit TfrmButtonRow(bool ok = true, bool cancel = true, bool help = true) {
    if (ok) Button("btnOK", 100);
    if (cancel) Button("btnCancel", 180);
    if (help) Button("btnHelp", 260);
    // Comes after the buttons, so that they can be found. For TfrmWithoutRow it runs before the
    // derived part exists, when the object's class is still TfrmButtonRow.
    FormCreated();
  }
  QPushButton* Button(const char* name, int left) {
    auto* button = new QPushButton(name, this);
    // The object name is what the tests' findChild and the hint rows go by; the caption merely
    // repeats it.
    button->setObjectName(name);
    button->move(left, 10);
    return button;
  }
  using TfrmHint::SetupHelpButton;
};

// Adds nothing but its class name. Q_OBJECT is needed for that: without it, Qt would report the
// base's name.
class TfrmWithoutRow : public TfrmButtonRow {
  Q_OBJECT
};

namespace {

// Records the contexts sent to the help handler and can put a help file into the program folder. A
// test that doesn't install the file runs without one.
class FormHelpTest : public TShownMessages {
 protected:
  void TearDown() override {
    // The handler holds a pointer to this fixture, so it is removed before the fixture goes.
    SetHelpContextHandler(nullptr);
    QFile::remove(QString::fromStdString(plat::ProgramFolder() + "/bavik help.hlp"));
    TShownMessages::TearDown();
  }
  void InstallHelpFile() {
    // Written in lower case while the table names it in upper case, so on a case-sensitive file
    // system it is found only if the search ignores case.
    QFile file(QString::fromStdString(plat::ProgramFolder() + "/bavik help.hlp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    SetHelpContextHandler([this](int context) { Contexts.push_back(context); });
  }
  static QPushButton* Child(QWidget& form, const char* name) {
    return form.findChild<QPushButton*>(name);
  }
  std::vector<int> Contexts;
};

// Class names are matched with their case, and a name without a row gives an empty text.
TEST_F(FormHelpTest, TheTableKeysFormsAndModelsByClassName) {
  ASSERT_NE(FormHelp(), nullptr);
  EXPECT_EQ(FormHelp()->Count(), 28);
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"TfrmGroupsAdd", "1094"},      {"TfrmAddNetwork", "751"},
      {"TfrmTevPro", "260"},          {"TNetworkBridgeV2", "1062"},
      {"TDinRailRelayUnit12", "344"}, {"TUniversalDimmerUnit4", "773"},
      {"tfrmgroupsadd", ""},          {"TfrmHint", ""}};
  for (const auto& [name, context] : rows) EXPECT_EQ(FormHelp()->Values(name), context) << name;
  // Rows count from 0, so 27 is the last of the 28.
  EXPECT_EQ(FormHelp()->Row(27).first, "TfrmAddNetwork");
  EXPECT_EQ(FormHelp()->HelpFile, plat::ProgramFolder() + "/BAVIK HELP.HLP");
}

TEST_F(FormHelpTest, HelpButtonShowsTheTablesContextOrTheDesignedOne) {
  InstallHelpFile();
  TfrmGroupsAdd keyed;
  TfrmWithoutRow designed;
  // The designed context holds because the table has no row for TfrmWithoutRow; TfrmGroupsAdd gets
  // 1094 from its row.
  SetHelpContext(Child(designed, "btnHelp"), 42);
  keyed.show();
  designed.show();
  EXPECT_EQ(keyed.HelpButton, Child(keyed, "btnHelp"));
  Child(keyed, "btnHelp")->click();
  Child(designed, "btnHelp")->click();
  // Shown again, the button is bound once only.
  keyed.hide();
  keyed.show();
  Child(keyed, "btnHelp")->click();
  EXPECT_EQ(Contexts, (std::vector<int>{1094, 42, 1094}));
  EXPECT_TRUE(Shown.empty());
}

TEST_F(FormHelpTest, AMissingHelpFileIsReportedOnEveryPress) {
  // The handler is set but no file is installed: Contexts staying empty shows that the check comes
  // before the handler is called.
  SetHelpContextHandler([this](int context) { Contexts.push_back(context); });
  TfrmGroupsAdd form;
  form.show();
  Child(form, "btnHelp")->click();
  Child(form, "btnHelp")->click();
  const std::string shown =
      "23215 Help File " + plat::ProgramFolder() + "/BAVIK HELP.HLP not found";
  EXPECT_EQ(Shown, (std::vector<std::string>{shown, shown}));
  EXPECT_TRUE(Contexts.empty());
}

TEST_F(FormHelpTest, WithoutHelpTheButtonsMoveIntoTheHelpButtonsPlace) {
  struct TCase {
    bool Ok, Cancel;
    int OkLeft, CancelLeft;
  };
  // The buttons start at 100, 180 and 260. With both present, Cancel takes Help's 260 and OK takes
  // Cancel's 180; a button alone goes straight to 260. A 0 stands for a button that is absent and
  // isn't checked.
  for (const TCase& c :
       {TCase{true, true, 180, 260}, TCase{false, true, 0, 260}, TCase{true, false, 260, 0}}) {
    TfrmButtonRow form(c.Ok, c.Cancel, true);
    form.show();
    form.SetupHelpButton(false);
    EXPECT_TRUE(Child(form, "btnHelp")->isHidden());
    if (c.Ok) {
      EXPECT_EQ(Child(form, "btnOK")->x(), c.OkLeft);
    }
    if (c.Cancel) {
      EXPECT_EQ(Child(form, "btnCancel")->x(), c.CancelLeft);
    }
  }
}

TEST_F(FormHelpTest, AfterShowRunsOncePerShowAsAQueuedCallEvenWithoutAHelpButton) {
  TfrmButtonRow form(true, true, false);
  int calls = 0;
  form.OnAfterShow = [&](TfrmHint* sender) {
    EXPECT_EQ(sender, &form);
    ++calls;
  };
  form.show();
  EXPECT_EQ(form.HelpButton, nullptr);
  EXPECT_EQ(calls, 0) << "the event waits for the message";
  plat::ProcessMessages();
  EXPECT_EQ(calls, 1);
  // Hidden first, because show() on a visible form sends no new show event.
  form.hide();
  form.show();
  plat::ProcessMessages();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(TfrmHint::WM_AFTERSHOW, 1029u);
}

TEST_F(FormHelpTest, HintsGoToTheControlsOfTheExactFormClass) {
  ASSERT_NE(HintCollector(), nullptr);
  // Set before the form is built, as TfrmGroupsAdd gets its hints without being shown. Only the
  // first row fits it: the others differ in case, form or control.
  HintCollector()->Items = {{"TfrmGroupsAdd", "btnOK", "Add the groups"},
                            {"tfrmgroupsadd", "btnCancel", "wrong case"},
                            {"TfrmWithoutRow", "btnCancel", "another form"},
                            {"TfrmGroupsAdd", "btnMissing", "no such control"}};
  TfrmGroupsAdd form;
  EXPECT_EQ(Child(form, "btnOK")->toolTip().toStdString(), "Add the groups");
  EXPECT_TRUE(Child(form, "btnCancel")->toolTip().isEmpty());
  // A derived class made through its base's constructor gets its own hints when shown.
  TfrmWithoutRow derived;
  // While it was being built the form still counted as TfrmButtonRow, which has no row here, so
  // the hint has to arrive with this show.
  derived.show();
  // The collector is shared between tests, so its rows are cleared; the hint checked next is
  // already held by the button.
  HintCollector()->Items.clear();
  EXPECT_EQ(Child(derived, "btnCancel")->toolTip().toStdString(), "another form");
}

}  // namespace

#include "FormHelpTest.moc"
