// The page of the "Custom Words" node: the recordings the installer supplies as WAV files,
// converted to the unit's audio and kept in the project file. Words are added by importing
// a file, given another recording, played and deleted.
#pragma once

#include "olva/gui/TOlvaPage.h"

class QAction;
class QLineEdit;
class QPushButton;
class TAdvStringGrid;
class TKeshEdit;
class TKeshExpressionLink;
class TKeshTMSGridController;
class TdornCustomWord;

inline constexpr int MaxCustomWords = 200;

class TCustomWordsForm : public TOlvaPage {
  Q_OBJECT
 public:
  TCustomWordsForm(const TOlvaPageLinks& links, QWidget* parent = nullptr);
  ~TCustomWordsForm() override;

  TdornCustomWord* SelectedWord() const;
  // Asks for a WAV file and gives its recording to the word; false when the user cancelled
  // or the file was refused (its message shown). Other failures of the conversion pass on.
  bool ImportWavFile(TdornCustomWord* word);

  TKeshExpressionLink* CustomWordsLink;
  TKeshExpressionLink* SelectedCustomWord;
  TKeshTMSGridController* CustomWordGridController;
  TAdvStringGrid* CustomWordGrid;
  QAction* aAdd;
  QAction* aDelete;
  QAction* aSelectWavFile;
  QAction* aPlay;
  QPushButton* btnAdd;
  QPushButton* btnDelete;
  QPushButton* btnSelectWavFile;
  QPushButton* btnPlay;
  TKeshEdit* KeshEdit1;
  QLineEdit* eAudioStatus;

 private:
  void SelectedCustomWordValueChange();
  void AddExecute();

  bool Playing = false;
};

// Registers the page and the two numbered messages of the WAV import.
void InitialiseCustomWordsForm();
