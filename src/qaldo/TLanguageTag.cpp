/*
 * Supplies the language table, label objects, stored tags and font metrics that label editing
 * rests on. InitialiseLanguageTypes and InitialiseLbxLabels build two process-wide objects,
 * reached through LanguageTypeFactory and LbxFontFactory, which return null before that and after
 * the matching Finalise call. AddPreferredLanguages picks languages from the table by preference
 * and hands out the table's own objects. Labels hold their type as an enum and tags hold it as
 * text, with GetTagTypeText and SetTagTypeText translating between them. Text widths are summed
 * character by character from a table built on first use.
 */
#include "qaldo/TLanguageTag.h"

#include <array>

#include "kel_common/Kel_CharClass.h"
#include "kel_common/Kel_Preferences.h"
#include "kel_common/Kel_Strings.h"

// The names stand in the order of the TLanguageTagType values 0, 1 and 2; a new enum value needs
// its name at the same position.
const TEnumTypeInfo TLanguageTagTypeInfo{{"ttText", "ttPredefined", "ttDynamic"}};

namespace {

// Both pointers are set by the Initialise functions and reset to null by the Finalise functions,
// so the accessors can be tested for null.
TLbxFontFactory* TheFontFactory = nullptr;
TLanguageTypeFactory* TheLanguageTypes = nullptr;

struct TLanguageRow {
  int32_t Identifier;
  const char* Description;
};

// The identifiers are the codes the labelling units know; the texts are shown as they stand.
const TLanguageRow LanguageRows[] = {
    {0, "<None>"},
    {1, "English"},
    {2, "English (Australia)"},
    {3, "English (Belize)"},
    {4, "English (Canada)"},
    {5, "English (Carribean)"},
    {6, "English (Ireland)"},
    {7, "English (Jamaica)"},
    {8, "English (New Zealand)"},
    {9, "English (Phillipines)"},
    {10, "English (South Africa)"},
    {11, "English (Trinidad)"},
    {12, "English (UK)"},
    {13, "English (USA)"},
    {14, "English (Zimbabwe)"},
    {64, "Afrikaans"},
    {65, "Basque"},
    {66, "Catalan"},
    {67, "Danish"},
    {68, "Dutch (Belgium)"},
    {69, "Dutch (Netherlands)"},
    {70, "Faeroese"},
    {71, "Finnish"},
    {72, "French (Belgium)"},
    {73, "French (Canada)"},
    {74, "French"},
    {75, "French (Luxembourg)"},
    {76, "French (Monaco)"},
    {77, "French (Switzerland)"},
    {78, "Galician"},
    {79, "German (Austria)"},
    {80, "German"},
    {81, "German (Liechtenstein)"},
    {82, "German (Luxemburg)"},
    {83, "German (Switzerland)"},
    {84, "Icelandic"},
    {85, "Indonesian"},
    {86, "Italian"},
    {87, "Italian (Switzerland)"},
    {88, "Malay (Brunei)"},
    {89, "Malay"},
    {90, "Norwegian"},
    {91, "Norwegian (Nynorsk)"},
    {92, "Portuguese (Brazil)"},
    {93, "Portuguese"},
    {94, "Spanish (Argentine)"},
    {95, "Spanish (Bolivia)"},
    {96, "Spanish (Chile)"},
    {97, "Spanish (Columbia)"},
    {98, "Spanish (Costa Rica"},
    {99, "Spanish (Dominican Republic)"},
    {100, "Spanish (Ecuador)"},
    {101, "Spanish (El Salvador)"},
    {102, "Spanish (Guatemala)"},
    {103, "Spanish (Honduras)"},
    {104, "Spanish"},
    {105, "Spanish (Mexico)"},
    {106, "Spanish (Nicaragua)"},
    {107, "Spanish (Panama)"},
    {108, "Spanish (Paraguay)"},
    {109, "Spanish (Peru)"},
    {110, "Spanish (Perto Rico)"},
    {111, "Spanish (Traditional)"},
    {112, "Spanish (Uruguay)"},
    {113, "Spanish (Venesuela)"},
    {114, "Swahili"},
    {115, "Swedish"},
    {116, "Swedish (Finland)"},
    {202, "Chinese"},
};

// The current value of the integer preference of that name; false when none is declared.
bool ReadIntegerPreference(const std::string& name, int32_t& value) {
  // Takes the first integer preference whose Description equals the name; one of another type with
  // that name is passed over. On false, value is left as the caller set it.
  TPreferenceManager* preferences = PreferenceManager();
  if (!preferences) return false;
  for (int i = 0; i < preferences->GetCount(); ++i)
    if (auto* item = dynamic_cast<TIntegerPreference*>(preferences->GetItem(i));
        item && item->Description == name) {
      value = item->Value;
      return true;
    }
  return false;
}

// Widths of the font "First" by code; 7 for every other code from 32 up, 0 below 32.
std::array<uint8_t, 256> FirstWidths() {
  // The braces set all 256 entries to 0, which is what codes below 32 keep. The default of 7 is
  // filled in next and the runs then overwrite single codes, so the order matters: "I" (73) goes
  // from 0 to 7 to 3, while "A" (65) stays at 7.
  std::array<uint8_t, 256> widths{};
  for (int code = 32; code < 256; ++code) widths[code] = 7;
  struct TRun {
    int Width;
    std::initializer_list<int> Codes;
  };
  const TRun runs[] = {
      {2, {39}},
      {3, {33, 44, 46, 58, 59, 73, 96, 105, 108, 124, 130, 145, 146, 149, 161, 166, 183}},
      {4, {34, 40, 41, 45, 139, 155, 180, 184, 185, 204, 205, 236, 237}},
      {5, {49,  60,  62,  91,  93,  123, 125, 136, 152, 168,
           170, 173, 176, 178, 179, 186, 206, 207, 238, 239}},
      {6, {32, 35, 36, 42, 43,  47,  48,  50,  51,  52,  53,  54,  55,  56,  57,  61,
           69, 70, 76, 92, 102, 106, 114, 116, 138, 181, 200, 201, 202, 203, 215, 222}},
      {8, {38, 77, 87, 88, 95, 120, 126, 128, 150, 167, 187, 208, 209}},
      {9, {37, 140, 164, 171, 216, 248}},
      {10, {169, 174, 182}},
      {11, {64, 94, 109, 119, 133, 151, 189, 198}},
      {12, {153, 156, 188, 230}},
      {13, {137, 190}},
  };
  for (const TRun& run : runs)
    for (int code : run.Codes) widths[code] = static_cast<uint8_t>(run.Width);
  return widths;
}

}  // namespace

// --- TLanguageType, TLanguageTypeReferenceCollection

void TLanguageType::Initialise() {
  inherited::Initialise();
  SetName("LanguageType");
  Identifier = New<TIntegerAttribute>(Attributes(), "Identifier");
  Description = New<TStringAttribute>(Attributes(), "Description");
}

TLanguageTypeReferenceCollection::TLanguageTypeReferenceCollection(TCollectionManager* manager,
                                                                   TSharedText name)
    : TKeshObjectReferenceCollection(manager, name) {
  // TLanguageTypeFactory inherits this constructor and so gets the same tag text.
  TagText = "LanguageTypes";
}

// Gives null for an item that is not a TLanguageType, which is why FindByIdentifier tests each
// result.
TLanguageType* TLanguageTypeReferenceCollection::GetItem(int index) {
  return dynamic_cast<TLanguageType*>(inherited::GetItem(index));
}

TLanguageType* TLanguageTypeReferenceCollection::FindByIdentifier(int32_t identifier) {
  for (int i = 0; i < GetCount(); ++i)
    if (TLanguageType* language = GetItem(i); language && language->GetIdentifier() == identifier)
      return language;
  return nullptr;
}

// The new language is in the list before it has an identifier or description; AddLanguage fills in
// both right after.
TLanguageType* TLanguageTypeReferenceCollection::AddNew() {
  auto* language = New<TLanguageType>();
  Add(language);
  return language;
}

void TLanguageTypeReferenceCollection::AddLanguage(int32_t identifier,
                                                   const std::string& description) {
  // The first entry for an identifier wins: a later call with the same number does not change its
  // description.
  if (FindByIdentifier(identifier)) return;
  TLanguageType* language = AddNew();
  language->SetIdentifier(identifier);
  language->SetDescription(description);
}

std::string DefaultLanguagePreferenceName(int number) {
  return "Default Language " + std::to_string(number);
}

void TLanguageTypeReferenceCollection::AddPreferredLanguages(
    TLanguageTypeReferenceCollection* target) {
  TLanguageTypeFactory* table = LanguageTypeFactory();
  // Without the table there is nothing to choose from, so this has an effect only between
  // InitialiseLanguageTypes and FinaliseLanguageTypes.
  if (!table || !target) return;
  // With preferences 1 to 4 set to 0, 80, 80 and 202 and an empty target, the result is English,
  // German and Chinese: 0 in first place becomes 1, the second 80 is a duplicate, and the later
  // numbers add nothing if they are 0 or not declared.
  for (int number = 1; number <= PreferredLanguageCount; ++number) {
    int32_t identifier = 0;
    // A preference that is not declared is skipped, even the first; the change to English below
    // applies only to a declared one whose value is 0 or less.
    if (!ReadIntegerPreference(DefaultLanguagePreferenceName(number), identifier)) continue;
    if (identifier <= 0) {
      if (number != 1) continue;
      identifier = 1;
    }
    // Languages already in target count towards the limit of eight and as duplicates, so calling
    // this again with the same preferences adds nothing new.
    if (target->GetCount() >= MaxNetworkLanguages || target->FindByIdentifier(identifier)) continue;
    // Adds the table's own object, not a new one with the same identifier.
    // TGroupLanguageCollection::FindByLanguageType compares pointers and depends on such sharing.
    // An identifier unknown to the table is ignored.
    if (TLanguageType* language = table->FindByIdentifier(identifier)) target->Add(language);
  }
}

void TLanguageTypeFactory::Construct() {
  inherited::Construct();
  // Makes the table the owner of the languages it lists, so they go when FinaliseLanguageTypes
  // frees it. Lists filled by AddPreferredLanguages point to the same objects and must not use
  // them after that.
  OwnsObjects = true;
}

TLanguageTypeFactory* LanguageTypeFactory() { return TheLanguageTypes; }

void InitialiseLanguageTypes() {
  // A second call keeps the existing table, so pointers already handed out stay valid.
  if (TheLanguageTypes) return;
  TheLanguageTypes = New<TLanguageTypeFactory>();
  for (const TLanguageRow& row : LanguageRows)
    TheLanguageTypes->AddLanguage(row.Identifier, row.Description);
}

void FinaliseLanguageTypes() { FreeAndNil(TheLanguageTypes); }

// --- TLanguageTag

void TLanguageTag::Initialise() {
  inherited::Initialise();
  SetName("LanguageTag");
  TagType = New<TEnumeratedTypeAttribute>(Attributes(), "TagType", &TLanguageTagTypeInfo);
  TagValue = New<TStringAttribute>(Attributes(), "TagValue");
}

// Each result is a form that SetTagTypeText reads back to the same type, so a label type survives
// being stored in a tag and loaded again.
std::string TLanguageTag::GetTagTypeText() {
  switch (GetTagType()) {
    case ttPredefined: return "ICON";
    case ttDynamic: return "DYNAMIC";
    default: return "TEXT";
  }
}

void TLanguageTag::SetTagTypeText(const std::string& text) {
  std::string upper = UpperCase(text);
  // Unknown or empty text becomes a text label instead of an error; "icon" and "Icon" both give
  // ttPredefined.
  SetTagType(upper == "ICON" ? ttPredefined : upper == "DYNAMIC" ? ttDynamic : ttText);
}

// --- TGroupTagLbx, TGroupTagLbxCollection

// A label's language is a code the labelling units take as a byte; each language of a group or
// level holds four flavours.
const TDatabaseNumberRule LabelLanguageRule{"Label Language", "no language identifier",
                                            "a language identifier is a number", 0, 255};
// Also the rule for the Flavour attribute of TGroupLanguageFlavour, so labels and tags share the
// range 1 to 4. The loops in LoadFromGroupTags and StoreToGroupTags run over the same range and
// have to change with it.
const TDatabaseNumberRule LabelFlavourRule{"Label Flavour", "no flavour number",
                                           "a flavour is a number", 1, 4};

void TGroupTagLbx::Initialise() {
  inherited::Initialise();
  SetName("TagLbx");
  LanguageID = New<TDatabaseNumberAttribute>(Attributes(), "LanguageID", LabelLanguageRule);
  FlavourID = New<TDatabaseNumberAttribute>(Attributes(), "FlavourID", LabelFlavourRule);
  // Gives a new tag a flavour number within the rule before the caller sets its own.
  FlavourID->SetValue(1);
  TagType = New<TStringAttribute>(Attributes(), "TagType");
  TagValue = New<TStringAttribute>(Attributes(), "TagValue");
}

TGroupTagLbxCollection::TGroupTagLbxCollection(TCollectionManager* manager, TSharedText name)
    : TKeshObjectCollection(manager, name) {}

void TGroupTagLbxCollection::Construct() {
  inherited::Construct();
  TagText = "TagsLbx";
}

// The tag is in the collection at once but has no language, type or value yet; StoreToGroupTags
// sets them after this call.
TGroupTagLbx* TGroupTagLbxCollection::AddTag() {
  auto* tag = AddNewInOwnerWorkSpace<TGroupTagLbx>(this);
  tag->Collection = this;
  return tag;
}

TGroupTagLbx* TGroupTagLbxCollection::TagAt(int index) {
  return dynamic_cast<TGroupTagLbx*>(GetItem(index));
}

// Returns the first match in collection order, so of two tags with the same language and flavour
// only the earlier one is seen. Flavour 0 is a legitimate search value here, used as the fallback
// for flavour 1.
TGroupTagLbx* TGroupTagLbxCollection::FindByLanguageAndFlavour(int32_t languageID,
                                                               int32_t flavourID) {
  for (int i = 0; i < GetCount(); ++i) {
    TGroupTagLbx* tag = TagAt(i);
    if (tag && tag->LanguageID->GetValue() == languageID && tag->FlavourID->GetValue() == flavourID)
      return tag;
  }
  return nullptr;
}

// --- fonts

int TLbxFont::TextWidth(const std::string& text) {
  // "Hi" gives 2 + 7 + 3 - 1 = 11 in the font "First". The 1 taken off at the end is the gap after
  // the last character, so an empty text, which has no such gap, stays at 2.
  int width = 2;
  size_t pos = 0;
  while (pos < text.size()) width += CharWidth(kel::AnsiCodeOf(kel::NextChar(text, pos)));
  return text.empty() ? width : width - 1;
}

int TLbxFontFirst::CharWidth(uint8_t code) {
  // Built once, on the first call, and shared by all objects of this font. A uint8_t index cannot
  // leave the 256 entries.
  static const std::array<uint8_t, 256> widths = FirstWidths();
  return widths[code];
}

TLbxFont* TLbxFontFactory::FontAt(int index) { return dynamic_cast<TLbxFont*>(GetItem(index)); }

TLbxFont* TLbxFontFactory::FindByName(const std::string& name) {
  for (int i = 0; i < GetCount(); ++i)
    if (TLbxFont* font = FontAt(i); font && font->FontName == name) return font;
  return nullptr;
}

TLbxFontFactory* LbxFontFactory() { return TheFontFactory; }

void InitialiseLbxLabels() {
  // Stands before the early return, so the display texts are set on each call, even when the font
  // list already exists. Their order follows the enum values.
  SetEnumDisplayTexts(&TLanguageTagTypeInfo, {"Text", "Predefined Icon", "Dynamic Icon"});
  if (TheFontFactory) return;
  TheFontFactory = New<TLbxFontFactory>();
  TheFontFactory->SetIsStreamed(false);
  auto* first = New<TLbxFontFirst>();
  // GetLabelWidth looks the font up by exactly this name, so the two spellings have to change
  // together.
  first->FontName = "First";
  TheFontFactory->AddFont(first);
}

// Clears the pointer as well as freeing the list, so LbxFontFactory returns null afterwards,
// GetLabelWidth gives 0, and a later InitialiseLbxLabels builds a new list.
void FinaliseLbxLabels() { FreeAndNil(TheFontFactory); }
