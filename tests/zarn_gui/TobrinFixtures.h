// The browser window on the demonstration project that scripts/run serves, with the
// simulator in this process: the project DEMO with network 254 (Ground Floor, running) and
// network 253. Numbered messages shown are recorded and answered with the button in Answer.
#pragma once

#include <gtest/gtest.h>

#include <QTreeWidget>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/QaldoTestSupport.h"
#include "installation/entity/TUnitTypeFactory.h"
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/gui/TfrmTobrinMain.h"
#include "installation/gui/TnmNetwork.h"
#include "installation/gui/TobrinStartup.h"
#include "kel_common/Kel_Dialogs.h"
#include "platform/Clock.h"
#include "qaldo/TQaldoCommunicator.h"
#include "qaldo/TQaldoWorkSpace.h"

inline std::string DemoFixture() {
  std::ifstream file(QALDO_DEMO_FIXTURE);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The first group of the first application that has one; none when no application has.
inline TZarnGroup* FirstGroupOf(TZarnNetwork* network) {
  TZarnApplicationManager* applications = network->Applications;
  for (int i = 0; i < applications->GetCount(); ++i)
    if (applications->ApplicationAt(i)->Groups->GetCount() > 0) return applications->ApplicationAt(i)->Groups->GroupAt(0);
  return nullptr;
}

class DemoBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    Server = std::make_unique<qtest::TSimServer>(sim::ServerConfig{}, DemoFixture());
    Ws.reset(New<TQaldoWorkSpace>());
    UnitTypeFactory()->WorkSpace = Ws.get();
    Ws->Communicator->SetHost("localhost");
    Ws->Communicator->Port = Server->Port();
    ASSERT_TRUE(Ws->Communicator->TryConnectOrStartServer());
    dynamic_cast<TZarnInstallation*>(Ws->Installation)->LoadProjects();
    SetErrorDialogHook([this](const TErrorDialogRequest& request) {
      Shown.push_back(request.Error->Number);
      return TErrorDialogAnswer{Answer, false};
    });
    Project = OpenBrowserProject(Ws.get(), "DEMO");
    ASSERT_NE(Project, nullptr);
    Form = std::make_unique<TfrmTobrinMain>();
    Form->ShowProject(Project);
    Node = dynamic_cast<TnmNetwork*>(NodeManagerOf(Form->TreeView1->topLevelItem(0)));
    ASSERT_NE(Node, nullptr);
    Shown.clear();
  }
  void TearDown() override {
    Form.reset();
    SetErrorDialogHook(nullptr);
    UnitTypeFactory()->WorkSpace = nullptr;
    Ws.reset();
    Server.reset();
  }
  // Runs the action on a clock that jumps past every time-out.
  template <class F>
  void TimingOut(F action) {
    qtest::TJumpingClock clock;
    plat::TScopedClock scope(clock);
    action();
  }
  std::vector<std::string> RowTexts(int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < Form->lsvMain->topLevelItemCount(); ++i)
      texts.push_back(Form->lsvMain->topLevelItem(i)->text(column).toStdString());
    return texts;
  }

  std::unique_ptr<qtest::TSimServer> Server;
  TOwned<TQaldoWorkSpace> Ws;
  TProject* Project = nullptr;
  std::unique_ptr<TfrmTobrinMain> Form;
  TnmNetwork* Node = nullptr;
  std::vector<int> Shown;
  int Answer = 1;
};
