// An event member that is seldom set. Empty, it takes the room of one pointer where a
// std::function takes four words, which counts in members of objects that a project holds
// by the ten thousand (attributes, references). It is set, tested and called as the
// std::function it holds.
#pragma once

#include <functional>
#include <memory>
#include <utility>

template <class Signature>
class TSparseEvent {
 public:
  using Function = std::function<Signature>;

  TSparseEvent() = default;
  TSparseEvent(const TSparseEvent& other) : TSparseEvent() { *this = other.Get(); }
  TSparseEvent& operator=(const TSparseEvent& other) { return *this = other.Get(); }
  TSparseEvent& operator=(Function handler) {
    if (handler)
      Handler = std::make_unique<Function>(std::move(handler));
    else
      Handler.reset();
    return *this;
  }

  explicit operator bool() const { return Handler != nullptr; }
  template <class... Args>
  decltype(auto) operator()(Args&&... args) const {
    return (*Handler)(std::forward<Args>(args)...);
  }
  // A copy of the handler, empty when none is set. A std::function made from the event
  // itself would hold the event, not its handler, and call it even when it is empty.
  Function Get() const { return Handler ? *Handler : Function(); }

 private:
  std::unique_ptr<Function> Handler;
};
