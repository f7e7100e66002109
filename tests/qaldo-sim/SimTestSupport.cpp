/*
 * Starts a simulator server from the test and talks to it over a real loopback TCP connection.
 * SetUp loads the fixture into the server's database, starts the server and connects the first
 * client, so Run and RunTable work only after it. A request leaves as one line tagged with an id;
 * ReadLine cuts the received bytes into lines, ReadReply picks out those of that id, and Texts
 * strips the tag for comparison. Each client keeps its own receive buffer, so bytes read past one
 * line wait there for the next call.
 */
#include "SimTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

namespace simtest {

// Two projects: HOME with one network, and OLD whose database needs a transform.
const char* const kFixture = R"(<?xml version="1.0"?>
<qaldo-sim>
  <project name="HOME" oid="10">
    <Network oid="20" TagName="Main" Address="254" NetworkNumber="254" live-state="running">
      <Application oid="30" Address="56" TagName="Lighting">
        <Group oid="40" Address="7" TagName="Kitchen">
          <Level oid="41" Value="3" Address="3" TagName="Dim"/>
        </Group>
      </Application>
      <Unit oid="50" Address="12" TagName="DIMMER" UnitType="DIM4" FirmwareVersion="2.1" SerialNumber="1234.567">
        <param name="UnitType" value="DIM4"/>
        <param name="UnitName" value="DIMMER1"/>
        <param name="Application" value="56 202"/>
        <param name="GroupAddress" value="7 255"/>
        <param name="Burden" value="1" default="0"/>
        <status index="10" value="37"/>
      </Unit>
      <Unit oid="51" Address="13" TagName="RELAY" UnitType="REL8" FirmwareVersion="1.0">
        <param name="UnitType" value="REL8"/>
        <param name="UnitName" value="RELAY1"/>
      </Unit>
      <Unit Address="21" UnitType="KEY6" FirmwareVersion="1.4" SerialNumber="77.1" in-db="no">
        <param name="UnitName" value="KEYS"/>
      </Unit>
    </Network>
  </project>
  <project name="OLD" needs-transform="yes"/>
</qaldo-sim>
)";

RawClient::RawClient(uint16_t port) {
  Fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  // A failed connect leaves Fd at -1, which Connected() reports and which keeps the destructor
  // from closing the descriptor again.
  if (connect(Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(Fd);
    Fd = -1;
  }
}

RawClient::~RawClient() {
  if (Fd >= 0) close(Fd);
}

void RawClient::SendRaw(const std::string& line) {
  std::string wire = line + "\r\n";
  // MSG_NOSIGNAL makes a write to a closed peer an error return instead of a SIGPIPE that would
  // end the test process.
  ASSERT_EQ(send(Fd, wire.data(), wire.size(), MSG_NOSIGNAL), static_cast<ssize_t>(wire.size()));
}

// The deadline is fixed on entry, so bytes trickling in do not extend it. The buffer is searched
// before Eof and the clock are looked at, so lines already received are still handed out after the
// peer has closed. A last piece without a line feed is never returned.
std::optional<std::string> RawClient::ReadLine(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    size_t lf = In.find('\n');
    if (lf != std::string::npos) {
      std::string line = In.substr(0, lf);
      In.erase(0, lf + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (Eof) return std::nullopt;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Leaving here also keeps a negative time from poll, which would wait without limit.
    if (left.count() <= 0) return std::nullopt;
    pollfd p{Fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char buf[8192];
    ssize_t n = recv(Fd, buf, sizeof buf, 0);
    if (n <= 0) {
      Eof = true;
      continue;
    }
    In.append(buf, static_cast<size_t>(n));
  }
}

// Lines still arriving are read and dropped, each with a fresh wait; Eof then tells a close from
// mere silence.
bool RawClient::WaitClosed(int timeoutMs) {
  while (ReadLine(timeoutMs)) {}
  return Eof;
}

std::vector<std::string> RawClient::ReadReply(int id, int timeoutMs) {
  std::string prefix = "[" + std::to_string(id) + "] ";
  std::vector<std::string> lines;
  while (auto line = ReadLine(timeoutMs)) {
    if (line->rfind(prefix, 0) != 0) {
      Others.push_back(*line);
      continue;
    }
    lines.push_back(*line);
    // Final when the code is followed by a blank rather than a hyphen.
    std::string text = line->substr(prefix.size());
    // The first separator decides: "138-a b" goes on despite its later blank, "200 OK" ends the
    // reply, and so does a text with neither.
    size_t sep = text.find_first_of(" -");
    if (sep == std::string::npos || text[sep] == ' ') break;
  }
  return lines;
}

std::vector<std::string> RawClient::Command(int id, const std::string& text) {
  SendRaw("&4[" + std::to_string(id) + "]" + text);
  return ReadReply(id);
}

std::vector<std::string> Texts(const std::vector<std::string>& lines) {
  std::vector<std::string> r;
  for (auto& l : lines) {
    size_t b = l.find("] ");
    r.push_back(b == std::string::npos ? l : l.substr(b + 2));
  }
  return r;
}

// Only the hyphen form counts: for code 347, "347-ab", "347-cd" and "346 end" give "abcd".
std::string JoinedData(const std::vector<std::string>& texts, int code) {
  std::string prefix = std::to_string(code) + "-", data;
  for (auto& t : texts)
    if (t.rfind(prefix, 0) == 0) data += t.substr(prefix.size());
  return data;
}

void SimTest::SetUp() {
  char name[] = "/tmp/qaldo-sim-test-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  // mkstemp has created the file to reserve its name; the log is given the path, not this
  // descriptor.
  close(fd);
  LogPath = name;
  TheLog = std::make_unique<sim::Log>(LogPath);
  sim::ServerConfig config;
  // Port 0 lets the system pick a free port, which Connect asks the server for after Start.
  config.Port = 0;
  Server = std::make_unique<sim::Server>(config, *TheLog);
  ASSERT_EQ(Server->State().Db.LoadFixtureText(kFixture), "");
  ASSERT_EQ(Server->Start(), "");
  Client = Connect();
}

void SimTest::TearDown() {
  Client.reset();
  // Server is still null when SetUp stopped at an early assertion, since googletest runs TearDown
  // even then.
  if (Server) Server->Stop();
  std::remove(LogPath.c_str());
}

std::unique_ptr<RawClient> SimTest::Connect() {
  auto c = std::make_unique<RawClient>(Server->Port());
  EXPECT_TRUE(c->Connected());
  return c;
}

std::vector<std::string> SimTest::LogLines() {
  std::ifstream f(LogPath);
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  return lines;
}

// A new id for each request keeps late lines of an earlier one out of this reply; they land in
// Others.
std::vector<std::string> SimTest::Run(const std::string& text) {
  return Texts(Client->Command(NextId++, text));
}

void SimTest::RunTable(const std::vector<Case>& cases) {
  // A mismatch does not stop the table, and later cases may rely on state set by earlier ones,
  // such as the project in use.
  for (auto& k : cases) EXPECT_EQ(Run(k.Request), k.Reply) << k.Request;
}

}  // namespace simtest
