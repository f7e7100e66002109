// The fixture of the labelling and network scan tests: the simulator holding the gateway
// client suite's small project (network 254 running, application 56 with group 7 and its
// level 3, units 12 and 13 in the database, 21 only on the bus), the project HOME read into a
// connected gateway workspace, and the command lines the simulator received.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kel_common/Kel_Dialogs.h"
#include "support/QaldoTestSupport.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "qaldo/TQaldoWorkSpace.h"

namespace ztest {

// The question to the installer who meets a programming session no record makes ours.
constexpr int32_t ForeignSessionQuestionNumber = 20080;

// Answers the question to the installer who meets a session no record makes ours with the
// button given (1 ends the session, 2 leaves it), for the answerer's life, and counts it.
class TSessionQuestion {
 public:
  explicit TSessionQuestion(int answer);
  size_t Asked = 0;

 private:
  TErrorDialogHookScope Scope;
};

// Waits until the communicator has heard of its lost connection: the socket thread posts the
// loss when it sees the server close, whenever that is.
void WaitUntilLost(TQaldoCommunicator* communicator);

// One fault of the simulator at one command of a programming request.
struct TStepFault {
  std::string Name;
  std::string Rule;    // the simulator's fault, used up by the one command
  bool Drops = false;  // the connection goes
};

// The ways each of the programming commands fails: refused by the server (a refused lock
// counts as one another client holds, and is no fault), silence, garbage, an answer that comes
// after the command's time-out, and a dropped connection.
std::vector<TStepFault> FaultsAt(const std::vector<std::string>& commands);

class GatewayModelTest : public qtest::QaldoTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The simulator's fixture; it must hold the project HOME with network 254, its application
  // 56 and level 3 of group 7.
  virtual std::string FixtureText() { return qtest::kCommandFixture; }
  // A gateway workspace with its own connection to the simulator.
  TOwned<TQaldoWorkSpace> Connect();
  // The project HOME with its networks read from the server.
  TProject* LoadHome(TQaldoWorkSpace* ws);
  // The lines received since the last call, without sequence numbers and the connect dialogue.
  std::vector<std::string> Sent();
  // A value of the project database; empty when there is none.
  std::string ServerValue(const std::string& path);
  // The names of the programming sessions open on the simulator.
  std::vector<std::string> SessionsOnServer();
  // The unit's session name with the mark of the workspace's program and connection (the
  // test's own workspace when none is given).
  std::string Own(const std::string& unitsName, TQaldoWorkSpace* ws = nullptr);
  // Runs the request once for each fault, the event port connected. After each the failure
  // has reached the caller (unless the request never fails outward), the unit holds no
  // session, both locks of its network count 0, the event port is as it was (a lost
  // connection takes it down), and once the connection is back the simulator holds no
  // session: what the fault left is ours by its name and is ended unasked. The unit is then
  // read and locked, with no question asked, and left as cleanly.
  void ExpectGivenBackAfterEveryFault(TZarnUnit* unit, const std::vector<TStepFault>& faults,
                                      const std::function<void()>& request,
                                      bool failsOutward = true);

  std::unique_ptr<qtest::TSimServer> Server;
  TOwned<TQaldoWorkSpace> Ws;
  TOwned<TQaldoWorkSpace> Other;
  TProject* Home = nullptr;
  TZarnNetwork* Main = nullptr;
  TZarnGroup* Kitchen = nullptr;
  TLevel* Dim = nullptr;

 private:
  uint64_t Seen = 0;  // bytes of the log read
};

}  // namespace ztest
