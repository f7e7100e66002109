// The browser's rows of database units read what they show of a unit (its applications and
// groups) from the gateway, and so does the transfer form's check of the bus supply. Work that
// draws such rows (a listing, a scan's end, a readdress, an add to the database) meets what the
// read meets: the gateway refusing it, its word that it has no such value (for a unit another
// program deleted, or one with no unit on the bus, too), the link lost. A read that could not
// be made is never a value, a row's read never decides the outcome of the work that drew it,
// and the installer is told of it as the gateway's doing, never in a report of a fault.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "AppNodeFixtures.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/gui/Kel_TddPhysicalUnitsDisplay.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/gui/TNodeManager.h"
#include "installation/gui/TfrmGetNewAddress.h"
#include "installation/gui/TfrmUnitsTransfer.h"
#include "installation/gui/TnmGroup.h"
#include "installation/gui/TnmUnits.h"
#include "installation/gui/TnmZarnUnit.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_UnhandledExceptionManager.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/ReportingApplication.h"
#include "qaldo/commands/TqdcDB.h"
#include "sim/Database.h"

namespace {

enum class TMeets { Refused, NoSuchParameter, LinkLost, UnitGone, NotOnBus };

class RowReads;

struct TWork {
  const char* Id;
  // Makes the work's unit one whose applications and groups are still to be read.
  std::function<void(RowReads&)> Prepare;
  std::function<void(RowReads&)> Run;
  // What the work did as it does when the read goes through.
  std::function<bool(RowReads&)> Stood;
  // The unit whose read is met; none where the read is of a value the work decides by.
  std::function<TZarnUnit*(RowReads&)> Target;
  // The read's value decides the work (the supply check): one not made stops it.
  bool ReadDecides = false;
  // The work reads the dimmer and writes nothing to it: it may meet it deleted by another, or
  // with no unit on the bus.
  bool GoneMayBeMet = false;
};

class RowReads : public AppNodeTest,
                 public ::testing::WithParamInterface<std::tuple<size_t, TMeets>> {
 public:
  static const std::vector<TWork>& Works();

  // The database's dimmer at 12, wherever the work moves it.
  TZarnUnit* Dimmer() { return DimmerUnit; }
  TnmUnits* UnitsNode() { return Units; }
  // Every database unit read as the units node shows them; the dimmer is then read no more.
  void ShowUnits() {
    Select(Units->TreeNode);
    DimmerUnit = Ground()->Units->FindByAddress(12);
    ASSERT_NE(DimmerUnit, nullptr);
  }
  void ForgetDimmerRead() {
    Dimmer()->ApplicationsRead = false;
    Dimmer()->GroupsRead = false;
  }
  bool ListedUnit(TZarnUnit* unit) {
    for (int i = 0; i < Form->lsvMain->topLevelItemCount(); ++i) {
      TNodeManager* row = NodeManagerOf(Form->lsvMain->topLevelItem(i));
      auto* dependency = dynamic_cast<TnmGroupDependency*>(row);
      if ((dependency ? dependency->Unit : row->Object) == unit) return true;
    }
    return false;
  }
  bool Received(const std::string& text, size_t from) { return SimLines(text, from) > 0; }
  // Boxes are answered as they come, the gateway's own noted; then the work's answer.
  void AnswerBoxes(std::function<void(QDialog&)> then = {}) {
    SetModalAnswerer([this, then](QDialog& dialog) {
      if (auto* box = dynamic_cast<QMessageBox*>(&dialog)) GatewayBoxes.push_back(box->text().toStdString());
      if (then) then(dialog);
    });
  }

  TnmUnits* Units = nullptr;
  TZarnUnit* DimmerUnit = nullptr;
  std::unique_ptr<TfrmUnitsTransfer> Transfer;
  size_t Mark = 0;
  std::vector<std::string> GatewayBoxes;

 protected:
  void SetUp() override {
    AppNodeTest::SetUp();
    if (HasFatalFailure()) return;
    Units = UnitsNodeOfNetwork();
    ASSERT_NE(Units, nullptr);
    // As the browser watches its gateway; every failure that reaches the installer is noted
    // with the state of the work then.
    if (!ErrorManager()->FindError(100000, false))
      ErrorManager()->RegisterError(100000, 100000, "%1", dtError);
    Watch = std::make_unique<TGatewayWatch>(Ws->Communicator);
    SetGatewayWatch(Watch.get());
    ErrorManager()->OnFailure = [this](const std::exception& failure) {
      Passed.push_back({failure.what(), Work().Stood(*this)});
      return Watch->ReportFailure(failure);
    };
    ReportsBefore = SetReportDialogHook(
        [this](const TReportDialogRequest& report) { Reports.push_back(report.Message); });
    AnswerBoxes();
  }
  void TearDown() override {
    Transfer.reset();
    SetReportDialogHook(std::move(ReportsBefore));
    if (ErrorManager()) ErrorManager()->OnFailure = nullptr;
    SetGatewayWatch(nullptr);
    AppNodeTest::TearDown();
    Watch.reset();
  }
  const TWork& Work() { return Works()[std::get<0>(GetParam())]; }
  void Meet(TMeets meets) {
    switch (meets) {
      case TMeets::Refused:
        Server->Fault("error \"408 Operation failed: Read failed\" for \"pp quickget\"");
        break;
      case TMeets::NoSuchParameter:
        Server->Fault("error \"460 No such parameter\" for \"pp quickget\"");
        break;
      case TMeets::LinkLost:
        Server->Fault("disconnect for \"pp quickget\" times 1");
        break;
      case TMeets::UnitGone: {
        // Another program deletes the unit; this one still holds it.
        TOwned<TqdcDBDelete> gone(New<TqdcDBDelete>(Ws->Communicator));
        gone->Path = "!" + Dimmer()->GetOID();
        gone->Execute();
        break;
      }
      case TMeets::NotOnBus: {
        std::lock_guard lock(Server->Sim().State().Mutex);
        auto& live = Server->Sim().State().Db.FindProject("DEMO")->LiveNet(254).Units;
        const long address = Dimmer()->GetAddress();
        std::erase_if(live, [address](const auto& unit) { return unit.Address == address; });
        break;
      }
    }
  }
  struct TPassed {
    std::string What;
    bool WorkStood;  // when it reached the installer
  };
  std::vector<TPassed> Passed;
  std::unique_ptr<TGatewayWatch> Watch;
  TReportDialogHook ReportsBefore;
  // The crash reports the program's hook brought up.
  std::vector<std::string> Reports;
};

const std::vector<TWork>& RowReads::Works() {
  static const std::vector<TWork> works = {
      {"UnitsListing",
       [](RowReads& t) {
         t.ShowUnits();
         t.ForgetDimmerRead();
         t.Select(t.Path({"Applications"}));
       },
       [](RowReads& t) { t.Select(t.Units->TreeNode); },
       [](RowReads& t) {
         for (int i = 0; i < t.Ground()->Units->GetCount(); ++i)
           if (!t.ListedUnit(t.Ground()->Units->UnitAt(i))) return false;
         return true;
       },
       [](RowReads& t) { return t.Dimmer(); }, false, true},
      {"GroupListing",
       [](RowReads& t) {
         t.ShowUnits();
         t.ForgetDimmerRead();
       },
       [](RowReads& t) {
         t.Select(t.Child(t.Path({"Applications", "Lighting", "Groups"}), "Kitchen"));
       },
       [](RowReads& t) { return t.ListedUnit(t.Ground()->Units->FindByAddress(14)); },
       [](RowReads& t) { return t.Dimmer(); }, false, true},
      {"ScanEnd",
       [](RowReads& t) {
         t.ShowUnits();
         t.ForgetDimmerRead();
       },
       [](RowReads& t) { t.UnitsNode()->Display()->ScanNetwork(); },
       [](RowReads& t) {
         return std::count(t.Shown.begin(), t.Shown.end(), 52123) == 0 &&
                t.Received("Partname", t.Mark) && t.Ground()->PhysicalUnits->GetCount() > 0;
       },
       [](RowReads& t) { return t.Dimmer(); }, false, true},
      {"Readdress",
       [](RowReads& t) {
         t.ShowUnits();
         t.ForgetDimmerRead();
         t.AnswerBoxes([](QDialog& dialog) {
           if (auto* form = dynamic_cast<TfrmGetNewAddress*>(&dialog)) {
             form->cmbAddress->setCurrentIndex(form->cmbAddress->findText("40"));
             form->btnOK->click();
           }
         });
       },
       [](RowReads& t) {
         for (int i = 0; i < t.Form->lsvMain->topLevelItemCount(); ++i)
           if (auto* row =
                   dynamic_cast<TnmZarnUnit*>(NodeManagerOf(t.Form->lsvMain->topLevelItem(i)));
               row && row->Object == t.Dimmer())
             row->Readdress();
       },
       [](RowReads& t) {
         return std::count(t.Shown.begin(), t.Shown.end(), 3059) == 0 &&
                t.Dimmer()->GetAddress() == 40;
       },
       [](RowReads& t) { return t.Dimmer(); }},
      {"AddUnitToDB",
       [](RowReads& t) {
         t.ShowUnits();
         t.Answer = 2;  // the programming stays on the bus
         QTreeWidget* list = t.UnitsNode()->Display()->Display()->lsvUnits;
         for (int i = 0; i < list->topLevelItemCount(); ++i)
           list->topLevelItem(i)->setSelected(list->topLevelItem(i)->text(2).startsWith("021"));
       },
       [](RowReads& t) { t.UnitsNode()->Display()->Commands.AddUnitsToDatabase(); },
       [](RowReads& t) {
         return std::count(t.Shown.begin(), t.Shown.end(), 3052) == 1 &&
                t.Ground()->Units->FindByAddress(21) != nullptr;
       },
       [](RowReads& t) { return t.Ground()->Units->FindByAddress(21); }},
      {"SupplyCheck",
       [](RowReads& t) {
         t.ShowUnits();
         t.Answer = 2;  // no transfer without a supply
         t.Transfer = std::make_unique<TfrmUnitsTransfer>();
         t.Transfer->SetNetwork(t.Ground());
         t.Transfer->SetDirection(0);
         t.Transfer->FillList();
       },
       [](RowReads& t) { t.Transfer->actTransfer->trigger(); },
       [](RowReads& t) { return std::count(t.Shown.begin(), t.Shown.end(), 5032) == 1; },
       [](RowReads&) -> TZarnUnit* { return nullptr; }, true},
  };
  return works;
}

TEST_P(RowReads, AReadNotMadeIsNoValueAndDecidesNoWorkItDrawsIn) {
  const TWork& work = Work();
  const TMeets meets = std::get<1>(GetParam());
  work.Prepare(*this);
  ASSERT_FALSE(HasFatalFailure());
  Shown.clear();
  Mark = SimMark();
  Meet(meets);
  // As the installer's command runs it: what the work itself fails with reaches the installer
  // as every slot's failure does.
  RunReporting([&] { work.Run(*this); });
  UntilPutOffCallsAreDue();
  // Nothing the read meets is a fault of the program.
  EXPECT_TRUE(Reports.empty()) << Reports.front();
  const bool noValue = meets == TMeets::NoSuchParameter || meets == TMeets::UnitGone ||
                       meets == TMeets::NotOnBus;
  if (TZarnUnit* unit = work.Target(*this)) {
    // The gateway's word that there is no value is the defaults; nothing else is.
    EXPECT_EQ(unit->ApplicationsRead, noValue);
    EXPECT_EQ(unit->GroupsRead, noValue);
  }
  if (noValue) {
    EXPECT_TRUE(work.Stood(*this));
    EXPECT_TRUE(Passed.empty()) << Passed.front().What;
    EXPECT_TRUE(GatewayBoxes.empty()) << GatewayBoxes.front();
    return;
  }
  // A lost link is told exactly once: by the watch, or by a box of the work that tells what
  // stood and the loss that cut it (the work's own steps after it meet the loss too); a refusal
  // is told in the gateway's words.
  if (meets == TMeets::LinkLost) {
    EXPECT_TRUE(Watch->IsLost());
    const auto lossBoxes =
        std::count(GatewayBoxes.begin(), GatewayBoxes.end(), GatewayLostText("localhost"));
    const auto workBoxes = std::count_if(Shown.begin(), Shown.end(), [](int number) {
      return number == SavedThenFailedMessage || number == ChangeTakenBackMessage;
    });
    EXPECT_EQ(lossBoxes + workBoxes, 1)
        << ::testing::PrintToString(GatewayBoxes) << " " << ::testing::PrintToString(ShownTexts);
    EXPECT_EQ(
        std::count(GatewayBoxes.begin(), GatewayBoxes.end(), GatewayStillLostText("localhost")), 0);
    EXPECT_EQ(std::count(Shown.begin(), Shown.end(), 100000), 0);
    return;
  }
  ASSERT_EQ(Passed.size(), 1u);
  EXPECT_TRUE(GatewayBoxes.empty()) << GatewayBoxes.front();
  ASSERT_EQ(std::count(Shown.begin(), Shown.end(), 100000), 1);
  const std::string& told = ShownTexts[std::find(Shown.begin(), Shown.end(), 100000) - Shown.begin()];
  EXPECT_NE(told.find("Read failed"), std::string::npos) << told;
  if (work.ReadDecides) {
    EXPECT_FALSE(work.Stood(*this));
    return;
  }
  EXPECT_TRUE(work.Stood(*this));
  // Told once the work had done what it does.
  EXPECT_TRUE(Passed.front().WorkStood);
}

// Every work with every thing its read may meet; a unit another program deleted, or none on
// the bus, only where the work reads that unit and writes nothing to it.
std::vector<std::tuple<size_t, TMeets>> RowReadCases() {
  std::vector<std::tuple<size_t, TMeets>> cases;
  for (size_t work = 0; work < RowReads::Works().size(); ++work)
    for (TMeets meets : {TMeets::Refused, TMeets::NoSuchParameter, TMeets::LinkLost,
                         TMeets::UnitGone, TMeets::NotOnBus})
      if ((meets != TMeets::UnitGone && meets != TMeets::NotOnBus) ||
          RowReads::Works()[work].GoneMayBeMet)
        cases.emplace_back(work, meets);
  return cases;
}

std::string RowReadCaseName(const ::testing::TestParamInfo<std::tuple<size_t, TMeets>>& info) {
  static const char* const meets[] = {"Refused", "NoSuchParameter", "LinkLost", "UnitGone",
                                      "NotOnBus"};
  return std::string(RowReads::Works()[std::get<0>(info.param)].Id) + "_" +
         meets[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Works, RowReads, ::testing::ValuesIn(RowReadCases()), RowReadCaseName);

}  // namespace
