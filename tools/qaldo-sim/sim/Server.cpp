#include "sim/Server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "sim/Commands.h"
#include "sim/Database.h"
#include "sim/Text.h"

namespace sim {

// --- log -------------------------------------------------------------------------------

Log::Log() : File(stderr), Own(false) {}

Log::Log(const std::string& path) : File(std::fopen(path.c_str(), "a")), Own(true) {}

Log::~Log() {
  if (Own && File) std::fclose(File);
}

void Log::Write(int connection, std::string_view text) {
  if (!File) return;
  auto now = std::chrono::system_clock::now();
  std::time_t secs = std::chrono::system_clock::to_time_t(now);
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::lock_guard lock(Mutex);
  // A line for every command: the time of day is formatted once a second.
  if (secs != StampSecond) {
    std::tm tm{};
    localtime_r(&secs, &tm);
    std::strftime(Stamp, sizeof Stamp, "%Y-%m-%d %H:%M:%S", &tm);
    StampSecond = secs;
  }
  std::fprintf(File, "%s.%03d [c%d] %.*s\n", Stamp, static_cast<int>(ms), connection,
               static_cast<int>(text.size()), text.data());
  std::fflush(File);
}

// --- one connection --------------------------------------------------------------------

namespace {

// A line without its LF may not grow beyond this; a peer that sends more is cut off.
constexpr size_t kMaxLine = 16 * 1024 * 1024;
// Nor may the base64 text of one upload.
constexpr size_t kMaxUpload = 64 * 1024 * 1024;

class Connection {
 public:
  Connection(ServerState& state, Log& log, int fd, int id, int stopFd)
      : State(state), TheLog(log), Fd(fd), StopFd(stopFd), WakeFd(state.Times.OpenWaker()) {
    Conn.Id = id;
  }

  ~Connection() {
    for (auto& s : Scheduled) State.Times.Remove(s.Due);
    State.Times.CloseWaker(WakeFd);
  }

  void Run() {
    char buf[8192];
    while (!Closing) {
      // A replaced clock says when it moves; the steady one is waited for.
      int timeout = -1;
      if (!Scheduled.empty() && !State.Times.Replaced()) {
        auto next = std::min_element(Scheduled.begin(), Scheduled.end(), [](auto& a, auto& b) {
                      return a.Due < b.Due;
                    })->Due;
        timeout = static_cast<int>(std::max<int64_t>(0, next - State.Times.Now()));
      }
      pollfd fds[3] = {{Fd, POLLIN, 0}, {StopFd, POLLIN, 0}, {WakeFd, POLLIN, 0}};
      int rc = poll(fds, WakeFd >= 0 ? 3 : 2, timeout);
      if (rc < 0 && errno == EINTR) continue;
      if (rc < 0 || (fds[1].revents & POLLIN)) break;
      if (fds[2].revents & POLLIN) Timetable::ClearWaker(WakeFd);
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        ssize_t n = recv(Fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        In.append(buf, static_cast<size_t>(n));
        size_t lf;
        while (!Closing && (lf = In.find('\n')) != std::string::npos) {
          std::string line = In.substr(0, lf);
          In.erase(0, lf + 1);
          if (!line.empty() && line.back() == '\r') line.pop_back();
          HandleLine(line);
        }
        if (In.size() > kMaxLine) {
          TheLog.Write(Conn.Id, "-- line too long, connection dropped");
          break;
        }
      }
      SendDue();
    }
    TheLog.Write(Conn.Id, "-- closed");
  }

 private:
  struct Scheduled_ {
    int64_t Due;  // milliseconds of the server's clock
    std::string Id;
    std::vector<std::string> Lines;  // complete wire lines
  };
  struct ActiveUpload {
    std::string Id;
    UploadRequest Request;
    std::string Data;
    std::optional<FaultRule> Fault;
  };

  // The lines of one reply go out in one write, as a gateway fills its socket: a write a line
  // would have the client woken for every line. A long reply goes out in chunks of a size the
  // socket takes at once, so that the buffer stays small and is not made afresh for every
  // project read. Each line is sent after `prefix`.
  void Send(const std::vector<std::string>& lines, std::string_view prefix = {}) {
    constexpr size_t chunk = 64 * 1024;
    Wire.clear();
    for (const std::string& line : lines) {
      Wire.append(prefix).append(line).append("\r\n");
      if (Wire.size() >= chunk) {
        SendWire();
        if (Closing) return;
        Wire.clear();
      }
    }
    if (!Wire.empty()) SendWire();
  }

  void SendWire() {
    size_t off = 0;
    while (off < Wire.size()) {
      ssize_t n = send(Fd, Wire.data() + off, Wire.size() - off, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        Closing = true;
        return;
      }
      off += static_cast<size_t>(n);
    }
  }

  void SendDue() {
    const int64_t now = State.Times.Now();
    // In due order, so that two delayed commands keep the order of their deadlines.
    std::stable_sort(Scheduled.begin(), Scheduled.end(),
                     [](auto& a, auto& b) { return a.Due < b.Due; });
    while (!Scheduled.empty() && Scheduled.front().Due <= now && !Closing) {
      State.Times.Remove(Scheduled.front().Due);
      Send(Scheduled.front().Lines);
      Scheduled.erase(Scheduled.begin());
    }
  }

  // Sends the reply of command `id`, as a fault asks: late, or with a broken first line.
  void Deliver(const std::string& id, const std::vector<std::string>& lines,
               const std::optional<FaultRule>& fault) {
    if (!fault || (fault->Kind != FaultKind::Malformed && fault->Kind != FaultKind::Delay)) {
      Send(lines, "[" + id + "] ");
      return;
    }
    std::vector<std::string> wire;
    for (auto& l : lines) wire.push_back("[" + id + "] " + l);
    if (fault && fault->Kind == FaultKind::Malformed) {
      if (!fault->Text.empty()) {
        std::string text = fault->Text;
        for (size_t p; (p = text.find("{id}")) != std::string::npos;) text.replace(p, 4, id);
        wire = {text};
      } else if (!wire.empty()) {
        wire[0] = "[" + id + "]" + lines[0];  // no blank after the bracket
      }
    }
    if (fault && fault->Kind == FaultKind::Delay) {
      const int64_t due = State.Times.Now() + fault->DelayMs;
      Scheduled.push_back({due, id, std::move(wire)});
      State.Times.Add(due);
      return;
    }
    Send(wire);
  }

  static bool StartsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
  }

  // The database object a command names, whatever its form: the first of its words that is,
  // or begins with (a value's name after it), the path of one ("DBAdd !1002 Unit", "dbset !1028/TagName X",
  // "pp save S1 /db/p/254/12"). A project goes only with "project delete".
  static DbObject* NamedObject(CommandContext& ctx) {
    for (size_t w = 1; w < ctx.Words.size(); ++w)
      for (std::string path = ctx.Words[w]; !path.empty();) {
        PathRef ref = ctx.Resolve(path);
        // A unit on the bus without a database copy names none; its network is not it.
        if (ref.Ok()) {
          if (ref.Object && ref.Object->Parent && !IEquals(ref.Object->Kind, "Project"))
            return ref.Object;
          break;
        }
        const size_t slash = path.rfind('/');
        path = slash == std::string::npos ? std::string() : path.substr(0, slash);
      }
    return nullptr;
  }

  static std::string StopId(const std::string& line) {
    auto words = SplitWords(line);
    return words.size() > 1 ? words[1] : std::string();
  }

  void HandleLine(const std::string& line) {
    TheLog.Write(Conn.Id, line);
    if (Upload) {
      if (StartsWith(line, "STOP ") && StopId(line) == Upload->Id) {
        Upload.reset();
      } else if (line == Upload->Request.Marker) {
        Reply r;
        {
          std::lock_guard lock(State.Mutex);
          FinishUpload(State, Upload->Request, Upload->Data, r);
        }
        Deliver(Upload->Id, r.Lines, Upload->Fault);
        Upload.reset();
      } else if (Upload->Data.size() + line.size() > kMaxUpload) {
        Deliver(Upload->Id, {"408 Operation failed: upload too large"}, std::nullopt);
        Upload.reset();
      } else {
        Upload->Data += line;
      }
      return;
    }
    if (StartsWith(line, "STOP ")) {
      // A stopped command ends quietly: whatever it still had to say is dropped.
      std::string id = StopId(line);
      std::erase_if(Scheduled, [&](auto& s) {
        if (s.Id != id) return false;
        State.Times.Remove(s.Due);
        return true;
      });
      return;
    }
    if (line.empty() || line[0] != '&') return;  // not a command line; logged only
    size_t i = 1;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    std::string id = "0";
    if (i < line.size() && line[i] == '[') {
      size_t close = line.find(']', i);
      if (close == std::string::npos) return;
      id = line.substr(i + 1, close - i - 1);
      i = close + 1;
    }
    CommandContext ctx{State, Conn, line.substr(i), {}, 0, {}, std::nullopt};
    ctx.Words = SplitWords(ctx.Text);
    std::optional<FaultRule> fault;
    if (ctx.Words.empty() || !IEquals(ctx.Words[0], "sim")) fault = State.Faults.Take(ctx.Text);
    if (fault) {
      switch (fault->Kind) {
        case FaultKind::Silence: return;
        case FaultKind::Disconnect:
          TheLog.Write(Conn.Id, "-- disconnecting on request");
          Closing = true;
          return;
        case FaultKind::Error: Deliver(id, fault->Replies, std::nullopt); return;
        default: break;
      }
    }
    {
      std::lock_guard lock(State.Mutex);
      if (fault && fault->Kind == FaultKind::Vanish)
        if (DbObject* gone = NamedObject(ctx)) State.Db.DeleteObject(gone);
      StandardCommands().Run(ctx);
    }
    if (ctx.Upload) {
      Upload = ActiveUpload{id, *ctx.Upload, {}, fault};
      return;
    }
    Deliver(id, ctx.Out.Lines, fault);
  }

  ServerState& State;
  Log& TheLog;
  int Fd;
  int StopFd;
  int WakeFd;
  ConnectionState Conn;
  std::string In;
  std::string Wire;
  std::vector<Scheduled_> Scheduled;
  std::optional<ActiveUpload> Upload;
  bool Closing = false;
};

}  // namespace

// --- server ----------------------------------------------------------------------------

Server::Server(ServerConfig config, Log& log)
    : Shared(std::make_unique<ServerState>()), TheLog(log) {
  Shared->Config = std::move(config);
}

Server::~Server() { Stop(); }

std::string Server::Start() {
  if (Running) return "already running";
  if (pipe2(StopPipe, O_CLOEXEC) != 0) return std::string("pipe: ") + std::strerror(errno);
  ListenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (ListenFd < 0) return std::string("socket: ") + std::strerror(errno);
  int one = 1;
  setsockopt(ListenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(Shared->Config.Port);
  if (bind(ListenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(ListenFd, 16) != 0) {
    std::string err = std::string("cannot listen on port ") + std::to_string(Shared->Config.Port) +
                      ": " + std::strerror(errno);
    close(ListenFd);
    ListenFd = -1;
    return err;
  }
  socklen_t len = sizeof addr;
  getsockname(ListenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  BoundPort = ntohs(addr.sin_port);
  Running = true;
  Acceptor = std::thread([this] { AcceptLoop(); });
  return {};
}

void Server::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{ListenFd, POLLIN, 0}, {StopPipe[0], POLLIN, 0}};
    int rc = poll(fds, 2, -1);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0 || (fds[1].revents & POLLIN)) return;
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    int fd = accept4(ListenFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // A peer that stops reading must not hold its connection's thread (and so Stop) forever.
    timeval sendLimit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    // Each reply line goes out as it is written: held back until the peer acknowledged the
    // one before (which a peer may delay by tens of milliseconds), every reply of several
    // lines would take that long.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::lock_guard lock(WorkersMutex);
    // Reap the threads of connections that ended.
    for (auto it = Workers.begin(); it != Workers.end();) {
      if (it->Done) {
        it->Thread.join();
        it = Workers.erase(it);
      } else {
        ++it;
      }
    }
    int id = NextConnection++;
    char host[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &peer.sin_addr, host, sizeof host);
    TheLog.Write(
        id, std::string("-- connected from ") + host + ":" + std::to_string(ntohs(peer.sin_port)));
    Worker& w = Workers.emplace_back();
    w.Thread = std::thread([this, fd, id, &w] {
      Connection(*Shared, TheLog, fd, id, StopPipe[0]).Run();
      close(fd);
      w.Done = true;
    });
  }
}

void Server::Stop() {
  if (!Running) return;
  Running = false;
  char b = 1;
  (void)!write(StopPipe[1], &b, 1);
  Acceptor.join();
  {
    std::lock_guard lock(WorkersMutex);
    for (auto& w : Workers) w.Thread.join();
    Workers.clear();
  }
  close(ListenFd);
  close(StopPipe[0]);
  close(StopPipe[1]);
  ListenFd = StopPipe[0] = StopPipe[1] = -1;
}

}  // namespace sim
