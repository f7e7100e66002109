/*
 * Each save, load or delete is one request on an agent. RunRequest takes the kept agent or a new
 * one, hands it the request, and AfterRequest then keeps or frees it by its KeepAgent flag, which
 * is read again once the request has run.
 */
#include "keshxml/Kel_TPersistableObject.h"

TKeshAgent* TPersistableObject::AgentForRequest() {
  if (KeptAgent && !KeptAgent->KeepAgent) FreeAndNil(KeptAgent);
  return KeptAgent ? KeptAgent : CreateAgent();
}

void TPersistableObject::AfterRequest(TKeshAgent* agent) {
  if (agent->KeepAgent) {
    KeptAgent = agent;
  } else {
    // Cleared before the free, so that KeptAgent does not go on pointing at a freed agent.
    if (agent == KeptAgent) KeptAgent = nullptr;
    FreeObject(agent);
  }
}

void TPersistableObject::RunRequest(const std::function<void(TKeshAgent*)>& request,
                                    bool endAgent) {
  TKeshAgent* agent = AgentForRequest();
  try {
    request(agent);
  } catch (...) {
    if (endAgent) agent->KeepAgent = false;
    AfterRequest(agent);
    throw;
  }
  if (endAgent) agent->KeepAgent = false;
  AfterRequest(agent);
}

void TPersistableObject::SaveWith(const TRequestList& requests) {
  RunRequest([&](TKeshAgent* agent) { agent->SaveWith(requests); }, false);
}

void TPersistableObject::LoadWith(const TRequestList& requests) {
  RunRequest([&](TKeshAgent* agent) { agent->LoadWith(requests); }, false);
}

// Deleting always ends the agent.
void TPersistableObject::Delete() {
  RunRequest([](TKeshAgent* agent) { agent->Delete(); }, true);
}

void TPersistableObject::Finalise() {
  FreeAndNil(KeptAgent);
  TIdentifiableObject::Finalise();
}
