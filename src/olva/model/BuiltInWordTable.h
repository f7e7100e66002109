// The rows from which the unit's built-in words and door-bell sounds are made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

struct TBuiltInWordRow {
  const char* Oid;   // fixed: "{GUID}"
  const char* Word;  // display text
  int32_t LibraryIndex;
  const char* ID;  // the recording's name in the archive, or a placeholder
};

// 632 words in creation order: system words, library words, virtual words.
extern const TBuiltInWordRow BuiltInWordRows[];
extern const size_t BuiltInWordRowCount;
// 52 sounds of "DoorBell.lib" in creation order.
extern const TBuiltInWordRow BuiltInDoorBellRows[];
extern const size_t BuiltInDoorBellRowCount;
