/*
 * Runs each tag test against its own simulator, loaded with one fixed set of projects. SetUp
 * starts the server and connects to its port; TearDown undoes this and restarts the shared units.
 * Connecting and reconnecting end by draining the received lines, so a test's next call to Sent
 * shows only its own commands.
 */
#include "TagTestSupport.h"

#include "installation/entity/TZarnInstallation.h"
#include "kel_common/Kel_Dialogs.h"
#include "qaldo/TQaldoCommunicator.h"
#include "tagfacade/TagApi.h"

namespace ttest {

// Addresses here are decimal while the tests read hex: 254 is FE. The gap at group 2, the repeated
// application 56 and the two levels named Dim are all relied on by tests.
const char* const kTagFixture = R"(<?xml version="1.0"?>
<qaldo-sim>
  <project name="HOME">
    <Network TagName="Upstairs" Address="253" NetworkNumber="253">
      <Interface InterfaceType="Bridge" InterfaceAddress="254"/>
      <Application Address="56" TagName="Lights Up"/>
      <Application Address="136" TagName="Heating"/>
    </Network>
    <Network TagName="Main" Address="254" NetworkNumber="254" live-state="running">
      <Interface InterfaceType="Serial" InterfaceAddress="/dev/ttyS0"/>
      <Application Address="56" TagName="Lighting">
        <Group Address="0" TagName="Hall"/>
        <Group Address="1" TagName="Kitchen">
          <Level Value="3" Address="3" TagName="Dim"/>
          <Level Value="200" Address="200" TagName="Dim"/>
        </Group>
        <Group Address="3" TagName="Porch"/>
        <Group Address="255" TagName="&lt;Unused&gt;"/>
      </Application>
    </Network>
  </project>
  <project name="BRIDGED">
    <Network TagName="Link" Address="1" NetworkNumber="1">
      <Interface InterfaceType="Bridge" InterfaceAddress="254"/>
    </Network>
  </project>
  <project name="TWELVE_CHARS"/>
</qaldo-sim>
)";

void TagApiTest::SetUp() {
  QaldoTest::SetUp();
  InitialiseZarnInstallation();
  Server = std::make_unique<qtest::TSimServer>(sim::ServerConfig{}, kTagFixture);
  Connect();
}

void TagApiTest::TearDown() {
  TagDisconnect();
  Server.reset();
  QaldoTest::TearDown();
  // What the suite's main started is started again for the next test.
  InitialiseKelDialogs();
  InitialiseQaldoCommunicator();
  InitialiseZarnInstallation();
  InitialiseTagApi();
}

void TagApiTest::Connect() {
  SetGatewayPort(Server->Port());
  TagSetHost("127.0.0.1");
  TagConnect();
  ASSERT_TRUE(TagIsConnected());
  // Discards the lines that connecting itself sent.
  Sent();
}

void TagApiTest::Reconnect(const std::string& project) {
  TagDisconnect();
  TagConnect();
  ASSERT_TRUE(TagIsConnected());
  // The selection is also drained below, so tests do not see it.
  TagSelectProject(project);
  Sent();
}

std::vector<std::string> TagApiTest::Sent() {
  std::vector<std::string> lines;
  std::vector<std::string> all = Server->ReceivedLines();
  for (size_t i = Seen; i < all.size(); ++i) {
    size_t close = all[i].find(']');
    // Drops everything through the first bracket, so "[5]noop" becomes "noop" and is then filtered
    // out.
    std::string text = close == std::string::npos ? all[i] : all[i].substr(close + 1);
    if (text != "get qaldo version" && text != "apiver" && text != "noop" &&
        text.rfind("--", 0) != 0)
      lines.push_back(text);
  }
  // Skipped lines count too, so no line is looked at twice.
  Seen = all.size();
  return lines;
}

// An empty result means nothing was thrown; exceptions not derived from std::exception pass
// through.
std::string Raised(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// The text must not exceed 32 characters, as the subtraction is unsigned. "02" gets 30 spaces.
std::string Padded(const std::string& text) { return text + std::string(32 - text.size(), ' '); }

}  // namespace ttest
