// Programming-parameter commands against the simulator: a whole session from lock to unlock,
// the refusals of each step, and the unit operations.
#include "support/QaldoTestSupport.h"
#include "qaldo/commands/TqdcPP.h"

#include <algorithm>
#include <cstddef>
#include <new>

using namespace qtest;

namespace {

// Drives the programming-session and unit commands against a simulated gateway, checking the line
// each command sends, how it ends and, where a row asks for it, the fields and time-out it is left
// with. A table row joins a setup lambda to the expected line, a reply either forced through
// Answer or left to the simulator, and an outcome that is "done" or an exception class with its
// text. Rows of one table share a server and a connection, so what one row changes is there for
// the next. Setup and check lambdas meet in vectors and a sink local to the test, which must
// outlive the run.
class ProgrammingCommandTest : public QaldoTest {};

// Builds the setup step for commands that need nothing but a session name, here the reset to
// defaults and the end. C appears only in the result type, so it cannot be deduced and callers
// have to spell it out.
template <class C>
std::function<void(C&)> Session(std::string session) {
  // The string is captured by copy because the closure runs after this function has returned, when
  // a reference to the parameter would dangle.
  return [=](C& c) { c.SessionName = session; };
}

// Builds the setup step of the unit operations. Leaving out timeOut keeps the command's own
// time-out, which is how one Psync row can expect the default 30000 while another passes 1000 and
// expects 1000.
template <class C>
std::function<void(C&)> Unit(std::string unit, uint32_t timeOut = 0) {
  return [=](C& c) {
    c.Unit = unit;
    // Zero means "not given", so this helper cannot be used to test a caller who sets a time-out
    // of zero.
    if (timeOut) c.SetTimeOut(timeOut);
  };
}

// The row order is part of the test: L1 is locked, S1 is started on it, loaded, read, changed,
// saved, reset and ended, and only then do the rows that expect a missing session follow. Moving
// or inserting a row can change the outcome of later ones. Rows with a forced reply check how the
// command reads that reply, whatever the session holds at that point.
TEST_F(ProgrammingCommandTest, ASessionFromLockToUnlock) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server, "HOME");
  TParameterSink sink;
  // Shared by the load and save rows. The load of no unit has no check on it, so a percentage
  // reported there would stay in the vector and make the later "save" row fail.
  std::vector<int32_t> percents;
  // The returned lambda keeps unit and all by copy, since they end with this call, but percents by
  // reference, so that the handler and the check work on the same vector.
  auto load = [&percents](std::string unit, bool all) {
    return [&percents, unit, all](TqdcPPLoad& l) {
      l.SessionName = "S1";
      l.Unit = unit;
      l.AllParameters = all;
      // Percentages are appended in the order they are reported, so the checks cover the number
      // and order of the reports as well as their values.
      l.OnProgress = [&percents](TObject*, int32_t p) { percents.push_back(p); };
    };
  };
  // Save reports into the same vector as load, which lets percentsWere judge both commands.
  auto save = [&percents](std::string unit) {
    return [&percents, unit](TqdcPPSave& s) {
      s.SessionName = "S1";
      s.Unit = unit;
      s.OnProgress = [&percents](TObject*, int32_t p) { percents.push_back(p); };
    };
  };
  // The check takes the base class TQaldoCommand, so the one closure fits load rows and save rows
  // alike.
  auto percentsWere = [&percents](std::vector<int32_t> expected) {
    return [&percents, expected](TQaldoCommand&) {
      EXPECT_EQ(percents, expected);
      // Clearing after the comparison gives the next row an empty vector. Without it the second
      // load would be compared with twelve entries instead of six.
      percents.clear();
    };
  };
  // Unlike percents and the sink this is not cleared between rows. It holds the whole history of
  // the gets, so a successful get added before the every-parameter row changes what that row must
  // expect.
  std::vector<int32_t> counts;
  // The outer lambda reaches sink and counts by reference, and the inner one copies only the
  // parameter name, which would otherwise be gone when the row runs. Two rows call the result
  // themselves and then override one field.
  auto get = [&](std::string parameter) {
    return [&, parameter](TqdcPPGet& g) {
      g.SessionName = "S1";
      g.SetParameterName(parameter);
      g.Receiver = &sink;
      // The handler is given a running count within one get: reading six parameters reports 1 to
      // 6, not 1 six times.
      g.OnParameterRead = [&counts](TObject*, int32_t n) { counts.push_back(n); };
    };
  };
  // Compares what reached the sink, in order, and then empties it for the next row. In the
  // unprintable-characters row the value loses its leading space, the byte \x01 and the pair
  // \xC3\xA9, and ends at \xFF, so the D after it is lost and "UnitName=AB C" is left.
  auto received = [&sink](std::vector<std::string> expected) {
    return [&sink, expected](TqdcPPGet& g) {
      EXPECT_EQ(sink.Received, expected);
      // The row for the unknown parameter does not look at the sink. Anything delivered there
      // would still be in it when the next row compares, and would fail that row.
      sink.Received.clear();
    };
  };
  // Both strings are copied into the closure. The UnitName that the "set" row writes is read back
  // by the row after it, so those two rows have to stay together.
  auto set = [](std::string parameter, std::string value) {
    return [=](TqdcPPSet& s) {
      s.SessionName = "S1";
      s.Parameter = parameter;
      s.Value = value;
    };
  };
  // The closures in this table refer to percents, counts and sink, so all three are declared above
  // it and live until RunCases returns.
  RunCases(
      server, c,
      {
          Row<TqdcPPLock>(
              "lock",
              [](TqdcPPLock& l) {
                // L1 is the name the start row and both unlock rows use, so it has to be the same
                // in all of them.
                l.LockName = "L1";
                l.Network = "254";
              },
              "pp lock L1 254", "", "done"),
          Row<TqdcPPLock>(
              "lock held elsewhere",
              [](TqdcPPLock& l) {
                // The setup is the same as in the row before; the refusal comes from the forced
                // 425 reply and not from L1 being held already. The lock taken by the first row is
                // therefore still there for the start.
                l.LockName = "L1";
                l.Network = "254";
              },
              "pp lock L1 254", Answer("pp lock", "425 Lock failed: held"),
              "EQaldoNetworkLockFailed: "),
          Row<TqdcPPStart>(
              "start",
              [](TqdcPPStart& s) {
                // S1 is the session that the rows below work in, up to the first "end" row. The
                // open-sessions row later shows it tied to L1.
                s.SessionName = "S1";
                s.LockName = "L1";
                // A time-out of 1 is set here and 8000 is expected afterwards, which shows that
                // start replaces the caller's value.
                s.SetTimeOut(1);
              },
              "pp start S1 L1", "", "done", nullptr, 8000),
          Row<TqdcPPStart>(
              "start without a lock",
              [](TqdcPPStart& s) {
                // This start must fail for the later list of open sessions to hold S1 alone,
                // without S2.
                s.SessionName = "S2";
                s.LockName = "NOLOCK";
              },
              "pp start S2 NOLOCK", "", "EQaldoFailedToStartProgrammingSesssion: "),

          // Six parameters read: every line reports its share, halves rounded to even.
          Row<TqdcPPLoad>("load", load("254/p/12", false), "pp load S1 254/p/12", "", "done",
                          [&](TqdcPPLoad& l) {
                            EXPECT_EQ(l.ResultCode, qrcDone);
                            // The check is called in place because this row looks at ResultCode
                            // too. Of six parameters, 1/6 is 16.67 and gives 17, 2/6 is 33.33 and
                            // gives 33, and 6/6 gives 100. The forced "read 1/8" further down is
                            // 12.5 and gives 12, where rounding halves up would give 13. That
                            // reply is a continuation line with no final one after it, so the
                            // command reports its progress and still ends by time-out.
                            percentsWere({17, 33, 50, 67, 83, 100})(l);
                          }),
          Row<TqdcPPLoad>("load of every parameter", load("254/p/12", true),
                          "pp load S1 254/p/12 all", "", "done",
                          percentsWere({17, 33, 50, 67, 83, 100})),
          Row<TqdcPPLoad>("progress of an eighth", load("254/p/12", false), "pp load S1 254/p/12",
                          Answer("pp load", "120-read 1/8"),
                          "EQaldoCommandTimeOut: The gateway did not answer within 20 seconds",
                          percentsWere({12})),
          Row<TqdcPPLoad>("load of no unit", load("254/p/99", false), "pp load S1 254/p/99", "",
                          "EQaldoUnitAddressNotFound: "),

          Row<TqdcPPGet>("get", get("UnitName"), "pp get S1 UnitName", "", "done",
                         [&](TqdcPPGet& g) {
                           // Value holds the text after the equals sign, while the sink is given
                           // the whole "name=value" pair.
                           EXPECT_EQ(g.Value, "DIMMER1");
                           EXPECT_EQ(g.ParameterCount, 1);
                           EXPECT_EQ(g.ResultCode, qrcDone);
                           received({"UnitName=DIMMER1"})(g);
                         }),
          Row<TqdcPPGet>("get of every parameter", get(""), "pp get S1 *", "", "done",
                         [&](TqdcPPGet& g) {
                           EXPECT_EQ(g.ParameterCount, 6);
                           // After a get of several parameters Value is that of the last line,
                           // here NetVoltage, so a caller who wants the others has to use the
                           // receiver.
                           EXPECT_EQ(g.Value, "35.5");
                           // The first 1 comes from the UnitName row before this one; the run from
                           // 1 to 6 belongs to this get.
                           EXPECT_EQ(counts, (std::vector<int32_t>{1, 1, 2, 3, 4, 5, 6}));
                           received({"UnitType=DIM4", "UnitName=DIMMER1", "Application=56 202",
                                     "GroupAddress=7 255", "Burden=1", "NetVoltage=35.5"})(g);
                         }),
          Row<TqdcPPGet>("get of an unknown parameter", get("Colour"), "pp get S1 Colour", "",
                         "done", [&](TqdcPPGet& g) { EXPECT_EQ(g.ParameterCount, 0); }),
          // Only printable characters up to a character 255 reach the receiver.
          Row<TqdcPPGet>("value with unprintable characters", get("UnitName"), "pp get S1 UnitName",
                         Answer("pp get",
                                "315 UnitName= A\x01"
                                "B\xC3\xA9"
                                " C\xFF"
                                "D"),
                         "done", received({"UnitName=AB C"})),
          Row<TqdcPPGet>(
              "get for no receiver that takes parameters",
              [&](TqdcPPGet& g) {
                get("UnitName")(g);
                // This has to come after the call to get, which sets Receiver to the sink. The
                // command itself serves as an object of a class that takes no parameters, and the
                // exception is expected to name that class.
                g.Receiver = &g;
              },
              "pp get S1 UnitName", "", "Exception: Unsupported class type TqdcPPGet"),
          Row<TqdcPPGet>(
              "value unreadable", get("Level"), "pp get S1 Level",
              Answer("pp get", "408 Operation failed: Number format error in parameter: Level"),
              "EQaldoCommandError: Number format error in parameter: Level",
              [](TqdcPPGet& g) {
                // The name at the end of the refusal is collected in the command as well as told
                // in the exception, so a caller who catches the exception can still ask which
                // parameter was unreadable.
                EXPECT_EQ(g.FormatErrorParameters, std::vector<std::string>{"Level"});
              }),
          Row<TqdcPPGet>("read failed", get("Level"), "pp get S1 Level",
                         Answer("pp get", "408 Operation failed: Read failed"),
                         "EQaldoReadFailed: 408 Operation failed: Read failed"),
          Row<TqdcPPGet>("out of range", get("Level"), "pp get S1 Level",
                         Answer("pp get", "408 Operation failed: value out of range"),
                         "EQaldoUnitParameterRangeError: "),
          Row<TqdcPPGet>("no network", get("Level"), "pp get S1 Level",
                         Answer("pp get", "408 Operation failed: unable to connect to network"),
                         "EQaldoUnableToConnectToNetwork: "),

          Row<TqdcPPSet>(
              "set", set("UnitName", "KITCHEN"), "pp set S1 UnitName KITCHEN", "", "done",
              [](TqdcPPSet& s) { EXPECT_EQ(s.ResultCode, qrcDone); }, 8000),
          Row<TqdcPPGet>("get after set", get("UnitName"), "pp get S1 UnitName", "", "done",
                         received({"UnitName=KITCHEN"})),
          Row<TqdcPPSet>("set of an unknown parameter", set("Colour", "1"), "pp set S1 Colour 1",
                         "", "EQaldoUnitParameterMissingError: "),
          Row<TqdcPPSet>("set outside sixbit", set("UnitName", "kitchen"),
                         "pp set S1 UnitName kitchen", "", "EQaldoBadSixbitString: "),
          Row<TqdcPPSet>("set out of range", set("Burden", "7"), "pp set S1 Burden 7",
                         Answer("pp set", "462 VALUE OUT OF RANGE in parameter Burden"),
                         "EQaldoUnitSaveParameterRangeError: "),
          Row<TqdcPPSet>("set refused", set("Burden", "7"), "pp set S1 Burden 7",
                         Answer("pp set", "400 Syntax Error"), "EQaldoObjectSyntaxError: "),
          Row<TqdcPPSet>(
              "set without a value", set("Burden", "7"), "pp set S1 Burden 7",
              Answer("pp set",
                     "408 Operation failed: No valid or current value for parameter Burden"),
              "EQaldoUnitSaveParameterNoValue: "),

          Row<TqdcPPSave>(
              "save", save("254/p/12"), "pp save S1 254/p/12", "", "done",
              [&](TqdcPPSave& s) {
                EXPECT_EQ(s.ResultCode, qrcDone);
                // These six shares are save's own, because each load row that reports progress has
                // emptied the vector after its check.
                percentsWere({17, 33, 50, 67, 83, 100})(s);
              },
              TQaldoCommand::DefaultTimeOut),
          Row<TqdcPPSave>("save onto another type", save("254/p/13"), "pp save S1 254/p/13", "",
                          "EQaldoUnitSaveFirmwareVersionMismatch: "),
          Row<TqdcPPSave>("save to no unit", save("254/p/99"), "pp save S1 254/p/99", "",
                          "EQaldoUnitFailedToSave: "),
          Row<TqdcPPSave>(
              "save unanswered by the unit", save("254/p/12"), "pp save S1 254/p/12",
              Answer("pp save", "408 Operation failed: no response to page setting command"),
              "EQaldoUnitFailedToSave: "),
          Row<TqdcPPSave>(
              "run/halt flag", save("254/p/12"), "pp save S1 254/p/12",
              Answer("pp save", "408 Operation failed: Set or reset of run/halt flag failed"),
              "EQaldoRunHaltFlagFailed: "),

          Row<TqdcPPUnits>("open sessions", nullptr, "pp units", "", "done",
                           [](TqdcPPUnits& u) {
                             // The gateway's line is kept whole, with its code 121 in front, and
                             // is not split into name and lock.
                             EXPECT_EQ(u.SessionLines,
                                       std::vector<std::string>{"121 name=S1 lock=L1"});
                           }),
          Row<TqdcPPResetToDefaults>("reset to defaults", Session<TqdcPPResetToDefaults>("S1"),
                                     "PP RESET_TO_DEFAULTS S1", "", "done"),
          Row<TqdcPPGet>("defaults", get("Burden"), "pp get S1 Burden", "", "done",
                         received({"Burden=0"})),
          Row<TqdcPPResetToDefaults>("reset of no session", Session<TqdcPPResetToDefaults>("S9"),
                                     "PP RESET_TO_DEFAULTS S9", "",
                                     "EQaldoProgrammingSessionNotFound: "),
          Row<TqdcPPEnd>("end", Session<TqdcPPEnd>("S1"), "pp end S1", "", "done"),
          Row<TqdcPPEnd>("end of no session", Session<TqdcPPEnd>("S1"), "pp end S1", "",
                         "EQaldoProgrammingSessionNotFound: "),
          Row<TqdcPPEnd>("end failed", Session<TqdcPPEnd>("S1"), "pp end S1",
                         Answer("pp end", "408 Operation failed"), "EQaldoUnitFailedToSave: "),
          // The session went: each command of it is refused at once.
          Row<TqdcPPSet>("set in a session gone", set("Burden", "1"), "pp set S1 Burden 1", "",
                         "EQaldoProgrammingSessionNotFound: "),
          Row<TqdcPPSave>("save of a session gone", save("254/p/12"), "pp save S1 254/p/12", "",
                          "EQaldoProgrammingSessionNotFound: "),
          Row<TqdcPPLoad>("load into a session gone", load("254/p/12", true),
                          "pp load S1 254/p/12 all", "", "EQaldoProgrammingSessionNotFound: "),
          Row<TqdcPPGet>("get in a session gone", get(""), "pp get S1 *", "",
                         "EQaldoProgrammingSessionNotFound: "),
          Row<TqdcPPEnd>("end refused", Session<TqdcPPEnd>("S1"), "pp end S1",
                         Answer("pp end", "400 Syntax Error"), "EQaldoObjectSyntaxError: "),
          Row<TqdcPPGet>(
              "get in no session",
              [&](TqdcPPGet& g) {
                get("UnitName")(g);
                // Set after get has put in S1, so that only the session differs from an ordinary
                // read of UnitName.
                g.SessionName = "S9";
              },
              "pp get S9 UnitName",
              Answer("pp get",
                     "408 Operation failed: No valid or current value for parameter UnitName"),
              "EQaldoUnitParametersEmpty: ",
              [](TqdcPPGet& g) {
                // A refusal for want of a value fills a different list from a number format error,
                // which goes to FormatErrorParameters.
                EXPECT_EQ(g.NoValueParameters, std::vector<std::string>{"UnitName"});
              }),
          Row<TqdcPPUnits>("no open sessions", nullptr, "pp units", "", "done",
                           [](TqdcPPUnits& u) { EXPECT_TRUE(u.SessionLines.empty()); }),
          Row<TqdcPPUnlock>(
              "unlock", [](TqdcPPUnlock& u) { u.LockName = "L1"; }, "pp unlock L1", "", "done"),
          Row<TqdcPPUnlock>(
              "unlock of no lock", [](TqdcPPUnlock& u) { u.LockName = "L1"; }, "pp unlock L1", "",
              "EQaldoParameterUnlockFailed: "),
      });
}

// An object of another class made where the receiver was, as the allocator may do once the
// receiver is freed, is not taken for a receiver.
class TNotASink : public TObject {
  // The class name given here is the one the second run's exception text is expected to end with.
  KEL_CLASS(TNotASink, TObject)
 public:
  std::vector<std::string> Unused;
};

// One command runs twice with the same Receiver pointer while the object behind it changes class.
// A command that remembered the answer of its first check would treat the second object as a sink,
// so the class has to be looked at on each run.
TEST_F(ProgrammingCommandTest, AGetRunAgainLooksAtItsReceiverAgain) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server, "HOME");
  TOwned<TqdcPPGet> get(New<TqdcPPGet>(&c));
  get->SessionName = "S1";
  get->SetParameterName("UnitName");
  // The buffer is as large as the bigger of the two classes and has the strictest fundamental
  // alignment, so either object can be built at its start. Building both there makes the reuse of
  // the address certain, which two ordinary allocations could not promise.
  alignas(
      std::max_align_t) unsigned char storage[std::max(sizeof(TParameterSink), sizeof(TNotASink))];
  auto* sink = new (storage) TParameterSink;
  get->Receiver = sink;
  // No session was started in this test, so the value has to come from a forced reply. It is
  // forced again before the second run.
  server.Fault(Answer("pp get", "315 UnitName=DIMMER1"));
  // The successful first run matters: it shows that the command accepted this very address before
  // the object there was replaced.
  EXPECT_EQ(RunOutcome(*get), "done");
  EXPECT_EQ(sink->Received, std::vector<std::string>{"UnitName=DIMMER1"});
  // An object made by placement new is not destroyed on its own, so its destructor is called by
  // hand. The bytes stay, and the command still holds their address.
  sink->~TParameterSink();
  auto* other = new (storage) TNotASink;
  // Receiver is compared as a TObject pointer, the type through which the command sees it. If the
  // addresses differed, the second run would prove nothing about reuse, so the test stops here
  // instead of going on.
  ASSERT_EQ(static_cast<TObject*>(other), get->Receiver);
  server.Fault(Answer("pp get", "315 UnitName=DIMMER1"));
  // The same forced reply that ended in "done" before must now be refused, so the difference can
  // only come from the object at the address.
  EXPECT_EQ(RunOutcome(*get), "Exception: Unsupported class type TNotASink");
  other->~TNotASink();
}

// No session is opened here. The load rows live on forced replies alone, while most of the quick
// reads and lock cancellations are answered by the simulator.
TEST_F(ProgrammingCommandTest, LoadRefusalsQuickReadsAndCancelledLocks) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server, "HOME");
  auto load = [](TqdcPPLoad& l) {
    l.SessionName = "S1";
    l.Unit = "254/p/12";
  };
  std::vector<TCommandCase> rows;
  // Each pair is a forced reply and the outcome load must draw from it. A number format error
  // still ends as "done" for load, although get raises on the same words. A failed address set and
  // a failed recall share one exception.
  std::pair<std::string, std::string> refusals[] = {
      {"408 Operation failed: Number format error", "done"},
      {"408 Operation failed: Parsing Error in unit spec", "EQaldoUnitSpecParseError: "},
      {"408 Operation failed: Address set failed", "EQaldoUnitFailedToRead: "},
      {"408 Operation failed: Recall failed", "EQaldoUnitFailedToRead: "},
      {"408 Operation failed: Value out of range", "EQaldoUnitParameterRangeError: "},
      {"408 Operation failed: Set or reset of run/halt flag failed", "EQaldoRunHaltFlagFailed: "},
  };
  // The reply text doubles as the row's name, so a failing row can be told by the words that
  // caused it.
  for (auto& [reply, outcome] : refusals)
    rows.push_back(
        Row<TqdcPPLoad>(reply, load, "pp load S1 254/p/12", Answer("pp load", reply), outcome));
  // A quick read names the unit directly and has no session name, which is why these rows work
  // without lock or start.
  auto quick = [](std::string unit, std::string parameter) {
    return [=](TqdcppQuickGet& q) {
      q.Unit = unit;
      q.SetParameter(parameter);
    };
  };
  // A quick read that finds no such unit or parameter is expected to end as "done" with no value,
  // not to raise. The caller therefore has to look at Value, as the outcome does not tell the two
  // cases apart.
  auto quickValue = [](std::string value) {
    return [=](TqdcppQuickGet& q) { EXPECT_EQ(q.Value, value); };
  };
  auto cancel = [](std::string network) {
    return [=](TqdcppCancelLock& k) { k.Network = network; };
  };
  // The code tells apart two failures that both raise: cancelling for network 9 leaves qrcNone,
  // while a syntax error sets qrcError.
  auto cancelResult = [](uint8_t code) {
    return [=](TqdcppCancelLock& k) { EXPECT_EQ(k.ResultCode, code); };
  };
  std::vector<TCommandCase> more = {
      Row<TqdcppQuickGet>("quick read", quick("254/p/12", "UnitName"),
                          "pp quickget 254/p/12 UnitName", "", "done", quickValue("DIMMER1")),
      Row<TqdcppQuickGet>("quick read of no unit", quick("254/p/99", "UnitName"),
                          "pp quickget 254/p/99 UnitName", "", "done", quickValue("")),
      Row<TqdcppQuickGet>("quick read of no parameter", quick("254/p/12", "Colour"),
                          "pp quickget 254/p/12 Colour", "", "done", quickValue("")),
      Row<TqdcppQuickGet>("quick read of no parameter, in the words of a set",
                          quick("254/p/12", "Colour"), "pp quickget 254/p/12 Colour",
                          Answer("pp quickget", "460 No such parameter: Colour"), "done",
                          quickValue("")),
      Row<TqdcppQuickGet>("quick read of an element not found that is no unit",
                          quick("254/p/12", "Colour"), "pp quickget 254/p/12 Colour",
                          Answer("pp quickget", "401 Bad object or device ID: Element Colour not found"),
                          "done", quickValue("")),
      Row<TqdcppCancelLock>("cancel lock", cancel("254"), "pp cancel_lock 254", "", "done",
                            cancelResult(qrcDone), 1000),
      Row<TqdcppCancelLock>("cancel lock of no network", cancel("9"), "pp cancel_lock 9", "",
                            "EQaldoFailedToCancelLock: ", cancelResult(qrcNone)),
      Row<TqdcppCancelLock>("cancel lock refused", cancel("254"), "pp cancel_lock 254",
                            Answer("pp cancel_lock", "400 Syntax Error"),
                            "EQaldoCommandError: Syntax Error", cancelResult(qrcError)),
  };
  // The two groups are joined so that one run on one connection covers them, with the load
  // refusals first.
  rows.insert(rows.end(), more.begin(), more.end());
  RunCases(server, c, rows);
}

// A unit the gateway holds no usable spec for is refused in words each command reads its own
// way: a reply that only begins like one of them is left to whichever rule it does match.
TEST_F(ProgrammingCommandTest, UnitSpecRefusalsAreReadByEachCommandsOwnWords) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server, "HOME");
  const std::string noSpec = "EQaldoNoUnitSpecAvailable: ", badSpec = "EQaldoBadUnitSpec: ";
  // A refusal no rule of the command reads is told in the gateway's words.
  auto refused = [](const std::string& reason) { return "EQaldoCommandError: " + reason; };
  auto load = [](TqdcPPLoad& l) {
    l.SessionName = "S1";
    l.Unit = "254/p/12";
  };
  // Load accepts several wordings for a missing spec, the spelling "Specifcation" and all capitals
  // among them, but "No unit" alone is not enough. "Bad Unit" alone is enough for load, unlike for
  // get and set.
  auto loadRow = [&](const std::string& reply, const std::string& outcome) {
    return Row<TqdcPPLoad>(reply, load, "pp load S1 254/p/12", Answer("pp load", reply), outcome);
  };
  auto get = [](TqdcPPGet& g) {
    g.SessionName = "S1";
    g.SetParameterName("Level");
  };
  // Get needs the full "Bad unit specification". "Bad unit value out of range" begins the same way
  // but must reach the range rule, so matching on the first two words would give the wrong
  // exception.
  auto getRow = [&](const std::string& reply, const std::string& outcome) {
    return Row<TqdcPPGet>(reply, get, "pp get S1 Level", Answer("pp get", reply), outcome);
  };
  auto set = [](TqdcPPSet& s) {
    s.SessionName = "S1";
    s.Parameter = "Burden";
    s.Value = "1";
  };
  // Set is tried with the same words in capitals and in mixed case, and both must give the same
  // exception; its match must not depend on case.
  auto setRow = [&](const std::string& reply, const std::string& outcome) {
    return Row<TqdcPPSet>(reply, set, "pp set S1 Burden 1", Answer("pp set", reply), outcome);
  };
  // The parameter is an argument because the verdict depends on it: the same bad-spec reply ends
  // as "done" when Colour is asked for and raises when no parameter is named.
  auto quickRow = [&](const std::string& parameter, const std::string& reply,
                      const std::string& outcome) {
    // The parameter is added to the row's name because two rows force the same reply and could not
    // be told apart by it.
    return Row<TqdcppQuickGet>(
        reply + " for '" + parameter + "'",
        [parameter](TqdcppQuickGet& q) {
          q.Unit = "254/p/12";
          q.SetParameter(parameter);
        },
        "pp quickget 254/p/12 " + parameter, Answer("pp quickget", reply), outcome);
  };
  // Get, set and quick read are given this identical text, so a difference between their outcomes
  // comes from the command and not from the wording.
  const std::string badUnit = "408 Operation failed: Bad unit specification";
  // Where no rule matches, the expected text lacks the code and the words "Operation failed: ". So
  // "408 Operation failed: Bad unit" becomes "Bad unit", and "408 No unit" becomes "No unit".
  RunCases(server, c,
           {
               loadRow("408 Operation failed: Unit spec file DIM4.xml not Found", noSpec),
               loadRow("408 Operation failed: Map file DIM4.map not Found",
                       refused("Map file DIM4.map not Found")),
               loadRow("401 No unit specification for 254/p/12", noSpec),
               loadRow("408 No Unit Specifcation", noSpec),
               loadRow("408 NO UNIT SPECIFICATION", noSpec),
               loadRow("408 No unit", refused("No unit")),
               loadRow("408 Bad Unit", badSpec),

               getRow(badUnit, badSpec),
               getRow("408 Operation failed: Bad unit value out of range",
                      "EQaldoUnitParameterRangeError: "),
               getRow("408 Operation failed: Bad unit", refused("Bad unit")),

               setRow("408 OPERATION FAILED: BAD UNIT SPECIFICATION", badSpec),
               setRow(badUnit, badSpec),
               setRow("408 Operation failed: Bad unit", refused("Bad unit")),

               quickRow("Colour", badUnit, "done"),
               quickRow("", badUnit, badSpec),
               quickRow("", "408 Operation failed: Bad unit", refused("Bad unit")),
           });
}

// These commands need no programming session; they address a unit by itself. Similar refusals are
// worded differently by each: "408 Operation failed: bus busy" becomes "Operation failed" for
// qsync but "bus busy" for the raw values. Rules for one command can therefore not be shared with
// another without changing what callers see.
TEST_F(ProgrammingCommandTest, UnitOperations) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server, "HOME");
  RunCases(server, c,
           {
               // sync replaces the caller's time-out; Psync and qsync keep it.
               Row<TqdcSync>("sync", Unit<TqdcSync>("254/p/12", 3000), "DO 254/p/12 sync", "",
                             "done", nullptr, 50000),
               Row<TqdcSync>("sync of no unit", Unit<TqdcSync>("254/p/99"), "DO 254/p/99 sync", "",
                             "EQaldoErrorAddressNotFound: "),
               Row<TqdcDoPsync>("Psync", Unit<TqdcDoPsync>("254/p/12", 1000), "do 254/p/12 Psync",
                                "", "done", nullptr, 1000),
               Row<TqdcDoPsync>("Psync default time-out", Unit<TqdcDoPsync>("254/p/12"),
                                "do 254/p/12 Psync", "", "done", nullptr, 30000),
               Row<TqdcDoPsync>("Psync of no unit", Unit<TqdcDoPsync>("254/p/99"),
                                "do 254/p/99 Psync", "", "EQaldoErrorPSyncUnitNotFound: "),
               Row<TqdcDoPsync>("Psync without access", Unit<TqdcDoPsync>("254/p/12"),
                                "do 254/p/12 Psync",
                                Answer("do", "420 Access denied: Insufficient access level"),
                                "EQaldoCommandError: Insufficient access"),
               Row<TqdcDoPsync>("Psync without a catalogue", Unit<TqdcDoPsync>("254/p/12"),
                                "do 254/p/12 Psync", Answer("do", "408 No catalogue"),
                                "EQaldoCommandError: No Catalog Available"),
               Row<TqdcDoQSync>("qsync", Unit<TqdcDoQSync>("254/p/12"), "do 254/p/12 qsync", "",
                                "done", nullptr, 30000),
               Row<TqdcDoQSync>("qsync of no unit", Unit<TqdcDoQSync>("254/p/99"),
                                "do 254/p/99 qsync", "", "EQaldoErrorPSyncUnitNotFound: "),
               Row<TqdcDoQSync>("qsync failed", Unit<TqdcDoQSync>("254/p/12"), "do 254/p/12 qsync",
                                Answer("do", "408 Operation failed: bus busy"),
                                "EQaldoCommandError: Operation failed"),
               Row<TqdcDoQSync>("qsync without a catalogue", Unit<TqdcDoQSync>("254/p/12"),
                                "do 254/p/12 qsync", Answer("do", "408 No catalogue"),
                                "EQaldoCommandError: No Catalog Available"),
               Row<TqdcDoQSync>("qsync without access", Unit<TqdcDoQSync>("254/p/12"),
                                "do 254/p/12 qsync", Answer("do", "420 Access denied"),
                                "EQaldoCommandError: Insufficient access"),
               Row<TqdcResetWirelessOpStats>("statistics reset",
                                             Unit<TqdcResetWirelessOpStats>("254/p/21", 1),
                                             "do 254/p/21 ResetOpStats", "", "done", nullptr, 8000),
               Row<TqdcResetWirelessOpStats>(
                   "statistics reset of no unit", Unit<TqdcResetWirelessOpStats>("254/p/99"),
                   "do 254/p/99 ResetOpStats", "", "EQaldoErrorResetOpStatsUnitNotFound: "),
               Row<TqdcDoReadRawValues>("raw values", Unit<TqdcDoReadRawValues>("254/p/12"),
                                        "do 254/p/12 readrawvalues", "", "done", nullptr, 10000),
               Row<TqdcDoReadRawValues>(
                   "raw values of no unit", Unit<TqdcDoReadRawValues>("254/p/99"),
                   "do 254/p/99 readrawvalues", "", "EQaldoCommandError: Unit not found"),
               Row<TqdcDoReadRawValues>("raw values failed", Unit<TqdcDoReadRawValues>("254/p/12"),
                                        "do 254/p/12 readrawvalues",
                                        Answer("do", "408 Operation failed: bus busy"),
                                        "EQaldoCommandError: bus busy"),
               Row<TqdcDoReadRawValues>(
                   "raw values not supported", Unit<TqdcDoReadRawValues>("254/p/12"),
                   "do 254/p/12 readrawvalues", Answer("do", "402 Operation not supported"),
                   "EQaldoCommandError: Operation not supported"),
               // Only "202 Done" completes it: another final reply fails it at once.
               Row<TqdcDoReadRawValues>("raw values answered otherwise",
                                        Unit<TqdcDoReadRawValues>("254/p/12"),
                                        "do 254/p/12 readrawvalues", Answer("do", "200 OK"),
                                        "EQaldoCommandError: Unknown Response Received \"200 OK\""),
           });
  // The helper runs against the simulator's own reply first, so that the false further down can be
  // put down to the silence and not to the unit's address.
  EXPECT_TRUE(ResetUnitWirelessStatistics(&c, "254/p/21"));
  // The silence is limited to one "do" command and is set only after the successful call, which
  // sends a "do" line too.
  server.Fault("silence for do times 1");
  TJumpingClock clock;
  // Declared after the clock it refers to, so it is destroyed first and does not outlive it.
  plat::TScopedClock scope(clock);
  // An unanswered reset is reported as false and not by an exception, so callers of the helper
  // have to test its result.
  EXPECT_FALSE(ResetUnitWirelessStatistics(&c, "254/p/21"));
}

}  // namespace
