// The tag-database facade against the simulator: the installation lists the gateway's
// projects, a project selected by name loads its networks, OIDs resolve within the current
// project, and applications and groups a path names are made in the database on the spot.
#include <algorithm>

#include "OfflineTagDataBase.h"
#include "TagTestSupport.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "tagfacade/TTagDataBaseWorkSpace.h"
#include "tagfacade/TZarnGroupReferenceAttribute.h"
#include "tagfacade/TagApi.h"

using namespace ttest;

namespace {

class FacadeTest : public TagApiTest {
 protected:
  void SetUp() override {
    TagApiTest::SetUp();
    WorkSpace = MakeOwned<TTagDataBaseWorkSpace>();
    Installation = New<TTagZarnInstallation>(WorkSpace.get());
    WorkSpace->Installation = Installation;
  }
  void TearDown() override {
    FreeAndNil(Installation);
    WorkSpace.reset();
    TagApiTest::TearDown();
  }
  TKeshObject* Find(const std::string& oid) { return WorkSpace->FindObjectByOID(oid); }
  std::string NameOf(const std::string& oid) {
    auto* object = dynamic_cast<TTagZarnObject*>(Find(oid));
    return object ? object->GetTagName() : "(none)";
  }

  TOwned<TTagDataBaseWorkSpace> WorkSpace;
  TTagZarnInstallation* Installation = nullptr;
};

TEST_F(FacadeTest, OidsResolveWithinTheCurrentProject) {
  ASSERT_EQ(Installation->Projects->GetCount(), 3);
  EXPECT_EQ(Find("INSTALLATION"), Installation);
  EXPECT_EQ(Find("P0"), Installation->Projects->ProjectAt(0));
  EXPECT_EQ(NameOf("P2"), "TWELVE_CHARS");
  EXPECT_EQ(Find("p0"), nullptr);
  // Without a current project no network is known.
  EXPECT_EQ(Find("N254"), nullptr);
  EXPECT_EQ(Find("LOCAL_NETWORK"), nullptr);

  Sent();
  WorkSpace->SelectProjectByName("home");
  TTagProject* home = WorkSpace->GetCurrentProject();
  ASSERT_NE(home, nullptr);
  // Every network and application manager selects the project again; it is read once.
  std::vector<std::string> lines = Sent();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "dbgetxml //HOME/Installation/Project"), 1);
  EXPECT_EQ(WorkSpace->GetID(), "HOME");
  ASSERT_EQ(home->Networks->GetCount(), 2);
  auto* main = dynamic_cast<TTagZarnNetwork*>(Find("N254"));
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->GetTagName(), "Main");
  EXPECT_EQ(main->GetProject(), home);
  EXPECT_EQ(Find("LOCAL_NETWORK"), main);
  EXPECT_EQ(home->GetLocalNetwork(), main);
  EXPECT_EQ(main->GetDisplayText(), "Main (Local Network)");
  EXPECT_EQ(Find("N253")->GetDisplayText(), "Upstairs");
  EXPECT_EQ(Find("N254,G3"), main);
  EXPECT_EQ(Find("N254,Ax"), nullptr);
  EXPECT_EQ(Find("N1.5"), nullptr);
  // A network holds every application of the project, under the project's name.
  EXPECT_EQ(NameOf("N254,A56"), "Lights Up");
  EXPECT_EQ(NameOf("N254,A56,G"), "Lights Up");
  auto* kitchen = dynamic_cast<TTagZarnGroup*>(FindObjectByPath("TAGDB|N254,A56,G1"));
  ASSERT_NE(kitchen, nullptr);
  EXPECT_EQ(kitchen->GetTagName(), "Kitchen");
  EXPECT_EQ(kitchen->GetOIDText(), "N254,A56,G1");
  EXPECT_EQ(kitchen->GetTagText(), "1:Kitchen");
  EXPECT_EQ(kitchen->GetApplication()->GetNetwork(), main);
  EXPECT_EQ(WorkSpace->GetObjectPath(kitchen), "TAGDB|N254,A56,G1");
  EXPECT_EQ(NameOf("N254,A56,G255"), "<Unused>");

  // The current project again loads nothing.
  Sent();
  WorkSpace->SetCurrentProject(home);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Raised([&] { WorkSpace->SelectProjectByName("Garden"); }),
            "Unable to find project \"Garden\"");
  EXPECT_EQ(WorkSpace->GetCurrentProject(), nullptr);
  EXPECT_EQ(WorkSpace->GetID(), "");
  EXPECT_EQ(Raised([&] { WorkSpace->SetID("HOME"); }),
            "Cannot Set the ID of a TTagDataBaseWorkSpace");
  WorkSpace->SetCurrentProject(Installation->Projects->ProjectAt(1));
  EXPECT_EQ(NameOf("N1"), "Link");
  EXPECT_EQ(Find("LOCAL_NETWORK"), nullptr);
}

TEST_F(FacadeTest, WhatAPathNamesAndTheDatabaseLacksIsMadeThere) {
  WorkSpace->SelectProjectByName("HOME");
  // Application 202 is made in every network; the first network's facade shows it at once.
  EXPECT_EQ(Find("N254,A202"), nullptr);
  EXPECT_EQ(NameOf("N253,A202"), "CA");
  auto* unused = dynamic_cast<TTagZarnGroup*>(Find("N253,A202,G255"));
  ASSERT_NE(unused, nullptr);
  EXPECT_EQ(unused->GetTagName(), "<Unused>");
  // Group 255 of an application missing everywhere is the one made with it.
  EXPECT_EQ(NameOf("N253,A210,G255"), "<Unused>");
  EXPECT_EQ(NameOf("N254,A210,G3"), "(none)");
  // A missing group is made under its number.
  EXPECT_EQ(NameOf("N253,A56,G7"), "07");
  EXPECT_EQ(Find("N253,A56,G7"), Find("N253,A56,G7"));
  // Renaming a facade group renames it in the database.
  dynamic_cast<TTagZarnGroup*>(Find("N254,A56,G1"))->TagName->SetAsString(" Scullery ");

  Reconnect();
  for (const char* network : {"Upstairs", "Main"}) {
    EXPECT_TRUE(TagGroupNameExists("HOME", network, "CA", "<Unused>")) << network;
    EXPECT_TRUE(TagGroupNameExists("HOME", network, "D2", "<Unused>")) << network;
  }
  EXPECT_TRUE(TagApplicationNameExists("HOME", "CA"));
  EXPECT_TRUE(TagGroupNameExists("HOME", "Upstairs", "38", "07"));
  EXPECT_TRUE(TagGroupNameExists("HOME", "Main", "38", "Scullery"));
  EXPECT_FALSE(TagGroupNameExists("HOME", "Main", "38", "Kitchen"));
}

TEST_F(FacadeTest, AGroupReferenceResolvesToFacadeObjectsAndSurvivesTheGatewaysAbsence) {
  WorkSpace->SelectProjectByName("HOME");
  auto reference = MakeOwned<TZarnGroupReferenceAttribute>(nullptr, "Group", "", false, false);
  reference->SetAddresses(254, 56, 9);
  // Reading it makes the group it names.
  TTagZarnGroup* group = reference->GetGroup();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetTagName(), "09");
  EXPECT_EQ(reference->GetXMLContent(), "TAGDB|N254,A56,G9");
  EXPECT_EQ(reference->GetNetwork(), Find("N254"));
  EXPECT_EQ(reference->FindElement("groups"), group->GetApplication()->Groups);

  // Without the gateway nothing further is made or found, and the path stays.
  TagDisconnect();
  auto offline = MakeOwned<TZarnGroupReferenceAttribute>(nullptr, "Group", "", false, false);
  offline->SetAddresses(254, 77, 4);
  EXPECT_EQ(offline->GetGroup(), nullptr);
  EXPECT_EQ(offline->GetXMLContent(), "TAGDB|N254,A77,G4");
  EXPECT_EQ(Find("LOCAL_NETWORK"), nullptr);
  EXPECT_EQ(Find("N254")->GetDisplayText(), "Main");
}

TEST(Facade, ObjectsShowTheirNameOrTheirAddress) {
  auto workSpace = MakeOwned<TTagDataBaseWorkSpace>();
  TOfflineTagDataBase tagDB(workSpace.get());
  EXPECT_EQ(tagDB.Group(254, 56, 3)->GetDisplayText(), "003 [$03] ");
  EXPECT_EQ(tagDB.Group(254, 56, 4, "Hall")->GetDisplayText(), "Hall");
  EXPECT_EQ(tagDB.Network(254)->GetTagText(), "FE:");
  EXPECT_EQ(workSpace->GetID(), "HOME");
  EXPECT_EQ(workSpace->FindObjectByOID("N254,A56,G4"), tagDB.Group(254, 56, 4));
  EXPECT_TRUE(workSpace->AcceptsObject(tagDB.Network(1)));
  auto orphan = MakeOwned<TTagZarnApplication>(workSpace.get());
  EXPECT_EQ(orphan->GetOIDText(), "");
  EXPECT_THROW(orphan->SetAddressAndName(56, "Lighting"), EAssertionFailed);
}

}  // namespace
