/*
 * Holds a group's or level's labels as group languages with numbered flavours and moves them to
 * and from the stored label tags. LoadFromGroupTags first calls SyncLanguages to line the group
 * languages up with a language list and then copies tags into flavours; StoreToGroupTags goes the
 * other way for one language at a time. AddLanguage and AddFlavour set the Collection back
 * pointers, through which display texts and default labels reach the owning group or level. Group
 * languages are matched by type object, tags by language identifier and flavour number.
 */
#include "qaldo/TGroupLanguage.h"

#include "kel_common/Kel_Strings.h"
#include "qaldo/TQaldoObject.h"

namespace {

// Must equal the FontName given in InitialiseLbxLabels, because FindByName compares exactly; with
// a different name GetLabelWidth would return 0.
const char* const FontFirst = "First";

// A missing type counts as identifier 0, the same number the "<None>" language has, so callers can
// search tags without testing for null.
int32_t IdentifierOf(TLanguageType* type) {
  return type ? type->GetIdentifier() : NoLanguageIdentifier;
}

TGroupTagLbx* FindTag(TGroupTagLbxCollection* tags, int32_t languageID, int32_t flavour) {
  return tags->FindByLanguageAndFlavour(languageID, flavour);
}

// Delete frees an owned item; the item is looked up first.
void DeleteItem(TKeshObjectCollection* collection, TKeshObject* item) {
  // An item that is not in this collection gives a negative index and is left alone.
  int index = collection->IndexOf(item);
  if (index >= 0) collection->Delete(index);
}

}  // namespace

// --- TGroupLanguageFlavour

void TGroupLanguageFlavour::Initialise() {
  inherited::Initialise();
  Flavour = New<TDatabaseNumberAttribute>(Attributes(), "Flavour", LabelFlavourRule);
  LbxTag = New<TObjectAttribute>(Attributes(), "LbxTag");
  // The label object is made together with the flavour, so a flavour fresh from AddFlavour already
  // has one. LoadFromGroupTags writes through GetLanguageTag without a null test and relies on
  // this.
  LbxTag->SetObject(New<TLanguageTag>(TCustomKeshObject::GetWorkSpace()));
  LbxDynamicData = New<TStringAttribute>(Attributes(), "LbxDynamicData");
}

TLanguageTag* TGroupLanguageFlavour::GetLanguageTag() {
  return dynamic_cast<TLanguageTag*>(LbxTag->GetObject());
}

TGroupLanguage* TGroupLanguageFlavour::GetGroupLanguage() {
  return Collection ? dynamic_cast<TGroupLanguage*>(Collection->GetKeshObject()) : nullptr;
}

// An empty text label still has the font's base width of 2, so 0 means that no width applies, not
// that the text is empty.
int TGroupLanguageFlavour::GetLabelWidth() {
  TLanguageTag* tag = GetLanguageTag();
  if (!tag || tag->GetTagType() != ttText) return 0;
  TLbxFont* font = LbxFontFactory() ? LbxFontFactory()->FindByName(FontFirst) : nullptr;
  return font ? font->TextWidth(tag->GetTagValue()) : 0;
}

std::string TGroupLanguageFlavour::DoGetDisplayText() {
  TGroupLanguage* language = GetGroupLanguage();
  return (language ? language->GetDisplayText() : std::string()) + ", Variant " +
         std::to_string(GetFlavour());
}

// --- TGroupLanguageFlavourCollection

TGroupLanguageFlavourCollection::TGroupLanguageFlavourCollection(TCollectionManager* manager,
                                                                 TSharedText name)
    : TKeshObjectCollection(manager, name) {}

void TGroupLanguageFlavourCollection::Construct() {
  inherited::Construct();
  TagText = "GroupLanguageFlavours";
}

// The new flavour has no number chosen here; the caller sets it with SetFlavour, and until then
// FindByFlavour cannot be counted on to find it.
TGroupLanguageFlavour* TGroupLanguageFlavourCollection::AddFlavour() {
  auto* flavour = AddNewInOwnerWorkSpace<TGroupLanguageFlavour>(this);
  flavour->Collection = this;
  return flavour;
}

TGroupLanguageFlavour* TGroupLanguageFlavourCollection::GetItem(int index) {
  return dynamic_cast<TGroupLanguageFlavour*>(inherited::GetItem(index));
}

TGroupLanguageFlavour* TGroupLanguageFlavourCollection::FindByFlavour(int32_t n) {
  for (int i = 0; i < GetCount(); ++i)
    if (TGroupLanguageFlavour* flavour = GetItem(i); flavour && flavour->GetFlavour() == n)
      return flavour;
  return nullptr;
}

// --- TGroupLanguage

void TGroupLanguage::Initialise() {
  inherited::Initialise();
  SetName("GroupLanguage");
  LanguageType = New<TObjectReferenceAttribute>(Attributes(), "LanguageType");
  Flavours = New<TGroupLanguageFlavourCollection>(Collections(), "GroupLanguageFlavours");
}

TLanguageType* TGroupLanguage::GetLanguageType() {
  return dynamic_cast<TLanguageType*>(LanguageType->GetObject());
}

TQaldoObject* TGroupLanguage::GetOwnerGroupOrLevel() {
  return Collection ? dynamic_cast<TQaldoObject*>(Collection->GetKeshObject()) : nullptr;
}

// A missing type and identifier 0 both give false, as they do in IsChinese. Such a language
// therefore gets neither of the two default labels in LoadFromGroupTags.
bool TGroupLanguage::HasNonChineseLanguage() {
  TLanguageType* type = GetLanguageType();
  return type && type->GetIdentifier() != NoLanguageIdentifier &&
         type->GetIdentifier() != ChineseLanguageIdentifier;
}

bool TGroupLanguage::IsChinese() {
  TLanguageType* type = GetLanguageType();
  return type && type->GetIdentifier() == ChineseLanguageIdentifier;
}

std::string TGroupLanguage::DoGetDisplayText() {
  TQaldoObject* owner = GetOwnerGroupOrLevel();
  TLanguageType* type = GetLanguageType();
  return (owner ? owner->GetDisplayText() : std::string()) + ", " +
         (type ? type->GetDisplayText() : std::string());
}

// --- TGroupLanguageCollection

TGroupLanguageCollection::TGroupLanguageCollection(TCollectionManager* manager, TSharedText name)
    : TKeshObjectCollection(manager, name) {}

void TGroupLanguageCollection::Construct() {
  inherited::Construct();
  // Set after the inherited Construct so that this name replaces the one passed to the
  // constructor.
  SetName("GroupLanguages");
  TagText = "GroupLanguages";
}

// Returns a group language without type or flavours; SyncLanguages adds both. GetOwnerGroupOrLevel
// works only once the back pointer is set.
TGroupLanguage* TGroupLanguageCollection::AddLanguage() {
  auto* language = AddNewInOwnerWorkSpace<TGroupLanguage>(this);
  language->Collection = this;
  return language;
}

TGroupLanguage* TGroupLanguageCollection::GetItem(int index) {
  return dynamic_cast<TGroupLanguage*>(inherited::GetItem(index));
}

// Compares pointers, not identifiers: two type objects that both carry identifier 80 are different
// languages here.
TGroupLanguage* TGroupLanguageCollection::FindByLanguageType(TLanguageType* type) {
  for (int i = 0; i < GetCount(); ++i)
    if (TGroupLanguage* language = GetItem(i); language && language->GetLanguageType() == type)
      return language;
  return nullptr;
}

void TGroupLanguageCollection::SyncLanguages(TLanguageTypeReferenceCollection* languages,
                                             bool removeMissing) {
  if (removeMissing)
    for (int i = GetCount() - 1; i >= 0; --i) {
      TLanguageType* type = GetItem(i)->GetLanguageType();
      if (!type || languages->IndexOf(type) < 0) Delete(i);
    }
  for (int i = 0; i < languages->GetCount(); ++i) {
    TLanguageType* type = languages->GetItem(i);
    // Existing group languages keep their flavours and labels. A type listed twice is added once,
    // since the second pass finds the entry made by the first.
    if (FindByLanguageType(type)) continue;
    TGroupLanguage* language = AddLanguage();
    language->SetLanguageType(type);
    language->Flavours->AddFlavour()->SetFlavour(1);
  }
}

void TGroupLanguageCollection::LoadFromGroupTags(TLanguageTypeReferenceCollection* languages,
                                                 TGroupTagLbxCollection* tags,
                                                 bool keepExtraFlavours) {
  // Removing the languages that are not in the list comes first, so the loop below fills only
  // group languages that belong to it.
  SyncLanguages(languages, true);
  for (int i = 0; i < GetCount(); ++i) {
    TGroupLanguage* language = GetItem(i);
    const int32_t id = IdentifierOf(language->GetLanguageType());
    // Flavour 1 exists after this loop whatever the tags hold, while 2 to 4 are created only for a
    // tag. With tags for flavours 0 and 3 and keepExtraFlavours false, flavour 1 takes tag 0,
    // flavour 3 takes tag 3, and flavours 2 and 4 are deleted if present.
    for (int32_t n = 1; n <= 4; ++n) {
      TGroupLanguageFlavour* flavour = language->Flavours->FindByFlavour(n);
      TGroupTagLbx* tag = FindTag(tags, id, n);
      // The tag with the exact number wins; flavour 0 is tried only when there is no tag for
      // flavour 1.
      if (!tag && n == 1) tag = FindTag(tags, id, 0);
      if (tag || n == 1) {
        if (!flavour) {
          flavour = language->Flavours->AddFlavour();
          flavour->SetFlavour(n);
        }
      }
      // The block above has made sure that flavour is not null whenever there is a tag or n is 1,
      // so both label branches may use it.
      if (tag) {
        TLanguageTag* label = flavour->GetLanguageTag();
        label->SetTagTypeText(tag->GetTagType());
        label->SetTagValue(LeftStr(tag->GetTagValue(), LabelTextLength));
      } else if (n == 1) {
        TLanguageTag* label = flavour->GetLanguageTag();
        // Without a tag, flavour 1 is reset to the owner's display text, cut to 14 characters,
        // even if its label held something else. Chinese changes only the label type and keeps the
        // value.
        if (language->UsesTextDefaultLabel()) {
          TQaldoObject* owner = language->GetOwnerGroupOrLevel();
          label->SetTagType(ttText);
          label->SetTagValue(
              LeftStr(owner ? owner->GetDisplayText() : std::string(), LabelTextLength));
        } else if (language->IsChinese()) {
          label->SetTagType(ttPredefined);
        }
      } else if (!keepExtraFlavours && flavour) {
        DeleteItem(language->Flavours, flavour);
      }
    }
  }
}

void TGroupLanguageCollection::StoreToGroupTags(TLanguageType* languageType,
                                                TGroupLanguage* groupLanguage,
                                                TGroupTagLbxCollection* tags) {
  // A group language passed in takes precedence over the lookup by type. When neither gives one,
  // the tags stay as they are.
  if (!groupLanguage) groupLanguage = FindByLanguageType(languageType);
  if (!groupLanguage) return;
  const int32_t id = IdentifierOf(languageType);
  for (int32_t n = 1; n <= 4; ++n) {
    TGroupLanguageFlavour* flavour = groupLanguage->Flavours->FindByFlavour(n);
    TLanguageTag* label = flavour ? flavour->GetLanguageTag() : nullptr;
    // Only the value decides whether there is something to store. A label that has just a type,
    // such as the Chinese default with an empty value, creates no tag and leads to the deletion of
    // an existing one.
    const bool hasValue = label && !label->GetTagValue().empty();
    TGroupTagLbx* tag = FindTag(tags, id, n);
    // Mirrors the fallback in LoadFromGroupTags, so a label read from a flavour 0 tag goes back
    // into that tag instead of gaining a second one.
    if (!tag && n == 1) tag = FindTag(tags, IdentifierOf(groupLanguage->GetLanguageType()), 0);
    if (!tag && hasValue) {
      tag = tags->AddTag();
      tag->SetLanguageID(id);
      tag->SetFlavourID(n);
    }
    // No tag and no value: nothing is stored for this flavour and nothing has to be deleted.
    if (!tag) continue;
    if (hasValue) {
      const std::string value = LeftStr(label->GetTagValue(), LabelTextLength);
      if (tag->GetTagType() == label->GetTagTypeText() &&
          tag->GetTagValue() == label->GetTagValue())
        continue;
      // The tag stands for what the gateway holds: a tag the gateway never took whole leaves
      // the model, and one it held already takes back what the gateway holds of each value a
      // save that did not stand touched, so that the next store finds the label still to be
      // written instead of taking it as done.
      if (tag->HasPlaceholderOid()) {
        tag->SetTagType(label->GetTagTypeText());
        tag->SetTagValue(value);
        SaveNewOrTakeOutThrough(tag, [tag] { tag->Save(); });
      } else {
        TQaldoObjectChange change(tag);
        change.Save({}, [&] {
          tag->SetTagType(label->GetTagTypeText());
          tag->SetTagValue(value);
        });
      }
    } else {
      DeleteThenTakeOut(tag, [tags, tag] {
        // The tag leaves the collection before it is freed, so the collection does not keep a
        // pointer to a freed object.
        tags->Remove(tag);
        FreeObject(tag);
      });
    }
  }
}
