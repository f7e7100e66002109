/*
 * Backs the bus model tests with an agent that writes requests into global logs instead of sending
 * them. RecordingBusTest::SetUp makes the workspace and the agent factory, binds the classes and
 * hands the factory to the workspace; ModelTest then adds an empty unit-type factory. BuildTree
 * relies on both and clears the logs last, so a test sees only its own requests.
 */
#include "ZarnTestSupport.h"

#include "installation/entity/TUnitTypeFactory.h"

namespace ztest {

std::vector<std::string> RequestLog;
std::vector<std::string> GroupSaveLog;

namespace {

// Without requests the text is class and verb alone, as in "TZarnGroup delete".
std::string Describe(TKeshAgent* agent, const std::string& verb, const TRequestList& requests) {
  std::string text = agent->Target->ClassName() + " " + verb;
  for (const std::string& request : requests) text += " " + request;
  return text;
}

}  // namespace

void TRecordingAgent::SaveWith(const TRequestList& requests) {
  RequestLog.push_back(Describe(this, "save", requests));
  if (auto* group = dynamic_cast<TZarnGroup*>(Target)) {
    TZarnApplication* application = group->GetApplication();
    // A group without an application is logged as "?/7".
    GroupSaveLog.push_back(
        (application ? std::to_string(application->GetNumber()) : std::string("?")) + "/" +
        std::to_string(group->GetAddress()));
  }
}

void TRecordingAgent::LoadWith(const TRequestList& requests) {
  RequestLog.push_back(Describe(this, "load", requests));
}

void TRecordingAgent::Delete() { RequestLog.push_back(Describe(this, "delete", {})); }

void RecordingBusTest::SetUp() {
  ClearRequests();
  Ws = MakeOwned<TQaldoWorkSpace>();
  Agents = MakeOwned<TKeshAgentFactory>();
  for (TClass cls :
       {TZarnInstallation::StaticClass(), TProject::StaticClass(), TZarnNetwork::StaticClass(),
        TZarnApplication::StaticClass(), TZarnGroup::StaticClass(), TLevel::StaticClass(),
        TZarnUnit::StaticClass(), TZarnUnitGeneric::StaticClass()})
    RecordRequestsOf(cls);
  Ws->AgentFactory = Agents.get();
  Installation = dynamic_cast<TZarnInstallation*>(Ws->Installation);
  ASSERT_NE(Installation, nullptr);
}

void RecordingBusTest::TearDown() {
  // The workspace holds a bare pointer to the agent factory, so it has to go first.
  Ws.reset();
  Agents.reset();
  ClearRequests();
}

void RecordingBusTest::RecordRequestsOf(TClass cls) {
  Agents->RegisterAgent(cls, TRecordingAgent::StaticClass());
}

void RecordingBusTest::ClearRequests() {
  RequestLog.clear();
  GroupSaveLog.clear();
}

void ModelTest::SetUp() {
  RecordingBusTest::SetUp();
  // A failed ASSERT leaves only the base SetUp, so it is checked here before the workspace is
  // used.
  if (HasFatalFailure()) return;
  // Drops what an earlier test registered.
  FinaliseUnitTypeFactory();
  EnsureUnitTypeFactory();
  UnitTypeFactory()->WorkSpace = Ws.get();
}

void ModelTest::TearDown() {
  // The factory outlives the workspace and must not keep a pointer to it.
  UnitTypeFactory()->WorkSpace = nullptr;
  RecordingBusTest::TearDown();
}

void ModelTest::BuildTree() {
  Project = Installation->Projects->CreateProject();
  Project->Address->SetAsString("HOME");
  Project->TagName->SetAsString("HOME");
  Network = Project->Networks->CreateNetwork(254);
  Lighting = Network->Applications->CreateApplication();
  Lighting->SetAddress(56);
  Lighting->TagName->SetAsString("Lighting");
  Kitchen = Lighting->Groups->CreateGroup();
  Kitchen->SetAddress(7);
  Kitchen->TagName->SetAsString("Kitchen");
  Dim = Kitchen->Levels->CreateLevel();
  Dim->SetAddress(3);
  Dim->SetValue(3);
  Dim->TagName->SetAsString("Dim");
  ClearRequests();
}

}  // namespace ztest
