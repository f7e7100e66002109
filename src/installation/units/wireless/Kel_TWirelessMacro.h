// The containers of a wireless input unit's macros: each macro a list of entries.
#pragma once

#include "installation/entity/TZarnApplication.h"

// Declared ahead because the entry and the macro each hold a pointer to the collection they sit
// in, which is defined after them.
class TSorrelMacroEntriesCollection;
class TSorrelMacrosCollection;

class TSorrelMacroEntry : public TZarnNonPersistantObject {
  KEL_CLASS(TSorrelMacroEntry, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  // Null by default and not set by this class, so code that follows it must allow for an entry
  // outside a collection.
  TSorrelMacroEntriesCollection* Collection = nullptr;  // not owned

 protected:
  void Initialise() override;
};

class TSorrelMacroEntriesCollection : public TKeshObjectCollection {
  KEL_CLASS(TSorrelMacroEntriesCollection, TKeshObjectCollection)
 public:
  explicit TSorrelMacroEntriesCollection(TCollectionManager* manager = nullptr,
                                         std::string name = "MacroEntries");
  TKeshObject* AddNew() override;
};

class TSorrelMacro : public TZarnNonPersistantObject {
  KEL_CLASS(TSorrelMacro, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  // Null until Initialise makes it with the macro's own Collections() as manager.
  TSorrelMacroEntriesCollection* MacroEntries = nullptr;
  TSorrelMacrosCollection* Collection = nullptr;  // not owned

 protected:
  void Initialise() override;
};

class TSorrelMacrosCollection : public TKeshObjectCollection {
  KEL_CLASS(TSorrelMacrosCollection, TKeshObjectCollection)
 public:
  explicit TSorrelMacrosCollection(TCollectionManager* manager = nullptr,
                                   std::string name = "Macros");
  // The item made is a TSorrelMacro, but callers get the base type and must cast it.
  TKeshObject* AddNew() override;
};
