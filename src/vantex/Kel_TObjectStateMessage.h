// Messages about the state of one object. The class is the kind of change: handlers
// receive it as a parameter instead of a message object.
#pragma once

#include "vantex/Kel_TMessage.h"

class TObjectStateMessage : public TMessage {
  KEL_CLASS(TObjectStateMessage, TMessage)
 public:
  TObject* ObservedObject = nullptr;  // not owned

  void AssignTo(TPersistent* Dest) override;
  bool InternalMatch(TMessage* other) override;
  std::string GetDescription() override;
};

class TObjectChangedMessage : public TObjectStateMessage {
  KEL_CLASS(TObjectChangedMessage, TObjectStateMessage)
};

class TObjectCreatedMessage : public TObjectStateMessage {
  KEL_CLASS(TObjectCreatedMessage, TObjectStateMessage)
};

class TObjectDestroyedMessage : public TObjectStateMessage {
  KEL_CLASS(TObjectDestroyedMessage, TObjectStateMessage)
};
