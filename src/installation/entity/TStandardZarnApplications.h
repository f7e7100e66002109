// The standard bus applications with their names and the nouns the GUI uses for their groups
// and levels, and the log every application keeps. Bus value texts (FormatBusValue,
// LevelToExactPercent) are the common services' own (kel_common/Kel_BusValues.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kel_common/Kel_DateTime.h"
#include "kel_common/Kel_TObjectManager.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "qaldo/TQaldoObject.h"

// Application numbers with a fixed meaning.
inline constexpr int32_t LightingApplicationNumber = 56;
inline constexpr int32_t HeatingApplicationNumber = 136;
inline constexpr int32_t TriggerControlApplicationNumber = 202;
inline constexpr int32_t EnableControlApplicationNumber = 203;
inline constexpr int32_t TelephonyApplicationNumber = 224;
inline constexpr int32_t UnusedApplicationNumber = 255;
// The group and level every application reserves.
inline constexpr int32_t UnusedGroupNumber = 255;

// Resource texts of the bus model.
inline constexpr const char* UnusedText = "<Unused>";
inline constexpr const char* NoQualifiedAddress = "Cannot determine a fully qualified address.";

class TStandardZarnApplication : public TBASEObject {
  KEL_CLASS(TStandardZarnApplication, TBASEObject)
 public:
  int32_t Number = 0;
  std::string Name;
  std::string GroupsNoun = "Groups";
  std::string GroupNoun = "Group";
  std::string LevelsNoun = "Levels";
  std::string LevelNoun = "Level";
  bool HasLevels = true;
  bool HoldsUserGroups = true;
};

class TStandardZarnApplications : public TTypedObjectManager<TStandardZarnApplication> {
  KEL_CLASS(TStandardZarnApplications, TTypedObjectManager<TStandardZarnApplication>)
 public:
  // Appended with the default nouns and flags.
  TStandardZarnApplication* AddApplication(int32_t number, const std::string& name);
  TStandardZarnApplication* Find(int32_t number) const;

  // "<Unused>" for 255; the entry's name when there is one; else the number in decimal.
  std::string ApplicationName(int32_t number) const;
  std::string GroupsNoun(int32_t number) const;
  std::string GroupNoun(int32_t number) const;
  std::string LevelsNoun(int32_t number) const;
  std::string LevelNoun(int32_t number) const;
  // True for a number without entry.
  bool HasLevels(int32_t number) const;
};

// The process-wide table (nullptr outside its module's life).
TStandardZarnApplications* StandardZarnApplications();
void InitialiseStandardZarnApplications();
void FinaliseStandardZarnApplications();

// The table's name for the number; also without the table, so that model code made before the
// module started still names its applications.
std::string StandardApplicationName(int32_t number);

// One event of an application's log.
class TApplicationLogEntry : public TZarnNonPersistantObject {
  KEL_CLASS(TApplicationLogEntry, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TDateTime TimeStamp = 0;
  int32_t GroupAddress = 0;
  std::string GroupOID;  // may be empty
  std::string EventText;
  int32_t UnitAddress = -1;  // the originating unit; -1 when none
};

// The log of one application: persisted entries (the collection's items, never streamed since
// no collection manager holds the log) and the entries not shown yet.
class TApplicationLog : public TKelCollection {
  KEL_CLASS(TApplicationLog, TKelCollection)
 public:
  using TKelCollection::TKelCollection;

  int32_t Limit = 2000;
  int32_t Marker = 0;
  // Set while the browser's log node is paused.
  bool Paused = false;

  // A new entry in the owner's workspace, appended and pending.
  TApplicationLogEntry* AddEntry(TDateTime timeStamp, int32_t groupAddress,
                                 const std::string& groupOID, const std::string& eventText,
                                 int32_t unitAddress);
  // Frees the entries; none stays pending.
  void ClearItems() override;

  TKeshObject* GetEntry(int index) { return GetItem(index); }
  // None past the end.
  TKeshObject* GetPendingEntry(int index) const;
  int PendingEntryCount() const { return static_cast<int>(PendingEntries.size()); }
  void AddPendingEntry(TKeshObject* entry) { PendingEntries.push_back(entry); }
  void ClearPendingEntries() { PendingEntries.clear(); }

 private:
  std::vector<TKeshObject*> PendingEntries;  // not owned
};
