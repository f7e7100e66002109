// A half object awaiting the installer's answer is cut out of whatever gateway XML is read into
// the model, at any depth, and nothing else is, another kind's object of its number neither; the
// mark ends with his answer or with its take-back, and belongs to one gateway connection.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "qaldo/QaldoAwaitedAnswers.h"

namespace {

// Only the communicator's address keys a mark: none is dereferenced.
TQaldoCommunicator* Gateway(int n) {
  static char gateways[2];
  return reinterpret_cast<TQaldoCommunicator*>(&gateways[n]);
}

TEST(AwaitedAnswer, EveryReadLeavesOutOnlyTheObjectAwaitingTheAnswer) {
  const std::string project =
      "<?xml version=\"1.0\"?><Project><OID>1</OID><Network><OID>10</OID><Address>254</Address>"
      "<Application><OID>100</OID><Groups/><Group><OID>1000</OID><TagName>Kitchen</TagName>"
      "<Level Value=\"3\"><OID>10000</OID></Level></Group>"
      "<Group><OID>1001</OID><!-- <Group> --><TagName>Hall</TagName></Group></Application>"
      "<Application><OID>1010</OID></Application></Network></Project>";
  struct TCase {
    const char* Name;
    std::string Oid;
    std::string Kind;
    std::string Xml;
    std::optional<std::string> Left;
  };
  const TCase cases[] = {
      {"a group among its siblings", "1000", "Group", project,
       "<?xml version=\"1.0\"?><Project><OID>1</OID><Network><OID>10</OID><Address>254</Address>"
       "<Application><OID>100</OID><Groups/>"
       "<Group><OID>1001</OID><!-- <Group> --><TagName>Hall</TagName></Group></Application>"
       "<Application><OID>1010</OID></Application></Network></Project>"},
      {"a level with its value as an attribute", "10000", "Level", project,
       "<?xml version=\"1.0\"?><Project><OID>1</OID><Network><OID>10</OID><Address>254</Address>"
       "<Application><OID>100</OID><Groups/><Group><OID>1000</OID><TagName>Kitchen</TagName>"
       "</Group>"
       "<Group><OID>1001</OID><!-- <Group> --><TagName>Hall</TagName></Group></Application>"
       "<Application><OID>1010</OID></Application></Network></Project>"},
      {"the last application, after a comment that names a tag", "1010", "Application", project,
       "<?xml version=\"1.0\"?><Project><OID>1</OID><Network><OID>10</OID><Address>254</Address>"
       "<Application><OID>100</OID><Groups/><Group><OID>1000</OID><TagName>Kitchen</TagName>"
       "<Level Value=\"3\"><OID>10000</OID></Level></Group>"
       "<Group><OID>1001</OID><!-- <Group> --><TagName>Hall</TagName></Group></Application>"
       "</Network></Project>"},
      {"the object read by itself", "1000", "Group",
       "<Group><OID>1000</OID><TagName>K</TagName></Group>", ""},
      {"an application with all that stands below it", "100", "Application", project,
       "<?xml version=\"1.0\"?><Project><OID>1</OID><Network><OID>10</OID><Address>254</Address>"
       "<Application><OID>1010</OID></Application></Network></Project>"},
      {"no object of that number", "4242", "Group", project, std::nullopt},
      // After a restart the gateway gave the half application's number to a network.
      {"another kind's object of that number", "10", "Application", project, std::nullopt},
  };
  for (const TCase& one : cases) {
    SCOPED_TRACE(one.Name);
    TAwaitedAnswer awaited(Gateway(0), one.Oid, one.Kind);
    EXPECT_TRUE(AwaitsInstallersAnswer(Gateway(0), one.Oid));
    EXPECT_EQ(WithoutWhatAwaitsAnswer(Gateway(0), one.Xml), one.Left.value_or(one.Xml));
    // Another gateway's number is no object of this one's.
    EXPECT_EQ(WithoutWhatAwaitsAnswer(Gateway(1), one.Xml), one.Xml);
    awaited.Answered();
    EXPECT_FALSE(AwaitsInstallersAnswer(Gateway(0), one.Oid));
    EXPECT_EQ(WithoutWhatAwaitsAnswer(Gateway(0), one.Xml), one.Xml);
  }
  // A mark ends with the take-back that holds it, and one of two on the same object leaves the
  // other standing.
  {
    TAwaitedAnswer first(Gateway(0), "1000", "Group");
    { TAwaitedAnswer second(Gateway(0), "1000", "Group"); }
    EXPECT_TRUE(AwaitsInstallersAnswer(Gateway(0), "1000"));
  }
  EXPECT_FALSE(AwaitsInstallersAnswer(Gateway(0), "1000"));
}

}  // namespace
