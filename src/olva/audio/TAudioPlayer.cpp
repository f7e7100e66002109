/*
 * Plays a copy of the samples on a playback thread, which posts a message once the sink returns.
 * That message leads to PlaybackEnded, which sets Played. Play and the destructor join the old
 * thread first, because it reads Samples, Format and Output.
 */
#include "olva/audio/TAudioPlayer.h"

namespace {
constexpr uint32_t WM_PLAYBACK_ENDED = plat::WM_USER + 1;
}

TAudioPlayer::TAudioPlayer() : Output(CreateWaveSink()) {
  Window = plat::RegisterTarget([this](const plat::TMessage& message) {
    if (message.Msg == WM_PLAYBACK_ENDED) PlaybackEnded(static_cast<uint32_t>(message.WParam));
  });
}

TAudioPlayer::~TAudioPlayer() {
  StopPlayback();
  plat::UnregisterTarget(Window);
}

void TAudioPlayer::StopPlayback() {
  if (!Playback.joinable()) return;
  StopRequested = true;
  StopRequested.notify_all();
  Playback.join();
}

void TAudioPlayer::PlaybackEnded(uint32_t sequence) {
  // A playback stopped early still posts its message: with Sequence at 2, a late message carrying
  // 1 is ignored.
  if (sequence == Sequence) Played = true;
}

void TAudioPlayer::Play(const uint8_t* buffer, size_t count, bool wait) {
  StopPlayback();
  SetUnitAudioFormat(Format);
  Played = false;
  Samples.assign(buffer, buffer + count);
  StopRequested = false;
  uint32_t sequence = ++Sequence;
  Playback = std::thread([this, sequence] {
    Output->Play(Format, Samples.data(), Samples.size(), StopRequested);
    plat::PostMessage(Window, WM_PLAYBACK_ENDED, sequence);
  });
  if (!wait) return;
  // The end is a posted message: waiting for messages wakes on it without polling.
  for (;;) {
    plat::ProcessMessages();
    if (Played) return;
    plat::WaitForMessage(1000);
  }
}
