#include "tagfacade/TZarnGroupReferenceAttribute.h"

#include <functional>
#include <string>
#include <utility>

#include "tagfacade/TTagDataBaseWorkSpace.h"
#include "tagfacade/TagKeshFacade.h"
#include "tagfacade/TagOid.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "keshxml/Kel_TKeshWorkSpace.h"

namespace {

// Raises the flag for a scope and gives back what it found: whoever watches a reference may
// read it (and so resolve it) while the attribute sets it, and that read must not end the
// setting's guard, or the attribute's own writes come back to it as binds from outside.
class TSettingAddresses {
 public:
  explicit TSettingAddresses(bool& flag) : Flag(flag), Was(std::exchange(flag, true)) {}
  ~TSettingAddresses() { Flag = Was; }
  TSettingAddresses(const TSettingAddresses&) = delete;
  TSettingAddresses& operator=(const TSettingAddresses&) = delete;

 private:
  bool& Flag;
  bool Was;
};

// One of the attribute's three references: where the bus project lacks its object, it shows
// the number its path names, marked, rather than nothing.
class TTagPathReference : public TObjectReferenceAttribute {
  KEL_CLASS(TTagPathReference, TObjectReferenceAttribute)
 public:
  using inherited::inherited;
  std::function<std::string()> OnMissingText;

  bool IsNil() override { return inherited::IsNil() && MissingText().empty(); }
  std::string GetAsString() override {
    if (GetObject()) return inherited::GetAsString();
    std::string text = MissingText();
    AcknowledgeChange();
    return text;
  }

 private:
  std::string MissingText() { return OnMissingText ? OnMissingText() : std::string(); }
};

TTagDataBaseWorkSpace* TagWorkSpaceOf(const std::string& path) {
  const std::string type = WorkSpaceTypeOfPath(path);
  if (type.empty()) return nullptr;
  TKeshStudioRef studio;
  return dynamic_cast<TTagDataBaseWorkSpace*>(studio->FindWorkSpace(type));
}

bool PathIsMissing(const std::string& path) {
  TTagDataBaseWorkSpace* workSpace = path.empty() ? nullptr : TagWorkSpaceOf(path);
  return workSpace && workSpace->IsMissing(OIDOfPath(path));
}

}  // namespace

void TZarnGroupReferenceAttribute::Initialise() {
  TKeshAttribute::Initialise();
  NetworkReference = NewReference(&TZarnGroupReferenceAttribute::NetworkPath);
  ApplicationReference = NewReference(&TZarnGroupReferenceAttribute::ApplicationPath);
  GroupReference = NewReference(&TZarnGroupReferenceAttribute::GroupPath);
}

void TZarnGroupReferenceAttribute::Finalise() {
  FreeAndNil(GroupReference);
  FreeAndNil(ApplicationReference);
  FreeAndNil(NetworkReference);
  TKeshAttribute::Finalise();
}

// Kept bound while the tag database reloads its objects. A reference bound from outside (a
// bound control) gives its path to the attribute; one that merely lost its target does not.
TObjectReferenceAttribute* TZarnGroupReferenceAttribute::NewReference(
    std::string TZarnGroupReferenceAttribute::*path) {
  auto* reference = New<TTagPathReference>(nullptr, "Group", "", true, true);
  if (path != &TZarnGroupReferenceAttribute::NetworkPath)
    reference->OnMissingText = [this, path] {
      return MissingText(this->*path, path == &TZarnGroupReferenceAttribute::GroupPath);
    };
  reference->OnChange = [this, reference, path](TKeshAttribute*) {
    if (SettingAddresses) return;
    std::string bound = reference->GetReference()->GetOID();
    if (bound.empty()) return;
    NamesNothing = false;
    this->*path = bound;
    FollowChoice(path);
    Changed();
  };
  return reference;
}

namespace {

// The network, application and group a path names; -1 for each it does not.
struct TNamedNumbers {
  int32_t Network = -1;
  int32_t Application = -1;
  int32_t Group = -1;
};

TNamedNumbers NamedBy(const std::string& path) {
  TNamedNumbers named;
  if (!NetworkNumberFromPath(path, named.Network)) named.Network = -1;
  if (!ApplicationNumberFromPath(path, named.Application)) named.Application = -1;
  if (!GroupNumberFromPath(path, named.Group)) named.Group = -1;
  return named;
}

}  // namespace

// A part chosen from outside takes the parts above it from its own path and keeps those below
// it only where they lie within it: an application chosen anew must not carry the group of the
// one before, which saving, the compile and a move to another network would take for the
// installer's choice (and offer to make in the new application).
void TZarnGroupReferenceAttribute::FollowChoice(std::string TZarnGroupReferenceAttribute::*chosen) {
  const TNamedNumbers choice = NamedBy(this->*chosen);
  if (choice.Network < 0) return;
  const TNamedNumbers application = NamedBy(ApplicationPath);
  const TNamedNumbers group = NamedBy(GroupPath);
  int32_t a = choice.Application;
  if (chosen == &TZarnGroupReferenceAttribute::NetworkPath)
    a = application.Network == choice.Network ? application.Application : -1;
  int32_t g = choice.Group;
  if (chosen != &TZarnGroupReferenceAttribute::GroupPath)
    g = a >= 0 && group.Network == choice.Network && group.Application == a ? group.Group : -1;
  const std::pair<std::string TZarnGroupReferenceAttribute::*, std::string> paths[] = {
      {&TZarnGroupReferenceAttribute::NetworkPath, BuildNetworkPath(choice.Network)},
      {&TZarnGroupReferenceAttribute::ApplicationPath,
       a < 0 ? std::string() : BuildApplicationPath(choice.Network, a)},
      {&TZarnGroupReferenceAttribute::GroupPath,
       a < 0 || g < 0 ? std::string() : BuildGroupPath(choice.Network, a, g)},
  };
  TSettingAddresses setting(SettingAddresses);
  for (const auto& [member, wanted] : paths) {
    if (member == chosen || this->*member == wanted) continue;
    this->*member = wanted;
    ReferenceOf(member)->SetXMLValue(wanted);
  }
}

TObjectReferenceAttribute* TZarnGroupReferenceAttribute::ReferenceOf(
    std::string TZarnGroupReferenceAttribute::*path) const {
  if (path == &TZarnGroupReferenceAttribute::NetworkPath) return NetworkReference;
  if (path == &TZarnGroupReferenceAttribute::ApplicationPath) return ApplicationReference;
  return GroupReference;
}

TKeshObject* TZarnGroupReferenceAttribute::Resolve(TObjectReferenceAttribute* reference,
                                                   const std::string& path) {
  TKeshObjectReference* r = reference->GetReference();
  if (r->GetRefState() == rsBound && r->GetTarget()) return r->GetTarget();
  if (path.empty()) return nullptr;
  TKeshObject* found = FindObjectByPath(path);
  if (found) {
    TSettingAddresses setting(SettingAddresses);
    r->SetObject(found);
  }
  return found;
}

TTagZarnGroup* TZarnGroupReferenceAttribute::GetGroup() {
  return ResolveAs<TTagZarnGroup>(GroupReference, GroupPath);
}

TTagZarnApplication* TZarnGroupReferenceAttribute::GetApplication() {
  return ResolveAs<TTagZarnApplication>(ApplicationReference, ApplicationPath);
}

TTagZarnNetwork* TZarnGroupReferenceAttribute::GetNetwork() {
  return ResolveAs<TTagZarnNetwork>(NetworkReference, NetworkPath);
}

void TZarnGroupReferenceAttribute::SetGroup(TTagZarnGroup* group) {
  if (!group || group == GetGroup()) return;
  GroupReference->SetObject(group);
}

void TZarnGroupReferenceAttribute::SetNetwork(TTagZarnNetwork* network) {
  if (!network || network == GetNetwork()) return;
  NetworkReference->SetObject(network);
}

int32_t TZarnGroupReferenceAttribute::GetNetworkAddress() {
  int32_t n = 255;
  return NetworkNumberFromPath(NetworkPath, n) ? n : 255;
}

int32_t TZarnGroupReferenceAttribute::GetApplicationAddress() {
  int32_t a = 255;
  return ApplicationNumberFromPath(ApplicationPath, a) ? a : 255;
}

int32_t TZarnGroupReferenceAttribute::GetGroupAddress() {
  int32_t g = 255;
  return GroupNumberFromPath(GroupPath, g) ? g : 255;
}

void TZarnGroupReferenceAttribute::SetAddresses(int32_t network, int32_t application,
                                                int32_t group) {
  SetPaths(BuildNetworkPath(network), BuildApplicationPath(network, application),
           BuildGroupPath(network, application, group));
}

// All three paths are built before any is set: a number out of range changes nothing.
void TZarnGroupReferenceAttribute::SetNumbers(int32_t network, int32_t application, int32_t group,
                                              bool namesNothing) {
  const std::string networkPath = BuildNetworkPath(network);
  const std::string applicationPath =
      application < 0 ? std::string() : BuildApplicationPath(network, application);
  const std::string groupPath =
      application < 0 || group < 0 ? std::string() : BuildGroupPath(network, application, group);
  SetPaths(networkPath, applicationPath, groupPath, namesNothing);
}

void TZarnGroupReferenceAttribute::SetPaths(const std::string& networkPath,
                                            const std::string& applicationPath,
                                            const std::string& groupPath, bool namesNothing) {
  if (SettingAddresses) return;
  {
    TSettingAddresses setting(SettingAddresses);
    NamesNothing = namesNothing;
    NetworkPath = networkPath;
    ApplicationPath = applicationPath;
    GroupPath = groupPath;
    NetworkReference->SetXMLValue(networkPath);
    ApplicationReference->SetXMLValue(applicationPath);
    GroupReference->SetXMLValue(groupPath);
  }
  Changed();
}

int32_t TZarnGroupReferenceAttribute::NamedApplication() const {
  int32_t a = -1;
  if (ApplicationNumberFromPath(ApplicationPath, a) || ApplicationNumberFromPath(GroupPath, a))
    return a;
  return -1;
}

int32_t TZarnGroupReferenceAttribute::NamedGroup() const {
  int32_t g = -1;
  return GroupNumberFromPath(GroupPath, g) ? g : -1;
}

// Only what the reference names moves: a reference without an application (a device nobody
// has bound yet) must not come to name application and group 255, which a save would keep
// and the installer be asked to make.
void TZarnGroupReferenceAttribute::SetNetworkAddress(int32_t network) {
  SetNumbers(network, NamedApplication(), NamedGroup(), NamesNothing || IsEmpty());
}

void TZarnGroupReferenceAttribute::SetApplicationAddress(int32_t application) {
  SetAddresses(GetNetworkAddress(), application, GetGroupAddress());
}

void TZarnGroupReferenceAttribute::SetGroupAddress(int32_t group) {
  SetAddresses(GetNetworkAddress(), GetApplicationAddress(), group);
}

std::string TZarnGroupReferenceAttribute::MissingText(const std::string& path, bool group) {
  int32_t number = 0;
  const bool named =
      group ? GroupNumberFromPath(path, number) : ApplicationNumberFromPath(path, number);
  return named && PathIsMissing(path) ? AddressDisplayText(number) + "(missing)" : std::string();
}

std::string TZarnGroupReferenceAttribute::GetMissingPath() {
  const std::string& path = GroupPath.empty() ? ApplicationPath : GroupPath;
  return PathIsMissing(path) ? path : std::string();
}

void TZarnGroupReferenceAttribute::MakeMissing() {
  const std::string path = GetMissingPath();
  if (path.empty()) return;
  TagWorkSpaceOf(path)->MakeMissing(OIDOfPath(path));
  // The references find what was made.
  TSettingAddresses setting(SettingAddresses);
  NetworkReference->SetXMLValue(NetworkPath);
  ApplicationReference->SetXMLValue(ApplicationPath);
  GroupReference->SetXMLValue(GroupPath);
}

std::string TZarnGroupReferenceAttribute::GetAsString() {
  TKeshObject* group = GetGroup();
  std::string text = group ? group->GetDisplayText() : MissingText(GroupPath, true);
  AcknowledgeChange();
  return text;
}

void TZarnGroupReferenceAttribute::ParseString(const std::string& text) {
  if (TKeshObject* group = GetGroup()) group->SetAsString(text);
}

void TZarnGroupReferenceAttribute::SetAsVariant(const TVariant&) {
  KEL_ASSERT(false, "Not supported");
}

// The path written is the most specific one that is set, whether it resolves now or not: a
// group that cannot be reached at the moment (no gateway, a group the bus project lacks) must
// not be lost by saving. A network given only for its lists was never chosen: the file keeps
// the empty reference it held.
std::string TZarnGroupReferenceAttribute::GetXMLContent() {
  std::string path;
  if (!NamesNothing)
    for (const std::string* p : {&GroupPath, &ApplicationPath, &NetworkPath})
      if (path.empty()) path = *p;
  AcknowledgeChange();
  return path;
}

void TZarnGroupReferenceAttribute::SetXMLValue(const std::string& text) {
  TTagOidNumbers numbers;
  const TTagOidKind kind = ParseOidNumbers(OIDOfPath(text), numbers);
  // A path read from a file names bus addresses, each one byte: anything else is a file this
  // program did not write, not a fault of the program.
  const int parts = kind == tokGroup ? 3 : kind == tokApplication ? 2 : kind == tokNetwork ? 1 : 0;
  const int32_t addresses[] = {numbers.Network, numbers.Application, numbers.Group};
  for (int i = 0; i < parts; ++i)
    if (addresses[i] < 0 || addresses[i] > 255)
      throw MakeDialogException<EKeshAttributeValidationException>(
          "\"" + text + "\" is not a valid Zarn group reference");
  // The parts the path lacks are taken from what the reference names already, and stay
  // unnamed where it names nothing.
  switch (kind) {
    case tokNetwork: SetNumbers(numbers.Network, NamedApplication(), NamedGroup()); break;
    case tokApplication: SetNumbers(numbers.Network, numbers.Application, NamedGroup()); break;
    case tokGroup: SetAddresses(numbers.Network, numbers.Application, numbers.Group); break;
    default: break;
  }
}

void TZarnGroupReferenceAttribute::AssignElement(TKeshElement* element) {
  if (auto* group = dynamic_cast<TTagZarnGroup*>(element)) SetGroup(group);
}

void TZarnGroupReferenceAttribute::Clear() {
  NamesNothing = false;
  NetworkPath.clear();
  ApplicationPath.clear();
  GroupPath.clear();
  for (TObjectReferenceAttribute* r : {NetworkReference, ApplicationReference, GroupReference})
    r->GetReference()->Release();
}

bool TZarnGroupReferenceAttribute::IsEmpty() {
  return NetworkPath.empty() && ApplicationPath.empty() && GroupPath.empty();
}

TKeshElement* TZarnGroupReferenceAttribute::NamedElement(const std::string& upperName,
                                                         bool& found) {
  found = true;
  // A reference is handed out bound when its path names an object now.
  if (upperName.empty() || upperName == "GROUP") {
    Resolve(GroupReference, GroupPath);
    return GroupReference;
  }
  if (upperName == "NETWORK") {
    Resolve(NetworkReference, NetworkPath);
    return NetworkReference;
  }
  if (upperName == "APPLICATION") {
    Resolve(ApplicationReference, ApplicationPath);
    return ApplicationReference;
  }
  if (upperName == "APPLICATIONS") {
    TTagZarnNetwork* network = GetNetwork();
    return network ? network->Applications : nullptr;
  }
  if (upperName == "GROUPS") {
    TTagZarnApplication* application = GetApplication();
    return application ? application->Groups : nullptr;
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
