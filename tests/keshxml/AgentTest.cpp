/*
 * Checks how a persistable object finds, uses and frees the agent that serves its save, load and
 * delete requests. A fixture registers a recording agent for TThing and gives the factory to a
 * workspace; requests on objects of that workspace then reach the agent. The agent writes each
 * call to a shared log and counts its live instances, so the tests can compare the order of calls
 * and see when an agent is freed.
 */
#include <gtest/gtest.h>

#include "KeshFixtures.h"
#include "support/ExpectFailure.h"

namespace {

std::vector<std::string> Log;
// Raised in Initialise and lowered in Finalise, so 0 after a request means that the agent was
// freed.
int LiveAgents = 0;

class TThingAgent : public TKeshAgent {
  KEL_CLASS(TThingAgent, TKeshAgent)
 public:
  using inherited::inherited;
  void SaveWith(const TRequestList& requests) override {
    Log.push_back("save:" + Target->ClassName());
    // A save can only switch keeping on, while a load sets it either way. An agent kept by a load
    // therefore stays kept through a save without "Keep".
    if (HasRequest("Keep", requests)) KeepAgent = true;
    if (HasRequest("Fail", requests)) throw EKeshPersistenceException("store refused");
  }
  void LoadWith(const TRequestList& requests) override {
    Log.push_back("load");
    KeepAgent = HasRequest("Keep", requests);
  }
  void Delete() override {
    Log.push_back("delete");
    throw EKeshPersistenceException("store refused");
  }

 protected:
  void Initialise() override {
    inherited::Initialise();
    ++LiveAgents;
  }
  void Finalise() override {
    --LiveAgents;
    inherited::Finalise();
  }
};

struct Fixture {
  Fixture() {
    // The globals outlive a test, so both are reset before the first agent is made.
    Log.clear();
    LiveAgents = 0;
    Factory->RegisterAgent(TThing::StaticClass(), TThingAgent::StaticClass());
    Ws->AgentFactory = Factory.get();
  }
  // Declared before the workspace, so it is destroyed after it and the plain pointer in Ws stays
  // valid throughout.
  TOwned<TKeshAgentFactory> Factory = MakeOwned<TKeshAgentFactory>();
  TOwned<TTestWorkSpace> Ws = MakeOwned<TTestWorkSpace>();
};

}  // namespace

TEST(Agent, IsFoundByTheExactClassOfItsObject) {
  Fixture f;
  auto thing = MakeOwned<TThing>(f.Ws.get());
  thing->Save();
  EXPECT_EQ(Log, (std::vector<std::string>{"save:TThing"}));
  EXPECT_EQ(LiveAgents, 0);

  auto special = MakeOwned<TSpecialThing>(f.Ws.get());
  // No agent is registered for TSpecialThing, so its save raises and names the class.
  ExpectFailure<EKeshPersistenceException>([&] { special->Save(); },
                                           "Kesh Agent not found in Agent Factory: TSpecialThing");
  f.Ws->AgentFactory = nullptr;
  try {
    thing->Load();
    FAIL();
  } catch (const EKeshPersistenceException& e) {
    EXPECT_EQ(e.Message, "No KeshAgent Factory, persistence operation not possible");
  }
}

TEST(Agent, IsFreedAfterTheRequestEvenWhenItRaises) {
  Fixture f;
  auto thing = MakeOwned<TThing>(f.Ws.get());
  EXPECT_THROW(thing->SaveWith({"Fail"}), EKeshPersistenceException);
  EXPECT_EQ(LiveAgents, 0);
  EXPECT_EQ(thing->GetKeptAgent(), nullptr);
}

TEST(Agent, AKeptAgentServesTheNextRequestUntilDelete) {
  Fixture f;
  auto thing = MakeOwned<TThing>(f.Ws.get());
  thing->LoadWith({"Keep"});
  TKeshAgent* kept = thing->GetKeptAgent();
  ASSERT_NE(kept, nullptr);
  thing->SaveWith({});
  EXPECT_EQ(thing->GetKeptAgent(), kept);
  EXPECT_EQ(LiveAgents, 1);
  EXPECT_THROW(thing->Delete(), EKeshPersistenceException);  // ends it, raising or not
  EXPECT_EQ(thing->GetKeptAgent(), nullptr);
  EXPECT_EQ(LiveAgents, 0);

  thing->LoadWith({"Keep"});
  thing.reset();  // the target frees its kept agent
  EXPECT_EQ(LiveAgents, 0);
  EXPECT_EQ(Log, (std::vector<std::string>{"load", "save:TThing", "delete", "load"}));
}

TEST(Agent, VerbsAreUniqueWithoutRegardToCase) {
  Fixture f;
  f.Factory->RegisterVerb("ProjectSave");
  ExpectFailure<Exception>([&] { f.Factory->RegisterVerb("projectsave"); },
                           "Duplicate Verb Registered:projectsave");
  // Unlike verbs, requests are matched with regard to case.
  EXPECT_FALSE(TKeshAgent::HasRequest("projectsave", {"ProjectSave"}));
  EXPECT_TRUE(TKeshAgent::HasRequest("ProjectSave", {"Other", "ProjectSave"}));
}

TEST(Agent, RequestValues) {
  struct Case {
    TRequestList Requests;
    bool Found;
    std::string Value;
  };
  // Longer than the 255 characters that a request value may return.
  const std::string longValue(300, 'v');
  const std::vector<Case> cases = {
      {{"TimeOut=10000"}, true, "10000"},
      {{"MaxTimeOut=5", "TimeOut=7"}, true, "5"},  // the name and "=" may stand anywhere
      {{"TimeOut"}, false, "unchanged"},
      {{"TimeOut=" + longValue}, true, longValue.substr(0, 255)},
  };
  for (const Case& c : cases) {
    // The marker shows that a request without "=" leaves the caller's value untouched.
    std::string value = "unchanged";
    EXPECT_EQ(TKeshAgent::GetRequestValue("TimeOut", c.Requests, value), c.Found);
    EXPECT_EQ(value, c.Value);
  }
}
