// Value and status commands against the simulator: get and the queries made on it, set,
// switching, ramping and triggering groups, labels, the port list and free text.
#include "support/QaldoTestSupport.h"
#include <algorithm>
#include <optional>

#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/TqdcGet.h"
#include "qaldo/commands/TqdcPP.h"

using namespace qtest;

namespace {

// The fixture adds nothing to QaldoTest. It gives these tests a suite name of their own, and each
// TEST_F gets a fresh instance.
class ValueCommandTest : public QaldoTest {};

// Builds the setup step of a get row. The strings are captured by copy because the returned
// function is called later, when the arguments of this call are gone.
std::function<void(TqdcGet&)> Get(std::string target, std::string parameter) {
  return [=](TqdcGet& g) {
    g.Target = target;
    g.Parameter = parameter;
  };
}

// Builds the check made on a finished get. EXPECT_EQ only records a mismatch, so a wrong value in
// one row does not by itself stop the rows behind it.
std::function<void(TqdcGet&)> ValueIs(std::string value) {
  return [=](TqdcGet& g) { EXPECT_EQ(g.Value, value); };
}

// Setup shared by the commands that have both a Group and a Force field, here TqdcOn and TqdcOff.
// C cannot be deduced from the arguments, so each call names it. Group<TqdcOn>("254/56/7", true)
// leads to "on 254/56/7 force"; with force left at its default the word is absent, as in "off
// 254/56/7".
template <class C>
std::function<void(C&)> Group(std::string group, bool force = false) {
  return [=](C& c) {
    c.Group = group;
    c.Force = force;
  };
}

// Each row pairs a request with the exact text sent and the outcome expected. The same request for
// 254/p/99 appears twice: the simulator's own reply ends in EqdcGetBadObject, while a scripted
// line with only "Unit not found" ends in EqdcGetUnitNotFound. Keep both rows, since together they
// pin down which phrase wins.
TEST_F(ValueCommandTest, GetReadsAValueAndNamesWhatTheServerDoesNotKnow) {
  // Each test builds its own simulator, because some rows elsewhere change what it holds, such as
  // a unit's address.
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server, "HOME");
  RunCases(
      server, c,
      {
          Row<TqdcGet>("unit parameter", Get("254/p/12", "UnitName"), "get 254/p/12 UnitName", "",
                       "done", ValueIs("DIMMER1"), TQaldoCommand::DefaultTimeOut),
          Row<TqdcGet>("network value", Get("254", "InterfaceState"), "get 254 InterfaceState", "",
                       "done", ValueIs("running")),
          // The value is taken only from a line that names the parameter, trimmed.
          Row<TqdcGet>("value with blanks", Get("254/p/12", "UnitName"), "get 254/p/12 UnitName",
                       Answer("get", "300 UnitName=  KITCHEN  "), "done", ValueIs("KITCHEN")),
          Row<TqdcGet>("line without the parameter", Get("254/p/12", "UnitName"),
                       "get 254/p/12 UnitName", Answer("get", "300 Something=else"), "done",
                       ValueIs("")),
          Row<TqdcGet>("unknown parameter", Get("254/p/12", "Colour"), "get 254/p/12 Colour", "",
                       "EqdcGetParameterNotFound: "),
          // "Bad object" is tested last, so it wins over "Unit not found" on the same line.
          Row<TqdcGet>("unit not on the bus", Get("254/p/99", "UnitName"), "get 254/p/99 UnitName",
                       "", "EqdcGetBadObject: "),
          Row<TqdcGet>("unknown unit", Get("254/p/99", "UnitName"), "get 254/p/99 UnitName",
                       Answer("get", "402 Unit not found"), "EqdcGetUnitNotFound: "),
          Row<TqdcGet>("unknown network", Get("9", "State"), "get 9 State",
                       Answer("get", "402 Network not found"), "EqdcGetNetworkNotFound: "),
          Row<TqdcGet>("unknown application", Get("254/9", "TagName"), "get 254/9 TagName",
                       Answer("get", "402 Bad application address"),
                       "EqdcGetApplicationNotFound: "),
          Row<TqdcGet>("malformed", Get("254/p/12", ""), "get 254/p/12 ", "",
                       "EqdcGetSyntaxError: "),
      });
}

// These commands build their text from their own fields and take the reply apart themselves. The
// two blanks before NetVoltage and before the status index are part of the text expected, so do
// not tidy them away.
TEST_F(ValueCommandTest, QueriesMadeByClassReadTheirOwnReplies) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server, "HOME");
  auto voltage = [](std::string unit) { return [=](TqdcGetVoltage& v) { v.Target = unit; }; };
  // Compares within floating-point rounding. Two results are not measurements: -1 when the reply
  // has no equals sign, and 0 when what follows it is not a number.
  auto voltageIs = [](double volts) {
    return [=](TqdcGetVoltage& v) { EXPECT_DOUBLE_EQ(v.GetVoltage(), volts); };
  };
  // In the third voltage row the text after the equals sign, "36.25 volts measured", is exactly 20
  // characters long. It is judged as a whole, so the leading 36.25 is not picked out and the
  // result is 0.
  RunCases(
      server, c,
      {
          Row<TqdcGetVoltage>("voltage", voltage("254/p/12"), "get 254/p/12  NetVoltage", "",
                              "done", voltageIs(35.5)),
          Row<TqdcGetVoltage>("no equals sign", voltage("254/p/12"), "get 254/p/12  NetVoltage",
                              Answer("get", "300 unknown"), "done", voltageIs(-1)),
          Row<TqdcGetVoltage>(
              "not a number in 20 characters", voltage("254/p/12"), "get 254/p/12  NetVoltage",
              Answer("get", "300 NetVoltage=36.25 volts measured"), "done", voltageIs(0)),
          Row<TqdcGetVoltage>("no catalogue", voltage("254/p/12"), "get 254/p/12  NetVoltage",
                              Answer("get", "408 Operation failed"),
                              "EqdcGetCustomRefused: No Catalog Available"),
          Row<TqdcGetStatus>(
              "status",
              [](TqdcGetStatus& s) {
                s.Unit = "254/p/12";
                // The index is sent as two hexadecimal digits after a dollar sign, so 10 becomes
                // $0A. The value comes back in decimal between brackets: "(37)" is read as 37.
                s.StatusIndex = 10;
              },
              "getstatus 254/p/12  $0A", Answer("getstatus", "300 status $0A=(37)"), "done",
              [](TqdcGetStatus& s) { EXPECT_EQ(s.GetStatusValue(), 37); }),
          Row<TqdcGetStatus>(
              "status from the server",
              [](TqdcGetStatus& s) {
                s.Unit = "254/p/12";
                // An index above 127 checks that the byte is written unsigned: 200 is 12 * 16 + 8,
                // hence $C8.
                s.StatusIndex = 200;
              },
              "getstatus 254/p/12  $C8", "", "done",
              [](TqdcGetStatus& s) { EXPECT_EQ(s.GetStatusValue(), 58); }),
          Row<TqdcGetStatus>(
              "status of an unknown unit", [](TqdcGetStatus& s) { s.Unit = "254/p/99"; },
              "getstatus 254/p/99  $00", "",
              "EQaldoGetStatusFail: 401 Bad object or device ID: Unit not found"),
          Row<TqdcGetStatus>(
              "status refused", [](TqdcGetStatus& s) { s.Unit = "254/p/12"; },
              "getstatus 254/p/12  $00", Answer("getstatus", "522 Unit busy"),
              "EQaldoGetStatusFail: 522 Unit busy"),
          Row<TqdcGetAsterisk>(
              "every unit",
              [](TqdcGetAsterisk& g) {
                g.Target = "254/p";
                g.Parameter = "Application";
              },
              "get 254/p/* Application", "", "done",
              [](TqdcGetAsterisk& g) {
                // Replies keeps whole lines in the order they came, code included. A dash after
                // the code marks a line with more to follow and a blank marks the last, so only
                // the third entry has "300 ".
                EXPECT_EQ(g.Replies, (std::vector<std::string>{"300-254/p/12: Application=56",
                                                               "300-254/p/13: Application=255",
                                                               "300 254/p/21: Application=255"}));
              }),
          Row<TqdcGetAsterisk>(
              "no unit has it",
              [](TqdcGetAsterisk& g) {
                // A parameter that no unit has is not an error for this query: it ends as done,
                // where a plain get of Colour on one unit raises EqdcGetParameterNotFound.
                g.Target = "254/p";
                g.Parameter = "Colour";
              },
              "get 254/p/* Colour", "", "done"),
          Row<TqdcGetAsterisk>(
              "unknown network",
              [](TqdcGetAsterisk& g) {
                // An unknown network ends as done too, so a caller cannot tell it from a network
                // without the parameter by the outcome alone.
                g.Target = "9/p";
                g.Parameter = "Colour";
              },
              "get 9/p/* Colour", "", "done"),
      });
}

// The return value says whether the flag is active and the reference argument whether it exists.
// Inactive is therefore false with true, missing is false with false. A unit that is not found and
// a get without an answer count as missing, and neither raises an error here.
TEST_F(ValueCommandTest, FlagQueriesTellAMissingFlagFromAnInactiveOne) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server, "HOME");
  using TQuery = bool (*)(TQaldoCommunicator*, const std::string&, bool&);
  struct TCase {
    const char* Name;
    TQuery Query;
    std::string Unit;
    // What the simulator is told to do in place of its own reply: give a fixed answer, or stay
    // silent for one get.
    std::string Fault;
    // The expected return value. "Yes" counts as active whatever its case, but " yes" with a blank
    // before it does not: the answer is compared untrimmed, unlike the value of a plain get.
    bool Active;
    bool Exists;
  } cases[] = {
      {"active", QueryBurdenActive, "254/p/12", "", true, true},
      {"inactive", QueryGeneratingClock, "254/p/12", "", false, true},
      {"missing", QueryLearnActive, "254/p/12", "", false, false},
      {"missing, any case", QueryMainsPresent, "254/p/12",
       Answer("get", "402 PARAMETER mainspresent NOT FOUND"), false, false},
      {"blank before the answer", QueryRemoteOnActive, "254/p/12",
       Answer("get", "300 RemoteOnActive= yes"), false, true},
      {"answer in any case", QueryRemoteOffActive, "254/p/12",
       Answer("get", "300 RemoteOffActive=Yes"), true, true},
      {"unit not found", QueryLocalToggleActive, "254/p/99", "", false, false},
      {"no answer", QueryRestrikeTimingActive, "254/p/12", "silence for get times 1", false, false},
  };
  // All rows share one connection. The silent row covers a single get, so the query made after the
  // loop is answered again.
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    if (!k.Fault.empty()) server.Fault(k.Fault);
    // Declared before the scope so that it is destroyed after it; the scope must never outlive the
    // clock it refers to.
    TJumpingClock clock;
    // An optional keeps the replacement clock in force until the end of this pass. A scope
    // declared inside the if would end before the query runs.
    std::optional<plat::TScopedClock> scope;
    if (k.Fault.starts_with("silence")) scope.emplace(clock);
    // Starts as the opposite of what is expected, so a query that never writes to it fails the
    // check below.
    bool exists = !k.Exists;
    EXPECT_EQ(k.Query(&c, k.Unit, exists), k.Active);
    EXPECT_EQ(exists, k.Exists);
  }
  // The flag query's own text.
  TOwned<TqdcGetCustom> query = TqdcGetCustom::Create(TqdcGetBurdenActive::StaticClass(), &c);
  // Only the target is set here. The class passed to Create supplies the parameter name,
  // BurdenActive.
  query->Target = "254/p/12";
  EXPECT_EQ(query->Execute(), TQaldoCommand::erCompleted);
  EXPECT_EQ(query->CommandText, "get 254/p/12 BurdenActive");
  // The handle is typed as the base class, so this checks that Create made the class it was given.
  EXPECT_EQ(query->ClassName(), "TqdcGetBurdenActive");
}

// A unit of the gateway workspace is asked on its workspace's connection, on its path.
TEST_F(ValueCommandTest, AUnitOfTheGatewayWorkspaceIsAskedOnItsOwnConnection) {
  TSimServer server({}, kCommandFixture);
  // The factory is set up before the workspace is made and ended after the inner block has closed,
  // so the workspace, the command and the unit are all gone by then.
  InitialiseQaldoAgentFactory();
  {
    // Declared first in the block and so destroyed last: the command uses its communicator and the
    // unit is made in it.
    TOwned<TQaldoWorkSpace> ws = MakeOwned<TQaldoWorkSpace>();
    ws->Communicator->SetHost("127.0.0.1");
    ws->Communicator->Port = server.Port();
    ASSERT_EQ(ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
    // This test connects the workspace's communicator by hand, so it also has to select the
    // project itself before any unit is asked.
    TOwned<TTestCommand> use(New<TTestCommand>(ws->Communicator, "project use HOME"));
    ASSERT_EQ(use->Execute(), TQaldoCommand::erCompleted);
    // The unit is given only its workspace. The queries below receive no communicator and have to
    // reach the connection through the unit.
    TOwned<TQaldoObject> unit = MakeOwned<TQaldoObject>(ws.get());
    unit->Address->SetAsString("254/p/12");
    // One variable serves both queries: the first has to turn it to true and the second back to
    // false, so neither can pass by leaving it alone.
    bool exists = false;
    EXPECT_TRUE(QueryBurdenActive(unit.get(), exists));
    EXPECT_TRUE(exists);
    EXPECT_FALSE(QueryLearnActive(unit.get(), exists));
    EXPECT_FALSE(exists);
    EXPECT_TRUE(ResetUnitWirelessStatistics(unit.get()));
    std::vector<std::string> lines = server.ReceivedLines();
    // The line is matched by its end because the text on the wire has a prefix closed by "]"
    // before the command. The match also shows that the reset went to this simulator with the
    // unit's address.
    EXPECT_NE(
        std::find_if(lines.begin(), lines.end(),
                     [](const std::string& l) { return l.ends_with("]do 254/p/12 ResetOpStats"); }),
        lines.end());
  }
  FinaliseQaldoAgentFactory();
}

// The rows run against one simulator and build on each other, so their order matters: the address
// is changed before 254/p/22 is read, and each level is read right after the command that set it.
TEST_F(ValueCommandTest, SetAndGroupCommandsEndOnEveryAnswerTheirRulesKnow) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server, "HOME");
  auto set = [](std::string target, std::string value) {
    return [=](TqdcSet& s) {
      s.SetTarget(target);
      s.SetValue(value);
      // Asks for a time-out of 1, while the first row expects 8000: the short value must not take
      // effect on a set command.
      s.SetTimeOut(1);
    };
  };
  // Level and duration are sent as plain numbers, the duration with an "s": 128 and 4 give "128
  // 4s". The row for "!40" is followed by a get of 254/56/7 that reads 128, so both addresses lead
  // to the same group.
  auto ramp = [](std::string group, int level, int seconds, bool force) {
    return [=](TqdcRamp& r) {
      r.Group = group;
      r.Level = level;
      r.RampSeconds = seconds;
      r.Force = force;
    };
  };
  // Several refusals still end as done: an unknown group, "408 Operation Failed", and a 404 that
  // names the command's own method. The 404 must match the method: "Method OFF not found" is
  // accepted for off, but the same refusal sent to an on raises EQaldoCommandError.
  RunCases(server, c,
           {
               Row<TqdcSet>("set", set("254", "autosync no"), "set 254 autosync no", "", "done",
                            nullptr, 8000),
               Row<TqdcSet>("new unit address", set("254/p/21", "address 22"),
                            "set 254/p/21 address 22", "", "done"),
               Row<TqdcGet>("the unit answers at its new address", Get("254/p/22", "UnitName"),
                            "get 254/p/22 UnitName", "", "done", ValueIs("KEYS")),
               Row<TqdcSet>("set on an unknown object", set("254/p/99", "x"), "set 254/p/99 x", "",
                            "EQaldoCommandError: Bad object or device ID: Element 99 not found."),

               Row<TqdcOn>("on", Group<TqdcOn>("254/56/7", true), "on 254/56/7 force", "", "done"),
               Row<TqdcGet>("level after on", Get("254/56/7", "level"), "get 254/56/7 level", "",
                            "done", ValueIs("255")),
               Row<TqdcRamp>("ramp", ramp("!40", 128, 4, false), "ramp !40 128 4s", "", "done"),
               Row<TqdcGet>("level after ramp", Get("254/56/7", "level"), "get 254/56/7 level", "",
                            "done", ValueIs("128")),
               Row<TqdcRamp>("ramp, forced", ramp("254/56/7", 0, 0, true),
                             "ramp 254/56/7 0 0s force", "", "done"),
               Row<TqdcOff>("off", Group<TqdcOff>("254/56/7"), "off 254/56/7", "", "done"),
               Row<TqdcOn>("on an unknown group", Group<TqdcOn>("254/56/99"), "on 254/56/99", "",
                           "done"),
               Row<TqdcOff>("off refused by the unit", Group<TqdcOff>("254/56/7"), "off 254/56/7",
                            Answer("off", "404 Method OFF not found"), "done"),
               Row<TqdcOn>("on queued", Group<TqdcOn>("254/56/7"), "on 254/56/7",
                           Answer("on", "201 Queued For Sending"), "done"),
               Row<TqdcOn>("on failed", Group<TqdcOn>("254/56/7"), "on 254/56/7",
                           Answer("on", "408 Operation Failed"), "done"),
               Row<TqdcOn>("on, another method's refusal", Group<TqdcOn>("254/56/7"), "on 254/56/7",
                           Answer("on", "404 method off not found"),
                           "EQaldoCommandError: method off not found"),

               Row<TqdcTriggerEvent>(
                   "trigger",
                   [](TqdcTriggerEvent& t) {
                     t.Group = "254/56/7";
                     t.ActionSelector = 3;
                   },
                   "trigger event 254/56/7 3", "", "done"),
               Row<TqdcTriggerEvent>(
                   "trigger out of range",
                   [](TqdcTriggerEvent& t) {
                     t.Group = "254/56/7";
                     // The selector is sent as given, 300, without being clipped or refused by the
                     // client. The server's "out of range" answer then ends the command as done.
                     t.ActionSelector = 300;
                   },
                   "trigger event 254/56/7 300",
                   Answer("trigger event", "402 Parameter out of range"), "done"),
               Row<TqdcTriggerEvent>(
                   "trigger unsupported", [](TqdcTriggerEvent& t) { t.Group = "254/56/7"; },
                   "trigger event 254/56/7 0",
                   Answer("trigger event", "402 Operation not supported by unit"), "done"),
           });
}

// Labels turn refusals into exceptions by their wording, yet "401 Bad Object" ends as done. The
// dynamic label is also expected to have a longer time-out, 30000 against 20000 for the others.
TEST_F(ValueCommandTest, LabelsPortsAndFreeText) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server, "HOME");
  // The five fields go out in order between LABEL and the kind, with the flavour as the fifth:
  // "F1", "TEXT" and "Kitchen" give "- F1 TEXT Kitchen".
  auto label = [](std::string flavour, std::string kind, std::string text) {
    return [=](TqdcApplicationLabel& l) {
      l.Target = "lighting";
      l.LabelField1 = "254/56";
      l.LabelField2 = "1";
      l.LabelField3 = "7";
      l.LabelField4 = "-";
      l.LabelField5 = flavour;
      l.LabelKind = kind;
      l.LabelText = text;
    };
  };
  // Shared by all the free-text rows and never cleared. The row that checks it must stay the first
  // of them, or lines from earlier rows would be in it as well. It is declared outside RunCases so
  // that it outlives the callbacks that write to it.
  std::vector<std::string> seen;
  auto generic = [&seen](std::string text) {
    // The text is copied but the list is held by reference, so that lines collected during the
    // command reach the check.
    return [=, &seen](TqdcGeneric& g) {
      g.GenericText = text;
      g.OnReplyLine = [&seen](const std::string& line) { seen.push_back(line); };
    };
  };
  // Compares the whole list, order included, so an extra or missing port fails the row as well.
  auto portsAre = [](std::vector<std::string> ports) {
    return [=](TqdcPortList& p) { EXPECT_EQ(p.Ports, ports); };
  };
  // The last rows show what ends a free-text command: code 101 does, and so does "202-Done" in
  // spite of its continuation dash. "100 Hello" does not, so that command runs into its 20-second
  // time-out.
  RunCases(
      server, c,
      {
          Row<TqdcApplicationLabel>("language", label("", "SET_LANGUAGE", ""),
                                    "lighting LABEL 254/56 1 7 - SET_LANGUAGE ", "", "done",
                                    nullptr, 20000),
          Row<TqdcApplicationLabel>("group label", label("F1", "TEXT", "Kitchen"),
                                    "lighting LABEL 254/56 1 7 - F1 TEXT Kitchen", "", "done",
                                    nullptr, 20000),
          Row<TqdcApplicationLabel>("dynamic label", label("F2", "DYNAMIC", "temp"),
                                    "lighting LABEL 254/56 1 7 - F2 DYNAMIC temp", "", "done",
                                    nullptr, 30000),
          Row<TqdcApplicationLabel>("refused", label("F1", "TEXT", "x"),
                                    "lighting LABEL 254/56 1 7 - F1 TEXT x",
                                    Answer("lighting label", "400 Syntax Error: flavour F9"),
                                    "EQaldoSyntaxError: Syntax Error: flavour F9"),
          Row<TqdcApplicationLabel>("send failed", label("F1", "TEXT", "x"),
                                    "lighting LABEL 254/56 1 7 - F1 TEXT x",
                                    Answer("lighting label", "408 Operation failed: Send failed"),
                                    "EQaldoException: Operation Failed"),
          Row<TqdcApplicationLabel>(
              "system exception", label("F1", "TEXT", "x"), "lighting LABEL 254/56 1 7 - F1 TEXT x",
              Answer("lighting label", "408 Operation failed: System Exception"),
              "EQaldoException: Operation Failed"),
          Row<TqdcApplicationLabel>("not supported", label("F1", "ICON", "bulb"),
                                    "lighting LABEL 254/56 1 7 - F1 ICON bulb",
                                    Answer("lighting label", "402 Operation not supported"),
                                    "EQaldoException: Operation Not Supported"),
          Row<TqdcApplicationLabel>("bad object", label("F1", "TEXT", "x"),
                                    "lighting LABEL 254/56 1 7 - F1 TEXT x",
                                    Answer("lighting label", "401 Bad Object"), "done"),

          Row<TqdcPortList>("ports", nullptr, "port list", "", "done",
                            portsAre({"/dev/ttyS0", "/dev/ttyS1"})),
          // A port name with nothing after it is kept whole.
          Row<TqdcPortList>("a bare port name", nullptr, "port list",
                            Answer("port list", "125 port=COM7"), "done", portsAre({"COM7"})),
          Row<TqdcPortList>("no ports", nullptr, "port list", Answer("port list", "126 no ports"),
                            "done", portsAre({})),

          Row<TqdcGeneric>("free text", generic("get 254/p/12 UnitName"), "get 254/p/12 UnitName",
                           "", "done",
                           [&seen](TqdcGeneric&) {
                             // The callback receives the reply line with its code, not just the
                             // value, and exactly one line is expected.
                             EXPECT_EQ(seen, std::vector<std::string>{"300 UnitName=DIMMER1"});
                           }),
          Row<TqdcGeneric>("code 101", generic("hello"), "hello", Answer("hello", "101 Hi"),
                           "done"),
          Row<TqdcGeneric>("continuation with Done", generic("hello"), "hello",
                           Answer("hello", "202-Done"), "done"),
          Row<TqdcGeneric>("code 100 does not end it", generic("hello"), "hello",
                           Answer("hello", "100 Hello"),
                           "EQaldoCommandTimeOut: The gateway did not answer within 20 seconds"),
      });
}

}  // namespace
