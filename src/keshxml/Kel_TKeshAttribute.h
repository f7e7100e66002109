// Attribute base classes: a named, typed value that belongs to one object through the
// object's attribute manager. Holds the change and update protocol that every kind shares;
// the kinds themselves (and the attribute factory) build on it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Kel_TKeshElement.h"

class TAttributeManager;
class TKeshObject;

enum kelAttrType : uint8_t {
  catString = 0,
  catInteger = 1,
  catDate = 2,
  catObject = 3,
  catFloat = 4,
  catBoolean = 5,
  catMemo = 6,
  catGUID = 7,
  catBlob = 8
};

// The identifier of a kind ("catString" ...).
std::string KelAttrTypeName(kelAttrType kind);

KEL_EXCEPTION(EKelAttribute, Exception)
KEL_EXCEPTION(EKeshAttributeException, EKelAttribute)

// "Error Converting from <from> to <to>"
[[noreturn]] void RaiseAttributeConversionError(const std::string& from, const std::string& to);

class TCustomKeshAttribute : public TKeshElement {
  KEL_CLASS(TCustomKeshAttribute, TKeshElement)
 public:
  kelAttrType Kind = catString;
  // 1 keep the value, 2 RestoreDefault, anything else Clear.
  uint8_t ResetMode = 0;
  // Set by every change; cleared only by its users.
  bool Modified = false;

  TKeshObject* GetKeshObject() const { return KeshObject; }
  void SetIsStreamed(bool value) { FIsStreamed = value; }

  virtual void Clear() {}
  virtual void RestoreDefault() {}
  virtual void SetOwnerObject(TKeshObject* owner) { KeshObject = owner; }
  virtual bool IsStreamed() { return FIsStreamed; }
  virtual bool IsEmpty() { return false; }
  // The element that receives the XML content read for this attribute.
  virtual TKeshElement* GetXMLTarget() { return this; }
  virtual void SetXMLValue(const std::string& text) { SetAsString(text); }

  // "<" Name ">" content "</" Name ">"
  std::string GetXML() override;

 protected:
  TKeshObject* KeshObject = nullptr;  // not owned

 private:
  bool FIsStreamed = true;
};

class TKelAttribute : public TCustomKeshAttribute {
  KEL_CLASS(TKelAttribute, TCustomKeshAttribute)
 public:
  std::string Description;
  int32_t Max = 0;
  int32_t MaxLength = 0;  // 0: unlimited
  int32_t Min = 0;

  TAttributeManager* GetManager() const { return Manager; }
  // Leaves the old manager and joins the new one (which makes its owner the attribute's).
  void SetManager(TAttributeManager* manager);
  std::string GetKindName() const { return KelAttrTypeName(Kind); }
  // By ResetMode: 1 nothing, 2 RestoreDefault, else Clear.
  void ResetValue();

  // Takes a value from non-empty text; the base cannot.
  virtual void ParseString(const std::string& text);
  virtual void SetMax(int32_t value) { Max = value; }
  virtual void SetMin(int32_t value) { Min = value; }

  std::string GetAsString() override;
  // Non-empty text is parsed, empty text resets the value.
  void SetAsString(const std::string& text) override;
  std::string GetXMLContent() override { return GetAsString(); }

  // An update bracket of the attribute also brackets its manager and so its owner.
  void BeginUpdate() override;
  void EndUpdate() override;
  void Changed() override;
  // Also acknowledges the owner object.
  void AcknowledgeChange() override;

 protected:
  // A freed attribute leaves its manager.
  void Finalise() override;

 private:
  TAttributeManager* Manager = nullptr;  // not owned
};

class TKeshAttribute : public TKelAttribute {
  KEL_CLASS(TKeshAttribute, TKelAttribute)
 public:
  explicit TKeshAttribute(TAttributeManager* manager = nullptr, std::string name = {},
                          std::string description = {}, bool active = true);

  bool Active = true;
  // Hides the base object's event: an attribute tells its own change, once alive.
  std::function<void(TKeshAttribute* Sender)> OnChange;

  virtual bool IsNil() { return false; }
  // Not while the attribute is inside its own update bracket.
  virtual bool CanModify() { return !IsUpdating(); }
  void AssignElement(TKeshElement* element) override;

  void BeginInternalUpdate() { ++InternalUpdate; }
  void EndInternalUpdate() { --InternalUpdate; }
  bool InInternalUpdate() const { return InternalUpdate > 0; }

  void Changed() override;

 protected:
  // After the plain construction: name, description, manager, Active, streamed.
  void Construct() override;

 private:
  TAttributeManager* CreateManager;
  std::string CreateName;
  bool CreateActive;
  int32_t InternalUpdate = 0;
};
