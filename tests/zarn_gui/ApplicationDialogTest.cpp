// The application dialog: the numbers it offers, the checks of OK in their order, and what
// add and edit mode write.
#include <QLabel>
#include <QLineEdit>

#include "DialogFixtures.h"
#include "GuiBaseFixtures.h"
#include "installation/gui/Kel_TddApplication.h"
#include "installation/gui/Kel_TfrmApplication.h"

namespace {

// Keeps the director alive between steps, since the form is reached through it, and remembers the
// application made for an add dialog together with its network so that it can be taken out again.
class ApplicationDialog : public DialogTest {
 protected:
  // Drop reaches into the network's collection, so it has to run before the base class tears down.
  void TearDown() override {
    Drop();
    Director.reset();
    DialogTest::TearDown();
  }
  // An add dialog for a new application of the network, made in its collection as the
  // network's agent makes it.
  TfrmApplication* Add(TZarnNetwork* network) {
    // Takes back the application of the previous case, so that its name and number do not count as
    // used in the next one.
    Drop();
    Created = network->Applications->CreateApplication();
    Owner = network;
    return Open(Created, true);
  }
  // The application made for an add dialog, removed and freed as a cancelling caller does.
  void Drop() {
    if (!Created) return;
    // Leaves the collection before it is freed, so the network never holds a dead pointer.
    // FreeAndNil clears Created, which makes a second Drop do nothing.
    Owner->Applications->Remove(Created);
    FreeAndNil(Created);
  }
  // The application and the mode are set before the form is built, because the form is filled from
  // them. The dialog is built but not run modally, so the test can go on working with it.
  TfrmApplication* Open(TZarnApplication* application, bool addMode) {
    Director.reset(New<TddApplication>());
    Director->Application = application;
    Director->AddMode = addMode;
    BuildOnly(*Director);
    return Director->ApplicationForm();
  }
  void Ok() { Director->ApplicationForm()->btnOK->click(); }
  bool Accepted() { return Director->ApplicationForm()->result() == mrOk; }

  TOwned<TddApplication> Director;
  TZarnApplication* Created = nullptr;
  TZarnNetwork* Owner = nullptr;
};

// Both ends are included: Range(48, 95, {56}) gives 47 numbers.
std::vector<int> Range(int from, int to, std::vector<int> without = {}) {
  std::vector<int> numbers;
  for (int n = from; n <= to; ++n)
    if (std::find(without.begin(), without.end(), n) == without.end()) numbers.push_back(n);
  return numbers;
}

// Keeps the order of the parts, which matters because the offered numbers are compared in order.
std::vector<int> Join(std::vector<std::vector<int>> parts) {
  std::vector<int> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(ApplicationDialog, AddModeOffersTheFreeNumbersThePreferencesAllow) {
  // Ground Floor uses 56, 136, 202, 203, 208, 223 and 224.
  const std::vector<int> lightingTypes = Join({Range(48, 95, {56}), {112, 113, 114}});
  struct TCase {
    bool Legacy, UserDefined;
    std::vector<int> Offered;
  } cases[] = {
      {false, false, lightingTypes},
      {false, true, Join({Range(1, 15), lightingTypes})},
      {true, false, Range(0, 254, {56, 136, 202, 203, 208, 223, 224})},
  };
  // The legacy preference alone offers 0 to 254 without the seven numbers in use; 255 is left out
  // even then. The user-defined preference puts 1 to 15 in front of the lighting numbers.
  for (const TCase& c : cases) {
    TobrinPreferences().AllowLegacyApplicationCreation->Value = c.Legacy;
    TobrinPreferences().AllowUserDefinedApplicationCreation->Value = c.UserDefined;
    TfrmApplication* form = Add(Ground());
    EXPECT_EQ(Numbers(form->cmbApplication), c.Offered);
    EXPECT_EQ(form->cmbApplication->currentIndex(), 0);
    EXPECT_TRUE(form->cmbApplication->isEnabled());
    EXPECT_EQ(form->windowTitle(), "Add Application");
    // Captions are padded to three digits, so the first free lighting number 48 reads "048".
    EXPECT_EQ(form->cmbApplication->itemText(0).toStdString(), c.Legacy        ? "000"
                                                               : c.UserDefined ? "001"
                                                                               : "048");
  }
}

// The number of an existing application cannot be changed: the list holds that one entry and is
// disabled.
TEST_F(ApplicationDialog, EditModeShowsTheOwnNumberOnlyAndDisabled) {
  TfrmApplication* form = Open(Ground()->Applications->Find(208), false);
  EXPECT_EQ(Numbers(form->cmbApplication), std::vector<int>{208});
  EXPECT_EQ(form->cmbApplication->currentIndex(), 0);
  EXPECT_FALSE(form->cmbApplication->isEnabled());
  EXPECT_EQ(form->windowTitle(), "Edit Application");
  EXPECT_EQ(form->lblDescription2->text(), "Edit existing Application");
  EXPECT_EQ(form->lblLongDescription->text(),
            "Edit existing Application on the currently selected Network.");
  EXPECT_EQ(form->edtName->text(), "Security");
  SavePicture(*form, "application-edit");
}

TEST_F(ApplicationDialog, OkChecksInOrderAndStopsAtTheFirstFailure) {
  // Without this preference 200 would not be in the list; findData would answer -1 and the case
  // would test a missing address instead.
  TobrinPreferences().AllowLegacyApplicationCreation->Value = true;
  struct TCase {
    const char* Name;
    int Number;  // -1: nothing selected
    int Answer;
    std::vector<std::string> Shown;
    bool Accepted;
  } cases[] = {
      {"   ", -1, 1, {"box Application must have a Tag Name"}, false},
      {"Pumps", -1, 1, {"box Application must have an Address"}, false},
      {"security", 60, 1, {"box Application name already exists"}, false},
      {"Pumps",
       200,
       2,
       {"3163 The Application you are adding is outside Lighting range.\r\nAre you sure you want "
        "to create "
        "Application at address 200?"},
       false},
      // Trailing blanks pass the network's own check but not the project-wide one, which comes
      // after the question on a number outside the lighting range.
      {"Security  ",
       60,
       1,
       {"box Application \"Security\" already exists on Network \"Ground Floor\" with different "
        "address"},
       false},
      {"Security  ",
       200,
       1,
       {"3163 The Application you are adding is outside Lighting range.\r\nAre you sure you want "
        "to create Application at address 200?",
        "box Application \"Security\" already exists on Network \"Ground Floor\" with different "
        "address"},
       false},
      {"Pumps", 60, 1, {}, true},
  };
  // The rows show the order of the checks: name given, number chosen, name free on this network,
  // question on the range, name free in the project. The first row fails two of them and shows
  // only the first message.
  for (const TCase& c : cases) {
    TfrmApplication* form = Add(Ground());
    // The answer given to the question on the range: 1 goes on to the next check, 2 stops there
    // and leaves the dialog open.
    Answer = c.Answer;
    Messages.clear();
    form->edtName->setText(c.Name);
    form->cmbApplication->setCurrentIndex(c.Number < 0 ? -1
                                                       : form->cmbApplication->findData(c.Number));
    Ok();
    EXPECT_EQ(Messages, c.Shown) << c.Name;
    EXPECT_EQ(Accepted(), c.Accepted) << c.Name;
    if (c.Accepted) {
      EXPECT_EQ(Created->GetNumber(), 60);
      EXPECT_EQ(Created->GetTagName(), "Pumps");
      EXPECT_FALSE(SimReceived("Pumps")) << "add mode leaves saving to the caller";
    }
  }
}

TEST_F(ApplicationDialog, ANameOrNumberHeldOtherwiseOnAnotherNetworkIsRefused) {
  TZarnNetwork* first = Project->Networks->FindByNumber(253);
  ASSERT_NE(first, nullptr);
  // Heating is 136 on Ground Floor.
  TfrmApplication* form = Add(first);
  // Security is 208 on Ground Floor: another number may not take its name.
  form->edtName->setText("security ");
  // Neither the lower case nor the trailing blank hides the clash, and the message shows the name
  // as the other network holds it.
  form->cmbApplication->setCurrentIndex(form->cmbApplication->findData(60));
  Ok();
  EXPECT_EQ(Messages, std::vector<std::string>{"box Application \"Security\" already exists on "
                                               "Network \"Ground Floor\" with different address"});
  Messages.clear();
  form->edtName->setText("Warmth");
  // The reverse clash: the name is new, but the number already has a name on another network.
  form->cmbApplication->setCurrentIndex(form->cmbApplication->findData(136));
  Ok();
  EXPECT_EQ(Messages, std::vector<std::string>{
                          "box Application at address 136 has a different name on Network "
                          "\"Ground Floor\".\r\nPlease use the name \"Heating\" for this "
                          "Application or change to a different address."});
  Messages.clear();
  // The number 136 is still selected from the step before. The name now agrees with "Heating"
  // apart from case and blanks, so it is accepted, and it is stored trimmed but in the case typed.
  form->edtName->setText("heating ");
  form->edtDescription->setText("  Under floor ");
  Ok();
  EXPECT_TRUE(Messages.empty());
  EXPECT_TRUE(Accepted());
  EXPECT_EQ(Created->GetTagName(), "heating");
  EXPECT_EQ(Created->GetDescription(), "Under floor");
}

TEST_F(ApplicationDialog, EditModeAsksOutsideTheLightingRangeAndSavesOnOk) {
  TZarnApplication* security = Ground()->Applications->Find(208);
  // Set before Execute, since the answerer works the form while the dialog runs. It clicks OK
  // twice in one run: the first answer keeps the dialog open with nothing written, the second lets
  // it close.
  SetModalAnswerer([&](QDialog& dialog) {
    auto& form = dynamic_cast<TfrmApplication&>(dialog);
    form.edtName->setText("Alarm");
    Answer = 2;
    form.btnOK->click();
    EXPECT_TRUE(form.isVisible()) << "No keeps the dialog open";
    EXPECT_EQ(security->GetTagName(), "Security");
    Answer = 1;
    form.btnOK->click();
  });
  TOwned<TddApplication> director(New<TddApplication>());
  director->Application = security;
  director->AddMode = false;
  EXPECT_TRUE(director->Execute());
  // One question for each click. Number 208 lies outside the lighting range, so it is asked about
  // even though editing did not change it.
  EXPECT_EQ(Messages.size(), 2u);
  EXPECT_EQ(security->GetTagName(), "Alarm");
  // Edit mode sends the new name to the server itself, where add mode leaves that to the caller.
  EXPECT_TRUE(SimReceived("Alarm"));
}

TEST_F(ApplicationDialog, CancelWritesNothing) {
  TZarnApplication* security = Ground()->Applications->Find(208);
  SetModalAnswerer([](QDialog& dialog) {
    auto& form = dynamic_cast<TfrmApplication&>(dialog);
    // The name is changed first, so that Cancel has something to discard.
    form.edtName->setText("Alarm");
    form.btnCancel->click();
  });
  TOwned<TddApplication> director(New<TddApplication>());
  director->Application = security;
  director->AddMode = false;
  EXPECT_FALSE(director->Execute());
  EXPECT_EQ(security->GetTagName(), "Security");
  EXPECT_FALSE(SimReceived("Alarm"));
}

}  // namespace
