// Project and database commands, and the server XML of a project.
#include <mutex>
#include <pugixml.hpp>

#include "SimTestSupport.h"

namespace simtest {
namespace {

// Works on projects and their object trees through the project, transform and database commands,
// and reads whole projects back as XML. Objects are reached by a path of addresses or by the OID
// that an add or copy returns, so several tests cut the OID out of the 301 reply and build later
// rows with it. The XML tests join the 347 lines and parse the result. FixtureTest needs no server
// and gives its texts straight to a Database.
class ProjectDatabaseTest : public SimTest {};

TEST_F(ProjectDatabaseTest, ProjectCommandsAnswerAsTheClientsRulesExpect) {
  // With --test the transform reports the step from version 3 to 4 without making it, so the real
  // one reports it again; only then do the versions match and OLD loads. Project names compare
  // without regard to case, as home clashes with HOME. A new project is not open, so FRESH cannot
  // be stopped, and a second start of HOME is refused.
  RunTable({
      {"project dir", {"123-name=HOME", "123 name=OLD"}},
      {"project new home", {"408 Operation failed: Project home already exists"}},
      {"project new FRESH", {"200 OK"}},
      {"project load OLD",
       {"408 Operation failed: Database version is out of date, please perform a transform "
        "project"}},
      {"project load NOSUCH", {"408 Operation failed: project load failed: Project not found"}},
      {"transform project --test OLD", {"199 Transform from DBVersion 3 to DBVersion 4"}},
      {"transform project OLD", {"199 Transform from DBVersion 3 to DBVersion 4"}},
      {"transform project OLD", {"199 DBVersions match"}},
      {"project load OLD", {"200 OK"}},
      {"project stop FRESH", {"408 Operation failed: Project not open"}},
      {"project start HOME", {"200 OK"}},
      {"project start HOME", {"408 Operation failed: Project not closed"}},
      {"project stop HOME", {"200 OK"}},
      {"project rename FRESH HOME", {"408 Operation failed: Project HOME already exists"}},
      {"project rename FRESH NEWER", {"200 OK"}},
      {"project copy HOME COPY", {"200 OK"}},
      {"project save COPY", {"200 OK"}},
      {"project delete COPY", {"200 OK"}},
      {"project close COPY", {"408 Operation failed: Project not found"}},
      {"project use", {"400 Syntax Error: project name expected"}},
      {"project dir", {"123-name=HOME", "123-name=OLD", "123 name=NEWER"}},
  });
}

TEST_F(ProjectDatabaseTest, ProjectDirWithoutProjectsSaysSo) {
  RunTable({{"project delete HOME", {"200 OK"}},
            {"project delete OLD", {"200 OK"}},
            {"project dir", {"124 no projects"}}});
}

TEST_F(ProjectDatabaseTest, DatabaseCommandsAddSetGetAndDeleteObjects) {
  auto added = Run("DBAdd !30 Group");
  ASSERT_EQ(added.size(), 1u);
  ASSERT_EQ(added[0].rfind("301 OID=", 0), 0u) << added[0];
  // Cuts off the eight characters of "301 OID=", which the check above has made sure of. For an
  // OID of 100 the folder below is 101 and the tag 102, which holds only while nothing else is
  // added in between.
  std::string oid = added[0].substr(8);
  // OIDs are given out in order.
  std::string folder = std::to_string(std::stol(oid) + 1), tag = std::to_string(std::stol(oid) + 2);
  // A new object exists before it has a TagName: reading the missing field gives "Object is null",
  // while a missing object gives "not found". Field names match without regard to case and come
  // back as they were asked for. DBDelete on the group also removes the tag two levels below it.
  // The project stays in use after its Address becomes HOME2, so the relative paths further down
  // still resolve.
  RunTable({
      {"dbget !" + oid + "/TagName", {"401 Bad object or device ID: Object is null"}},
      {"dbset !" + oid + "/TagName Back Door", {"200 OK"}},
      {"dbget !" + oid + "/TagName", {"342 TagName=Back Door"}},
      {"dbget !" + oid + "/tagname", {"342 tagname=Back Door"}},
      // A folder made with DBAdd is answered without an OID but reads as one, and items are
      // added below its path.
      {"dbget !" + oid + "/TagsLbx", {"401 Bad object or device ID: Object is null"}},
      {"DBAdd !" + oid + " TagsLbx", {"200 OK"}},
      {"dbget !" + oid + "/TagsLbx", {"342 TagsLbx=" + folder}},
      {"DBAdd !" + oid + "/TagsLbx TagLbx", {"301 OID=" + tag}},
      {"dbset !" + tag + "/TagValue Back", {"200 OK"}},
      {"DBDelete !" + oid, {"200 OK"}},
      {"dbget !" + tag + "/TagValue",
       {"401 Bad object or device ID: Element !" + tag + " not found."}},
      {"dbget !" + oid + "/TagName",
       {"401 Bad object or device ID: Element !" + oid + " not found."}},
      {"DBDelete !" + oid, {"401 Bad object or device ID: Element !" + oid + " not found."}},
      {"dbget !30", {"400 Syntax Error: dbget <path>/<name>"}},
      // Relative paths need a project in use; "//" paths and OIDs do not.
      {"dbget 254/56/TagName", {"440 No project to perform this operation on"}},
      {"dbget //HOME/254/56/7/TagName", {"342 TagName=Kitchen"}},
      {"dbSave", {"440 No project to perform this operation on"}},
      {"project use HOME", {"200 OK"}},
      {"dbget 254/56/7/3/TagName", {"342 TagName=Dim"}},
      {"dbget 254/p/12/UnitType", {"342 UnitType=DIM4"}},
      {"dbget Installation/Project/TagName", {"342 TagName=HOME"}},
      {"dbset //HOME/Installation/Project/Address HOME2", {"200 OK"}},
      {"dbget !10/Address", {"342 Address=HOME2"}},
      {"dbget 254/99/TagName", {"401 Bad object or device ID: Element 99 not found."}},
      {"dbSave", {"200 OK"}},
      {"dbrenamenet !20 250", {"200 OK"}},
      {"dbget 250/NetworkNumber", {"342 NetworkNumber=250"}},
  });
}

TEST_F(ProjectDatabaseTest, ANetworkIsAddedUnderTheProjectNamedByItsName) {
  auto added = Run("DBAdd HOME Network");
  ASSERT_EQ(added[0].rfind("301 OID=", 0), 0u) << added[0];
  std::string oid = added[0].substr(8);
  // The Address gives the new network its number, and net list_all then shows it as closed, with
  // no project in use.
  RunTable({{"dbset !" + oid + "/Address 200", {"200 OK"}},
            {"net list_all",
             {"135-project=HOME network=254 interfaceState=running",
              "135 project=HOME network=200 interfaceState=closed"}}});
}

// Two clients that each add the object a network must hold once: the database keeps one
// object at each address among the objects a path tells apart by number, whether the address
// comes with the object (a copy) or after it.
TEST_F(ProjectDatabaseTest, AnAddressInUseAmongItsSiblingsIsRefused) {
  // Adds an object and returns its OID. A wrong reply is reported together with the request, and
  // at() throws on an empty one instead of reading past the end.
  auto oidOf = [&](const std::string& request) {
    auto reply = Run(request);
    EXPECT_EQ(reply.at(0).rfind("301 OID=", 0), 0u) << request << ": " << reply.at(0);
    return reply.at(0).substr(8);
  };
  const std::string application = oidOf("DBAdd !20 Application");
  const std::string group = oidOf("DBAdd !30 Group");
  const std::string network = oidOf("DBAdd HOME Network");
  // Has to be the last add before the table, because rows there count on from its OID: the group
  // added below is copy + 1 and the second copied unit copy + 2.
  const std::string copy = oidOf("dbcopy !50 //HOME/254");
  const std::string inUse = "408 Operation failed: Address ";
  // An object may be given the address it already has, as !30 with 56. Group 7 is taken below
  // application 56 but free below 57, and a unit may hold 56 although an application does. A
  // refused address does not spoil the object: the new group is refused 7 and then takes 255. The
  // copy into network 200 keeps address 12, since no unit there holds it.
  RunTable({
      {"dbset !" + application + "/Address 56", {inUse + "56 in use"}},
      {"dbset !" + application + "/address  56", {inUse + "56 in use"}},
      {"dbset !" + application + "/Address 57", {"200 OK"}},
      {"dbset !30/Address 56", {"200 OK"}},
      {"dbset !30/Address 57", {inUse + "57 in use"}},
      {"dbset !" + group + "/Address 7", {inUse + "7 in use"}},
      {"dbset !" + group + "/Address 255", {"200 OK"}},
      {"DBAdd !" + application + " Group", {"301 OID=" + std::to_string(std::stol(copy) + 1)}},
      {"dbset !" + std::to_string(std::stol(copy) + 1) + "/Address 7", {"200 OK"}},
      // Units and applications of one network are told apart by the path ("p/12").
      {"dbset !50/Address 13", {inUse + "13 in use"}},
      {"dbset !50/Address 56", {"200 OK"}},
      {"dbset !50/Address 12", {"200 OK"}},
      {"dbset !" + network + "/Address 254", {inUse + "254 in use"}},
      {"dbset !" + network + "/Address 200", {"200 OK"}},
      {"dbrenamenet !" + network + " 254", {inUse + "254 in use"}},
      {"dbget !" + network + "/NetworkNumber", {"401 Bad object or device ID: Object is null"}},
      // A copy beside its original comes without an address, and is given a free one.
      {"dbget !" + copy + "/Address", {"401 Bad object or device ID: Object is null"}},
      {"dbget !" + copy + "/UnitType", {"342 UnitType=DIM4"}},
      {"dbset !" + copy + "/Address 12", {inUse + "12 in use"}},
      {"dbset !" + copy + "/Address 14", {"200 OK"}},
      {"dbcopy !50 //HOME/200", {"301 OID=" + std::to_string(std::stol(copy) + 2)}},
      {"dbget //HOME/200/p/12/UnitType", {"342 UnitType=DIM4"}},
      // The project's address is its name, no number.
      {"dbset //HOME/Installation/Project/Address HOME", {"200 OK"}},
  });
}

TEST_F(ProjectDatabaseTest, DbCopyMakesAUnitWithANewOid) {
  auto copied = Run("dbcopy !50 //HOME/254");
  ASSERT_EQ(copied[0].rfind("301 OID=", 0), 0u) << copied[0];
  std::string oid = copied[0].substr(8);
  EXPECT_NE(oid, "50");
  // A missing source unit gives 401 and a missing destination network 408, so a client can tell
  // the two apart.
  RunTable({{"dbget !" + oid + "/UnitType", {"342 UnitType=DIM4"}},
            {"dbcopy !99 //HOME/254", {"401 Bad object or device ID: Unit not found"}},
            {"dbcopy !50 //HOME/9", {"408 Operation failed: Destination network not found"}}});
}

TEST_F(ProjectDatabaseTest, ProjectXmlHasTheShapeTheProjectLoadConverts) {
  auto reply = Run("dbgetxml //HOME/Installation/Project");
  EXPECT_EQ(reply.back(), "200 OK");
  std::string xml = JoinedData(reply, 347);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str())) << xml;
  auto project = doc.child("Project");
  ASSERT_TRUE(project);
  EXPECT_TRUE(project.child("Config"));
  // child_value returns a char pointer, so STREQ is needed to compare the text and not the
  // addresses.
  EXPECT_STREQ(project.child_value("OID"), "10");
  EXPECT_STREQ(project.child_value("TagName"), "HOME");
  auto net = project.child("Network");
  EXPECT_STREQ(net.child_value("OID"), "20");
  EXPECT_STREQ(net.child_value("NetworkNumber"), "254");
  auto group = net.child("Application").child("Group");
  EXPECT_STREQ(group.child_value("TagName"), "Kitchen");
  // A level carries its value as an XML attribute, as "<Level Value=" in the raw text.
  EXPECT_NE(xml.find("<Level Value=\"3\"><OID>41</OID>"), std::string::npos);
  // Units of the project database only: the unit that is only on the bus is absent.
  int units = 0;
  for (auto u : net.children("Unit")) {
    ++units;
    EXPECT_TRUE(u.child("UnitType"));
  }
  EXPECT_EQ(units, 2);
  EXPECT_EQ(Run("dbgetxml //NOSUCH/Installation/Project"),
            (std::vector<std::string>{"401 Bad object or device ID: Element NOSUCH not found."}));
}

// A project far larger than one write of the socket arrives whole, and a smaller one read after
// it carries nothing of it.
TEST_F(ProjectDatabaseTest, ALargeProjectArrivesWholeAndLeavesNothingBehind) {
  constexpr int Groups = 2000;
  std::string fixture =
      "<qaldo-sim><project name=\"BIG\"><Network Address=\"254\" "
      "NetworkNumber=\"254\"><Application Address=\"56\">";
  // Addresses start again after 256 groups, which the fixture load accepts; the running number in
  // TagName is what tells the groups apart below.
  for (int g = 0; g < Groups; ++g)
    fixture += "<Group Address=\"" + std::to_string(g % 256) + "\" TagName=\"Group number " +
               std::to_string(g) + "\"/>";
  fixture +=
      "</Application></Network></project><project name=\"SMALL\"><Network Address=\"1\" "
      "NetworkNumber=\"1\"/></project></qaldo-sim>";
  {
    std::lock_guard lock(Server->State().Mutex);
    ASSERT_EQ(Server->State().Db.LoadFixtureText(fixture), "");
  }
  // The second round asks for the same large reply on the same connection, so anything left over
  // from the first would show.
  for (int round = 0; round < 2; ++round) {
    auto reply = Run("dbgetxml //BIG/Installation/Project");
    ASSERT_EQ(reply.back(), "200 OK");
    std::string xml = JoinedData(reply, 347);
    // Guards the premise: with XML of 128 KiB or less the test would no longer cover a large
    // reply.
    ASSERT_GT(xml.size(), 128u * 1024);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    auto groups = doc.child("Project").child("Network").child("Application").children("Group");
    int count = 0;
    // Comparing the names in document order with the count finds a lost, doubled or swapped group,
    // and the total after the loop finds a cut at the end.
    for (auto g : groups)
      EXPECT_EQ(g.child_value("TagName"), "Group number " + std::to_string(count++));
    EXPECT_EQ(count, Groups);
  }
  auto reply = Run("dbgetxml //SMALL/Installation/Project");
  ASSERT_EQ(reply.back(), "200 OK");
  std::string xml = JoinedData(reply, 347);
  // SMALL has no groups, so the word could only come from the larger reply before it.
  EXPECT_EQ(xml.find("Group"), std::string::npos);
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
}

TEST(FixtureTest, RefusesBrokenFixtures) {
  sim::Database db;
  // LoadFixtureText returns an empty string on success and the reason otherwise. For malformed XML
  // the test asks only that there is a reason, not how it is worded.
  EXPECT_NE(db.LoadFixtureText("<qaldo-sim><project"), "");
  EXPECT_EQ(db.LoadFixtureText("<other/>"), "fixture has no <qaldo-sim> root element");
  EXPECT_EQ(
      db.LoadFixtureText(
          R"(<qaldo-sim><project name="A"><Network oid="5"/><Network oid="5"/></project></qaldo-sim>)"),
      "duplicate oid 5");
  // The two names differ only in case, and the message carries the second spelling.
  EXPECT_EQ(db.LoadFixtureText(R"(<qaldo-sim><project name="A"/><project name="a"/></qaldo-sim>)"),
            "duplicate project a");
}

}  // namespace
}  // namespace simtest
