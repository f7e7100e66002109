// A word-library archive written for a test: one ZIP entry per (name, bytes).
#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

#include "kel_common/Kel_Maths.h"

// The loop only queues the entries; zip_close writes them out. An ASSERT_ that fails returns from
// this function alone, so the caller's SetUp carries on.
inline void WriteWordArchive(const std::string& path,
                             const std::vector<std::pair<std::string, TByteArray>>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const auto& [entry, bytes] : entries) {
    // The final 0 leaves the buffer with the caller, so entries must stay alive until zip_close
    // has read it.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    ASSERT_GE(zip_file_add(archive, entry.c_str(), source, ZIP_FL_OVERWRITE), 0);
  }
  ASSERT_EQ(zip_close(archive), 0);
}
