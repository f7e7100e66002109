// What the bus model tests share: a gateway workspace (with its installation) whose agent
// factory binds every model class to an agent that records the requests instead of sending
// them, and a small project tree built without a server.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "qaldo/TQaldoWorkSpace.h"

namespace ztest {

// "<class> save <requests joined by blanks>", "<class> load ...", "<class> delete".
extern std::vector<std::string> RequestLog;
// "<application>/<group>" of every group saved, in order: a group made on demand is saved.
extern std::vector<std::string> GroupSaveLog;

class TRecordingAgent : public TKeshAgent {
  KEL_CLASS(TRecordingAgent, TKeshAgent)
 public:
  using inherited::inherited;
  void SaveWith(const TRequestList& requests) override;
  void LoadWith(const TRequestList& requests) override;
  void Delete() override;
};

// A gateway workspace, with its installation, whose agent factory binds the bus model's
// classes to the recording agent; both logs start empty.
class RecordingBusTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Objects of the class record their requests too (agents are bound by exact class).
  void RecordRequestsOf(TClass cls);
  void ClearRequests();

  TOwned<TQaldoWorkSpace> Ws;
  TOwned<TKeshAgentFactory> Agents;
  TZarnInstallation* Installation = nullptr;
};

// The unit-type factory starts empty: each test registers the unit types it needs.
class ModelTest : public RecordingBusTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Project "HOME" with network 254 holding application 56 and its group 7 with level 3,
  // made without requests; the request log starts empty afterwards.
  void BuildTree();

  TProject* Project = nullptr;
  TZarnNetwork* Network = nullptr;
  TZarnApplication* Lighting = nullptr;
  TZarnGroup* Kitchen = nullptr;
  TLevel* Dim = nullptr;
};

}  // namespace ztest
