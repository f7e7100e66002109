// The registry: a user hive and a machine hive kept in human-readable files.
// Keys are paths of names separated by "\", compared without regard to case, as are value
// names. Values are strings or integers. Every write reaches the file atomically
// (temporary file and rename), with the hive's lock file held so that processes sharing a
// hive keep each other's writes. Lines of a hand-edited hive that cannot be read are left
// out, and the file as it was is kept as "<hive>.bak" before the first rewrite drops them.
//
// Files live under $XDG_CONFIG_HOME/quarvelco/ (user) and /etc/quarvelco/ (machine);
// OLVA_KEYSTORE_DIR, when set, holds both ("user.reg" and "machine.reg") instead.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace plat {

enum class THive { User, Machine };  // HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE

enum class TKeyStoreFailure { MissingKey, MissingValue, WrongType, WriteFailed };

class EKeyStore : public std::runtime_error {
 public:
  EKeyStore(TKeyStoreFailure f, const std::string& what) : std::runtime_error(what), Failure(f) {}
  TKeyStoreFailure Failure;
};

enum class TValueType { String, Integer };

class TKeyStore {
 public:
  // The hive's store; files are read on first use and re-read when changed on disk.
  static TKeyStore& Hive(THive hive);
  // Forget every cached hive (tests that move OLVA_KEYSTORE_DIR).
  static void Reset();

  bool KeyExists(const std::string& key);
  void CreateKey(const std::string& key);
  // Deletes the key, its values and its subkeys; false when it did not exist.
  bool DeleteKey(const std::string& key);
  std::vector<std::string> SubKeys(const std::string& key);
  std::vector<std::string> ValueNames(const std::string& key);

  bool ValueExists(const std::string& key, const std::string& name);
  std::optional<TValueType> ValueType(const std::string& key, const std::string& name);
  // Raise EKeyStore with MissingKey, MissingValue or WrongType.
  std::string ReadString(const std::string& key, const std::string& name);
  int32_t ReadInteger(const std::string& key, const std::string& name);
  // Create the key when it is missing.
  void WriteString(const std::string& key, const std::string& name, const std::string& value);
  void WriteInteger(const std::string& key, const std::string& name, int32_t value);
  bool DeleteValue(const std::string& key, const std::string& name);

  const std::string& FilePath() const { return Path; }

  explicit TKeyStore(std::string path);
  ~TKeyStore();

 private:
  struct Impl;
  Impl* P;
  std::string Path;
};

}  // namespace plat
