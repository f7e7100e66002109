// File agents against the simulator's file area: a project's label-graphics index saved,
// read back line by line with its skipped and collapsed fields, a missing index, refused
// uploads, and the order of the index and item loads.
#include <memory>
#include <string>
#include <vector>

#include "support/QaldoTestSupport.h"
#include "qaldo/TLbxGraphic.h"
#include "qaldo/TQaldoFileAgent.h"
#include "qaldo/TQaldoWorkSpace.h"
#include "qaldo/commands/TqdcFile.h"

using namespace qtest;

namespace {

// The bus model's project, as far as the graphics need one.
class TTestProject : public TQaldoObject {
  KEL_CLASS(TTestProject, TQaldoObject)
 public:
  using inherited::inherited;
};

// The tests share one connected workspace and one project tagged HOME. Graphics is the set a test
// fills and saves; the sets in Others start without graphics, so rows found in them after a load
// came from the server.
class FileAgentTest : public QaldoTest {
 protected:
  // The simulator must exist before its port can be read, and the connection must stand before a
  // test body saves or loads. A failed assertion here makes the framework skip the test body, but
  // TearDown still runs, with Project and Graphics still empty.
  void SetUp() override {
    QaldoTest::SetUp();
    InitialiseQaldoAgentFactory();
    RegisterQaldoFileAgents();
    SetQaldoProjectClass(TTestProject::StaticClass());
    Server = std::make_unique<TSimServer>();
    Ws = MakeOwned<TQaldoWorkSpace>();
    Ws->Communicator->SetHost("127.0.0.1");
    Ws->Communicator->Port = Server->Port();
    ASSERT_EQ(Ws->Communicator->Connect(), TQaldoCommunicator::crConnected);
    Project = MakeOwned<TTestProject>(Ws.get());
    // The tag becomes part of the server paths: HOME gives tag\HOME-LBXD-index.txt for the index
    // and tag\HOME-LBXD-lamp.bmp for a bitmap.
    Project->TagName->SetAsString("HOME");
    Graphics = NewGraphics();
  }
  // Objects go before what they point to: the agent holds a plain pointer to its graphics, the
  // graphics are tied to the project, and both were made with the workspace. The factory is
  // finalised last, once no agent or workspace of the test is left.
  void TearDown() override {
    Agent.reset();
    Others.clear();
    Graphics.reset();
    Project.reset();
    Ws.reset();
    Server.reset();
    SetQaldoProjectClass(nullptr);
    FinaliseQaldoAgentFactory();
    QaldoTest::TearDown();
  }
  // Sets made here share the project and so the index path, which is how a second set can read
  // what the first one saved.
  TOwned<TProjectGraphics> NewGraphics() {
    auto graphics = MakeOwned<TProjectGraphics>(Ws.get());
    graphics->SetProject(Project.get());
    return graphics;
  }
  TLbxGraphic* AddGraphic(TProjectGraphics* graphics, int id, const std::string& description,
                          const std::string& file) {
    TLbxGraphic* graphic = graphics->LbxGraphics->AddGraphic();
    graphic->SetIdentifier(id);
    graphic->SetDescription(description);
    graphic->SetFileName(file);
    return graphic;
  }
  // A monochrome picture of the size with a black pixel at (x, y).
  static void Draw(TBitmap* bitmap, int width, int height, int x, int y) {
    // The size is set first so that (x, y) lies inside the picture when the pixel is written.
    bitmap->SetSize(width, height);
    bitmap->SetMonochrome(true);
    bitmap->SetPixel(x, y, rgbBlack);
  }
  // Searches the whole log since the simulator started, by part of a line. It can't tell a
  // repeated upload from an earlier one, so tests that expect no traffic compare the number of
  // lines instead.
  bool Received(const std::string& text) {
    for (const std::string& line : Server->ReceivedLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  // "<id>|<description>|<file>" of every graphic.
  static std::vector<std::string> Rows(TProjectGraphics* graphics) {
    std::vector<std::string> rows;
    // Rows come in collection order, so comparing them checks the order of the graphics as well.
    for (int i = 0; i < graphics->LbxGraphics->GetCount(); ++i) {
      TLbxGraphic* g = graphics->LbxGraphics->GetItem(i);
      rows.push_back(std::to_string(g->GetIdentifier()) + "|" + g->GetDescription() + "|" +
                     g->GetFileName());
    }
    return rows;
  }
  // An agent for the graphics object, as the factory makes them.
  TProjectGraphicsQaldoFileAgent* AgentFor(TProjectGraphics* graphics) {
    // Replaces the agent of an earlier call, whose returned pointer is then no longer valid.
    Agent = MakeOwned<TProjectGraphicsQaldoFileAgent>();
    Agent->Target = graphics;
    return Agent.get();
  }
  std::unique_ptr<TSimServer> Server;
  TOwned<TQaldoWorkSpace> Ws;
  TOwned<TTestProject> Project;
  TOwned<TProjectGraphics> Graphics;
  std::vector<TOwned<TProjectGraphics>> Others;
  TOwned<TProjectGraphicsQaldoFileAgent> Agent;
};

using Lines = std::vector<std::string>;

TEST_F(FileAgentTest, AProjectsGraphicsIndexIsSavedAndReadBack) {
  AddGraphic(Graphics.get(), 1, "Lamp", "lamp.bmp");
  AddGraphic(Graphics.get(), 12, "Fan", "fan.bmp");
  Graphics->Save();
  EXPECT_TRUE(Received("file upload tag\\HOME-LBXD-index.txt <<QALDOUPLOAD"));

  TProjectGraphicsQaldoFileAgent* agent = AgentFor(Graphics.get());
  std::string text;
  ASSERT_TRUE(agent->DownloadText("tag\\HOME-LBXD-index.txt", text));
  // Every record ends in a line break, the last one too.
  EXPECT_EQ(text, "1,Lamp,lamp.bmp\r\n12,Fan,fan.bmp\r\n");

  Others.push_back(NewGraphics());
  TProjectGraphics* copy = Others.back().get();
  copy->LoadWith({"LBX_INDEX"});
  EXPECT_EQ(Rows(copy), (Lines{"1|Lamp|lamp.bmp", "12|Fan|fan.bmp"}));
  // The loaded graphic must point to the collection of the copy, not to that of the set that was
  // saved.
  EXPECT_EQ(copy->LbxGraphics->GetItem(0)->Collection, copy->LbxGraphics);
}

TEST_F(FileAgentTest, IndexLinesAreReadFieldByField) {
  // Graphic 3 is there before the load, so the index meets an identifier already in use.
  AddGraphic(Graphics.get(), 3, "Old", "old.bmp");
  TProjectGraphicsQaldoFileAgent* agent = AgentFor(Graphics.get());
  // The text mixes all three line ends and leaves the last line without one. Identifiers that are
  // zero, negative or no number give no row, and neither does a line without a description, as "7"
  // or "8,//hidden", where nothing before the slashes describes the graphic.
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
  // Empty fields collapse: "9,,file.bmp" makes file.bmp the description and leaves no file name. A
  // comma always separates, so "3,Desk, lamp,desk.bmp" gives the file name " lamp", its space
  // kept, and the fourth field is dropped. Graphic 3 appears once, with its new text, and ahead of
  // 9 although the file lists 9 first.
  EXPECT_EQ(Rows(Graphics.get()),
            (Lines{"3|Desk| lamp", "9|file.bmp|", "10|Only a description|", "11|Last|last.bmp"}));
}

TEST_F(FileAgentTest, AMissingIndexIsNothingToApply) {
  AddGraphic(Graphics.get(), 1, "Lamp", "lamp.bmp");
  TProjectGraphicsQaldoFileAgent* agent = AgentFor(Graphics.get());
  // Starts non-empty so that the check below proves a failed download clears the text.
  std::string text = "left over";
  EXPECT_FALSE(agent->DownloadText("tag\\NONE-LBXD-index.txt", text));
  EXPECT_EQ(text, "");
  // No index was uploaded in this test, so the load finds no file. It must neither throw nor empty
  // the set.
  agent->LoadWith({"LBX_INDEX"});
  EXPECT_EQ(agent->ServerPath, "tag\\HOME-LBXD-index.txt");
  EXPECT_EQ(Rows(Graphics.get()), Lines{"1|Lamp|lamp.bmp"});
  // Deleting through a file agent removes nothing on the server.
  size_t before = Server->ReceivedLines().size();
  Graphics->Delete();
  EXPECT_EQ(Server->ReceivedLines().size(), before);
}

TEST_F(FileAgentTest, ARefusedUploadFailsTheSave) {
  // Only the next upload is refused, which is the one Save makes for the index.
  Server->Fault("error \"408 Operation failed: disk full\" for \"file upload\" times 1");
  ExpectFailure<EQaldoUploadFailed>([&] { Graphics->Save(); }, "Qaldo File Upload Failed");
}

TEST_F(FileAgentTest, ALabelGraphicTravelsAsABitmapFileOfItsProject) {
  TLbxGraphic* lamp = AddGraphic(Graphics.get(), 1, "Lamp", "lamp.bmp");
  // At one bit a pixel, a row of 62 ends inside its eighth byte, so a wrong row length would show
  // as misplaced pixels.
  Draw(lamp->GetGraphic()->GetBitmap(), 62, 16, 3, 4);
  lamp->Save();
  EXPECT_TRUE(Received("file upload tag\\HOME-LBXD-lamp.bmp <<QALDOUPLOAD"));

  Others.push_back(NewGraphics());
  TLbxGraphic* copy = AddGraphic(Others.back().get(), 1, "Lamp", "lamp.bmp");
  // A different size beforehand shows that 62 by 16 comes from the loaded file.
  copy->GetGraphic()->GetBitmap()->SetSize(5, 5);
  copy->Load();
  TBitmap* bitmap = copy->GetGraphic()->GetBitmap();
  EXPECT_EQ(bitmap->GetWidth(), 62);
  EXPECT_EQ(bitmap->GetHeight(), 16);
  EXPECT_EQ(bitmap->GetPixel(3, 4), rgbBlack);
  EXPECT_EQ(bitmap->GetPixel(4, 4), rgbWhite);

  // Deleting a graphic removes nothing on the server.
  size_t before = Server->ReceivedLines().size();
  copy->Delete();
  EXPECT_EQ(Server->ReceivedLines().size(), before);
}

TEST_F(FileAgentTest, AGraphicBelongsToItsParentProjectOrToNone) {
  auto loose = MakeOwned<TLbxGraphic>(Ws.get());
  loose->SetFileName("loose.bmp");
  Draw(loose->GetGraphic()->GetBitmap(), 8, 2, 0, 0);
  // Without a parent the path is the bare file name; once the project is the parent, the same
  // graphic is saved under the project's prefix.
  loose->Save();
  EXPECT_TRUE(Received("file upload loose.bmp <<QALDOUPLOAD"));
  loose->SetParent(Project.get());
  loose->Save();
  EXPECT_TRUE(Received("file upload tag\\HOME-LBXD-loose.bmp <<QALDOUPLOAD"));
  // A parent of another class is no project.
  auto other = MakeOwned<TQaldoObject>(Ws.get());
  loose->SetParent(other.get());
  auto agent = MakeOwned<TLbxGraphicQaldoFileAgent>();
  agent->Target = loose.get();
  EXPECT_EQ(agent->GetProject(), nullptr);
}

TEST_F(FileAgentTest, AMissingOrDamagedBitmapReachesTheCaller) {
  TLbxGraphic* lamp = AddGraphic(Graphics.get(), 1, "Lamp", "lamp.bmp");
  // Nothing was uploaded yet. Unlike a missing index, a missing bitmap throws.
  EXPECT_THROW(lamp->Load(), EQaldoFileNotFound);
  TProjectGraphicsQaldoFileAgent* agent = AgentFor(Graphics.get());
  // Puts plain text at the very path the graphic loads from, so the download succeeds and reading
  // the picture fails.
  ASSERT_TRUE(agent->UploadText("tag\\HOME-LBXD-lamp.bmp", "no bitmap at all"));
  ExpectFailure<EQaldoFileInvalidBitmap>([&] { lamp->Load(); }, "Invalid Bitmap format");
}

TEST_F(FileAgentTest, TheIndexIsLoadedBeforeTheItems) {
  // The two pictures differ in size and black pixel, so bitmaps loaded into the wrong graphics
  // would be noticed.
  Draw(AddGraphic(Graphics.get(), 1, "Lamp", "lamp.bmp")->GetGraphic()->GetBitmap(), 8, 4, 1, 1);
  Draw(AddGraphic(Graphics.get(), 2, "Fan", "fan.bmp")->GetGraphic()->GetBitmap(), 10, 2, 9, 1);
  Graphics->Save();
  for (int i = 0; i < 2; ++i) Graphics->LbxGraphics->GetItem(i)->Save();

  Others.push_back(NewGraphics());
  TProjectGraphics* copy = Others.back().get();
  // The items are named first on purpose. The copy has no graphics until the index is read, so
  // loading in the order given would leave no item to receive a bitmap.
  copy->LoadWith({"LBX_ITEMS", "LBX_INDEX"});
  ASSERT_EQ(Rows(copy), (Lines{"1|Lamp|lamp.bmp", "2|Fan|fan.bmp"}));
  EXPECT_EQ(copy->LbxGraphics->GetItem(0)->GetGraphic()->GetBitmap()->GetWidth(), 8);
  EXPECT_EQ(copy->LbxGraphics->GetItem(1)->GetGraphic()->GetBitmap()->GetPixel(9, 1), rgbBlack);
  // Without "LBX_ITEMS" the bitmaps stay as they are.
  Others.push_back(NewGraphics());
  TProjectGraphics* indexOnly = Others.back().get();
  indexOnly->LoadWith({"LBX_INDEX"});
  EXPECT_TRUE(indexOnly->LbxGraphics->GetItem(0)->GetGraphic()->GetBitmap()->Empty());
}

}  // namespace
