// Whatever final reply the gateway gives ends the command waiting for it at once: only a
// gateway that says nothing leaves a command to its time-out.
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/QaldoTestSupport.h"
#include "platform/Clock.h"
#include "qaldo/commands/TqdcDB.h"
#include "qaldo/commands/TqdcFile.h"
#include "qaldo/commands/TqdcGet.h"
#include "qaldo/commands/TqdcNet.h"
#include "qaldo/commands/TqdcPP.h"
#include "qaldo/commands/TqdcProject.h"
#include "qaldo/commands/TqdcSend.h"

using namespace qtest;

namespace {

struct TMadeCommand {
  const char* Name;
  std::function<TOwned<TQaldoCommand>(TQaldoCommunicator*)> Make;
};

template <class C>
TMadeCommand Made(const char* name) {
  return {name, [](TQaldoCommunicator* c) { return TOwned<TQaldoCommand>(New<C>(c)); }};
}

// Every command class of the gateway client but noop and apiver, which the peer answers
// itself as a current gateway does.
std::vector<TMadeCommand> EveryCommand() {
  return {
      Made<TqdcDBGet>("dbget"),
      Made<TqdcDBAdd>("DBAdd"),
      Made<TqdcDBSet>("dbset"),
      Made<TqdcDBDelete>("DBDelete"),
      Made<TqdcDBSave>("dbSave"),
      Made<TqdcDBGetXML>("dbgetxml"),
      Made<TqdcDBCopy>("dbcopy"),
      Made<TqdcDBRenameNet>("dbrenamenet"),
      Made<TqdcUpload>("file upload"),
      Made<TqdcDownload>("file download"),
      Made<TqdcGet>("get"),
      Made<TqdcGetCustom>("get custom"),
      Made<TqdcGetAsterisk>("get *"),
      Made<TqdcGetStatus>("get status"),
      Made<TqdcSet>("set"),
      Made<TqdcOn>("on"),
      Made<TqdcOff>("off"),
      Made<TqdcRamp>("ramp"),
      Made<TqdcTriggerEvent>("trigger"),
      Made<TqdcApplicationLabel>("label"),
      Made<TqdcPortList>("port list"),
      Made<TqdcGeneric>("free text"),
      Made<TqdcNetOpen>("net open"),
      Made<TqdcNetClose>("net close"),
      Made<TqdcNetFlush>("net flush"),
      Made<TqdcNetDelete>("net delete"),
      Made<TqdcNetRename>("net rename"),
      Made<TqdcNetList>("net list"),
      Made<TqdcNetLoadDB>("net loaddb"),
      Made<TqdcNetworkSave>("net save"),
      Made<TqdcNetSync>("net sync"),
      Made<TqdcNetSyncNew>("net syncnew"),
      Made<TqdcNetLearn>("net learn"),
      Made<TqdcNetPingU>("net pingu"),
      Made<TqdcNetCheckUnravel>("net check_unravel"),
      Made<TqdcDoSingleUnravel>("single unravel"),
      Made<TqdcNetProjectIdentifySet>("identify set"),
      Made<TqdcTreeXML>("tree xml"),
      Made<TqdcCalculator>("calculator"),
      Made<TqdcPPLock>("pp lock"),
      Made<TqdcPPStart>("pp start"),
      Made<TqdcPPLoad>("pp load"),
      Made<TqdcPPGet>("pp get"),
      Made<TqdcppQuickGet>("pp quick get"),
      Made<TqdcPPSet>("pp set"),
      Made<TqdcPPSave>("pp save"),
      Made<TqdcPPEnd>("pp end"),
      Made<TqdcPPUnlock>("pp unlock"),
      Made<TqdcPPUnits>("pp units"),
      Made<TqdcppCancelLock>("cancel lock"),
      Made<TqdcPPResetToDefaults>("reset to defaults"),
      Made<TqdcSync>("sync"),
      Made<TqdcDoPsync>("psync"),
      Made<TqdcDoQSync>("qsync"),
      Made<TqdcResetWirelessOpStats>("wireless stats"),
      Made<TqdcDoReadRawValues>("read raw values"),
      Made<TqdcProjectUse>("project use"),
      Made<TqdcProjectNew>("project new"),
      Made<TqdcProjectRename>("project rename"),
      Made<TqdcProjectCopy>("project copy"),
      Made<TqdcProjectSave>("project save"),
      Made<TqdcProjectStart>("project start"),
      Made<TqdcProjectClose>("project close"),
      Made<TqdcProjectStop>("project stop"),
      Made<TqdcProjectDelete>("project delete"),
      Made<TqdcProjectLoad>("project load"),
      Made<TqdcProjectDir>("project dir"),
      Made<TqdcTransform>("transform"),
      Made<TqdcMark>("mark"),
      Made<TqdcSendCALIdentify>("send identify"),
      Made<TqdcSendRaw>("send raw"),
  };
}

// The first lines of the list, up to and with the given one.
std::vector<std::string> UpTo(const std::vector<std::string>& lines, size_t count) {
  return std::vector<std::string>(lines.begin(), lines.begin() + std::min(count, lines.size()));
}

// Runs the command on the reply lines and tells its outcome. A command still waiting once it
// has read every line is stopped there and told "waited past the reply": the gateway's own
// word, not a clock, bounds the test.
std::string OutcomeOf(TQaldoCommand& command, const std::vector<std::string>& lines,
                      std::vector<std::string>& replies) {
  bool waitedOn = false;
  command.OnWait = [&](TQaldoCommand* c, bool& goOn) {
    if (c->Replies.size() < lines.size()) return;
    waitedOn = true;
    goOn = false;
  };
  const std::string outcome = RunOutcome(command);
  replies = command.Replies;
  return waitedOn ? "waited past the reply" : outcome;
}

class FinalReplyTest : public QaldoTest {
 protected:
  void SetUp() override {
    QaldoTest::SetUp();
    Peer = std::make_unique<TScriptedPeer>(
        [this](TScriptedPeer& p, const std::string& id, const std::string&) {
          // A line without an id (a STOP) is no command of a row. The row's answer is taken
          // before any of it goes out: once its command has its reply, the next row may set
          // its own while this thread still runs.
          if (id.empty()) return;
          std::vector<std::string> lines;
          bool drop;
          {
            std::lock_guard<std::mutex> hold(AnswerLock);
            lines = Lines;
            drop = DropAfter;
          }
          std::string wire;
          for (const std::string& line : lines) wire += "[" + id + "] " + line + "\r\n";
          p.SendRaw(wire);
          if (drop) p.Close();
        });
    ASSERT_EQ(Communicator(Peer->Port()).Connect(), TQaldoCommunicator::crConnected);
  }
  // The command answered by the lines: its outcome and the lines it read.
  std::string Answer(const TMadeCommand& made, const std::vector<std::string>& lines,
                     std::vector<std::string>& replies, bool dropAfter = false) {
    {
      std::lock_guard<std::mutex> hold(AnswerLock);
      Lines = lines;
      DropAfter = dropAfter;
    }
    TOwned<TQaldoCommand> command = made.Make(Comm.get());
    if (auto* get = dynamic_cast<TqdcPPGet*>(command.get())) get->Receiver = &Sink;
    return OutcomeOf(*command, lines, replies);
  }
  std::mutex AnswerLock;
  std::vector<std::string> Lines;  // the peer's answer to the next command, with AnswerLock
  bool DropAfter = false;          // the link drops after it, with AnswerLock
  std::unique_ptr<TScriptedPeer> Peer;
  TParameterSink Sink;
};

// The reply lines the gateway gives, the last one final.
const std::vector<std::vector<std::string>> FinalReplies = {
    {"200 OK"},
    {"200-Working", "200 OK"},
    {"400 Operation failed: refused"},
    {"408 Operation failed: Busy"},
    {"408 Busy"},
    {"408"},
    {"408-Operation failed: Busy", "408 Operation failed: Busy"},
    {"503 Gateway overloaded"},
    {"120-Checking", "503 Gateway overloaded"},
};

TEST_F(FinalReplyTest, EveryCommandEndsOnTheGatewaysFinalReply) {
  // The client's clock stands still: only a reply can end a command.
  plat::TFakeClock clock;
  plat::TScopedClock scope(clock);
  for (const TMadeCommand& made : EveryCommand())
    for (const std::vector<std::string>& lines : FinalReplies) {
      SCOPED_TRACE(std::string(made.Name) + " answered " + lines.back());
      std::vector<std::string> replies;
      const std::string outcome = Answer(made, lines, replies);
      EXPECT_NE(outcome, "waited past the reply");
      // The final line at the latest: a line that says more follows may end a command its
      // rules read as done or as a reply it does not know.
      EXPECT_FALSE(replies.empty());
      EXPECT_EQ(replies, UpTo(lines, replies.size()));
      // What the installer is told holds no line break, and a refusal no class names gives a
      // reason.
      EXPECT_EQ(outcome.find_first_of("\r\n"), std::string::npos) << outcome;
      EXPECT_NE(outcome, "EQaldoCommandError: ");
    }
}

// Every line is judged by the command's rules where it stands, a line that says more follows
// too: a refusal ends the command on its line, however the gateway goes on (more lines,
// silence, a dropped link); a line no rule takes leaves the verdict to the lines after it.
TEST_F(FinalReplyTest, EveryLineIsJudgedWhereItStands) {
  plat::TFakeClock clock;
  plat::TScopedClock scope(clock);
  struct TCase {
    TMadeCommand Command;
    std::vector<std::string> Lines;
    bool Dropped;  // the link drops after the lines
    std::string Outcome;
    size_t Read;  // lines the command read as its answer
  };
  const TMadeCommand save = Made<TqdcPPSave>("pp save");
  const std::string saveFailed = "408-Operation failed: Unit save failed";
  const std::vector<TCase> cases = {
      {save, {saveFailed}, false, "EQaldoUnitFailedToSave: ", 1},
      {save, {saveFailed}, true, "EQaldoUnitFailedToSave: ", 1},
      {save, {saveFailed, "200 OK"}, false, "EQaldoUnitFailedToSave: ", 1},
      {save, {"120-saved 1/2", "200 OK"}, false, "done", 2},
      {save, {"408-Busy", "200 OK"}, false, "done", 2},
      {save, {"408-Busy", "408 Busy"}, false, "EQaldoCommandError: Busy", 2},
      {save, {"408-Busy"}, false, "waited past the reply", 1},
      {Made<TqdcPPEnd>("pp end"), {"408-Operation failed: Busy", "200 OK"}, false, "done", 2},
      {Made<TqdcDBCopy>("dbcopy"),
       {"408-Operation failed: Busy", "200 OK"},
       false,
       "EQaldoDBCopyFailed:  Busy",
       1},
      {Made<TqdcPPLoad>("pp load"),
       {"408-Operation failed: Number format error in parameter: Ramp"},
       false,
       "done",
       1},
      {Made<TqdcDoPsync>("psync"),
       {"420-Access denied: Insufficient access level", "202 Done"},
       false,
       "EQaldoCommandError: Insufficient access",
       1},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(std::string(row.Command.Name) + " answered " + row.Lines.front() + " then " +
                 (row.Lines.size() > 1 ? row.Lines.back()
                  : row.Dropped        ? "a drop"
                                       : "silence"));
    std::vector<std::string> replies;
    EXPECT_EQ(Answer(row.Command, row.Lines, replies, row.Dropped), row.Outcome);
    EXPECT_EQ(replies, UpTo(row.Lines, row.Read));
    if (row.Dropped) {
      ASSERT_EQ(Communicator(Peer->Port()).Connect(), TQaldoCommunicator::crConnected);
    }
  }
}

// A final-looking line ends a command, but for the one item of a list the command reads on
// after.
TEST_F(FinalReplyTest, ALineOfAListIsOneItem) {
  plat::TFakeClock clock;
  plat::TScopedClock scope(clock);
  const std::vector<std::string> list = {
      "315-Level=1", "408 Operation failed: Number format error in parameter: Ramp", "315 Rate=2"};
  for (const TMadeCommand& made : EveryCommand()) {
    SCOPED_TRACE(made.Name);
    std::vector<std::string> replies;
    Sink.Received.clear();
    const std::string outcome = Answer(made, list, replies);
    EXPECT_NE(outcome, "waited past the reply");
    if (std::string(made.Name) == "pp get") {
      // The whole list: the line of the value the gateway could not read is one item of it.
      EXPECT_EQ(outcome, "done");
      EXPECT_EQ(replies, list);
      EXPECT_EQ(Sink.Received, std::vector<std::string>({"Level=1", "Rate=2"}));
    } else {
      // Nothing after the final line is read as the command's answer.
      EXPECT_LE(replies.size(), 2u);
      EXPECT_EQ(replies, UpTo(list, replies.size()));
    }
  }
}

// A reply none of a command's own rules knows is told in the gateway's words.
TEST_F(FinalReplyTest, ARefusalNoRuleKnowsIsToldInTheGatewaysWords) {
  struct TCase {
    TMadeCommand Command;
    std::string Reply;
    std::string Outcome;
  };
  const std::vector<TCase> cases = {
      {Made<TqdcDBAdd>("DBAdd"), "400 Operation failed: refused", "EQaldoCommandError: refused"},
      {Made<TqdcPPSave>("pp save"), "408 Operation failed: Busy", "EQaldoCommandError: Busy"},
      {Made<TqdcDBGet>("dbget"), "408 Busy", "EQaldoCommandError: Busy"},
      {Made<TqdcNetOpen>("net open"), "503 Gateway overloaded",
       "EQaldoCommandError: Gateway overloaded"},
      {Made<TqdcDBRenameNet>("dbrenamenet"), "500", "EQaldoCommandError: 500"},
  };
  plat::TFakeClock clock;
  plat::TScopedClock scope(clock);
  for (const TCase& row : cases) {
    SCOPED_TRACE(std::string(row.Command.Name) + " answered " + row.Reply);
    std::vector<std::string> replies;
    EXPECT_EQ(Answer(row.Command, {row.Reply}, replies), row.Outcome);
  }
}

}  // namespace
