/*
 * Swaps the folder named by OLVA_KEYSTORE_DIR and resets the key store after each change.
 */
#include "support/KeyStoreFolder.h"

#include <stdlib.h>

#include <fstream>

#include "platform/KeyStore.h"

TKeyStoreIn::TKeyStoreIn(const std::string& folder) {
  // Before stays empty if the variable was unset, so the destructor can tell that from an empty
  // value.
  if (const char* before = getenv("OLVA_KEYSTORE_DIR")) Before = before;
  setenv("OLVA_KEYSTORE_DIR", folder.c_str(), 1);
  plat::TKeyStore::Reset();
}

TKeyStoreIn::~TKeyStoreIn() {
  if (Before)
    setenv("OLVA_KEYSTORE_DIR", Before->c_str(), 1);
  else
    unsetenv("OLVA_KEYSTORE_DIR");
  plat::TKeyStore::Reset();
}

TUnwritableKeyStore::TUnwritableKeyStore() {
  std::ofstream(Folder.Path + "/file") << "not a folder";
  Use.emplace(Folder.Path + "/file/keystore");
}
