#include "olva/gui/AudioPlayback.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "olva/audio/TAudioPlayer.h"

void PlayAudioAndWait(std::unique_ptr<TAudioPlayer>& player, const TByteArray& audio) {
  if (!player) player = std::make_unique<TAudioPlayer>();
  player->Play(audio.data(), audio.size(), false);
  // The end of the playback is a posted message, which wakes the event loop.
  while (!player->GetPlayed()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
