/*
 * Compares and copies bus messages, collects the results of one delivery and keeps the message
 * stack. Push relies on Matches, which requires an equal class before the virtual InternalMatch
 * compares contents, so an override may cast its argument to its own class.
 */
#include "vantex/Kel_TMessage.h"

int TMessageResultList::Add(TMessageResult* result) {
  // A result listed twice would have two owners and be freed twice.
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i].get() == result) return static_cast<int>(i);
  Items.emplace_back(result);
  return static_cast<int>(Items.size()) - 1;
}

// An empty list counts as handled, since the loop finds no unhandled result.
bool TMessageResultList::AllHandled() const {
  for (auto& r : Items)
    if (!r->GetHandled()) return false;
  return true;
}

void TMessage::AssignTo(TPersistent* Dest) {
  if (auto* msg = dynamic_cast<TMessage*>(Dest))
    msg->Value = Value;
  else
    TPersistent::AssignTo(Dest);
}

bool TMessage::Matches(TMessage* other) {
  return other && other->ClassType() == ClassType() && InternalMatch(other);
}

bool TMessage::InternalMatch(TMessage* other) {
  KEL_ASSERT(other && other->ClassType() == ClassType(),
             "InternalMatch called with an incorrect class of Message");
  return Value == other->Value;
}

std::string TMessage::GetDescription() { return {}; }

int TMessageStack::Push(TMessage* message) {
  if (static_cast<int64_t>(Items.size()) > Capacity)
    throw EMessageStackError("Message Stack overflow, maximum allowed messages exceeded");
  if (Unique)
    for (TMessage* existing : Items)
      if (existing->Matches(message))
        throw EMessageStackDuplicateMessageError(
            "Message matches an existing  message on Stack: Uniqueness in Force");
  Items.push_back(message);
  return static_cast<int>(Items.size()) - 1;
}
