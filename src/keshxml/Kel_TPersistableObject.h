// An object that is saved, loaded and deleted through an agent of its workspace's factory,
// never by itself.
#pragma once

#include <functional>

#include "keshxml/Kel_TKeshAgent.h"

class TPersistableObject : public TIdentifiableObject {
  KEL_CLASS(TPersistableObject, TIdentifiableObject)
 public:
  using inherited::inherited;

  TKeshAgent* GetKeptAgent() const { return KeptAgent; }

  virtual void Save() { SaveWith({}); }
  virtual void SaveWith(const TRequestList& requests);
  // Deletes the object from the store; the object itself stays.
  virtual void Delete();
  virtual void LoadWith(const TRequestList& requests);
  virtual void Load() { LoadWith({}); }

 protected:
  void Finalise() override;

 private:
  // The kept agent while it still wants to be kept, else a new one.
  TKeshAgent* AgentForRequest();
  // Kept when it asks to be, else freed.
  void AfterRequest(TKeshAgent* agent);
  // One request on the agent; the agent is kept or freed afterwards, also when it raised.
  void RunRequest(const std::function<void(TKeshAgent*)>& request, bool endAgent);

  TKeshAgent* KeptAgent = nullptr;  // owned
};
