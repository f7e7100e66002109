#include "TZarnGroupReferenceAttribute.h"

#include "TagOid.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "keshxml/Kel_TKeshWorkSpace.h"

namespace {

std::string PathOf(TObjectReferenceAttribute* reference) {
  return reference->GetReference()->GetOID();
}

}  // namespace

void TZarnGroupReferenceAttribute::Initialise() {
  TKeshAttribute::Initialise();
  NetworkReference = NewReference();
  ApplicationReference = NewReference();
  GroupReference = NewReference();
}

void TZarnGroupReferenceAttribute::Finalise() {
  FreeAndNil(GroupReference);
  FreeAndNil(ApplicationReference);
  FreeAndNil(NetworkReference);
  TKeshAttribute::Finalise();
}

// Kept bound while the tag database reloads its objects.
TObjectReferenceAttribute* TZarnGroupReferenceAttribute::NewReference() {
  auto* reference = New<TObjectReferenceAttribute>(nullptr, "Group", "", true, true);
  reference->OnChange = [this](TKeshAttribute*) {
    if (!SettingAddresses) Changed();
  };
  return reference;
}

TKeshObject* TZarnGroupReferenceAttribute::GetGroup() { return GroupReference->GetObject(); }

TKeshObject* TZarnGroupReferenceAttribute::GetApplication() {
  return ApplicationReference->GetObject();
}

TKeshObject* TZarnGroupReferenceAttribute::GetNetwork() { return NetworkReference->GetObject(); }

void TZarnGroupReferenceAttribute::SetGroup(TKeshObject* group) {
  if (group == GroupReference->GetObject()) return;
  GroupReference->SetObject(group);
}

void TZarnGroupReferenceAttribute::SetNetwork(TKeshObject* network) {
  if (network == NetworkReference->GetObject()) return;
  NetworkReference->SetObject(network);
}

int32_t TZarnGroupReferenceAttribute::GetNetworkAddress() {
  int32_t n = 255;
  return NetworkNumberFromPath(PathOf(NetworkReference), n) ? n : 255;
}

int32_t TZarnGroupReferenceAttribute::GetApplicationAddress() {
  int32_t a = 255;
  return ApplicationNumberFromPath(PathOf(ApplicationReference), a) ? a : 255;
}

int32_t TZarnGroupReferenceAttribute::GetGroupAddress() {
  int32_t g = 255;
  return GroupNumberFromPath(PathOf(GroupReference), g) ? g : 255;
}

void TZarnGroupReferenceAttribute::SetAddresses(int32_t network, int32_t application,
                                                int32_t group) {
  if (SettingAddresses) return;
  // All three paths are built before any is set: a number out of range changes nothing.
  std::string networkPath = BuildNetworkPath(network);
  std::string applicationPath = BuildApplicationPath(network, application);
  std::string groupPath = BuildGroupPath(network, application, group);
  SettingAddresses = true;
  try {
    NetworkReference->SetXMLValue(networkPath);
    ApplicationReference->SetXMLValue(applicationPath);
    GroupReference->SetXMLValue(groupPath);
  } catch (...) {
    SettingAddresses = false;
    throw;
  }
  SettingAddresses = false;
  Changed();
}

void TZarnGroupReferenceAttribute::SetNetworkAddress(int32_t network) {
  SetAddresses(network, GetApplicationAddress(), GetGroupAddress());
}

void TZarnGroupReferenceAttribute::SetApplicationAddress(int32_t application) {
  SetAddresses(GetNetworkAddress(), application, GetGroupAddress());
}

void TZarnGroupReferenceAttribute::SetGroupAddress(int32_t group) {
  SetAddresses(GetNetworkAddress(), GetApplicationAddress(), group);
}

std::string TZarnGroupReferenceAttribute::GetAsString() {
  TKeshObject* group = GroupReference->GetObject();
  std::string text = group ? group->GetDisplayText() : std::string();
  AcknowledgeChange();
  return text;
}

void TZarnGroupReferenceAttribute::ParseString(const std::string& text) {
  if (TKeshObject* group = GroupReference->GetObject()) group->SetAsString(text);
}

void TZarnGroupReferenceAttribute::SetAsVariant(const TVariant&) {
  KEL_ASSERT(false, "Not supported");
}

// While nothing resolves (no gateway connection, no current project) the most specific path
// that is set is written, so that saving then does not lose the group.
std::string TZarnGroupReferenceAttribute::GetXMLContent() {
  std::string path;
  if (GroupReference->GetObject())
    path = PathOf(GroupReference);
  else if (ApplicationReference->GetObject())
    path = PathOf(ApplicationReference);
  else if (NetworkReference->GetObject())
    path = PathOf(NetworkReference);
  else
    for (TObjectReferenceAttribute* r : {GroupReference, ApplicationReference, NetworkReference})
      if (path.empty()) path = PathOf(r);
  AcknowledgeChange();
  return path;
}

void TZarnGroupReferenceAttribute::SetXMLValue(const std::string& text) {
  TTagOidNumbers numbers;
  switch (ParseOidNumbers(OIDOfPath(text), numbers)) {
    case tokNetwork:
      SetAddresses(numbers.Network, GetApplicationAddress(), GetGroupAddress());
      break;
    case tokApplication:
      SetAddresses(numbers.Network, numbers.Application, GetGroupAddress());
      break;
    case tokGroup:
      SetAddresses(numbers.Network, numbers.Application, numbers.Group);
      break;
    default:
      break;
  }
}

void TZarnGroupReferenceAttribute::AssignElement(TKeshElement* element) {
  auto* object = dynamic_cast<TKeshObject*>(element);
  if (!object || !object->TCustomKeshObject::GetWorkSpace()) return;
  if (object->TCustomKeshObject::GetWorkSpace()->GetWorkSpaceType() != "TAGDB") return;
  if (ParseTagOid(object->GetOIDText()) == tokGroup) SetGroup(object);
}

void TZarnGroupReferenceAttribute::Clear() {
  for (TObjectReferenceAttribute* r : {NetworkReference, ApplicationReference, GroupReference})
    r->GetReference()->Release();
}

bool TZarnGroupReferenceAttribute::IsEmpty() {
  return PathOf(NetworkReference).empty() && PathOf(ApplicationReference).empty() &&
         PathOf(GroupReference).empty();
}

TKeshElement* TZarnGroupReferenceAttribute::NamedElement(const std::string& upperName,
                                                         bool& found) {
  found = true;
  if (upperName.empty() || upperName == "GROUP") return GroupReference;
  if (upperName == "NETWORK") return NetworkReference;
  if (upperName == "APPLICATION") return ApplicationReference;
  if (upperName == "APPLICATIONS") {
    TKeshObject* network = NetworkReference->GetObject();
    return network ? network->Collections()->FindCollection("Applications") : nullptr;
  }
  if (upperName == "GROUPS") {
    TKeshObject* application = ApplicationReference->GetObject();
    return application ? application->Collections()->FindCollection("Groups") : nullptr;
  }
  found = false;
  return nullptr;
}

TKeshElement* TZarnGroupReferenceAttribute::FindElement(const std::string& path) {
  bool found = false;
  TKeshElement* element = NamedElement(UpperCase(path), found);
  return found ? element : this;
}

TKeshElement* TZarnGroupReferenceAttribute::PropertyCall(const std::string& name) {
  bool found = false;
  TKeshElement* element = name.empty() ? nullptr : NamedElement(UpperCase(name), found);
  if (!found)
    throw EKeshExpressionError("\"" + name + "\" is an unknown property of " + ClassName());
  return element;
}
