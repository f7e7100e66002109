/*
 * Gives an object its session ID, workspace, attributes, collections and list of referrers, and
 * takes them down again. Construct settles the workspace, Constructed registers the object there,
 * and Finalise unregisters it before its content is freed. A change travels outward: Changed marks
 * the workspace modified, and ChangeNotified tells the referrers. FindElement resolves a path step
 * by step, handing what is left of it to the element just found.
 */
#include "keshxml/Kel_TCustomKeshObject.h"

#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TKeshObjectReference.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "kel_common/Kel_Exception.h"
#include "vantex/Kel_TGuiController.h"

namespace {
// One counter serves the objects of every workspace; it is raised before it is returned, so the
// first ID is 1.
int32_t SessionCounter = 0;
}

int32_t NextSessionID() {
  SessionCounter = kel::CheckedAdd(SessionCounter, 1);
  return SessionCounter;
}

TCustomKeshObject::TCustomKeshObject(TKeshWorkSpace* workSpace)
    : WorkSpace(workSpace), CreatedIn(true) {}

void TCustomKeshObject::Construct() {
  // The workspace it was made in is its own from here on: not yet registered, as the object
  // is not alive yet. None is as wrong here as it is for SetWorkSpace.
  if (CreatedIn) KEL_ASSERT(WorkSpace, "KeshObjects cannot be assigned a nil WorkSpace");
  SessionID = NextSessionID();
  // An object made without a workspace gets one here; SetWorkSpace refuses null, so construction
  // cannot go on without it.
  if (!WorkSpace) SetWorkSpace(WorkSpaceForNewObject(this));
  TKeshElement::Construct();
}

void TCustomKeshObject::SetWorkSpace(TKeshWorkSpace* workSpace) {
  KEL_ASSERT(workSpace, "KeshObjects cannot be assigned a nil WorkSpace");
  // Setting the same workspace again does nothing; a different one fails the assertion below, as
  // an object stays where it was first put.
  if (workSpace == WorkSpace) return;
  KEL_ASSERT(!WorkSpace, "Cannot change the workspace for an object once it has been assigned");
  WorkSpace = workSpace;
  // An object that is not alive yet is left for Constructed to register, so that it is not
  // registered twice.
  if (GetState() == fosAlive)
    if (TKeshObject* object = AsKeshObject()) workSpace->RegisterObject(object);
}

void TCustomKeshObject::Initialise() {
  TKeshElement::Initialise();
  TGuiController::NewInstance();
  // Set as soon as the reference is taken: Finalise tests it and gives back only a reference that
  // Initialise took.
  HoldsGuiController = true;
  FCollections = New<TCollectionManager>(this);
  FAttributes = New<TAttributeManager>(this);
  FReferrers = New<TKeshObjectReferenceList>();
}

void TCustomKeshObject::Constructed() {
  TKeshElement::Constructed();
  if (WorkSpace)
    if (TKeshObject* object = AsKeshObject()) WorkSpace->RegisterObject(object);
}

void TCustomKeshObject::Destroying() {
  // The list is null if Initialise did not get as far as making it.
  if (FReferrers) FReferrers->NotifyDestroyed();
  TKeshElement::Destroying();
}

void TCustomKeshObject::Finalise() {
  if (WorkSpace)
    if (TKeshObject* object = AsKeshObject()) WorkSpace->UnregisterObject(object);
  if (HoldsGuiController) {
    // The instance this object holds a reference on, so the one it took.
    TGuiController* controller = TGuiController::SharedInstance();
    // The lock spans the freeing of both managers and is released on failure too. It must be
    // released before FreeInstance, while this object's reference still holds the controller.
    controller->Lock();
    try {
      FreeAndNil(FCollections);
      FreeAndNil(FAttributes);
    } catch (...) {
      controller->Unlock();
      throw;
    }
    controller->Unlock();
    controller->FreeInstance();
    HoldsGuiController = false;
  }
  FreeAndNil(FReferrers);
  TKeshElement::Finalise();
}

void TCustomKeshObject::Changed() {
  if (WorkSpace) WorkSpace->SetModified(true);
  // Cleared before the inherited call, so that whatever runs from there already sees this change
  // as unpublished.
  ChangePublished = false;
  TKeshElement::Changed();
}

void TCustomKeshObject::ChangeNotified() {
  TKeshElement::ChangeNotified();
  // Referrers hear of the change only after the object's own notification has run.
  if (FReferrers) FReferrers->NotifyChanged();
}

void TCustomKeshObject::Activate() {
  TKeshElement::Activate();
  for (int i = 0; i < FAttributes->GetCount(); ++i) FAttributes->GetAttribute(i)->Activate();
  for (int i = 0; i < FCollections->GetCount(); ++i) FCollections->GetCollection(i)->Activate();
}

std::string TCustomKeshObject::GetDisplayText() {
  std::string text = DoGetDisplayText();
  // Acknowledged only after the text is built; if building it raises, the change stays
  // unacknowledged.
  AcknowledgeChange();
  return text;
}

void TCustomKeshObject::RenderListItem(TKeshListViewItem* item) {
  item->ClearSubItems();
  item->SetData(this);
}

void TCustomKeshObject::UnbindReferrers() {
  if (FReferrers) FReferrers->UnbindAll();
}

TKeshElement* TCustomKeshObject::FindChild(const std::string& name) {
  // An empty name or "self" in any case means the object itself. An attribute is looked for before
  // a collection, so it wins when both bear the name.
  if (name.empty() || UpperCase(name) == "SELF") return this;
  if (TKelAttribute* attribute = FAttributes->FindAttribute(name)) return attribute;
  return FCollections->FindCollection(name);
}

void TCustomKeshObject::ClearContent() {
  TGuiControllerLock lock;
  FAttributes->ResetAll();
  FCollections->ClearAll();
}

void TCustomKeshObject::Free() { FreeObject(this); }

void TCustomKeshObject::SetAsString(const std::string& value) {
  throw Exception("Cannot set an Object with a string");
}

TKeshElement* TCustomKeshObject::FindElement(const std::string& path) {
  auto unknown = [&](const std::string& name) {
    return EKeshExpressionError("Invalid Expression \"" + path +
                                "\" unknown collection or attribute \"" + name + "\"");
  };
  size_t bracket = path.find('[');
  if (bracket != std::string::npos) {
    std::string name = path.substr(0, bracket);
    TCustomKeshObjectCollection* collection = FCollections->FindCollection(name);
    if (!collection) throw unknown(name);
    // The bracket stays in what is handed on: "Items[0]" looks up "Items" and passes "[0]" to the
    // collection.
    return collection->FindElement(path.substr(bracket));
  }
  size_t arrow = path.find("->");
  if (arrow != std::string::npos) {
    std::string name = path.substr(0, arrow);
    TKeshElement* child = FindChild(name);
    if (!child) throw unknown(name);
    // For "Unit->Name" the arrow is at 4, so "Unit" is found here and "Name", from index 6, is
    // resolved by that child.
    return child->FindElement(path.substr(arrow + 2));
  }
  if (TKeshElement* child = FindChild(path)) return child;
  throw EKeshExpressionError("Invalid Expression \"" + path +
                             "\" unknown collection or attribute of " + ClassName());
}

TKeshElement* TCustomKeshObject::PropertyCall(const std::string& name) {
  // The name is taken whole, as one child: unlike FindElement, this follows no arrows or brackets.
  if (TKeshElement* child = FindChild(name)) return child;
  throw EKeshExpressionError("\"" + name + "\" is an unknown collection or attribute");
}
