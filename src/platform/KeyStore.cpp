// The hive file, one section per key that holds values (or holds nothing at all, so that
// empty keys survive), values in the order they were first written:
//
//   [\Software\Quarvelco\Olva\Preferences]
//   Start Page=str:True
//   \[ErrorNumber 13650]=int:1
//
// A value line is name=type:data with the types "str" and "int" (decimal int32). In names
// and string data a backslash escapes: "\\", "\n", "\r", "\t", "\=" (names only need it),
// "\xHH" for other control bytes, and "\[", "\;" at the start of a name so that it cannot
// look like a section or a comment. Key names are joined with "\" in the section header;
// since "\" cannot be part of a key name, the header escapes control bytes and "%" as "%HH".
// Other UTF-8 text is written as it is. Lines starting with ";" are comments. Lines end
// with LF, CR LF or CR alone, as an editor leaves them.
//
// Several processes share a hive: a change takes the lock file "<hive>.lock" beside it, reads
// the file afresh, changes and renames it, so that no process overwrites what another wrote
// meanwhile. A hive holding lines that cannot be read is copied to "<hive>.bak" before the
// rewrite that drops them.
#include "platform/KeyStore.h"

#include "platform/AtomicFile.h"
#include "platform/CaseFold.h"
#include "platform/TextLines.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>

namespace plat {
namespace {

// "\Software\\Quarvelco\" -> {"Software", "Quarvelco"}.
std::vector<std::string> SplitKey(const std::string& key) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= key.size()) {
    size_t end = key.find('\\', start);
    if (end == std::string::npos) end = key.size();
    if (end > start) parts.push_back(key.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string JoinKey(const std::vector<std::string>& parts) {
  std::string r;
  for (const auto& p : parts) r += "\\" + p;
  return r.empty() ? "\\" : r;
}

const char kHex[] = "0123456789ABCDEF";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string EscapeText(const std::string& s, bool isName) {
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          r += "\\x";
          r += kHex[c >> 4];
          r += kHex[c & 15];
        } else if (isName && (c == '=' || (i == 0 && (c == '[' || c == ';')))) {
          r += '\\';
          r += static_cast<char>(c);
        } else {
          r += static_cast<char>(c);
        }
    }
  }
  return r;
}

// Reads escaped text from line[pos] up to an unescaped stop character (or the end);
// pos is left on the stop character. False on a broken escape.
bool UnescapeText(const std::string& line, size_t& pos, char stop, std::string& out) {
  while (pos < line.size() && line[pos] != stop) {
    char c = line[pos++];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos >= line.size()) return false;
    char e = line[pos++];
    switch (e) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        if (pos + 2 > line.size()) return false;
        int h = HexDigit(line[pos]), l = HexDigit(line[pos + 1]);
        if (h < 0 || l < 0) return false;
        out += static_cast<char>(h * 16 + l);
        pos += 2;
        break;
      }
      default: out += e;  // "\\", "\=", "\[", "\;"
    }
  }
  return true;
}

std::string EscapeKeyName(const std::string& s) {
  std::string r;
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F || c == '%') {
      r += '%';
      r += kHex[c >> 4];
      r += kHex[c & 15];
    } else {
      r += static_cast<char>(c);
    }
  }
  return r;
}

std::string UnescapeKeyName(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    int h, l;
    if (s[i] == '%' && i + 2 < s.size() && (h = HexDigit(s[i + 1])) >= 0 &&
        (l = HexDigit(s[i + 2])) >= 0) {
      r += static_cast<char>(h * 16 + l);
      i += 2;
    } else {
      r += s[i];
    }
  }
  return r;
}

struct TValue {
  std::string Name;
  TValueType Type = TValueType::String;
  std::string Text;
  int32_t Integer = 0;
  uint64_t Order = 0;  // values are written in the order they were created
};

struct TKey {
  std::string Name;                                      // as first created
  std::map<std::string, std::unique_ptr<TKey>> SubKeys;  // by folded name
  std::map<std::string, TValue> Values;                  // by folded name
};

// Identity of the file as last read or written: an atomic rename gives a new inode, so a
// write by another process is seen even within the file system's time resolution.
struct TFileStamp {
  bool Exists = false;
  dev_t Dev = 0;
  ino_t Ino = 0;
  off_t Size = 0;
  struct timespec MTime = {};
  bool operator==(const TFileStamp& o) const {
    return Exists == o.Exists && Dev == o.Dev && Ino == o.Ino && Size == o.Size &&
           MTime.tv_sec == o.MTime.tv_sec && MTime.tv_nsec == o.MTime.tv_nsec;
  }
};

TFileStamp StampOf(const std::string& path) {
  TFileStamp s;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    s.Exists = true;
    s.Dev = st.st_dev;
    s.Ino = st.st_ino;
    s.Size = st.st_size;
    s.MTime = st.st_mtim;
  }
  return s;
}

std::string DirOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// mkdir -p; false with errno set when a folder cannot be made.
bool MakeFolders(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) || (errno = ENOTDIR, false);
  std::string parent = DirOf(dir);
  if (parent != dir && !MakeFolders(parent)) return false;
  return ::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

std::string StripSlashes(std::string d) {
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  return d;
}

std::string HivePath(THive hive) {
  const char* name = hive == THive::User ? "user.reg" : "machine.reg";
  if (const char* dir = std::getenv("OLVA_KEYSTORE_DIR"); dir && *dir)
    return StripSlashes(dir) + "/" + name;
  if (hive == THive::Machine) return std::string("/etc/quarvelco/") + name;
  std::string config;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
    config = StripSlashes(x);
  } else {
    const char* home = std::getenv("HOME");
    config = std::string(home && *home ? home : ".") + "/.config";
  }
  return config + "/quarvelco/" + name;
}

[[noreturn]] void FailWrite(const std::string& path, int err) {
  throw EKeyStore(TKeyStoreFailure::WriteFailed,
                  "Cannot write the key store " + path + ": " + std::strerror(err));
}

// Holds the hive's lock file for the life of a change; other processes wait for it.
class THiveLock {
 public:
  explicit THiveLock(const std::string& hivePath) {
    if (!MakeFolders(DirOf(hivePath))) FailWrite(hivePath, errno);
    // Read access is enough to lock, so a hive shared between users needs no more.
    Fd = ::open((hivePath + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (Fd < 0) FailWrite(hivePath, errno);
    while (::flock(Fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(Fd);
      FailWrite(hivePath, err);
    }
  }
  ~THiveLock() { ::close(Fd); }  // releases the lock
  THiveLock(const THiveLock&) = delete;
  THiveLock& operator=(const THiveLock&) = delete;

 private:
  int Fd = -1;
};

}  // namespace

struct TKeyStore::Impl {
  std::mutex Lock;
  TKey Root;
  uint64_t NextOrder = 1;
  TFileStamp Stamp;
  bool Loaded = false;
  // The file as read, when some of its lines could not be: kept aside before a rewrite.
  bool Unreadable = false;
  std::string ReadText;

  // Re-reads the file when it is not the one last seen.
  void Refresh(const std::string& path) {
    TFileStamp now = StampOf(path);
    if (Loaded && now == Stamp) return;
    Load(path);
    Stamp = now;
    Loaded = true;
  }

  void Load(const std::string& path) {
    Root = TKey{};
    NextOrder = 1;
    Unreadable = false;
    ReadText.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    std::stringstream whole;
    whole << in.rdbuf();
    std::string text = whole.str();
    // Values under a header that cannot be read belong to no key we know: they are left
    // out, never put into the key before it.
    TKey* current = &Root;
    for (const std::string& line : SplitLines(text)) {
      if (line.empty() || line[0] == ';') continue;
      if (line[0] == '[') {
        if (line.size() < 2 || line.back() != ']') {
          current = nullptr;
          Unreadable = true;
          continue;
        }
        std::vector<std::string> parts;
        for (auto& p : SplitKey(line.substr(1, line.size() - 2)))
          parts.push_back(UnescapeKeyName(p));
        current = &Ensure(parts);
        continue;
      }
      // A line that is not a valid value is left out rather than guessed at.
      std::optional<TValue> v = ParseValue(line);
      if (v && current)
        Put(*current, std::move(*v));
      else
        Unreadable = true;
    }
    if (Unreadable) ReadText = std::move(text);
  }

  static std::optional<TValue> ParseValue(const std::string& line) {
    size_t pos = 0;
    std::string name;
    if (!UnescapeText(line, pos, '=', name) || pos >= line.size()) return std::nullopt;
    ++pos;
    size_t colon = line.find(':', pos);
    if (colon == std::string::npos) return std::nullopt;
    std::string type = line.substr(pos, colon - pos);
    TValue v;
    v.Name = name;
    if (type == "str") {
      size_t p = colon + 1;
      if (!UnescapeText(line, p, '\n', v.Text)) return std::nullopt;
      v.Type = TValueType::String;
    } else if (type == "int") {
      const char* s = line.c_str() + colon + 1;
      char* end = nullptr;
      errno = 0;
      long long n = std::strtoll(s, &end, 10);
      if (end == s || *end != '\0' || errno || n < INT32_MIN || n > INT32_MAX) return std::nullopt;
      v.Type = TValueType::Integer;
      v.Integer = static_cast<int32_t>(n);
    } else {
      return std::nullopt;
    }
    return v;
  }

  void Put(TKey& key, TValue v) {
    auto folded = FoldCase(v.Name);
    auto it = key.Values.find(folded);
    if (it != key.Values.end()) {
      v.Name = it->second.Name;  // the name keeps the case it was created in
      v.Order = it->second.Order;
      it->second = std::move(v);
    } else {
      v.Order = NextOrder++;
      key.Values.emplace(folded, std::move(v));
    }
  }

  // Runs change on the hive as it is on disk now, with the hive's lock file held, so that
  // a change another process made meanwhile is not overwritten. change calls Save when it
  // changed something and returns its own result.
  template <class F>
  auto Change(const std::string& path, F change) {
    std::lock_guard<std::mutex> g(Lock);
    THiveLock fileLock(path);
    Loaded = false;
    Refresh(path);
    return change();
  }

  // Writes one value, creating its key when missing.
  void Store(const std::string& path, const std::string& key, TValue v) {
    Change(path, [&] {
      Put(Ensure(SplitKey(key)), std::move(v));
      Save(path);
    });
  }

  TKey* Find(const std::vector<std::string>& parts) {
    TKey* k = &Root;
    for (const auto& p : parts) {
      auto it = k->SubKeys.find(FoldCase(p));
      if (it == k->SubKeys.end()) return nullptr;
      k = it->second.get();
    }
    return k;
  }

  TKey& Ensure(const std::vector<std::string>& parts) {
    TKey* k = &Root;
    for (const auto& p : parts) {
      auto& slot = k->SubKeys[FoldCase(p)];
      if (!slot) {
        slot = std::make_unique<TKey>();
        slot->Name = p;
      }
      k = slot.get();
    }
    return *k;
  }

  static void Write(std::ostream& out, const TKey& key, std::vector<std::string>& path) {
    if (!key.Values.empty() || key.SubKeys.empty()) {
      if (!path.empty() || !key.Values.empty()) {
        std::vector<std::string> escaped;
        for (const auto& p : path) escaped.push_back(EscapeKeyName(p));
        out << '[' << JoinKey(escaped) << "]\n";
        std::vector<const TValue*> values;
        for (const auto& [_, v] : key.Values) values.push_back(&v);
        std::sort(values.begin(), values.end(),
                  [](const TValue* a, const TValue* b) { return a->Order < b->Order; });
        for (const TValue* v : values) {
          out << EscapeText(v->Name, true) << '=';
          if (v->Type == TValueType::String)
            out << "str:" << EscapeText(v->Text, false) << '\n';
          else
            out << "int:" << v->Integer << '\n';
        }
        out << '\n';
      }
    }
    for (const auto& [_, sub] : key.SubKeys) {
      path.push_back(sub->Name);
      Write(out, *sub, path);
      path.pop_back();
    }
  }

  // Writes the tree to a temporary file beside the hive and renames it over the hive.
  // On failure the hive file is untouched and the tree is re-read from it, so that memory
  // never holds a change the file lacks.
  void Save(const std::string& path) {
    std::ostringstream text;
    text << "; Quarvelco key store\n\n";
    std::vector<std::string> keyPath;
    Write(text, Root, keyPath);
    std::string data = text.str();

    int err = 0;
    try {
      if (Unreadable) WriteFileAtomic(path + ".bak", ReadText);
      WriteFileAtomic(path, data);
    } catch (const std::system_error& e) {
      err = e.code().value();
    }
    if (err) {
      Loaded = false;
      Refresh(path);
      FailWrite(path, err);
    }
    Unreadable = false;
    ReadText.clear();
    Stamp = StampOf(path);
  }
};

namespace {

std::mutex HivesLock;
std::unique_ptr<TKeyStore> Hives[2];
// Stores that Reset replaced stay alive, so that a reference someone still holds does
// not dangle; they are few (tests only).
std::vector<std::unique_ptr<TKeyStore>> Retired;

const TValue& FindValue(TKey* key, const std::string& keyPath, const std::string& name) {
  if (!key) throw EKeyStore(TKeyStoreFailure::MissingKey, "Key " + keyPath + " does not exist");
  auto it = key->Values.find(FoldCase(name));
  if (it == key->Values.end())
    throw EKeyStore(TKeyStoreFailure::MissingValue,
                    "Value \"" + name + "\" does not exist in key " + keyPath);
  return it->second;
}

}  // namespace

TKeyStore& TKeyStore::Hive(THive hive) {
  std::lock_guard<std::mutex> g(HivesLock);
  auto& slot = Hives[hive == THive::User ? 0 : 1];
  if (!slot) slot = std::make_unique<TKeyStore>(HivePath(hive));
  return *slot;
}

void TKeyStore::Reset() {
  std::lock_guard<std::mutex> g(HivesLock);
  for (auto& slot : Hives)
    if (slot) Retired.push_back(std::move(slot));
}

TKeyStore::TKeyStore(std::string path) : P(new Impl), Path(std::move(path)) {}
TKeyStore::~TKeyStore() { delete P; }

bool TKeyStore::KeyExists(const std::string& key) {
  std::lock_guard<std::mutex> g(P->Lock);
  P->Refresh(Path);
  return P->Find(SplitKey(key)) != nullptr;
}

void TKeyStore::CreateKey(const std::string& key) {
  P->Change(Path, [&] {
    auto parts = SplitKey(key);
    if (P->Find(parts)) return;
    P->Ensure(parts);
    P->Save(Path);
  });
}

bool TKeyStore::DeleteKey(const std::string& key) {
  auto parts = SplitKey(key);
  if (parts.empty()) return false;  // the hive itself stays
  return P->Change(Path, [&] {
    std::string last = FoldCase(parts.back());
    parts.pop_back();
    TKey* parent = P->Find(parts);
    if (!parent || parent->SubKeys.erase(last) == 0) return false;
    P->Save(Path);
    return true;
  });
}

std::vector<std::string> TKeyStore::SubKeys(const std::string& key) {
  std::lock_guard<std::mutex> g(P->Lock);
  P->Refresh(Path);
  std::vector<std::string> r;
  if (TKey* k = P->Find(SplitKey(key)))
    for (const auto& [_, sub] : k->SubKeys) r.push_back(sub->Name);
  return r;
}

std::vector<std::string> TKeyStore::ValueNames(const std::string& key) {
  std::lock_guard<std::mutex> g(P->Lock);
  P->Refresh(Path);
  std::vector<const TValue*> values;
  if (TKey* k = P->Find(SplitKey(key)))
    for (const auto& [_, v] : k->Values) values.push_back(&v);
  std::sort(values.begin(), values.end(),
            [](const TValue* a, const TValue* b) { return a->Order < b->Order; });
  std::vector<std::string> r;
  for (const TValue* v : values) r.push_back(v->Name);
  return r;
}

bool TKeyStore::ValueExists(const std::string& key, const std::string& name) {
  return ValueType(key, name).has_value();
}

std::optional<TValueType> TKeyStore::ValueType(const std::string& key, const std::string& name) {
  std::lock_guard<std::mutex> g(P->Lock);
  P->Refresh(Path);
  TKey* k = P->Find(SplitKey(key));
  if (!k) return std::nullopt;
  auto it = k->Values.find(FoldCase(name));
  if (it == k->Values.end()) return std::nullopt;
  return it->second.Type;
}

std::string TKeyStore::ReadString(const std::string& key, const std::string& name) {
  std::lock_guard<std::mutex> g(P->Lock);
  P->Refresh(Path);
  const TValue& v = FindValue(P->Find(SplitKey(key)), key, name);
  if (v.Type != TValueType::String)
    throw EKeyStore(TKeyStoreFailure::WrongType,
                    "Value \"" + name + "\" in key " + key + " is not a string");
  return v.Text;
}

int32_t TKeyStore::ReadInteger(const std::string& key, const std::string& name) {
  std::lock_guard<std::mutex> g(P->Lock);
  P->Refresh(Path);
  const TValue& v = FindValue(P->Find(SplitKey(key)), key, name);
  if (v.Type != TValueType::Integer)
    throw EKeyStore(TKeyStoreFailure::WrongType,
                    "Value \"" + name + "\" in key " + key + " is not an integer");
  return v.Integer;
}

void TKeyStore::WriteString(const std::string& key, const std::string& name,
                            const std::string& value) {
  TValue v;
  v.Name = name;
  v.Type = TValueType::String;
  v.Text = value;
  P->Store(Path, key, std::move(v));
}

void TKeyStore::WriteInteger(const std::string& key, const std::string& name, int32_t value) {
  TValue v;
  v.Name = name;
  v.Type = TValueType::Integer;
  v.Integer = value;
  P->Store(Path, key, std::move(v));
}

bool TKeyStore::DeleteValue(const std::string& key, const std::string& name) {
  return P->Change(Path, [&] {
    TKey* k = P->Find(SplitKey(key));
    if (!k || k->Values.erase(FoldCase(name)) == 0) return false;
    P->Save(Path);
    return true;
  });
}

}  // namespace plat
