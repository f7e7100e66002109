#include "olva/gui/AudioPlayback.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>

#include "kel_common/Kel_ScopeEnd.h"
#include "olva/audio/TAudioPlayer.h"

bool PlayAudioAndWait(QObject* form, const TByteArray& audio,
                      const std::function<void(bool playing)>& playing) {
  QPointer<QObject> alive(form);
  if (playing) playing(true);
  TScopeEnd played([&alive, &playing] {
    if (alive && playing) playing(false);
  });
  TAudioPlayer player;
  player.Play(audio.data(), audio.size(), false);
  // The end of the playback is a posted message, which wakes the event loop.
  while (alive && !player.GetPlayed())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return !alive.isNull();
}
