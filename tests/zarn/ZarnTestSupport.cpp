#include "ZarnTestSupport.h"

#include "installation/entity/TUnitTypeFactory.h"

namespace ztest {

std::vector<std::string> RequestLog;

namespace {

std::string Describe(TKeshAgent* agent, const std::string& verb, const TRequestList& requests) {
  std::string text = agent->Target->ClassName() + " " + verb;
  for (const std::string& request : requests) text += " " + request;
  return text;
}

}  // namespace

void TRecordingAgent::SaveWith(const TRequestList& requests) {
  RequestLog.push_back(Describe(this, "save", requests));
}

void TRecordingAgent::LoadWith(const TRequestList& requests) {
  RequestLog.push_back(Describe(this, "load", requests));
}

void TRecordingAgent::Delete() { RequestLog.push_back(Describe(this, "delete", {})); }

void ModelTest::SetUp() {
  RequestLog.clear();
  Ws = MakeOwned<TQaldoWorkSpace>();
  Agents = MakeOwned<TKeshAgentFactory>();
  for (TClass cls : {TZarnInstallation::StaticClass(), TProject::StaticClass(),
                     TZarnNetwork::StaticClass(), TZarnApplication::StaticClass(),
                     TZarnGroup::StaticClass(), TLevel::StaticClass(), TZarnUnit::StaticClass(),
                     TZarnUnitGeneric::StaticClass()})
    Agents->RegisterAgent(cls, TRecordingAgent::StaticClass());
  Ws->AgentFactory = Agents.get();
  Installation = dynamic_cast<TZarnInstallation*>(Ws->Installation);
  ASSERT_NE(Installation, nullptr);
  // Each test registers the unit types it needs.
  FinaliseUnitTypeFactory();
  EnsureUnitTypeFactory();
  UnitTypeFactory()->WorkSpace = Ws.get();
}

void ModelTest::TearDown() {
  UnitTypeFactory()->WorkSpace = nullptr;
  Ws.reset();
  Agents.reset();
  RequestLog.clear();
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
  RequestLog.clear();
}

}  // namespace ztest
