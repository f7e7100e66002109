// The fixture of the labelling and network scan tests: the simulator holding the gateway
// client suite's small project (network 254 running, application 56 with group 7 and its
// level 3, units 12 and 13 in the database, 21 only on the bus), the project HOME read into a
// connected gateway workspace, and the command lines the simulator received.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/QaldoTestSupport.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "qaldo/TQaldoWorkSpace.h"

namespace ztest {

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

  std::unique_ptr<qtest::TSimServer> Server;
  TOwned<TQaldoWorkSpace> Ws;
  TOwned<TQaldoWorkSpace> Other;
  TProject* Home = nullptr;
  TZarnNetwork* Main = nullptr;
  TZarnGroup* Kitchen = nullptr;
  TLevel* Dim = nullptr;

 private:
  size_t Seen = 0;
};

}  // namespace ztest
