/*
 * Builds a two-level store: a macros collection makes macros, and each macro makes its own entries
 * collection when it is initialised. New items are made through AddLinkedItem, which is handed the
 * collection they join.
 */
#include "installation/units/wireless/Kel_TWirelessMacro.h"

#include "installation/units/wireless/WirelessCollections.h"

TSorrelMacroEntriesCollection::TSorrelMacroEntriesCollection(TCollectionManager* manager,
                                                             std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

void TSorrelMacroEntry::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
}

TKeshObject* TSorrelMacroEntriesCollection::AddNew() {
  return AddLinkedItem<TSorrelMacroEntry>(this);
}

void TSorrelMacro::Initialise() {
  inherited::Initialise();
  SetName(ClassName());
  // Each macro has a list of its own, so entries are not shared between macros.
  MacroEntries = New<TSorrelMacroEntriesCollection>(Collections(), "MacroEntries");
}

TSorrelMacrosCollection::TSorrelMacrosCollection(TCollectionManager* manager, std::string name)
    : TKeshObjectCollection(manager, std::move(name)) {}

TKeshObject* TSorrelMacrosCollection::AddNew() { return AddLinkedItem<TSorrelMacro>(this); }
