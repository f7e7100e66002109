#include "olva/audio/TAudioConvertor.h"

#include <samplerate.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr uint32_t UnitSampleRate = 8000;
// Frames read from the file per pass: the file is streamed, never held whole.
constexpr sf_count_t FramesPerRead = 4096;

struct TSndFileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
struct TResamplerDeleter {
  void operator()(SRC_STATE* state) const { src_delete(state); }
};

// One sample in [-1, 1) as an unsigned 8-bit sample; a float read of 8-bit samples comes
// back as exactly the byte it was. Anything that is no number is silence.
uint8_t UnitSample(float value) {
  if (!std::isfinite(value)) return 128;
  double scaled = std::nearbyint(static_cast<double>(value) * 128.0) + 128.0;
  return static_cast<uint8_t>(std::clamp(scaled, 0.0, 255.0));
}

// A float file may hold NaN or infinite samples: they are silence, and are made so before
// the mix-down and the rate conversion spread them to their neighbours.
float FileSample(float value) { return std::isfinite(value) ? value : 0.0f; }

void AppendUnitSamples(const float* samples, size_t count, TByteArray& out) {
  for (size_t i = 0; i < count; ++i) out.push_back(UnitSample(samples[i]));
}

// Reads the file's frames, mixed down to one channel, in the unit's rate and sample width.
class TMonoReader {
 public:
  TMonoReader(SNDFILE* file, const SF_INFO& info) : File(file), Channels(info.channels) {
    Frames.resize(static_cast<size_t>(FramesPerRead) * static_cast<size_t>(Channels));
    Mono.resize(static_cast<size_t>(FramesPerRead));
  }

  // The next block of mono frames; empty at the end of the file.
  const std::vector<float>& Next() {
    sf_count_t read = sf_readf_float(File, Frames.data(), FramesPerRead);
    Mono.resize(static_cast<size_t>(std::max<sf_count_t>(read, 0)));
    for (size_t f = 0; f < Mono.size(); ++f) {
      double sum = 0;
      for (int c = 0; c < Channels; ++c)
        sum += FileSample(Frames[f * static_cast<size_t>(Channels) + c]);
      Mono[f] = static_cast<float>(sum / Channels);
    }
    return Mono;
  }

 private:
  SNDFILE* File;
  int Channels;
  std::vector<float> Frames;
  std::vector<float> Mono;
};

void Resample(TMonoReader& reader, int sourceRate, TByteArray& out) {
  double ratio = static_cast<double>(UnitSampleRate) / sourceRate;
  if (!src_is_valid_ratio(ratio))
    throw EACMAudioConvertError("Cannot convert audio of " + std::to_string(sourceRate) +
                                " samples per second");
  int error = 0;
  std::unique_ptr<SRC_STATE, TResamplerDeleter> state(src_new(SRC_SINC_FASTEST, 1, &error));
  if (!state) throw EACMAudioConvertError(src_strerror(error));
  std::vector<float> output(static_cast<size_t>(FramesPerRead * ratio) + 64);
  bool endOfInput = false;
  while (!endOfInput) {
    const std::vector<float>& input = reader.Next();
    endOfInput = input.empty();
    SRC_DATA data{};
    data.data_in = input.data();
    data.input_frames = static_cast<long>(input.size());
    data.src_ratio = ratio;
    data.end_of_input = endOfInput ? 1 : 0;
    // Keep asking until the block is used up and, at the end, the filter is drained.
    for (;;) {
      data.data_out = output.data();
      data.output_frames = static_cast<long>(output.size());
      if ((error = src_process(state.get(), &data)) != 0)
        throw EACMAudioConvertError(src_strerror(error));
      AppendUnitSamples(output.data(), static_cast<size_t>(data.output_frames_gen), out);
      data.data_in += data.input_frames_used;
      data.input_frames -= data.input_frames_used;
      if (data.input_frames == 0 && (!endOfInput || data.output_frames_gen == 0)) break;
    }
  }
}

}  // namespace

void SetUnitAudioFormat(TWaveFormatEx& format) {
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = UnitSampleRate;
  format.wBitsPerSample = 8;
  format.nBlockAlign = 1;
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nChannels * format.wBitsPerSample / 8;
  format.cbSize = 0;
}

TAudioConvertor::TAudioConvertor(TByteArray* outputStream) {
  if (!outputStream) OwnedOutput = std::make_unique<TByteArray>();
  Output = outputStream ? outputStream : OwnedOutput.get();
}

void TAudioConvertor::RaiseZeroSamples(uint8_t* buffer, size_t count) {
  std::replace(buffer, buffer + count, uint8_t{0}, uint8_t{1});
}

void TAudioConvertor::ConversionHandler(const uint8_t* samples, size_t count) {
  Output->insert(Output->end(), samples, samples + count);
  if (RaiseZero) RaiseZeroSamples(Output->data(), Output->size());
}

void TAudioConvertor::ConvertFile(const std::string& fileName) {
  // A file that cannot be opened at all is not a question of its format. Only a regular file
  // is opened: a FIFO would block the open until some writer came.
  struct stat st;
  if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      ::access(fileName.c_str(), R_OK) != 0)
    throw EInOutError("Cannot open file \"" + fileName + "\"");
  Output->clear();

  SF_INFO info{};
  std::unique_ptr<SNDFILE, TSndFileCloser> file(sf_open(fileName.c_str(), SFM_READ, &info));
  if (!file) {
    int error = sf_error(nullptr);
    std::string reason = sf_error_number(error);
    if (error == SF_ERR_UNSUPPORTED_ENCODING)
      throw EACMAudioConvertError("Cannot convert the audio of " + fileName + ": " + reason);
    throw EACMAudioReadError("Cannot read " + fileName + " as a WAV file: " + reason);
  }
  int major = info.format & SF_FORMAT_TYPEMASK;
  if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX)
    throw EACMAudioReadError("Cannot read " + fileName + " as a WAV file: it is no RIFF WAV file");
  if (info.channels < 1 || info.samplerate < 1)
    throw EACMAudioReadError("Cannot read " + fileName + " as a WAV file: no audio format");

  TMonoReader reader(file.get(), info);
  TByteArray converted;
  if (static_cast<uint32_t>(info.samplerate) == UnitSampleRate) {
    for (const std::vector<float>* block = &reader.Next(); !block->empty(); block = &reader.Next())
      AppendUnitSamples(block->data(), block->size(), converted);
  } else {
    Resample(reader, info.samplerate, converted);
  }
  file.reset();
  ConversionHandler(converted.data(), converted.size());
}

void ConvertWavFile(const std::string& fileName, TByteArray& stream) {
  TAudioConvertor convertor(&stream);
  convertor.RaiseZero = true;
  convertor.ConvertFile(fileName);
}
