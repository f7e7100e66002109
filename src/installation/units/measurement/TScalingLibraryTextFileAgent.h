// The agent that keeps a scaling library in a library file the user picks: key=value lines,
// one per point (X=Y) and one per setting. It is the only writer and reader of the format.
#pragma once

#include "installation/units/measurement/TScalingLibrary.h"
#include "keshxml/Kel_TTextFileAgent.h"

KEL_EXCEPTION(EScalingLibrarySaveError, Exception)
// A library file larger than any library a unit can use; a file error like the others.
KEL_EXCEPTION(EScalingLibraryReadError, EInOutError)

class TScalingLibraryTextFileAgent : public TTextFileAgent {
  KEL_CLASS(TScalingLibraryTextFileAgent, TTextFileAgent)
 public:
  using inherited::inherited;
  std::string GetDefaultExt() override { return "GLB"; }
  std::string GetFilter() override { return "Library files (*.GLB)|*.GLB"; }
  std::string GetInitialDir() override { return {}; }
  // The points, then the settings with their keys. A library whose Y scale factor is 0 has
  // no Y scale to write and raises EScalingLibrarySaveError before any file is touched.
  void WriteLines() override;
  // The points are replaced by those of the file; a setting whose key is missing keeps its
  // value, one that does not read takes its default.
  void ReadLines() override;
  // Only a regular file of at most MaxFileSize bytes; a larger one raises
  // EScalingLibraryReadError before the library is touched.
  std::vector<std::string> ReadFileLines(const std::string& fileName) override;

  // A port's table has 256 values and a library a few hundred points at the most, some
  // kilobytes of text: a megabyte is far beyond any library a unit can use.
  static constexpr size_t MaxFileSize = 1 << 20;

  // The agent's object; an assertion fails for any other class.
  TScalingLibrary* GetLibrary();
};

// Module start: the agent bound to TScalingLibrary in the gateway client's agent factory,
// which must exist. The end takes the binding out again.
void InitialiseScalingLibraryAgents();
void FinaliseScalingLibraryAgents();
