// The unit's fixed vocabulary: the built-in words of the word library and the door-bell
// sounds, made afresh on every load with fixed OIDs and never written to the project file.
#pragma once

#include <cstdint>
#include <string>

class TdornFirmwareLibrary;
class TdornFirmwareWord;

// A new word of the library with that fixed OID, display text, index and ID.
TdornFirmwareWord* AddDefaultWord(TdornFirmwareLibrary* library, const std::string& oid,
                                  const std::string& word, int32_t libraryIndex,
                                  const std::string& id);
// The built-in words of the word library; binds the unit's silence words on the way. The
// library's FirmwareUnit must be set.
void AddDefaultWordLibrary(TdornFirmwareLibrary* library);
// The built-in door-bell sounds.
void AddDefaultDoorBellSounds(TdornFirmwareLibrary* library);
