// The tag data source and its combo boxes against the simulator: the selection and its
// events, the boxes refilled below a choice, display modes, the popup menu and the info grid.
#include <QAction>
#include <QMenu>
#include <QWidget>

#include "TagTestSupport.h"
#include "tagfacade/TKelTagDataSource.h"
#include "tagfacade/gui/TKelTagComboBox.h"

using namespace ttest;

namespace {

// Gives each test a fresh data source on a connected simulator, with handlers that write each
// raised event's name into Events, so a test can compare the exact order.
class DataSourceTest : public TagApiTest {
 protected:
  // The base set-up runs first, so the connection is up before the data source is made.
  void SetUp() override {
    TagApiTest::SetUp();
    Source = MakeOwned<TKelTagDataSource>();
    // Each handler captures its event's address by value; EventName later compares that address
    // with the members of Source to find the name.
    for (TNotifyEvent* event :
         {&Source->OnChange, &Source->OnProjectChange, &Source->OnNetworkChange,
          &Source->OnApplicationChange, &Source->OnGroupAddressChange})
      *event = [this, event](TObject*) { Events.push_back(EventName(event)); };
  }
  // The source goes before the base class disconnects and stops the server. One test has already
  // reset it by then, which leaves nothing to release here.
  void TearDown() override {
    Source.reset();
    TagApiTest::TearDown();
  }
  std::string EventName(TNotifyEvent* event) {
    if (event == &Source->OnProjectChange) return "project";
    if (event == &Source->OnNetworkChange) return "network";
    if (event == &Source->OnApplicationChange) return "application";
    if (event == &Source->OnGroupAddressChange) return "group";
    return "change";
  }
  static std::vector<std::string> Shown(QComboBox* box) {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    return items;
  }
  TOwned<TKelTagDataSource> Source;
  std::vector<std::string> Events;
};

TEST_F(DataSourceTest, ANewProjectEmptiesTheSelectionsBelowIt) {
  Source->SelectProject("00 : HOME");
  Source->SelectNetwork("FE : Main");
  // The name expected for 38 (decimal 56) is the one the fixture gives under Upstairs; under the
  // selected network Main it is called Lighting.
  Source->SelectApplication("38 : Lights Up");
  Source->SelectGroupAddress("01 : Kitchen");
  EXPECT_EQ(Source->GetNetworkCount(), 2);
  EXPECT_EQ(Source->GetGroupCount(), 4);
  EXPECT_EQ(Source->GetLocalNetworkName(), "Main");
  // Groups 00, 01, 03 and FF are taken, so the lowest free address is 02, returned padded to 32
  // characters.
  EXPECT_EQ(Source->GetNextGroupAddress(), Padded("02"));
  EXPECT_TRUE(Source->GroupAddressNameExists());
  EXPECT_EQ(Source->GetGroupList(),
            (TTagStrings{"00 : Hall", "01 : Kitchen", "03 : Porch", "FF : <Unused>"}));
  Events.clear();
  // Choosing the value that is already selected raises no event at all.
  Source->SelectNetwork("FE : Main");
  EXPECT_TRUE(Events.empty());

  Source->SelectProject("01 : BRIDGED");
  // The emptied levels report before the project itself, and each specific event is followed by
  // the general one. No group event comes, as the group selection stays until ClearBelow is
  // called.
  EXPECT_EQ(Events, (std::vector<std::string>{"network", "change", "application", "change",
                                              "project", "change"}));
  EXPECT_EQ(Source->GetSelectedNetwork(), "");
  EXPECT_EQ(Source->GetSelectedApplication(), "");
  EXPECT_EQ(Source->GetSelectedGroupAddress(), "01 : Kitchen");
  EXPECT_TRUE(Source->GetGroupList().empty());
  EXPECT_TRUE(Source->GetLevelList().empty());

  Source->ClearBelow(TTDProject);
  EXPECT_EQ(Source->GetSelectedGroupAddress(), "");
  // The fixture holds no units, so the text is stored as given and not looked up in the project.
  Source->SetByTagType(TTDUnitAddress, "0C : Dimmer");
  EXPECT_EQ(Source->GetSelectedUnitAddress(), "0C : Dimmer");

  // A new data source sets the separator back to a colon.
  Source->SetSeperator("-");
  EXPECT_EQ(GetTagSeparator(), "-");
  auto other = MakeOwned<TKelTagDataSource>();
  // The separator is shared, so Source reads the colon although only the other data source was
  // made.
  EXPECT_EQ(Source->GetSeperator(), ":");
}

TEST_F(DataSourceTest, InfoLinesGoDownToTheLastClickedLevel) {
  Source->SelectProject("00 : HOME");
  TTagStrings lines = Source->BuildInfo();
  // Each line holds three quoted fields: kind, label and value. The application count is 2
  // although the fixture has three entries in HOME, because address 56 appears in both networks.
  EXPECT_EQ(lines,
            (TTagStrings{"\"P\",\"Project Name And Index\",\"00 : HOME\"",
                         "\"P\",\"Project Name\",\"HOME\"", "\"P\",\"Network Count\",\"2\"",
                         "\"P\",\"Application Count\",\"2\"", "\"P\",\"Local Network \",\"Main\"",
                         "\"P\",\"Local Network Address\",\"" + Padded("FE") + "\""}));
  Source->Verbose = true;
  // Verbose adds one project line to the six above; the row numbers below count on it.
  EXPECT_EQ(Source->BuildInfo().size(), 7u);

  QWidget form;
  TKelTagInfoGrid grid(&form);
  Source->InfoGrid = &grid;
  TKelTagComboBox networks(&form);
  networks.SetTagType(TTDNetwork);
  networks.SetTagDataSource(Source.get());
  // Item 1 is FE, after FD. Choosing through the box also sets the last clicked type, which takes
  // the grid down to the network lines.
  networks.ChooseItem(1);
  EXPECT_EQ(Source->GetLastClickedType(), TTDNetwork);
  EXPECT_EQ(Source->GetSelectedNetwork(), "FE : Main");
  // P (7 lines), an empty line, N (5 lines), under the header row.
  ASSERT_EQ(grid.GetRowCount(), 1 + 7 + 1 + 5);
  // GetCell takes the column first, then the row. Row 0 is the header, 1 to 7 the project, 8 the
  // empty line and 9 to 13 the network, so row 10 is the second network line.
  EXPECT_EQ(grid.GetCell(0, 0), "Description");
  EXPECT_EQ(grid.GetCell(1, 0), "Value");
  EXPECT_EQ(grid.GetCell(0, 1), "Project Name And Index");
  EXPECT_EQ(grid.GetCell(1, 1), "00 : HOME");
  EXPECT_EQ(grid.GetCell(0, 8), "");
  EXPECT_EQ(grid.GetCell(0, 10), "Network Name");
  EXPECT_EQ(grid.GetCell(1, 10), "Main");
  // The grid is a local that dies with this test while Source lives until TearDown, so the pointer
  // is cleared first.
  Source->InfoGrid = nullptr;
}

TEST_F(DataSourceTest, BoxesFollowTheSelectionAndRefillBelowAChoice) {
  QWidget form;
  // The boxes are declared after the form, so they are destroyed before it and Qt does not delete
  // them as children. They run from the deepest type up, so the order checked below cannot come
  // from the order of joining.
  TKelTagComboBox levels(&form), groups(&form), applications(&form), networks(&form),
      projects(&form);
  std::pair<TKelTagComboBox*, TTagDataType> boxes[] = {{&levels, TTDLevel},
                                                       {&groups, TTDGroupAddress},
                                                       {&applications, TTDApplication},
                                                       {&networks, TTDNetwork},
                                                       {&projects, TTDProject}};
  for (auto& [box, type] : boxes) {
    box->SetTagType(type);
    box->SetTagDataSource(Source.get());
  }
  // Registered in order of type.
  ASSERT_EQ(Source->GetCombos().size(), 5u);
  EXPECT_EQ(Source->GetCombos().front(), &projects);
  EXPECT_EQ(Source->GetCombos().back(), &levels);

  // The project box chose its first item when it was given the data source.
  EXPECT_EQ(Source->GetSelectedProject(), "00 : HOME");
  EXPECT_EQ(Shown(&projects),
            (std::vector<std::string>{"00 : HOME", "01 : BRIDGED", "02 : TWELVE_CHARS"}));
  EXPECT_EQ(Shown(&networks), (std::vector<std::string>{"FD : Upstairs", "FE : Main"}));
  EXPECT_TRUE(Shown(&groups).empty());
  EXPECT_EQ(levels.count(), 0);  // no application selected

  networks.ChooseItem(1);
  applications.ChooseItem(0);
  EXPECT_EQ(Source->GetSelectedApplication(), "38 : Lights Up");
  EXPECT_EQ(Shown(&groups),
            (std::vector<std::string>{"00 : Hall", "01 : Kitchen", "03 : Porch", "FF : <Unused>"}));
  groups.ChooseItem(1);
  EXPECT_EQ(groups.GetValue(), "01 : Kitchen");
  // The fixture has two levels named Dim, at 3 and 200; both rows are expected with C8, which is
  // 200.
  EXPECT_EQ(Shown(&levels), (std::vector<std::string>{"C8 : Dim", "C8 : Dim"}));

  // Display modes change what is shown, not the tag texts.
  Source->SetDataDisplay(TDDTag);
  // Only the part up to the colon is dropped, so the space after it stays in front of the name.
  EXPECT_EQ(Shown(&networks), (std::vector<std::string>{" Upstairs", " Main"}));
  EXPECT_EQ(networks.GetValue(), "FE : Main");
  Source->SetDataDisplay(TDDIntAndTag);
  // Addresses turn decimal with three digits: hex 38 becomes 056 and 88 becomes 136.
  EXPECT_EQ(Shown(&applications), (std::vector<std::string>{"056 : Lights Up", "136 : Heating"}));
  Source->SetSortField(TSFDescription);
  EXPECT_FALSE(Source->GetReRead());
  // Heating sorts before Lights Up by name, so the rows swap against their address order.
  EXPECT_EQ(Shown(&applications), (std::vector<std::string>{"136 : Heating", "056 : Lights Up"}));
  // Hex display and address order are put back because the texts expected below, such as 01 :
  // Link, depend on them.
  Source->SetDataDisplay(TDDHexAndTag);
  Source->SetSortField(TSFAddress);

  // Another project empties the boxes below it.
  int changes = 0;
  projects.OnChange = [&](TKelTagComboBox*) { ++changes; };
  projects.ChooseItem(1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Source->GetSelectedProject(), "01 : BRIDGED");
  EXPECT_EQ(Source->GetSelectedNetwork(), "");
  EXPECT_EQ(Shown(&networks), (std::vector<std::string>{"01 : Link"}));
  // The refilled network box has an item but chooses none, unlike the project box at the start.
  EXPECT_EQ(networks.currentIndex(), -1);
  EXPECT_EQ(networks.GetValue(), "");
  EXPECT_TRUE(Shown(&groups).empty());

  // The popup menu of a box names its type; Add needs the selection above it.
  QList<QAction*> actions = networks.GetPopupMenu()->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[0]->text(), "Edit Network");
  EXPECT_EQ(actions[1]->text(), "Add Network");
  EXPECT_EQ(actions[2]->text(), "Delete Network");
  // The menu's states are checked after this refresh. With a project but no network selected, a
  // network can be added but not edited, and an application cannot be added.
  networks.UpdatePopupMenu();
  EXPECT_FALSE(actions[0]->isEnabled());
  EXPECT_TRUE(actions[1]->isEnabled());
  applications.UpdatePopupMenu();
  EXPECT_FALSE(applications.GetPopupMenu()->actions()[1]->isEnabled());

  // A box without its data source stands still.
  Source.reset();
  EXPECT_EQ(projects.GetTagDataSource(), nullptr);
  projects.ChooseItem(0);
  // The box still raises its own OnChange without a data source, so the count goes from 1 to 2.
  EXPECT_EQ(changes, 2);
}

}  // namespace
