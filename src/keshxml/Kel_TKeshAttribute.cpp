#include "Kel_TKeshAttribute.h"

#include "Kel_TKeshEntityManager.h"
#include "Kel_TKeshObject.h"

std::string KelAttrTypeName(kelAttrType kind) {
  static const char* const names[] = {"catString", "catInteger", "catDate",
                                      "catObject", "catFloat",   "catBoolean",
                                      "catMemo",   "catGUID",    "catBlob"};
  return kind <= catBlob ? names[kind] : std::to_string(static_cast<int>(kind));
}

void RaiseAttributeConversionError(const std::string& from, const std::string& to) {
  throw EKeshAttributeException("Error Converting from " + from + " to " + to);
}

std::string TCustomKeshAttribute::GetXML() {
  return "<" + GetName() + ">" + GetXMLContent() + "</" + GetName() + ">";
}

void TKelAttribute::SetManager(TAttributeManager* manager) {
  if (Manager) Manager->RemoveAttribute(this);
  Manager = manager;
  if (manager) manager->AddAttribute(this);
}

void TKelAttribute::Finalise() {
  if (Manager) Manager->RemoveAttribute(this);
  Manager = nullptr;
  TCustomKeshAttribute::Finalise();
}

void TKelAttribute::ResetValue() {
  switch (ResetMode) {
    case 1:
      break;
    case 2:
      RestoreDefault();
      break;
    default:
      Clear();
  }
}

void TKelAttribute::ParseString(const std::string& text) {
  RaiseAttributeConversionError("<Unspecified>", GetKindName());
}

std::string TKelAttribute::GetAsString() {
  RaiseAttributeConversionError(GetKindName(), "<Unspecified>");
}

void TKelAttribute::SetAsString(const std::string& text) {
  if (!text.empty())
    ParseString(text);
  else
    ResetValue();
}

void TKelAttribute::BeginUpdate() {
  TCustomKeshAttribute::BeginUpdate();
  if (Manager) Manager->BeginUpdate();
}

void TKelAttribute::EndUpdate() {
  TCustomKeshAttribute::EndUpdate();
  if (Manager) Manager->EndUpdate();
}

void TKelAttribute::Changed() {
  TCustomKeshAttribute::Changed();
  if (!IsUpdating() && GetState() == fosAlive && Manager) Manager->Changed();
  Modified = true;
}

void TKelAttribute::AcknowledgeChange() {
  TCustomKeshAttribute::AcknowledgeChange();
  if (KeshObject) KeshObject->AcknowledgeChange();
}

TKeshAttribute::TKeshAttribute(TAttributeManager* manager, std::string name,
                               std::string description, bool active)
    : CreateManager(manager), CreateName(std::move(name)), CreateActive(active) {
  Description = std::move(description);
}

void TKeshAttribute::Construct() {
  TKelAttribute::Construct();
  SetName(CreateName);
  SetManager(CreateManager);
  Active = CreateActive;
  SetIsStreamed(true);
}

void TKeshAttribute::AssignElement(TKeshElement* element) {
  if (element) SetAsString(element->GetAsString());
}

void TKeshAttribute::Changed() {
  TKelAttribute::Changed();
  if (GetState() == fosAlive && OnChange) OnChange(this);
}
