// Whatever final reply the gateway gives ends the command waiting for it at once: only a
// gateway that says nothing leaves a command to its time-out.
#include <algorithm>
#include <functional>
#include <memory>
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
          std::string wire;
          for (const std::string& line : Lines) wire += "[" + id + "] " + line + "\r\n";
          p.SendRaw(wire);
        });
    ASSERT_EQ(Communicator(Peer->Port()).Connect(), TQaldoCommunicator::crConnected);
  }
  // The command answered by the lines: its outcome and the lines it read.
  std::string Answer(const TMadeCommand& made, std::vector<std::string> lines,
                     std::vector<std::string>& replies) {
    Lines = std::move(lines);
    TOwned<TQaldoCommand> command = made.Make(Comm.get());
    if (auto* get = dynamic_cast<TqdcPPGet*>(command.get())) get->Receiver = &Sink;
    return OutcomeOf(*command, Lines, replies);
  }
  std::vector<std::string> Lines;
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

// A refusal line that says more follows is not the gateway's last word: the final line tells
// how the command ended. A final-looking line ends a command, but for the one item of a list
// the command reads on after.
TEST_F(FinalReplyTest, TheFinalLineDecidesAndALineOfAListIsOneItem) {
  plat::TFakeClock clock;
  plat::TScopedClock scope(clock);
  const std::vector<std::string> refusalsThatGoOn = {"408-Operation failed: Read failed",
                                                     "408-Operation failed: Unit save failed",
                                                     "408-Operation failed: Busy",
                                                     "401-Bad object",
                                                     "408-Busy",
                                                     "503-Gateway overloaded"};
  const std::vector<std::string> list = {
      "315-Level=1", "408 Operation failed: Number format error in parameter: Ramp", "315 Rate=2"};
  for (const TMadeCommand& made : EveryCommand()) {
    SCOPED_TRACE(made.Name);
    std::vector<std::string> replies;
    const std::string alone = Answer(made, {"200 OK"}, replies);
    for (const std::string& first : refusalsThatGoOn) {
      SCOPED_TRACE(first + " then 200 OK");
      // A command "200 OK" carries out is carried out; one for which it is no answer it
      // knows ends refused, with the reason the gateway gave before.
      const std::string outcome = Answer(made, {first, "200 OK"}, replies);
      if (alone == "done")
        EXPECT_EQ(outcome, "done");
      else
        EXPECT_TRUE(outcome.starts_with("E")) << outcome;
      EXPECT_EQ(replies, std::vector<std::string>({first, "200 OK"}));
    }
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
