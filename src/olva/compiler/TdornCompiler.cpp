#include "olva/compiler/TdornCompiler.h"

#include "olva/compiler/TdornAudioCompiler.h"
#include "olva/compiler/TdornConfigurationCompiler.h"
#include "olva/compiler/TdornMenuCompiler.h"
#include "kel_common/Kel_CharClass.h"
#include "kel_common/Kel_Files.h"
#include "olva/model/OlvaPreferences.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "platform/AtomicFile.h"

namespace {

// The silence word made to give that many samples.
void PrepareSilence(TdornFirmwareWord* word, TIntegerAttribute* length) {
  if (!word) return;
  word->ReleaseAudio();
  word->ID->SetAsString("<SILENCE Duration=" + std::to_string(length->GetValue()) + ">");
}

bool CompleteAudioLibraryForced() {
  TBooleanPreference* preference = OlvaPreferences().ForceTransferOfCompleteAudioLibrary;
  return preference && preference->Value;
}

// Keeps the workspace's Modified flag through a scope, also when it is left by a failure.
class TModifiedKeeper {
 public:
  explicit TModifiedKeeper(TKeshWorkSpace* workSpace)
      : WorkSpace(workSpace), Modified(workSpace && workSpace->GetModified()) {}
  ~TModifiedKeeper() {
    if (WorkSpace) WorkSpace->SetModified(Modified);
  }
  TModifiedKeeper(const TModifiedKeeper&) = delete;
  TModifiedKeeper& operator=(const TModifiedKeeper&) = delete;

 private:
  TKeshWorkSpace* WorkSpace;
  bool Modified;
};

}  // namespace

std::string CompilerFileName(const std::string& fileName) {
  return HasFolderPart(fileName) ? fileName : GetProgramFolder() + fileName;
}

void TdornCompiler::SetUnit(TdornFirmwareUnit* unit) {
  inherited::SetUnit(unit);
  Compiled = false;
}

// The silence lengths, the project names and the word numbers are the compile's own
// bookkeeping: none of them marks the project as changed, whether the compile succeeds or
// fails.
void TdornCompiler::Compile() {
  Compiled = false;
  KEL_ASSERT(Unit, "No unit to compile");
  TModifiedKeeper keeper(Unit->WorkSpace());

  PrepareSilence(Unit->GetShortSilenceWord(), Unit->ShortSilenceLength);
  PrepareSilence(Unit->GetLongSilenceWord(), Unit->LongSilenceLength);
  TdornFirmwareConfiguration* configuration = Unit->GetConfigurationSettings();
  // The record has room for so many characters of each name; a longer project title or bus
  // project name is cut rather than failing every compile.
  for (auto [attribute, name] :
       {std::pair{configuration->ZarnProjectName, &ZarnProjectName},
        std::pair{configuration->ConfigurationProjectName, &ConfigurationProjectName}})
    attribute->SetAsString(
        name->substr(0, kel::ByteLengthOfChars(*name, static_cast<size_t>(attribute->MaxLength))));

  if (!Unit->GetWordLibrary()->GetAudioLibrary())
    RaiseCompilerError("No Audio Library has been selected");

  // The six files reach the disk together, which costs little more than one of them; a
  // failure still replaces those written before it, as writing them one by one did.
  plat::TFileReplacement files;
  TOwned<TdornAudioCompiler> audio = MakeOwned<TdornAudioCompiler>();
  TOwned<TdornMenuCompiler> menu = MakeOwned<TdornMenuCompiler>();
  TOwned<TdornConfigurationCompiler> configurationCompiler =
      MakeOwned<TdornConfigurationCompiler>();
  audio->Output = menu->Output = configurationCompiler->Output = &files;
  try {
    audio->ReferencedWordsOnly = !CompleteAudioLibraryForced();
    audio->AudioIndexFile = CompilerFileName(AudioIndexFile);
    audio->AudioDataFile = CompilerFileName(AudioDataFile);
    audio->TextIndexFile = CompilerFileName(TextIndexFile);
    audio->TextDataFile = CompilerFileName(TextDataFile);
    audio->Compile(Unit);

    menu->SetUnit(Unit);
    menu->SaveToFile(CompilerFileName(MenuFile));

    configurationCompiler->SetUnit(Unit);
    configurationCompiler->AudioCRC = audio->AudioCRC;
    configurationCompiler->TextCRC = audio->TextCRC;
    configurationCompiler->MenuCRC = menu->MenuCRC;
    configurationCompiler->CompileTime = CompileTime;
    configurationCompiler->SaveToFile(CompilerFileName(ConfigurationFile));
  } catch (...) {
    try {
      files.Commit();
    } catch (...) {
      // The first failure is the one to tell.
    }
    throw;
  }
  files.Commit();

  AudioCRC = audio->AudioCRC;
  MenuCRC = menu->MenuCRC;
  TextCRC = audio->TextCRC;
  Compiled = true;
  audio->ResetWordIndices(Unit);
}
