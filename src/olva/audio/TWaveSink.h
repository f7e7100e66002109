// Wave output of the audio layer: the sound card through ALSA when a device answers,
// otherwise a null output that plays nothing in the time the samples would take.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "olva/audio/TAudioConvertor.h"

class TWaveSink {
 public:
  virtual ~TWaveSink() = default;
  // Plays the samples and returns once they have been heard, or soon after another thread
  // sets the stop flag (which is notified, so that an output may wait on it). Runs in the
  // player's playback thread.
  virtual void Play(const TWaveFormatEx& format, const uint8_t* samples, size_t count,
                    const std::atomic<bool>& stop) = 0;
};

using TWaveSinkFactory = std::function<std::unique_ptr<TWaveSink>()>;

// The output a new player uses. Tests install their own; an empty factory restores the
// default, ALSA's "default" device or, when that does not answer, the null output.
void SetWaveSinkFactory(TWaveSinkFactory factory);
std::unique_ptr<TWaveSink> CreateWaveSink();

// Takes the samples' playing time through the replaceable sleeper, in slices so that a stop
// is noticed.
std::unique_ptr<TWaveSink> CreateNullWaveSink();
// None when the device does not answer.
std::unique_ptr<TWaveSink> CreateAlsaWaveSink(const char* device = "default");
