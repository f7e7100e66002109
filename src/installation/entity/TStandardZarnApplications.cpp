/*
 * Keeps one process-wide table of application numbers with their names, nouns and flags, and
 * implements the log that an application keeps of its events. The lookups go through Find and fall
 * back to a general word or to the number where the table has no entry, so they also serve
 * applications the table does not know. InitialiseStandardZarnApplications must run before the
 * table can be used, while StandardApplicationName copes without it. The log holds each added
 * entry twice, as an item of the collection and as a pending pointer.
 */
#include "installation/entity/TStandardZarnApplications.h"

namespace {

TStandardZarnApplications* TheTable = nullptr;

// Writes through TheTable without a check, so the table must exist before this is called.
void AddWithNouns(int32_t number, const char* name, const char* groups, const char* group,
                  const char* levels, const char* level) {
  TStandardZarnApplication* entry = TheTable->AddApplication(number, name);
  entry->GroupsNoun = groups;
  entry->GroupNoun = group;
  entry->LevelsNoun = levels;
  entry->LevelNoun = level;
}

}  // namespace

TStandardZarnApplication* TStandardZarnApplications::AddApplication(int32_t number,
                                                                    const std::string& name) {
  auto* entry = New<TStandardZarnApplication>();
  entry->Number = number;
  entry->Name = name;
  Add(entry);
  return entry;
}

TStandardZarnApplication* TStandardZarnApplications::Find(int32_t number) const {
  for (TStandardZarnApplication* entry : *this)
    if (entry->Number == number) return entry;
  return nullptr;
}

std::string TStandardZarnApplications::ApplicationName(int32_t number) const {
  if (number == UnusedApplicationNumber) return UnusedText;
  // An entry whose name is empty counts as no entry here, so the caller gets the number instead of
  // a blank text.
  if (TStandardZarnApplication* entry = Find(number); entry && !entry->Name.empty())
    return entry->Name;
  return std::to_string(number);
}

std::string TStandardZarnApplications::GroupsNoun(int32_t number) const {
  TStandardZarnApplication* entry = Find(number);
  return entry && !entry->GroupsNoun.empty() ? entry->GroupsNoun : "Groups";
}

std::string TStandardZarnApplications::GroupNoun(int32_t number) const {
  TStandardZarnApplication* entry = Find(number);
  return entry ? entry->GroupNoun : "Group";
}

std::string TStandardZarnApplications::LevelsNoun(int32_t number) const {
  TStandardZarnApplication* entry = Find(number);
  return entry && !entry->LevelsNoun.empty() ? entry->LevelsNoun : "Levels";
}

std::string TStandardZarnApplications::LevelNoun(int32_t number) const {
  TStandardZarnApplication* entry = Find(number);
  return entry && !entry->LevelNoun.empty() ? entry->LevelNoun : "Level";
}

bool TStandardZarnApplications::HasLevels(int32_t number) const {
  TStandardZarnApplication* entry = Find(number);
  // Levels are assumed unless an entry says otherwise: 56 and an unlisted 60 give true, 208 gives
  // false.
  return entry ? entry->HasLevels : true;
}

TStandardZarnApplications* StandardZarnApplications() { return TheTable; }

void InitialiseStandardZarnApplications() {
  // A second call leaves the table as it is; building it again would lose the first one and every
  // pointer handed out from it.
  if (TheTable) return;
  TheTable = New<TStandardZarnApplications>();
  TheTable->AddApplication(LightingApplicationNumber, "Lighting");
  TheTable->AddApplication(HeatingApplicationNumber, "Heating");
  AddWithNouns(TriggerControlApplicationNumber, "Trigger Control", "Trigger Groups",
               "Trigger Group", "Action Selectors", "Action Selector");
  AddWithNouns(EnableControlApplicationNumber, "Enable Control", "Enable Network Variables",
               "Enable Network Variable", "Values", "Value");
  // These applications have neither levels nor groups of the user's, so both flags, true by
  // default, are switched off.
  for (auto [number, name] :
       {std::pair<int32_t, const char*>{TelephonyApplicationNumber, "Telephony"},
        {UnusedApplicationNumber, "Unused"},
        {208, "Security"},
        {223, "Clock And Time Keeping"}}) {
    TStandardZarnApplication* entry = TheTable->AddApplication(number, name);
    entry->HasLevels = false;
    entry->HoldsUserGroups = false;
  }
}

void FinaliseStandardZarnApplications() { FreeAndNil(TheTable); }

std::string StandardApplicationName(int32_t number) {
  if (TheTable) return TheTable->ApplicationName(number);
  // Before the table exists 255 still reads "<Unused>", but 56 reads "56" rather than "Lighting".
  return number == UnusedApplicationNumber ? UnusedText : std::to_string(number);
}

TKeshObject* TApplicationLog::GetPendingEntry(int index) const {
  if (index < 0 || index >= PendingEntryCount()) return nullptr;
  return PendingEntries[static_cast<size_t>(index)];
}

TApplicationLogEntry* TApplicationLog::AddEntry(TDateTime timeStamp, int32_t groupAddress,
                                                const std::string& groupOID,
                                                const std::string& eventText, int32_t unitAddress) {
  // The entry is made in the workspace of the log's owner, so the owner must be set before the
  // first event is logged.
  TKeshObject* owner = GetKeshObject();
  KEL_ASSERT(owner, "The log has no application");
  auto* entry = New<TApplicationLogEntry>(owner->TCustomKeshObject::GetWorkSpace());
  entry->TimeStamp = timeStamp;
  entry->GroupAddress = groupAddress;
  entry->GroupOID = groupOID;
  entry->EventText = eventText;
  entry->UnitAddress = unitAddress;
  // Pending before the log announces it, so that a shown log adds its row at once.
  AddPendingEntry(entry);
  Add(entry);
  return entry;
}

void TApplicationLog::ClearItems() {
  // Pending entries are the persisted ones not shown yet: they go with them.
  PendingEntries.clear();
  // The pending list only points at entries, so it is emptied before the base class clears them;
  // the other way round it would hold pointers to freed objects.
  TKelCollection::ClearItems();
}
