#include "olva/gui/AudioPlayback.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "kel_common/Kel_ScopeEnd.h"
#include "olva/audio/TAudioPlayer.h"

bool PlayAudioAndWait(QObject* form, const TByteArray& audio,
                      const std::function<void(bool playing)>& playing) {
  QPointer<QObject> alive(form);
  // A replaced page is put out of sight at once and freed once the handlers below have
  // unwound; a form never shown (made by a test) is still in use.
  const auto inUse = [&alive] {
    auto* widget = qobject_cast<QWidget*>(alive.data());
    return alive &&
           !(widget && widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide));
  };
  if (playing) playing(true);
  TScopeEnd played([&inUse, &playing] {
    if (inUse() && playing) playing(false);
  });
  TAudioPlayer player;
  player.Play(audio.data(), audio.size(), false);
  // The end of the playback is a posted message, which wakes the event loop.
  while (inUse() && !player.GetPlayed())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return inUse();
}
