// Agents carry the save, load and delete requests of a persistable object to its store. The
// factory binds each object class, exactly, to an agent class and keeps the verb registry.
#pragma once

#include <string>
#include <vector>

#include "keshxml/Kel_TKeshObject.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_TObjectManager.h"

class TPersistableObject;

KEL_EXCEPTION(EKeshPersistenceException, Exception)

class TKeshAgent : public TKeshObject {
  KEL_CLASS(TKeshAgent, TKeshObject)
 public:
  using inherited::inherited;

  TPersistableObject* Target = nullptr;  // not owned
  // The target holds this agent for its next request.
  bool KeepAgent = false;

  virtual void Save() { SaveWith({}); }
  virtual void SaveWith(const TRequestList& requests) {}
  virtual void Delete() {}
  virtual void LoadWith(const TRequestList& requests) {}

  // True when one request equals the name exactly.
  static bool HasRequest(std::string_view name, const TRequestList& requests) {
    return TIdentifiableObject::HasRequest(name, requests);
  }
  // The first request that contains the name followed by "=": the text after its first "=",
  // at most 255 characters. False and the value untouched when none.
  static bool GetRequestValue(const std::string& name, const TRequestList& requests,
                              std::string& value);
};

class TKeshAgentRegistration : public TBASEObject {
  KEL_CLASS(TKeshAgentRegistration, TBASEObject)
 public:
  TClass ObjectClass = nullptr;
  TClass AgentClass = nullptr;
};

class TKeshAgentFactory : public TTypedObjectManager<TKeshAgentRegistration> {
  KEL_CLASS(TKeshAgentFactory, TObjectManager)
 public:
  // Verb names, compared without regard to case.
  std::vector<std::string> Verbs;

  // No duplicate check.
  TKeshAgentRegistration* RegisterAgent(TClass objectClass, TClass agentClass);
  TKeshAgentRegistration* AddRegistration();
  // A verb registered twice (any case) raises "Duplicate Verb Registered:<name>".
  void RegisterVerb(const std::string& verb);
  // An agent of the first registration whose object class is exactly the given one (a
  // subclass does not match its parent's registration); nil when none.
  TKeshAgent* CreateAgentFor(TClass objectClass);
};
