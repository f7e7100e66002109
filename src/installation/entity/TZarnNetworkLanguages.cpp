// The labelling languages of a network: the languages in use and the default are kept on the
// server as language entries of the network, and read back into references to the
// process-wide language table.
#include "installation/entity/TZarnNetwork.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <pugixml.hpp>

#include "installation/entity/TSaveRoad.h"
#include "installation/entity/TZarnNetworkQaldoAgent.h"
#include "installation/entity/ZarnAgentSupport.h"
#include "installation/entity/ZarnReadBack.h"
#include "kel_common/Kel_Class.h"
#include "kel_common/Kel_Strings.h"
#include "keshxml/Kel_ObjectXML.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "keshxml/Kel_TOIDAttribute.h"
#include "qaldo/QaldoAwaitedAnswers.h"
#include "qaldo/QaldoHeldRepairs.h"
#include "qaldo/TLanguageTag.h"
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

// The gateway's item read into the entry the model holds under its OID, else into one that
// joins, as the project's and the network's reads read it; kept where it stands for a language
// as those reads keep it (TakeBusObject), else taken out again. None for an item without OID.
TNetworkLanguageType* TakeEntry(TNetworkLanguageTypeCollection* entries, pugi::xml_node item,
                                zarn_agent::TRefusals& refusals) {
  const std::string oid = Trim(item.child_value("OID"));
  if (oid.empty()) return nullptr;
  TNetworkLanguageType* entry = nullptr;
  for (int i = 0; i < entries->GetCount() && !entry; ++i)
    if (entries->ItemAt(i) && entries->ItemAt(i)->GetOIDText() == oid) entry = entries->ItemAt(i);
  if (!entry) entry = entries->AddLanguage();
  LoadXMLNode(entry, item);
  if (TakeBusObject(entry, refusals)) return entry;
  entries->Remove(entry);
  FreeObject(entry);
  return nullptr;
}

// The network's entries become those the gateway holds in its Languages folder (none where it
// holds no folder), each under its OID: another program's entries come in, what the gateway
// let go or never took whole goes, and a half entry awaiting the installer's answer stays out
// until he answers. A read the gateway refuses or leaves unanswered changes nothing, and passes
// on. The languages and the default are the caller's to derive.
void TakeEntriesOfTheFolder(TQaldoCommunicator* communicator, TZarnNetwork* network) {
  TOwned<TqdcDBGetXML> read(New<TqdcDBGetXML>(communicator));
  read->Path = network->GetObjectPath() + "/Languages";
  std::map<std::string, pugi::xml_node> held;
  pugi::xml_document document;
  if (ReadFindsHeld(*read)) {
    if (!document.load_string(WithoutWhatAwaitsAnswer(communicator, read->Xml).c_str()))
      throw EQaldoNothingTold("The gateway did not say which languages it holds");
    for (pugi::xml_node item : document.document_element().children("Language"))
      if (const std::string oid = Trim(item.child_value("OID")); !oid.empty()) held[oid] = item;
  }
  TNetworkLanguageTypeCollection* entries = network->Languages;
  for (int i = entries->GetCount() - 1; i >= 0; --i) {
    TNetworkLanguageType* entry = entries->ItemAt(i);
    if (!entry || held.count(entry->GetOIDText())) continue;
    entries->Remove(entry);
    FreeObject(entry);
  }
  // A number no language can have was told when the project was read: the read-back leaves
  // its entry out, as that read did.
  zarn_agent::TRefusals refusals;
  for (const auto& [oid, item] : held) TakeEntry(entries, item, refusals);
  network->LanguageEntriesUnread = false;
}

// The entries read as the gateway holds them, and the languages and default derived from them.
void ReadLanguageEntries(TQaldoCommunicator* communicator, TZarnNetwork* network) {
  // One derivation, once every entry holds what the gateway holds (below, at once: the choice
  // a failed save leaves is no longer what the network holds).
  TZarnNetwork::TLanguageChoice rebuilding(network);
  TakeEntriesOfTheFolder(communicator, network);
  network->LoadLanguageTypes();
}

// The languages the entries name, in entry order, and the default they give (the table's
// fallback where none names one).
struct TLanguagesOfEntries {
  std::vector<TLanguageType*> Languages;
  TLanguageType* Default = nullptr;
};

TLanguagesOfEntries LanguagesOfEntries(TNetworkLanguageTypeCollection* entries) {
  TLanguagesOfEntries named;
  TLanguageTypeFactory* table = LanguageTypeFactory();
  if (!table) return named;
  for (int i = 0; i < entries->GetCount(); ++i) {
    TNetworkLanguageType* entry = entries->ItemAt(i);
    if (!entry) continue;
    if (entry->GetID() == 0) {
      named.Default = table->FindByIdentifier(DefaultEntryIdentifier(entry));
    } else if (TLanguageType* language = table->FindByIdentifier(entry->GetID());
               language && std::find(named.Languages.begin(), named.Languages.end(), language) ==
                               named.Languages.end()) {
      named.Languages.push_back(language);
    }
  }
  if (!named.Default) named.Default = table->GetFallbackLanguage();
  return named;
}

// A save made while the entries wait for their read-back would build on entries the gateway may
// no longer hold: it would write a second default entry beside another program's, or take out
// a language it never showed. So the folder is read first, and the installer's choice laid on
// what it holds: the language of an entry this model never held (another program's) joins the
// languages he chose, since he never saw it to leave it out, and the default the gateway holds
// stands unless he chose one (defaultChosen) or left the one shown for another.
void ReadEntriesUnderTheChoice(TZarnNetwork* network, bool defaultChosen) {
  TQaldoCommunicator* communicator = network->GetCommunicator();
  if (!communicator || network->HasPlaceholderOid()) return;
  TNetworkLanguageTypeCollection* entries = network->Languages;
  const TLanguageType* shownDefault = LanguagesOfEntries(entries).Default;
  std::set<std::string> known;
  for (int i = 0; i < entries->GetCount(); ++i)
    if (TNetworkLanguageType* entry = entries->ItemAt(i); entry && !entry->HasPlaceholderOid())
      known.insert(entry->GetOIDText());
  TakeEntriesOfTheFolder(communicator, network);
  TLanguageTypeReferenceCollection* chosen = network->LanguageTypes;
  TLanguageTypeFactory* table = LanguageTypeFactory();
  for (int i = 0; table && i < entries->GetCount(); ++i) {
    TNetworkLanguageType* entry = entries->ItemAt(i);
    if (!entry || entry->GetID() == 0 || known.count(entry->GetOIDText())) continue;
    TLanguageType* language = table->FindByIdentifier(entry->GetID());
    if (language && chosen->IndexOf(language) < 0 && chosen->GetCount() < MaxNetworkLanguages)
      chosen->Add(language);
  }
  if (!defaultChosen && network->GetDefaultLanguageType() == shownDefault)
    network->SetDefaultLanguageType(LanguagesOfEntries(entries).Default);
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
  network->LanguageEntriesUnread = true;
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
  const TLanguagesOfEntries named = LanguagesOfEntries(Languages);
  // A language shown already keeps its place (the tree's order is the installer's).
  for (int i = LanguageTypes->GetCount() - 1; i >= 0; --i)
    if (std::find(named.Languages.begin(), named.Languages.end(), LanguageTypes->GetItem(i)) ==
        named.Languages.end())
      LanguageTypes->Delete(i);
  for (TLanguageType* language : named.Languages)
    if (LanguageTypes->IndexOf(language) < 0) LanguageTypes->Add(language);
  TLanguageTypeReferenceCollection::AddPreferredLanguages(LanguageTypes);
  if (GetDefaultLanguageType() != named.Default) SetDefaultLanguageType(named.Default);
}

TNetworkLanguageType* TZarnNetwork::TakeInLanguageEntry(const std::string& xml,
                                                        zarn_agent::TRefusals& refusals) {
  pugi::xml_document document;
  if (!document.load_string(xml.c_str())) return nullptr;
  TLanguageChoice taking(this);
  // Read as object XML, the entry tells no change of its own: derived at the choice's end.
  LanguageEntriesOwed = true;
  return TakeEntry(Languages, document.document_element(), refusals);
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

void TZarnNetwork::SaveLanguageTypes(bool defaultChosen) {
  // The entries the save writes follow the installer's choice: derived again at its end.
  TLanguageChoice choice(this);
  try {
    if (LanguageEntriesUnread) ReadEntriesUnderTheChoice(this, defaultChosen);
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
