// The compiler driver: one call turns the project's unit into the unit's six data files,
// the words first (the phrases of the other files store their numbers), then the menu, then
// the configuration, whose header carries the checksums of the other two.
#pragma once

#include <optional>

#include "olva/compiler/Kel_TCustomCompiler.h"

class TdornCompiler : public TdornCustomCompiler {
  KEL_CLASS(TdornCompiler, TdornCustomCompiler)
 public:
  // Results: the CRC-32 of AudioData.dat, MenuConfig.dat and TextData.dat.
  uint32_t AudioCRC = 0;
  uint32_t MenuCRC = 0;
  uint32_t TextCRC = 0;
  // False until the last file has been written.
  bool Compiled = false;

  // Output files; a name without a folder is taken in the program folder.
  std::string AudioDataFile = "AudioData.dat";
  std::string AudioIndexFile = "AudioIndex.dat";
  std::string TextDataFile = "TextData.dat";
  std::string TextIndexFile = "TextIndex.dat";
  std::string MenuFile = "MenuConfig.dat";
  std::string ConfigurationFile = "UnitConfig.dat";
  // Copied into the unit's configuration settings before compiling.
  std::string ZarnProjectName;
  std::string ConfigurationProjectName;
  // The compile time of the header; the local time when unset.
  std::optional<TDateTime> CompileTime;

  void SetUnit(TdornFirmwareUnit* unit) override;
  // Writes the six files or raises; a failed check raises EOlvaCompilerException.
  void Compile();
};

// The name as given when it has a folder, else in the program folder.
std::string CompilerFileName(const std::string& fileName);
