// Network commands against the simulator, and the scan's events against a scripted server
// for the lines the simulator does not produce.
#include <pugixml.hpp>

#include "support/BusProject.h"
#include "support/QaldoTestSupport.h"
#include "qaldo/commands/TqdcGet.h"
#include "qaldo/commands/TqdcNet.h"

using namespace qtest;

namespace {

class NetworkCommandTest : public QaldoTest {};

// Makes the set-up step of a row for commands that need nothing but their network. The name is
// captured by copy, because the step runs later, when the argument is gone.
template <class C>
std::function<void(C&)> On(std::string network) {
  return [=](C& c) { c.Network = network; };
}

// Makes the check of a row for the list commands. The expected lines include the reply code, as in
// "131 network=254 ...", since NetworkLines keeps it.
template <class C>
std::function<void(C&)> LinesAre(std::vector<std::string> lines) {
  return [=](C& c) { EXPECT_EQ(c.NetworkLines, lines); };
}

// A row gives its name, the set-up of the command, the command line expected on the wire, a
// scripted reply, the outcome and optionally a check and a time-out. An empty reply leaves the
// answer to the simulator. The outcome is "done" or the exception's class and message.
TEST_F(NetworkCommandTest, OpenRefusalsNameTheirCause) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server, "HOME");
  // Declared before the rows because their callbacks hold a reference to it and run only in
  // RunCases.
  std::vector<std::string> seen;
  std::vector<TCommandCase> rows = {
      Row<TqdcNetOpen>(
          "open",
          [&seen](TqdcNetOpen& o) {
            o.Network = "254";
            o.SetLineCallback([&seen](const std::string& line) { seen.push_back(line); });
          },
          "net open 254", "", "done",
          [&seen](TqdcNetOpen& o) {
            EXPECT_EQ(o.ResultCode, qrcDone);
            // The line callback also receives the final reply, here the only line, with its code
            // but without the command id.
            EXPECT_EQ(seen, std::vector<std::string>{"200 OK"});
          },
          TQaldoCommand::DefaultTimeOut),
      Row<TqdcNetOpen>("unknown network", On<TqdcNetOpen>("9"), "net open 9", "",
                       "ENetworkNotFound: "),
  };
  // The refusals the simulator does not give itself.
  std::pair<std::string, std::string> refusals[] = {
      {"408 Operation failed: Open failed: pci reset failed: port 3", "EQaldoPCIFailedToReset: "},
      {"400 syntax error", "EQaldoCommandError: Syntax Error"},
      {"401 Bad Object", "EQaldoCommandError: Syntax Error"},
      {"408 Operation failed: Open failed: no such port COM9", "EQaldoPortDoesntExist: "},
      {"408 Operation failed: Proposed bridge unit is not a bridge device",
       "EProposedUnitIsNotABridge: "},
      {"408 Operation failed: failure opening port", "ENbxNotAccessible: "},
      {"408 Operation failed: Open failed: Unable to create bridge unit",
       "EUnableToCreateBridgeUnit: "},
      {"408 Operation failed: Open failed: Not enough lines of MMI response",
       "ENetOpenMMIFailed: "},
      {"408 Operation failed: Open failed: Bridge unit not found", "EBridgeNotFound: "},
      {"408 Operation failed: Port In Use", "EQaldoPortInUse: "},
      {"408 Open failed: error opening streams: No match found for dorn", "EDornNotAccessible: "},
      {"408 Open failed: error opening streams: REJECTED", "EDornAccessDenied: "},
  };
  // The reply serves as the name of its row, so a failure shows which text was misread. The cause
  // is found in the text and not in the code: most of these replies are 408 and still lead to
  // different exceptions, while 400 and 401 lead to the same one. With failed streams the words
  // after "error opening streams" decide between EDornNotAccessible and EDornAccessDenied.
  for (auto& [reply, outcome] : refusals)
    rows.push_back(Row<TqdcNetOpen>(reply, On<TqdcNetOpen>("254"), "net open 254",
                                    Answer("net open", reply), outcome));
  RunCases(server, c, rows);
}

// A 120 reply is not progress in every case: "120 Sync already in progress" and "120 MMI failure
// on bus" end the scan with an exception, and only their text tells them from the lines that
// report units. A list answered with 132 succeeds with no lines.
TEST_F(NetworkCommandTest, ListsScansAndUnitSearches) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server, "HOME");
  // One log for all rows. The callbacks write to it by reference, and it must outlive RunCases.
  std::vector<std::string> events;
  auto sync = [&events](TqdcNetSync& s) {
    s.Network = "254";
    // Adds the word "fast" to the command, "NET SYNC 254 fast 2"; without it the line is "NET SYNC
    // 254 2".
    s.SetFast(true);
    s.OnUnitCount = [&events](TObject*, int32_t n) {
      events.push_back("count " + std::to_string(n));
    };
    // The event passes the number of the unit first and the total second, so the first of three
    // units is logged as "unit 1/3".
    s.OnProgress = [&events](TObject*, int32_t i, int32_t n) {
      events.push_back("unit " + std::to_string(i) + "/" + std::to_string(n));
    };
    s.OnUnitFound = [&events](TObject*, const std::string& type, const std::string& address,
                              const std::string& version, const std::string& serial) {
      events.push_back("found " + type + " " + address + " " + version + " " + serial);
    };
  };
  auto syncNew = [&events](int32_t address) {
    // The address is captured by copy because this inner function runs after syncNew has returned;
    // events is shared on purpose.
    return [&events, address](TqdcNetSyncNew& s) {
      s.Network = "254";
      // With -1 the address is left out of the command, "net syncnew 254", and the whole network
      // is searched.
      s.UnitAddress = address;
      // This callback passes the address before the type, whereas OnUnitFound passes the type
      // first. All are strings, so the compiler does not notice a swap.
      s.SetNewUnitCallback([&events](TObject*, const std::string& a, const std::string& type,
                                     const std::string& version, const std::string& serial) {
        events.push_back("new " + a + " " + type + " " + version + " " + serial);
      });
    };
  };
  // Returns a check that compares the log and then empties it for the next row. It takes the base
  // class so that both the scan and the search can use it. A row without this check, such as
  // "search failed", leaves what it logged to the next row that has one.
  auto eventsWere = [&events](std::vector<std::string> expected) {
    return [&events, expected](TQaldoCommand&) {
      EXPECT_EQ(events, expected);
      events.clear();
    };
  };
  // The rows share one server and its network model, so their order counts. The search at address
  // 21 has to come before the scan and before the search without an address, as either of these
  // would make unit 21 known and leave nothing new to report.
  RunCases(
      server, c,
      {
          Row<TqdcNetList>(
              "list", nullptr, "net list", "", "done",
              LinesAre<TqdcNetList>({"131 network=254 name=Main interfaceState=running"})),
          Row<TqdcNetList>("list of nothing", nullptr, "net list",
                           Answer("net list", "132 no networks found"), "done",
                           LinesAre<TqdcNetList>({})),
          Row<TqdcNetListAll>(
              "list of every project", nullptr, "net list_all", "", "done",
              LinesAre<TqdcNetListAll>({"135 project=HOME network=254 interfaceState=running"})),

          // A unit is new to the network model once: the search at its address reports it,
          // later searches do not.
          Row<TqdcNetSyncNew>("new unit at an address", syncNew(21), "net syncnew 254 21", "",
                              "done",
                              [&](TqdcNetSyncNew& s) { eventsWere({"new 21 key6 1.4 77.1"})(s); }),
          Row<TqdcNetSyncNew>("unit already held", syncNew(12), "net syncnew 254 12", "", "done",
                              [&](TqdcNetSyncNew& s) { eventsWere({})(s); }),
          Row<TqdcNetSyncNew>("no new units", syncNew(-1), "net syncnew 254", "", "done",
                              [&](TqdcNetSyncNew& s) { eventsWere({})(s); }),
          Row<TqdcNetSyncNew>(
              "search failed", syncNew(-1), "net syncnew 254",
              Answer("net syncnew", "408 Operation failed: Installation MMI failure"),
              "EQaldoCommandError: net syncnew failed"),

          Row<TqdcNetSync>(
              "scan", sync, "NET SYNC 254 fast 2", "", "done",
              [&](TqdcNetSync& s) {
                EXPECT_EQ(s.ResultCode, qrcDone);
                // The progress event of a unit comes before the unit itself, and the count comes
                // before both. The scan reports unit 21 although a search has reported it already.
                // A unit without a serial number passes "{none}" on as it stands.
                eventsWere({"count 3", "unit 1/3", "found dim4 12 2.1 1234.567", "unit 2/3",
                            "found rel8 13 1.0 {none}", "unit 3/3", "found key6 21 1.4 77.1"})(s);
              },
              65000),
          Row<TqdcNetSync>("scan already running", sync, "NET SYNC 254 fast 2",
                           Answer("net sync", "120 Sync already in progress"),
                           "ENetSyncAlreadyInProgress: ",
                           [](TqdcNetSync& s) { EXPECT_EQ(s.ResultCode, qrcError); }),
          Row<TqdcNetSync>("scan with an MMI failure", sync, "NET SYNC 254 fast 2",
                           Answer("net sync", "120 MMI failure on bus"),
                           "EQaldoCommandError: MMI failure"),
          Row<TqdcNetSync>("scan without access", sync, "NET SYNC 254 fast 2",
                           Answer("net sync", "420 Access Denied"),
                           "EQaldoCommandError: Access Denied"),
          Row<TqdcNetLearn>(
              "learn",
              [](TqdcNetLearn& l) {
                // The four values appear in the command in this order: network, start address,
                // count and option, giving "net learn 254 1 128 1".
                l.Network = "254";
                l.SetStartAddress(1);
                l.SetCount(128);
                l.SetOption(1);
              },
              "net learn 254 1 128 1", "", "done"),
          Row<TqdcNetPingU>("ping", On<TqdcNetPingU>("254"), "net pingu 254", "", "done",
                            [](TqdcNetPingU& p) { EXPECT_EQ(p.Units, "12 13 21"); }),
      });
}

// A unit field is read by its whole key: "serial" also ends the type "pc_serial", and other
// keys ("serialno", "typeid") begin with a field's key.
TEST_F(NetworkCommandTest, FoundUnitFieldsAreReadByTheirWholeKey) {
  // A project with a single unit whose type contains the name of another field. The type is
  // written in capitals here and reported in small letters.
  TSimServer server(
      {},
      TBusProject{
          .Units =
              R"(      <Unit Address="4" UnitType="PC_SERIAL" FirmwareVersion="3.2" SerialNumber="1001.2" in-db="no">
        <param name="UnitName" value="PC"/>
      </Unit>
)"}
          .Xml());
  TQaldoCommunicator& c = ConnectedTo(server, "HOME");
  std::vector<std::string> found;
  // Takes the fields in one fixed order, so that the finds of the scan and of the search can be
  // compared in one list. The bars keep the fields apart and would show an empty one.
  auto report = [&found](const std::string& type, const std::string& address,
                         const std::string& version, const std::string& serial) {
    found.push_back(type + "|" + address + "|" + version + "|" + serial);
  };
  auto scan = [&] {
    TOwned<TqdcNetSync> sync(New<TqdcNetSync>(&c));
    sync->Network = "254";
    sync->OnUnitFound = [&](TObject*, const std::string& type, const std::string& address,
                            const std::string& version,
                            const std::string& serial) { report(type, address, version, serial); };
    EXPECT_EQ(sync->Execute(), TQaldoCommand::erCompleted);
  };
  // No unit address is set, so the search is not tied to one unit.
  auto searchNew = [&] {
    TOwned<TqdcNetSyncNew> search(New<TqdcNetSyncNew>(&c));
    search->Network = "254";
    // The address and the type arrive in the opposite order to the scan's event and are exchanged
    // on the way to report.
    search->SetNewUnitCallback([&](TObject*, const std::string& address, const std::string& type,
                                   const std::string& version, const std::string& serial) {
      report(type, address, version, serial);
    });
    EXPECT_EQ(search->Execute(), TQaldoCommand::erCompleted);
  };

  // A search before the scan reports the unit the network model does not hold yet; once
  // reported or scanned it is no longer new.
  searchNew();
  scan();
  searchNew();
  // Three calls give two entries: the first search and the scan each report the unit, the second
  // search does not. A scan reports units whether or not they are new.
  EXPECT_EQ(found, (std::vector<std::string>{"pc_serial|4|3.2|1001.2", "pc_serial|4|3.2|1001.2"}));

  found.clear();
  // The misleading keys stand before the right ones. Matching only the beginning of a key would
  // read 9 as the type from "typeid" and 77 as the serial number from "serialno". The value
  // "serial" of the type must not be taken for a key either, and the fields come in no fixed
  // order.
  server.Fault(Answer("net syncnew",
                      "303 New Unit Found typeid=9 address=12 type=serial "
                      "serialno=77 version=2.0 serial=6.2"));
  searchNew();
  EXPECT_EQ(found, (std::vector<std::string>{"serial|12|2.0|6.2"}));
}

TEST_F(NetworkCommandTest, UnravelMarkTreeCalculatorAndTheNetworkDatabase) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server, "HOME");
  // Shared by the rows for both unravel commands, each of which adds its own kind of callback.
  std::vector<std::string> lines;
  auto check = [&lines](TqdcNetCheckUnravel& u) {
    u.Network = "254";
    // The count is part of the command, "net check_unravel 254 12 1", and the simulator answers
    // with that many MMI lines.
    u.SetMmiCount(12);
    // Receives the progress lines with their "120-" prefix. The closing 200 line is not passed on;
    // it would otherwise show up in the list expected below.
    u.SetProgressCallback([&lines](const std::string& line) { lines.push_back(line); });
  };
  auto unravel = [&lines](int32_t address) {
    return [&lines, address](TqdcDoSingleUnravel& u) {
      u.Network = "254";
      u.SetAddress(address);
      // The callback receives the unit's address and the text of a line without its code. From
      // "202 Done - unit 13 moved" the part after the dash is passed, with its leading blank,
      // hence "13: unit 13 moved". A call with empty text is possible too, as in "12:" and "99:",
      // the latter although the command fails.
      u.SetLineCallback([&lines](int32_t a, const std::string& text) {
        lines.push_back(std::to_string(a) + ":" + text);
      });
    };
  };
  // Compares the collected lines and empties the list. The two rows after "check unravel" do not
  // use it, so anything they reported would make the "unravel" row fail.
  auto linesWere = [&lines](std::vector<std::string> expected) {
    return [&lines, expected](TQaldoCommand&) {
      EXPECT_EQ(lines, expected);
      lines.clear();
    };
  };
  auto identify = [](std::string project) {
    return [=](TqdcNetProjectIdentifySet& s) {
      s.SetNetwork("254");
      // The name is sent in capitals: "Home" goes out as HOME and "x" as X. The row that reads it
      // back from unit 13 therefore expects HOME.
      s.SetProjectName(project);
    };
  };
  auto calculator = [](TqdcCalculator& k) { k.Network = "254"; };
  // These rows build on each other and cannot be reordered freely. The project is marked before it
  // is read back, the network is closed before the scan and the ping of a closed network, and it
  // is renamed to 253 before 253 is deleted. Closing or deleting the unknown network 9 counts as
  // done, unlike opening it.
  RunCases(
      server, c,
      {
          Row<TqdcNetCheckUnravel>(
              "check unravel", check, "net check_unravel 254 12 1", "", "done",
              [&](TqdcNetCheckUnravel& u) {
                EXPECT_FALSE(u.HasErrors);
                // The expected list has 13 lines: the opening one and one for each of the 12 MMIs
                // asked for.
                std::vector<std::string> progress{"120-Checking unit addresses"};
                for (int i = 1; i <= 12; ++i)
                  progress.push_back("120-Completed MMI " + std::to_string(i) + " of 12.");
                linesWere(progress)(u);
              }),
          Row<TqdcNetCheckUnravel>("duplicates found", check, "net check_unravel 254 12 1",
                                   Answer("net check_unravel", "200 OK Unit errors at: 12 14 "),
                                   "done",
                                   [](TqdcNetCheckUnravel& u) {
                                     // Duplicates are a result and not a failure: the command
                                     // still completes, and the caller has to look at HasErrors.
                                     EXPECT_TRUE(u.HasErrors);
                                     // The units are taken from the end of "200 OK Unit errors at:
                                     // 12 14 " without the trailing blank.
                                     EXPECT_EQ(u.ErrorUnits, "12 14");
                                   }),
          Row<TqdcNetCheckUnravel>(
              "MMI short", check, "net check_unravel 254 12 1",
              Answer("net check_unravel", "408 Failed (Not enough lines of MMI response)"),
              "EMMIFailed: "),
          Row<TqdcDoSingleUnravel>("unravel", unravel(12), "DO 254 unravel 12", "", "done",
                                   linesWere({"12:Unravelling address 12", "12:"}), 360000),
          Row<TqdcDoSingleUnravel>("unravel of no unit", unravel(99), "DO 254 unravel 99", "",
                                   "EUnravelUnitNotFound: Unit not found", linesWere({"99:"})),
          Row<TqdcDoSingleUnravel>("unravel progress", unravel(13), "DO 254 unravel 13",
                                   Answer("do", "202 Done - unit 13 moved"), "done",
                                   linesWere({"13: unit 13 moved"})),

          Row<TqdcNetProjectIdentifySet>("mark the project", identify("Home"),
                                         "net SET_PROJECT_IDENTIFY 254 HOME", "", "done"),
          Row<TqdcGet>(
              "marked",
              [](TqdcGet& g) {
                // Reads the parameter that the marking row has just written, from one of the units
                // of the network.
                g.Target = "254/p/13";
                g.Parameter = "Project";
              },
              "get 254/p/13 Project", "", "done", [](TqdcGet& g) { EXPECT_EQ(g.Value, "HOME"); }),
          Row<TqdcNetProjectIdentifySet>(
              "no unit to mark", identify("x"), "net SET_PROJECT_IDENTIFY 254 X",
              Answer("net set_project_identify",
                     "408 Operation failed: Can't find unit to set project name in"),
              "EQaldoErrorNoUnitToSetProjectName: "),

          // Run again, the tree is appended to the one read before.
          Row<TqdcTreeXML>("tree", On<TqdcTreeXML>("254"), "TreeXML 254", "", "done",
                           [](TqdcTreeXML& t) {
                             // Parsed before the second run, while Xml still holds a single tree.
                             pugi::xml_document doc;
                             EXPECT_TRUE(doc.load_string(t.Xml.c_str())) << t.Xml;
                             // A copy is needed, because the next Execute changes t.Xml.
                             std::string first = t.Xml;
                             EXPECT_EQ(t.Execute(), TQaldoCommand::erCompleted);
                             // A caller that runs the same command object again has to clear Xml
                             // itself if it wants only the new tree.
                             EXPECT_EQ(t.Xml, first + first);
                           }),

          Row<TqdcCalculator>(
              "calculator", calculator, "calculator test 254", "", "done",
              [](TqdcCalculator& k) {
                // The text keeps the blank in front of it, so a comparison with "OK" would not
                // match.
                EXPECT_EQ(k.ResultText, " OK");
                EXPECT_EQ(k.SupplyMilliAmps, 1000);
                EXPECT_EQ(k.ConsumptionMilliAmps, 75);
                EXPECT_DOUBLE_EQ(k.Impedance, 600);
                // The three units are those the ping of the same fixture lists in the test above:
                // 12, 13 and 21.
                EXPECT_EQ(k.UnitsCalculated, 3);
                EXPECT_EQ(k.UnitsNotCalculated, 0);
              },
              8000),
          Row<TqdcCalculator>(
              "infinite impedance",
              [](TqdcCalculator& k) {
                k.Network = "254";
                // Starts from a value other than 0, so that the check shows the reply has
                // overwritten it. An infinite impedance is stored as 0, which a caller must not
                // take for a measured value.
                k.Impedance = 5;
              },
              "calculator test 254", Answer("calculator test", "300 Impedance(Ohms)=Inifinity"),
              "done", [](TqdcCalculator& k) { EXPECT_EQ(k.Impedance, 0); }),
          Row<TqdcCalculator>("calculator failed", calculator, "calculator test 254",
                              Answer("calculator test", "408 Operation failed"),
                              "EQaldoCommandError: Calculator Failed"),

          Row<TqdcNetLoadDB>("load the database", nullptr, "net load db", "", "done"),
          Row<TqdcNetworkSave>("save the database", nullptr, "net save db", "", "done"),
          Row<TqdcNetFlush>("flush", On<TqdcNetFlush>("254"), "net flush 254", "", "done"),
          Row<TqdcNetFlush>("flush during a scan", On<TqdcNetFlush>("254"), "net flush 254",
                            Answer("net flush", "408 Flush failed, sync in progress"),
                            "EFlushFailedSyncInProgress: "),
          Row<TqdcNetClose>("close refused", On<TqdcNetClose>("254"), "net close 254",
                            Answer("net close", "408 Another operation in progress"),
                            "EQaldoNetFailedToCloseOperationInProgress: Syntax Error"),
          Row<TqdcNetClose>("close", On<TqdcNetClose>("254"), "net close 254", "", "done"),
          Row<TqdcNetClose>("close of an unknown network", On<TqdcNetClose>("9"), "net close 9", "",
                            "done"),
          // A closed network cannot be scanned or pinged.
          Row<TqdcNetSync>("scan of a closed network", On<TqdcNetSync>("254"), "NET SYNC 254 2", "",
                           "EQaldoCommandError: Sync Failed"),
          Row<TqdcNetPingU>("ping of a closed network", On<TqdcNetPingU>("254"), "net pingu 254",
                            "", "done", [](TqdcNetPingU& p) { EXPECT_EQ(p.Units, ""); }),
          Row<TqdcNetRename>(
              "rename",
              [](TqdcNetRename& r) {
                // The old name comes first in the command, "net rename 254 253". From here on the
                // network is known as 253, which the next row relies on.
                r.SetOldName("254");
                r.SetNewName("253");
              },
              "net rename 254 253", "", "done"),
          Row<TqdcNetDelete>("delete", On<TqdcNetDelete>("253"), "net delete 253", "", "done",
                             nullptr, 1000),
          Row<TqdcNetDelete>("delete of an unknown network", On<TqdcNetDelete>("9"), "net delete 9",
                             "", "done"),
      });
}

// With no project in use there is no network database to save. The command treats the 440 reply as
// completed instead of raising an exception, so callers can save without first checking for a
// project.
TEST_F(NetworkCommandTest, SavingWithoutANetworkControllerIsDone) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server);  // no project in use
  TOwned<TqdcNetworkSave> save(New<TqdcNetworkSave>(&c));
  EXPECT_EQ(save->Execute(), TQaldoCommand::erCompleted);
  // Replies keeps the line as it came, with its code, so a caller can still tell this case from a
  // real save.
  EXPECT_EQ(save->Replies,
            std::vector<std::string>{"440 There is no network controller for this project"});
}

// The scan's lines that the simulator does not give: unit errors, an unreadable unit, the
// end of a scan and a scan that ends at the bridge.
TEST_F(NetworkCommandTest, ScanReportsUnitErrorsUnreadableUnitsAndItsEnd) {
  // The peer is given the id and the text of each command and answers with fixed lines. A dash
  // after the code marks a line that others follow; the last line has a blank there instead, and
  // this is what ends the command.
  TScriptedPeer peer([](TScriptedPeer& p, const std::string& id, const std::string& text) {
    std::vector<const char*> lines = {
        "120-Unit count: 2",       "120-Synchronizing unit 1 of 2",
        "120-Unit error count: 0", "120-Unit found: address=7 error reading type",
        "120-Unit error count: 3", "120 Scan finished"};
    // Only the scan of network 8 gets this answer, a single line that is also the last one.
    if (text == "NET SYNC 8 2") lines = {"120 Synchronising bridge 8"};
    // Each line has to carry the id of the command in brackets, as that is how it finds its way to
    // the listener waiting for it.
    for (const char* line : lines) p.Send("[" + id + "] " + line);
  });
  TQaldoCommunicator& c = Communicator(peer.Port());
  ASSERT_EQ(c.Connect(), TQaldoCommunicator::crConnected);
  std::vector<std::string> events;
  // Hooks up all five events of the scan, so that an event that should not come shows up in the
  // list too.
  auto scan = [&](std::string network) {
    TOwned<TqdcNetSync> sync(New<TqdcNetSync>(&c));
    sync->Network = network;
    sync->OnUnitCount = [&](TObject*, int32_t n) {
      events.push_back("count " + std::to_string(n));
    };
    sync->OnProgress = [&](TObject*, int32_t i, int32_t n) {
      events.push_back("unit " + std::to_string(i) + "/" + std::to_string(n));
    };
    sync->OnUnitFound = [&](TObject*, const std::string& type, const std::string& address,
                            const std::string& version, const std::string& serial) {
      // The brackets around the serial number make an empty one visible.
      events.push_back("found " + type + " " + address + " " + version + " [" + serial + "]");
    };
    sync->OnUnitErrors = [&](TObject*) { events.push_back("errors"); };
    sync->OnFinished = [&](TObject*) { events.push_back("finished"); };
    EXPECT_EQ(sync->Execute(), TQaldoCommand::erCompleted);
    // Both scans end as done, also the one that stops at the bridge.
    EXPECT_EQ(sync->ResultCode, qrcDone);
  };
  scan("9");
  // An error count of 0 raises no event and the count of 3 raises one, without the number. The
  // unit whose type could not be read is still reported: its address 7 is kept, the type becomes
  // "Error", the version 1.0 and the serial number stays empty. "120 Scan finished" gives the last
  // event.
  EXPECT_EQ(events, (std::vector<std::string>{"count 2", "unit 1/2", "found Error 7 1.0 []",
                                              "errors", "finished"}));
  events.clear();
  scan("8");
  // Not even OnFinished is raised here, so code that waits for the end of a scan has to go by the
  // return of Execute and not by that event.
  EXPECT_TRUE(events.empty());
}

}  // namespace
