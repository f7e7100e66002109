// Enumerated attributes: an ordinal of an enumerated type, shown by display text and
// written by identifier. Each type has one list of value elements, shared through the
// process-wide repository, whose display texts the model modules set at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "keshxml/Kel_TKeshAttribute.h"

// What the framework knows of an enumerated type: its identifiers in ordinal order from Low.
// The descriptor's address is the type's identity. A model declares one per enumeration:
//   const TEnumTypeInfo TNotifyModeInfo{{"nmOff", "nmHomeOnly", "nmAlways"}};
struct TEnumTypeInfo {
  std::vector<std::string> Identifiers;
  int32_t Low = 0;

  int32_t High() const { return Low + static_cast<int32_t>(Identifiers.size()) - 1; }
  bool Holds(int32_t ordinal) const { return ordinal >= Low && ordinal <= High(); }
  // Empty outside the type.
  std::string IdentifierOf(int32_t ordinal) const;
};

// One value of a type: named "<identifier>[<ordinal>]" when made; its text is DisplayText.
class TEnumeratedValue : public TKeshElement {
  KEL_CLASS(TEnumeratedValue, TKeshElement)
 public:
  TEnumeratedValue(int32_t ordinal = 0, std::string displayText = {});

  int32_t Ordinal;
  std::string DisplayText;

  std::string GetAsString() override { return DisplayText; }
  void SetAsString(const std::string& value) override { DisplayText = value; }
};

// The value elements of one type, in ordinal order; owns them.
class TEnumeratedValues : public TKeshList {
  KEL_CLASS(TEnumeratedValues, TKeshList)
 public:
  explicit TEnumeratedValues(const TEnumTypeInfo* typeInfo = nullptr) : TypeInfo(typeInfo) {}

  const TEnumTypeInfo* GetTypeInfo() const { return TypeInfo; }
  virtual int GetCount() const { return static_cast<int>(Items.size()); }
  // An index outside the list raises EListError.
  virtual TEnumeratedValue* GetItem(int index) const;
  // Frees the item it replaces.
  virtual void SetItem(int index, TEnumeratedValue* value);
  // -1 when not listed.
  int IndexOf(const TEnumeratedValue* value) const;

  std::string GetAsString() override { return "TEnumeratedValues"; }
  void SetAsString(const std::string&) override {}

 protected:
  void Initialise() override;
  void Finalise() override;

 private:
  void CheckIndex(int index) const;

  const TEnumTypeInfo* TypeInfo;
  std::vector<TEnumeratedValue*> Items;  // owned
};

class TEnumeratedControllerRepository : public TObject {
  KEL_CLASS(TEnumeratedControllerRepository, TObject)
 public:
  ~TEnumeratedControllerRepository() override;
  // The type's list, made by the first request.
  TEnumeratedValues* ValuesFor(const TEnumTypeInfo* typeInfo);

 private:
  std::vector<TEnumeratedValues*> Lists;  // owned
};

// The one repository; none outside the module's life.
TEnumeratedControllerRepository* EnumeratedControllerRepository();
// Display texts by list index; more texts than values raise EListError after the others
// have been set.
void SetEnumDisplayTexts(const TEnumTypeInfo* typeInfo, const std::vector<std::string>& texts);

class TEnumeratedTypeAttribute : public TKeshAttribute {
  KEL_CLASS(TEnumeratedTypeAttribute, TKeshAttribute)
 public:
  // A type is required (assertion otherwise).
  TEnumeratedTypeAttribute(TAttributeManager* manager, std::string name,
                           const TEnumTypeInfo* typeInfo, std::string description = {},
                           bool active = true);

  const TEnumTypeInfo* GetTypeInfo() const { return TypeInfo; }
  TEnumeratedValues* GetEnumValues() const { return EnumValues; }
  int32_t GetValue() const { return Value; }
  // An ordinal outside the type raises "Invalid value".
  virtual void SetValue(int32_t value);

  // The display text of the value.
  std::string GetAsString() override;
  // A decimal ordinal, an identifier in any letter case, or an exact display text.
  void ParseString(const std::string& text) override;
  TVariant GetAsVariant() override;
  void SetAsVariant(const TVariant& value) override { SetValue(value.AsInteger()); }
  int32_t GetAsInteger() override { return Value; }
  double GetAsFloat() override { return Value; }
  // The identifier, never the display text.
  std::string GetXMLContent() override { return TypeInfo->IdentifierOf(Value); }
  // Ordinal 0 whatever the type's range, without a notification: the cleared value that
  // models and compiled files rely on (a device read without its report style compiles 0).
  // Outside the type it has no identifier, so it is written as empty content and an empty
  // element leaves a cleared attribute as it is.
  void Clear() override { Value = 0; }
  bool IsEmpty() override { return Value == 0; }
  // A value element sets its ordinal; any other element its text.
  void AssignElement(TKeshElement* element) override;

  // "ENUMVALUES" (any case) names the type's value list.
  bool SupportsPropertyCalls() override { return true; }
  bool SupportsCollectionPropertyCalls() override { return true; }
  TKeshElement* FindElement(const std::string& path) override;
  TKeshElement* PropertyCall(const std::string& name) override;

 protected:
  void Initialise() override;
  void Construct() override;

 private:
  const TEnumTypeInfo* TypeInfo;
  TEnumeratedValues* EnumValues = nullptr;  // shared, not owned
  int32_t Value = 0;
};

// Module start and end of the repository.
void InitialiseEnumeratedTypeAttribute();
void FinaliseEnumeratedTypeAttribute();
