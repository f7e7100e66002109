#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "olva/audio/TAudioPlayer.h"
#include "platform/Clock.h"

namespace {

// What the player handed to the output.
struct TPlayedLog {
  std::mutex Lock;
  std::vector<TByteArray> Buffers;
  TWaveFormatEx Format;
  int Stopped = 0;
};

// Plays at once, or, when held, until the player stops it.
class TCaptureSink : public TWaveSink {
 public:
  TCaptureSink(TPlayedLog& log, bool hold) : Log(log), Hold(hold) {}
  void Play(const TWaveFormatEx& format, const uint8_t* samples, size_t count,
            const std::atomic<bool>& stop) override {
    {
      std::lock_guard<std::mutex> g(Log.Lock);
      Log.Format = format;
      Log.Buffers.emplace_back(samples, samples + count);
    }
    if (!Hold) return;
    stop.wait(false);
    std::lock_guard<std::mutex> g(Log.Lock);
    ++Log.Stopped;
  }

 private:
  TPlayedLog& Log;
  bool Hold;
};

class AudioPlayerTest : public ::testing::Test {
 protected:
  void UseCapture(bool hold) {
    SetWaveSinkFactory([this, hold] { return std::make_unique<TCaptureSink>(Log, hold); });
  }
  void TearDown() override { SetWaveSinkFactory(nullptr); }
  TPlayedLog Log;
};

TEST_F(AudioPlayerTest, TheBufferIsPlayedInTheUnitFormatAndTheWaitEndsWithThePlayback) {
  UseCapture(false);
  TAudioPlayer player;
  TByteArray samples{128, 1, 255, 7};
  player.Play(samples.data(), samples.size(), true);
  EXPECT_TRUE(player.GetPlayed());
  ASSERT_EQ(Log.Buffers.size(), 1u);
  EXPECT_EQ(Log.Buffers[0], samples);
  EXPECT_EQ(Log.Format.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(Log.Format.nSamplesPerSec, 8000u);
  EXPECT_EQ(Log.Format.nChannels, 1);
  EXPECT_EQ(Log.Format.wBitsPerSample, 8);

  // Without waiting the end is told later, in the thread that processes messages.
  player.Play(samples.data(), 2, false);
  EXPECT_FALSE(player.GetPlayed());
  while (!player.GetPlayed()) {
    plat::WaitForMessage(10000);
    plat::ProcessMessages();
  }
  EXPECT_EQ(Log.Buffers.size(), 2u);
}

TEST_F(AudioPlayerTest, ANewPlaybackOrTheEndOfThePlayerStopsTheOneStillRunning) {
  UseCapture(true);
  {
    TAudioPlayer player;
    TByteArray first(100, 128), second(50, 128);
    player.Play(first.data(), first.size(), false);
    EXPECT_FALSE(player.GetPlayed());
    player.Play(second.data(), second.size(), false);
    // The stopped playback's end is not the end of the one now running.
    plat::ProcessMessages();
    EXPECT_FALSE(player.GetPlayed());
  }
  std::lock_guard<std::mutex> g(Log.Lock);
  EXPECT_EQ(Log.Stopped, 2);
  ASSERT_EQ(Log.Buffers.size(), 2u);
  EXPECT_EQ(Log.Buffers[1].size(), 50u);
}

TEST_F(AudioPlayerTest, TheNullOutputTakesThePlayingTimeOfTheSamples) {
  SetWaveSinkFactory(CreateNullWaveSink);
  plat::TFakeClock clock;
  plat::TScopedClock scoped(clock);
  TAudioPlayer player;
  TByteArray second(8000, 128);
  player.Play(second.data(), second.size(), true);
  EXPECT_TRUE(player.GetPlayed());
  EXPECT_EQ(clock.SleptTotal, 1000u);
}

// ALSA's own null device stands in for a sound card: the samples go the whole road of a
// real device, and a device that does not exist gives no output.
TEST_F(AudioPlayerTest, TheALSAOutputPlaysOnADeviceThatAnswers) {
  EXPECT_EQ(CreateAlsaWaveSink("no-such-device"), nullptr);
  SetWaveSinkFactory([] { return CreateAlsaWaveSink("null"); });
  TAudioPlayer player;
  TByteArray tenth(800, 128);
  player.Play(tenth.data(), tenth.size(), true);
  EXPECT_TRUE(player.GetPlayed());
}

}  // namespace
