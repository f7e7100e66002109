/*
 * Checks how WAV files of many formats become the unit's audio, which is one channel of unsigned
 * 8-bit samples at 8000 per second with no zero bytes. WavBytes builds each file in memory and the
 * fixture writes it to a temporary folder, from where it goes through one of three layers.
 * ConvertWavFile reports trouble by exception, ConvertCustomWordAudio turns an unreadable or too
 * long recording into an error number, and ImportCustomWordAudio stores the result in a word or
 * shows the error. Expected bytes follow from 128 + 128 * sample, so 0.5 is 192.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "ModelFixtures.h"
#include "kel_common/Kel_Dialogs.h"
#include "olva/audio/CustomWordAudio.h"
#include "olva/audio/TAudioConvertor.h"
#include "support/TempFolder.h"

namespace {

// A RIFF WAV file: format tag 1 (PCM) or 3 (float), samples given as numbers in [-1, 1]
// (8-bit samples are stored unsigned, wider ones signed, little-endian).
std::string WavBytes(uint16_t channels, uint32_t rate, uint16_t bits,
                     const std::vector<double>& samples, uint16_t tag = 1) {
  // The samples come interleaved, one value per channel in turn, and are written in the order
  // given.
  std::string data;
  for (double v : samples) {
    // A float is always four bytes whatever the bits argument says, so callers must pass 32 or the
    // header would not match the data. NaN and infinity pass through unchanged, which the tests of
    // such values need.
    if (tag == 3) {
      float f = static_cast<float>(v);
      data.append(reinterpret_cast<const char*>(&f), 4);
    } else if (bits == 8) {
      // Silence is 128: -1 gives 0 and 0.5 gives 192, while 1 would give 256 and is held at 255.
      data += static_cast<char>(std::clamp(std::lround(v * 128) + 128, 0L, 255L));
    } else {
      // For 16 bits max is 32767: 0.5 becomes 16384, and 1 would become 32768 and is held at
      // 32767. The loop then writes the low byte first, for any whole number of bytes.
      int64_t max = (int64_t{1} << (bits - 1)) - 1;
      int64_t s = std::clamp<int64_t>(std::llround(v * (max + 1)), -max - 1, max);
      for (int b = 0; b < bits / 8; ++b) data += static_cast<char>((s >> (8 * b)) & 0xff);
    }
  }
  // These copy the number as it lies in memory, which matches the file's byte order only on a
  // little-endian machine.
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
  std::string fmt =
      u16(tag) + u16(channels) + u32(rate) + u32(rate * blockAlign) + u16(blockAlign) + u16(bits);
  // The size after RIFF counts everything from "WAVE" on, which is 36 bytes plus the data.
  std::string body = "WAVE" + std::string("fmt ") + u32(16) + fmt + "data" +
                     u32(static_cast<uint32_t>(data.size())) + data;
  return "RIFF" + u32(static_cast<uint32_t>(body.size())) + body;
}

// n samples (per channel, repeated on every channel) of a function of the time in seconds.
std::vector<double> Signal(uint16_t channels, uint32_t rate, size_t n,
                           const std::function<double(double)>& at) {
  // Returns n times channels values, so one second of stereo at 44,100 is 88,200 of them.
  std::vector<double> samples;
  for (size_t i = 0; i < n; ++i)
    for (uint16_t c = 0; c < channels; ++c) samples.push_back(at(double(i) / rate));
  return samples;
}

// A peak of 0.9 lies at about 128 ± 115, from 13 to 243, so the sine keeps clear of both ends of
// the 8-bit range.
double Sine(double t) { return 0.9 * std::sin(2 * M_PI * 440 * t); }
double Quiet(double) { return 0; }

class WavImportTest : public TTempFolderTest {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = Dir + "/" + name;
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before its path is handed on.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(WavImportTest, AnyRateWidthAndChannelCountBecomesUnitAudioWithoutZeroBytes) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    // Exact bytes where the conversion keeps the samples, else the length expected (+-2)
    std::optional<TByteArray> Exact;
    size_t Length;
  };
  // At the unit's rate the bytes can be worked out by hand: 0.25 is 128 + 32 = 160. Channels are
  // averaged, so 0.5 and -0.5 give 128. At other rates only the length is known, such as 12,000
  // samples at 48,000 per second, a quarter second or 2000 bytes.
  const std::vector<TCase> cases = {
      // Unit rate, 8 bits: the samples themselves, 0 raised to 1.
      {"unit.wav", WavBytes(1, 8000, 8, {0, -1, 127.0 / 128, -127.0 / 128, -0.5}),
       TByteArray{128, 1, 255, 1, 64}, 5},
      {"wide.wav", WavBytes(1, 8000, 16, {0, -1, 32767.0 / 32768, 0.5}),
       TByteArray{128, 1, 255, 192}, 4},
      // Two channels are mixed: opposite samples cancel out.
      {"stereo.wav", WavBytes(2, 8000, 16, {0.5, -0.5, 0.5, 0.5}), TByteArray{128, 192}, 2},
      {"deep.wav", WavBytes(1, 8000, 24, {0.25, -0.25}), TByteArray{160, 96}, 2},
      {"float.wav", WavBytes(1, 8000, 32, {0.5, -1.0}, 3), TByteArray{192, 1}, 2},
      // One second at 44,100 per second in 16-bit stereo is about 8000 bytes.
      {"cd.wav", WavBytes(2, 44100, 16, Signal(2, 44100, 44100, Sine)), std::nullopt, 8000},
      {"quarter.wav", WavBytes(1, 48000, 24, Signal(1, 48000, 12000, Sine)), std::nullopt, 2000},
      {"low.wav", WavBytes(1, 11025, 8, Signal(1, 11025, 11025, Sine)), std::nullopt, 8000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Filled beforehand, so a conversion that appended to the array instead of replacing its
    // contents would fail.
    TByteArray audio{9, 9, 9};
    ConvertWavFile(Write(c.Name, c.Bytes), audio);
    if (c.Exact) {
      EXPECT_EQ(audio, *c.Exact);
    } else {
      EXPECT_NEAR(double(audio.size()), double(c.Length), 2.0);
      EXPECT_EQ(std::count(audio.begin(), audio.end(), 0), 0);
      // The sine is there, not silence.
      auto [low, high] = std::minmax_element(audio.begin(), audio.end());
      // The limits sit well inside the sine's 13 to 243, which leaves room for what the rate
      // conversion takes off the peaks.
      EXPECT_LT(*low, 40);
      EXPECT_GT(*high, 216);
    }
  }
}

TEST_F(WavImportTest, SilenceStaysSilenceAndOnlyTheImportRaisesZeroSamples) {
  TByteArray audio;
  // Half a second of stereo, so about 4000 bytes, each at the middle value of 128.
  ConvertWavFile(Write("quiet.wav", WavBytes(2, 22050, 16, Signal(2, 22050, 11025, Quiet))), audio);
  EXPECT_NEAR(double(audio.size()), 4000, 2);
  EXPECT_EQ(std::count(audio.begin(), audio.end(), 128), std::ptrdiff_t(audio.size()));

  // A convertor of its own keeps the zero sample unless told to raise it.
  std::string low = Write("low.wav", WavBytes(1, 8000, 8, {-1, 0}));
  TAudioConvertor plain;
  plain.ConvertFile(low);
  EXPECT_EQ(plain.OutputStream(), (TByteArray{0, 128}));
  // The same convertor runs twice: the second output replaces the first, and the setting changes
  // only the 0, not the 128.
  plain.RaiseZero = true;
  plain.ConvertFile(low);
  EXPECT_EQ(plain.OutputStream(), (TByteArray{1, 128}));

  TWaveFormatEx format;
  SetUnitAudioFormat(format);
  EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(format.nChannels, 1);
  EXPECT_EQ(format.nSamplesPerSec, 8000u);
  EXPECT_EQ(format.wBitsPerSample, 8);
  EXPECT_EQ(format.nBlockAlign, 1);
  EXPECT_EQ(format.nAvgBytesPerSec, 8000u);
  EXPECT_EQ(format.cbSize, 0);
}

// A float file can hold values that are no numbers: they import as silence, and neither the
// mix-down nor the rate conversion lets them spoil the samples around them.
TEST_F(WavImportTest, NaNAndInfiniteFloatSamplesImportAsSilence) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  struct TCase {
    const char* Name;
    std::string Bytes;
    TByteArray Expected;
  } cases[] = {
      {"mono.wav", WavBytes(1, 8000, 32, {nan, 0.5, inf, -inf, -0.5}, 3),
       TByteArray{128, 192, 128, 128, 64}},
      {"stereo.wav", WavBytes(2, 8000, 32, {nan, 0.5, inf, -inf}, 3), TByteArray{160, 128}},
      {"resampled.wav",
       WavBytes(
           1, 16000, 32,
           [&] {
             // A tenth of a second, 1600 samples in and 800 out. The bad values sit in the middle,
             // where a rate conversion that blends neighbours would spread them if they got that
             // far.
             std::vector<double> samples(1600, 0.0);
             samples[800] = nan;
             samples[801] = inf;
             return samples;
           }(),
           3),
       TByteArray(800, 128)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TByteArray audio;
    ConvertWavFile(Write(c.Name, c.Bytes), audio);
    // Only the resampled case is this long. Its length may be off by a sample or two, so it is
    // checked by count and value and not byte for byte.
    if (c.Expected.size() > 100) {
      EXPECT_NEAR(double(audio.size()), double(c.Expected.size()), 2.0);
      EXPECT_EQ(std::count(audio.begin(), audio.end(), 128), std::ptrdiff_t(audio.size()));
    } else {
      EXPECT_EQ(audio, c.Expected);
    }
  }
}

TEST_F(WavImportTest, FilesThatAreNoWavFilesFailWithTheReadErrorOthersWithTheirOwn) {
  std::string wav = WavBytes(1, 8000, 8, {0, 0});
  // The third file ends after the length of its format block, before the format itself. The last
  // is given its length of 12 because its size field holds zero bytes, which would otherwise end
  // the string.
  const std::pair<const char*, std::string> unreadable[] = {
      {"text.wav", "This is a text file, not a recording.\n"},
      {"empty.wav", ""},
      {"header.wav", wav.substr(0, 20)},
      {"wave.wav", std::string("RIFF\x04\0\0\0WAVE", 12)},
  };
  for (const auto& [name, bytes] : unreadable) {
    TByteArray audio;
    // The same failure in both layers: an exception from the conversion, an error number from the
    // custom word call.
    EXPECT_THROW(ConvertWavFile(Write(name, bytes), audio), EACMAudioReadError) << name;
    EXPECT_EQ(ConvertCustomWordAudio(Dir + "/" + name, audio), InvalidWavFileError) << name;
  }
  // A missing file is not a question of its format, nor is anything but a regular file: a
  // FIFO would block the open for ever.
  ASSERT_EQ(mkfifo((Dir + "/pipe.wav").c_str(), 0600), 0);
  std::filesystem::create_directory(Dir + "/folder.wav");
  for (const char* name : {"missing.wav", "pipe.wav", "folder.wav"}) {
    TByteArray audio;
    EXPECT_THROW(ConvertWavFile(Dir + "/" + name, audio), EInOutError) << name;
    // Here the custom word call lets the exception through and returns no error number, so its
    // callers must be ready for both.
    EXPECT_THROW(ConvertCustomWordAudio(Dir + "/" + name, audio), EInOutError) << name;
  }
}

TEST_F(WavImportTest, ACustomWordTakesAtMostFiftyThousandBytes) {
  TByteArray audio;
  // At the unit's own rate and width each sample becomes one byte, so the limit can be met
  // exactly: 50,000 is accepted with result 0, and one more is refused.
  std::string most = Write("most.wav", WavBytes(1, 8000, 8, std::vector<double>(50000, 0.5)));
  EXPECT_EQ(ConvertCustomWordAudio(most, audio), 0);
  EXPECT_EQ(audio.size(), 50000u);
  std::string over = Write("over.wav", WavBytes(1, 8000, 8, std::vector<double>(50001, 0.5)));
  EXPECT_EQ(ConvertCustomWordAudio(over, audio), WavFileTooBigError);
}

TEST_F(WavImportTest, AnImportNamesAWordWithoutTextAndShowsTheErrorOfARefusedFile) {
  // Registered only if the lookup finds nothing, since another test in the same process may
  // already have done it.
  if (!ErrorManager()->FindError(InvalidWavFileError, false)) RegisterWavImportErrors();
  std::vector<std::pair<int32_t, std::string>> shown;
  // The hook stands in for the dialog and records into a local by reference, so it has to be
  // removed before this test returns.
  SetErrorDialogHook([&](const TErrorDialogRequest& r) {
    shown.emplace_back(r.Error->Number, r.MessageText);
    return TErrorDialogAnswer{1, false};
  });
  TUnitProject project;
  TdornCustomWord* word = project.Unit->CustomWords->AddCustomWord();

  EXPECT_TRUE(ImportCustomWordAudio(word, Write("doorbell.wav", WavBytes(1, 8000, 8, {0.5}))));
  // A word without text takes the file's name, with its extension but without the folder.
  EXPECT_EQ(word->Word->GetAsString(), "doorbell.wav");
  EXPECT_EQ(word->AudioData->GetStream(), (TByteArray{192}));
  EXPECT_TRUE(word->AudioData->Modified);
  // A word with text keeps it; its recording is replaced.
  EXPECT_TRUE(ImportCustomWordAudio(word, Write("gate.wav", WavBytes(1, 8000, 8, {-0.5}))));
  EXPECT_EQ(word->Word->GetAsString(), "doorbell.wav");
  EXPECT_EQ(word->AudioData->GetStream(), (TByteArray{64}));

  EXPECT_FALSE(ImportCustomWordAudio(word, Write("notes.wav", "not audio")));
  EXPECT_FALSE(ImportCustomWordAudio(
      word, Write("long.wav", WavBytes(1, 8000, 8, std::vector<double>(50001, 0)))));
  // Neither refused file has touched the recording stored before.
  EXPECT_EQ(word->AudioData->GetStream(), (TByteArray{64}));
  // Comes before the first ASSERT, which could leave the test early with the hook still pointing
  // at the local list.
  SetErrorDialogHook(nullptr);
  // One dialog for each refusal, in order. It must be an ASSERT because the lines below index both
  // entries.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].first, 16600);
  EXPECT_EQ(shown[0].second,
            "The file you have chosen does not appear to be a valid WAV file.\r\n\r\n"
            "Please choose another file and try again.");
  EXPECT_EQ(shown[1].first, 16601);
  EXPECT_EQ(
      shown[1].second,
      "The file you have chosen is too big.\r\n\r\nPlease choose another file and try again.");
  EXPECT_EQ(ErrorManager()->FindError(16600, true)->DialogType, dtError);
  EXPECT_EQ(ErrorManager()->FindError(16601, true)->HelpContext, 16601);
}

}  // namespace
