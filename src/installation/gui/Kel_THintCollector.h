// Hint texts for named controls of named form classes, given to each installation form when
// it is made. Nothing in the program adds entries yet; the collector is the place for them.
#pragma once

#include <string>
#include <vector>

class QWidget;

struct THintCollectorItem {
  std::string FormClassName;
  std::string ComponentName;
  std::string Hint;
};

class THintCollector {
 public:
  std::vector<THintCollectorItem> Items;

  // The entries of the form's class (its exact class name): each named control gets its
  // hint.
  void ApplyHints(QWidget* form) const;
};

// The one collector; nullptr outside the module's life.
THintCollector* HintCollector();
void InitialiseHintCollector();
void FinaliseHintCollector();
