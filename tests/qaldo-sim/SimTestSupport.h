// A simulator on a free loopback port with a small fixture, and a raw line client written
// for these tests (deliberately not the project's gateway client).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/Server.h"

namespace simtest {

class RawClient {
 public:
  explicit RawClient(uint16_t port);
  ~RawClient();
  bool Connected() const { return Fd >= 0; }

  void SendRaw(const std::string& line);  // CR LF appended
  // Sends "&4[id]text" and returns every reply line of that id up to its final line.
  std::vector<std::string> Command(int id, const std::string& text);
  // Reply lines of `id` up to its final one; lines of other ids seen meanwhile go to Others.
  // The waits are for lines the server owes: they end when the line comes, and the time
  // only turns a server that never answers into a failure instead of a hang.
  static constexpr int ReplyWait = 60000;
  std::vector<std::string> ReadReply(int id, int timeoutMs = ReplyWait);
  // The next line, or nullopt when none came within the time (or the peer closed).
  std::optional<std::string> ReadLine(int timeoutMs = ReplyWait);
  // True when the server closed the connection within the time.
  bool WaitClosed(int timeoutMs = ReplyWait);

  std::vector<std::string> Others;

 private:
  int Fd = -1;
  std::string In;
  bool Eof = false;
};

// The reply texts of `lines` without their "[id] " prefix.
std::vector<std::string> Texts(const std::vector<std::string>& lines);
// The messages of the continuation lines of `code`, joined (XML and file data).
std::string JoinedData(const std::vector<std::string>& texts, int code);

// One request and the reply texts it must get.
struct Case {
  std::string Request;
  std::vector<std::string> Reply;
};

extern const char* const kFixture;

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<RawClient> Connect();
  std::vector<std::string> LogLines();
  // One command on a fresh id of the first client, returning reply texts.
  std::vector<std::string> Run(const std::string& text);
  // Runs the cases in order on the first client; each reply must match exactly.
  void RunTable(const std::vector<Case>& cases);

  std::string LogPath;
  std::unique_ptr<sim::Log> TheLog;
  std::unique_ptr<sim::Server> Server;
  std::unique_ptr<RawClient> Client;
  int NextId = 2;
};

}  // namespace simtest
