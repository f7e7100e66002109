// The page of the "Audio" node: the word library and silences the unit speaks with, and the
// bus group whose event rings the door bell with the sound it plays.
#pragma once

#include "olva/gui/TOlvaPage.h"

class QPushButton;
class TKeshCollectionVariable;
class TKeshComboBox;
class TKeshEdit;
class TKeshExpressionLink;

inline constexpr const char* NoDoorBellSoundText = "No Doorbell sound has been selected.";

class TAudioEditForm : public TOlvaPage {
  Q_OBJECT
 public:
  TAudioEditForm(const TOlvaPageLinks& links, QWidget* parent = nullptr);
  ~TAudioEditForm() override;

  TKeshExpressionLink* WordLibraryLink;
  // The door-bell sounds sorted by name, then the custom words in their own order.
  TKeshCollectionVariable* DoorBellWords;
  TKeshComboBox* LibraryComboBox;
  TKeshEdit* ShortSilenceEdit;
  TKeshEdit* LongSilenceEdit;
  TKeshComboBox* NumericTranslateModeComboBox;
  TKeshEdit* NetworkEdit;
  TKeshComboBox* ApplicationComboBox;
  TKeshComboBox* GroupComboBox;
  TKeshComboBox* WordComboBox;
  QPushButton* ClearButton;
  QPushButton* PlayButton;

  void ClearButtonClick();
  void PlayButtonClick();

 protected:
  void FormCreate() override;
};

void InitialiseAudioEditForm();
