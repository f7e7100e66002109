// Plays unit audio through the wave output. The end of playback is told in the GUI thread,
// through the window messages, as the sound card's end-of-buffer notice would be.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "olva/audio/TAudioConvertor.h"
#include "olva/audio/TWaveSink.h"
#include "platform/Messages.h"

class TAudioPlayer {
 public:
  TAudioPlayer();
  // Stops a playback that still runs.
  ~TAudioPlayer();
  TAudioPlayer(const TAudioPlayer&) = delete;
  TAudioPlayer& operator=(const TAudioPlayer&) = delete;

  // Plays the buffer in the unit's audio format (a copy is played: the buffer may go at
  // once). A playback still running is stopped first. With the wait flag it returns only
  // after the end of playback was told, processing window messages meanwhile.
  void Play(const uint8_t* buffer, size_t count, bool wait);
  // Set when the end of the last playback was told.
  bool GetPlayed() const { return Played; }

 private:
  void StopPlayback();
  void PlaybackEnded(uint32_t sequence);

  std::unique_ptr<TWaveSink> Output;
  TWaveFormatEx Format;
  plat::HWND Window = 0;
  std::thread Playback;
  std::atomic<bool> StopRequested{false};
  std::vector<uint8_t> Samples;
  // Tells the end of the current playback from that of one stopped before it.
  uint32_t Sequence = 0;
  bool Played = false;
};
