// The labelling languages of a network: the languages in use and the default are kept on the
// server as language entries of the network, and read back into references to the
// process-wide language table.
#include "installation/entity/TZarnNetwork.h"

#include <algorithm>
#include <exception>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <pugixml.hpp>

#include "installation/entity/TSaveRoad.h"
#include "installation/entity/ZarnReadBack.h"
#include "kel_common/Kel_Class.h"
#include "kel_common/Kel_Strings.h"
#include "keshxml/Kel_ObjectXML.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "keshxml/Kel_TOIDAttribute.h"
#include "qaldo/QaldoAwaitedAnswers.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TQaldoCommand.h"
#include "qaldo/TQaldoObject.h"
#include "qaldo/commands/TqdcDB.h"

namespace {

// The identifier of the default entry; 0 when its text is not a decimal number.
int32_t DefaultEntryIdentifier(TNetworkLanguageType* entry) {
  int32_t identifier = 0;
  return TryReadInt32(entry->GetTagValue(), identifier) ? identifier : 0;
}

void DeleteEntry(TNetworkLanguageTypeCollection* entries, TNetworkLanguageType* entry) {
  DeleteThenTakeOut(entry, [entries, entry] {
    entries->Remove(entry);
    FreeObject(entry);
  });
}

// An item without its ID is no language of the network: half added, and taken back.
bool IsNetworkLanguage(pugi::xml_node item) {
  return item.child("ID") && !Trim(item.child_value("OID")).empty();
}

// The gateway's item among the network's entries, under its OID: the entry the model holds
// there takes its values, else one joins; none for an item that is no language.
TNetworkLanguageType* TakeEntry(TNetworkLanguageTypeCollection* entries, pugi::xml_node item) {
  if (!IsNetworkLanguage(item)) return nullptr;
  const std::string oid = Trim(item.child_value("OID"));
  TNetworkLanguageType* entry = nullptr;
  for (int i = 0; i < entries->GetCount() && !entry; ++i)
    if (entries->ItemAt(i) && entries->ItemAt(i)->GetOIDText() == oid) entry = entries->ItemAt(i);
  if (!entry) {
    entry = entries->AddLanguage();
    entry->GetOIDAttribute()->SetAsString(oid);
  }
  int32_t id = 0;
  entry->SetID(TryReadInt32(Trim(item.child_value("ID")), id) ? id : 0);
  entry->SetTagValue(item.child_value("TagValue"));
  return entry;
}

// The network's entries become those the gateway holds in its Languages folder (none where it
// holds no folder), each under its OID, and its languages and default are rebuilt from them:
// another program's entries come in, what the gateway let go or never took whole goes, and a
// half entry awaiting the installer's answer stays out until he answers. A read the gateway
// refuses or leaves unanswered changes nothing, and passes on.
void ReadLanguageEntries(TQaldoCommunicator* communicator, TZarnNetwork* network) {
  TOwned<TqdcDBGetXML> read(New<TqdcDBGetXML>(communicator));
  read->Path = network->GetObjectPath() + "/Languages";
  std::map<std::string, pugi::xml_node> held;
  pugi::xml_document document;
  if (ReadFindsHeld(*read)) {
    if (!document.load_string(WithoutWhatAwaitsAnswer(communicator, read->Xml).c_str()))
      throw EQaldoNothingTold("The gateway did not say which languages it holds");
    for (pugi::xml_node item : document.document_element().children("Language"))
      if (IsNetworkLanguage(item)) held[Trim(item.child_value("OID"))] = item;
  }
  TNetworkLanguageTypeCollection* entries = network->Languages;
  // One derivation, once every entry holds what the gateway holds (below, at once: the choice
  // a failed save leaves is no longer what the network holds).
  TZarnNetwork::TLanguageChoice rebuilding(network);
  for (int i = entries->GetCount() - 1; i >= 0; --i) {
    TNetworkLanguageType* entry = entries->ItemAt(i);
    if (!entry || held.count(entry->GetOIDText())) continue;
    entries->Remove(entry);
    FreeObject(entry);
  }
  for (const auto& [oid, item] : held) TakeEntry(entries, item);
  network->LoadLanguageTypes();
}

// The network the model holds under the OID in the workspace; none once it went.
TZarnNetwork* NetworkByOID(TKeshWorkSpace* space, const std::string& oid) {
  return space ? dynamic_cast<TZarnNetwork*>(space->FindObjectByOID(oid)) : nullptr;
}

void HoldLanguagesReadBack(TZarnNetwork* network);

// The entries read afresh in the model step; a read the lost link or a silence cuts is held
// again, to run once the gateway answers.
void ReadLanguagesInModelStep(TKeshWorkSpace* space, const std::string& oid) {
  TZarnNetwork* found = NetworkByOID(space, oid);
  TQaldoCommunicator* on = found ? found->GetCommunicator() : nullptr;
  if (!on) return;
  try {
    ReadLanguageEntries(on, found);
  } catch (const std::exception& e) {
    if (!IsConnectionLoss(e) && !LeftUnanswered(e)) throw;
    HoldLanguagesReadBack(found);
  }
}

// The read-back held for a lost link or a silence. When it runs, the gateway answers again, but
// the reconnect that runs it may still ask the installer about the half entry the save left
// (whose Yes deletes it), and it may run at the first command of his next save of the
// languages, whose entries that save still uses. So the entries are rebuilt in a model step,
// which waits until no work and no question uses the model, and read afresh when it runs: the
// model takes what the gateway holds once every question of the reconnect was answered and
// every save in its way has ended.
void HoldLanguagesReadBack(TZarnNetwork* network) {
  TQaldoCommunicator* communicator = network->GetCommunicator();
  const std::string oid = network->GetOIDText();
  auto* space = network->TCustomKeshObject::GetWorkSpace();
  HoldReadBack(
      communicator, HeldObjectOf(network),
      "the languages of the network \"" + network->GetTagName() + "\"",
      [oid, space](TQaldoCommunicator*) {
        // It frees language entries alone, which no dialog edits (Edit Languages chooses the
        // languages, and its save makes the entries): nothing keeps it waiting on an open window.
        THeldModelStep step;
        step.Run = [oid, space] { ReadLanguagesInModelStep(space, oid); };
        step.OutlivesItsRoad = true;
        RunHeldRepairModelStep(std::move(step));
      });
}

// After a save of the languages that failed, the model takes what the gateway holds: read now
// where the gateway answered, else once it answers again (a read now would meet the lost link,
// or wait out the silence a second time). Meanwhile the languages are those of the entries the
// model holds.
void ReadLanguagesBack(TZarnNetwork* network, const std::exception& failure) {
  network->LoadLanguageTypes();
  TQaldoCommunicator* communicator = network->GetCommunicator();
  if (!communicator || network->HasPlaceholderOid()) return;
  const auto* after = dynamic_cast<const ERoadSavedThenFailed*>(&failure);
  if (IsConnectionLoss(failure) || LeftUnanswered(failure) || (after && after->Lost)) {
    HoldLanguagesReadBack(network);
    return;
  }
  try {
    ReadLanguageEntries(communicator, network);
  } catch (const std::exception& e) {
    // The save's own failure is the one to tell.
    if (IsConnectionLoss(e)) HoldLanguagesReadBack(network);
  }
}

}  // namespace

void TZarnNetwork::LoadLanguageTypes() {
  LanguageEntriesOwed = false;
  TLanguageTypeFactory* table = LanguageTypeFactory();
  std::vector<TLanguageType*> held;
  TLanguageType* preferred = nullptr;
  for (int i = 0; i < Languages->GetCount(); ++i) {
    TNetworkLanguageType* entry = Languages->ItemAt(i);
    if (!entry || !table) continue;
    if (entry->GetID() == 0) {
      preferred = table->FindByIdentifier(DefaultEntryIdentifier(entry));
    } else if (TLanguageType* language = table->FindByIdentifier(entry->GetID());
               language && std::find(held.begin(), held.end(), language) == held.end()) {
      held.push_back(language);
    }
  }
  // A language shown already keeps its place (the tree's order is the installer's).
  for (int i = LanguageTypes->GetCount() - 1; i >= 0; --i)
    if (std::find(held.begin(), held.end(), LanguageTypes->GetItem(i)) == held.end())
      LanguageTypes->Delete(i);
  for (TLanguageType* language : held)
    if (LanguageTypes->IndexOf(language) < 0) LanguageTypes->Add(language);
  TLanguageTypeReferenceCollection::AddPreferredLanguages(LanguageTypes);
  if (!preferred && table) preferred = table->GetFallbackLanguage();
  if (GetDefaultLanguageType() != preferred) SetDefaultLanguageType(preferred);
}

TNetworkLanguageType* TZarnNetwork::TakeInLanguageEntry(const std::string& xml) {
  pugi::xml_document document;
  if (!document.load_string(xml.c_str())) return nullptr;
  TLanguageChoice taking(this);
  return TakeEntry(Languages, document.document_element());
}

void TZarnNetwork::LanguageEntriesChanged() {
  // A network read from XML, or going, is derived by whoever reads it when it is whole.
  if (GetState() == fosDestroying || IsReadingObjectXML()) return;
  if (LanguageChoices > 0) {
    LanguageEntriesOwed = true;
    return;
  }
  LoadLanguageTypes();
}

TZarnNetwork::TLanguageChoice::TLanguageChoice(TZarnNetwork* network)
    : Network(network), Unwinding(std::uncaught_exceptions()) {
  ++Network->LanguageChoices;
}

TZarnNetwork::TLanguageChoice::~TLanguageChoice() {
  // A choice a failure ends (a unit that did not take the default, a lost link, a command the
  // gateway refused before any entry changed) leaves nothing of itself in the model: what the
  // entries hold is what the gateway was told, and the next save writes no choice it never took.
  if (std::uncaught_exceptions() > Unwinding) Network->LanguageEntriesOwed = true;
  if (--Network->LanguageChoices > 0 || !Network->LanguageEntriesOwed) return;
  try {
    Network->LoadLanguageTypes();
  } catch (...) {
    // It reads the model and the language table alone; a fault there is no gateway's answer,
    // and a destructor passes nothing on. The next change of an entry derives them again.
    Network->LanguageEntriesOwed = true;
  }
}

void TZarnNetwork::SaveLanguageTypes() {
  // The entries the save writes follow the installer's choice: derived again at its end.
  TLanguageChoice choice(this);
  try {
    SaveLanguageEntries();
  } catch (const std::exception& failure) {
    // The languages and the default are those of the entries the gateway holds, another
    // program's among them, and a language it never got whole has no entry, so that the next
    // save writes it.
    ReadLanguagesBack(this, failure);
    throw;
  }
}

void TZarnNetwork::SaveLanguageEntries() {
  // The last default entry stays; earlier ones and entries of languages no longer in use go.
  TNetworkLanguageType* defaultEntry = nullptr;
  for (int i = Languages->GetCount() - 1; i >= 0; --i) {
    TNetworkLanguageType* entry = Languages->ItemAt(i);
    if (!entry) continue;
    if (entry->GetID() == 0) {
      if (!defaultEntry)
        defaultEntry = entry;
      else
        DeleteEntry(Languages, entry);
    } else if (!LanguageTypes->FindByIdentifier(entry->GetID())) {
      DeleteEntry(Languages, entry);
    }
  }
  for (int i = 0; i < LanguageTypes->GetCount(); ++i) {
    TLanguageType* language = LanguageTypes->GetItem(i);
    if (!language || Languages->FindByID(language->GetIdentifier())) continue;
    TNetworkLanguageType* entry = Languages->AddLanguage();
    entry->SetID(language->GetIdentifier());
    entry->SetTagValue(language->GetDescription());
    SaveNewOrTakeOut(entry, {"CreateNetworkLanguageType"});
  }
  TLanguageType* language = GetDefaultLanguageType();
  const std::string defaultText = language ? std::to_string(language->GetIdentifier()) : "1";
  if (!defaultEntry) {
    defaultEntry = Languages->AddLanguage();
    defaultEntry->SetID(0);
  } else if (defaultEntry->GetTagValue() == defaultText) {
    return;
  }
  // A default entry the server holds already is written again when the default changed, or
  // the new default would be lost; one it did not take holds what the gateway holds again.
  TQaldoObjectChange change(defaultEntry);
  const auto put = [&] { defaultEntry->SetTagValue(defaultText); };
  if (defaultEntry->HasPlaceholderOid()) {
    put();
    SaveNewOrTakeOut(defaultEntry, {});
  } else {
    change.Save({}, put);
  }
}
