// The clock wizard against the simulated unit: the picked date and time reach the unit's
// clock, success and failure are reported, and the wizard gives its controls back.
#include <QComboBox>
#include <QDateEdit>
#include <QTest>
#include <QTimeEdit>
#include <functional>
#include <utility>
#include <vector>

#include "olva/PromptAnswer.h"
#include "TransferWizardFixtures.h"
#include "olva/gui/TMainForm.h"
#include "olva/gui/TSetDateAndTimeForm.h"

class ClockWizard : public TUnitWizardTest {
 protected:
  void TearDown() override {
    Wizard.reset();
    TUnitWizardTest::TearDown();
  }
  TSetDateAndTimeForm& NewWizard() {
    Wizard = std::make_unique<TSetDateAndTimeForm>();
    // A unit that answers at once is given far more than it needs on a loaded machine.
    Wizard->Downloader()->Port().ShortTimeoutMs = PromptAnswerMs;
    Wizard->Downloader()->Port().LongTimeoutMs = PromptAnswerMs;
    Wizard->show();
    Click(Wizard->NextButton);
    Click(Wizard->NextButton);
    EXPECT_EQ(Wizard->ActivePage(), Wizard->DownloadPage);
    return *Wizard;
  }
  // The pickers, each with a part that must not count.
  void Pick(QDate date, QTime time) {
    Wizard->DatePicker->setDateTime(QDateTime(date, QTime(23, 59, 58)));
    Wizard->TimePicker->setDateTime(QDateTime(QDate(2011, 7, 4), time));
  }
  bool ControlsEnabled() const {
    return Wizard->BackButton->isEnabled() && Wizard->FinishButton->isEnabled() &&
           Wizard->CancelButton->isEnabled() && Wizard->DatePicker->isEnabled() &&
           Wizard->TimePicker->isEnabled() && Wizard->cbComPort->isEnabled();
  }

  std::unique_ptr<TSetDateAndTimeForm> Wizard;
};

TEST_F(ClockWizard, ThePickedDateAndTimeSetTheUnitsClock) {
  StartUnit();
  struct Case {
    QDate date;
    QTime time;
    std::array<uint8_t, 6> clock;
  };
  const Case cases[] = {
      {QDate(2024, 2, 29), QTime(13, 5, 9), {24, 2, 29, 13, 5, 9}},
      {QDate(2000, 1, 1), QTime(0, 0, 0), {0, 1, 1, 0, 0, 0}},
  };
  // The success is told while the port is still open.
  std::vector<bool> openWhenTold;
  Drive = [&](QDialog&) {
    openWhenTold.push_back(Wizard->Downloader()->IsConnected());
    return false;
  };
  for (const Case& c : cases) {
    Shown.clear();
    openWhenTold.clear();
    NewWizard();
    Pick(c.date, c.time);
    Click(Wizard->FinishButton);
    EXPECT_EQ(Sim->Clock(), c.clock);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0],
              "Set date and time successful|Olva has successfully set the unit's date and time.|");
    EXPECT_EQ(openWhenTold, std::vector<bool>{true});
    EXPECT_FALSE(Wizard->isVisible());
    EXPECT_EQ(Wizard->result(), QDialog::Accepted);
    EXPECT_FALSE(Wizard->Downloader()->IsConnected());
    EXPECT_EQ(Wizard->Downloader()->Port().BaudRate(), 9600u);
  }
}

// An installer who leaves the pickers alone sets the unit to the time of Finish, however long
// the page stood open; one who changed them sets what was picked.
TEST_F(ClockWizard, UnchangedPickersSendTheTimeOfFinish) {
  StartUnit();
  NewWizard();
  const QDateTime opened(Wizard->DatePicker->date(), Wizard->TimePicker->time());
  Clock.Advance(35000);
  Click(Wizard->FinishButton);
  const QDateTime sent = opened.addSecs(35);
  EXPECT_EQ(
      Sim->Clock(),
      (std::array<uint8_t, 6>{
          static_cast<uint8_t>(sent.date().year() % 100), static_cast<uint8_t>(sent.date().month()),
          static_cast<uint8_t>(sent.date().day()), static_cast<uint8_t>(sent.time().hour()),
          static_cast<uint8_t>(sent.time().minute()), static_cast<uint8_t>(sent.time().second())}));

  NewWizard();
  Pick(QDate(2024, 2, 29), QTime(13, 5, 9));
  Clock.Advance(35000);
  Click(Wizard->FinishButton);
  EXPECT_EQ(Sim->Clock(), (std::array<uint8_t, 6>{24, 2, 29, 13, 5, 9}));
}

TEST_F(ClockWizard, FailuresAreReportedAndFinishWorksAgain) {
  StartUnit();
  NewWizard();
  Pick(QDate(2024, 2, 29), QTime(13, 5, 9));
  Sim->AddFault(sim::ParseFault("silence"));
  Click(Wizard->FinishButton);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0],
            "Error setting unit date and time|Olva failed to set the unit's date and time.\r\n"
            "Timeout waiting for response. Check connection|");
  EXPECT_TRUE(Wizard->isVisible());
  EXPECT_EQ(Wizard->ActivePage(), Wizard->DownloadPage);
  EXPECT_TRUE(ControlsEnabled());
  EXPECT_FALSE(Wizard->Downloader()->IsConnected());

  // A port that cannot be opened gives the controls back too.
  Shown.clear();
  Wizard->cbComPort->setEditText("/dev/no-such-port");
  Click(Wizard->FinishButton);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].rfind("Error communicating to unit|Error with comport:", 0), 0u) << Shown[0];
  EXPECT_TRUE(ControlsEnabled());

  Shown.clear();
  Sim->ClearFaults();
  Wizard->cbComPort->setEditText(QString::fromStdString(Sim->DevicePath()));
  Click(Wizard->FinishButton);
  EXPECT_EQ(Sim->Clock(), (std::array<uint8_t, 6>{24, 2, 29, 13, 5, 9}));
  EXPECT_FALSE(Wizard->isVisible());
  EXPECT_EQ(OlvaPreferences().SerialCommunicationPort->Value(), Sim->DevicePath());
}

// Cancel, or Escape in the port list, closes the wizard without touching the port.
TEST_F(ClockWizard, TheToolsMenuRunsItAndCancelNeverTouchesThePort) {
  TMainForm main(DataModule.get());
  StartUnit();
  const std::vector<std::pair<const char*, std::function<void(TSetDateAndTimeForm&)>>> closes = {
      {"Cancel", [](TSetDateAndTimeForm& wizard) { Click(wizard.CancelButton); }},
      {"Escape",
       [](TSetDateAndTimeForm& wizard) { QTest::keyClick(wizard.cbComPort, Qt::Key_Escape); }},
  };
  for (const auto& [how, close] : closes) {
    SCOPED_TRACE(how);
    bool driven = false;
    Drive = [&, close = close](QDialog& dialog) {
      auto* wizard = dynamic_cast<TSetDateAndTimeForm*>(&dialog);
      if (!wizard) return false;
      driven = true;
      EXPECT_EQ(wizard->windowTitle().toStdString(), "Olva");
      EXPECT_EQ(wizard->cbComPort->currentText().toStdString(), Sim->DevicePath());
      Click(wizard->NextButton);
      close(*wizard);
      EXPECT_FALSE(wizard->isVisible());
      return true;
    };
    main.aSetDateTime->trigger();
    EXPECT_TRUE(driven);
  }
  EXPECT_TRUE(Sim->Received().empty());
  EXPECT_TRUE(Shown.empty());
}
