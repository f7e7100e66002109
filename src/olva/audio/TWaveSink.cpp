#include "olva/audio/TWaveSink.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <mutex>

#include "platform/Clock.h"

namespace {

std::mutex FactoryLock;
TWaveSinkFactory Factory;

class TNullWaveSink : public TWaveSink {
 public:
  void Play(const TWaveFormatEx& format, const uint8_t*, size_t count,
            const std::atomic<bool>& stop) override {
    // A slice as long as a sound card's period: a stop is heard within one.
    constexpr uint64_t SliceMs = 100;
    uint64_t bytesPerSecond = std::max<uint32_t>(format.nAvgBytesPerSec, 1);
    uint64_t remaining = count * 1000ull / bytesPerSecond;
    while (remaining > 0 && !stop.load()) {
      uint64_t slice = std::min(remaining, SliceMs);
      plat::Sleep(static_cast<uint32_t>(slice));
      remaining -= slice;
    }
  }
};

// ALSA reports a missing card on standard error by default; a missing card is normal here.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

class TAlsaWaveSink : public TWaveSink {
 public:
  explicit TAlsaWaveSink(snd_pcm_t* pcm) : Pcm(pcm) {}
  ~TAlsaWaveSink() override { snd_pcm_close(Pcm); }

  void Play(const TWaveFormatEx& format, const uint8_t* samples, size_t count,
            const std::atomic<bool>& stop) override {
    snd_pcm_format_t sampleFormat =
        format.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    unsigned channels = std::max<unsigned>(format.nChannels, 1);
    size_t frameBytes = std::max<size_t>(format.nBlockAlign, 1);
    if (snd_pcm_set_params(Pcm, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, channels,
                           format.nSamplesPerSec, 1, 200000) < 0)
      return;
    // A tenth of a second per write, so that a stop is noticed between writes.
    const size_t framesPerWrite = std::max<size_t>(format.nSamplesPerSec / 10, 1);
    size_t frames = count / frameBytes;
    size_t done = 0;
    while (done < frames && !stop.load()) {
      size_t chunk = std::min(framesPerWrite, frames - done);
      snd_pcm_sframes_t written = snd_pcm_writei(Pcm, samples + done * frameBytes, chunk);
      if (written < 0) written = snd_pcm_recover(Pcm, static_cast<int>(written), 1);
      if (written < 0) break;
      done += static_cast<size_t>(written);
    }
    if (stop.load())
      snd_pcm_drop(Pcm);
    else
      snd_pcm_drain(Pcm);
  }

 private:
  snd_pcm_t* Pcm;
};

}  // namespace

void SetWaveSinkFactory(TWaveSinkFactory factory) {
  std::lock_guard<std::mutex> g(FactoryLock);
  Factory = std::move(factory);
}

std::unique_ptr<TWaveSink> CreateWaveSink() {
  {
    std::lock_guard<std::mutex> g(FactoryLock);
    if (Factory) return Factory();
  }
  if (auto sink = CreateAlsaWaveSink()) return sink;
  return CreateNullWaveSink();
}

std::unique_ptr<TWaveSink> CreateNullWaveSink() { return std::make_unique<TNullWaveSink>(); }

std::unique_ptr<TWaveSink> CreateAlsaWaveSink(const char* device) {
  static std::once_flag quiet;
  std::call_once(quiet, [] { snd_lib_error_set_handler(QuietAlsaErrors); });
  snd_pcm_t* pcm = nullptr;
  // Opened without blocking: a device that another program holds does not hang the caller.
  if (snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
  snd_pcm_nonblock(pcm, 0);
  return std::make_unique<TAlsaWaveSink>(pcm);
}
