/*
 * Reads a program file's version numbers and flag bits into plain fields; GetProgramVersion does
 * this for the running executable through a temporary TrsFileVersion.
 */
#include "kel_common/rsFileVersion.h"

#include "kel_common/Kel_Files.h"
#include "platform/Environment.h"

namespace {
constexpr uint16_t VS_FF_PRERELEASE = 0x02;
constexpr uint16_t VS_FF_PRIVATEBUILD = 0x08;
constexpr uint16_t VS_FF_SPECIALBUILD = 0x20;
}  // namespace

bool TrsFileVersion::ReadFromFile(const std::string& fileName) {
  TFixedFileVersion v;
  if (!GetFixedFileVersion(fileName, &v)) {
    Clear();
    return false;
  }
  Major = v.Major;
  Minor = v.Minor;
  Release = v.Release;
  Build = v.Build;
  // Flags of 0x22 give SpecialBuild and PreRelease but not PrivateBuild.
  SpecialBuild = v.Flags & VS_FF_SPECIALBUILD;
  PreRelease = v.Flags & VS_FF_PRERELEASE;
  PrivateBuild = v.Flags & VS_FF_PRIVATEBUILD;
  // Build is left out: 2.5.1 with build 7 reads "2.5.1".
  VersionText = std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Release);
  return true;
}

void TrsFileVersion::Clear() { *this = TrsFileVersion(); }

bool GetProgramVersion(TProgramVersion& version) {
  TrsFileVersion v;
  bool ok = v.ReadFromFile(plat::ExecutablePath());
  // After a failed read these are zeros and false.
  version = {v.Major, v.Minor, v.Release, v.Build, v.SpecialBuild, v.PreRelease, v.PrivateBuild};
  return ok;
}
