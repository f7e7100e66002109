// What the tag API and facade tests share: the simulator with a small tag database, and the
// tag API connected to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/QaldoTestSupport.h"

namespace ttest {

// Project HOME: network 253 "Upstairs" (a bridge; application 56 "Lights Up" and 136
// "Heating", no groups) before network 254 "Main" (serial; application 56 "Lighting" with
// groups 0 Hall, 1 Kitchen (levels 3 and 200, both "Dim"), 3 Porch and 255). Project BRIDGED
// has only a bridge network; project TWELVE_CHARS none.
extern const char* const kTagFixture;

class TagApiTest : public qtest::QaldoTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The tag API pointed at the simulator and connected.
  void Connect();
  // The gateway's tag database read afresh: the API connects again and selects the project.
  void Reconnect(const std::string& project = "HOME");
  // Lines the simulator received since the last call, without sequence numbers and without
  // the connect dialogue.
  std::vector<std::string> Sent();

  std::unique_ptr<qtest::TSimServer> Server;
  size_t Seen = 0;
};

// The text the call raises (what()); empty when it raises nothing.
std::string Raised(const std::function<void()>& call);
// A text padded with blanks to 32 characters.
std::string Padded(const std::string& text);

}  // namespace ttest
