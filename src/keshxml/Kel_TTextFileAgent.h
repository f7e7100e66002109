// An agent that keeps its object in a local text file the user picks: subclasses turn the
// object into lines and back.
#pragma once

#include <string>
#include <vector>

#include "keshxml/Kel_TKeshAgent.h"

class TTextFileAgent : public TKeshAgent {
  KEL_CLASS(TTextFileAgent, TKeshAgent)
 public:
  using inherited::inherited;

  // The file last chosen.
  std::string FileName;
  std::vector<std::string> Lines;

  // Asks for a file to save to; when the user confirms, writes the object's lines there
  // (each ended by CR LF, replacing the file), then saves as the base agent does.
  void SaveWith(const TRequestList& requests) override;
  // Asks for a file to load from; when the user confirms, loads as the base agent does,
  // reads the file's lines and gives them to the object. A file that cannot be read raises
  // before the object is touched.
  void LoadWith(const TRequestList& requests) override;
  void Delete() override { inherited::Delete(); }

  virtual std::string GetDefaultExt() { return {}; }
  virtual std::string GetFilter() { return {}; }
  virtual std::string GetInitialDir() { return {}; }
  // Fills Lines from the object before saving.
  virtual void WriteLines() {}
  // Takes the object's values from Lines after loading.
  virtual void ReadLines() {}
  // The lines of the file chosen for loading; raises EInOutError when it cannot be read.
  virtual std::vector<std::string> ReadFileLines(const std::string& fileName);

 protected:
  void Finalise() override;

 private:
  bool ChooseFile(bool save);
};
