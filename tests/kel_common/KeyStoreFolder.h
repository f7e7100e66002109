// A test with a key store of its own in a fresh folder (both hives), forgotten afterwards.
#pragma once

#include <stdlib.h>

#include "platform/KeyStore.h"
#include "platform/TempFolder.h"

class TKeyStoreFolderTest : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    setenv("OLVA_KEYSTORE_DIR", Dir.c_str(), 1);
    plat::TKeyStore::Reset();
  }
  void TearDown() override {
    plat::TKeyStore::Reset();
    unsetenv("OLVA_KEYSTORE_DIR");
    TTempFolderTest::TearDown();
  }
};
