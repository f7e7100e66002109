/*
 * Turns load placeholders into real objects on demand. GetObject first gets the owner's real
 * object, which may build a chain of placeholders from the outermost owner inwards, then has the
 * owner's collection or object attribute make the object. LoadInto fills it, moves the workspace
 * entry from placeholder to object under the same session ID, and hands owned items on as deferred
 * session IDs, so they are not built along with it. The placeholder then frees itself, so a caller
 * of GetObject must keep only the returned pointer.
 */
#include "keshxml/Kel_TKeshCachedObject.h"

#include <algorithm>

#include "keshxml/Kel_ObjectXML.h"
#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "keshxml/Kel_TObjectAttribute.h"
#include "keshxml/Kel_XMLText.h"
#include "kel_common/Kel_Strings.h"
#include "kel_common/Kel_Exception.h"

namespace {

// Pairs of one name together, names in order, each name's pairs in the order they came.
template <class T>
std::vector<std::pair<std::string, T>> ByName(std::vector<std::pair<std::string, T>> items) {
  // The sort must be stable to keep the order within a name: b1, a1, b2 becomes a1, b1, b2.
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return items;
}

}  // namespace

TKeshCachedObject::TKeshCachedObject(TKeshWorkSpace* workSpace, int32_t ownerSessionID,
                                     std::string elementName, std::string holderName,
                                     std::string oid)
    : SessionID(NextSessionID()),
      OwnerSessionID(ownerSessionID),
      OIDText(std::move(oid)),
      ElementName(std::move(elementName)),
      WorkSpace(workSpace),
      HolderName(std::move(holderName)) {}

void TKeshCachedObject::AfterConstruction() {
  TObject::AfterConstruction();
  // Without a workspace the placeholder stays unregistered: it can still collect texts, but
  // GetObject and LoadInto fail their assertions.
  if (WorkSpace) WorkSpace->RegisterObject(this);
}

void TKeshCachedObject::AddAttributeText(const std::string& name, const std::string& text) {
  AttributeTexts.emplace_back(name, text);
}

void TKeshCachedObject::AddOwnedItem(const std::string& name, int32_t sessionID) {
  OwnedItems.emplace_back(name, sessionID);
}

void TKeshCachedObject::AddReference(const std::string& name, const std::string& oid) {
  References.emplace_back(name, oid);
}

// Scans in the order added, so the first of several equal names wins; LoadInto instead sets each
// of them in turn.
std::string TKeshCachedObject::GetAttributeText(const std::string& name) const {
  for (const auto& [attribute, text] : AttributeTexts)
    if (attribute == name) return text;
  throw Exception("Attribute \"" + name + "\" not found");
}

TKeshObject* TKeshCachedObject::GetObject() {
  KEL_ASSERT(!Deleted, "This cached object has been deleted");
  KEL_ASSERT(WorkSpace, "Cannot create the actual KeshObject with a WorkSpace");
  // Must come before the owner lookup: an entry that owns itself would find itself there and call
  // GetObject without end.
  if (OwnerSessionID == SessionID)
    kel::AssertFailed(
        ("Incorrectly cached object. Owner Session ID (" + std::to_string(OwnerSessionID) +
         ") = Session ID (" + std::to_string(SessionID) + ")")
            .c_str(),
        __FILE__, __LINE__);
  // LoadInto sets this before the placeholder goes, so a call that arrives while the object
  // finishes loading gets that object, not a second one.
  if (RealObject) return RealObject;
  IKeshObject* ownerEntry = WorkSpace->FindBySessionID(OwnerSessionID);
  if (!ownerEntry) throw Exception("Unable to locate the Owner Object for this IKeshObject");
  // If the owner is a placeholder too, this runs its LoadInto, which hands this item's session ID
  // to the collection or attribute searched below.
  TKeshObject* owner = ownerEntry->GetObject();
  if (!owner) throw Exception("Unable to locate the Owner Object for this IKeshObject");

  TKeshObject* made = nullptr;
  bool madeHere = false;  // a collection's new item; an object attribute keeps its own
  if (TCustomKeshObjectCollection* found = owner->Collections()->FindCollection(HolderName)) {
    auto* collection = dynamic_cast<TKeshObjectCollection*>(found);
    if (!collection)
      throw Exception("Trying to add an object to a collection that doesn't accept them");
    TKeshObjectReference* reference = nullptr;
    for (int i = 0; i < collection->ReferenceCount() && !reference; ++i)
      if (collection->Reference(i)->GetTargetSessionID() == SessionID)
        reference = collection->Reference(i);
    if (!reference) throw Exception("The collection did not contain a reference to this object");
    made = reference->GetSource()->CreateFromSource(this);
    madeHere = true;
  } else if (auto* attribute =
                 dynamic_cast<TObjectAttribute*>(owner->Attributes()->FindAttribute(HolderName))) {
    made = attribute->CreateFromSource(this);
    // Cleared before LoadInto, so the attribute no longer counts as deferred while its object is
    // being filled.
    attribute->DeferredState = dsNone;
  }
  if (!made) throw Exception("Unable to locate the Owner target relation");
  try {
    LoadInto(made);
  } catch (...) {
    // An attribute's object stays with its attribute. On this path the placeholder is not
    // released.
    if (madeHere) FreeObject(made);
    throw;
  }
  // The object stands in the placeholder's place now; the placeholder goes.
  Release();
  return made;
}

void TKeshCachedObject::LoadInto(TKeshObject* object) {
  KEL_ASSERT(WorkSpace, "Cannot load into an object unless the workspace is defined");
  KEL_ASSERT(object->TCustomKeshObject::GetWorkSpace() == WorkSpace,
             "The workspace for the cached object and the object to load into must be the same");
  TObjectXMLReading reading;
  object->ClearContent();
  // The object leaves the workspace before its session ID changes, because entries are found by
  // that ID; it is registered again below under the placeholder's ID.
  WorkSpace->UnregisterObject(object);
  object->TCustomKeshObject::UnbindReferrers();
  object->SessionID = SessionID;

  for (const auto& [name, text] : AttributeTexts)
    if (TKelAttribute* attribute = object->Attributes()->FindAttribute(name))
      attribute->SetXMLValue(text);
  for (const auto& [name, oid] : References) {
    auto* collection =
        dynamic_cast<TKeshObjectReferenceCollection*>(object->Collections()->FindCollection(name));
    if (!collection) continue;
    // References go only into a collection that does not own its objects; owned ones arrive
    // through OwnedItems.
    if (collection->GetOwnsObjects())
      throw Exception("Trying to add an reference to a collection that doesn't accept them");
    collection->AddOID(oid);
  }
  // The name picks the holder, a collection before an attribute. With neither, the item keeps its
  // placeholder in the workspace but is not linked to the object.
  for (const auto& [name, itemSessionID] : OwnedItems) {
    TKeshCachedObject* item = PlaceholderOf(itemSessionID, object);
    item->OwnerSessionID = SessionID;
    KEL_ASSERT(item->OwnerSessionID != item->SessionID,
               "OwnerSessionID and Session ID cannot be the same value");
    if (auto* collection =
            dynamic_cast<TKeshObjectCollection*>(object->Collections()->FindCollection(name))) {
      collection->AddDeferred(WorkSpace, itemSessionID);
    } else if (auto* attribute =
                   dynamic_cast<TObjectAttribute*>(object->Attributes()->FindAttribute(name))) {
      attribute->DeferredSessionID = itemSessionID;
      attribute->DeferredWorkSpace = WorkSpace;
      attribute->DeferredState = dsDeferred;
    }
  }

  // Both carry the same session ID, so the placeholder leaves before the object enters.
  WorkSpace->UnregisterObject(this);
  WorkSpace->RegisterObject(object);
  RealObject = object;
  if (IKeshObject* owner = WorkSpace->FindBySessionID(OwnerSessionID))
    if (TKeshObject* ownerObject = owner->GetObject()) object->SetParent(ownerObject);
  object->DoAfterLoad();
}

TKeshCachedObject* TKeshCachedObject::PlaceholderOf(int32_t sessionID, TKeshObject* owner) {
  IKeshObject* entry = WorkSpace->FindBySessionID(sessionID);
  auto* placeholder = entry ? dynamic_cast<TKeshCachedObject*>(entry->GetInstance()) : nullptr;
  if (!placeholder)
    throw Exception(
        std::string("While assigning Owner ID to owned object an object retrieved from workspace "
                    "wasn't a cached object, but an already created object.") +
        CRLF + "Retrieved Object Class = " +
        (entry ? entry->GetInstance()->ClassName() : std::string("nil")) + CRLF +
        "Owner Object Class = " + owner->ClassName());
  return placeholder;
}

void TKeshCachedObject::Release() {
  if (WorkSpace && ListIndex >= 0) WorkSpace->UnregisterObject(this);
  Deleted = true;
  FreeObject(this);
}

// Works down the tree of owned placeholders; items that are already real objects are left alone.
// GetObject calls Release instead, because the new object's deferred items still need their
// placeholders.
void TKeshCachedObject::Free() {
  if (WorkSpace)
    for (const auto& item : OwnedItems)
      if (IKeshObject* entry = WorkSpace->FindBySessionID(item.second))
        if (dynamic_cast<TKeshCachedObject*>(entry->GetInstance())) entry->Free();
  Release();
}

std::string TKeshCachedObject::GetXML() {
  std::string content;
  for (const auto& [name, text] : AttributeTexts) {
    if (!content.empty()) content += CRLF;
    content += "<" + name + ">" + EscapeXMLText(text) + "</" + name + ">";
  }
  // One element per name, holding the owned placeholders (each followed by a blank line, as
  // an owning collection writes its objects) or one "<OID>" line per reference.
  auto group = [&](const auto& items, auto&& itemText) {
    // Only the inner loop advances i. For names a, a, b it runs i from 0 to 2, closes a, and the
    // outer loop then opens b; unsorted a, b, a would write a twice.
    for (size_t i = 0; i < items.size();) {
      const std::string& name = items[i].first;
      if (!content.empty()) content += CRLF;
      content += "<" + name + ">" + CRLF;
      for (; i < items.size() && items[i].first == name; ++i) content += itemText(items[i].second);
      content += "</" + name + ">";
    }
  };
  group(ByName(OwnedItems), [&](int32_t sessionID) {
    // An item no longer in the workspace adds no text, though the element for its name is still
    // written.
    IKeshObject* item = WorkSpace ? WorkSpace->FindBySessionID(sessionID) : nullptr;
    return item ? item->GetXML() + CRLF : std::string();
  });
  group(ByName(References),
        [](const std::string& oid) { return "<OID>" + EscapeXMLText(oid) + "</OID>" + CRLF; });
  if (content.empty()) return "<" + ElementName + "></" + ElementName + ">" + CRLF;
  return "<" + ElementName + ">" + CRLF + content + CRLF + "</" + ElementName + ">" + CRLF;
}
