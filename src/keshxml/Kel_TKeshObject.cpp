/*
 * Builds up an object's identity in layers and derives its texts from it. Each Initialise runs the
 * inherited one first and then adjusts the OID attribute made at the bottom layer. A change of
 * identity travels from the attribute through its manager to the owning object, which has the
 * workspace index it again.
 */
#include "keshxml/Kel_TKeshObject.h"

#include <cstdint>

#include "keshxml/Kel_TPersistableObject.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TKeshObjectReference.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "keshxml/Kel_TOIDAttribute.h"
#include "keshxml/Kel_XMLText.h"
#include "kel_common/Kel_Strings.h"

// --- TFoundationObject

namespace {
// Every object's identity tells its object the same way: one handler, shared by all.
const TSparseEvent<void(TKeshAttribute*)>& IdentityChangeHandler() {
  static const TSparseEvent<void(TKeshAttribute*)> handler = [] {
    TSparseEvent<void(TKeshAttribute*)> made;
    // The handler captures nothing and finds its object through the attribute it is given, which
    // is why one copy can serve all of them.
    made = [](TKeshAttribute* identity) {
      if (TAttributeManager* manager = identity->GetManager())
        if (auto* object = ClassCast<TFoundationObject>(manager->GetOwner())) object->OIDChanged();
    };
    return made;
  }();
  return handler;
}
}  // namespace

void TFoundationObject::Initialise() {
  TCustomKeshObject::Initialise();
  // The workspace makes the attribute, so the object must already belong to one when it is
  // initialised.
  OIDAttribute = GetWorkSpace()->CreateOIDAttribute(this);
  OIDAttribute->SetIsStreamed(false);
  OIDAttribute->OnChange = IdentityChangeHandler();
  OIDAttribute->SetManager(Attributes());
}

void TFoundationObject::Finalise() {
  HeaderLines.reset();
  TCustomKeshObject::Finalise();
  OIDAttribute = nullptr;  // freed with the attribute manager
}

void TFoundationObject::OIDChanged() {
  // Without a workspace, or for an object that is no TKeshObject, there is no index entry to
  // renew.
  if (GetWorkSpace())
    if (auto* object = ClassCast<TKeshObject>(this)) GetWorkSpace()->ReindexObject(object);
}

std::string TFoundationObject::DoGetDisplayText() {
  int32_t index = Attributes()->GetDisplayIndex();
  // The number is the object's address in decimal, so this text differs from run to run.
  if (index < 0) return ClassName() + ":" + std::to_string(reinterpret_cast<uintptr_t>(this));
  return Attributes()->GetAttribute(index)->GetAsString();
}

std::string GetXMLText(TFoundationObject* object) {
  std::string text;
  AppendXMLText(object, text);
  return text;
}

void AppendXMLText(TFoundationObject* object, std::string& out) {
  // What the caller already has in out lies before start and is neither trimmed nor given new line
  // ends.
  const size_t start = out.size();
  if (object->HeaderLines)
    for (const std::string& line : *object->HeaderLines) out.append(line).append("\r\n");
  object->AppendXML(out);
  // Every line joined by CR LF; the element's own lines have it already.
  EndLinesWithCRLF(out, start);
  // Trimmed of blanks and line breaks at both ends.
  size_t end = out.size();
  while (end > start && static_cast<unsigned char>(out[end - 1]) <= ' ') --end;
  out.resize(end);
  // With "AB" already in out and CR LF, "<x/>", CR LF added, start is 2, end drops from 10 to 8
  // and begin rises to 4; erasing 2 characters at 2 leaves "AB<x/>". The unsigned casts keep bytes
  // above 127 from counting as blanks where char is signed.
  size_t begin = start;
  while (begin < end && static_cast<unsigned char>(out[begin]) <= ' ') ++begin;
  out.erase(start, begin - start);
}

// --- TKeshObject

void TKeshObject::Initialise() {
  ListIndex = -1;
  TFoundationObject::Initialise();
  // Has to follow the inherited Initialise, which creates the attribute.
  GetOIDAttribute()->OwnerKeshObject = this;
}

std::string TKeshObject::GetOIDText() {
  return GetOIDAttribute() ? GetOIDAttribute()->GetAsString() : std::string();
}

void TKeshObject::AddReferrer(TKeshObjectReference* reference) {
  KEL_ASSERT(GetState() != fosDestroying, "Cannot subscribe to an object that is being destroyed");
  Referrers()->Add(reference);
}

void TKeshObject::RemoveReferrer(TKeshObjectReference* reference) {
  if (Referrers()) Referrers()->Remove(reference);
}

void TKeshObject::SetParent(TKeshObject* parent) {
  // A parent with no workspace is refused too when this object has one; an object with no
  // workspace takes any parent, and null clears it.
  if (TCustomKeshObject::GetWorkSpace() && parent &&
      parent->TCustomKeshObject::GetWorkSpace() != TCustomKeshObject::GetWorkSpace())
    throw Exception("Cannot parent to an object not in same workspace");
  Parent = parent;
}

// --- TIdentifiableObject

void TIdentifiableObject::Initialise() {
  TKeshObject::Initialise();
  // Reverses the false set by TFoundationObject::Initialise, so it must come after the inherited
  // call.
  GetOIDAttribute()->SetIsStreamed(true);
}

TKeshAgent* TIdentifiableObject::CreateAgent() {
  TKeshAgentFactory* factory = TCustomKeshObject::GetWorkSpace()->AgentFactory;
  if (!factory)
    throw EKeshPersistenceException("No KeshAgent Factory, persistence operation not possible");
  TKeshAgent* agent = factory->CreateAgentFor(ClassType());
  if (!agent)
    throw EKeshPersistenceException("Kesh Agent not found in Agent Factory: " + ClassName());
  // Target is null when this object is not a TPersistableObject; the agent is returned all the
  // same.
  agent->Target = dynamic_cast<TPersistableObject*>(this);
  return agent;
}

bool TIdentifiableObject::HasRequest(std::string_view name, const TRequestList& requests) {
  // Whole entries are compared, case included: "save" does not match "save=1".
  for (const std::string& request : requests)
    if (request == name) return true;
  return false;
}
