// Network, value and status commands.
#include <pugixml.hpp>

#include "SimTestSupport.h"

namespace simtest {
namespace {

// Checks the answers to network, unit, value and status commands against a network that has three
// units on the bus and two in the database. RunTable sends its rows in order, and later rows rely
// on the state that earlier ones leave. Two tests first put units or values straight into the live
// model under the server's mutex, and release it before they send a command. An object can be
// named by OID, as in !20, or by path, as in //HOME/254.
class NetworkValueTest : public SimTest {};

TEST_F(NetworkValueTest, NetworkCommandsAnswerAsTheClientsRulesExpect) {
  // The order of the rows matters. The plain net list fails until a project is in use, and a sync
  // fails between the close and the open. The first net syncnew reports unit 21, which from then
  // on counts as known: asking for 21 is refused, and the open search finds nothing more. With an
  // address given, 12 is known already and 30 has no unit, and the two cases get different texts.
  RunTable({
      {"net list", {"440 No project to perform this operation on"}},
      {"net list_all", {"135 project=HOME network=254 interfaceState=running"}},
      {"project use HOME", {"200 OK"}},
      {"net list", {"131 network=254 name=Main interfaceState=running"}},
      {"net close !20", {"200 OK"}},
      {"net list", {"131 network=254 name=Main interfaceState=closed"}},
      {"NET SYNC !20 fast 2", {"408 Operation failed: Network not open"}},
      {"net open 99", {"408 Operation failed: Open failed: Network not found"}},
      {"net open 254", {"200 OK"}},
      // The unit without a database copy is new to the network model once.
      {"net syncnew !20", {"303 New Unit Found address=21 type=KEY6 version=1.4 serial=77.1"}},
      {"net syncnew !20 21", {"408 Operation failed: Unit already in model"}},
      {"NET SYNC !20 fast 2",
       {"120-Unit count: 3", "120-Synchronizing unit 1 of 3",
        "120-Unit found: address=12 type=DIM4 version=2.1 serial=1234.567",
        "120-Synchronizing unit 2 of 3",
        "120-Unit found: address=13 type=REL8 version=1.0 serial={none}",
        "120-Synchronizing unit 3 of 3",
        "120-Unit found: address=21 type=KEY6 version=1.4 serial=77.1", "120-Network sync finished",
        "200 OK"}},
      {"net syncnew !20", {"408 Operation failed: No new units found"}},
      {"net syncnew !20 12", {"408 Operation failed: Unit already in model"}},
      {"net syncnew !20 30", {"408 Operation failed: Unit at given address not found"}},
      {"net pingu !20", {"200 OK Units=12 13 21"}},
      {"net learn !20 12 128 1", {"200 OK"}},
      {"net check_unravel !20 2 1",
       {"120-Checking unit addresses", "120-Completed MMI 1 of 2.", "120-Completed MMI 2 of 2.",
        "200 OK"}},
      {"DO !20 unravel 13", {"120-Unravelling address 13", "202 Done"}},
      {"identify on 254/$FB/7", {"200 OK"}},
      {"NEW group 254/$FB/$FF", {"200 OK"}},
      {"DO !20 unravel 99", {"408 Operation failed: no unit located at address 99"}},
      {"net SET_PROJECT_IDENTIFY !20 HOME", {"200 OK"}},
      {"calculator test !20",
       {"300-Result: OK", "300-Supply(mA)=1000", "300-Consumption(mA)=75",
        "300-Impedance(Ohms)=600", "300-Units_Calculated=3", "300-Units_Not_Calculated=0",
        "200 OK"}},
      {"net flush 77", {"401 Bad object or device ID: Network not found"}},
      {"net rename 254 250", {"200 OK"}},
      {"dbrenamenet !20 250", {"200 OK"}},
      {"net list", {"131 network=250 name=Main interfaceState=running"}},
      {"net load db", {"200 OK"}},
      {"net save db", {"200 OK"}},
  });
}

// A network taken off the running side runs again, closed, once the running side loads the
// database anew.
TEST_F(NetworkValueTest, LoadingTheDatabaseRunsAgainANetworkTakenOffTheRunningSide) {
  // Looks at the live networks under the lock and lets go of it on return, so it is not held while
  // the next command runs.
  auto runs = [&] {
    std::lock_guard lock(Server->State().Mutex);
    return Server->State().Db.FindProject("HOME")->Live.count(254) == 1;
  };
  RunTable({{"project use HOME", {"200 OK"}}, {"net delete 254", {"200 OK"}}});
  EXPECT_FALSE(runs());
  RunTable({{"net load db", {"200 OK"}}});
  EXPECT_TRUE(runs());
  // The network was running before the delete but comes back closed, so it takes a net open before
  // it can be synchronized again.
  RunTable({{"net list", {"131 network=254 name=Main interfaceState=closed"}}});
}

TEST_F(NetworkValueTest, UnravelGivesUnitsSharingAnAddressAddressesOfTheirOwn) {
  {
    std::lock_guard lock(Server->State().Mutex);
    auto& units = Server->State().Db.FindProject("HOME")->LiveNet(254).Units;
    // Two more units at 13, where a REL8 already sits, make the clash. The unit at 1 is there so
    // that the search for free addresses has to step over a taken one.
    units.push_back({13, "KEY6", "1.4", "88.2", {}, {}, {}, {}});
    units.push_back({13, "KEY6", "1.4", "88.3", {}, {}, {}, {}});
    units.push_back({1, "KEY6", "1.4", "88.4", {}, {}, {}, {}});
  }
  // The first unit in the list at 13 keeps its address. The other two get the lowest free ones,
  // and as 1 is taken these are 2 and 3. Units keep their places in the list, so net pingu answers
  // 12 13 21 2 3 1 and not a sorted row.
  RunTable({
      {"net check_unravel !20 1 1",
       {"120-Checking unit addresses", "120-Completed MMI 1 of 1.", "120-Unit errors at: 13",
        "200 OK"}},
      {"DO !20 unravel 13",
       {"120-Unravelling address 13", "120-Unit 88.2 moved to address 2",
        "120-Unit 88.3 moved to address 3", "202 Done"}},
      {"net check_unravel !20 1 1",
       {"120-Checking unit addresses", "120-Completed MMI 1 of 1.", "200 OK"}},
      {"net pingu !20", {"200 OK Units=12 13 21 2 3 1"}},
  });
}

TEST_F(NetworkValueTest, UnitTreeXmlDescribesTheUnitsOnTheBus) {
  // A bare network number needs a project in use.
  EXPECT_EQ(Run("TreeXML 254"),
            (std::vector<std::string>{"401 Bad object or device ID: Network not found"}));
  Run("project use HOME");
  auto reply = Run("TreeXML 254");
  EXPECT_EQ(reply.back(), "200 OK");
  pugi::xml_document doc;
  std::string xml = JoinedData(reply, 347);
  ASSERT_TRUE(doc.load_string(xml.c_str())) << xml;
  std::vector<std::string> summary;
  // child_value gives an empty string for a missing or empty element, so such a field leaves a gap
  // in the summary.
  for (auto u : doc.child("Network").children("Unit"))
    summary.push_back(std::string(u.child_value("Address")) + " " + u.child_value("Type") + " " +
                      u.child_value("Application") + " [" + u.child_value("Groups") + "] " +
                      u.child_value("Burden") + " " + u.child_value("SerialNo"));
  // Unit 13 has no application or groups in the tree, hence the two blanks and the empty brackets.
  // Unit 21 is on the bus but absent here, as no search has reported it yet.
  EXPECT_EQ(summary,
            (std::vector<std::string>{"12 DIM4 56,202 [7] yes 1234.567", "13 REL8  [] no {none}"}));
}

// The tree is the gateway's model: what it lists is never a new unit, and a unit a search
// reports as new is in the tree from then on.
TEST_F(NetworkValueTest, ASearchForNewUnitsFindsWhatTheTreeDoesNotListAndTheTreeTakesItIn) {
  Run("project use HOME");
  // Sends TreeXML anew on each call, so the lists before and after the search can be compared. The
  // addresses stay in document order.
  auto listed = [this] {
    pugi::xml_document doc;
    std::string xml = JoinedData(Run("TreeXML 254"), 347);
    EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
    std::vector<std::string> addresses;
    for (auto u : doc.child("Network").children("Unit"))
      addresses.push_back(u.child_value("Address"));
    return addresses;
  };
  EXPECT_EQ(listed(), (std::vector<std::string>{"12", "13"}));
  // Unit 12 is refused because the tree lists it; the open search then reports 21, the one address
  // on the bus that the list above lacks.
  RunTable({
      {"net syncnew !20 12", {"408 Operation failed: Unit already in model"}},
      {"net syncnew !20", {"303 New Unit Found address=21 type=KEY6 version=1.4 serial=77.1"}},
  });
  EXPECT_EQ(listed(), (std::vector<std::string>{"12", "13", "21"}));
  RunTable({{"net syncnew !20", {"408 Operation failed: No new units found"}}});
}

TEST_F(NetworkValueTest, ValueAndStatusCommandsReadAndSwitchTheLiveSide) {
  // OID and path reach the same object: !50 and p/12 give one serial number, and !40 reads 127
  // after the ramp on 254/56/7. Replies repeat the attribute name in the spelling of the request.
  // The level is 255 after on and 0 after off. The wildcard also lists unit 21, which has no
  // database copy. Unit 13 answers at 14 once its address is set, and its move to 12 is refused
  // because another unit holds that.
  RunTable({
      {"get !50 state", {"300 state=ok"}},
      {"get //HOME/254/p/99 state", {"401 Bad object or device ID: Unit not found"}},
      {"get !50 Application", {"300 Application=56"}},
      {"get !50 Application2", {"300 Application2=202"}},
      {"get //HOME/254/p/12 serialnumber", {"300 serialnumber=1234.567"}},
      {"get !50 Serial", {"300 Serial=1234.567"}},
      {"get !50 BurdenActive", {"300 BurdenActive=yes"}},
      {"get !51 BurdenActive", {"300 BurdenActive=no"}},
      {"get !50 SlotGroups", {"300 SlotGroups=7 255"}},
      {"get !50 Nonsense", {"402 Parameter Nonsense not found"}},
      {"get //HOME/!20 InterfaceState", {"300 InterfaceState=running"}},
      {"get //HOME/!20 State", {"300 State=ok"}},
      {"get //HOME/254/p/* Application",
       {"300-//HOME/254/p/12: Application=56", "300-//HOME/254/p/13: Application=255",
        "300 //HOME/254/p/21: Application=255"}},
      {"getstatus !50  $0A", {"300 status $0A=(37)"}},
      {"getstatus !50  $0B", {"522 Status $0B not available"}},
      {"getstatus !50  $ZZ", {"400 Syntax Error: getstatus <unit> $<hex index>"}},
      {"getstatus //HOME/254/p/99  $00", {"401 Bad object or device ID: Unit not found"}},
      {"on !40 force", {"200 OK"}},
      {"get !40 level", {"300 level=255"}},
      {"ramp //HOME/254/56/7 127 4s force", {"200 OK"}},
      {"get !40 level", {"300 level=127"}},
      {"off !40", {"200 OK"}},
      {"get !40 level", {"300 level=0"}},
      {"on !99 force", {"401 Bad object or device ID: Element !99 not found."}},
      {"trigger event !41 3", {"200 OK"}},
      {"LIGHTING LABEL !30 1 0 - SET_LANGUAGE ", {"200 OK"}},
      {"port list", {"125-port=/dev/ttyS0 serial port", "125 port=/dev/ttyS1 serial port"}},
      {"set !20 autosync no", {"200 OK"}},
      {"set //HOME/254/p/13 address 14", {"200 OK"}},
      {"get //HOME/254/p/14 state", {"300 state=ok"}},
      {"set //HOME/254/p/14 address 12", {"408 Operation failed: Address 12 in use"}},
      {"DO !50 sync", {"202 Done"}},
      {"do !50 qsync", {"202 Done"}},
      {"do //HOME/254/p/99 Psync", {"401 Bad object or device ID: Unit not found"}},
      {"do !50 ResetOpStats", {"202 Done"}},
  });
}

// A measurement unit samples its inputs on request; each input's reading is a value of the
// unit on the bus, "RawValue<n>".
TEST_F(NetworkValueTest, RawValuesAreSampledAndReadPerInput) {
  {
    std::lock_guard lock(Server->State().Mutex);
    sim::LiveUnit* unit = Server->State().Db.FindProject("HOME")->FindLiveUnit(254, 12);
    ASSERT_NE(unit, nullptr);
    // Stored as RawValue2 and asked for as RawValue on the path 254/p/12/2: the last part of the
    // path is the number behind the name. Input 1 has no such entry and gives 402.
    unit->Params.push_back({"RawValue2", "731", std::nullopt});
  }
  // The path without a project fails until project use HOME, while the // path works from the
  // start.
  RunTable({
      {"do !50 readrawvalues", {"202 Done"}},
      {"do //HOME/254/p/99 readrawvalues", {"401 Bad object or device ID: Unit not found"}},
      {"get //HOME/254/p/12/2 RawValue", {"300 RawValue=731"}},
      {"get //HOME/254/p/12/1 RawValue", {"402 Parameter RawValue not found"}},
      {"get //HOME/254/p/99/2 RawValue", {"401 Bad object or device ID: Unit not found"}},
      {"get 254/p/12/2 RawValue", {"440 No project to perform this operation on"}},
      {"project use HOME", {"200 OK"}},
      {"get 254/p/12/2 RawValue", {"300 RawValue=731"}},
  });
}

}  // namespace
}  // namespace simtest
