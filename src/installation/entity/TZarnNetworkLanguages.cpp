// The labelling languages of a network: the languages in use and the default are kept on the
// server as language entries of the network, and read back into references to the
// process-wide language table.
#include "installation/entity/TZarnNetwork.h"
#include "qaldo/TQaldoCommand.h"
#include "qaldo/TQaldoObject.h"

namespace {

// The identifier of the default entry; 0 when its text is not a decimal number.
int32_t DefaultEntryIdentifier(TNetworkLanguageType* entry) {
  int32_t identifier = 0;
  return TryReadInt32(entry->GetTagValue(), identifier) ? identifier : 0;
}

void DeleteEntry(TNetworkLanguageTypeCollection* entries, TNetworkLanguageType* entry) {
  entry->Delete();
  entries->Remove(entry);
  FreeObject(entry);
}

}  // namespace

void TZarnNetwork::LoadLanguageTypes() {
  TLanguageTypeFactory* table = LanguageTypeFactory();
  LanguageTypes->Clear();
  SetDefaultLanguageType(nullptr);
  for (int i = 0; i < Languages->GetCount(); ++i) {
    TNetworkLanguageType* entry = Languages->ItemAt(i);
    if (!entry || !table) continue;
    if (entry->GetID() == 0) {
      SetDefaultLanguageType(table->FindByIdentifier(DefaultEntryIdentifier(entry)));
    } else if (TLanguageType* language = table->FindByIdentifier(entry->GetID());
               language && LanguageTypes->IndexOf(language) < 0) {
      LanguageTypes->Add(language);
    }
  }
  TLanguageTypeReferenceCollection::AddPreferredLanguages(LanguageTypes);
  if (!GetDefaultLanguageType() && table) SetDefaultLanguageType(table->GetFallbackLanguage());
}

void TZarnNetwork::SaveLanguageTypes() {
  try {
    SaveLanguageEntries();
  } catch (...) {
    // What the gateway did not take leaves the model: the languages and the default are those
    // its entries hold, and a language it never got has no entry, so that the next save writes
    // it.
    LoadLanguageTypes();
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
