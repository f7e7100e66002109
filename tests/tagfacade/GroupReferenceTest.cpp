// Tag-database OIDs and paths, and the group reference attribute over facade objects made
// without the gateway: three paths moved together, the most specific path that resolves
// written, the paths kept while nothing resolves, and the properties controls bind to.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OfflineTagDataBase.h"
#include "TagTestSupport.h"
#include "tagfacade/TTagDataBaseWorkSpace.h"
#include "tagfacade/TZarnGroupReferenceAttribute.h"
#include "tagfacade/TagOid.h"
#include "keshxml/Kel_TKeshElementStateSubscriber.h"

using ttest::Raised;

namespace {

std::vector<std::string> Paths(TZarnGroupReferenceAttribute* attribute) {
  return {BuildNetworkPath(attribute->GetNetworkAddress()),
          BuildApplicationPath(attribute->GetNetworkAddress(), attribute->GetApplicationAddress()),
          BuildGroupPath(attribute->GetNetworkAddress(), attribute->GetApplicationAddress(),
                         attribute->GetGroupAddress())};
}

TOwned<TZarnGroupReferenceAttribute> NewReference() {
  return MakeOwned<TZarnGroupReferenceAttribute>(nullptr, "Group", "", false, false);
}

struct TOffline {
  TOwned<TTagDataBaseWorkSpace> WorkSpace = MakeOwned<TTagDataBaseWorkSpace>();
  std::unique_ptr<TOfflineTagDataBase> TagDataBase =
      std::make_unique<TOfflineTagDataBase>(WorkSpace.get());
  ~TOffline() { TagDataBase.reset(); }
};

}  // namespace

TEST(TagOid, OidsAreReadPartByPart) {
  struct Case {
    std::string Oid;
    TTagOidKind Kind;
    int32_t Network, Application, Group, Project;
  };
  for (const Case& c : std::vector<Case>{
           {"N254", tokNetwork, 254, 0, 0, 0},
           {"N254,A56", tokApplication, 254, 56, 0, 0},
           {"N254,A56,G3", tokGroup, 254, 56, 3, 0},
           {"N1,A2,G", tokApplication, 1, 2, 0, 0},
           {"N1,G3", tokNetwork, 1, 0, 3, 0},
           {"N1,Ax", tokInvalid, 1, 0, 0, 0},
           {"P0", tokProject, 0, 0, 0, 0},
           {"p0", tokInvalid, 0, 0, 0, 0},
           {"N254,P3", tokProject, 254, 0, 0, 3},
           {"N254,P", tokNetwork, 254, 0, 0, 0},
           {"xyN7", tokNetwork, 7, 0, 0, 0},
           {"", tokInvalid, 0, 0, 0, 0},
           {"LOCAL_NETWORK", tokInvalid, 0, 0, 0, 0},
       }) {
    TTagOidNumbers numbers;
    EXPECT_EQ(ParseOidNumbers(c.Oid, numbers), c.Kind) << c.Oid;
    if (c.Kind == tokInvalid) continue;
    EXPECT_EQ(numbers.Network, c.Network) << c.Oid;
    EXPECT_EQ(numbers.Application, c.Application) << c.Oid;
    EXPECT_EQ(numbers.Group, c.Group) << c.Oid;
    EXPECT_EQ(numbers.Project, c.Project) << c.Oid;
  }
  EXPECT_THROW(ParseTagOid("N1.5"), EConvertError);
  int32_t n = 0;
  EXPECT_TRUE(GroupNumberFromPath("TAGDB|N254,A56,G3", n));
  EXPECT_EQ(n, 3);
  EXPECT_FALSE(ApplicationNumberFromPath("TAGDB|N254", n));
  EXPECT_EQ(BuildGroupPath(254, 56, 3), "TAGDB|N254,A56,G3");
  EXPECT_NE(Raised([] {
              BuildGroupPath(1, 256, 3);
            }).find("Application address must be between 0 and 255"),
            std::string::npos);
}

TEST(GroupReference, AddressesMoveAllThreePathsTogether) {
  TOffline tagDB;
  auto reference = NewReference();
  EXPECT_EQ(reference->GetNetworkAddress(), 255);
  EXPECT_EQ(reference->GetApplicationAddress(), 255);
  EXPECT_EQ(reference->GetGroupAddress(), 255);
  EXPECT_EQ(reference->GetGroup(), nullptr);
  EXPECT_TRUE(reference->IsEmpty());

  int changes = 0;
  reference->OnChange = [&](TKeshAttribute*) { ++changes; };
  reference->SetAddresses(254, 56, 3);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Paths(reference.get()),
            (std::vector<std::string>{"TAGDB|N254", "TAGDB|N254,A56", "TAGDB|N254,A56,G3"}));
  reference->SetNetworkAddress(1);
  EXPECT_EQ(Paths(reference.get()),
            (std::vector<std::string>{"TAGDB|N1", "TAGDB|N1,A56", "TAGDB|N1,A56,G3"}));
  EXPECT_NE(Raised([&] { reference->SetGroupAddress(300); }).find("Group address"),
            std::string::npos);
  EXPECT_EQ(reference->GetGroupAddress(), 3);

  // A project OID names no group.
  reference->SetXMLValue("TAGDB|P0");
  EXPECT_EQ(reference->GetNetworkAddress(), 1);
  reference->SetXMLValue("TAGDB|N7,A202");
  EXPECT_EQ(Paths(reference.get()),
            (std::vector<std::string>{"TAGDB|N7", "TAGDB|N7,A202", "TAGDB|N7,A202,G3"}));
}

// A page that shows the reference reads it whenever one of its parts changes; the move it
// watches stays one change, and the reference names what the move gave it.
TEST(GroupReference, AMoveReadAsItHappensIsOneChange) {
  TOffline tagDB;
  tagDB.TagDataBase->Network(254, "Main");
  tagDB.TagDataBase->Network(1, "First Floor");
  for (int application : {56, -1}) {
    auto reference = NewReference();
    if (application < 0)
      reference->SetXMLValue("TAGDB|N254");
    else
      reference->SetAddresses(254, application, 3);
    auto page = MakeOwned<TKeshElementStateSubscriber>(
        reference->GetNetworkReference(),
        [&](TSubscriber*, TObject*, TMessageResult*, TClass) {
          reference->GetNetwork();
          reference->GetNetworkReference()->GetAsString();
        },
        true);
    reference->GetNetworkReference()->GetAsString();
    int changes = 0;
    reference->OnChange = [&](TKeshAttribute*) { ++changes; };
    reference->SetNetworkAddress(1);
    EXPECT_EQ(changes, 1) << application;
    EXPECT_EQ(reference->GetXMLContent(), application < 0 ? "TAGDB|N1" : "TAGDB|N1,A56,G3");
  }
}

// A part a control binds brings the others into line: the parts above it come from its path,
// and a part below it stays only where it lies within it. A group left over from another
// application would be saved, compiled and moved with the device as if the installer had
// chosen it.
TEST(GroupReference, APartBoundFromOutsideKeepsOnlyWhatLiesWithinIt) {
  TOffline tagDB;
  enum TPart { Network, Application, Group };
  struct Case {
    const char* Before;
    TPart Bound;
    int32_t N, A, G;  // what is bound, as far as the part goes
    const char* After;
  };
  const Case cases[] = {
      {"TAGDB|N254,A56,G1", Application, 254, 136, 0, "TAGDB|N254,A136"},
      {"TAGDB|N254,A56,G1", Application, 254, 56, 0, "TAGDB|N254,A56,G1"},
      {"TAGDB|N254,A56", Application, 254, 136, 0, "TAGDB|N254,A136"},
      {"TAGDB|N254", Application, 254, 56, 0, "TAGDB|N254,A56"},
      {"TAGDB|N254,A56,G1", Group, 254, 56, 2, "TAGDB|N254,A56,G2"},
      {"TAGDB|N254,A136", Group, 254, 56, 2, "TAGDB|N254,A56,G2"},
      {"TAGDB|N1,A56,G1", Network, 254, 0, 0, "TAGDB|N254"},
      {"", Network, 254, 0, 0, "TAGDB|N254"},
  };
  for (const Case& c : cases) {
    auto reference = NewReference();
    reference->SetXMLValue(c.Before);
    int changes = 0;
    reference->OnChange = [&](TKeshAttribute*) { ++changes; };
    switch (c.Bound) {
      case Network: reference->SetNetwork(tagDB.TagDataBase->Network(c.N)); break;
      case Application:
        reference->GetApplicationReference()->SetObject(tagDB.TagDataBase->Application(c.N, c.A));
        break;
      case Group: reference->SetGroup(tagDB.TagDataBase->Group(c.N, c.A, c.G)); break;
    }
    const std::string trace = std::string(c.Before) + " bound " + std::to_string(c.Bound);
    EXPECT_GT(changes, 0) << trace;  // the page showing it refreshes
    EXPECT_EQ(reference->GetXMLContent(), c.After) << trace;
    // What a save writes is what a read gives back.
    auto read = NewReference();
    read->SetXMLValue(reference->GetXMLContent());
    EXPECT_EQ(Paths(read.get()), Paths(reference.get())) << trace;
  }
}

TEST(GroupReference, TheMostSpecificPathIsWrittenWhetherItResolvesOrNot) {
  TOffline tagDB;
  TTagZarnNetwork* network = tagDB.TagDataBase->Network(254, "Main");
  auto reference = NewReference();
  reference->SetAddresses(254, 56, 3);
  // Application 56 cannot be made without the gateway: the network is what resolves, and the
  // group's path is written all the same.
  EXPECT_EQ(reference->GetXMLContent(), "TAGDB|N254,A56,G3");
  EXPECT_EQ(reference->GetGroup(), nullptr);
  EXPECT_EQ(reference->GetNetwork(), network);
  EXPECT_EQ(reference->GetAsString(), "");

  // A network path alone (a device that only has its network) reads back as no group, and
  // moves to another network as no group: it never comes to name application 255.
  auto fresh = NewReference();
  fresh->SetNetwork(network);
  EXPECT_EQ(fresh->GetXMLContent(), "TAGDB|N254");
  fresh = NewReference();
  fresh->SetXMLValue("TAGDB|N254");
  EXPECT_EQ(fresh->GetApplicationAddress(), 255);
  EXPECT_EQ(fresh->GetGroupAddress(), 255);
  EXPECT_EQ(fresh->GetXMLContent(), "TAGDB|N254");
  fresh->SetNetworkAddress(1);
  EXPECT_EQ(fresh->GetXMLContent(), "TAGDB|N1");
  fresh->SetXMLValue("TAGDB|N1,A56");
  fresh->SetXMLValue("TAGDB|N254");
  EXPECT_EQ(fresh->GetXMLContent(), "TAGDB|N254,A56");

  TTagZarnGroup* group = tagDB.TagDataBase->Group(254, 56, 3, "Porch");
  EXPECT_EQ(reference->GetXMLContent(), "TAGDB|N254,A56,G3");
  EXPECT_EQ(reference->GetGroup(), group);
  EXPECT_EQ(reference->GetApplication(), group->GetApplication());
  EXPECT_EQ(reference->GetAsString(), "Porch");

  // With nothing resolving (no such network, or no gateway) the group is kept for the next
  // save.
  auto orphan = NewReference();
  orphan->SetAddresses(9, 56, 4);
  EXPECT_EQ(orphan->GetXMLContent(), "TAGDB|N9,A56,G4");
  // A bound control that resolves the reference in vain does not take the group away.
  EXPECT_EQ(orphan->GetGroupReference()->GetObject(), nullptr);
  EXPECT_EQ(orphan->GetGroupAddress(), 4);
  TTagZarnGroup* late = tagDB.TagDataBase->Group(9, 56, 4);
  EXPECT_EQ(orphan->GetGroup(), late);
  EXPECT_EQ(orphan->FindElement("group"), orphan->GetGroupReference());
  EXPECT_EQ(orphan->GetGroupReference()->GetObject(), late);
  EXPECT_EQ(orphan->GetAsString(), "004 [$04] ");
  // Nor does a facade object that goes (the tag database reloads).
  tagDB.TagDataBase.reset();
  EXPECT_EQ(orphan->GetGroup(), nullptr);
  EXPECT_EQ(orphan->GetXMLContent(), "TAGDB|N9,A56,G4");
  orphan->Clear();
  EXPECT_EQ(orphan->GetXMLContent(), "");
  EXPECT_EQ(orphan->GetNetworkAddress(), 255);
}

TEST(GroupReference, PropertiesGiveTheReferencesAndTheListsToChooseFrom) {
  TOffline tagDB;
  TTagZarnNetwork* network = tagDB.TagDataBase->Network(254, "Main");
  auto reference = NewReference();
  EXPECT_EQ(reference->FindElement("groups"), nullptr);
  EXPECT_EQ(reference->FindElement("Applications"), nullptr);
  EXPECT_EQ(reference->FindElement(""), reference->GetGroupReference());
  EXPECT_EQ(reference->FindElement("colour"), reference.get());
  EXPECT_EQ(Raised([&] { reference->PropertyCall("colour"); }),
            "\"colour\" is an unknown property of TZarnGroupReferenceAttribute");
  EXPECT_NE(Raised([&] { reference->PropertyCall(""); }), "");

  reference->SetNetwork(network);
  EXPECT_EQ(reference->GetNetwork(), network);
  EXPECT_EQ(reference->PropertyCall("network"), reference->GetNetworkReference());
  EXPECT_EQ(reference->FindElement("APPLICATIONS"), network->Applications);
  TTagZarnGroup* group = tagDB.TagDataBase->Group(254, 56, 7, "Kitchen");
  reference->AssignElement(network);
  EXPECT_EQ(reference->GetGroup(), nullptr);
  reference->AssignElement(group);
  EXPECT_EQ(reference->GetGroup(), group);
  EXPECT_EQ(reference->GetGroupAddress(), 7);
  EXPECT_EQ(reference->PropertyCall("Application"), reference->GetApplicationReference());
  reference->SetAddresses(254, 56, 7);
  EXPECT_EQ(reference->FindElement("Groups"), group->GetApplication()->Groups);
  EXPECT_THROW(reference->ParseString("Hall"), Exception);
  EXPECT_NE(Raised([&] { reference->SetAsVariant(TVariant(1)); }).find("Not supported"),
            std::string::npos);
}

TEST(GroupReference, AReferenceCollectionKeepsABusGroupTheProjectNoLongerHas) {
  TOffline home;
  TTagZarnGroup* porch = home.TagDataBase->Group(254, 56, 3, "Porch");
  auto groups = MakeOwned<TKeshObjectReferenceCollection>(nullptr, "Groups");
  groups->Add(porch);
  // Another project becomes current: the reference falls back to its path, which names
  // nothing there.
  TOfflineTagDataBase other(home.WorkSpace.get(), "OTHER");
  other.Network(254, "Main");
  EXPECT_EQ(groups->GetItem(0), nullptr);
  EXPECT_EQ(groups->GetCount(), 1);
  EXPECT_EQ(groups->GetXML(), "<Groups>\r\n<OID>TAGDB|N254,A56,G3</OID>\r\n</Groups>");
  home.WorkSpace->SetCurrentProject(home.TagDataBase->GetProject());
  EXPECT_EQ(groups->GetItem(0), porch);
}
