// The labels of a group or level as the label editors hold them: one group language per
// labelling language of the network, each with up to four flavours (text, icon or dynamic
// data). They are aligned with the network's languages, filled from the group's label tags
// and written back into those tags.
#pragma once

#include <cstdint>
#include <string>

#include "keshxml/Kel_TObjectAttribute.h"
#include "qaldo/TLanguageTag.h"
#include "qaldo/TQaldoAttribute.h"

class TGroupLanguage;
class TGroupLanguageCollection;
class TGroupLanguageFlavourCollection;

class TGroupLanguageFlavour : public TQaldoObject {
  KEL_CLASS(TGroupLanguageFlavour, TQaldoObject)
 public:
  using inherited::inherited;
  TDatabaseNumberAttribute* Flavour = nullptr;  // 1..4
  TObjectAttribute* LbxTag = nullptr;           // holds the flavour's TLanguageTag
  TStringAttribute* LbxDynamicData = nullptr;
  // The width in pixels with which the label is sent.
  int32_t LabelPixelWidth = 64;
  TGroupLanguageFlavourCollection* Collection = nullptr;  // not owned

  int32_t GetFlavour() { return Flavour->GetValue(); }
  void SetFlavour(int32_t n) { Flavour->SetValue(n); }
  TLanguageTag* GetLanguageTag();
  std::string GetDynamicDataText() { return LbxDynamicData->GetAsString(); }
  void SetDynamicDataText(const std::string& text) { LbxDynamicData->SetAsString(text); }
  TGroupLanguage* GetGroupLanguage();
  // The text label's width in the font "First"; 0 for other labels or without that font.
  int GetLabelWidth();
  // "<group language>, Variant <n>"
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
};

class TGroupLanguageFlavourCollection : public TKeshObjectCollection {
  KEL_CLASS(TGroupLanguageFlavourCollection, TKeshObjectCollection)
 public:
  explicit TGroupLanguageFlavourCollection(TCollectionManager* manager = nullptr,
                                           TSharedText name = "GroupLanguageFlavours");
  // A flavour in the owner's workspace that knows this collection, appended.
  virtual TGroupLanguageFlavour* AddFlavour();
  TKeshObject* AddNew() override { return AddFlavour(); }
  TGroupLanguageFlavour* GetItem(int index) override;
  TGroupLanguageFlavour* FindByFlavour(int32_t n);

 protected:
  void Construct() override;
};

class TGroupLanguage : public TQaldoObject {
  KEL_CLASS(TGroupLanguage, TQaldoObject)
 public:
  using inherited::inherited;
  TObjectReferenceAttribute* LanguageType = nullptr;
  TGroupLanguageFlavourCollection* Flavours = nullptr;
  TGroupLanguageCollection* Collection = nullptr;  // not owned

  TLanguageType* GetLanguageType();
  void SetLanguageType(TLanguageType* type) { LanguageType->SetObject(type); }
  // The group or level whose collection holds this language; none outside one.
  TQaldoObject* GetOwnerGroupOrLevel();
  // A language other than none (0) and Chinese (202).
  bool HasNonChineseLanguage();
  // Such a language gets a text label by default.
  bool UsesTextDefaultLabel() { return HasNonChineseLanguage(); }
  bool IsChinese();
  // "<group or level>, <language>"
  std::string DoGetDisplayText() override;

 protected:
  void Initialise() override;
};

class TGroupLanguageCollection : public TKeshObjectCollection {
  KEL_CLASS(TGroupLanguageCollection, TKeshObjectCollection)
 public:
  explicit TGroupLanguageCollection(TCollectionManager* manager = nullptr,
                                    TSharedText name = "GroupLanguages");
  virtual TGroupLanguage* AddLanguage();
  TKeshObject* AddNew() override { return AddLanguage(); }
  TGroupLanguage* GetItem(int index) override;
  // The first group language referring to exactly that type object.
  TGroupLanguage* FindByLanguageType(TLanguageType* type);

  // One group language per language of the list, in list order, each new one with
  // flavour 1; with removeMissing those of other languages go.
  void SyncLanguages(TLanguageTypeReferenceCollection* languages, bool removeMissing);
  // Aligns with the languages and fills flavours 1 to 4 from the tags; flavour 1 falls back
  // to a tag of flavour 0 and to a default label.
  void LoadFromGroupTags(TLanguageTypeReferenceCollection* languages, TGroupTagLbxCollection* tags,
                         bool keepExtraFlavours);
  // Writes the flavours of one language into the tags: changed tags are saved, tags of
  // emptied flavours deleted, new ones added.
  void StoreToGroupTags(TLanguageType* languageType, TGroupLanguage* groupLanguage,
                        TGroupTagLbxCollection* tags);

 protected:
  // Whatever name the owner gives, the element is "GroupLanguages".
  void Construct() override;
};

// A language identifier of the labelling units.
inline constexpr int32_t NoLanguageIdentifier = 0;
inline constexpr int32_t ChineseLanguageIdentifier = 202;
// Label texts hold at most this many characters.
inline constexpr int LabelTextLength = 14;
