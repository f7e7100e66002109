/*
 * Collects facts about the machine from /proc, /etc/os-release, the XDG desktop files and system
 * calls, reading the sources anew on each call and keeping nothing between calls. The helpers in
 * the unnamed namespace answer an empty text for an item they cannot find, and the public text
 * functions turn that into their own wording. Figures take the other way: they raise when a source
 * is silent, and GetMemoryInfo catches this for readers who want text. Finding the browser takes
 * two steps, first the desktop entry named for web pages, then the program which that entry
 * starts.
 */
#include "kel_common/Kel_SystemInfo.h"

#include <grp.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Strings.h"
#include "platform/Clock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace fs = std::filesystem;

namespace {

const char* const Unavailable = "(unavailable)";

// "name : value" lines of the first processor in /proc/cpuinfo.
std::map<std::string, std::string> FirstCpuFields() {
  // The name ends at the first colon, so a value may hold further colons. Of a name that comes
  // twice in the block, emplace keeps the first value.
  std::map<std::string, std::string> fields;
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (Trim(line).empty()) {
      // Blank lines before the first field are passed over; the first one after it ends the block
      // of processor 0.
      if (!fields.empty()) break;
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    fields.emplace(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  }
  return fields;
}

std::string Field(const std::map<std::string, std::string>& fields, const char* name) {
  auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

std::string CpuIdentifier(const std::map<std::string, std::string>& f) {
  std::string family = Field(f, "cpu family");
  // Without a "cpu family" line the family, model and stepping text cannot be built, so the model
  // name stands in.
  if (family.empty()) return Field(f, "model name");
  return "x86 Family " + family + " Model " + Field(f, "model") + " Stepping " +
         Field(f, "stepping");
}

// Packs the model into the high byte and the stepping into the low byte: model 158 and stepping 10
// give 158 * 256 + 10 = 40458. Empty when either is not a readable integer.
std::string CpuRevision(const std::map<std::string, std::string>& f) {
  int model = 0, stepping = 0;
  if (!TryStrToInt(Field(f, "model"), model) || !TryStrToInt(Field(f, "stepping"), stepping))
    return "";
  return std::to_string((model & 0xFF) << 8 | (stepping & 0xFF));
}

// One bit for each processor the calling thread may run on, as a decimal text: processors 0 and 2
// give 1 + 4 = "5". The mask covers processors 0 to 63.
std::string AffinityMask() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return "";
  uint64_t mask = 0;
  for (int i = 0; i < 64; ++i)
    if (CPU_ISSET(i, &set)) mask |= uint64_t(1) << i;
  return std::to_string(mask);
}

// Values of /proc/meminfo in bytes (the file gives kB).
std::map<std::string, uint64_t> MemInfo() {
  std::map<std::string, uint64_t> values;
  std::ifstream in("/proc/meminfo");
  std::string name;
  uint64_t kb;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    // Lines whose second word is not a number are skipped. "MemTotal: 2048 kB" is stored as
    // MemTotal = 2097152, without the colon, which is the form MemoryFigure looks up.
    if (fields >> name >> kb) {
      if (!name.empty() && name.back() == ':') name.pop_back();
      values[name] = kb * 1024;
    }
  }
  return values;
}

// The number starts after the 7 characters of "VmSize:"; strtoull skips the blanks before it and
// stops at the unit, which is kB, hence the factor 1024.
uint64_t ProcessVirtualSize() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmSize:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
  throw EInOutError("The size of the process is unknown");
}

uint64_t VirtualTotal() {
  rlimit limit{};
  // A soft limit on the address space, when one is set, is the real ceiling for this process and
  // goes before the general figure.
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return limit.rlim_cur;
  // The user half of a 48-bit address space.
  return sizeof(void*) == 8 ? uint64_t(1) << 47 : uint64_t(3) << 30;
}

std::string OsReleaseName() {
  std::ifstream in("/etc/os-release");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    std::string v = line.substr(12);
    // The value may stand in double or single quotes; the first and last characters are then
    // dropped, so "Debian" in quotes becomes plain Debian.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
    return v;
  }
  return "";
}

// A variable that is set but empty counts as not set, as the XDG rules ask for their folders.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

// SplitOff skips leading delimiters, so empty parts vanish: "/a::/b" gives "/a" and "/b".
std::vector<std::string> SplitColon(const std::string& text) {
  std::vector<std::string> parts;
  SplitToList(text, parts, ":");
  return parts;
}

// The desktop entry that the XDG association lists name for web pages, first found wins.
std::string DefaultBrowserEntry() {
  const std::string home = EnvOr("HOME", "");
  // The order of this list is the precedence: the user's configuration, the system's
  // configuration, the user's data folder, then the system's data folders. A list that does not
  // exist simply yields no lines.
  std::vector<std::string> lists{EnvOr("XDG_CONFIG_HOME", home + "/.config") + "/mimeapps.list"};
  for (const std::string& d : SplitColon(EnvOr("XDG_CONFIG_DIRS", "/etc/xdg")))
    lists.push_back(d + "/mimeapps.list");
  const std::string dataHome = EnvOr("XDG_DATA_HOME", home + "/.local/share");
  lists.push_back(dataHome + "/applications/mimeapps.list");
  for (const std::string& d : SplitColon(EnvOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share")))
    lists.push_back(d + "/applications/mimeapps.list");
  for (const std::string& list : lists) {
    std::ifstream in(list);
    std::string line;
    bool defaults = false;
    while (std::getline(in, line)) {
      line = Trim(line);
      if (!line.empty() && line.front() == '[') {
        // Each group heading switches the flag, so associations in other groups of the file are
        // not taken for defaults.
        defaults = line == "[Default Applications]";
        continue;
      }
      if (!defaults) continue;
      // Both types are tried on each line, so the line that stands first in the file decides, not
      // the order of the types here. "text/html=a.desktop;b.desktop" answers "a.desktop"; a line
      // without an entry lets the search go on.
      for (const char* type : {"x-scheme-handler/http=", "text/html="})
        if (line.rfind(type, 0) == 0) {
          std::string entries = line.substr(std::string(type).size());
          std::string first = SplitOff(entries, ";");
          if (!first.empty()) return first;
        }
    }
  }
  return "";
}

// The program of a desktop entry's Exec line, found along PATH when it has no folder.
std::string EntryExecutable(const std::string& entry) {
  const std::string home = EnvOr("HOME", "");
  std::vector<std::string> dirs{EnvOr("XDG_DATA_HOME", home + "/.local/share")};
  for (const std::string& d : SplitColon(EnvOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share")))
    dirs.push_back(d);
  // The first Exec line found settles the answer, even when its program turns out to be missing;
  // later folders are then not searched. The user's folder comes first, so an own copy of an entry
  // hides the system's.
  for (const std::string& d : dirs) {
    std::ifstream in(d + "/applications/" + entry);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("Exec=", 0) != 0) continue;
      std::string command = line.substr(5);
      // Only the word before the first blank is the program: "firefox %u" gives "firefox".
      std::string program = SplitOff(command, " ");
      if (program.empty()) return "";
      if (program.find('/') != std::string::npos) return program;
      for (const std::string& p : SplitColon(EnvOr("PATH", "/usr/bin:/bin"))) {
        // With the error code, a folder that cannot be read counts as not holding the program
        // instead of raising.
        std::error_code ec;
        if (fs::exists(p + "/" + program, ec)) return p + "/" + program;
      }
      return "";
    }
  }
  return "";
}

}  // namespace

std::string GetCpuInfo(int selector) {
  std::string value;
  const auto f = FirstCpuFields();
  switch (selector) {
    case 1: value = CpuIdentifier(f); break;
    case 2: value = Field(f, "vendor_id"); break;
    case 3: {
      // The blanks added at both ends let the search match whole words only, also for the first
      // and last flag; "mmxext" does not pass for "mmx".
      std::string flags = " " + Field(f, "flags") + " ";
      if (flags.find(" mmx ") != std::string::npos) value = "MMX";
      break;
    }
    case 4:
      break;  // no such description outside the platform's device registry
    // With a full stop whatever the user's locale, as every number of the report.
    case 5: value = fmt::format("{:.2f} MHz", MeasureCpuSpeedMHz()); break;
    case 6: {
      long n = sysconf(_SC_NPROCESSORS_ONLN);
      if (n > 0) value = std::to_string(n);
      break;
    }
    case 7: value = AffinityMask(); break;
    case 8: value = CpuRevision(f); break;
    default: break;
  }
  return value.empty() ? Unavailable : value;
}

// Blocks the caller for both sleeps, 510 ms in all. Ticks over 500000 microseconds are ticks per
// microsecond, thus MHz: 1500000000 ticks give 3000.
double MeasureCpuSpeedMHz() {
#if defined(__x86_64__) || defined(__i386__)
  plat::Sleep(10);
  const uint64_t start = __rdtsc();
  plat::Sleep(500);
  const uint64_t stop = __rdtsc();
  // The whole difference: its low 32 bits alone wrap above 8.5 GHz.
  return static_cast<double>(stop - start) / 500000.0;
#else
  throw EInOutError("The processor has no time-stamp counter");
#endif
}

uint64_t MemoryFigure(int selector) {
  const auto m = MemInfo();
  auto get = [&m](const char* name) {
    auto it = m.find(name);
    if (it == m.end()) throw EInOutError(std::string("The system does not tell ") + name);
    return it->second;
  };
  switch (selector) {
    case 1: {
      uint64_t total = get("MemTotal");
      // Whole percent, rounded down: 16000 in total with 4500 available gives 1150000 / 16000 =
      // 71. The test for 0 keeps the division defined.
      return total == 0 ? 0 : (total - get("MemAvailable")) * 100 / total;
    }
    case 2: return get("MemTotal");
    case 3: return get("MemAvailable");
    case 4: return get("SwapTotal");
    case 5: return get("SwapFree");
    case 6: return VirtualTotal();
    case 7: {
      uint64_t total = VirtualTotal(), used = ProcessVirtualSize();
      // The figures are unsigned, so a use above the total would wrap to a huge number; it answers
      // 0 instead.
      return used < total ? total - used : 0;
    }
    default: throw EInOutError("No such memory figure");
  }
}

// An unknown selector also ends as the unavailable text, while a true figure of zero stays "0".
std::string GetMemoryInfo(int selector) {
  try {
    return std::to_string(MemoryFigure(selector));
  } catch (const std::exception&) {
    return Unavailable;
  }
}

std::string GetWindowsVersionName() {
  utsname u{};
  // Without uname there is no release for the build part, so the name from os-release is not tried
  // either.
  if (uname(&u) != 0) return "Unknown";
  std::string name = OsReleaseName();
  if (name.empty()) name = u.sysname;
  return name + " (build " + u.release + ")";
}

std::string GetDefaultBrowser() {
  std::string entry = DefaultBrowserEntry();
  std::string program = entry.empty() ? "" : EntryExecutable(entry);
  if (program.empty()) return "Error : could not determine the executable";
  fs::path p(program);
  // Only the folder is resolved. Resolving the whole path would follow a link such as
  // /usr/bin/firefox to its target and lose the name the program is started by.
  return GetLongPathName(p.parent_path().string()) + "/" + p.filename().string();
}

std::string GetLongPathName(const std::string& path) {
  // canonical needs a path that exists; the error code turns a failure into the unchanged input.
  std::error_code ec;
  fs::path full = fs::canonical(path, ec);
  return ec ? path : full.string();
}

bool IsAdminUser() {
  if (geteuid() == 0) return true;
  // Asked with size 0, getgroups only tells how many groups there are; the second call fills the
  // list.
  int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(n);
  n = getgroups(n, groups.data());
  for (const char* name : {"sudo", "wheel", "admin"}) {
    group* g = getgrnam(name);
    // A group name this system does not define is passed over.
    if (!g) continue;
    for (int i = 0; i < n; ++i)
      if (groups[i] == g->gr_gid) return true;
  }
  return false;
}

uint64_t FreeDiskSpace(const std::string& path) {
  struct statvfs s {};
  if (statvfs(path.c_str(), &s) != 0) throw EInOutError("Cannot read the free space of " + path);
  // f_bavail counts the blocks open to ordinary users, without the reserve of the superuser, in
  // units of f_frsize. The cast comes first so that the product is formed in 64 bits: 2000000
  // blocks of 4096 give 8192000000.
  return static_cast<uint64_t>(s.f_bavail) * s.f_frsize;
}
