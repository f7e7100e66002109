/*
 * Runs a gateway workspace against a simulator in the same process and checks both the commands
 * sent and what is left on the server. SetUp starts the server, connects Ws and walks from Home
 * down to Dim; those pointers lead into the model of Ws and end with it. The log position Seen is
 * shared: Sent moves it on, and ServerValue calls Sent too, so a test compares its lines before it
 * asks for a value. FaultsAt builds the table that ExpectGivenBackAfterEveryFault works through,
 * one failure at a time.
 */
#include "GatewayModelTest.h"

#include <algorithm>
#include <map>

#include "support/ReplyClock.h"
#include "kel_common/Kel_Dialogs.h"
#include "platform/Messages.h"
#include "qaldo/commands/TqdcDB.h"
#include "qaldo/commands/TqdcPP.h"

namespace ztest {

// The hook keeps this object's address, so the object must stay where it was made. A dialog with
// another number fails the test but still gets the same answer and is counted.
TSessionQuestion::TSessionQuestion(int answer)
    : Scope([this, answer](const TErrorDialogRequest& request) {
        EXPECT_EQ(request.Error->Number, ForeignSessionQuestionNumber);
        ++Asked;
        return TErrorDialogAnswer{answer};
      }) {}

void WaitUntilLost(TQaldoCommunicator* communicator) {
  while (communicator->IsConnected()) {
    // The flag changes when the posted loss is processed, not when it arrives, so both calls are
    // needed. The number bounds one wait; the loop itself has no limit.
    plat::WaitForMessage(60000);
    plat::ProcessMessages();
  }
}

std::vector<TStepFault> FaultsAt(const std::vector<std::string>& commands) {
  struct TRefusal {
    std::string Reply;
    int Times;  // a refused start is tried again once: both are refused
  };
  const std::map<std::string, TRefusal> refusals = {
      {"pp start", {"408 Operation failed: Unable to create programming session", 2}},
      {"pp load", {"408 Operation failed: Read failed", 1}},
      {"pp get", {"408 Operation failed: Read failed", 1}},
      {"pp set", {"460 No such parameter", 1}},
      {"pp save", {"408 Operation failed: Unit save failed", 1}},
      {"pp end", {"408 Operation failed", 1}}};
  std::vector<TStepFault> faults;
  for (const std::string& command : commands) {
    const std::string words = " for \"" + command + "\"";
    const std::string at = words + " times 1";
    // A command with no entry gets the four faults below and no refusal. With one, such as "pp
    // start", a fifth is put first: its rule ends in times 2, so the repeated start is refused as
    // well.
    if (auto refusal = refusals.find(command); refusal != refusals.end())
      faults.push_back({command + " refused",
                        "error \"" + refusal->second.Reply + "\"" + words + " times " +
                            std::to_string(refusal->second.Times),
                        false});
    faults.push_back({command + " silent", "silence" + at, false});
    // Lines that are no reply at all: the command is carried out and never hears of it.
    faults.push_back({command + " garbled", "malformed \"%&*garbage\"" + at, false});
    faults.push_back({command + " answered late", "delay 100000" + at, false});
    faults.push_back({command + " connection dropped", "disconnect" + at, true});
  }
  return faults;
}

void GatewayModelTest::SetUp() {
  QaldoTest::SetUp();
  InitialiseZarnInstallation();
  Server = std::make_unique<qtest::TSimServer>(sim::ServerConfig{}, FixtureText());
  Ws = Connect();
  Home = LoadHome(Ws.get());
  Main = Home->Networks->FindByNumber(254);
  ASSERT_NE(Main, nullptr);
  Kitchen = Main->Applications->Find(56)->Groups->GetGroup(7, false);
  ASSERT_NE(Kitchen, nullptr);
  Dim = Kitchen->Levels->GetLevel(3, false, false);
  ASSERT_NE(Dim, nullptr);
  // Drops the lines of connecting and loading, so that a test's first Sent holds its own commands.
  Sent();
}

void GatewayModelTest::TearDown() {
  // Both clients go before the server they are connected to.
  Other.reset();
  Ws.reset();
  Server.reset();
  QaldoTest::TearDown();
  // What the suite's main started, the client fixture ended: it is started again.
  InitialiseKelDialogs();
  InitialiseQaldoCommunicator();
  InitialiseZarnInstallation();
}

TOwned<TQaldoWorkSpace> GatewayModelTest::Connect() {
  TOwned<TQaldoWorkSpace> ws = MakeOwned<TQaldoWorkSpace>();
  ws->Communicator->SetHost("127.0.0.1");
  ws->Communicator->Port = Server->Port();
  // An EXPECT, since a fatal assertion cannot stand in a function that returns a value.
  EXPECT_EQ(ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
  return ws;
}

TProject* GatewayModelTest::LoadHome(TQaldoWorkSpace* ws) {
  auto* installation = dynamic_cast<TZarnInstallation*>(ws->Installation);
  TProject* home = installation->Projects->CreateProject();
  home->Address->SetAsString("HOME");
  home->TagName->SetAsString("HOME");
  home->LoadWith({"Networks"});
  return home;
}

std::vector<std::string> GatewayModelTest::Sent() {
  std::vector<std::string> lines;
  for (const std::string& line : Server->ReceivedLines(Seen)) {
    // "[5]project use HOME" becomes "project use HOME"; a line without a bracket is kept whole.
    size_t close = line.find(']');
    std::string text = close == std::string::npos ? line : line.substr(close + 1);
    if (text != "get qaldo version" && text != "apiver" && text != "noop" &&
        text.rfind("--", 0) != 0)
      lines.push_back(text);
  }
  return lines;
}

std::vector<std::string> GatewayModelTest::SessionsOnServer() {
  sim::ServerState& state = Server->Sim().State();
  std::lock_guard lock(state.Mutex);
  std::vector<std::string> names;
  for (const sim::ProgSession& session : state.Db.Sessions) names.push_back(session.Name);
  return names;
}

void GatewayModelTest::ExpectGivenBackAfterEveryFault(TZarnUnit* unit,
                                                      const std::vector<TStepFault>& faults,
                                                      const std::function<void()>& request,
                                                      bool failsOutward) {
  TQaldoCommunicator* communicator = Ws->Communicator;
  TZarnNetwork* network = unit->GetNetwork();
  for (const TStepFault& fault : faults) {
    SCOPED_TRACE(fault.Name);
    TReplyClock clock(Server->Sim());
    // Silence and the late answer end in a time-out; the clock jumps over that wait instead of
    // sitting it out.
    clock.JumpOnceFaultsTaken();
    plat::TScopedClock scope(clock);
    communicator->ConnectEventPort();
    Server->Fault(fault.Rule);
    bool failed = false;
    try {
      request();
    } catch (const std::exception&) {
      failed = true;
    }
    // A fault still armed would make the checks below prove nothing, and would strike the commands
    // that follow.
    EXPECT_EQ(Server->Sim().State().Faults.Armed(), 0u) << "the fault was never met";
    if (fault.Drops) WaitUntilLost(communicator);
    EXPECT_EQ(failed, failsOutward);
    EXPECT_FALSE(unit->HasNetworkSession());
    EXPECT_FALSE(unit->HasDatabaseSession());
    for (TZarnNetworkLock* lock : {&network->LiveLock, &network->DatabaseLock}) {
      EXPECT_EQ(lock->UseCount, 0);
      EXPECT_FALSE(lock->Held);
    }
    EXPECT_EQ(communicator->IsEventPortConnected(), !fault.Drops);
    if (fault.Drops) {
      EXPECT_FALSE(communicator->IsConnected());
      ASSERT_EQ(communicator->Connect(), TQaldoCommunicator::crConnected);
    }
    // Whatever the fault left on the server is ours by its name, and is ended unasked: by the
    // release that met the fault, or once the connection is back.
    EXPECT_EQ(SessionsOnServer(), std::vector<std::string>{});
    // The unit is not locked out: it is read and locked of either kind, and its sessions and
    // locks go again, with no question.
    {
      // Answer 2 leaves the session alone, so a question that does come cannot clear away the
      // session that caused it.
      TSessionQuestion question(2);
      unit->LoadWith({"ProgrammingParameters", "ReadOnly"});
      for (const char* kind : {"", "Database"}) {
        unit->LoadWith({"ProgrammingLock", kind});
        unit->LoadWith({"ProgrammingUnlock", kind, "CancellingChanges"});
      }
      EXPECT_EQ(question.Asked, 0u);
    }
    EXPECT_EQ(SessionsOnServer(), std::vector<std::string>{});
    EXPECT_EQ(network->LiveLock.UseCount + network->DatabaseLock.UseCount, 0);
    Sent();
  }
}

std::string GatewayModelTest::Own(const std::string& unitsName, TQaldoWorkSpace* ws) {
  return unitsName + (ws ? ws : Ws.get())->Communicator->SessionMark();
}

std::string GatewayModelTest::ServerValue(const std::string& path) {
  TOwned<TqdcDBGet> get(New<TqdcDBGet>(Ws->Communicator));
  get->Path = path;
  try {
    // A refused read leaves Value empty, so a missing value and an empty one look the same to the
    // caller.
    get->Execute();
  } catch (const EQaldoCommandError&) {}
  Sent();
  return get->Value;
}

}  // namespace ztest
