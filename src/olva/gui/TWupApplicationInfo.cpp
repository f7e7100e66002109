/*
 * Collects descriptive strings about the program and facts about the machine into plain fields.
 * SetProgramVersionStrings fills a process-wide map, and the TWupApplicationInfo constructor
 * copies from it under the same lock, so the strings have to be set before an object is built: a
 * later call does not reach objects that already exist. System fields come from uname in that same
 * constructor, while the user name, computer name and application title are looked up on request.
 */
#include "olva/gui/TWupApplicationInfo.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QCoreApplication>
#include <mutex>

#include "platform/Environment.h"

namespace {

// Held while ProgramStrings is replaced or copied from, so a constructor running on another thread
// cannot see a half-assigned map.
std::mutex StringsLock;
std::map<std::string, std::string> ProgramStrings;

// The leading decimal number of a text from a position on; the position moves past it and
// the full stop after it.
std::string NextNumber(const std::string& text, size_t& pos) {
  // Successive calls share pos and walk through a dotted release. For "6.8.0-45-generic" three
  // calls give "6", "8" and "0", and pos stops at the "-". When no digit stands at pos the result
  // is "0", so "5.15" gives a third number of "0".
  size_t start = pos;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
  std::string number = text.substr(start, pos - start);
  if (pos < text.size() && text[pos] == '.') ++pos;
  return number.empty() ? "0" : number;
}

}  // namespace

void SetProgramVersionStrings(const std::map<std::string, std::string>& strings) {
  std::lock_guard<std::mutex> g(StringsLock);
  // Replaces the whole map: names from an earlier call that are missing here are gone.
  ProgramStrings = strings;
}

TWupApplicationInfo::TWupApplicationInfo() {
  FileName = plat::ExecutablePath();
  {
    std::lock_guard<std::mutex> g(StringsLock);
    const std::pair<const char*, std::string*> fields[] = {{"CompanyName", &CompanyName},
                                                           {"FileDescription", &FileDescription},
                                                           {"FileVersion", &FileVersion},
                                                           {"InternalName", &InternalName},
                                                           {"LegalCopyright", &LegalCopyright},
                                                           {"LegalTrademarks", &LegalTrademarks},
                                                           {"OriginalFileName", &OriginalFileName},
                                                           {"ProductName", &ProductName},
                                                           {"ProductVersion", &ProductVersion},
                                                           {"Comments", &Comments},
                                                           {"Author", &Author},
                                                           {"Telephone", &Telephone},
                                                           {"Email", &Email},
                                                           {"Address", &Address},
                                                           {"WebSite", &WebSite},
                                                           {"Fax", &Fax},
                                                           {"Support", &Support},
                                                           {"FirmWareMin", &FirmWareMin},
                                                           {"FirmWareMax", &FirmWareMax},
                                                           {"ReleaseDate", &ReleaseDate},
                                                           {"PromotionLevel", &PromotionLevel}};
    // The names must match the map's keys exactly, including case. A name not found leaves its
    // field empty.
    for (const auto& [name, field] : fields) {
      auto it = ProgramStrings.find(name);
      if (it != ProgramStrings.end()) *field = it->second;
    }
  }
  utsname system{};
  PlatformCode = 3;
  // If uname fails, the name, number and version fields stay empty; PlatformCode is already set.
  if (uname(&system) == 0) {
    PlatformName = system.sysname;
    const std::string release = system.release;
    size_t pos = 0;
    MajorVersion = NextNumber(release, pos);
    MinorVersion = NextNumber(release, pos);
    BuildNumber = NextNumber(release, pos);
    ServicePack = system.version;
  }
}

std::string TWupApplicationInfo::GetShortVersionText() const {
  if (FileVersion.empty()) return {};
  const size_t dot = FileVersion.rfind('.');
  return "Version " + (dot == std::string::npos ? std::string() : FileVersion.substr(0, dot));
}

std::string TWupApplicationInfo::GetRegistryKey() const {
  if (CompanyName.empty()) return "Software\\" + ApplicationTitle();
  return "Software\\" + CompanyName + "\\" + ApplicationTitle();
}

std::string TWupApplicationInfo::GetUserName() {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  // Looks up the effective user, not the real one. found stays null when the user has no entry,
  // and an entry too large for the buffer makes the call fail; both give an empty name. pw_name
  // points into the local buffer, so it is copied into the returned string here.
  if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found)
    return found->pw_name;
  return {};
}

std::string TWupApplicationInfo::GetComputerName() {
  // Zero-filled and passed one byte short, so the name stays terminated even if it is cut.
  // "workstation-berlin-07" is returned as "workstation-ber".
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return std::string(name).substr(0, 15);
}

std::string ApplicationTitle() { return QCoreApplication::applicationName().toStdString(); }
