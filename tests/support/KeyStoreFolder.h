// Key stores of the tests' own: both hives in a fresh folder (OLVA_KEYSTORE_DIR), never the
// user's, forgotten afterwards.
#pragma once

#include <optional>
#include <string>

#include "platform/KeyStore.h"
#include "support/TempFolder.h"

// Moves the key store into the folder; the one in use before comes back with the object.
class TKeyStoreIn {
 public:
  explicit TKeyStoreIn(const std::string& folder);
  ~TKeyStoreIn();
  TKeyStoreIn(const TKeyStoreIn&) = delete;
  TKeyStoreIn& operator=(const TKeyStoreIn&) = delete;

 private:
  std::optional<std::string> Before;
};

// The key store in a fresh folder for the life of the object (a suite's main holds one).
class TKeyStoreFolder {
 public:
  const std::string& Path() const { return Folder.Path; }

 private:
  TTempFolder Folder{"keystore"};
  TKeyStoreIn Use{Folder.Path};
};

// A key store that no write reaches, root's neither, for the life of the object (as a full
// disk or a folder of another user): its folder would lie below a regular file.
class TUnwritableKeyStore {
 public:
  TUnwritableKeyStore();

 private:
  TTempFolder Folder{"unwritable"};
  std::optional<TKeyStoreIn> Use;
};

// A test with a key store of its own in its folder Dir.
class TKeyStoreFolderTest : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    Use.emplace(Dir);
  }
  void TearDown() override {
    Use.reset();
    TTempFolderTest::TearDown();
  }

 private:
  std::optional<TKeyStoreIn> Use;
};
