/*
 * Copies, compares and describes messages about one object's state, adding the observed pointer to
 * what the base class handles.
 */
#include "vantex/Kel_TObjectStateMessage.h"

#include <cstdint>

void TObjectStateMessage::AssignTo(TPersistent* Dest) {
  if (auto* msg = dynamic_cast<TObjectStateMessage*>(Dest)) msg->ObservedObject = ObservedObject;
  TMessage::AssignTo(Dest);
}

bool TObjectStateMessage::InternalMatch(TMessage* other) {
  if (TMessage::InternalMatch(other)) return true;
  return static_cast<TObjectStateMessage*>(other)->ObservedObject == ObservedObject;
}

std::string TObjectStateMessage::GetDescription() {
  if (!ObservedObject) return "Observed Object = nil";
  // The object is asked for its class name, so it must still be alive.
  return "Observed Object = [" + std::to_string(reinterpret_cast<uintptr_t>(ObservedObject)) +
         "] " + ObservedObject->ClassName();
}
