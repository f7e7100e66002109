#include "GatewayModelTest.h"

#include "kel_common/Kel_Dialogs.h"
#include "qaldo/commands/TqdcDB.h"

namespace ztest {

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
  Sent();
}

void GatewayModelTest::TearDown() {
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
  std::vector<std::string> all = Server->ReceivedLines();
  for (size_t i = Seen; i < all.size(); ++i) {
    size_t close = all[i].find(']');
    std::string text = close == std::string::npos ? all[i] : all[i].substr(close + 1);
    if (text != "get qaldo version" && text != "apiver" && text != "noop" &&
        text.rfind("--", 0) != 0)
      lines.push_back(text);
  }
  Seen = all.size();
  return lines;
}

std::string GatewayModelTest::ServerValue(const std::string& path) {
  TOwned<TqdcDBGet> get(New<TqdcDBGet>(Ws->Communicator));
  get->Path = path;
  try {
    get->Execute();
  } catch (const EQaldoCommandError&) {}
  Sent();
  return get->Value;
}

}  // namespace ztest
