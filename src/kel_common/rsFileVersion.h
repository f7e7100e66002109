// The version information of a program file as numbers, flags and "major.minor.release".
#pragma once

#include <cstdint>
#include <string>

class TrsFileVersion {
 public:
  std::string VersionText;
  uint16_t Major = 0;
  uint16_t Minor = 0;
  uint16_t Release = 0;
  uint16_t Build = 0;
  bool SpecialBuild = false;
  bool PreRelease = false;
  bool PrivateBuild = false;

  // False, with every field cleared, when the file has no version information.
  bool ReadFromFile(const std::string& fileName);
  void Clear();
};

struct TProgramVersion {
  uint16_t Major = 0, Minor = 0, Release = 0, Build = 0;
  bool SpecialBuild = false, PreRelease = false, PrivateBuild = false;
};

// The running program's version; false when it has none.
bool GetProgramVersion(TProgramVersion& version);
