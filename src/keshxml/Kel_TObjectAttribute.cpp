/*
 * Implements the attributes whose value is an object: one kind refers to an object, the other
 * holds one that goes when the attribute does. Both work through a TKeshObjectReference that has
 * the attribute as its holder, and its events lead back to the attribute's Changed. The holding
 * kind puts off work in two ways: Maker creates the object when HeldObject first needs it, and a
 * placeholder in DeferredWorkSpace keeps its XML until GetObject loads it. Code that must not set
 * off that loading therefore uses HeldObject or GetMadeObject instead of GetObject.
 */
#include "keshxml/Kel_TObjectAttribute.h"

#include <utility>

#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "keshxml/Kel_XMLText.h"

namespace {

// The attribute's update bracket closes whatever happens inside it.
template <class F>
void InUpdate(TKeshAttribute* attribute, F body) {
  // While the bracket is open, Changed publishes nothing. An exception that left it open would
  // keep the attribute silent from then on, so the catch closes it before passing the exception
  // on.
  attribute->BeginUpdate();
  try {
    body();
  } catch (...) {
    attribute->EndUpdate();
    throw;
  }
  attribute->EndUpdate();
}

}  // namespace

// --- TCustomObjectAttribute

void TCustomObjectAttribute::Initialise() {
  TKeshAttribute::Initialise();
  Kind = catObject;
}

TVariant TCustomObjectAttribute::GetAsVariant() {
  throw EKeshAttributeException("Attribute type is catObject, \"value\" cannot be read");
}

void TCustomObjectAttribute::SetAsVariant(const TVariant&) {
  throw EKeshAttributeException("Attribute type is catObject, \"value\" cannot be set");
}

void TCustomObjectAttribute::ParseString(const std::string& text) {
  if (!text.empty())
    throw EKeshAttributeException("Attribute type is catObject, AsString cannot be set");
  ResetValue();
}

TKeshElement* TCustomObjectAttribute::FindElement(const std::string& path) {
  // An empty path ends at the attribute itself; anything longer is looked up inside the object,
  // and finds nothing when no object is bound.
  if (path.empty()) return this;
  TKeshObject* object = GetObject();
  return object ? object->FindElement(path) : nullptr;
}

TKeshElement* TCustomObjectAttribute::PropertyCall(const std::string& name) {
  TKeshObject* object = GetObject();
  if (!object) return nullptr;
  if (!object->SupportsPropertyCalls())
    throw EKeshExpressionError("Referenced object does not support Property Calls");
  return object->PropertyCall(name);
}

// --- TObjectReferenceAttribute

// The reference of every such attribute shares these handlers, made once for the process:
// the reference finds its attribute as its holder.
const TKeshReferenceEvent& TObjectReferenceAttribute::ChangedWhenBoundOrReleased() {
  static const TKeshReferenceEvent handler = HolderHandler<TObjectReferenceAttribute>(
      [](TObjectReferenceAttribute* attribute, TKeshObjectReference*) { attribute->Changed(); });
  return handler;
}

const TKeshReferenceEvent& TObjectReferenceAttribute::ToldWhenTargetDestroyed() {
  static const TKeshReferenceEvent handler = HolderHandler<TObjectReferenceAttribute>(
      [](TObjectReferenceAttribute* attribute, TKeshObjectReference*) {
        if (attribute->OnTargetDestroyed) attribute->OnTargetDestroyed(attribute);
      });
  return handler;
}

void TObjectReferenceAttribute::Initialise() {
  TCustomObjectAttribute::Initialise();
  Reference = New<TKeshObjectReference>(false, KeepBound);
  // The holder is set before the events are connected, because the shared handlers reach their
  // attribute through it.
  Reference->SetHolder(this);
  Reference->OnReleased = ChangedWhenBoundOrReleased();
  Reference->OnChange = ChangedWhenBoundOrReleased();
  // A change inside the referenced object is not a change of the attribute.
  Reference->OnTargetChanged = nullptr;
  Reference->OnTargetDestroyed = ToldWhenTargetDestroyed();
}

void TObjectReferenceAttribute::Finalise() {
  FreeAndNil(Reference);
  TCustomObjectAttribute::Finalise();
}

TKeshObject* TObjectReferenceAttribute::GetObject() {
  AcknowledgeChange();
  return Reference->GetObject();
}

void TObjectReferenceAttribute::SetObject(TKeshObject* object) {
  if (!CanModify()) return;
  InUpdate(this, [&] {
    TKeshObject* current = Reference->GetObject();
    bool allow = object != current;
    // The handler is asked even when the object is the one already bound, but only while the
    // attribute is alive: binding during construction or teardown asks nobody.
    if (GetState() == fosAlive && OnChanging) OnChanging(this, current, allow, object);
    if (allow) Reference->SetObject(object);
  });
}

std::string TObjectReferenceAttribute::GetAsString() {
  TKeshObject* object = Reference->GetObject();
  std::string text = object ? object->GetDisplayText() : std::string();
  // Acknowledged last, so a change raised while the text was being made counts as read along with
  // it.
  AcknowledgeChange();
  return text;
}

void TObjectReferenceAttribute::ParseString(const std::string& text) {
  // The text goes to the referenced object and the binding stays as it is; with nothing bound it
  // is ignored.
  if (TKeshObject* object = Reference->GetObject()) object->SetAsString(text);
}

std::string TObjectReferenceAttribute::GetXMLContent() {
  // The XML holds the target's identity, not its content. It is escaped because a text identity
  // may contain markup characters.
  std::string path = EscapeXMLText(Reference->GetOID());
  AcknowledgeChange();
  return path;
}

void TObjectReferenceAttribute::SetXMLValue(const std::string& text) { Reference->SetOID(text); }

void TObjectReferenceAttribute::AssignElement(TKeshElement* element) {
  // Nil or an element that is not an object fails the cast and leaves the reference untouched, so
  // this cannot be used to unbind; Clear does that.
  if (auto* object = dynamic_cast<TKeshObject*>(element)) SetObject(object);
}

void TObjectReferenceAttribute::Clear() { Reference->Release(); }

void TObjectReferenceAttribute::RestoreDefault() { Reference->SetOID(DefaultOID); }

// --- TObjectAttribute

// The reference of every object attribute shares these handlers, made once for the process:
// the reference finds its attribute as its holder.
const TKeshReferenceEvent& TObjectAttribute::ChangedWhenTargetChanged() {
  static const TKeshReferenceEvent handler = HolderHandler<TObjectAttribute>(
      [](TObjectAttribute* attribute, TKeshObjectReference*) { attribute->Changed(); });
  return handler;
}

const TKeshReferenceEvent& TObjectAttribute::DroppedWhenTargetDestroyed() {
  static const TKeshReferenceEvent handler =
      HolderHandler<TObjectAttribute>([](TObjectAttribute* attribute, TKeshObjectReference*) {
        // Dropped before Changed goes out: a listener that calls GetObject would otherwise still
        // find dsDeferred and try to load XML into an object that is gone.
        attribute->DropDeferred();
        attribute->Changed();
      });
  return handler;
}

void TObjectAttribute::Initialise() {
  TCustomObjectAttribute::Initialise();
  DeferredState = dsNone;
}

TKeshObjectReference* TObjectAttribute::GetReference() {
  if (!Reference) {
    Reference = New<TKeshObjectReference>(true, true);
    Reference->SetHolder(this);
    Reference->OnTargetChanged = ChangedWhenTargetChanged();
    Reference->OnTargetDestroyed = DroppedWhenTargetDestroyed();
    // SetOwnerObject passes the owner on only to an existing reference, so one made later has to
    // fetch it here.
    Reference->SetOwnerObject(GetKeshObject());
  }
  return Reference;
}

void TObjectAttribute::Finalise() {
  DropDeferred();
  // The held object goes with the reference.
  FreeAndNil(Reference);
  TCustomObjectAttribute::Finalise();
}

void TObjectAttribute::DropDeferred() {
  // Only in dsDeferred is the placeholder still waiting to be read. During dsLoading GetObject is
  // busy with it, so just the state is reset.
  if (DeferredState == dsDeferred && DeferredWorkSpace)
    if (IKeshObject* placeholder = DeferredWorkSpace->FindBySessionID(DeferredSessionID))
      placeholder->Free();
  DeferredState = dsNone;
}

void TObjectAttribute::SetOwnerObject(TKeshObject* owner) {
  TCustomObjectAttribute::SetOwnerObject(owner);
  if (Reference) Reference->SetOwnerObject(owner);
}

TKeshObject* TObjectAttribute::HeldObject() {
  // Bound without the update bracket of SetObject: the owner always had this object, so
  // making it is no change of the owner.
  if (auto make = std::exchange(Maker, nullptr)) {
    // Maker was emptied before being run, so a call that comes back into HeldObject while the
    // object is being made does not make a second one. An attribute without an owner passes a null
    // workspace.
    TKeshObject* owner = GetKeshObject();
    GetReference()->SetObject(make(owner ? owner->GetWorkSpace() : nullptr));
  }
  return GetMadeObject();
}

TKeshObject* TObjectAttribute::GetObject() {
  AcknowledgeChange();
  HeldObject();
  if (DeferredState == dsDeferred) {
    KEL_ASSERT(GetMadeObject(), "No object to load XML into");
    // Set before loading starts: a nested GetObject then skips this block and returns the object
    // being filled, instead of starting the load again.
    DeferredState = dsLoading;
    TKeshObject* loaded = nullptr;
    try {
      if (DeferredWorkSpace) loaded = DeferredWorkSpace->ObjectBySessionID(DeferredSessionID);
    } catch (...) {
      // A failed load is not tried again. The exception reaches this caller, and later calls
      // return the object as the load left it.
      DeferredState = dsNone;
      throw;
    }
    DeferredState = dsNone;
    if (!loaded) throw Exception("Unable to resolve ID to Object");
  }
  return Reference ? Reference->GetObject() : nullptr;
}

TKeshObject* TObjectAttribute::CreateFromSource(IKeshObject*) { return HeldObject(); }

void TObjectAttribute::SetObject(TKeshObject* object) {
  if (!CanModify()) return;
  InUpdate(this, [&] {
    // An explicit choice cancels the pending creation, even when it is nil. With Maker set and
    // nothing made yet, SetObject(nullptr) returns at the next line, and HeldObject then finds no
    // Maker and stays empty.
    Maker = nullptr;
    if (object == GetMadeObject()) return;
    DeferredState = dsNone;
    GetReference()->SetObject(object);
  });
}

std::string TObjectAttribute::GetAsString() {
  std::string xml;
  // While loading is still put off, the XML is taken from the placeholder, so writing the
  // attribute out does not force its object to be loaded. If the placeholder cannot be found, the
  // held object supplies the XML.
  IKeshObject* placeholder = DeferredState == dsDeferred && DeferredWorkSpace
                                 ? DeferredWorkSpace->FindBySessionID(DeferredSessionID)
                                 : nullptr;
  if (placeholder)
    xml = placeholder->GetXML();
  else if (TKeshObject* object = HeldObject())
    xml = object->GetXML();
  AcknowledgeChange();
  return xml;
}

std::string TObjectAttribute::GetXML() {
  return "<" + GetName() + ">\r\n" + GetXMLContent() + "</" + GetName() + ">";
}

// HeldObject makes the object if need be but does not load deferred XML into it, as GetObject
// would.
TKeshElement* TObjectAttribute::GetXMLTarget() { return HeldObject(); }

void TObjectAttribute::Clear() {
  // Pending XML goes first, or the next GetObject would fill the cleared object again. The object
  // itself stays bound and only its content is emptied; one not yet made is not made for this.
  DropDeferred();
  if (TKeshObject* object = GetMadeObject()) object->ClearContent();
}

void TObjectAttribute::Activate() {
  TCustomObjectAttribute::Activate();
  // Activation reaches only an object that already exists; it neither runs Maker nor loads
  // deferred XML.
  if (TKeshObject* object = GetMadeObject()) object->Activate();
}

void InitialiseObjectAttribute() {
  AttributeFactory()->RegisterClass(TObjectAttribute::StaticClass(), catObject);
}
