// The recording of a custom word, taken from a WAV file the installer chooses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kel_common/Kel_Maths.h"

class TdornCustomWord;

constexpr int32_t InvalidWavFileError = 16600;
constexpr int32_t WavFileTooBigError = 16601;
// The most bytes of unit audio a custom word may hold.
constexpr size_t MaxCustomWordAudioSize = 50000;

extern const char* const InvalidWavFileText;
extern const char* const WavFileTooBigText;

// Registers the two errors of the import (help context the number); the custom words page
// does so when its module starts.
void RegisterWavImportErrors();

// The file in the unit's audio into the stream: 0, or the error to show when the file is no
// readable WAV file or its audio is too long (the stream then holds nothing of use). Other
// failures (a file that cannot be opened or converted) raise.
int32_t ConvertCustomWordAudio(const std::string& fileName, TByteArray& audio);

// Gives the word the file's recording; a word without text is named after the file (with
// its extension, without its folder). When the file is refused the error is shown, the word
// keeps what it had and the answer is false.
bool ImportCustomWordAudio(TdornCustomWord* word, const std::string& fileName);
