// The one modal editor of every phrase of the project: it offers the words of the project's
// word library, its variables, the door-bell sounds and the custom words, filtered as the
// user types, builds a working copy of the phrase with add, remove and move, plays a word or
// the whole phrase, and holds the phrase to a word limit.
#pragma once

#include <QDialog>
#include <QPointer>
#include <string>

#include "olva/gui/TFormParts.h"
#include "shell/TPersistentFormSize.h"
#include "kel_common/Kel_Maths.h"
#include "keshxml/Kel_TKeshComponent.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class TKeshCollectionVariable;
class TKeshExpressionLink;
class TKeshListBox;
class TKeshObjectLink;
class TdornFirmwareUnit;
class TdornFirmwareWord;
class TdornFirmwareWordRefCollection;

// The word limits of the phrases.
inline constexpr int EntityPhraseWordLimit = 11;
inline constexpr int MenuMessageWordLimit = 59;

inline constexpr const char* PhraseLimitText =
    "You can not add any more words to this phrase. It has reached the limit of how many "
    "words are allowed.";

// The tabs of the selection list.
enum TPhraseBuilderTab : int { ptWords = 0, ptVariables = 1, ptSounds = 2, ptCustom = 3 };

class TPhraseBuilderForm : public QDialog, public IKeshComponentOwner {
  Q_OBJECT
 public:
  // Offers the words of the unit; the working copy starts empty.
  explicit TPhraseBuilderForm(TdornFirmwareUnit* unit, QWidget* parent = nullptr);
  ~TPhraseBuilderForm() override;

  bool ComponentDestroying() const override { return Destroying; }

  int GetLimit() const { return Limit; }
  void SetLimit(int limit) { Limit = limit; }
  bool IsPlaying() const { return Playing; }
  // The word selected in the selection list, or none.
  TdornFirmwareWord* SelectedWord() const;
  // The phrase entry selected, -1 for none.
  int SelectedPhraseIndex() const;
  void UpdateActions() { Parts.UpdateActions(); }

  // Controls.
  QFrame* SelectionPanel;
  QLineEdit* FilterEdit;
  QTabBar* TabControl;
  TKeshListBox* SelectionListBox;
  QFrame* ButtonPanel;
  QPushButton* btnAdd;
  QPushButton* btnRemove;
  QPushButton* btnUp;
  QPushButton* btnDown;
  QPushButton* btnPlaySelection;
  QPushButton* btnPlayPhrase;
  QPushButton* btnStop;
  QFrame* PhrasePanel;
  TKeshListBox* PhraseListBox;
  QFrame* FooterPanel;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  // Links.
  TKeshObjectLink* FirmwareUnitLink;
  TKeshExpressionLink* LibraryLink;
  TKeshExpressionLink* DoorBellLibraryLink;
  TKeshExpressionLink* WordsLink;
  // The working copy of the phrase.
  TKeshCollectionVariable* EditListLink;

  // Actions.
  QAction* aAdd;
  QAction* aRemove;
  QAction* aMoveUp;
  QAction* aMoveDown;
  QAction* aPlaySelection;
  QAction* aPlayPhrase;
  QAction* aStopAudio;

  TPersistentFormSize PersistentFormSize;

  // A closing dialog saves its bounds; nothing closes it while it plays.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TabControlChange();
  void ApplyFilter();
  void SelectionListBoxAddItem(const std::string& text, bool& allow);
  // The form's key preview; true when the key was consumed.
  bool FormKeyDown(QKeyEvent* event);

  void AddExecute();
  void RemoveExecute();
  void MoveExecute(int step);
  void PlaySelectionExecute();
  void PlayPhraseExecute();
  // Playing flag, wait cursor, OK, Cancel, both lists and the actions follow the state.
  void SetPlaying(bool playing);
  // Playing for its lifetime; the end is not told to a form that went meanwhile.
  class TPlayingScope {
   public:
    explicit TPlayingScope(TPhraseBuilderForm* form);
    ~TPlayingScope();
    TPlayingScope(const TPlayingScope&) = delete;
    TPlayingScope& operator=(const TPlayingScope&) = delete;

   private:
    QPointer<TPhraseBuilderForm> Form;
  };

  TFormParts Parts;
  int Limit = -1;
  bool Playing = false;
  bool StopRequested = false;
  bool Destroying = false;
  TByteArray Ding;
};

// Edits the phrase in a modal phrase builder of the unit whose workspace holds the phrase;
// OK replaces the phrase's words with the edited list, Cancel leaves the phrase as it was.
// Answers whether OK closed the builder.
bool EditPhrase(TdornFirmwareWordRefCollection* phrase, int limit);

// The sound played for a placeholder of a phrase: a short chime in the unit's audio.
const TByteArray& DingSound();
