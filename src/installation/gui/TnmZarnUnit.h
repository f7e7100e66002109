// The browser node of one database unit, and the factory that decides which node manager a
// unit type gets and which dialog director belongs to it.
#pragma once

#include <string>

#include "installation/gui/TNodeManager.h"
#include "kel_common/Kel_TObjectManager.h"

class TZarnUnit;

class TnmZarnUnit : public TnmBASE {
  KEL_CLASS(TnmZarnUnit, TnmBASE)
 public:
  TnmZarnUnit();

  TZarnUnit* GetUnit() const;
  TPersistableObject* ActiveTarget() override;
};

// One unit type name and the node manager class registered for it.
class TUnitNodeManagerRegistration : public TBASEObject {
  KEL_CLASS(TUnitNodeManagerRegistration, TBASEObject)
 public:
  std::string UnitTypeName;
  TClass NodeManagerClass = nullptr;  // a TnmZarnUnit class
};

class TUnitNodeManagerFactory : public TTypedObjectManager<TUnitNodeManagerRegistration> {
  KEL_CLASS(TUnitNodeManagerFactory, TTypedObjectManager<TUnitNodeManagerRegistration>)
 public:
  // Appends; a second registration of a name is kept but never found.
  TUnitNodeManagerRegistration* AddNew(const std::string& unitTypeName, TClass nodeManagerClass);
  void Register(const std::string& unitTypeName, TClass nodeManagerClass) {
    AddNew(unitTypeName, nodeManagerClass);
  }
  // The registered class's node manager, or a plain TnmZarnUnit; the caller owns it.
  TnmZarnUnit* CreateNodeManager(const std::string& unitTypeName);
  // The director class a node manager of the type offers; none without a registration.
  TClass DirectorClassForType(const std::string& unitTypeName);
  // The director a node manager of the type chooses for the unit; none without a registration.
  TClass DirectorForUnit(const std::string& unitTypeName, TKeshElement* unit);
  TUnitNodeManagerRegistration* GetItem(int index) const {
    return TTypedObjectManager::GetItem(index);
  }

 private:
  // The first registration whose name matches ignoring case; none when there is none.
  TUnitNodeManagerRegistration* Find(const std::string& unitTypeName) const;
};

// The process-wide factory (nullptr outside its module's life).
TUnitNodeManagerFactory* UnitNodeManagerFactory();
void InitialiseUnitNodeManagerFactory();
void FinaliseUnitNodeManagerFactory();
