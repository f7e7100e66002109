/*
 * Ties workspaces to the shared studio and implements the kind that keeps its objects in an index.
 * A workspace registers after construction and leaves before destruction, holding a studio
 * reference in between. Lookups by OID or session ID go through the index. XML is built by
 * appending header, body and footer to one string, the body of an XML-file workspace being the
 * text of its root object.
 */
#include "keshxml/Kel_TKeshWorkSpace.h"

#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TKeshObjectList.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "keshxml/Kel_TOIDAttribute.h"
#include "keshxml/Kel_XMLText.h"
#include "kel_common/Kel_Exception.h"
#include "platform/Environment.h"
#include "vantex/Kel_TGuiController.h"

void TKeshWorkSpace::AfterConstruction() {
  TBASEObject::AfterConstruction();
  Studio = TKeshStudio::NewInstance();
  Studio->RegisterWorkSpace(this);
  // Runs after the registration, so the hook finds this workspace in the studio's list.
  if (Notify) Studio->WorkSpaceCreated(this);
}

void TKeshWorkSpace::BeforeDestruction() {
  if (Studio) {
    // The studio may already have gone at module end.
    if (TKeshStudio::SharedInstance() == Studio) {
      // Leaves the list before the reference is given back, because giving back the last one frees
      // the studio.
      Studio->UnregisterWorkSpace(this);
      TKeshStudio::FreeInstance();
    }
    Studio = nullptr;
  }
  TBASEObject::BeforeDestruction();
}

void TKeshWorkSpace::AdoptObject(IKeshObject* object) { object->SetWorkSpace(this); }

void TKeshWorkSpace::RemoveObject(IKeshObject* object) {
  throw Exception("Cannot remove from list as KeshObjects must have a WorkSpace");
}

std::string TKeshWorkSpace::GetXML() {
  std::string xml;
  AppendXML(xml);
  return xml;
}

void TKeshWorkSpace::AppendXML(std::string& out) {
  out += GetXMLHeader();
  AppendBodyXML(out);
  out += GetXMLFooter();
}

// The values are escaped: a bus project name (the tag database's ID) with a quote or "&"
// must not make the file unreadable.
std::string TKeshWorkSpace::GetXMLHeader() {
  std::string header = "<workspace type=\"" + EscapeXMLText(GetWorkSpaceType()) + "\" version=\"" +
                       EscapeXMLText(Version) + "\"";
  std::string id = GetID();
  // An empty ID is left out altogether; the loader reads a missing attribute as an empty ID, so
  // both ways agree.
  if (!id.empty()) header += " id=\"" + EscapeXMLText(id) + "\"";
  return header + ">";
}

std::string TKeshWorkSpace::GetObjectPath(TKeshObject* object) {
  KEL_ASSERT(object, "Assertion failure");
  return GetWorkSpaceType() + "|" + object->GetOIDText();
}

TManagedWorkSpace::TManagedWorkSpace(bool notify)
    : TKeshWorkSpace(notify), Objects(New<TIndexedKeshObjectList>()) {}

TManagedWorkSpace::~TManagedWorkSpace() { FreeObject(Objects); }

void TManagedWorkSpace::BeforeDestruction() {
  // The inherited part comes first: the workspace is out of the studio's list before its objects
  // are cut loose, and no path search reaches it meanwhile.
  TKeshWorkSpace::BeforeDestruction();
  bool stillListed = false;
  for (int i = 0; i < Objects->GetCount(); ++i) {
    IKeshObject* object = Objects->Item(i);
    if (!object) continue;
    stillListed = true;
    // Objects that outlive their workspace must not reach back into it.
    if (auto* real = dynamic_cast<TCustomKeshObject*>(object->GetInstance()))
      real->ForgetWorkSpace();
  }
  if (stillListed && plat::DebuggerPresent())
    ShowDebugMessageBox("Kel Debug",
                        "Workspace has been freed which still owns objects. Check Debug");
  // Also sets the pointer to nil, so the destructor does not free the list a second time.
  FreeAndNil(Objects);
}

void TManagedWorkSpace::RegisterObject(IKeshObject* object) { Objects->Add(object); }

void TManagedWorkSpace::UnregisterObject(IKeshObject* object) { Objects->Remove(object); }

TKeshObject* TManagedWorkSpace::FindObjectByOID(const std::string& oid) {
  IKeshObject* found = Objects->FindByOID(oid);
  if (!found) return nullptr;
  TKeshObject* object = found->GetObject();
  // An object can still be listed while it is being destroyed; it counts as not found, so that no
  // new reference is bound to it.
  if (object && object->GetState() == fosDestroying) return nullptr;
  return object;
}

IKeshObject* TManagedWorkSpace::FindBySessionID(int32_t sessionID) {
  return Objects->FindBySessionID(sessionID);
}

// Unlike FindObjectByOID, this also answers an object that is being destroyed; the caller must
// check its state where that matters.
TKeshObject* TManagedWorkSpace::ObjectBySessionID(int32_t sessionID) {
  IKeshObject* found = Objects->FindBySessionID(sessionID);
  return found ? found->GetObject() : nullptr;
}

void TManagedWorkSpace::ReindexObject(TKeshObject* object) { Objects->Reindex(object); }

void TManagedWorkSpace::ListObjectPaths(TKeshObjectReferenceCollection* collection, bool clear) {
  KEL_ASSERT(collection, "Collection must be assigned");
  if (clear) collection->Clear();
  // The type is put before each OID, even in the default workspace, where the studio's
  // GetObjectPath gives the bare OID.
  for (int i = 0; i < Objects->GetCount(); ++i)
    if (IKeshObject* object = Objects->Item(i))
      collection->AddOID(GetWorkSpaceType() + "|" + object->GetOID());
}

void TManagedWorkSpace::UnbindAllReferrers() {
  TGuiControllerLock lock;
  for (int i = 0; i < Objects->GetCount(); ++i)
    if (IKeshObject* object = Objects->Item(i)) object->UnbindReferrers();
}

TOIDAttribute* TKeshMemoryWorkSpace::CreateOIDAttribute(TCustomKeshObject* object) {
  return New<TGuidOid>(nullptr, "OID", "", false);
}

std::string TKeshXMLFileWorkSpace::GetBodyXML() {
  return RootObject ? GetXMLText(RootObject) : std::string();
}

void TKeshXMLFileWorkSpace::AppendBodyXML(std::string& out) {
  // Appends straight to the output, which spares the copy that the inherited version makes through
  // GetBodyXML. Without a root object the body stays empty.
  if (RootObject) AppendXMLText(RootObject, out);
}
