// Project commands against the simulator: the lines they send, the verdicts they draw from
// each reply, and the upgrade road of a project that must be transformed first.
#include "support/QaldoTestSupport.h"
#include "platform/Clock.h"
#include "qaldo/commands/TqdcProject.h"

using namespace qtest;

namespace {

// Runs the project commands against a simulated gateway and checks the line sent, the outcome, the
// result code and the time-out. One long table takes projects through their life, and its rows
// depend on each other because they share the server's list of projects. Small templates build the
// setup and check closures, which works because the commands use the same field names. Two further
// tests follow an old project from the refused load through TransformProject to a load that
// completes, and separate the helper's false from its exception.
class ProjectCommandTest : public QaldoTest {};

// Serves the commands that need only a project name. A timeOut is passed where a row checks
// whether the command keeps or replaces it: use turns 3000 into 8000, while load leaves 3000 as it
// is.
template <class C>
std::function<void(C&)> Named(std::string project, uint32_t timeOut = 0) {
  return [project, timeOut](C& c) {
    c.ProjectName = project;
    // Without a time-out the setter is not called at all, so the row sees the value the command
    // chose for itself.
    if (timeOut) c.SetTimeOut(timeOut);
  };
}

// Rename and copy both take the old name in ProjectName and the new one in NewName, so one helper
// fills either. The order of the arguments is the order in which the names appear in the line
// sent.
template <class C>
std::function<void(C&)> Renamed(std::string from, std::string to) {
  return [from, to](C& c) {
    c.ProjectName = from;
    c.NewName = to;
  };
}

// "done" alone does not say what happened: creating a project under a taken name also ends as
// "done" and differs only by qrcExists. Rows use this check to tell such cases apart.
template <class C>
std::function<void(C&)> ResultIs(uint8_t code) {
  return [code](C& c) { EXPECT_EQ(c.ResultCode, code); };
}

// The names build on each other. NEWP is created, renamed to NEWER and copied to COPY; COPY is
// started, stopped and at last deleted. A row that adds or removes a project also changes the list
// the "dir" row expects.
TEST_F(ProjectCommandTest, EachCommandSendsItsLineAndJudgesTheReplies) {
  TSimServer server({}, kCommandFixture);
  // Connected without naming a project, so that the first row is the one that selects HOME.
  TQaldoCommunicator& c = ConnectedTo(server);
  RunCases(
      server, c,
      {
          // use: the communicator remembers the project; a time-out set before is replaced.
          Row<TqdcProjectUse>(
              "use", Named<TqdcProjectUse>("HOME", 3000), "project use HOME", "", "done",
              [&](TqdcProjectUse& u) {
                EXPECT_EQ(u.ResultCode, qrcDone);
                // The later use of NOPE is refused and expects HOME here again, so it relies on
                // this row having run first.
                EXPECT_EQ(c.CurrentProject, "HOME");
              },
              8000),
          Row<TqdcProjectUse>("use without a name", Named<TqdcProjectUse>(""), "project use ", "",
                              "EQaldoCommandError: Syntax Error",
                              ResultIs<TqdcProjectUse>(qrcError)),
          // No rule of use covers this refusal: it ends at once in the gateway's words and
          // keeps the project.
          Row<TqdcProjectUse>("use of an unknown project", Named<TqdcProjectUse>("NOPE"),
                              "project use NOPE", "", "EQaldoCommandError: Project not found",
                              [&](TqdcProjectUse&) { EXPECT_EQ(c.CurrentProject, "HOME"); }),

          Row<TqdcProjectNew>("new", Named<TqdcProjectNew>("NEWP", 5000), "project new NEWP", "",
                              "done", ResultIs<TqdcProjectNew>(qrcDone), 1000),
          Row<TqdcProjectNew>("new of a taken name", Named<TqdcProjectNew>("NEWP"),
                              "project new NEWP", "", "done", ResultIs<TqdcProjectNew>(qrcExists)),
          Row<TqdcProjectRename>("rename", Renamed<TqdcProjectRename>("NEWP", "NEWER"),
                                 "project rename NEWP NEWER", "", "done",
                                 ResultIs<TqdcProjectRename>(qrcDone), 1000),
          Row<TqdcProjectRename>(
              "rename onto a taken name", Renamed<TqdcProjectRename>("NEWER", "HOME"),
              "project rename NEWER HOME", "", "done", ResultIs<TqdcProjectRename>(qrcExists)),
          Row<TqdcProjectCopy>("copy", Renamed<TqdcProjectCopy>("NEWER", "COPY"),
                               "project copy NEWER COPY", "", "done",
                               ResultIs<TqdcProjectCopy>(qrcDone), 1000),
          Row<TqdcProjectCopy>("copy onto a taken name", Renamed<TqdcProjectCopy>("HOME", "COPY"),
                               "project copy HOME COPY",
                               Answer("project copy", "408 Operation failed: Already Exists"),
                               "done", ResultIs<TqdcProjectCopy>(qrcExists)),

          // save decides by the code of every line.
          Row<TqdcProjectSave>("save", Named<TqdcProjectSave>("HOME", 60000), "project save HOME",
                               "", "done", ResultIs<TqdcProjectSave>(qrcDone), 5000),
          Row<TqdcProjectSave>(
              "save of an unknown project", Named<TqdcProjectSave>("NOPE"), "project save NOPE", "",
              "EQaldoCommandError: Unable to save project. Operation failed: Project not found",
              ResultIs<TqdcProjectSave>(qrcError)),
          Row<TqdcProjectSave>(
              "save 401", Named<TqdcProjectSave>("HOME"), "project save HOME",
              Answer("project save", "401 Bad object"),
              "EQaldoCommandError: Unable to save project. Bad Object or Device ID.",
              ResultIs<TqdcProjectSave>(qrcError)),
          Row<TqdcProjectSave>("save 420", Named<TqdcProjectSave>("HOME"), "project save HOME",
                               Answer("project save", "420 Access denied"),
                               "EQaldoCommandError: Unable to save project. Access Denied.",
                               ResultIs<TqdcProjectSave>(qrcError)),
          Row<TqdcProjectSave>("save 466", Named<TqdcProjectSave>("HOME"), "project save HOME",
                               Answer("project save", "466 Database locked"),
                               "EQaldoCommandError: Unable to save project.",
                               ResultIs<TqdcProjectSave>(qrcError)),
          Row<TqdcProjectSave>("save answered by a continuation line",
                               Named<TqdcProjectSave>("HOME"), "project save HOME",
                               Answer("project save", "300-Saving"),
                               "EQaldoCommandError: Unexpected response from Qaldo Server",
                               ResultIs<TqdcProjectSave>(qrcNone)),

          Row<TqdcProjectStart>("start", Named<TqdcProjectStart>("COPY"), "project start COPY", "",
                                "done", ResultIs<TqdcProjectStart>(qrcDone), 1000),
          Row<TqdcProjectStart>("start of an open project", Named<TqdcProjectStart>("HOME"),
                                "project start HOME", "", "done",
                                ResultIs<TqdcProjectStart>(qrcDone)),
          Row<TqdcProjectStart>("start refused", Named<TqdcProjectStart>("COPY"),
                                "project start COPY",
                                Answer("project start", "408 Operation failed: no licence"),
                                "EQaldoProjectFailedToStart: "),
          Row<TqdcProjectStop>("stop", Named<TqdcProjectStop>("COPY"), "project stop COPY", "",
                               "done", ResultIs<TqdcProjectStop>(qrcDone), 1000),
          Row<TqdcProjectStop>("stop of a project not open", Named<TqdcProjectStop>("COPY"),
                               "project stop COPY", "", "done", ResultIs<TqdcProjectStop>(qrcDone)),
          Row<TqdcProjectStop>("stop of an unknown project", Named<TqdcProjectStop>("NOPE"),
                               "project stop NOPE", "", "EQaldoCommandError: Project not found",
                               ResultIs<TqdcProjectStop>(qrcError)),
          Row<TqdcProjectClose>("close", Named<TqdcProjectClose>("NEWER"), "project close NEWER",
                                "", "done", ResultIs<TqdcProjectClose>(qrcDone), 1000),
          Row<TqdcProjectClose>("close of an unknown project", Named<TqdcProjectClose>("NOPE"),
                                "project close NOPE", "", "EQaldoCommandError: Project not found",
                                ResultIs<TqdcProjectClose>(qrcError)),
          Row<TqdcProjectDelete>("delete", Named<TqdcProjectDelete>("COPY"), "project delete COPY",
                                 "", "done", ResultIs<TqdcProjectDelete>(qrcDone), 1000),
          Row<TqdcProjectDelete>("delete without a name", Named<TqdcProjectDelete>(""),
                                 "project delete ", "", "EQaldoCommandError: Syntax Error",
                                 ResultIs<TqdcProjectDelete>(qrcError)),

          // load keeps a time-out the caller set.
          Row<TqdcProjectLoad>("load", Named<TqdcProjectLoad>("HOME", 3000), "project load HOME",
                               "", "done", ResultIs<TqdcProjectLoad>(qrcDone), 3000),
          Row<TqdcProjectLoad>("load of an unknown project", Named<TqdcProjectLoad>("NOPE"),
                               "project load NOPE", "",
                               "EProjectFailedToLoad: Project Failed to Load", nullptr, 8000),
          Row<TqdcProjectLoad>(
              "load of an old project", Named<TqdcProjectLoad>("OLD"), "project load OLD", "",
              "ETransformProjectRequired: Project must be upgraded before it can be used"),

          Row<TqdcProjectDir>(
              "dir", nullptr, "project dir", "", "done",
              [](TqdcProjectDir& d) {
                // What is left after the rows above: HOME and OLD, then NEWER, which began as
                // NEWP. COPY is missing because it was deleted. The comparison includes the order.
                EXPECT_EQ(d.Projects, (std::vector<std::string>{"HOME", "OLD", "NEWER"}));
                EXPECT_EQ(d.ResultCode, qrcDone);
              },
              TQaldoCommand::DefaultTimeOut),
          Row<TqdcProjectDir>("dir of no projects", nullptr, "project dir",
                              Answer("project dir", "124 no projects"), "done",
                              [](TqdcProjectDir& d) {
                                EXPECT_TRUE(d.Projects.empty());
                                // A gateway without projects is no failure, but the code stays
                                // qrcNone, so a caller can tell an empty answer from a list.
                                EXPECT_EQ(d.ResultCode, qrcNone);
                              }),
          Row<TqdcProjectDir>("dir line without an equals sign", nullptr, "project dir",
                              Answer("project dir", "123 " + std::string(300, 'x')), "done",
                              [](TqdcProjectDir& d) {
                                // A line with no equals sign is kept from its beginning, code
                                // included, and cut at 255 characters: "123 " takes 4 of them,
                                // which leaves 251 of the 300 x.
                                EXPECT_EQ(d.Projects,
                                          std::vector<std::string>{"123 " + std::string(251, 'x')});
                              }),
          Row<TqdcProjectDir>("dir of a missing folder", nullptr, "project dir",
                              Answer("project dir", "408 Operation failed: Not a directory"),
                              "EqdcProjectDirNotFound: "),

          Row<TqdcTransform>(
              "transform, test only",
              [](TqdcTransform& t) {
                t.ProjectName = "OLD";
                // This adds "--test" to the line sent. Transformed is expected to be true for OLD
                // even so, and false for HOME, which is already current.
                t.TestOnly = true;
              },
              "transform project --test OLD", "", "done",
              [](TqdcTransform& t) { EXPECT_TRUE(t.Transformed); }, 120000),
          Row<TqdcTransform>("transform of a current project", Named<TqdcTransform>("HOME"),
                             "transform project HOME", "", "done",
                             [](TqdcTransform& t) { EXPECT_FALSE(t.Transformed); }),
          Row<TqdcTransform>(
              "transform with 402 anywhere", Named<TqdcTransform>("HOME"), "transform project HOME",
              Answer("transform project", "199 step 402 refused"), "EErrorTransformFailed: "),
          Row<TqdcTransform>(
              "transform without the access level", Named<TqdcTransform>("HOME"),
              "transform project HOME",
              Answer("transform project", "420 Access denied: Insufficient access level"),
              "EQaldoCommandError: Insufficient access"),

          // The server never answers Mark: it ends by its time-out.
          Row<TqdcMark>("Mark", nullptr, "Mark", "",
                        "EQaldoCommandTimeOut: The gateway did not answer within 20 seconds",
                        nullptr, TQaldoCommand::DefaultTimeOut),
          Row<TqdcMark>("Mark refused", nullptr, "Mark", Answer("Mark", "400 Syntax error"),
                        "EQaldoFailedToCancelLock: "),
      });
}

// A caller that is told to upgrade learns the project's name from the exception, upgrades
// it and loads it.
TEST_F(ProjectCommandTest, AProjectThatNeedsATransformIsUpgradedAndLoads) {
  // A server of its own is needed here, with OLD still in its old form, because the test upgrades
  // it for real.
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server);
  // Declared outside the try block because both the command and the exception are gone by the time
  // the name is used.
  std::string named;
  try {
    // The owner lives inside the try block, so the command is released when Execute throws.
    TOwned<TqdcProjectLoad> load(New<TqdcProjectLoad>(&c));
    load->ProjectName = "OLD";
    load->Execute();
    // This only records the failure and lets the test run on; named is then still empty, and the
    // assertion after the handler stops it.
    ADD_FAILURE() << "loaded without a transform";
  } catch (const ETransformProjectRequired& e) {
    // The name is copied, since the exception object ends with the handler.
    named = e.ProjectName;
  }
  // The steps below act on this name, so a wrong one ends the test instead of sending a transform
  // for another project.
  ASSERT_EQ(named, "OLD");
  // The name passed on is the one taken from the exception, which shows that it is enough to carry
  // out the upgrade.
  EXPECT_TRUE(TransformProject(named, &c));
  // A new command is made for the second attempt, as the one that was refused no longer exists.
  TOwned<TqdcProjectLoad> load(New<TqdcProjectLoad>(&c));
  load->ProjectName = named;
  // The same load that raised before must now complete, which shows that the upgrade changed the
  // project on the server and not just the helper's answer.
  EXPECT_EQ(load->Execute(), TQaldoCommand::erCompleted);
}

TEST_F(ProjectCommandTest, TransformProjectIsFalseOnlyWhenTheServerDoesNotAnswer) {
  TSimServer server({}, kCommandFixture);
  TQaldoCommunicator& c = ConnectedTo(server);
  // The command's two words are quoted inside the fault text. One silence is enough for the first
  // call and leaves the second one, for NOPE, to be answered.
  server.Fault("silence for \"transform project\" times 1");
  {
    TJumpingClock clock;
    // The inner block confines the replaced clock to the unanswered call. The scope object comes
    // after the clock, so it is destroyed before the clock it refers to.
    plat::TScopedClock scope(clock);
    EXPECT_FALSE(TransformProject("OLD", &c));
  }
  // A project the server does not know raises instead of returning false, so a caller has to
  // handle both ways of failing.
  ExpectFailure<EErrorTransformFailed>([&] { TransformProject("NOPE", &c); }, "");
}

}  // namespace
