// Attribute base classes: a named, typed value that belongs to one object through the
// object's attribute manager. Holds the change and update protocol that every kind shares,
// the conversions a kind may refuse, the validation error of refused values, and the
// factory that makes an attribute from its kind.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "keshxml/Kel_TKeshElement.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Variant.h"

class TAttributeManager;
class TKeshAttribute;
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
KEL_EXCEPTION(EAttributeFactoryError, Exception)

// A value an attribute refuses: shown as numbered error 101000 with the message as its text.
//   throw MakeDialogException<EKeshAttributeValidationException>(message);
class EKeshAttributeValidationException : public EKelCustomDialogException {
  KEL_CLASS(EKeshAttributeValidationException, EKelCustomDialogException)
 public:
  explicit EKeshAttributeValidationException(const std::string& message)
      : EKelCustomDialogException(TContentStrings{message}) {}
  int32_t GetErrorID() const override { return 101000; }
  TKelError* CreateKelError() const override;
};

// "Error Converting from <from> to <to>"
[[noreturn]] void RaiseAttributeConversionError(const std::string& from, const std::string& to);

// The members of the attribute classes stand in an order that leaves no gaps: an object
// holds several attributes of each of these classes.
class TCustomKeshAttribute : public TKeshElement {
  KEL_CLASS(TCustomKeshAttribute, TKeshElement)
 public:
  // Set by each kind's Initialise.
  kelAttrType Kind = catString;
  // 1 keep the value, 2 RestoreDefault, anything else Clear.
  uint8_t ResetMode = 0;
  // Set by every change; cleared only by its users.
  bool Modified = false;

 private:
  bool FIsStreamed = true;

 protected:
  // TKelAttribute's, kept here where it takes no room: its manager is the one it joins once
  // constructed, not yet one it belongs to.
  bool ManagerToJoin = false;

 public:
  // TKeshAttribute's, kept here where it takes no room.
  bool Active = true;

 public:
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
  // GetXML at the end of out.
  virtual void AppendXML(std::string& out) { out += GetXML(); }

 protected:
  TKeshObject* KeshObject = nullptr;  // not owned
};

class TKelAttribute : public TCustomKeshAttribute {
  KEL_CLASS(TKelAttribute, TCustomKeshAttribute)

 private:
  TAttributeManager* Manager = nullptr;  // not owned

 public:
  TSharedText Description;
  int32_t Max = 0;
  int32_t MaxLength = 0;  // 0: unlimited
  int32_t Min = 0;

  // An attribute of the class registered for the kind, set up as the constructor would.
  static TKeshAttribute* CreateByKind(TAttributeManager* manager, const std::string& name,
                                      kelAttrType kind, const std::string& description,
                                      bool active);

  // None while the attribute is being constructed.
  TAttributeManager* GetManager() const { return ManagerToJoin ? nullptr : Manager; }
  // Leaves the old manager and joins the new one (which makes its owner the attribute's).
  void SetManager(TAttributeManager* manager);
  std::string GetKindName() const { return KelAttrTypeName(Kind); }
  // By ResetMode: 1 nothing, 2 RestoreDefault, else Clear.
  void ResetValue();

  // Null unless a kind gives its value.
  virtual TVariant GetAsVariant() { return TVariant::Null(); }
  // Takes a value from non-empty text; the base cannot.
  virtual void ParseString(const std::string& text);
  // Every kind implements it; the base raises EAbstractClass.
  virtual void SetAsVariant(const TVariant& value);
  virtual void SetMax(int32_t value) { Max = value; }
  virtual void SetMin(int32_t value) { Min = value; }
  // Conversions a kind does not support raise the conversion error.
  virtual bool GetAsBoolean();
  virtual TDateTime GetAsDateTime();
  virtual double GetAsFloat();
  virtual int32_t GetAsInteger();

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
  // The conversion error from this kind to "<Unspecified>".
  [[noreturn]] void RaiseCannotConvert();
  // The manager to join once constructed, set by the constructor.
  void JoinOnceConstructed(TAttributeManager* manager) {
    Manager = manager;
    ManagerToJoin = manager != nullptr;
  }
  TAttributeManager* ManagerToJoinOnceConstructed() const {
    return ManagerToJoin ? Manager : nullptr;
  }
};

class TKeshAttribute : public TKelAttribute {
  KEL_CLASS(TKeshAttribute, TKelAttribute)
 public:
  explicit TKeshAttribute(TAttributeManager* manager = nullptr, TSharedText name = {},
                          TSharedText description = {}, bool active = true);

 private:
  int32_t InternalUpdate = 0;

 public:
  // Hides the base object's event: an attribute tells its own change, once alive.
  TSparseEvent<void(TKeshAttribute* Sender)> OnChange;

  virtual bool IsNil() { return false; }
  // Not while the attribute is inside its own update bracket.
  virtual bool CanModify() { return !IsUpdating(); }
  void AssignElement(TKeshElement* element) override;

  // Models that keep two attributes in step tell their own writes from a user's by these.
  void BeginInternalUpdate() { ++InternalUpdate; }
  void EndInternalUpdate() { --InternalUpdate; }
  bool InInternalUpdate() const { return InternalUpdate > 0; }

  void Changed() override;

 protected:
  // After the plain construction: manager and streamed.
  void Construct() override;
  // A kind's store: the change is told once, when the bracket closes.
  template <class T>
  void StoreValue(T& field, T value) {
    BeginUpdate();
    field = std::move(value);
    EndUpdate();
  }
};

// Offered a new value before it is validated and stored: the handler may replace it and may
// set Allow (which enters as "the value differs") to drop the change or force an equal one.
template <class T>
using TValueChangingEvent =
    TSparseEvent<void(TKeshAttribute* Sender, const T& OldValue, T& NewValue, bool& Allow)>;

// Whether a new value is the old one. Negative zero is not zero: a float attribute writes it
// as "-0" and must read it back as it was.
template <class T>
bool SameAttributeValue(const T& a, const T& b) {
  return a == b;
}
inline bool SameAttributeValue(double a, double b) {
  return a == b && std::signbit(a) == std::signbit(b);
}

// Whether the change is to go ahead; value may have been replaced.
template <class T>
bool OfferChange(TKeshAttribute* sender, const TValueChangingEvent<T>& handler, const T& old,
                 T& value) {
  bool allow = !SameAttributeValue(value, old);
  if (handler) handler(sender, old, value, allow);
  return allow;
}

// The attribute classes by kind, in registration order.
class TAttributeFactory : public TObject {
  KEL_CLASS(TAttributeFactory, TObject)
 public:
  // A class registered before (under any kind) raises "Duplicate class". A second class for
  // a kind is listed but never found.
  void RegisterClass(TClass cls, kelAttrType kind);
  // The first class registered under the kind; none raises EKeshAttributeException
  // "Attribute Type <kind> does not have a registered class".
  TClass FindClass(kelAttrType kind) const;
  TKeshAttribute* CreateAttribute(kelAttrType kind) const;

 private:
  std::vector<std::pair<std::string, TClass>> Classes;
};

// The one factory, made on first use.
TAttributeFactory* AttributeFactory();

// Module start and end: the end frees the factory.
void InitialiseKeshAttribute();
void FinaliseKeshAttribute();

// Every attribute module in start order (object and boolean, string, integer, float, date,
// the enumerated-value repository, blob), and their ends in reverse.
void InitialiseKeshAttributeKinds();
void FinaliseKeshAttributeKinds();
