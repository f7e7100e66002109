// The network tools on the demonstration project against the simulator: the unravel form,
// the ping and voltage forms and the unit identifier.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "TobrinFixtures.h"
#include "keshgui/ModalSeam.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/gui/Kel_TfrmIdentifyUnit.h"
#include "installation/gui/Kel_TfrmPingUnits.h"
#include "installation/gui/Kel_TfrmUnravel.h"
#include "kel_common/Kel_Dialogs.h"

namespace {

// Drives the unravel, ping, voltage and identify forms against the simulated gateway and checks
// them from both sides: the rows and flags a form shows, and the lines the server received. SetUp
// must first load the physical units of the network, because the forms are handed that network and
// list its units. Message numbers collect in Shown, and Answer decides how a question is answered.
// Identify builds on the same fixture but swaps the loaded units for a single unread one.
class NetworkTools : public DemoBrowser {
 protected:
  // A failed ASSERT in the base SetUp only returns from that function, so the failure is tested
  // here before Node is used.
  void SetUp() override {
    DemoBrowser::SetUp();
    if (HasFatalFailure()) return;
    Network = Node->Network();
    TOwned<TZarnNetworkQaldoAgent> agent(New<TZarnNetworkQaldoAgent>());
    agent->Target = Network;
    LoadPhysicalUnitsFromTree(agent.get());
    ASSERT_GT(Network->PhysicalUnits->GetCount(), 0);
  }
  // Searches everything received since the server started, so counts add up over several runs in
  // one test. The match is on the whole line, but the text up to the first closing bracket is cut
  // off. A line without a bracket is kept whole, since npos + 1 wraps to 0.
  std::vector<std::string> Sent(const std::string& containing) {
    std::vector<std::string> lines;
    for (const std::string& line : Server->ReceivedLines())
      if (line.find(containing) != std::string::npos)
        lines.push_back(line.substr(line.find(']') + 1));
    return lines;
  }
  TZarnUnit* PhysicalUnit(int32_t address) {
    return Network->PhysicalUnits->FindByAddress(address);
  }
  // Reads the top-level rows in display order, so comparing the result with a vector checks the
  // number and order of rows as well as their texts.
  static std::vector<std::string> Column(QTreeWidget* list, int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      texts.push_back(list->topLevelItem(i)->text(column).toStdString());
    return texts;
  }

  TZarnNetwork* Network = nullptr;
};

TEST_F(NetworkTools, UnravelRunsEveryCheckedAddressAndShowsEachStatusLine) {
  // A further unit at address 12 gives the run something to move: the statuses below expect 88.1
  // to end at address 3.
  AddLiveUnit(12, "88.1");
  TfrmUnravel form;
  form.SetNetwork(Network);
  // Space, comma and quotes are mixed on purpose; the three addresses must still come out as one
  // row each.
  form.SetAddresses("12 14,\"99\"");
  form.show();
  EXPECT_EQ(Column(form.lsvUnits, 0), (std::vector<std::string>{"12", "14", "99"}));
  EXPECT_EQ(Column(form.lsvUnits, 1), std::vector<std::string>(3, "Ready to Unravel"));
  // Done before the signal is connected, so this change is not recorded. Address 14 must keep its
  // first status and cause no unravel line.
  form.lsvUnits->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  std::vector<std::string> statuses;
  bool closedWhileRunning = false;
  // The statuses of a run overwrite each other in one cell, so each change is recorded as it
  // happens; the final column alone would show only the last one.
  QObject::connect(form.lsvUnits, &QTreeWidget::itemChanged, [&](QTreeWidgetItem* row, int) {
    statuses.push_back(row->text(0).toStdString() + ":" + row->text(1).toStdString());
    // The cancel key and the close box during a run leave the form and its statuses.
    if (form.Running && !closedWhileRunning) {
      // Set before the key press, so that a row change caused by the key or the close cannot enter
      // this branch again.
      closedWhileRunning = true;
      QTest::keyClick(&form, Qt::Key_Escape);
      form.close();
      EXPECT_TRUE(form.isVisible());
    }
  });
  form.btnUnravel->click();
  EXPECT_TRUE(closedWhileRunning);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(Column(form.lsvUnits, 1),
            (std::vector<std::string>{"Unravel Complete", "Ready to Unravel", "Unit Not Found"}));
  // The check marks steer the next run: the completed 12 is cleared and the missing 99 stays
  // checked.
  EXPECT_EQ(form.lsvUnits->topLevelItem(0)->checkState(0), Qt::Unchecked);
  EXPECT_EQ(form.lsvUnits->topLevelItem(2)->checkState(0), Qt::Checked);
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "12:Unravelling address 12"),
            statuses.end());
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "12:Unit 88.1 moved to address 3"),
            statuses.end());
  EXPECT_EQ(Sent("unravel"), (std::vector<std::string>{"DO 254 unravel 12", "DO 254 unravel 99"}));
  EXPECT_EQ(Shown, std::vector<int>{3770});
  EXPECT_TRUE(form.UnravelRan);

  // A second run skips what is complete and tries the address not found again.
  form.btnUnravel->click();
  // Two lines from the first run and one more for 99 make three; 12 is not sent again.
  EXPECT_EQ(Sent("unravel").size(), 3u);
  EXPECT_EQ(Shown, (std::vector<int>{3770, 3770}));
  // Out of a run the cancel key closes the form as "&Close" does.
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(NetworkTools, UnravelWithoutAddressesOffersNothingToRun) {
  TfrmUnravel form;
  form.SetNetwork(Network);
  form.FormShow();
  EXPECT_EQ(form.lsvUnits->topLevelItemCount(), 0);
  EXPECT_FALSE(form.btnUnravel->isEnabled());
  EXPECT_FALSE(form.actUnravel->isEnabled());
}

TEST_F(NetworkTools, PingMarksEachUnitAndAddsAddressesThatWereNotScanned) {
  // The fault replaces one reply with a successful one of known content. Its separators are mixed
  // too: 2, 12 and 9 must all be read.
  Server->Fault("error \"200 OK Units=2,12 9\" for \"net pingu\" times 1");
  TfrmPingUnits form;
  form.SetNetwork(Network);
  form.FormActivate();
  // Counted before the ping, so an appended row is found at index scanned.
  const int scanned = form.lsvUnits->topLevelItemCount();
  EXPECT_EQ(Column(form.lsvUnits, 2), std::vector<std::string>(scanned, "Ready to Ping"));
  form.btnPing->click();
  ASSERT_EQ(form.lsvUnits->topLevelItemCount(), scanned + 1);
  for (int i = 0; i < scanned; ++i) {
    QTreeWidgetItem* row = form.lsvUnits->topLevelItem(i);
    const bool present = row->text(1) == "2" || row->text(1) == "12";
    EXPECT_EQ(row->text(2).toStdString(), present ? "Unit Present" : "Not Found")
        << row->text(1).toStdString();
    // Compares two truth values, so it fails both when a missing unit is not red and when a
    // present one is.
    EXPECT_EQ(row->foreground(2).color() == Qt::red, !present);
  }
  QTreeWidgetItem* added = form.lsvUnits->topLevelItem(scanned);
  EXPECT_EQ(added->text(0).toStdString() + " " + added->text(1).toStdString() + " " +
                added->text(2).toStdString(),
            "Unknown 9 Rescan Network");
  EXPECT_EQ(added->foreground(2).color(), QColor(Qt::red));
  EXPECT_EQ(Column(form.lsvUnits, 3), std::vector<std::string>(scanned + 1, ""));
  EXPECT_TRUE(Shown.empty());

  // A second activation keeps the results.
  form.FormActivate();
  // Had the activation rebuilt the list from the scanned units, the row for address 9 would be
  // gone and the count would be back at scanned.
  EXPECT_EQ(form.lsvUnits->topLevelItemCount(), scanned + 1);
}

// An address the gateway answers that no unit can have gets no row: it is told by the read error
// naming UnitAddress, and the other addresses are marked.
TEST_F(NetworkTools, PingRefusesAnAnswerThatIsNoUnitAddressByName) {
  const struct {
    std::string Item, Refusal;
  } cases[] = {{"q5", "UnitAddress read as \"q5\": no number the unit can hold"},
               {"300", "UnitAddress read as \"300\": the unit holds a number from 0 to 255"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Item);
    // The bad item stands between two good ones, so 12 is marked only if reading goes on after the
    // refusal.
    Server->Fault("error \"200 OK Units=2," + c.Item + ",12\" for \"net pingu\" times 1");
    std::vector<std::string> details;
    // Fills Shown itself and also keeps the detail lines, which carry the refusal text. It writes
    // to details by reference, so details is declared first and outlives it.
    TErrorDialogHookScope hook([&](const TErrorDialogRequest& request) {
      Shown.push_back(request.Error->Number);
      details = request.Details;
      return TErrorDialogAnswer{1, false};
    });
    Shown.clear();
    TfrmPingUnits form;
    form.SetNetwork(Network);
    form.FormActivate();
    const int scanned = form.lsvUnits->topLevelItemCount();
    form.btnPing->click();
    EXPECT_EQ(Shown, std::vector<int>{20042});
    EXPECT_EQ(details, std::vector<std::string>{c.Refusal});
    EXPECT_EQ(form.lsvUnits->topLevelItemCount(), scanned);
    for (int i = 0; i < scanned; ++i) {
      QTreeWidgetItem* row = form.lsvUnits->topLevelItem(i);
      const bool present = row->text(1) == "2" || row->text(1) == "12";
      EXPECT_EQ(row->text(2).toStdString(), present ? "Unit Present" : "Not Found")
          << row->text(1).toStdString();
    }
  }
}

TEST_F(NetworkTools, VoltageLinesGiveAddressNameTypeAndVoltage) {
  TZarnUnit* unit = PhysicalUnit(12);
  ASSERT_NE(unit, nullptr);
  unit->SetUnitName("NAME");
  unit->SetUnitType("TYPE");
  unit->SetAddress(5);
  // The voltage is rounded to one decimal, 24.68 to 24.7, and the address is padded to three
  // digits, 5 to 005. A voltage of 0 is written as N/A.
  unit->Voltage = 24.68;
  EXPECT_EQ(UnitVoltageLine(unit), "005,NAME,TYPE,24.7V");
  unit->Voltage = 0;
  EXPECT_EQ(UnitVoltageLine(unit), "005,NAME,TYPE,N/A");
}

TEST_F(NetworkTools, VoltagesFormListsEveryUnitOnceAndPingReadsVoltagesWhenAsked) {
  TfrmVolts volts;
  volts.SetNetwork(Network);
  volts.FormActivate();
  volts.FormActivate();
  // Activated twice, the form must still hold one line per unit: three units give 3 lines, not 6.
  // A trailing line break would also fail, as split keeps empty parts.
  EXPECT_EQ(volts.memVolts->toPlainText().split('\n').size(), Network->PhysicalUnits->GetCount());
  EXPECT_EQ(Sent("NetVoltage").empty(), false);

  TfrmPingUnits ping;
  ping.SetNetwork(Network);
  ping.chkVoltage->setChecked(true);
  ping.btnPing->click();
  for (const std::string& text : Column(ping.lsvUnits, 3)) EXPECT_EQ(text.back(), 'V') << text;
}

class Identify : public NetworkTools {
 protected:
  void SetUp() override {
    NetworkTools::SetUp();
    if (HasFatalFailure()) return;
    {
      // The simulator's state is shared, so it is changed under its mutex; the block ends the lock
      // before the rest of the setup.
      std::lock_guard lock(Server->Sim().State().Mutex);
      sim::LiveUnit* live = Server->Sim().State().Db.FindProject("DEMO")->FindLiveUnit(254, 12);
      // Groups 7 and 9 return as the last part of the expected identify lines.
      sim::FindParam(live->Params, "GroupAddress")->Value = "7 9";
    }
    // As a scan finds it: no groups until the unit is read.
    Network->PhysicalUnits->Clear();
    TZarnUnit* unit = UnitTypeFactory()->CreateUnit("DIM4", "2.1");
    Network->PhysicalUnits->Add(unit);
    unit->SetPhysical(true);
    unit->SetAddress(12);
    unit->SetUnitAddress(12);
    Form.Unit = unit;
  }
  // Hides the browser window of the same name inherited from DemoBrowser; in these tests Form is
  // the identify form.
  TfrmIdentifyUnit Form;
};

TEST_F(Identify, TicksAlternateTheOnAndOffLinesOfTheUnitsGroups) {
  Form.btnStart->click();
  ASSERT_TRUE(Shown.empty());
  EXPECT_TRUE(Form.Identifying);
  EXPECT_TRUE(Form.timID->isActive());
  EXPECT_EQ(Form.SavedApplication, 56);
  // The ticks are called directly instead of waited for: the first sends the on lines, the second
  // the off lines.
  Form.timIDTimer();
  Form.timIDTimer();
  Form.btnStop->click();
  EXPECT_FALSE(Form.Identifying);
  // Leaving out the first letter matches the word with a capital or a small i. In the lines, $FB
  // is hexadecimal for 251.
  auto lines = Sent("dentify");
  auto newGroup = Sent("NEW group");
  EXPECT_EQ(lines,
            (std::vector<std::string>{"identify on 254/$FB/7", "identify on 254/$FB/9",
                                      "identify on 254/$FB/$FF", "identify off 254/$FB/7",
                                      "identify off 254/$FB/9", "identify off 254/$FB/$FF"}));
  EXPECT_EQ(newGroup, std::vector<std::string>{"NEW group 254/$FB/$FF"});
}

// Run as the units list runs it, a question of its own: a click on Start prepares the unit
// and its timer, ticking by itself, blinks it on and off until a click on Close stops it and
// restores the unit.
TEST_F(Identify, RunAsAQuestionItsTimerBlinksTheUnitUntilAClickClosesIt) {
  // The $FF line closes an off phase, so each one counts a finished on and off pair.
  const auto blinks = [this] { return Sent("identify off 254/$FB/$FF").size(); };
  size_t blinksWhenClosed = 0;
  SetModalAnswerer([&](QDialog&) {
    QTest::mouseClick(Form.btnStart, Qt::LeftButton);
    EXPECT_TRUE(Form.pnlIdentifying->isVisible());
    // Ticks arrive only while events are processed, so the loop pumps them until two blinks are
    // seen, for at most 1000 rounds.
    for (int events = 0; events < 1000 && blinks() < 2; ++events)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QTest::mouseClick(Form.btnClose, Qt::LeftButton);
    blinksWhenClosed = blinks();
  });
  ExecModal(Form);
  // The answerer holds references to locals of this test, so it is removed before they go.
  SetModalAnswerer(nullptr);
  ASSERT_TRUE(Shown.empty());
  EXPECT_GE(blinksWhenClosed, 2u);
  EXPECT_FALSE(Form.isVisible());
  EXPECT_FALSE(Form.Identifying);
  EXPECT_FALSE(Form.timID->isActive());
  EXPECT_FALSE(Sent("Application 56").empty());
  // The phases alternate, each with the unit's groups and then the whole identification group.
  const std::vector<std::string> lines = Sent("dentify");
  ASSERT_GE(lines.size(), 6u);
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].rfind((i / 3) % 2 == 0 ? "identify on " : "identify off ", 0), 0u)
        << i << ": " << lines[i];
}

TEST_F(Identify, ADinRailUnitAsksFirstAndSendsNoIdentifyLines) {
  TZarnUnit* relay = UnitTypeFactory()->CreateUnit("REL12", "1.0");
  Network->PhysicalUnits->Add(relay);
  relay->SetPhysical(true);
  relay->SetAddress(30);
  relay->SetUnitAddress(30);
  Form.Unit = relay;
  // With answer 2 the question leaves the form stopped and nothing is sent; with answer 1, further
  // down, the start goes ahead and the unit gets net learn lines instead of identify lines.
  Answer = 2;
  const size_t before = Server->ReceivedLines().size();
  Form.btnStart->click();
  EXPECT_EQ(Shown, std::vector<int>{14321});
  EXPECT_FALSE(Form.Identifying);
  EXPECT_TRUE(Form.btnStop->isChecked());
  EXPECT_EQ(Server->ReceivedLines().size(), before);
  Answer = 1;
  Form.btnStart->click();
  Form.timIDTimer();
  Form.timIDTimer();
  Form.btnStop->click();
  EXPECT_TRUE(Sent("dentify").empty());
  EXPECT_TRUE(Sent("NEW group").empty());
  EXPECT_FALSE(Sent("net learn").empty());
}

TEST_F(Identify, AFailedPreparationRestoresNothingItDidNotMove) {
  Form.Unit->SetAddress(40);  // no unit answers there
  Form.Unit->SetUnitAddress(40);
  Form.btnStart->click();
  EXPECT_EQ(Shown, std::vector<int>{22123});
  EXPECT_TRUE(Form.Identifying);
  // The value -1 means no application was saved. The form still counts as identifying, so Stop has
  // to work without anything to restore.
  EXPECT_EQ(Form.SavedApplication, -1);
  const size_t before = Server->ReceivedLines().size();
  Form.btnStop->click();
  EXPECT_FALSE(Form.Identifying);
  std::vector<std::string> sent = Server->ReceivedLines();
  // Keeps only what Stop itself sent; lines from the failed preparation are not judged here.
  sent.erase(sent.begin(), sent.begin() + static_cast<long>(before));
  for (const std::string& line : sent)
    EXPECT_EQ(line.find("Application"), std::string::npos) << line;
}

TEST_F(Identify, TheCancelKeyRestoresTheApplicationTheFirstStartRead) {
  Form.show();
  Form.btnStart->click();
  // Up, then down again while the unit is still in the identification application.
  Form.btnStart->click();
  // This start meets the unit already in application 251. Saving again here would replace 56 with
  // 251, and Escape would then write back the wrong application.
  Form.btnStart->click();
  ASSERT_TRUE(Shown.empty());
  EXPECT_EQ(Form.SavedApplication, 56);
  QTest::keyClick(&Form, Qt::Key_Escape);
  EXPECT_FALSE(Form.Identifying);
  EXPECT_FALSE(Form.isVisible());
  EXPECT_FALSE(Sent("Application 56").empty());
  EXPECT_TRUE(Sent("Application 251").empty());
}

TEST_F(Identify, StopBeforeStartSendsNothingAndClosingRestoresTheUnit) {
  const size_t before = Server->ReceivedLines().size();
  Form.btnStop->click();
  EXPECT_EQ(Server->ReceivedLines().size(), before);
  Form.btnStart->click();
  // Closing without a click on Stop must end the identifying and write application 56 back as
  // well.
  Form.close();
  EXPECT_FALSE(Form.Identifying);
  EXPECT_FALSE(Sent("Application 56").empty());
}

}  // namespace
