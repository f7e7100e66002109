#include "qaldo/TQaldoObject.h"

#include <cstdio>

#include "kel_common/Kel_BusValues.h"
#include "kel_common/Kel_Class.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TOIDAttribute.h"
#include "kel_common/Kel_Strings.h"
#include "qaldo/TQaldoWorkSpace.h"

namespace {

const char* const PlaceholderMark = "BLANK";

std::string HexText(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

// --- TQaldoAddressAttribute

void TQaldoAddressAttribute::Initialise() {
  inherited::Initialise();
  Stale = true;
}

void TQaldoAddressAttribute::Clear() {
  inherited::Clear();
  Stale = true;
}

void TQaldoAddressAttribute::ParseString(const std::string& text) {
  inherited::ParseString(text);
  Stale = true;
}

int32_t TQaldoAddressAttribute::GetValue() {
  if (!Stale) return CachedValue;
  std::string text = GetAsString();
  if (text == "NA") return 0;
  if (text.empty()) return 255;
  size_t slash = text.rfind('/');
  if (slash != std::string::npos && slash > 0) text.erase(0, slash + 1);
  CachedValue = StrToInt(text);
  Stale = false;
  return CachedValue;
}

std::string TQaldoAddressAttribute::GetHexText() { return HexText(GetValue()); }

std::string TQaldoAddressAttribute::GetDecimalText() {
  if (IsEmpty()) return "Undefined";
  return FormatBusValue(GetValue(), false);
}

// --- TQaldoObject

namespace {
// Every bus object's tag name goes to its object the same way: one handler, shared by all,
// that finds the object as the attribute's owner.
const TValueChangingEvent<std::string>& TagNameChangingHandler() {
  static const TValueChangingEvent<std::string> handler = [] {
    TValueChangingEvent<std::string> made;
    made = [](TKeshAttribute* sender, const std::string& oldValue, std::string& newValue,
              bool& allow) {
      if (auto* object = ClassCast<TQaldoObject>(sender->GetKeshObject()))
        object->NormaliseTagName(sender, oldValue, newValue, allow);
    };
    return made;
  }();
  return handler;
}
}  // namespace

void TQaldoObject::Initialise() {
  inherited::Initialise();
  SetName("QaldoObject");
  TagName = New<TKelTagAttribute>(Attributes(), "TagName", "", true);
  TagName->MaxLength = 32;
  TagName->OnChanging = TagNameChangingHandler();
  Address = New<TQaldoAddressAttribute>(Attributes(), "Address");
  Description = New<TStringAttribute>(Attributes(), "Description");
}

std::string TQaldoObject::GetQualifiedAddress() { return Address->GetAsString(); }

std::string TQaldoObject::GetAddressAndTag() {
  return FormatBusValue(GetAddress(), false) + " " + TagName->GetAsString();
}

void TQaldoObject::NormaliseTagName(TKeshAttribute*, const std::string&, std::string& NewValue,
                                    bool&) {
  NewValue = Trim(NewValue);
}

TQaldoCommunicator* TQaldoObject::GetCommunicator() {
  auto* workSpace = dynamic_cast<TQaldoWorkSpace*>(TCustomKeshObject::GetWorkSpace());
  return workSpace ? workSpace->Communicator : nullptr;
}

std::string TQaldoObject::DoGetDisplayText() { return ClassName() + ": " + TagName->GetAsString(); }

bool TQaldoObject::HasPlaceholderOid() {
  return GetOIDText().find(PlaceholderMark) != std::string::npos;
}

void SaveNewOrTakeOutThrough(TQaldoObject*& object, const std::function<void()>& save) {
  try {
    save();
  } catch (...) {
    if (object->HasPlaceholderOid()) FreeAndNil(object);
    throw;
  }
}

TQaldoObjectChange::TQaldoObjectChange(TQaldoObject* object) : Object(object) {
  TAttributeManager* attributes = object->Attributes();
  for (int i = 0; attributes && i < attributes->GetCount(); ++i) {
    TKelAttribute* attribute = attributes->GetAttribute(i);
    // Values only: the identity stays, and references are the model's own business.
    if (!attribute || attribute == object->GetOIDAttribute()) continue;
    switch (attribute->Kind) {
      case catString:
      case catInteger:
      case catFloat:
      case catBoolean:
      case catMemo: Before.emplace_back(attribute, attribute->GetAsString()); break;
      default: break;
    }
  }
}

void TQaldoObjectChange::Save(const TRequestList& requests) {
  try {
    Object->SaveWith(requests);
  } catch (...) {
    GiveBack();
    throw;
  }
}

void TQaldoObjectChange::GiveBack() {
  for (auto& [attribute, text] : Before)
    if (attribute->GetAsString() != text) attribute->SetAsString(text);
}

std::string TQaldoObject::GetObjectPath() {
  return HasPlaceholderOid() ? GetQualifiedAddress() : "!" + GetOIDText();
}
