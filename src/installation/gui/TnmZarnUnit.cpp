#include "installation/gui/TnmZarnUnit.h"

#include "installation/entity/TZarnInstallation.h"
#include "installation/entity/TZarnNetwork.h"
#include "installation/entity/TZarnUnit.h"
#include "kel_common/Kel_Strings.h"

namespace {
TUnitNodeManagerFactory* Factory = nullptr;

// A node manager of the class, made only to be asked and freed again.
TOwned<TnmZarnUnit> Temporary(TClass nodeManagerClass) {
  return TOwned<TnmZarnUnit>(dynamic_cast<TnmZarnUnit*>(nodeManagerClass->Create()));
}
}  // namespace

TnmZarnUnit::TnmZarnUnit() {
  AddEnabled = false;
  EditEnabled = true;
  EditCaption = "Edit Unit";
  DeleteEnabled = true;
  DeleteCaption = "Delete Unit";
  AddColumn("Unit Type", 150);
  ShowDirector = false;
  OpensModeless = true;
}

TZarnUnit* TnmZarnUnit::GetUnit() const { return dynamic_cast<TZarnUnit*>(Object); }

TPersistableObject* TnmZarnUnit::ActiveTarget() {
  TZarnNetwork* network = GetUnit() ? NetworkOf(GetUnit()) : nullptr;
  return network ? network->GetProject() : nullptr;
}

TUnitNodeManagerRegistration* TUnitNodeManagerFactory::AddNew(const std::string& unitTypeName,
                                                              TClass nodeManagerClass) {
  auto* registration = New<TUnitNodeManagerRegistration>();
  registration->UnitTypeName = unitTypeName;
  registration->NodeManagerClass = nodeManagerClass;
  Add(registration);
  return registration;
}

TUnitNodeManagerRegistration* TUnitNodeManagerFactory::Find(const std::string& unitTypeName) const {
  const std::string wanted = UpperCase(unitTypeName);
  for (TUnitNodeManagerRegistration* registration : *this)
    if (UpperCase(registration->UnitTypeName) == wanted) return registration;
  return nullptr;
}

TnmZarnUnit* TUnitNodeManagerFactory::CreateNodeManager(const std::string& unitTypeName) {
  if (TUnitNodeManagerRegistration* registration = Find(unitTypeName))
    if (auto* manager = dynamic_cast<TnmZarnUnit*>(registration->NodeManagerClass->Create()))
      return manager;
  return New<TnmZarnUnit>();
}

TClass TUnitNodeManagerFactory::DirectorClassForType(const std::string& unitTypeName) {
  TUnitNodeManagerRegistration* registration = Find(unitTypeName);
  if (!registration) return nullptr;
  TOwned<TnmZarnUnit> manager = Temporary(registration->NodeManagerClass);
  if (!manager) return nullptr;
  if (TClass directorClass = manager->DirectorClass()) return directorClass;
  return LookupDirectorClass(manager.get(), unitTypeName);
}

TClass TUnitNodeManagerFactory::DirectorForUnit(const std::string& unitTypeName, TKeshElement* unit) {
  TUnitNodeManagerRegistration* registration = Find(unitTypeName);
  if (!registration) return nullptr;
  TOwned<TnmZarnUnit> manager = Temporary(registration->NodeManagerClass);
  return manager ? LookupUnitDirector(manager.get(), unit) : nullptr;
}

TUnitNodeManagerFactory* UnitNodeManagerFactory() { return Factory; }

void InitialiseUnitNodeManagerFactory() {
  if (!Factory) Factory = New<TUnitNodeManagerFactory>();
}

void FinaliseUnitNodeManagerFactory() { FreeAndNil(Factory); }
