// Messages of the publish/subscribe bus, the per-subscriber results of one delivery and the
// stack of messages in delivery.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_TPersistent.h"

// The answer of one subscriber to one delivery.
class TMessageResult : public TObject {
  KEL_CLASS(TMessageResult, TObject)
 public:
  bool GetHandled() const { return (Flags & 1u) != 0; }
  void SetHandled(bool value) {
    Flags = value ? static_cast<uint8_t>(Flags | 1u) : static_cast<uint8_t>(Flags & ~1u);
  }

 private:
  uint8_t Flags = 0;
};

// The results of one delivery; owns them.
class TMessageResultList : public TObject {
  KEL_CLASS(TMessageResultList, TObject)
 public:
  int Count() const { return static_cast<int>(Items.size()); }
  TMessageResult* Item(int index) const { return Items.at(index).get(); }
  // Takes ownership; a result that is already listed is not added again.
  int Add(TMessageResult* result);
  bool AllHandled() const;

 private:
  std::vector<TOwned<TMessageResult>> Items;
};

class TMessage : public TPersistent {
  KEL_CLASS(TMessage, TPersistent)
 public:
  int32_t Value = 0;
  bool Cancelled = false;

  void AssignTo(TPersistent* Dest) override;
  // Same class and InternalMatch.
  bool Matches(TMessage* other);
  virtual bool InternalMatch(TMessage* other);
  virtual std::string GetDescription();
};

KEL_EXCEPTION(EMessageStackError, Exception)
KEL_EXCEPTION(EMessageStackDuplicateMessageError, Exception)

// Messages in delivery, bottom first; does not own them.
class TMessageStack : public TObject {
  KEL_CLASS(TMessageStack, TObject)
 public:
  int32_t Capacity = 500;
  bool Unique = true;

  virtual int Push(TMessage* message);
  int Count() const { return static_cast<int>(Items.size()); }
  TMessage* Item(int index) const { return Items.at(index); }

 private:
  std::vector<TMessage*> Items;
};
