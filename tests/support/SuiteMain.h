// The main of a test suite: a key store of the suite's own, the library under test started
// (with every library below it) around the tests, and ended in reverse:
//   int main(int argc, char** argv) { return RunSuite<TKeshXmlLibrary>(argc, argv); }
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "platform/Signals.h"
#include "support/KeyStoreFolder.h"

// started runs once the library has started, before the tests.
template <class Library>
int RunSuite(int argc, char** argv, const std::function<void()>& started = nullptr) {
  // A save over the file-size limit fails as an error instead of ending the suite.
  plat::IgnoreFileSizeSignal();
  TKeyStoreFolder keyStore;
  ::testing::InitGoogleTest(&argc, argv);
  Library library;
  if (started) started();
  return RUN_ALL_TESTS();
}
