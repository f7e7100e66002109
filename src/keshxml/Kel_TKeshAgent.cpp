/*
 * Reads values out of request lists, and registers agent classes and verbs so that an agent can be
 * made for an object class.
 */
#include "keshxml/Kel_TKeshAgent.h"

#include "kel_common/Kel_Strings.h"

bool TKeshAgent::GetRequestValue(const std::string& name, const TRequestList& requests,
                                 std::string& value) {
  const std::string key = name + "=";
  for (const std::string& request : requests) {
    if (request.find(key) == std::string::npos) continue;
    // The request "Style=A=B" gives "A=B" for the name "Style", since only the first "="
    // separates.
    value = request.substr(request.find('=') + 1, 255);
    return true;
  }
  return false;
}

TKeshAgentRegistration* TKeshAgentFactory::RegisterAgent(TClass objectClass, TClass agentClass) {
  TKeshAgentRegistration* registration = AddRegistration();
  registration->ObjectClass = objectClass;
  registration->AgentClass = agentClass;
  return registration;
}

TKeshAgentRegistration* TKeshAgentFactory::AddRegistration() {
  auto* registration = New<TKeshAgentRegistration>();
  Add(registration);
  return registration;
}

void TKeshAgentFactory::RegisterVerb(const std::string& verb) {
  // Tested before the verb is added, so a refused one leaves the list unchanged.
  for (const std::string& known : Verbs)
    if (SameText(known, verb)) throw Exception("Duplicate Verb Registered:" + verb);
  Verbs.push_back(verb);
}

TKeshAgent* TKeshAgentFactory::CreateAgentFor(TClass objectClass) {
  // The first match decides; a later registration of the same object class is not reached.
  for (TKeshAgentRegistration* registration : *this) {
    if (registration->ObjectClass != objectClass) continue;
    TObject* made = registration->AgentClass->Create();
    if (auto* agent = dynamic_cast<TKeshAgent*>(made)) return agent;
    // An object that is no agent is not handed out, so it is freed here.
    FreeObject(made);
    return nullptr;
  }
  return nullptr;
}
