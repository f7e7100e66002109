/*
 * Resolves tag-database OIDs to facade objects within one current project and, when asked, has
 * missing applications and groups made. FindObjectByOID and MakeMissing share one walk,
 * FindFacadeObject, which parses the OID and goes down from network to application to group; its
 * flag decides whether a gap ends the walk or is filled. CurrentProject is the state behind it:
 * while it is null, only "INSTALLATION" and project OIDs can resolve, so a project has to be
 * selected first.
 */
#include "tagfacade/TTagDataBaseWorkSpace.h"

#include "tagfacade/TagApi.h"
#include "tagfacade/TagOid.h"
#include "kel_common/Kel_Strings.h"
#include "keshxml/Kel_TKeshObjectList.h"

TTagDataBaseWorkSpace::TTagDataBaseWorkSpace() {
  Version = "1.0";
  SaveInStudio = true;
}

// Null when no installation is assigned and also when the assigned object is of another type.
TTagZarnInstallation* TTagDataBaseWorkSpace::GetInstallation() const {
  return dynamic_cast<TTagZarnInstallation*>(Installation);
}

void TTagDataBaseWorkSpace::SetCurrentProject(TTagProject* project) {
  if (project == CurrentProject) return;
  CurrentProject = project;
  // Runs after the switch, so a referrer that resolves again looks in the new project, not in the
  // one just left.
  UnbindAllReferrers();
  if (!project) return;
  try {
    project->Networks->LoadIfNeeded();
  } catch (...) {
    // Were the project kept, a second call with it would return at the first line and never try
    // the load again.
    CurrentProject = nullptr;
    throw;
  }
}

void TTagDataBaseWorkSpace::SelectProjectByName(const std::string& name) {
  // Clearing first leaves no project current when the name is unknown, and makes choosing the
  // current project again go through the unbinding and loading.
  SetCurrentProject(nullptr);
  TIndexedKeshObjectList* objects = GetObjectList();
  for (int i = objects->GetCount() - 1; i >= 0; --i) {
    IKeshObject* item = objects->Item(i);
    auto* project = item ? dynamic_cast<TTagProject*>(item->GetObject()) : nullptr;
    if (project && project->GetState() != fosDestroying &&
        UpperCase(project->GetTagName()) == UpperCase(name)) {
      SetCurrentProject(project);
      return;
    }
  }
  throw ETagFacadeProjectNotFoundError("Unable to find project \"" + name + "\"");
}

std::string TTagDataBaseWorkSpace::GetID() {
  return CurrentProject ? CurrentProject->GetTagName() : std::string();
}

void TTagDataBaseWorkSpace::SetID(const std::string&) {
  throw ETagKeshFacadeError("Cannot Set the ID of a TTagDataBaseWorkSpace");
}

TOIDAttribute* TTagDataBaseWorkSpace::CreateOIDAttribute(TCustomKeshObject* object) {
  auto* facadeObject = dynamic_cast<TTagZarnObject*>(object);
  KEL_ASSERT(facadeObject, "Only TTagZarnObjects can live in a TTagDataBaseWorkSpace");
  auto* oid = New<TUserDefinedOid>(nullptr, "OID", "", false);
  // The callback holds a plain pointer, so the attribute must not be read once the object is gone.
  oid->OnGetOid = [facadeObject] { return facadeObject->BuildOid(); };
  return oid;
}

bool TTagDataBaseWorkSpace::AcceptsObject(TObject* object) {
  return object && object->InheritsFrom(TTagZarnObject::StaticClass());
}

// Only forgets the pointer; unlike SetCurrentProject it does not unbind the referrers.
void TTagDataBaseWorkSpace::ProjectDestroying(TTagProject* project) {
  if (CurrentProject == project) CurrentProject = nullptr;
}

TKeshObject* TTagDataBaseWorkSpace::FindObjectByOID(const std::string& oid) {
  TKeshObject* found = nullptr;
  try {
    found = FindFacadeObject(oid, false);
  } catch (const EQaldoAccessException&) {
    // Without the gateway nothing can be looked up or made; the referrer keeps its path.
    return nullptr;
  } catch (const EConvertError&) {
    return nullptr;
  }
  // An object on its way out counts as not found, so that no reference binds to it.
  if (found && found->GetState() == fosDestroying) return nullptr;
  return found;
}

bool TTagDataBaseWorkSpace::IsMissing(const std::string& oid) {
  TTagOidNumbers numbers;
  const TTagOidKind kind = ParseOidNumbers(oid, numbers);
  // Without the gateway the lists are what was read before: nothing can be told missing.
  if ((kind != tokApplication && kind != tokGroup) || !TagIsConnected()) return false;
  // An absent network would also make the lookup below fail. Application 56 of network 254 is
  // therefore not called missing when the project has no network 254.
  if (!FindObjectByOID("N" + std::to_string(numbers.Network))) return false;
  return FindObjectByOID(oid) == nullptr;
}

TKeshObject* TTagDataBaseWorkSpace::MakeMissing(const std::string& oid) {
  TKeshObject* made = FindFacadeObject(oid, true);
  return made && made->GetState() != fosDestroying ? made : nullptr;
}

TKeshObject* TTagDataBaseWorkSpace::FindFacadeObject(const std::string& oid, bool make) {
  if (oid == "INSTALLATION") return Installation;
  if (oid == "LOCAL_NETWORK") {
    if (!CurrentProject) return nullptr;
    std::string name;
    TagLocalNetworkName(CurrentProject->GetTagName(), name);
    return CurrentProject->Networks->FindByTagName(Trim(name));
  }
  TTagOidNumbers numbers;
  const TTagOidKind kind = ParseOidNumbers(oid, numbers);
  // Handled before the check for a current project, because projects are found through the
  // installation alone.
  if (kind == tokProject) {
    TTagZarnInstallation* installation = GetInstallation();
    return installation ? installation->Projects->FindByAddress(numbers.Project) : nullptr;
  }
  if (kind == tokInvalid || !CurrentProject) return nullptr;
  auto* network =
      dynamic_cast<TTagZarnNetwork*>(CurrentProject->Networks->FindByAddress(numbers.Network));
  if (kind == tokNetwork) return network;
  auto applicationIn = [&](TTagZarnNetwork* in) {
    return in ? dynamic_cast<TTagZarnApplication*>(
                    in->Applications->FindByAddress(numbers.Application))
              : nullptr;
  };
  if (!network) return nullptr;
  TTagZarnApplication* application = applicationIn(network);
  if (!application && make) {
    // For group 5 of application 56 in network 254, a missing application 56 is made in every
    // network, but group 5 is then asked only of network 254's application.
    CreateApplicationInAllNetworks(CurrentProject, numbers.Application);
    application = applicationIn(network);
    // Only the first network shows an application made for all of them (or one the database
    // had already): the others read theirs again.
    if (!application) {
      network->Applications->Attach(network);
      application = applicationIn(network);
    }
  }
  // A group OID ends here too if its application is still not found, since the groups are reached
  // through it.
  if (kind == tokApplication || !application) return application;
  TTagZarnGroupManager* groups = application->Groups;
  if (TTagZarnObject* group = groups->FindByAddress(numbers.Group)) return group;
  if (!make) return nullptr;
  if (TTagZarnGroup* group = groups->CreateMissingGroup(numbers.Group)) return group;
  // The database had it since the groups were read.
  groups->Attach(application);
  return groups->FindByAddress(numbers.Group);
}

// The project must not be null. An exception from one network ends the loop, and the networks
// after it are not asked.
void CreateApplicationInAllNetworks(TTagProject* project, int32_t number) {
  TTagZarnNetworkManager* networks = project->Networks;
  for (int i = 0; i < networks->GetCount(); ++i)
    networks->NetworkAt(i)->Applications->CreateMissingApplication(number);
}
