// The installation tool's help: one process-wide table from a form class name (or a unit
// model class name) to its help context, and the tool's own help file, which is checked
// before every topic is shown.
#pragma once

#include <string>
#include <utility>
#include <vector>

inline constexpr const char* TobrinHelpFileName = "BAVIK HELP.HLP";

class TFormHelp {
 public:
  TFormHelp();

  // The program folder's help file; its name is found without regard to case.
  std::string HelpFile;

  void AddDefaultEntries();
  // The context text of a class name; empty when the table has no row for it.
  std::string Values(const std::string& name) const;
  int Count() const { return static_cast<int>(Rows.size()); }
  const std::pair<std::string, std::string>& Row(int index) const { return Rows.at(index); }

  // Shows message 23215 with the file name and answers false when the help file is missing.
  bool HelpFileExists() const;
  void ShowTopic(int helpContext) const;

 private:
  std::vector<std::pair<std::string, std::string>> Rows;
};

// The one table; nullptr outside the module's life.
TFormHelp* FormHelp();
void ShowHelpTopic(int helpContext);

void InitialiseTobrinHelp();
void FinaliseTobrinHelp();
