// Posted messages that stand for a window's own steps.
#pragma once

#include "platform/Messages.h"

class QObject;

// A target of the program's posted messages that stands for a window: its handler is a step of
// that window (shown, it fills its lists or binds its buttons). A message that reaches it while
// work waits (posted before the wait or in its middle) or while another window's question is
// open is handled once that is over, as AfterWork runs a call; at once otherwise. Nothing is
// handled once the window has gone.
plat::HWND RegisterWindowTarget(QObject* window, plat::TMessageHandler handler);
