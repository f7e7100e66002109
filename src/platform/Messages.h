// Window messages without windows: targets register a handler, PostMessage queues a message
// for a target from any thread, and the GUI thread delivers the queue in posting order.
// Headless, ProcessMessages drains it; with Qt running, the queue is pumped inside Qt's
// event loop (a hook installed by the GUI layer wakes it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace plat {

using HWND = uintptr_t;  // 0 is no window
using WPARAM = uintptr_t;
using LPARAM = intptr_t;

struct TMessage {
  HWND Target;
  uint32_t Msg;
  WPARAM WParam;
  LPARAM LParam;
};

using TMessageHandler = std::function<void(const TMessage&)>;

constexpr uint32_t WM_USER = 0x0400;

// A new target; its handler runs in the thread that pumps messages.
HWND RegisterTarget(TMessageHandler handler);
// Messages still queued for it are discarded.
void UnregisterTarget(HWND target);
// Thread-safe; false when the target is unknown.
bool PostMessage(HWND target, uint32_t msg, WPARAM w = 0, LPARAM l = 0);
// The same number for the same name (case-insensitive), from 0xC000 upwards.
uint32_t RegisterWindowMessage(const std::string& name);
// Delivers every message queued before and during the call, in posting order.
void ProcessMessages();
// Waits up to timeoutMs for a message to be posted (0: do not wait); true when one is queued.
bool WaitForMessage(uint32_t timeoutMs);
size_t PendingMessageCount();
// Called (from the posting thread) after every post; the GUI layer uses it to wake its loop.
void SetPostHook(std::function<void()> hook);
// What a blocking call runs while it waits, so that the windows keep painting: the GUI layer
// installs its toolkit's event processing (without user input), which must deliver the queued
// messages too; none headless.
void SetWaitPump(std::function<void()> pump);
bool HasWaitPump();
// One pass of a blocking call's wait: the wait pump when one is installed, which delivers the
// queued messages itself inside whatever it holds around the wait (so that what they start is
// held as the rest of the wait's deliveries are); the queued messages alone when none is.
// `waitingFor` names what the call waits on (a gateway command's text), for whoever must tell
// what ran in its middle.
void ProcessMessagesWhileWaiting(const std::string& waitingFor = "a blocking call");

}  // namespace plat
