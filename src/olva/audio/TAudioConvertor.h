// Conversion of WAV recordings into the unit's audio: unsigned 8-bit PCM, 8000 samples per
// second, one channel, no header, 128 being silence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Maths.h"

constexpr uint16_t WAVE_FORMAT_PCM = 1;

// The format block the audio layer is given.
struct TWaveFormatEx {
  uint16_t wFormatTag = 0;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  uint16_t cbSize = 0;
};

// PCM, one channel, 8000 samples per second, 8 bits, one byte a block, 8000 bytes a second.
void SetUnitAudioFormat(TWaveFormatEx& format);

// The file is not a RIFF WAV file that can be read.
KEL_EXCEPTION(EACMAudioReadError, Exception)
// A WAV file whose samples cannot be converted into the unit's audio.
KEL_EXCEPTION(EACMAudioConvertError, Exception)

class TAudioConvertor {
 public:
  // Without a stream the convertor makes and owns its own.
  explicit TAudioConvertor(TByteArray* outputStream = nullptr);
  TAudioConvertor(const TAudioConvertor&) = delete;
  TAudioConvertor& operator=(const TAudioConvertor&) = delete;

  TByteArray& OutputStream() { return *Output; }
  // Every converted sample 0 is stored as 1.
  bool RaiseZero = false;

  // Replaces the output stream's content with the file's samples in the unit's audio. Raises
  // EInOutError when the file cannot be opened, EACMAudioReadError when it is no readable
  // RIFF WAV file and EACMAudioConvertError when its samples cannot be converted.
  void ConvertFile(const std::string& fileName);
  static void RaiseZeroSamples(uint8_t* buffer, size_t count);

 private:
  // Receives the converted samples once, when the whole file is converted.
  void ConversionHandler(const uint8_t* samples, size_t count);

  std::unique_ptr<TByteArray> OwnedOutput;
  TByteArray* Output;
};

// The file in the unit's audio, zero samples raised to 1, into the stream.
void ConvertWavFile(const std::string& fileName, TByteArray& stream);
