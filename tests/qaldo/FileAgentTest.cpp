// File agents against the simulator's file area: a project's label-graphics index saved,
// read back line by line with its skipped and collapsed fields, a missing index, refused
// uploads, and the order of the index and item loads.
#include <memory>
#include <string>
#include <vector>

#include "QaldoTestSupport.h"
#include "qaldo/TLbxGraphic.h"
#include "qaldo/TQaldoFileAgent.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/TqdcFile.h"

using namespace qtest;

namespace {

std::vector<std::string> LoadLog;

// Stands in for the label graphic's own agent: records each load.
class TRecordingGraphicAgent : public TKeshAgent {
  KEL_CLASS(TRecordingGraphicAgent, TKeshAgent)
 public:
  using inherited::inherited;
  void LoadWith(const TRequestList&) override {
    LoadLog.push_back("item " + dynamic_cast<TLbxGraphic*>(Target)->GetFileName());
  }
};

class FileAgentTest : public QaldoTest {
 protected:
  void SetUp() override {
    QaldoTest::SetUp();
    InitialiseQaldoAgentFactory();
    RegisterQaldoFileAgents();
    QaldoAgentFactory()->RegisterAgent(TLbxGraphic::StaticClass(), TRecordingGraphicAgent::StaticClass());
    LoadLog.clear();
    Server = std::make_unique<TSimServer>();
    Ws = MakeOwned<TQaldoWorkSpace>();
    Ws->Communicator->SetHost("127.0.0.1");
    Ws->Communicator->Port = Server->Port();
    ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
    Project = MakeOwned<TQaldoObject>(Ws.get());
    Project->TagName->SetAsString("HOME");
    Graphics = NewGraphics();
  }
  void TearDown() override {
    Agent.reset();
    Others.clear();
    Graphics.reset();
    Project.reset();
    Ws.reset();
    Server.reset();
    FinaliseQaldoAgentFactory();
    QaldoTest::TearDown();
  }
  TOwned<TProjectGraphics> NewGraphics() {
    auto graphics = MakeOwned<TProjectGraphics>(Ws.get());
    graphics->SetProject(Project.get());
    return graphics;
  }
  void AddGraphic(TProjectGraphics* graphics, int id, const std::string& description,
                  const std::string& file) {
    TLbxGraphic* graphic = graphics->LbxGraphics->AddGraphic();
    graphic->SetIdentifier(id);
    graphic->SetDescription(description);
    graphic->SetFileName(file);
  }
  // "<id>|<description>|<file>" of every graphic.
  static std::vector<std::string> Rows(TProjectGraphics* graphics) {
    std::vector<std::string> rows;
    for (int i = 0; i < graphics->LbxGraphics->GetCount(); ++i) {
      TLbxGraphic* g = graphics->LbxGraphics->GetItem(i);
      rows.push_back(std::to_string(g->GetIdentifier()) + "|" + g->GetDescription() + "|" + g->GetFileName());
    }
    return rows;
  }
  // An agent for the graphics object, as the factory makes them.
  TProjectGraphicsQaldoFileAgent* AgentFor(TProjectGraphics* graphics) {
    Agent = MakeOwned<TProjectGraphicsQaldoFileAgent>();
    Agent->Target = graphics;
    return Agent.get();
  }
  std::unique_ptr<TSimServer> Server;
  TOwned<TQaldoWorkSpace> Ws;
  TOwned<TQaldoObject> Project;
  TOwned<TProjectGraphics> Graphics;
  std::vector<TOwned<TProjectGraphics>> Others;
  TOwned<TProjectGraphicsQaldoFileAgent> Agent;
};

using Lines = std::vector<std::string>;

TEST_F(FileAgentTest, AProjectsGraphicsIndexIsSavedAndReadBack) {
  AddGraphic(Graphics.get(), 1, "Lamp", "lamp.bmp");
  AddGraphic(Graphics.get(), 12, "Fan", "fan.bmp");
  Graphics->Save();
  bool sent = false;
  for (const std::string& line : Server->ReceivedLines())
    sent = sent || line.find("file upload tag\\HOME-LBXD-index.txt <<QALDOUPLOAD") != std::string::npos;
  EXPECT_TRUE(sent);

  TProjectGraphicsQaldoFileAgent* agent = AgentFor(Graphics.get());
  std::string text;
  ASSERT_TRUE(agent->DownloadText("tag\\HOME-LBXD-index.txt", text));
  EXPECT_EQ(text, "1,Lamp,lamp.bmp\r\n12,Fan,fan.bmp\r\n");

  Others.push_back(NewGraphics());
  TProjectGraphics* copy = Others.back().get();
  copy->LoadWith({"LBX_INDEX"});
  EXPECT_EQ(Rows(copy), (Lines{"1|Lamp|lamp.bmp", "12|Fan|fan.bmp"}));
  EXPECT_EQ(copy->LbxGraphics->GetItem(0)->Collection, copy->LbxGraphics);
}

TEST_F(FileAgentTest, IndexLinesAreReadFieldByField) {
  AddGraphic(Graphics.get(), 3, "Old", "old.bmp");
  TProjectGraphicsQaldoFileAgent* agent = AgentFor(Graphics.get());
  ASSERT_TRUE(agent->UploadText("tag\\HOME-LBXD-index.txt",
                                "// graphics of the project\r\n"
                                "\r\n"
                                "0,Zero,zero.bmp\r\n"
                                "-2,Minus,minus.bmp\r\n"
                                "7\r\n"
                                "8,//hidden\r\n"
                                "9,,file.bmp\r\n"
                                "3,Desk, lamp,desk.bmp\n"
                                ",,10,Only a description\r"
                                "x,Not a number,x.bmp\r\n"
                                "11,Last,last.bmp,extra"));
  Graphics->LoadWith({"LBX_INDEX"});
  EXPECT_EQ(Rows(Graphics.get()), (Lines{"3|Desk| lamp", "9|file.bmp|", "10|Only a description|",
                                        "11|Last|last.bmp"}));
}

TEST_F(FileAgentTest, AMissingIndexIsNothingToApply) {
  AddGraphic(Graphics.get(), 1, "Lamp", "lamp.bmp");
  TProjectGraphicsQaldoFileAgent* agent = AgentFor(Graphics.get());
  std::string text = "left over";
  EXPECT_FALSE(agent->DownloadText("tag\\NONE-LBXD-index.txt", text));
  EXPECT_EQ(text, "");
  agent->LoadWith({"LBX_INDEX"});
  EXPECT_EQ(agent->ServerPath, "tag\\HOME-LBXD-index.txt");
  EXPECT_EQ(Rows(Graphics.get()), Lines{"1|Lamp|lamp.bmp"});
  // Deleting through a file agent removes nothing on the server.
  size_t before = Server->ReceivedLines().size();
  Graphics->Delete();
  EXPECT_EQ(Server->ReceivedLines().size(), before);
}

TEST_F(FileAgentTest, ARefusedUploadFailsTheSave) {
  Server->Fault("error \"408 Operation failed: disk full\" for \"file upload\" times 1");
  ExpectFailure<EQaldoUploadFailed>([&] { Graphics->Save(); }, "Qaldo File Upload Failed");
}

TEST_F(FileAgentTest, TheIndexIsLoadedBeforeTheItems) {
  TProjectGraphicsQaldoFileAgent* agent = AgentFor(Graphics.get());
  ASSERT_TRUE(agent->UploadText("tag\\HOME-LBXD-index.txt", "1,Lamp,lamp.bmp\r\n2,Fan,fan.bmp\r\n"));
  Graphics->LoadWith({"LBX_ITEMS", "LBX_INDEX"});
  EXPECT_EQ(LoadLog, (std::vector<std::string>{"item lamp.bmp", "item fan.bmp"}));
  LoadLog.clear();
  Graphics->LoadWith({"LBX_ITEMS"});
  EXPECT_EQ(LoadLog.size(), 2u);
  LoadLog.clear();
  Graphics->LoadWith({});
  EXPECT_TRUE(LoadLog.empty());
}

}  // namespace
