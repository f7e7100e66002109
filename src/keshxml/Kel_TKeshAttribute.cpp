/*
 * Gives attributes their common behaviour: joining a manager, update brackets, change notices,
 * text conversion and creation by kind. The constructor only notes the manager; Construct joins it
 * and Finalise leaves it. A change goes to the manager first, then marks the attribute modified,
 * then runs OnChange. The kinds register their classes with one shared factory at start-up, which
 * has to happen before an attribute can be created by kind.
 */
#include "keshxml/Kel_TKeshAttribute.h"

#include <algorithm>

#include "keshxml/Kel_TBlobAttribute.h"
#include "keshxml/Kel_TBooleanAttribute.h"
#include "keshxml/Kel_TDateAttribute.h"
#include "keshxml/Kel_TEnumeratedTypeAttribute.h"
#include "keshxml/Kel_TFloatAttribute.h"
#include "keshxml/Kel_TIntegerAttribute.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "keshxml/Kel_TStringAttribute.h"

std::string KelAttrTypeName(kelAttrType kind) {
  static const char* const names[] = {"catString", "catInteger", "catDate",
                                      "catObject", "catFloat",   "catBoolean",
                                      "catMemo",   "catGUID",    "catBlob"};
  // The kind is the index into the table, so the names must keep the order of kelAttrType. A kind
  // above catBlob gives its number as text.
  return kind <= catBlob ? names[kind] : std::to_string(static_cast<int>(kind));
}

TKelError* EKeshAttributeValidationException::CreateKelError() const {
  TKelError* error = New<TKelError>();
  error->Number = 101000;
  error->HelpContext = 101000;
  error->DialogType = dtError;
  error->MessageText = "%1";
  error->Title = "Entered value is not allowed";
  return error;
}

void RaiseAttributeConversionError(const std::string& from, const std::string& to) {
  throw EKeshAttributeException("Error Converting from " + from + " to " + to);
}

std::string TCustomKeshAttribute::GetXML() {
  // Made at its full size at once: an object's text is made of these.
  const std::string& name = GetName();
  const std::string content = GetXMLContent();
  std::string xml;
  // The 5 counts the characters "<", ">", "</" and ">". Name "Max" with content "10" needs 2 * 3 +
  // 2 + 5 = 13, the length of "<Max>10</Max>".
  xml.reserve(2 * name.size() + content.size() + 5);
  xml.append("<").append(name).append(">").append(content).append("</").append(name).append(">");
  return xml;
}

// --- TKelAttribute

TKeshAttribute* TKelAttribute::CreateByKind(TAttributeManager* manager, const std::string& name,
                                            kelAttrType kind, const std::string& description,
                                            bool active) {
  TKeshAttribute* attribute = AttributeFactory()->CreateAttribute(kind);
  attribute->SetName(name);
  attribute->Description = description;
  // Name and description are set before joining, so AddAttribute receives an attribute that
  // already has them.
  attribute->SetManager(manager);
  attribute->Active = active;
  attribute->SetIsStreamed(true);
  return attribute;
}

void TKelAttribute::SetManager(TAttributeManager* manager) {
  // The old manager drops the attribute before the new one adds it; a nil manager only detaches
  // it.
  if (TAttributeManager* old = GetManager()) old->RemoveAttribute(this);
  Manager = manager;
  ManagerToJoin = false;
  if (manager) manager->AddAttribute(this);
}

void TKelAttribute::Finalise() {
  // Leaves the manager before the base class finalises, so that no manager keeps listing an
  // attribute that is going away.
  if (TAttributeManager* manager = GetManager()) manager->RemoveAttribute(this);
  JoinOnceConstructed(nullptr);
  TCustomKeshAttribute::Finalise();
}

void TKelAttribute::ResetValue() {
  // Mode 1 keeps the value, mode 2 restores the default, and any other mode clears it.
  switch (ResetMode) {
    case 1: break;
    case 2: RestoreDefault(); break;
    default: Clear();
  }
}

void TKelAttribute::RaiseCannotConvert() {
  RaiseAttributeConversionError(GetKindName(), "<Unspecified>");
}

void TKelAttribute::ParseString(const std::string& text) {
  RaiseAttributeConversionError("<Unspecified>", GetKindName());
}

void TKelAttribute::SetAsVariant(const TVariant& value) { throw EAbstractClass("Abstract Error"); }

// RaiseCannotConvert throws, so these conversions need no return. A kind overrides the ones it
// supports and the rest raise.
bool TKelAttribute::GetAsBoolean() { RaiseCannotConvert(); }
TDateTime TKelAttribute::GetAsDateTime() { RaiseCannotConvert(); }
double TKelAttribute::GetAsFloat() { RaiseCannotConvert(); }
int32_t TKelAttribute::GetAsInteger() { RaiseCannotConvert(); }
std::string TKelAttribute::GetAsString() { RaiseCannotConvert(); }

void TKelAttribute::SetAsString(const std::string& text) {
  // Empty text is not parsed but follows ResetMode, so with mode 1 it leaves the value as it is.
  if (!text.empty())
    ParseString(text);
  else
    ResetValue();
}

void TKelAttribute::BeginUpdate() {
  TCustomKeshAttribute::BeginUpdate();
  // The manager is bracketed along with the attribute. EndUpdate looks the manager up again, so it
  // must be the same one at both ends for the brackets to match.
  if (TAttributeManager* manager = GetManager()) manager->BeginUpdate();
}

void TKelAttribute::EndUpdate() {
  // The attribute's own bracket closes while the manager's is still open, so whatever the closing
  // sets off still falls inside the manager's update.
  TCustomKeshAttribute::EndUpdate();
  if (TAttributeManager* manager = GetManager()) manager->EndUpdate();
}

void TKelAttribute::Changed() {
  TCustomKeshAttribute::Changed();
  // The manager is told only outside an update and once the attribute is alive; Modified is set in
  // either case.
  if (!IsUpdating() && GetState() == fosAlive && GetManager()) GetManager()->Changed();
  Modified = true;
}

void TKelAttribute::AcknowledgeChange() {
  TCustomKeshAttribute::AcknowledgeChange();
  if (KeshObject) KeshObject->AcknowledgeChange();
}

// --- TKeshAttribute

TKeshAttribute::TKeshAttribute(TAttributeManager* manager, TSharedText name,
                               TSharedText description, bool active) {
  Active = active;
  // The attribute is not yet constructed, so the manager is only noted here; Construct does the
  // joining.
  JoinOnceConstructed(manager);
  SetName(name);
  Description = description;
}

void TKeshAttribute::Construct() {
  TKelAttribute::Construct();
  SetManager(ManagerToJoinOnceConstructed());
  SetIsStreamed(true);
}

void TKeshAttribute::AssignElement(TKeshElement* element) {
  // A nil element changes nothing, but an element with empty text goes through SetAsString and so
  // resets the value.
  if (element) SetAsString(element->GetAsString());
}

void TKeshAttribute::Changed() {
  TKelAttribute::Changed();
  // There is no test for an open update, so OnChange runs inside a bracket too, with Modified
  // already set.
  if (GetState() == fosAlive && OnChange) OnChange(this);
}

// --- TAttributeFactory

void TAttributeFactory::RegisterClass(TClass cls, kelAttrType kind) {
  // Only the class is tested for duplicates. Two classes may share a kind, and FindClass then
  // returns the one registered first.
  for (const auto& entry : Classes)
    if (entry.second == cls) throw EAttributeFactoryError("Duplicate class");
  Classes.emplace_back(KelAttrTypeName(kind), cls);
}

TClass TAttributeFactory::FindClass(kelAttrType kind) const {
  std::string name = KelAttrTypeName(kind);
  for (const auto& entry : Classes)
    if (entry.first == name) return entry.second;
  throw EKeshAttributeException("Attribute Type " + name + " does not have a registered class");
}

TKeshAttribute* TAttributeFactory::CreateAttribute(kelAttrType kind) const {
  TObject* made = FindClass(kind)->Create();
  auto* attribute = dynamic_cast<TKeshAttribute*>(made);
  // A registered class that is not an attribute passes FindClass; its object is freed here before
  // the exception.
  if (!attribute) {
    FreeObject(made);
    throw EKeshAttributeException("Attribute Type " + KelAttrTypeName(kind) +
                                  " does not have a registered class");
  }
  return attribute;
}

namespace {
TAttributeFactory* TheAttributeFactory = nullptr;
}

TAttributeFactory* AttributeFactory() {
  // Made on first use, so a kind can register without a separate start of the factory.
  if (!TheAttributeFactory) TheAttributeFactory = New<TAttributeFactory>();
  return TheAttributeFactory;
}

void InitialiseKeshAttribute() {}

void FinaliseKeshAttribute() { FreeAndNil(TheAttributeFactory); }

void InitialiseKeshAttributeKinds() {
  InitialiseKeshAttribute();
  InitialiseObjectAttribute();
  InitialiseBooleanAttribute();
  InitialiseStringAttribute();
  InitialiseIntegerAttribute();
  InitialiseFloatAttribute();
  InitialiseDateAttribute();
  InitialiseEnumeratedTypeAttribute();
  InitialiseBlobAttribute();
}

void FinaliseKeshAttributeKinds() {
  // The reverse of the start order; the factory that the kinds registered with is freed last.
  FinaliseBlobAttribute();
  FinaliseEnumeratedTypeAttribute();
  FinaliseDateAttribute();
  FinaliseFloatAttribute();
  FinaliseIntegerAttribute();
  FinaliseStringAttribute();
  FinaliseBooleanAttribute();
  FinaliseObjectAttribute();
  FinaliseKeshAttribute();
}
