/*
 * Turns the rows of the built-in tables into word objects inside a library. Both table functions
 * open an update bracket, walk their rows in order and pass each to AddDefaultWord, so creation
 * order is table order.
 */
#include "olva/model/Kel_BuiltInWords.h"

#include "olva/model/TdornFirmwareLibrary.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "olva/model/BuiltInWordTable.h"
#include "keshxml/Kel_TOIDAttribute.h"
#include "kel_common/Kel_ScopeEnd.h"

TdornFirmwareWord* AddDefaultWord(TdornFirmwareLibrary* library, const std::string& oid,
                                  const std::string& word, int32_t libraryIndex,
                                  const std::string& id) {
  // The word is made by the collection, so the returned pointer is not the caller's to delete.
  TdornFirmwareWord* made = library->Words->AddItem();
  made->GetOIDAttribute()->SetAsString(oid);
  made->WordLibrary->SetObject(library);
  made->Word->SetAsString(word);
  made->ID->SetAsString(id);
  made->LibraryIndex->SetValue(libraryIndex);
  return made;
}

void AddDefaultWordLibrary(TdornFirmwareLibrary* library) {
  // The cast also gives null when the reference holds some other class, so both cases stop at the
  // assertion.
  auto* unit = dynamic_cast<TdornFirmwareUnit*>(library->FirmwareUnit->GetObject());
  KEL_ASSERT(unit, "Library has no Firmware Unit");
  // One change for the whole table: each word refers to the library, and a change told per
  // word would reach every word made before it.
  TUpdateBracket update(library);
  for (size_t i = 0; i < BuiltInWordRowCount; ++i) {
    const TBuiltInWordRow& row = BuiltInWordRows[i];
    TdornFirmwareWord* word = AddDefaultWord(library, row.Oid, row.Word, row.LibraryIndex, row.ID);
    // Silence words are found by position: rows 0 and 1 must stay the short and the long silence.
    if (i == 0) unit->ShortSilenceWord->SetObject(word);
    if (i == 1) unit->LongSilenceWord->SetObject(word);
  }
}

// Unlike the word library, this needs no FirmwareUnit, as nothing is bound to the unit.
void AddDefaultDoorBellSounds(TdornFirmwareLibrary* library) {
  TUpdateBracket update(library);
  for (size_t i = 0; i < BuiltInDoorBellRowCount; ++i) {
    const TBuiltInWordRow& row = BuiltInDoorBellRows[i];
    AddDefaultWord(library, row.Oid, row.Word, row.LibraryIndex, row.ID);
  }
}
