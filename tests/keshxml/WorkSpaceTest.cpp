/*
 * Checks how the shared studio finds workspaces by type and objects by paths of the form TYPE|OID,
 * and how workspaces write their tags, list their objects and let go of references. Workspaces
 * join the studio's list as they are made and count as its users while they live. The studio is
 * thus state common to all these tests, and what a search finds depends on which workspaces exist
 * at that moment and in which order they were made.
 */
#include <gtest/gtest.h>

#include "KeshFixtures.h"
#include "keshxml/Kel_TKeshObjectList.h"
#include "platform/Environment.h"

TEST(Studio, ResolvesPathsByTypeWhateverItsCase) {
  auto tagdb = MakeOwned<TTestWorkSpace>("TAGDB");
  auto dorn = MakeOwned<TTestWorkSpace>("DORN");
  auto inTagdb = MakeOwned<TThing>(tagdb.get());
  auto inDorn = MakeOwned<TThing>(dorn.get());
  // The same OID in both workspaces, so only the type in the path can tell the two apart.
  inTagdb->SetOID("N254");
  inDorn->SetOID("N254");
  auto onlyInDorn = MakeOwned<TThing>(dorn.get());
  onlyInDorn->SetOID("X");
  // Not given an identity yet: an empty path must not find it.
  auto unnamed = MakeOwned<TThing>(dorn.get());
  ASSERT_EQ(unnamed->GetOIDText(), "");

  TKeshStudioRef studio;
  struct Case {
    std::string Path;
    TKeshObject* Expected;
  };
  // A named type confines the search: X lives in DORN, so "TAGDB|X" finds nothing. With an empty
  // or absent type X is found although it is not in the default workspace. A path without an OID
  // finds nothing.
  const std::vector<Case> cases = {
      {"TAGDB|N254", inTagdb.get()},
      {"tagdb|n254", inTagdb.get()},
      {"Dorn|N254", inDorn.get()},
      {"|X", onlyInDorn.get()},
      {"X", onlyInDorn.get()},
      {"TAGDB|X", nullptr},
      {"NOSUCH|X", nullptr},  // an unknown type searches the default workspace
      {"", nullptr},
      {"DORN|", nullptr},
      {"|", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(studio->FindObject(c.Path), c.Expected) << c.Path;

  EXPECT_EQ(WorkSpaceTypeOfPath("|X"), "");
  EXPECT_EQ(OIDOfPath("|X"), "X");
  EXPECT_EQ(studio->GetObjectPath(inDorn.get()), "DORN|N254");
}

TEST(Studio, ObjectsOfTheDefaultWorkspaceHaveABareOIDPath) {
  // Made without a workspace, it lands in the default one and has a braced OID at once, whereas a
  // thing in a TTestWorkSpace has none until it is set.
  auto thing = MakeOwned<TThing>();
  TKeshStudioRef studio;
  ASSERT_EQ(thing->TCustomKeshObject::GetWorkSpace(), studio->DefaultWorkSpace());
  std::string oid = thing->GetOIDText();
  EXPECT_EQ(oid.front(), '{');
  EXPECT_EQ(studio->GetObjectPath(thing.get()), oid);
  EXPECT_EQ(studio->FindObject(oid), thing.get());
}

TEST(Studio, TheFirstWorkspaceOfATypeIsFound) {
  // The two types differ only in case and so count as the same; the one made first wins.
  auto first = MakeOwned<TTestWorkSpace>("DORN");
  auto second = MakeOwned<TTestWorkSpace>("dorn");
  TKeshStudioRef studio;
  EXPECT_EQ(studio->FindWorkSpace("Dorn"), first.get());
  EXPECT_EQ(studio->FindWorkSpace(""), studio->DefaultWorkSpace());
}

TEST(Studio, TheSharedInstanceIsCountedAndMadeAgainAfterItsLastUser) {
  FinaliseKeshStudio();  // module end: the default workspace of earlier tests goes
  EXPECT_EQ(TKeshStudio::SharedInstance(), nullptr);
  TKeshStudio* first = TKeshStudio::NewInstance();
  EXPECT_EQ(TKeshStudio::ReferenceCount(), 1);
  {
    // A living workspace is a user of the studio, which raises the count from 1 to 2 until the
    // block ends.
    auto ws = MakeOwned<TTestWorkSpace>();
    EXPECT_EQ(TKeshStudio::ReferenceCount(), 2);
    EXPECT_EQ(first->WorkSpaces().size(), 1u);
  }
  // Gives back the last use, and the instance goes with it.
  TKeshStudio::FreeInstance();
  EXPECT_EQ(TKeshStudio::SharedInstance(), nullptr);
  TKeshStudioRef again;
  EXPECT_TRUE(again->WorkSpaces().empty());
  // The default workspace is made on first request, so the list was empty until this call.
  TKeshMemoryWorkSpace* fresh = again->DefaultWorkSpace();
  EXPECT_EQ(again->WorkSpaces().size(), 1u);
  EXPECT_EQ(again->WorkSpaces()[0], fresh);
}

TEST(WorkSpace, XmlHeaderAndFooter) {
  auto ws = MakeOwned<TTestWorkSpace>("DORN");
  ws->Version = "3.0";
  // While the ID is empty, the id attribute is left out altogether.
  EXPECT_EQ(ws->GetXML(), "<workspace type=\"DORN\" version=\"3.0\"></workspace>");
  ws->SetID("7");
  EXPECT_EQ(ws->GetXMLHeader(), "<workspace type=\"DORN\" version=\"3.0\" id=\"7\">");
  auto memory = MakeOwned<TKeshMemoryWorkSpace>();
  // Without a type of its own the workspace reports its class name.
  EXPECT_EQ(memory->GetWorkSpaceType(), "TKeshMemoryWorkSpace");
  EXPECT_EQ(memory->Version, "1.0");
  EXPECT_FALSE(memory->SaveInStudio);
}

TEST(WorkSpace, ListObjectPathsInSlotOrder) {
  auto ws = MakeOwned<TTestWorkSpace>("DORN");
  auto a = MakeOwned<TThing>(ws.get());
  auto b = MakeOwned<TThing>(ws.get());
  a->SetOID("A");
  b->SetOID("B");
  auto holder = MakeOwned<TAssembly>(ws.get());
  holder->SetOID("H");
  auto other = MakeOwned<TTestWorkSpace>("TAGDB");
  auto list = MakeOwned<TAssembly>(other.get());
  // Adds nothing, as the result below holds only DORN paths. The holder is listed by the second
  // call like any other object.
  other->ListObjectPaths(list->Links, true);  // the list's own workspace
  ws->ListObjectPaths(list->Links, true);
  std::vector<std::string> paths;
  for (int i = 0; i < list->Links->ReferenceCount(); ++i)
    paths.push_back(list->Links->Reference(i)->GetOID());
  EXPECT_EQ(paths, (std::vector<std::string>{"DORN|A", "DORN|B", "DORN|H"}));
  EXPECT_EQ(list->Links->GetItem(1), b.get());
  EXPECT_THROW(ws->ListObjectPaths(nullptr, true), EAssertionFailed);
}

TEST(WorkSpace, UnbindAllReferrersLetsReferencesBindAgainOnTheirNextRead) {
  auto ws = MakeOwned<TTestWorkSpace>();
  auto holder = MakeOwned<TAssembly>(ws.get());
  auto target = MakeOwned<TThing>(ws.get());
  // The reference needs an OID to fall back on once it is unbound.
  target->SetOID("T");
  holder->Links->Add(target.get());
  // The same reference is watched throughout: it drops to its OID, and reading the item looks the
  // target up and binds it again.
  TKeshObjectReference* r = holder->Links->Reference(0);
  ws->UnbindAllReferrers();
  EXPECT_EQ(r->GetRefState(), rsByOID);
  EXPECT_EQ(target->Referrers()->Count(), 0);
  EXPECT_EQ(holder->Links->GetItem(0), target.get());
  EXPECT_EQ(r->GetRefState(), rsBound);
}

TEST(WorkSpace, ObjectsOutlivingTheirWorkspaceDoNotReachBack) {
  plat::ForceDebuggerPresent(false);
  // Held by a plain pointer so that it can be freed while the thing still lives.
  auto* ws = New<TTestWorkSpace>();
  auto thing = MakeOwned<TThing>(ws);
  FreeObject(ws);
  EXPECT_EQ(thing->TCustomKeshObject::GetWorkSpace(), nullptr);
  thing->Caption->SetValue("x");  // would mark the freed workspace modified
  // Destroying the thing must also manage without its workspace, so it is done here explicitly.
  thing.reset();
}
