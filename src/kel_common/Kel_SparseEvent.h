// An event member that is seldom set. Empty, it takes the room of one pointer where a
// std::function takes four words, which counts in members of objects that a project holds
// by the ten thousand (attributes, references). It is set, tested and called as the
// std::function it holds.
//
// A copy shares the handler of its original rather than copying it: an owner that gives
// every one of its items the same handler (a collection its references) makes the handler
// once, and each item holds only a pointer to it. Setting one event anew never touches the
// others that shared its handler.
#pragma once

#include <atomic>
#include <functional>
#include <utility>

template <class Signature>
class TSparseEvent {
 public:
  using Function = std::function<Signature>;

  TSparseEvent() = default;
  TSparseEvent(const TSparseEvent& other) noexcept : Handler(other.Handler) { Share(); }
  TSparseEvent& operator=(const TSparseEvent& other) noexcept {
    if (Handler != other.Handler) {
      THandler* old = Handler;
      Handler = other.Handler;
      Share();
      Drop(old);
    }
    return *this;
  }
  TSparseEvent& operator=(Function handler) {
    THandler* old = Handler;
    Handler = handler ? new THandler{{1}, std::move(handler)} : nullptr;
    Drop(old);
    return *this;
  }
  ~TSparseEvent() { Drop(Handler); }

  explicit operator bool() const { return Handler != nullptr; }
  template <class... Args>
  decltype(auto) operator()(Args&&... args) const {
    return Handler->Call(std::forward<Args>(args)...);
  }
  // A copy of the handler, empty when none is set. A std::function made from the event
  // itself would hold the event, not its handler, and call it even when it is empty.
  Function Get() const { return Handler ? Handler->Call : Function(); }

 private:
  // Events may be copied and dropped on any thread that owns their objects.
  struct THandler {
    std::atomic<int> Users;
    Function Call;
  };

  void Share() const noexcept {
    if (Handler) Handler->Users.fetch_add(1, std::memory_order_relaxed);
  }
  static void Drop(THandler* handler) noexcept {
    if (handler && handler->Users.fetch_sub(1, std::memory_order_acq_rel) == 1) delete handler;
  }

  THandler* Handler = nullptr;
};
