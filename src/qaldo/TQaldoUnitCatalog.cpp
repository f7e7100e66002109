/*
 * Holds a catalog of unit types as a tree and answers lookups on it by type name, catalog number,
 * unit code and firmware version. Each type owns its firmware revisions and a collection of sub
 * units of the same class. The first revision gives the type its name, and a revision's version
 * range leads to a spec name. The catalog's own index lookups look only at the top level of the
 * tree and the first revision, while the free functions at the end also descend into sub units.
 * ApplyTitleKeywords derives further values from the title and the revisions, so both have to be
 * filled before it runs.
 */
#include "qaldo/TQaldoUnitCatalog.h"

#include <cctype>

#include "kel_common/Kel_Strings.h"
#include "qaldo/QaldoUnitCodes.h"

namespace {

// The search is case-sensitive, unlike IsOneOf, so the tests built on it miss a code written in
// lower case.
bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

template <size_t N>
bool IsOneOf(const std::string& code, const std::array<const char*, N>& codes) {
  for (const char* known : codes)
    if (SameText(code, known)) return true;
  return false;
}

}  // namespace

// --- collections

TKeshObject* TUnitTypeManager::AddNew() { return AddNewInOwnerWorkSpace<TUnitType>(this); }

// An item of another class comes back as null. The lookups use the result without a check, so the
// collection must hold TUnitType objects only, which is what AddNew puts in.
TUnitType* TUnitTypeManager::GetItem(int index) {
  return dynamic_cast<TUnitType*>(inherited::GetItem(index));
}

TKeshObject* TFirmwareRevisionManager::AddNew() {
  return AddNewInOwnerWorkSpace<TFirmwareRevision>(this);
}

TFirmwareRevision* TFirmwareRevisionManager::GetItem(int index) {
  return dynamic_cast<TFirmwareRevision*>(inherited::GetItem(index));
}

// --- TFirmwareRevision

void TFirmwareRevision::Initialise() {
  inherited::Initialise();
  SetName("FirmwareRevision");
  MinVersion = New<TStringAttribute>(Attributes(), "MinVersion");
  MaxVersion = New<TStringAttribute>(Attributes(), "MaxVersion");
  // The attribute is named "ClassName" although the member is ModelClassName; code that goes by
  // the attribute's name needs the former.
  ModelClassName = New<TStringAttribute>(Attributes(), "ClassName");
  UnitType = New<TStringAttribute>(Attributes(), "UnitType");
  UnitSpecName = New<TStringAttribute>(Attributes(), "UnitSpecName");
  IsDefault = New<TBooleanAttribute>(Attributes(), "IsDefault");
  IsReleased = New<TBooleanAttribute>(Attributes(), "IsReleased");
}

// Both ends belong to the range: a revision from 1.0.0 to 1.2.0 holds 1.0.0 as well as 1.2.0.
bool TFirmwareRevision::HoldsVersion(const std::string& version) {
  return CompareVersionTexts(MinVersion->GetAsString(), version) <= 0 &&
         CompareVersionTexts(version, MaxVersion->GetAsString()) <= 0;
}

// --- TUnitType

void TUnitType::Initialise() {
  inherited::Initialise();
  SetName("Unit");
  UnitCode = New<TStringAttribute>(Attributes(), "UnitCode");
  Description = New<TStringAttribute>(Attributes(), "Description");
  // The same manager class as the one that holds this type, which makes the catalog a tree. The
  // recursive lookups end at a type whose SubUnits is empty, so every type needs the collection,
  // even without sub units.
  SubUnits = New<TUnitTypeManager>(Collections(), "SubUnits");
  SubUnits->TagText = "Unit";
  Barcode = New<TStringAttribute>(Attributes(), "Barcode");
  FirmwareRevisions = New<TFirmwareRevisionManager>(Collections(), "FirmwareRevisions");
  FirmwareRevisions->TagText = "FirmwareRevision";
  UnitTitle = New<TStringAttribute>(Attributes(), "UnitTitle");
  MarketingURL = New<TStringAttribute>(Attributes(), "MarketingURL");
  SupportURL = New<TStringAttribute>(Attributes(), "SupportURL");
  CatalogNumber = New<TStringAttribute>(Attributes(), "CatalogNumber");
  AlternativeCatalogNumbers = New<TStringAttribute>(Attributes(), "AlternativeCatalogNumbers");
  InputCount = New<TIntegerAttribute>(Attributes(), "InputCount");
  OutputCount = New<TIntegerAttribute>(Attributes(), "OutputCount");
  GroupCount = New<TIntegerAttribute>(Attributes(), "GroupCount");
  Impedance = New<TFloatAttribute>(Attributes(), "Impedance");
  HasClock = New<TBooleanAttribute>(Attributes(), "HasClock");
  HasBurden = New<TBooleanAttribute>(Attributes(), "HasBurden");
  CurrentDrawn = New<TFloatAttribute>(Attributes(), "CurrentDrawn");
  CurrentSupplied = New<TFloatAttribute>(Attributes(), "CurrentSupplied");
  IsAddressable = New<TBooleanAttribute>(Attributes(), "IsAddressable");
  HasJumpers = New<TBooleanAttribute>(Attributes(), "HasJumpers");
  Family = New<TStringAttribute>(Attributes(), "Family");
  Category = New<TStringAttribute>(Attributes(), "Category");
  HideInCatalog = New<TBooleanAttribute>(Attributes(), "HideInCatalog");
}

// Reads settings embedded in the title, with keywords found in any letter case. "Dimmer
// Family=Output;Category=Lighting" has "Family=" at 7, so its value starts at 14 and ends before
// the semicolon at 20, giving "Output"; the category becomes "Lighting".
void TUnitType::ApplyTitleKeywords() {
  const std::string title = UnitTitle->GetAsString();
  // Set either way: a title without the keyword resets the flag to false, whereas Family and
  // Category keep their values when their keywords are absent.
  HideInCatalog->SetValue(FindNoCase(title, "HideInCatalog=true") != std::string::npos);

  const std::string familyKey = "Family=";
  size_t family = FindNoCase(title, familyKey);
  if (family != std::string::npos) {
    size_t start = family + familyKey.size();
    // Up to the first semicolon of the whole title: one before the keyword leaves nothing.
    size_t semicolon = title.find(';');
    std::string value;
    if (semicolon == std::string::npos)
      value = title.substr(start);
    else if (semicolon > start)
      value = title.substr(start, semicolon - start);
    Family->SetAsString(Trim(value));
  }

  const std::string categoryKey = "Category=";
  size_t category = FindNoCase(title, categoryKey);
  // The category runs to the end of the title and does not stop at a semicolon, so its keyword
  // belongs last. The text is cut to 255 characters before the blanks are trimmed.
  if (category != std::string::npos)
    Category->SetAsString(Trim(LeftStr(title.substr(category + categoryKey.size()), 255)));

  // The first revision's type name replaces the unit code. Without the check, a type that has no
  // revisions would lose its code, because GetTypeName answers an empty text for it.
  if (FirmwareRevisions->GetCount() > 0) UnitCode->SetAsString(GetTypeName());
}

// The first revision marked as default wins, by its lowest version. With none marked the first
// revision stands in, and a type without revisions answers "1.0.0".
std::string TUnitType::GetDefaultFirmwareVersion() {
  int count = FirmwareRevisions->GetCount();
  for (int i = 0; i < count; ++i) {
    TFirmwareRevision* revision = FirmwareRevisions->GetItem(i);
    if (revision->IsDefault->GetValue()) return revision->MinVersion->GetAsString();
  }
  return count > 0 ? FirmwareRevisions->GetItem(0)->MinVersion->GetAsString() : "1.0.0";
}

bool TUnitType::RequiresSerialNumber() {
  return IsOneOf(UpperCase(UnitCode->GetAsString()), UnitCodes::SerialNumberCodes);
}

std::string TUnitType::GetTypeName() {
  return FirmwareRevisions->GetCount() > 0 ? FirmwareRevisions->GetItem(0)->UnitType->GetAsString()
                                           : std::string();
}

bool TUnitType::HasAlternativeCatalogNumber(const std::string& number) {
  const std::string alternatives = AlternativeCatalogNumbers->GetAsString();
  // Rules out most numbers before the list is split. The upper-cased number is searched for
  // case-sensitively, so the list has to hold its entries in upper case to match.
  if (alternatives.find(UpperCase(number)) == std::string::npos) return false;
  std::string rest = alternatives;
  // Compares whole entries, since the search above also accepts parts: "5031" occurs in "5031A,
  // 5031B" but equals neither entry, so the answer is false.
  while (!rest.empty())
    if (SameText(SplitOffAtAnyChar(rest, ", "), number)) return true;
  return false;
}

// --- TQaldoCalculator, TQaldoPatchCatalog

void TQaldoCalculator::Initialise() {
  inherited::Initialise();
  SetName("Calculator");
  MaxSupplyCurrent = New<TFloatAttribute>(Attributes(), "MaxSupplyCurrent");
  MinImpedance = New<TFloatAttribute>(Attributes(), "MinImpedance");
  MaxImpedance = New<TFloatAttribute>(Attributes(), "MaxImpedance");
}

void TQaldoPatchCatalog::Initialise() {
  inherited::Initialise();
  SetName("PatchCatalog");
  PatchTargets = New<TUnitPatchManager>(Collections(), "PatchTargets");
}

// --- TQaldoUnitCatalog

void TQaldoUnitCatalog::Initialise() {
  inherited::Initialise();
  SetName("UnitCatalog");
  Units = New<TUnitTypeManager>(Collections(), "Units");
  Units->TagText = "Unit";
  Calculator = New<TObjectAttribute>(Attributes(), "Calculator");
  // The calculator exists from the start, in the catalog's own workspace, so GetCalculator has an
  // object to answer before any values are set. The qualified call uses the base class's
  // GetWorkSpace even where a derived class redefines it.
  Calculator->SetObject(New<TQaldoCalculator>(TCustomKeshObject::GetWorkSpace()));
  ApprovalDate = New<TStringAttribute>(Attributes(), "ApprovalDate");
  Status = New<TStringAttribute>(Attributes(), "Status");
  Author = New<TStringAttribute>(Attributes(), "Author");
  FileVersion = New<TStringAttribute>(Attributes(), "FileVersion");
}

TQaldoCalculator* TQaldoUnitCatalog::GetCalculator() {
  return dynamic_cast<TQaldoCalculator*>(Calculator->GetObject());
}

// Compares with the first revision's type name only. A type found solely among sub units, or named
// only by a later revision, gives -1; of duplicates the first wins.
int TQaldoUnitCatalog::IndexOfUnitType(const std::string& type) {
  for (int i = 0; i < Units->GetCount(); ++i)
    if (SameText(Units->GetItem(i)->GetTypeName(), type)) return i;
  return -1;
}

int TQaldoUnitCatalog::IndexOfUnitTypeByCatalogNumber(const std::string& type,
                                                      const std::string& number) {
  for (int i = 0; i < Units->GetCount(); ++i) {
    TUnitType* unitType = Units->GetItem(i);
    if (SameText(unitType->CatalogNumber->GetAsString(), number) &&
        SameText(unitType->GetTypeName(), type))
      return i;
  }
  return -1;
}

// The type must be known at the top level before the tree is searched, so a type that occurs only
// as a sub unit has no spec name here, although GetUnitSpecName alone would find it.
std::string TQaldoUnitCatalog::SpecNameOf(const std::string& type, const std::string& version) {
  return IndexOfUnitType(type) >= 0 ? GetUnitSpecName(Units, type, version) : std::string();
}

bool TQaldoUnitCatalog::IsSameUnitSpec(const std::string& type1, const std::string& version1,
                                       const std::string& type2, const std::string& version2) {
  std::string spec1 = SpecNameOf(type1, version1);
  // Two unknown types would otherwise compare as equal, both with an empty spec name.
  if (spec1.empty()) return false;
  return UpperCase(spec1) == UpperCase(SpecNameOf(type2, version2));
}

std::string TQaldoUnitCatalog::GetUnitTypeCategory(const std::string& type) {
  int index = IndexOfUnitType(type);
  return index >= 0 ? Units->GetItem(index)->Category->GetAsString() : std::string();
}

std::string TQaldoUnitCatalog::GetUnitTypeFamily(const std::string& type) {
  int index = IndexOfUnitType(type);
  return index >= 0 ? Units->GetItem(index)->Family->GetAsString() : std::string();
}

// The catalog number picks among units that share a type name. An empty number, or one that does
// not occur with the type, falls back to the first unit of that type.
std::string TQaldoUnitCatalog::GetUnitTypeDescription(const std::string& type,
                                                      const std::string& number) {
  int index = number.empty() ? -1 : IndexOfUnitTypeByCatalogNumber(type, number);
  if (index < 0) index = IndexOfUnitType(type);
  return index >= 0 ? Units->GetItem(index)->Description->GetAsString() : std::string();
}

// Looks at top-level units only; FindUnitTypeByCode also reaches the sub units.
bool TQaldoUnitCatalog::HasUnitCode(const std::string& code) {
  for (int i = 0; i < Units->GetCount(); ++i)
    if (UpperCase(Units->GetItem(i)->UnitCode->GetAsString()) == UpperCase(code)) return true;
  return false;
}

// Judged by the code's text against a fixed list, as are the tests that follow: the units loaded
// in the catalog play no part.
bool TQaldoUnitCatalog::IsBridgeUnitType(const std::string& code) {
  return IsOneOf(code, UnitCodes::BridgeCodes);
}

bool TQaldoUnitCatalog::CanMakeNetwork(const std::string& code) {
  return IsOneOf(code, UnitCodes::NetworkMakingCodes);
}

bool TQaldoUnitCatalog::IsWirelessUnitType(const std::string& code) {
  std::string trimmed = Trim(code);
  return !trimmed.empty() && (trimmed[0] == 'w' || trimmed[0] == 'W');
}

bool TQaldoUnitCatalog::IsComputerInterfaceUnitType(const std::string& code) {
  return Contains(code, "PC_");
}

// "KEY" and one of the two level marks may stand anywhere and in any order: "KEYL4" passes,
// "KEYL3" does not.
bool TQaldoUnitCatalog::IsLbxKeyUnitType(const std::string& code) {
  return Contains(code, "KEY") && (Contains(code, "L5") || Contains(code, "L4"));
}

// --- lookups over a type tree

TUnitType* FindUnitTypeByCode(TUnitTypeManager* collection, const std::string& code) {
  for (int i = 0; i < collection->GetCount(); ++i) {
    TUnitType* type = collection->GetItem(i);
    if (SameText(type->UnitCode->GetAsString(), code)) return type;
    // Depth first: a type's sub units are searched before its next sibling, which decides the
    // winner when a code occurs twice.
    if (TUnitType* sub = FindUnitTypeByCode(type->SubUnits, code)) return sub;
  }
  return nullptr;
}

TUnitType* FindUnitTypeByCatalogNumber(TUnitTypeManager* collection, const std::string& number) {
  for (int i = 0; i < collection->GetCount(); ++i) {
    TUnitType* type = collection->GetItem(i);
    if (SameText(type->CatalogNumber->GetAsString(), number) ||
        type->HasAlternativeCatalogNumber(number))
      return type;
    if (TUnitType* sub = FindUnitTypeByCatalogNumber(type->SubUnits, number)) return sub;
  }
  return nullptr;
}

namespace {

// Checks every revision's own type name instead of GetTypeName, so a type is also found by a later
// revision that names it differently. Where version ranges overlap, the earlier revision wins.
TFirmwareRevision* FindRevision(TUnitTypeManager* collection, const std::string& type,
                                const std::string& version) {
  for (int i = 0; i < collection->GetCount(); ++i) {
    TUnitType* unitType = collection->GetItem(i);
    TFirmwareRevisionManager* revisions = unitType->FirmwareRevisions;
    for (int r = 0; r < revisions->GetCount(); ++r) {
      TFirmwareRevision* revision = revisions->GetItem(r);
      if (SameText(revision->UnitType->GetAsString(), type) && revision->HoldsVersion(version))
        return revision;
    }
    if (TFirmwareRevision* sub = FindRevision(unitType->SubUnits, type, version)) return sub;
  }
  return nullptr;
}

}  // namespace

// An empty answer means either that no revision holds the version or that the one found has no
// spec name; callers cannot tell the two apart.
std::string GetUnitSpecName(TUnitTypeManager* collection, const std::string& type,
                            const std::string& version) {
  TFirmwareRevision* revision = FindRevision(collection, type, version);
  return revision ? revision->UnitSpecName->GetAsString() : std::string();
}
