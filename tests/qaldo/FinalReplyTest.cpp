// Whatever final reply the gateway gives ends the command waiting for it at once: only a
// gateway that says nothing leaves a command to its time-out.
#include <functional>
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

class FinalReplyTest : public QaldoTest {};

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

// The reply lines the gateway gives, the last one final.
const std::vector<std::vector<std::string>> FinalReplies = {
    {"200 OK"},
    {"200-Working", "200 OK"},
    {"400 Operation failed: refused"},
    {"408 Operation failed: Busy"},
    {"408 Busy"},
    {"408-Operation failed: Busy", "408 Operation failed: Busy"},
    {"503 Gateway overloaded"},
    {"120-Checking", "503 Gateway overloaded"},
};

TEST_F(FinalReplyTest, EveryCommandEndsOnTheGatewaysFinalReply) {
  std::vector<std::string> replies;
  TScriptedPeer peer([&](TScriptedPeer& p, const std::string& id, const std::string&) {
    std::string wire;
    for (const std::string& line : replies) wire += "[" + id + "] " + line + "\r\n";
    p.SendRaw(wire);
  });
  TQaldoCommunicator& c = Communicator(peer.Port());
  ASSERT_EQ(c.Connect(), TQaldoCommunicator::crConnected);
  // The client's clock stands still: a command that waits on past the reply never ends,
  // and the test fails by its own time-out.
  plat::TFakeClock clock;
  plat::TScopedClock scope(clock);
  for (const TMadeCommand& made : EveryCommand())
    for (const std::vector<std::string>& lines : FinalReplies) {
      SCOPED_TRACE(std::string(made.Name) + " answered " + lines.back());
      replies = lines;
      TOwned<TQaldoCommand> command = made.Make(&c);
      const std::string outcome = RunOutcome(*command);
      EXPECT_TRUE(command->IsFinished()) << outcome;
      EXPECT_EQ(command->Replies, lines);
      // What the installer is told holds no line break.
      EXPECT_EQ(outcome.find_first_of("\r\n"), std::string::npos) << outcome;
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
  std::string reply;
  TScriptedPeer peer([&](TScriptedPeer& p, const std::string& id, const std::string&) {
    p.Send("[" + id + "] " + reply);
  });
  TQaldoCommunicator& c = Communicator(peer.Port());
  ASSERT_EQ(c.Connect(), TQaldoCommunicator::crConnected);
  plat::TFakeClock clock;
  plat::TScopedClock scope(clock);
  for (const TCase& row : cases) {
    SCOPED_TRACE(std::string(row.Command.Name) + " answered " + row.Reply);
    reply = row.Reply;
    TOwned<TQaldoCommand> command = row.Command.Make(&c);
    EXPECT_EQ(RunOutcome(*command), row.Outcome);
  }
}

}  // namespace
