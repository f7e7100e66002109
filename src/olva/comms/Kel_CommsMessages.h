// The window messages with which the serial link and the transfer report to the window
// that shows their progress (the application window).
#pragma once

#include <cstdint>

#include "platform/Messages.h"

// wParam: the action's progress id; lParam: the percent.
constexpr uint32_t WM_DORN_PROGRESS = 3024;
// wParam 0: an exchange failed, lParam the attempt; wParam 1, lParam 0: an exchange ended;
// wParam 2: the round trip in milliseconds.
constexpr uint32_t WM_DORN_COMMS = 3025;
// wParam 0: a plan step starts; otherwise the step's elapsed milliseconds as it ends.
constexpr uint32_t WM_DORN_TASK = 3026;

constexpr plat::WPARAM commsAttemptFailed = 0;
constexpr plat::WPARAM commsExchangeEnded = 1;
constexpr plat::WPARAM commsRoundTrip = 2;

// The window the messages go to; 0 (none) until the application sets it.
void SetTransferWindow(plat::HWND window);
plat::HWND TransferWindow();

// Posts to the transfer window, then processes pending messages, so that the window is
// redrawn while the blocking serial calls run.
void PostTransferMessage(uint32_t msg, plat::WPARAM wParam, plat::LPARAM lParam);
