// The tag-database facade against the simulator: the installation lists the gateway's
// projects, a project selected by name loads its networks, OIDs resolve within the current
// project without writing to the gateway, and applications and groups a path names are made
// in the database when that is asked for.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "OfflineTagDataBase.h"
#include "TagTestSupport.h"
#include "support/GatewayWrites.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "sim/Database.h"
#include "tagfacade/TTagDataBaseWorkSpace.h"
#include "tagfacade/TZarnGroupReferenceAttribute.h"
#include "tagfacade/TagApi.h"
#include "kel_common/Kel_Strings.h"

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

TEST_F(FacadeTest, WhatAPathNamesAndTheDatabaseLacksIsMadeOnlyWhenAskedFor) {
  WorkSpace->SelectProjectByName("HOME");
  Sent();
  // Resolving reads: an application or group the project lacks is none and is told missing.
  for (const char* oid : {"N254,A202", "N253,A202", "N253,A202,G255", "N253,A210,G255",
                          "N254,A210,G3", "N253,A56,G7"}) {
    EXPECT_EQ(Find(oid), nullptr) << oid;
    EXPECT_TRUE(WorkSpace->IsMissing(oid)) << oid;
  }
  // What is there, a network the project lacks and a network alone are not.
  for (const char* oid : {"N254,A56,G1", "N254,A56", "N9,A56,G1", "N254", "P0", "N254,Ax"})
    EXPECT_FALSE(WorkSpace->IsMissing(oid)) << oid;
  EXPECT_EQ(qtest::GatewayWrites(Sent()), std::vector<std::string>());

  auto make = [this](const char* oid) {
    auto* object = dynamic_cast<TTagZarnObject*>(WorkSpace->MakeMissing(oid));
    EXPECT_EQ(object, Find(oid)) << oid;
    return object ? object->GetTagName() : "(none)";
  };
  // An application is made in every network, each with its group 255; every network shows it.
  EXPECT_EQ(make("N253,A202"), "CA");
  EXPECT_EQ(make("N254,A202"), "CA");
  EXPECT_EQ(make("N253,A202,G255"), "<Unused>");
  EXPECT_EQ(make("N253,A210,G255"), "<Unused>");
  EXPECT_EQ(make("N254,A210,G3"), "03");
  // A missing group is made under its number.
  EXPECT_EQ(make("N253,A56,G7"), "07");
  EXPECT_EQ(make("N9,A56,G1"), "(none)");
  // Renaming a facade group renames it in the database.
  dynamic_cast<TTagZarnGroup*>(Find("N254,A56,G1"))->TagName->SetAsString(" Scullery ");

  Reconnect();
  for (const char* network : {"Upstairs", "Main"}) {
    EXPECT_TRUE(TagGroupNameExists("HOME", network, "CA", "<Unused>")) << network;
    EXPECT_TRUE(TagGroupNameExists("HOME", network, "D2", "<Unused>")) << network;
  }
  EXPECT_TRUE(TagApplicationNameExists("HOME", "CA"));
  EXPECT_TRUE(TagGroupNameExists("HOME", "Upstairs", "38", "07"));
  EXPECT_TRUE(TagGroupNameExists("HOME", "Main", "D2", "03"));
  EXPECT_TRUE(TagGroupNameExists("HOME", "Main", "38", "Scullery"));
  EXPECT_FALSE(TagGroupNameExists("HOME", "Main", "38", "Kitchen"));
}

TEST_F(FacadeTest, AGroupReferenceResolvesToFacadeObjectsAndSurvivesTheGatewaysAbsence) {
  WorkSpace->SelectProjectByName("HOME");
  auto reference = MakeOwned<TZarnGroupReferenceAttribute>(nullptr, "Group", "", false, false);
  reference->SetAddresses(254, 56, 9);
  Sent();
  // Reading it makes nothing: the group shows as missing and keeps its path.
  EXPECT_EQ(reference->GetGroup(), nullptr);
  EXPECT_EQ(reference->GetAsString(), "009 [$09] (missing)");
  EXPECT_EQ(reference->GetGroupReference()->GetAsString(), "009 [$09] (missing)");
  EXPECT_FALSE(reference->GetGroupReference()->IsNil());
  EXPECT_EQ(reference->GetApplicationReference()->GetAsString(), "Lights Up");
  EXPECT_EQ(reference->GetMissingPath(), "TAGDB|N254,A56,G9");
  EXPECT_EQ(reference->GetXMLContent(), "TAGDB|N254,A56,G9");
  EXPECT_EQ(qtest::GatewayWrites(Sent()), std::vector<std::string>());
  // Asked for, it is made and bound.
  reference->MakeMissing();
  TTagZarnGroup* group = reference->GetGroup();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetTagName(), "09");
  EXPECT_EQ(reference->GetMissingPath(), "");
  EXPECT_EQ(reference->GetXMLContent(), "TAGDB|N254,A56,G9");
  EXPECT_EQ(reference->GetNetwork(), Find("N254"));
  EXPECT_EQ(reference->FindElement("groups"), group->GetApplication()->Groups);
  // An application the project lacks shows its number, and the group under it is missing too.
  auto heating = MakeOwned<TZarnGroupReferenceAttribute>(nullptr, "Group", "", false, false);
  heating->SetAddresses(254, 210, 4);
  EXPECT_EQ(heating->GetApplicationReference()->GetAsString(), "210 [$D2] (missing)");
  EXPECT_EQ(heating->GetAsString(), "004 [$04] (missing)");

  // Without the gateway nothing further is found, nothing is told missing, and the path stays.
  TagDisconnect();
  auto offline = MakeOwned<TZarnGroupReferenceAttribute>(nullptr, "Group", "", false, false);
  offline->SetAddresses(254, 77, 4);
  EXPECT_EQ(offline->GetGroup(), nullptr);
  EXPECT_EQ(offline->GetMissingPath(), "");
  EXPECT_EQ(offline->GetXMLContent(), "TAGDB|N254,A77,G4");
  EXPECT_EQ(Find("LOCAL_NETWORK"), nullptr);
  EXPECT_EQ(Find("N254")->GetDisplayText(), "Main");
}

// An application or group the gateway holds without its address (an add cut before its address
// was written, by whichever program) reads as 255 but stands at no number: no path names it,
// no list of the facade shows it, a reference to 255 finds the real one or is told missing, and
// a real 255 beside it or in a later network is found and named as ever. Looking writes nothing.
TEST_F(FacadeTest, WhatTheGatewayHoldsWithoutItsAddressNoPathNames) {
  struct TCase {
    const char* Road;
    long Network;        // where the half object stands
    long Application;    // its application when it is a group; 0: it is an application
    bool HeldFirst;      // listed before its siblings
    bool Real255InMain;  // network 254 "Main" holds a real application 255
    const char* Path;
    const char* Found;  // the name found at the path; "(none)": told missing
  };
  const TCase cases[] = {
      {"a group where the application holds no 255", 253, 56, false, false, "N253,A56,G255",
       "(none)"},
      {"a group listed before the <Unused> one", 254, 56, true, false, "N254,A56,G255", "<Unused>"},
      {"an application alone", 253, 0, false, false, "N254,A255", "(none)"},
      {"an application met before a real 255 of a later network", 253, 0, false, true, "N253,A255",
       "<Unused>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Road);
    TearDown();
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    {
      std::lock_guard lock(Server->Sim().State().Mutex);
      sim::Database& db = Server->Sim().State().Db;
      sim::DbObject* network = db.FindProject("HOME")->FindNetwork(c.Network);
      sim::DbObject* owner =
          c.Application ? network->ChildByAddress(c.Application, false) : network;
      ASSERT_NE(owner, nullptr);
      db.AddObject(*owner, c.Application ? "Group" : "Application").SetValue("TagName", "Half");
      if (c.HeldFirst)
        std::rotate(owner->Children.begin(), owner->Children.end() - 1, owner->Children.end());
      if (c.Real255InMain) {
        sim::DbObject& unused =
            db.AddObject(*db.FindProject("HOME")->FindNetwork(254), "Application");
        unused.SetValue("Address", "255");
        unused.SetValue("TagName", "<Unused>");
      }
    }
    Reconnect();
    WorkSpace->SelectProjectByName("HOME");
    EXPECT_EQ(NameOf(c.Path), c.Found);
    EXPECT_EQ(WorkSpace->IsMissing(c.Path), std::string(c.Found) == "(none)");
    // A device bound to the path: the half object never stands in for it.
    auto reference = MakeOwned<TZarnGroupReferenceAttribute>(nullptr, "Group", "", false, false);
    reference->SetAddresses(std::stoi(c.Path + 1), c.Application ? c.Application : 255, 255);
    EXPECT_EQ(reference->GetAsString().find("Half"), std::string::npos) << reference->GetAsString();
    // No list of the facade shows it.
    TTagZarnNetworkManager* networks = WorkSpace->GetCurrentProject()->Networks;
    for (int n = 0; n < networks->GetCount(); ++n) {
      TTagZarnApplicationManager* applications = networks->NetworkAt(n)->Applications;
      for (int a = 0; a < applications->GetCount(); ++a) {
        TTagZarnApplication* application = applications->ApplicationAt(a);
        EXPECT_NE(application->GetTagName(), "Half") << application->GetOIDText();
        for (int g = 0; g < application->Groups->GetCount(); ++g)
          EXPECT_NE(application->Groups->GroupAt(g)->GetTagName(), "Half")
              << application->Groups->GroupAt(g)->GetOIDText();
      }
    }
    EXPECT_EQ(qtest::GatewayWrites(Sent()), std::vector<std::string>());
  }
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
