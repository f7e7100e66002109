// The installer's actions, told apart by the events that carry his input. (Kept with the
// pump's levels in QtMessagePump.cpp: a question or a run opens a level of actions of its own.)
#pragma once

#include <cstdint>
#include <vector>

class QEvent;
class QObject;

// The installer's actions, for what an action may do once only however many of its steps ask
// (find a lost gateway again: each try can hold the window for a time-out). What begins one is
// told from the event alone: a key press (not a modifier alone, not a held key's repeat), a
// button press, a touch, a wheel's turn, a drop, the window system's close box. The rest of its
// gesture continues it (the release that clicks, the shortcut or context menu the press makes,
// a double-click's second press, a held key's repeats, a held button's timer), and so does all
// it runs. Other input (a pointer passing over, a modifier alone) belongs to no action.
// A press in a question's dialog or a run's form begins an action of that form; once the form
// has gone, the action that opened it goes on. The application marks each event it delivers
// (its notify) with a TEventDelivery.
class TEventDelivery {
 public:
  TEventDelivery(const QObject* receiver, const QEvent* event);
  ~TEventDelivery();
  TEventDelivery(const TEventDelivery&) = delete;
  TEventDelivery& operator=(const TEventDelivery&) = delete;
};

// The one try the installer's action now running makes: true the first time it is asked in
// the action, false for the rest of it, and false for what no action of his started (a
// program's timer, a posted call, a step put off, a repaint, a modifier key alone). Outside
// every event (the program's start, a test driving the window by calls) a program step
// (RunAsProgramStep) is an action of its own, and an ask outside any step is one too.
bool TakeActionsTry();
// The installer's action now running, by a number no other action has: 0 for what no action of
// his started, as TakeActionsTry tells them apart.
uint64_t CurrentInstallerAction();
// The installer's actions under way, each by its number: the one now running last, after the
// actions whose questions or runs it began in (the opener of a form before the press in it);
// none for what no action of his started, and the program step run outside every event alone.
std::vector<uint64_t> ActionsUnderWay();
