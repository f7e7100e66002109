// The agent base against the simulator: tag names written on the address path of a new
// object and on the OID path of a stored one, database reads, adds and deletes, and
// parameter reads, each with the failures it turns into persistence errors or swallows.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/QaldoTestSupport.h"
#include "platform/Messages.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoCommand.h"
#include "qaldo/TQaldoAgent.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/TqdcGet.h"
#include "support/BusProject.h"

using namespace qtest;

namespace {

const std::string kAgentFixture = TBusProject{}.Xml();

class TPlainZarnObject : public TZarnObject {
  KEL_CLASS(TPlainZarnObject, TZarnObject)
 public:
  using inherited::inherited;
};

// A gateway workspace connected to the simulator, its project in use, and the agent base
// bound to the gateway object class.
class GatewayAgentTest : public QaldoTest {
 protected:
  void SetUp() override {
    QaldoTest::SetUp();
    InitialiseQaldoAgentFactory();
    QaldoAgentFactory()->RegisterAgent(TQaldoObject::StaticClass(), TQaldoAgent::StaticClass());
    Server = std::make_unique<TSimServer>(sim::ServerConfig{}, kAgentFixture);
    Ws = MakeOwned<TQaldoWorkSpace>();
    Ws->Communicator->SetHost("127.0.0.1");
    Ws->Communicator->Port = Server->Port();
    ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
    TTestCommand use(Ws->Communicator, "project use HOME");
    ASSERT_EQ(use.Execute(), TQaldoCommand::erCompleted);
    Object = MakeOwned<TQaldoObject>(Ws.get());
    Agent = MakeOwned<TQaldoAgent>();
    Agent->Target = Object.get();
  }
  void TearDown() override {
    Agent.reset();
    Object.reset();
    Ws.reset();
    Server.reset();
    FinaliseQaldoAgentFactory();
    QaldoTest::TearDown();
  }
  // The lines the simulator received that begin with the words.
  std::vector<std::string> Sent(const std::string& words) {
    std::vector<std::string> lines;
    for (const std::string& line : Server->ReceivedLines()) {
      size_t close = line.find(']');
      std::string text = close == std::string::npos ? line : line.substr(close + 1);
      if (text.rfind(words, 0) == 0) lines.push_back(text);
    }
    return lines;
  }
  std::unique_ptr<TSimServer> Server;
  TOwned<TQaldoWorkSpace> Ws;
  TOwned<TQaldoObject> Object;
  TOwned<TQaldoAgent> Agent;
};

TEST_F(GatewayAgentTest, ANewObjectIsWrittenOnItsAddressAndAStoredOneOnItsOid) {
  Object->GetOIDAttribute()->SetAsString("BLANK7");
  Object->Address->SetAsString("254");
  Object->TagName->SetAsString("Main Hall");
  Object->Save();  // through the factory's binding
  EXPECT_EQ(Sent("dbset"), std::vector<std::string>{"dbset 254/TagName Main Hall"});
  EXPECT_EQ(Agent->DbGetValue("!20", "TagName"), "Main Hall");

  // Added under the network, the object takes the server's OID and its path.
  Object->Address->SetAsString("57");
  Agent->AddToServerAndSetOid("!20", "Application");
  ASSERT_FALSE(Object->HasPlaceholderOid());
  const std::string oid = Object->GetOIDText();
  EXPECT_FALSE(oid.empty());
  EXPECT_EQ(Ws->FindObjectByOID(oid), Object.get());
  EXPECT_EQ(Sent("DBAdd"), std::vector<std::string>{"DBAdd !20 Application"});
  Agent->WriteServerValue("Address", "57", true);
  Object->SaveWith({"Anything"});
  EXPECT_EQ(Sent("dbset").back(), "dbset !" + oid + "/TagName Main Hall");
  EXPECT_EQ(Agent->DbGetValue("!" + oid, "Address"), "57");
  EXPECT_EQ(Agent->GetParameter("Address"), "57");

  Object->Delete();
  EXPECT_EQ(Sent("DBDelete"), std::vector<std::string>{"DBDelete !" + oid});
  EXPECT_FALSE(Agent->DbValueExists("!" + oid, "Address"));
}

TEST_F(GatewayAgentTest, MissingValuesAreRefusedOrSwallowedAsEachOperationSays) {
  EXPECT_TRUE(Agent->DbValueExists("!40", "TagName"));
  EXPECT_FALSE(Agent->DbValueExists("!40", "Colour"));
  EXPECT_FALSE(Agent->DbValueExists("!99", "TagName"));
  EXPECT_EQ(Agent->DbGetValueIfPresent("!40", "Colour"), "");
  EXPECT_EQ(Agent->DbGetValueIfPresent("!99", "TagName"), "");
  EXPECT_EQ(Agent->DbGetValueIfPresent("!40", "TagName"), "Kitchen");
  // The command's own failure reaches the caller of the plain read.
  ExpectFailure<EQaldoCommandError>([&] { Agent->DbGetValue("!40", "Colour"); }, "Object is null");

  Object->GetOIDAttribute()->SetAsString("99");
  ExpectFailure<EQaldoCommandError>([&] { Agent->Delete(); }, "Element not found");
  // The gateway holds no object !99: a write it completes (401) wrote nothing, and the object
  // is gone, as it is for the delete, which the gateway answers alike.
  auto gone = [&](const std::function<void()>& call, bool deleting) {
    try {
      call();
      ADD_FAILURE() << "no EQaldoObjectGone";
    } catch (const EQaldoObjectGone& e) {
      EXPECT_EQ(e.Deleting, deleting);
    }
  };
  gone([&] { Agent->DbSetValue("!99", "TagName", "Den"); }, false);
  gone([&] { Agent->WriteTagName(); }, false);
  gone([&] { Agent->Delete(); }, true);
  // Told in the installer's words, with the gateway's.
  ExpectFailure<EQaldoObjectGone>(
      [&] { Agent->DbSetValue("!99", "TagName", "Den"); },
      "the qaldoobject was deleted on the gateway, by another program (Bad object or device ID: "
      "Element !99 not found): nothing was written to it, and it is taken out of the project here "
      "too");
  Object->GetOIDAttribute()->SetAsString("40");
  // A 401 that names no missing element completes the write, as the command does: the object
  // is there.
  Server->Fault(Answer("dbset", "401 Bad object or device ID: Object is null"));
  EXPECT_NO_THROW(Agent->DbSetValue("!40", "TagName", "Kitchen"));
  EXPECT_EQ(Agent->GetParameter("TagName"), "Kitchen");
  EXPECT_EQ(Agent->GetParameterIfPresent("Colour"), "");
  EXPECT_THROW(Agent->GetParameter("Colour"), EqdcGetParameterNotFound);
  Object->GetOIDAttribute()->SetAsString("99");
  EXPECT_EQ(Agent->GetParameterIfPresent("TagName"), "");
}

// An edit being saved leaves alone the values it found on its object as it found them: their
// writes are not sent, and the save's watch hears that it sent nothing. A value changed since, a
// write carrying another value than the one found, another object, a write that input taken inside one of the save's waits starts (another
// action's), and any write once the edit's save is over are sent.
TEST_F(GatewayAgentTest, AnEditLeavesAloneOnlyItsOwnWritesOfValuesItFoundAsTheyAre) {
  struct TCase {
    const char* Name;
    const char* Path;  // the edit's object
    const char* Now;   // the object's value, the edit having found "Hall"
    bool InsideAWait;
    bool Sent;
    const char* Written = nullptr;  // what the write carries, where not the object's value
  };
  const plat::HWND target = plat::RegisterTarget([this](const plat::TMessage&) {
    Agent->DbSetValue("!40", "TagName", Object->TagName->GetAsString());
  });
  for (const TCase& c : {
           TCase{"as found", "!40", "Hall", false, false},
           TCase{"changed since", "!40", "Den", false, true},
           TCase{"another object", "!41", "Hall", false, true},
           TCase{"started inside a wait of the save", "!40", "Hall", true, true},
           TCase{"another value than the one found", "!40", "Hall", false, true, "Den"},
       }) {
    SCOPED_TRACE(c.Name);
    const size_t before = Sent("dbset").size();
    TSendWatch watch;
    {
      TValuesLeftAlone leftAlone({c.Path}, {{Object->TagName, "Hall"}});
      Object->TagName->SetAsString(c.Now);
      if (c.InsideAWait) {
        plat::PostMessage(target, plat::WM_USER);
        plat::ProcessMessagesWhileWaiting("dbset !40/Address");
      } else {
        Agent->DbSetValue("!40", "TagName", c.Written ? c.Written : c.Now);
      }
    }
    EXPECT_EQ(Sent("dbset").size() - before, c.Sent ? 1u : 0u);
    EXPECT_EQ(watch.Sent(), c.Sent && !c.InsideAWait);
    EXPECT_EQ(watch.LeftAlone(), !c.Sent);
    Object->TagName->SetAsString("Hall");
    Agent->DbSetValue("!40", "TagName", "Hall");
    EXPECT_EQ(Sent("dbset").size() - before, c.Sent ? 2u : 1u);
  }
  plat::UnregisterTarget(target);
}

TEST_F(GatewayAgentTest, AnAddTheServerRefusesFailsTheAdd) {
  Server->Fault("error \"401 Bad object or device ID: Object is null\" for \"DBAdd\" times 1");
  ExpectFailure<EQaldoCommandError>([&] { Agent->AddToServerAndSetOid("!20", "Group"); },
                                    "Object is null");
  EXPECT_TRUE(Object->HasPlaceholderOid());
  Server->Fault("error \"400 Syntax Error: DBAdd <path> <element>\" for \"DBAdd\" times 1");
  ExpectFailure<EQaldoCommandError>([&] { Agent->DbAddObject("!20", "Application"); },
                                    "Syntax Error");
  // Completed without an OID: an object could be neither found nor saved again by it.
  Server->Fault("error \"200 OK\" for \"DBAdd\" times 1");
  ExpectFailure<EKeshPersistenceException>([&] { Agent->AddToServerAndSetOid("!20", "Group"); },
                                           "Failed to Add");
  EXPECT_TRUE(Object->HasPlaceholderOid());
  Server->Fault("error \"200 OK\" for \"DBAdd\" times 1");
  EXPECT_EQ(Agent->DbAddObject("!20", "TagsLbx", false), "");
}

TEST_F(GatewayAgentTest, TheAgentServesGatewayObjectsOnly) {
  EXPECT_EQ(Agent->GetCommunicator(), Ws->Communicator);
  EXPECT_EQ(TQaldoAgent::GetDatabasePrefix(true), "/db/");
  EXPECT_EQ(TQaldoAgent::GetDatabasePrefix(false), "");
  auto plain = MakeOwned<TPlainZarnObject>(Ws.get());
  Agent->Target = plain.get();
  EXPECT_THROW(Agent->WriteTagName(), EInvalidCast);
  Agent->Target = Object.get();
}

TEST_F(GatewayAgentTest, TheCommunicatorPublishesItsConnectionInTwoAttributes) {
  TQaldoCommunicator* c = Ws->Communicator;
  EXPECT_EQ(c->TCustomKeshObject::GetWorkSpace(), Ws.get());
  auto* connected = dynamic_cast<TBooleanAttribute*>(c->FindChild("Connected"));
  auto* eventPort = dynamic_cast<TBooleanAttribute*>(c->FindChild("ConnectedEventPortOnly"));
  ASSERT_TRUE(connected && eventPort);
  EXPECT_TRUE(connected->GetValue());
  std::vector<bool> seen;
  connected->OnChange = [&](TKeshAttribute*) { seen.push_back(connected->GetValue()); };
  c->ConnectEventPort();
  EXPECT_TRUE(c->IsEventPortConnected());
  c->Disconnect();
  EXPECT_FALSE(c->IsConnected());
  EXPECT_FALSE(eventPort->GetValue());
  ASSERT_EQ(c->Connect(), TQaldoCommunicator::crConnected);
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

}  // namespace
