/*
 * Turns a chosen WAV file into a custom word's recording. ImportCustomWordAudio has
 * ConvertCustomWordAudio fill a buffer, then either shows the returned error number or moves the
 * buffer into the word. RegisterWavImportErrors ties those numbers to their texts, so it has to
 * run before an import.
 */
#include "olva/audio/CustomWordAudio.h"

#include <filesystem>

#include "olva/audio/TAudioConvertor.h"
#include "kel_common/Kel_Dialogs.h"
#include "olva/model/TdornFirmwareWord.h"

const char* const InvalidWavFileText =
    "The file you have chosen does not appear to be a valid WAV file.\r\n\r\n"
    "Please choose another file and try again.";
const char* const WavFileTooBigText =
    "The file you have chosen is too big.\r\n\r\nPlease choose another file and try again.";

void RegisterWavImportErrors() {
  ErrorManager()->RegisterError(InvalidWavFileError, InvalidWavFileError, InvalidWavFileText,
                                dtError);
  ErrorManager()->RegisterError(WavFileTooBigError, WavFileTooBigError, WavFileTooBigText, dtError);
}

int32_t ConvertCustomWordAudio(const std::string& fileName, TByteArray& audio) {
  try {
    ConvertWavFile(fileName, audio);
  } catch (const EACMAudioReadError&) {
    audio.clear();
    return InvalidWavFileError;
  }
  // One byte is one sample at 8000 a second: 50000 bytes, or 6.25 seconds, still pass and 50001
  // are refused.
  if (audio.size() > MaxCustomWordAudioSize) return WavFileTooBigError;
  return 0;
}

bool ImportCustomWordAudio(TdornCustomWord* word, const std::string& fileName) {
  // Filled apart from the word, so a refused file leaves the old recording untouched.
  TByteArray audio;
  if (int32_t error = ConvertCustomWordAudio(fileName, audio)) {
    ErrorManager()->Show(error);
    return false;
  }
  // The change is told, so that the project knows it has unsaved changes.
  word->AudioData->BeginUpdate();
  word->AudioData->GetStream() = std::move(audio);
  word->AudioData->EndUpdate();
  if (word->Word->GetAsString().empty())
    word->Word->SetAsString(std::filesystem::path(fileName).filename().string());
  return true;
}
