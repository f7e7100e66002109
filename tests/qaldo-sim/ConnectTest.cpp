// The connect dialogue, unknown commands and the log of received lines.
#include <regex>

#include "SimTestSupport.h"

namespace simtest {
namespace {

class ConnectTest : public SimTest {};

TEST_F(ConnectTest, AnswersTheConnectDialogueWithDefaultsThatPassTheClientsChecks) {
  auto lines = Client->Command(2, "get qaldo version");
  EXPECT_EQ(lines, (std::vector<std::string>{"[2] 300 version=v2.7.0 (build 2301)"}));
  // In a reply of several lines, '-' follows the code on a line with more to come and a space on
  // the last one.
  EXPECT_EQ(Client->Command(3, "apiver"),
            (std::vector<std::string>{"[3] 138-qaldo=2.7", "[3] 138 legacy-olva=1.0"}));
  EXPECT_EQ(Client->Command(4, "noop"), (std::vector<std::string>{"[4] 200 OK"}));
  EXPECT_EQ(Texts(Client->Command(5, "get qaldo uptime")),
            (std::vector<std::string>{"402 Parameter uptime not found"}));
}

TEST_F(ConnectTest, VersionBuildAndApiListComeFromTheConfiguration) {
  // The fixture's server is replaced by one with other settings. Client was connected to the old
  // one, so the test opens a connection of its own.
  Server->Stop();
  sim::ServerConfig config;
  config.Port = 0;
  config.Version = "2.6.0";
  config.Build = "9999";
  config.ApiVersions = {{"legacy-olva", "2.0"}};
  Server = std::make_unique<sim::Server>(config, *TheLog);
  ASSERT_EQ(Server->Start(), "");
  auto c = Connect();
  EXPECT_EQ(Texts(c->Command(2, "get qaldo version")),
            (std::vector<std::string>{"300 version=v2.6.0 (build 9999)"}));
  // With one entry configured, its line is also the last, hence the space after 138.
  EXPECT_EQ(Texts(c->Command(3, "apiver")), (std::vector<std::string>{"138 legacy-olva=2.0"}));
}

TEST_F(ConnectTest, UnknownAndEmptyCommandsGetASyntaxErrorAndMarkIsNeverAnswered) {
  RunTable({{"frobnicate now", {"400 Syntax Error: unknown command"}},
            {"", {"400 Syntax Error: unknown command"}}});
  Client->SendRaw("&4[9]Mark");
  // The noop goes out after the Mark on the same connection, so by the time its reply is here, an
  // answer to id 9 would have landed in Others.
  EXPECT_EQ(Client->Command(10, "noop"), (std::vector<std::string>{"[10] 200 OK"}));
  EXPECT_TRUE(Client->Others.empty());  // nothing for id 9
}

TEST_F(ConnectTest, LogsEveryReceivedLineWithATimeStampInArrivalOrder) {
  Client->Command(2, "noop");
  Client->SendRaw("not a command line");
  Client->Command(3, "project dir");
  auto log = LogLines();
  std::vector<std::string> received;
  // The group takes what follows the time stamp and the "[c1]" tag, that is the line as it was
  // sent.
  std::regex stamped(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[c1\] (.*)$)");
  for (auto& l : log) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, stamped)) << l;
    // Entries whose text starts with "--" are not lines from the client and are left out of the
    // comparison.
    if (m[1].str().rfind("--", 0) != 0) received.push_back(m[1]);
  }
  // The line that is no valid command is logged too, in its place between the others.
  EXPECT_EQ(received,
            (std::vector<std::string>{"&4[2]noop", "not a command line", "&4[3]project dir"}));
}

}  // namespace
}  // namespace simtest
