/*
 * Keeps the one target window handle in an atomic; posting with handle 0 sends nothing but still
 * processes the pending messages.
 */
#include "olva/comms/Kel_CommsMessages.h"

#include <atomic>

namespace {
std::atomic<plat::HWND> Window{0};
}

void SetTransferWindow(plat::HWND window) { Window.store(window); }
plat::HWND TransferWindow() { return Window.load(); }

void PostTransferMessage(uint32_t msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  if (plat::HWND w = Window.load()) plat::PostMessage(w, msg, wParam, lParam);
  plat::ProcessMessages();
}
