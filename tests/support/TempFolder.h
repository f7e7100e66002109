// Fresh folders under the platform's temporary folder, removed with their owner, and the whole
// content of a file.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Environment.h"

// A fresh folder "<temporary folder>/<prefix>-XXXXXX", removed with everything in it when the
// object goes. Path is empty when no folder could be made (the test then fails).
struct TTempFolder {
  explicit TTempFolder(const std::string& prefix = "olva-test");
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  std::string Path;
};

// A test with a fresh folder Dir of its own.
class TTempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(Folder.Path.empty()); }
  TTempFolder Folder;
  const std::string& Dir = Folder.Path;
};

// The bytes of the file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
