// Label objects of the labelling units that the group languages are built from and stored
// back into: labelling languages, the label of one flavour (text, icon or dynamic data), the
// label tags a group or level keeps in the project database, and the label font whose
// character widths tell how wide a text label is.
#pragma once

#include <cstdint>
#include <string>

#include "keshxml/Kel_TEnumeratedTypeAttribute.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TStringAttribute.h"
#include "qaldo/TQaldoAttribute.h"
#include "qaldo/TQaldoObject.h"

// A labelling language: the identifier sent to the network and its description.
class TLanguageType : public TZarnNonPersistantObject {
  KEL_CLASS(TLanguageType, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TIntegerAttribute* Identifier = nullptr;
  TStringAttribute* Description = nullptr;

  int32_t GetIdentifier() { return Identifier->GetValue(); }
  void SetIdentifier(int32_t value) { Identifier->SetValue(value); }
  std::string GetDescription() { return Description->GetAsString(); }
  void SetDescription(const std::string& text) { Description->SetAsString(text); }
  std::string DoGetDisplayText() override { return GetDescription(); }

 protected:
  void Initialise() override;
};

// References to labelling languages (a network's languages).
class TLanguageTypeReferenceCollection : public TKeshObjectReferenceCollection {
  KEL_CLASS(TLanguageTypeReferenceCollection, TKeshObjectReferenceCollection)
 public:
  explicit TLanguageTypeReferenceCollection(TCollectionManager* manager = nullptr,
                                            TSharedText name = "LanguageTypes");
  TLanguageType* GetItem(int index) override;
  TLanguageType* FindByIdentifier(int32_t identifier);
  // A language in the studio's current workspace, appended.
  virtual TLanguageType* AddNew();
  // Nothing when a language has the identifier already.
  void AddLanguage(int32_t identifier, const std::string& description);
  // English (1).
  TLanguageType* GetFallbackLanguage() { return FindByIdentifier(1); }
  // Appends to target, from the process-wide table, the languages that the preferences
  // "Default Language 1" to "Default Language 8" name, in that order, while target holds
  // fewer than eight; an unset first preference stands for English. Without a table or
  // without the preferences declared nothing is added.
  static void AddPreferredLanguages(TLanguageTypeReferenceCollection* target);
};

// The process-wide table of labelling languages; owns them.
class TLanguageTypeFactory : public TLanguageTypeReferenceCollection {
  KEL_CLASS(TLanguageTypeFactory, TLanguageTypeReferenceCollection)
 public:
  using inherited::inherited;

 protected:
  void Construct() override;
};

// The table (nullptr outside the module's life).
TLanguageTypeFactory* LanguageTypeFactory();
// Module start and end of the labelling language table: made and filled, freed.
void InitialiseLanguageTypes();
void FinaliseLanguageTypes();

// The preferences that name the user's labelling languages, in order.
inline constexpr int PreferredLanguageCount = 8;
std::string DefaultLanguagePreferenceName(int number);  // 1..8: "Default Language <n>"
// A network uses at most this many labelling languages.
inline constexpr int MaxNetworkLanguages = 8;

enum TLanguageTagType : uint8_t { ttText = 0, ttPredefined = 1, ttDynamic = 2 };
extern const TEnumTypeInfo TLanguageTagTypeInfo;

// The label of one flavour.
class TLanguageTag : public TZarnNonPersistantObject {
  KEL_CLASS(TLanguageTag, TZarnNonPersistantObject)
 public:
  using inherited::inherited;
  TEnumeratedTypeAttribute* TagType = nullptr;
  TStringAttribute* TagValue = nullptr;

  TLanguageTagType GetTagType() { return static_cast<TLanguageTagType>(TagType->GetValue()); }
  void SetTagType(TLanguageTagType type) { TagType->SetValue(type); }
  std::string GetTagValue() { return TagValue->GetAsString(); }
  void SetTagValue(const std::string& text) { TagValue->SetAsString(text); }
  // The server's form: "TEXT", "ICON" or "DYNAMIC".
  std::string GetTagTypeText();
  // "ICON" and "DYNAMIC" in any case; anything else is a text label.
  void SetTagTypeText(const std::string& text);

 protected:
  void Initialise() override;
};

class TGroupTagLbxCollection;

// What the database may give as a label's language and flavour.
extern const TDatabaseNumberRule LabelLanguageRule;
extern const TDatabaseNumberRule LabelFlavourRule;

// One label tag of a group or level in the project database.
class TGroupTagLbx : public TQaldoObject {
  KEL_CLASS(TGroupTagLbx, TQaldoObject)
 public:
  using inherited::inherited;
  TDatabaseNumberAttribute* LanguageID = nullptr;
  TDatabaseNumberAttribute* FlavourID = nullptr;  // 1..4, 1 when made
  TStringAttribute* TagType = nullptr;            // "TEXT", "ICON" or "DYNAMIC"
  TStringAttribute* TagValue = nullptr;
  TGroupTagLbxCollection* Collection = nullptr;  // not owned

  std::string GetTagType() { return TagType->GetAsString(); }
  std::string GetTagValue() { return TagValue->GetAsString(); }
  void SetLanguageID(int32_t id) { LanguageID->SetValue(id); }
  void SetFlavourID(int32_t id) { FlavourID->SetValue(id); }
  void SetTagType(const std::string& text) { TagType->SetAsString(text); }
  void SetTagValue(const std::string& text) { TagValue->SetAsString(text); }

 protected:
  void Initialise() override;
};

class TGroupTagLbxCollection : public TKeshObjectCollection {
  KEL_CLASS(TGroupTagLbxCollection, TKeshObjectCollection)
 public:
  explicit TGroupTagLbxCollection(TCollectionManager* manager = nullptr,
                                  TSharedText name = "TagsLbx");
  // A tag in the owner's workspace that knows this collection, appended.
  virtual TGroupTagLbx* AddTag();
  TKeshObject* AddNew() override { return AddTag(); }
  TGroupTagLbx* TagAt(int index);
  TGroupTagLbx* FindByLanguageAndFlavour(int32_t languageID, int32_t flavourID);

 protected:
  void Construct() override;
};

// A label font: the pixel width of each character.
class TLbxFont : public TKeshObject {
  KEL_CLASS(TLbxFont, TKeshObject)
 public:
  using inherited::inherited;
  std::string FontName;

  // By the character's code in the program's 8-bit code page; 0 here.
  virtual int CharWidth(uint8_t code) { return 0; }
  // 2 plus the widths of the characters, less the gap after the last one.
  int TextWidth(const std::string& text);
};

// The built-in font "First".
class TLbxFontFirst : public TLbxFont {
  KEL_CLASS(TLbxFontFirst, TLbxFont)
 public:
  using inherited::inherited;
  int CharWidth(uint8_t code) override;
};

// The label fonts; owns them.
class TLbxFontFactory : public TKeshObjectCollection {
  KEL_CLASS(TLbxFontFactory, TKeshObjectCollection)
 public:
  using inherited::inherited;
  void AddFont(TLbxFont* font) { Add(font); }
  TLbxFont* FontAt(int index);
  // Exact name; none when not registered.
  TLbxFont* FindByName(const std::string& name);
};

// The process-wide font list (nullptr outside the module's life).
TLbxFontFactory* LbxFontFactory();

// Module start: the label tag types' display texts and the font list with "First".
void InitialiseLbxLabels();
void FinaliseLbxLabels();
