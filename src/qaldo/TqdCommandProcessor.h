// The communicator's smaller helpers: the broadcast event, the heartbeat (its timer stays
// off), the command processor that routes bracketed lines to listeners by command id, and
// the projects helper, which has no behaviour of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qaldo/TqdConnectionAdministrator.h"

class TBroadcastEvent;
using TBroadcastCallback = std::function<void(TBroadcastEvent* Event, TObject* Data)>;

struct TBroadcastListener {
  TBroadcastCallback Callback;
  bool Enabled = true;
};

// An event with many listeners, called in the order they were added.
class TBroadcastEvent : public TObject {
  KEL_CLASS(TBroadcastEvent, TObject)
 public:
  TBroadcastListener* Add(TBroadcastCallback callback);
  void Fire();
  void SetEventData(TObject* data) { EventData = data; }
  TObject* GetEventData() const { return EventData; }
  size_t Count() const { return Listeners.size(); }

 private:
  std::vector<std::unique_ptr<TBroadcastListener>> Listeners;
  TObject* EventData = nullptr;
};

class TqdHeartBeat : public TQaldoCommunicatorHelper {
  KEL_CLASS(TqdHeartBeat, TQaldoCommunicatorHelper)
 public:
  static constexpr uint32_t PingTimeOut = 10000;
  explicit TqdHeartBeat(TQaldoCommunicator* communicator)
      : TQaldoCommunicatorHelper(communicator) {}

  TBroadcastEvent OnOk;
  TBroadcastEvent OnFailed;
  int32_t Interval = 100000;
  // The periodic ping is never switched on; connects and disconnects keep it off.
  bool TimerEnabled = false;

  void StartAfterConnect() { TimerEnabled = false; }
  void Stop() { TimerEnabled = false; }
  // One ping: OnOk when the server answers, OnFailed otherwise; a command failure passes on.
  void Beat();
};

// One ping, given the heartbeat's time: whether the server answered; a command failure (its
// silence among them) passes on.
bool PingAnswered(TQaldoCommunicator* communicator);

class TqdCommandProcessor;
using TResultListenerCallback =
    std::function<void(TqdCommandProcessor* Processor, const std::string& Text)>;

class TqdCommandProcessor : public TQaldoCommunicatorHelper {
  KEL_CLASS(TqdCommandProcessor, TQaldoCommunicatorHelper)
 public:
  using TQaldoCommunicatorHelper::TQaldoCommunicatorHelper;

  TNotifyEvent OnLine;

  void AddListener(int32_t id, TResultListenerCallback callback);
  // Frees the first listener registered for the id; any id may be given.
  void RemoveListeners(int32_t id);
  size_t ListenerCount() const { return Listeners.size(); }
  void DispatchLine(bool flag, const std::string& text);

 private:
  struct TResultListener {
    int32_t Id;
    TResultListenerCallback Callback;
  };
  std::vector<TResultListener> Listeners;
};

class TqdProjects : public TQaldoCommunicatorHelper {
  KEL_CLASS(TqdProjects, TQaldoCommunicatorHelper)
 public:
  using TQaldoCommunicatorHelper::TQaldoCommunicatorHelper;
};
