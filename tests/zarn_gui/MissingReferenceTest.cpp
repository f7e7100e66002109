// A unit that names an application or group the project lacks (another program deleted it, or
// the unit was programmed elsewhere): the Units node shows it, and what the project lacks as
// missing, writing nothing to the gateway; what the units name stays as the gateway holds it.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "UnitDialogSupport.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "installation/gui/Kel_TddZarnUnit.h"
#include "installation/gui/Kel_TfTobrinBaseGUI.h"
#include "installation/gui/Kel_TddPhysicalUnitsDisplay.h"
#include "installation/gui/TBrowserContext.h"
#include "installation/gui/TNodeManager.h"
#include "sim/Database.h"
#include "support/GatewayWrites.h"

using namespace udtest;

namespace {

struct TMissing {
  const char* Name;
  // The demonstration project's text and what takes its place.
  const char* Text;
  const char* Instead;
  // The dimmer's (12) application and groups as the gateway holds them.
  const char* Application;
  const char* Groups;
  // What the dimmer's panel row shows of what is missing.
  const char* Shown;
};

const TMissing MissingRows[] = {
    {"a group another program deleted", R"(<Group Address="4" TagName="Porch Light"/>)", "",
     "56 255", "1 2 3 4", "4 (missing)"},
    {"an application the project never had",
     R"(<param name="Application" value="56 255"/>
        <param name="GroupAddress" value="1 2 3 4"/>)",
     R"(<param name="Application" value="57 255"/>
        <param name="GroupAddress" value="1 2 3 4"/>)",
     "57 255", "1 2 3 4", "1 (missing)"},
};

class MissingReference : public UnitDialogTest {
 protected:
  std::string FixtureText() override {
    std::string text = UnitDialogTest::FixtureText();
    const size_t at = text.find(Row->Text);
    EXPECT_NE(at, std::string::npos) << Row->Name;
    if (at != std::string::npos) text.replace(at, std::string(Row->Text).size(), Row->Instead);
    return text;
  }
  std::vector<std::string> Writes(uint64_t& mark) {
    return qtest::GatewayWrites(Server->ReceivedLines(mark));
  }
  // The dimmer as the gateway holds it: its database copy, then the unit on the bus.
  std::vector<std::string> Held(const char* name) {
    std::lock_guard lock(Server->Sim().State().Mutex);
    sim::Database& db = Server->Sim().State().Db;
    sim::Project* project = db.FindProject("DEMO");
    std::vector<std::string> values;
    for (const auto& child : project->FindNetwork(254)->Children)
      if (child->Kind == "Unit" && child->Address() == 12)
        if (const sim::Param* param = sim::FindParam(child->Params, name))
          values.push_back(param->Value);
    if (sim::LiveUnit* live = project->FindLiveUnit(254, 12))
      if (const sim::Param* param = sim::FindParam(live->Params, name))
        values.push_back(param->Value);
    return values;
  }
  // The gateway's applications of the network and their groups, "56/4".
  std::vector<std::string> Objects() {
    std::lock_guard lock(Server->Sim().State().Mutex);
    std::vector<std::string> objects;
    for (const auto& application :
         Server->Sim().State().Db.FindProject("DEMO")->FindNetwork(254)->Children) {
      if (application->Kind != "Application") continue;
      objects.push_back(std::to_string(application->Address().value_or(-1)));
      for (const auto& group : application->Children)
        objects.push_back(objects.back() + "/" + std::to_string(group->Address().value_or(-1)));
    }
    return objects;
  }
  // Every cell of the list's rows.
  static std::vector<std::string> Cells(QTreeWidget* list) {
    std::vector<std::string> cells;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
      for (int column = 0; column < list->columnCount(); ++column)
        cells.push_back(list->topLevelItem(row)->text(column).toStdString());
    return cells;
  }
  const TMissing* Row = &MissingRows[0];
};

TEST_F(MissingReference, IsShownMissingAndMadeNowhere) {
  bool first = true;
  for (const TMissing& row : MissingRows) {
    SCOPED_TRACE(row.Name);
    Row = &row;
    StartRow(first);
    ASSERT_FALSE(HasFatalFailure());
    uint64_t mark = 0;
    auto noWrite = [&](const std::string& road) {
      EXPECT_EQ(Writes(mark), std::vector<std::string>()) << road;
      EXPECT_TRUE(Shown.empty()) << road << ": " << ::testing::PrintToString(ShownTexts);
      Shown.clear();
      ShownTexts.clear();
    };

    // The Units node: the database's units and the bus's, shown with what is missing.
    // The network's expansion makes its standard applications, as the installer's own action.
    QTreeWidgetItem* units = Path({"Units"});
    ASSERT_NE(units, nullptr);
    const std::vector<std::string> objects = Objects();
    Server->ReceivedLines(mark);
    NodeManagerOf(units)->RunHandler([&] { BrowserShowNode(Form->Browser(), units); });
    UntilPutOffCallsAreDue();
    noWrite("the Units node shown");
    EXPECT_EQ(RowCount(), 4);
    auto* bus = Form->findChild<TfrmPhysicalUnitsDisplay*>();
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->lsvUnits->topLevelItemCount(), 6);
    const std::vector<std::string> cells = Cells(bus->lsvUnits);
    EXPECT_NE(std::find(cells.begin(), cells.end(), row.Shown), cells.end())
        << ::testing::PrintToString(cells);

    // The dimmer's dialog opened and cancelled: its reads (the read after Cancel is a look as
    // well) hold what is missing by its number too, whichever of the unit's rules names it.
    TddZarnUnit* dialog = Open(Unit(12));
    ASSERT_NE(dialog, nullptr);
    dialog->BaseForm()->btnCancel->click();
    UntilPutOffCallsAreDue();
    noWrite("the dimmer's dialog opened and cancelled");

    // The project saved: what the units name is as it was, and nothing was made.
    Project->SaveWith({"ProjectSave"});
    EXPECT_EQ(Held("Application"), std::vector<std::string>(2, row.Application));
    EXPECT_EQ(Held("GroupAddress"), std::vector<std::string>(2, row.Groups));
    EXPECT_EQ(Objects(), objects);
    SetModalAnswerer(nullptr);
  }
}

}  // namespace
