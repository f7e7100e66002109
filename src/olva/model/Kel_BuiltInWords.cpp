#include "Kel_BuiltInWords.h"

#include "TdornFirmwareLibrary.h"
#include "keshxml/Kel_TOIDAttribute.h"

TdornFirmwareWord* AddDefaultWord(TdornFirmwareLibrary* library, const std::string& oid,
                                  const std::string& word, int32_t libraryIndex,
                                  const std::string& id) {
  TdornFirmwareWord* made = library->Words->AddItem();
  made->GetOIDAttribute()->SetAsString(oid);
  made->WordLibrary->SetObject(library);
  made->Word->SetAsString(word);
  made->ID->SetAsString(id);
  made->LibraryIndex->SetValue(libraryIndex);
  return made;
}

// The tables of built-in words and door-bell sounds are not filled in yet.
void AddDefaultWordLibrary(TdornFirmwareLibrary*) {}

void AddDefaultDoorBellSounds(TdornFirmwareLibrary*) {}
