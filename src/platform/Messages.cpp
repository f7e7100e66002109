#include "platform/Messages.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/CaseFold.h"
#include "platform/WaitingCall.h"

namespace plat {
namespace {

struct TQueue {
  std::mutex Lock;
  std::condition_variable Posted;
  std::deque<TMessage> Messages;
  // Shared so that a handler that unregisters its own target finishes running first.
  std::unordered_map<HWND, std::shared_ptr<TMessageHandler>> Targets;
  HWND NextTarget = 1;
  std::map<std::string, uint32_t> Registered;  // by folded name
  uint32_t NextRegistered = 0xC000;
  std::shared_ptr<std::function<void()>> Hook;
  std::shared_ptr<std::function<void()>> WaitPump;
};

// Never destroyed: targets may unregister from other objects' destructors at exit.
TQueue& Queue() {
  static TQueue* q = new TQueue;
  return *q;
}

}  // namespace

HWND RegisterTarget(TMessageHandler handler) {
  auto& q = Queue();
  std::lock_guard<std::mutex> g(q.Lock);
  HWND h = q.NextTarget++;
  q.Targets.emplace(h, std::make_shared<TMessageHandler>(std::move(handler)));
  return h;
}

void UnregisterTarget(HWND target) {
  auto& q = Queue();
  std::shared_ptr<TMessageHandler> handler;  // released after the lock
  std::lock_guard<std::mutex> g(q.Lock);
  auto it = q.Targets.find(target);
  if (it == q.Targets.end()) return;
  handler = std::move(it->second);
  q.Targets.erase(it);
  std::erase_if(q.Messages, [target](const TMessage& m) { return m.Target == target; });
}

bool PostMessage(HWND target, uint32_t msg, WPARAM w, LPARAM l) {
  auto& q = Queue();
  std::shared_ptr<std::function<void()>> hook;
  {
    std::lock_guard<std::mutex> g(q.Lock);
    if (!q.Targets.count(target)) return false;
    q.Messages.push_back(TMessage{target, msg, w, l});
    hook = q.Hook;
  }
  q.Posted.notify_all();
  if (hook && *hook) (*hook)();
  return true;
}

uint32_t RegisterWindowMessage(const std::string& name) {
  auto& q = Queue();
  std::lock_guard<std::mutex> g(q.Lock);
  auto [it, added] = q.Registered.emplace(FoldCase(name), q.NextRegistered);
  if (added) {
    if (q.NextRegistered > 0xFFFF) {  // the range is used up, as the platform fails: 0
      q.Registered.erase(it);
      return 0;
    }
    ++q.NextRegistered;
  }
  return it->second;
}

void ProcessMessages() {
  auto& q = Queue();
  for (;;) {
    TMessage m;
    std::shared_ptr<TMessageHandler> handler;
    {
      std::lock_guard<std::mutex> g(q.Lock);
      if (q.Messages.empty()) return;
      m = q.Messages.front();
      q.Messages.pop_front();
      auto it = q.Targets.find(m.Target);
      if (it == q.Targets.end()) continue;
      handler = it->second;
    }
    if (*handler) (*handler)(m);
  }
}

bool WaitForMessage(uint32_t timeoutMs) {
  auto& q = Queue();
  std::unique_lock<std::mutex> g(q.Lock);
  return q.Posted.wait_for(g, std::chrono::milliseconds(timeoutMs),
                           [&q] { return !q.Messages.empty(); });
}

size_t PendingMessageCount() {
  auto& q = Queue();
  std::lock_guard<std::mutex> g(q.Lock);
  return q.Messages.size();
}

void SetPostHook(std::function<void()> hook) {
  auto& q = Queue();
  auto h = hook ? std::make_shared<std::function<void()>>(std::move(hook)) : nullptr;
  std::lock_guard<std::mutex> g(q.Lock);
  q.Hook = std::move(h);
}

void SetWaitPump(std::function<void()> pump) {
  auto& q = Queue();
  auto p = pump ? std::make_shared<std::function<void()>>(std::move(pump)) : nullptr;
  std::lock_guard<std::mutex> g(q.Lock);
  q.WaitPump = std::move(p);
}

bool HasWaitPump() {
  auto& q = Queue();
  std::lock_guard<std::mutex> g(q.Lock);
  return q.WaitPump != nullptr;
}

namespace {
// The names of the waits the thread is in, innermost last.
thread_local std::vector<std::string> Waits;
}  // namespace

bool InsideWait() { return !Waits.empty(); }

size_t WaitDepth() { return Waits.size(); }

std::string WaitingFor() { return Waits.empty() ? std::string() : Waits.back(); }

void ProcessMessagesWhileWaiting(const std::string& waitingFor) {
  Waits.push_back(waitingFor);
  struct TLeave {
    ~TLeave() { Waits.pop_back(); }
  } leave;
  std::shared_ptr<std::function<void()>> pump;
  {
    auto& q = Queue();
    std::lock_guard<std::mutex> g(q.Lock);
    pump = q.WaitPump;
  }
  // The pump delivers the messages itself, inside whatever it holds around the wait: what they
  // start is then held as the rest of the wait's deliveries are.
  if (pump)
    (*pump)();
  else
    ProcessMessages();
}

}  // namespace plat
