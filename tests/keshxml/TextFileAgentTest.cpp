/*
 * Saves and loads an object as lines of text through an agent that asks a file dialog for the
 * path, with the dialog answered by a hook. A save goes from the object through the workspace's
 * agent factory to the agent, which asks, fills Lines and writes them; a load reads the file into
 * Lines and then sets the caption. Choice is the scripted answer and Asked records the requests.
 * One further test looks at the scheduler made at library start.
 */
#include <gtest/gtest.h>

#include "KeshFixtures.h"
#include "kel_common/Kel_FileDialogs.h"
#include "keshxml/Kel_TKeshAgent.h"
#include "keshxml/Kel_TKeshScheduler.h"
#include "keshxml/Kel_TTextFileAgent.h"
#include "support/TempFolder.h"

namespace {

// A thing kept as its caption on the first line.
class TThingTextAgent : public TTextFileAgent {
  KEL_CLASS(TThingTextAgent, TTextFileAgent)
 public:
  using inherited::inherited;
  std::string GetDefaultExt() override { return "thg"; }
  std::string GetFilter() override { return "Things (*.thg)|*.thg"; }
  std::string GetInitialDir() override { return "/srv/things"; }
  void WriteLines() override { Lines = {Thing()->Caption->Value, "end"}; }
  // Only the first line counts. On an empty file at(0) throws instead of reading past the end.
  void ReadLines() override { Thing()->Caption->SetValue(Lines.at(0)); }

 private:
  // The cast is unchecked and relies on this agent being registered for TThing alone.
  TThing* Thing() { return static_cast<TThing*>(Target); }
};

// A thing whose agent keeps it in a text file, and a file dialog that answers as scripted.
class TextFileAgentTest : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    Factory->RegisterAgent(TThing::StaticClass(), TThingTextAgent::StaticClass());
    Ws->AgentFactory = Factory.get();
    Thing->Caption->SetValue("Lamp");
    // The request is recorded before it is answered, so cancelled dialogs count too and FileName
    // still holds what the agent proposed.
    SetFileDialogHook([this](TFileDialogRequest& r) {
      Asked.push_back(r);
      if (Choice.empty()) return false;
      r.FileName = Choice;
      return true;
    });
  }
  void TearDown() override {
    // The hook captures this fixture, so it must go before the fixture does.
    SetFileDialogHook(nullptr);
    TTempFolderTest::TearDown();
  }
  // Destroyed in reverse order: the thing before its workspace, and the workspace before the
  // factory it points to.
  TOwned<TKeshAgentFactory> Factory = MakeOwned<TKeshAgentFactory>();
  TOwned<TTestWorkSpace> Ws = MakeOwned<TTestWorkSpace>();
  TOwned<TThing> Thing = MakeOwned<TThing>(Ws.get());
  std::string Choice;  // empty: the user cancels
  std::vector<TFileDialogRequest> Asked;
};

TEST_F(TextFileAgentTest, SavesLinesAndLoadsThemBack) {
  Choice = Dir + "/lamp.thg";
  Thing->Save();
  Thing->Save();
  ASSERT_EQ(Asked.size(), 2u) << "every save asks for its file";
  EXPECT_TRUE(Asked[0].Save);
  EXPECT_EQ(Asked[0].DefaultExt, "thg");
  EXPECT_EQ(Asked[0].Filter, "Things (*.thg)|*.thg");
  EXPECT_EQ(Asked[0].InitialDir, "/srv/things");
  EXPECT_EQ(ReadFile(Choice), "Lamp\r\nend\r\n");

  // Any line end ends a line.
  std::ofstream(Dir + "/mixed.thg", std::ios::binary) << "Desk\rb\nc\r\nd";
  Choice = Dir + "/mixed.thg";
  // An agent of the test's own, since its FileName and Lines are looked at after the load.
  TOwned<TKeshAgent> agent(Factory->CreateAgentFor(TThing::StaticClass()));
  auto* text = static_cast<TTextFileAgent*>(agent.get());
  text->Target = Thing.get();
  text->LoadWith({});
  EXPECT_FALSE(Asked.back().Save);
  EXPECT_EQ(text->FileName, Dir + "/mixed.thg");
  // CR, LF and CR LF each end one line, and the last line counts without any end.
  EXPECT_EQ(text->Lines, (std::vector<std::string>{"Desk", "b", "c", "d"}));
  EXPECT_EQ(Thing->Caption->Value, "Desk");
}

TEST_F(TextFileAgentTest, CancelledDialogChangesNothing) {
  TOwned<TKeshAgent> agent(Factory->CreateAgentFor(TThing::StaticClass()));
  auto* text = static_cast<TTextFileAgent*>(agent.get());
  text->Target = Thing.get();
  text->FileName = "before.thg";
  text->Lines = {"kept"};
  // Choice is empty, so both calls are cancelled. WriteLines would have put "Lamp" and "end" into
  // Lines; finding "kept" there shows that the dialog comes first.
  text->Save();
  text->LoadWith({});
  EXPECT_EQ(Asked.size(), 2u);
  EXPECT_EQ(Asked[1].FileName, "before.thg") << "the last file is proposed";
  EXPECT_EQ(text->FileName, "before.thg");
  EXPECT_EQ(text->Lines, std::vector<std::string>{"kept"});
  EXPECT_EQ(Thing->Caption->Value, "Lamp");
}

TEST_F(TextFileAgentTest, FileErrorsReachTheCallerBeforeTheObjectChanges) {
  Choice = Dir + "/missing.thg";
  // The file is read before ReadLines runs, so the caption keeps its value.
  EXPECT_THROW(Thing->Load(), EInOutError);
  EXPECT_EQ(Thing->Caption->Value, "Lamp");
  Choice = Dir + "/no-such-folder/lamp.thg";
  EXPECT_THROW(Thing->Save(), EInOutError);
}

}  // namespace

// The framework's start makes the one scheduler, with nothing scheduled.
TEST(KeshScheduler, TheLibraryStartMakesTheOneScheduler) {
  ASSERT_NE(KeshScheduler(), nullptr);
  EXPECT_EQ(KeshScheduler()->Tasks->GetCount(), 0);
  EXPECT_EQ(KeshScheduler()->Events->GetCount(), 0);
}
