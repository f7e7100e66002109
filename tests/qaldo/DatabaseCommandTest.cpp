// Database commands against the simulator: reading, adding, writing, deleting, saving,
// copying and renaming objects and values of the project's tag database.
#include <pugixml.hpp>

#include "support/QaldoTestSupport.h"
#include "qaldo/TQaldoLook.h"
#include "qaldo/commands/TqdcDB.h"
#include "qaldo/commands/TqdcGet.h"
#include "qaldo/commands/TqdcPP.h"
#include "qaldo/commands/TqdcProject.h"

using namespace qtest;

namespace {

// Sends database commands from a connected communicator to a simulated server and checks the line
// sent, the outcome and the fields left in the command. Two tests hand tables of rows to RunCases:
// a row fills a command, names the line expected at the server, may script the answer, and gives
// the outcome as "done" or as exception type and message. Rows of one test share a server, so
// their order matters: a later row reads, writes or deletes what an earlier one made. The last
// test works without the table, since it must prove that a refused command never reached the
// server.
class DatabaseCommandTest : public QaldoTest {};

// The time-out of 1 is a decoy: the first row expects 8000 after the run, so the command has to
// put its own value in place. The path is captured by value because the row runs after this
// function has returned.
std::function<void(TqdcDBGet&)> DbGet(std::string path) {
  return [=](TqdcDBGet& g) {
    g.Path = path;
    g.SetTimeOut(1);
  };
}

// Checks the value on failed reads too: the rows that raise expect it empty. The result code
// separates what the exception type does not, as a missing value gives qrcNull and a missing
// object qrcError.
std::function<void(TqdcDBGet&)> Read(std::string value, uint8_t resultCode) {
  return [=](TqdcDBGet& g) {
    EXPECT_EQ(g.Value, value);
    EXPECT_EQ(g.ResultCode, resultCode);
  };
}

TEST_F(DatabaseCommandTest, ValuesAreReadAddedWrittenAndDeleted) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server, "HOME");
  std::string added;  // the OID the server gives the new group
  // The "stale" OID shows that a run clears the field: the row answered with a plain "200 OK"
  // expects it empty, which a leftover would spoil.
  auto add = [](std::string path, std::string item) {
    return [=](TqdcDBAdd& a) {
      a.Path = path;
      a.Item = item;
      a.NewOid = "stale";
    };
  };
  // The inner lambda keeps a reference to added, so the path is put together when the row runs and
  // not when the table is built. The string must therefore outlive the lambdas, which is why it is
  // declared first.
  auto set = [&added](std::string value) {
    return [&added, value](TqdcDBSet& s) {
      s.Path = "!" + added + "/TagName";
      s.Value = value;
    };
  };
  auto remove = [&added](TqdcDBDelete& d) { d.Path = "!" + added; };
  // In the long value row two spaces and 300 letters follow "Note=". The first 255 characters are
  // the two spaces and 253 letters, and trimming leaves the 253 that are expected; trimming first
  // would have left 255.
  RunCases(server, c,
           {
               Row<TqdcDBGet>("value by OID", DbGet("!20/TagName"), "dbget !20/TagName", "", "done",
                              Read("Main", qrcDone), 8000),
               Row<TqdcDBGet>("value by address", DbGet("254/56/7/TagName"),
                              "dbget 254/56/7/TagName", "", "done", Read("Kitchen", qrcDone)),
               // Cut to 255 characters first, then trimmed.
               Row<TqdcDBGet>("long value", DbGet("!20/Note"), "dbget !20/Note",
                              Answer("dbget", "342 Note=  " + std::string(300, 'v')), "done",
                              Read(std::string(253, 'v'), qrcDone)),
               Row<TqdcDBGet>("missing value", DbGet("!20/Colour"), "dbget !20/Colour", "",
                              "EQaldoCommandError: Object is null", Read("", qrcNull)),
               Row<TqdcDBGet>("missing object", DbGet("!999/TagName"), "dbget !999/TagName", "",
                              "EQaldoCommandError: Element Not Found", Read("", qrcError)),
               Row<TqdcDBGet>("no value name", DbGet("!30"), "dbget !30", "",
                              "EQaldoCommandError: Syntax Error", Read("", qrcError)),

               Row<TqdcDBAdd>(
                   "add", add("!30", "Group"), "DBAdd !30 Group", "", "done",
                   [&added](TqdcDBAdd& a) {
                     EXPECT_FALSE(a.NewOid.empty());
                     // Passes the server's OID on to the second table. The adds that follow have
                     // scripted answers and do not change it.
                     added = a.NewOid;
                   },
                   18000),
               // A plain "200 OK" completes the add; whether an OID is wanted is the caller's.
               Row<TqdcDBAdd>("add answered OK", add("!30", "Group"), "DBAdd !30 Group",
                              Answer("dbadd", "200 OK"), "done",
                              [](TqdcDBAdd& a) { EXPECT_EQ(a.NewOid, ""); }),
               Row<TqdcDBAdd>("add answered OK with an OID", add("!30", "Group"), "DBAdd !30 Group",
                              Answer("dbadd", "200 OK OID= 77 "), "done",
                              [](TqdcDBAdd& a) { EXPECT_EQ(a.NewOid, "77"); }),
               Row<TqdcDBAdd>("add without an element", add("!30", ""), "DBAdd !30 ", "",
                              "EQaldoCommandError: Syntax Error"),
               Row<TqdcDBAdd>("add under nothing", add("!30", "Group"), "DBAdd !30 Group",
                              Answer("dbadd", "401 Bad object or device ID: Object is null"),
                              "EQaldoCommandError: Object is null"),
           });
  // Without an OID every path below would be malformed and each row would fail for a reason of its
  // own, so the test stops here.
  ASSERT_FALSE(added.empty());
  const std::string object = "!" + added;
  // A separate table because the expected lines are plain strings, built before any row runs, and
  // they need the OID from the first table. The order counts: the value is written before it is
  // read back, and the second delete needs the first. A 401 ends a write as done although it fails
  // an add. For a 408 the message is the text after the colon, or all that follows the code when
  // there is none: "408 Busy" gives "Busy".
  RunCases(server, c,
           {
               Row<TqdcDBSet>("write", set("Hall"), "dbset " + object + "/TagName Hall", "", "done",
                              nullptr, 28000),
               Row<TqdcDBGet>("read back", DbGet(object + "/TagName"),
                              "dbget " + object + "/TagName", "", "done", Read("Hall", qrcDone)),
               Row<TqdcDBSet>("write answered 401", set("x"), "dbset " + object + "/TagName x",
                              Answer("dbset", "401 Bad object"), "done"),
               Row<TqdcDBSet>(
                   "write without a name",
                   [](TqdcDBSet& s) {
                     s.Path = "!30";
                     s.Value = "x";
                   },
                   "dbset !30 x", "", "EQaldoCommandError: Syntax Error"),
               Row<TqdcDBSet>("write without a project", set("x"), "dbset " + object + "/TagName x",
                              Answer("dbset", "440 No project"),
                              "EQaldoCommandError: No project to perform this operation on"),
               Row<TqdcDBSet>("write refused", set("x"), "dbset " + object + "/TagName x",
                              Answer("dbset", "446 Bad attribute"),
                              "EQaldoCommandError: Invalid Attribute"),
               // Group 7 of the application is the kitchen's: the server refuses it at once.
               Row<TqdcDBSet>(
                   "address in use",
                   [&added](TqdcDBSet& s) {
                     // The one refusal in this table with an exception type of its own, so a
                     // caller can tell a taken address from other failures without reading the
                     // message.
                     s.Path = "!" + added + "/Address";
                     s.Value = "7";
                   },
                   "dbset " + object + "/Address 7", "", "EQaldoAddressInUse: Address 7 in use"),
               Row<TqdcDBSet>("write failed", set("x"), "dbset " + object + "/TagName x",
                              Answer("dbset", "408 Operation failed: Store failed"),
                              "EQaldoCommandError: Store failed"),
               Row<TqdcDBSet>("write refused without a reason", set("x"),
                              "dbset " + object + "/TagName x", Answer("dbset", "408 Busy"),
                              "EQaldoCommandError: Busy"),
               // A continuation line tells how the write goes; the final line how it ended.
               Row<TqdcDBSet>("write that went on after a refusal line", set("x"),
                              "dbset " + object + "/TagName x",
                              "error \"408-Checking\" \"200 OK\" for dbset times 1", "done"),

               Row<TqdcDBDelete>("delete", remove, "DBDelete " + object, "", "done", nullptr, 8000),
               Row<TqdcDBDelete>("delete of a deleted object", remove, "DBDelete " + object, "",
                                 "EQaldoCommandError: Element not found"),
               Row<TqdcDBDelete>("delete refused", remove, "DBDelete " + object,
                                 Answer("dbdelete", "400 syntax error"),
                                 "EQaldoCommandError: Syntax Error"),
               // Read at once rather than waited out.
               Row<TqdcDBDelete>("delete the server would not do", remove, "DBDelete " + object,
                                 Answer("dbdelete", "408 Operation failed: Object in use"),
                                 "EQaldoCommandError: Object in use"),
               Row<TqdcDBDelete>("delete done after a refusal line", remove, "DBDelete " + object,
                                 "error \"408-Checking\" \"200 OK\" for dbdelete times 1", "done"),
           });
}

TEST_F(DatabaseCommandTest, SaveXmlCopyAndRename) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server, "HOME");
  auto xml = [](std::string path) { return [=](TqdcDBGetXML& x) { x.Path = path; }; };
  auto copy = [](std::string source, std::string destination) {
    return [=](TqdcDBCopy& x) {
      x.Source = source;
      x.Destination = destination;
    };
  };
  // Compares the OID exactly, spaces included: for the answer "301 1234" the command keeps
  // everything after the three digits, so " 1234" is expected.
  auto newOid = [](std::string oid) { return [=](TqdcDBCopy& x) { EXPECT_EQ(x.NewOid, oid); }; };
  // Saving maps 440 and 441 to fixed messages and quotes any other reply whole, continuation mark
  // included. A failed copy keeps the text after the colon untrimmed, hence the two spaces before
  // "Destination"; one belongs to the separator after the type name, the other to the reply.
  RunCases(
      server, c,
      {
          Row<TqdcDBSave>("save", nullptr, "dbSave", "", "done", nullptr, 1000),
          Row<TqdcDBSave>(
              "save without a database", nullptr, "dbSave", Answer("dbsave", "440 No project"),
              "EQaldoCommandError: There is no tag database to perform this operation on"),
          Row<TqdcDBSave>("save refused", nullptr, "dbSave", Answer("dbsave", "441 Invalid"),
                          "EQaldoCommandError: Could not save database (Validation Error)"),
          Row<TqdcDBSave>("save answered otherwise", nullptr, "dbSave",
                          Answer("dbsave", "300-Saving"),
                          "EQaldoCommandError: Unknown Response Received \"300-Saving\""),

          // The network's XML comes in several data lines, joined without breaks.
          Row<TqdcDBGetXML>(
              "xml", xml("!20"), "dbgetxml !20", "", "done",
              [](TqdcDBGetXML& x) {
                // Makes sure there were several lines to join; a single one would let the parse
                // below pass without testing the joining.
                EXPECT_GT(x.Replies.size(), 3u);
                pugi::xml_document doc;
                EXPECT_TRUE(doc.load_string(x.Xml.c_str())) << x.Xml;
                EXPECT_NE(x.Xml.find("Kitchen"), std::string::npos);
              },
              TQaldoCommand::DefaultTimeOut),
          Row<TqdcDBGetXML>("xml of nothing ends on the error line", xml("!999"), "dbgetxml !999",
                            "", "done", [](TqdcDBGetXML& x) { EXPECT_EQ(x.Xml, ""); }),

          Row<TqdcDBCopy>(
              "copy", copy("!50", "!20"), "dbcopy !50 !20", "", "done",
              [](TqdcDBCopy& x) { EXPECT_FALSE(x.NewOid.empty()); }, 8000),
          Row<TqdcDBCopy>("copy of no unit", copy("!999", "!20"), "dbcopy !999 !20", "",
                          "EQaldoCommandError: Unit not found"),
          Row<TqdcDBCopy>("copy into no network", copy("!50", "!30"), "dbcopy !50 !30", "",
                          "EQaldoDBCopyFailed:  Destination network not found"),
          // Without the colon the reason starts at the reply's 17th character.
          Row<TqdcDBCopy>("copy failed without a colon", copy("!50", "!20"), "dbcopy !50 !20",
                          Answer("dbcopy", "408 Operation failed because"),
                          "EQaldoDBCopyFailed: iled because"),
          Row<TqdcDBCopy>("copy answered without OID=", copy("!50", "!20"), "dbcopy !50 !20",
                          Answer("dbcopy", "301 1234"), "done", newOid(" 1234")),
          Row<TqdcDBCopy>("copy refused", copy("!50", "!20"), "dbcopy !50 !20",
                          Answer("dbcopy", "400 Syntax Error"), "EQaldoCommandError: Syntax Error"),

          Row<TqdcDBRenameNet>(
              "rename network",
              [](TqdcDBRenameNet& r) {
                // The old name is given as an OID and the new one as a network number. The OID
                // outlasts the renaming, so the next row can still ask for !20 and look for 253 in
                // its XML.
                r.SetOldName("!20");
                r.SetNewName("253");
              },
              "dbrenamenet !20 253", "", "done"),
          Row<TqdcDBGetXML>(
              "renamed", xml("!20"), "dbgetxml !20", "", "done",
              [](TqdcDBGetXML& x) { EXPECT_NE(x.Xml.find("253"), std::string::npos); }),
      });
}

// While a look stands, a command that would change what the gateway holds never leaves: it is
// refused, told to the event, and raised naming the look and the command; reads go out. The
// installer's own writes inside a look, and every write once the looks have ended, go out.
TEST_F(DatabaseCommandTest, AWriteInsideALookIsRefusedBeforeItLeaves) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server, "HOME");
  std::vector<std::string> told;
  // Setting a handler returns the one before it, which is kept here and put back at the end.
  TWriteInLookEvent outer =
      SetOnWriteInLook([&](const std::string& look, const std::string& command) {
        told.push_back(look + ": " + command);
      });
  // The command of the class, filled, on the connection.
  auto making = [&c]<class T>(std::function<void(T&)> fill) {
    // Returns a maker and not a command, because a row runs its command up to three times and each
    // run gets a fresh one. The cases wrap their lambdas in std::function so that the command type
    // can be deduced from its signature, which a bare lambda does not allow.
    return std::function<TOwned<TQaldoCommand>()>([&c, fill] {
      TOwned<T> command = MakeOwned<T>(&c);
      fill(*command);
      return TOwned<TQaldoCommand>(std::move(command));
    });
  };
  const struct TCase {
    const char* Name;
    std::function<TOwned<TQaldoCommand>()> Make;
    // Serves twice: as the command part of the refusal message and as the text looked for in the
    // lines the server received, so it must match the sent spelling exactly, "DBAdd" and "dbset"
    // alike.
    std::string Text;
    // For the generic command the class says nothing about writing; "Pp Set" has to be recognised
    // from its text, whatever the case.
    bool Writes;
  } cases[] = {
      {"a read", making(std::function([](TqdcDBGet& g) { g.Path = "!20/TagName"; })),
       "dbget !20/TagName", false},
      {"add", making(std::function([](TqdcDBAdd& a) {
         a.Path = "254/56";
         a.Item = "Group";
       })),
       "DBAdd 254/56 Group", true},
      {"value", making(std::function([](TqdcDBSet& v) {
         v.Path = "!20/TagName";
         v.Value = "Lamps";
       })),
       "dbset !20/TagName Lamps", true},
      {"delete", making(std::function([](TqdcDBDelete& d) { d.Path = "!20"; })), "DBDelete !20",
       true},
      {"project save", making(std::function([](TqdcProjectSave& p) { p.ProjectName = "HOME"; })),
       "project save HOME", true},
      {"a unit's value, named in any case",
       making(std::function([](TqdcGeneric& g) { g.GenericText = "Pp Set s1 Name X"; })),
       "Pp Set s1 Name X", true},
  };
  uint64_t mark = 0;
  // Moves the mark past the lines of the connect, so that the first check sees only what the cases
  // send.
  server.ReceivedLines(mark);
  // Tells whether the text arrived since the last call, as each call moves the mark on. It also
  // runs inside a look, which works because a noop is no write.
  auto sent = [&](const std::string& text) {
    // A round trip: what went before it has reached the server.
    TOwned<TqdcNoop> noop(New<TqdcNoop>(&c));
    noop->Execute();
    const std::vector<std::string> lines = server.ReceivedLines(mark);
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      // The closing bracket of the command id comes directly before the text, so the match is tied
      // to the start of the command and cannot hit the middle of another one.
      return line.find("]" + text) != std::string::npos;
    });
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.Name);
    told.clear();
    {
      TLook outerLook("the tree filled");
      {
        // With two looks standing the refusal names the inner one, as the expected message and the
        // event text both show.
        TLook look("a node shown");
        TOwned<TQaldoCommand> command = row.Make();
        if (row.Writes) {
          ExpectFailure<EQaldoWriteInLook>(
              [&] { command->Execute(); },
              "Refused while looking at the gateway (a node shown): " + row.Text);
          EXPECT_EQ(told, std::vector<std::string>{"a node shown: " + row.Text});
        } else {
          EXPECT_NO_THROW(command->Execute());
        }
        EXPECT_EQ(sent(row.Text), !row.Writes);
      }
      // The outer look still stands once the inner has ended.
      if (row.Writes) {
        // Makes a new command and is refused by the outer look alone. This is the second entry in
        // told for a row that writes.
        EXPECT_THROW(row.Make()->Execute(), EQaldoWriteInLook);
        EXPECT_FALSE(sent(row.Text));
      }
      {
        // Suspends the looks for its own scope only: outerLook is still alive here, yet none
        // counts as standing.
        TInstallerWrites asked;
        EXPECT_EQ(TLook::Standing(), nullptr);
        // Only a refusal by the look is a failure here. It is caught ahead of the general handler,
        // which would otherwise swallow it; the check for arrival below runs in either case.
        try {
          row.Make()->Execute();
        } catch (const EQaldoWriteInLook&) {
          ADD_FAILURE() << "refused where the installer asked";
        } catch (const std::exception&) {
          // The gateway's own answer to the command is not what this row is about.
        }
        EXPECT_TRUE(sent(row.Text));
      }
      // The outer look counts again once the installer's scope has ended. It is asserted because
      // the next line follows the pointer.
      ASSERT_NE(TLook::Standing(), nullptr);
      EXPECT_EQ(TLook::Standing()->What, "the tree filled");
    }
    EXPECT_EQ(TLook::Standing(), nullptr);
    // A write is told twice, under the inner look and under the outer one; the installer's own run
    // adds nothing, and neither does a read.
    EXPECT_EQ(told.size(), row.Writes ? 2u : 0u);
  }
  // The test's handler refers to the local vector told and must not outlive it.
  SetOnWriteInLook(std::move(outer));
}

}  // namespace
