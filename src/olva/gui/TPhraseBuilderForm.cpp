/*
 * Runs a modal dialog in which a phrase is put together from the unit's words. EditPhrase copies
 * the caller's phrase into EditListLink, and the dialog changes this working copy until OK writes
 * it back. The tab decides which collection WordsLink lists, and the filter text narrows that list
 * further. Buttons, keys and double clicks lead to the same actions, whose rules are asked again
 * by UpdateActions. Playback waits inside the dialog, so the Playing flag blocks editing and
 * closing until it ends.
 */
#include "olva/gui/TPhraseBuilderForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <cmath>

#include "olva/gui/AudioPlayback.h"
#include "olva/gui/MessageDlg.h"
#include "olva/gui/TWupApplicationInfo.h"
#include "keshgui/Kel_TKeshListBox.h"
#include "keshgui/ModalSeam.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Strings.h"
#include "keshxml/Kel_TKeshCollectionVariable.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "keshxml/Kel_TKeshObjectLink.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "keshgui/ReportingApplication.h"
#include "keshgui/ViewStepSlot.h"
#include "kel_common/Kel_Preferences.h"

namespace {

// 0.3 s of a bell-like tone falling away: samples around 128, never 0.
TByteArray MakeDing() {
  // 8000 samples a second for 0.3 s makes 2400 samples. The multiplication comes before the
  // division to keep the integer arithmetic exact.
  constexpr int Rate = 8000;
  constexpr int Count = Rate * 3 / 10;
  TByteArray samples(Count);
  for (int i = 0; i < Count; ++i) {
    const double t = double(i) / Rate;
    // The two sines together reach at most 0.9, so samples stay within 128 ± 113.4, about 15 to
    // 241, and fit a byte without clamping. At the end the envelope is exp(-3.6), about 0.027,
    // which leaves the tone within about 3 of the middle and avoids an audible click.
    const double v = std::exp(-t * 12) *
                     (0.6 * std::sin(2 * M_PI * 1320 * t) + 0.3 * std::sin(2 * M_PI * 2640 * t));
    samples[i] = static_cast<uint8_t>(std::lround(128 + 126 * v));
  }
  return samples;
}

QFrame* Panel(const char* name, QWidget* parent) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  return panel;
}

}  // namespace

const TByteArray& DingSound() {
  // Computed at the first call and kept for the rest of the program, so the returned reference
  // stays valid.
  static const TByteArray ding = MakeDing();
  return ding;
}

// The order matters: links first, then actions, then the widgets that use both, then the signals,
// and activation last. The action rules read the list boxes, which are made further down, so they
// can't be asked before those exist.
TPhraseBuilderForm::TPhraseBuilderForm(TdornFirmwareUnit* unit, QWidget* parent)
    : QDialog(parent), Parts(this, this) {
  setObjectName("PhraseBuilderForm");
  setWindowTitle("Phrase Builder");
  setMinimumWidth(600);
  resize(760, 440);

  // Links: the unit, its libraries, the words listed and the working copy.
  FirmwareUnitLink = Parts.MakeComponent<TKeshObjectLink>("FirmwareUnitLink");
  // The unit may be null, since EditPhrase passes null when it can't find one.
  FirmwareUnitLink->SetKeshObject(unit);
  LibraryLink = Parts.MakeExpressionLink("LibraryLink", FirmwareUnitLink, "WordLibrary");
  DoorBellLibraryLink =
      Parts.MakeExpressionLink("DoorBellLibraryLink", FirmwareUnitLink, "DoorBellLibrary");
  WordsLink = Parts.MakeExpressionLink("WordsLink", LibraryLink, "Words");
  WordsLink->GetKeshController()->SetSort(fssAscending);
  EditListLink = Parts.MakeComponent<TKeshCollectionVariable>("EditListLink");

  // Actions.
  aAdd = Parts.MakeAction(
      "aAdd", "Add >>",
      [this] { return !Playing && SelectionListBox->count() > 0 && SelectedWord(); },
      [this] { AddExecute(); });
  aRemove = Parts.MakeAction(
      "aRemove", "<< Remove", [this] { return !Playing && SelectedPhraseIndex() >= 0; },
      [this] { RemoveExecute(); });
  aMoveUp = Parts.MakeAction(
      "aMoveUp", "Move Up", [this] { return !Playing && SelectedPhraseIndex() > 0; },
      [this] { MoveExecute(-1); });
  aMoveDown = Parts.MakeAction(
      "aMoveDown", "Move Down",
      [this] {
        // The last entry can't go further down: of 4 entries, indexes 0 to 2 pass and 3 does not.
        const int index = SelectedPhraseIndex();
        return !Playing && index >= 0 && index < EditListLink->GetCount() - 1;
      },
      [this] { MoveExecute(1); });
  aPlaySelection = Parts.MakeAction(
      "aPlaySelection", "Play Selection",
      [this] {
        // A placeholder can't be played by itself; within a phrase the ding stands in for it.
        TdornFirmwareWord* word = SelectedWord();
        return !Playing && word && !word->IsPlaceholder();
      },
      [this] { PlaySelectionExecute(); });
  aPlayPhrase = Parts.MakeAction(
      "aPlayPhrase", "Play Phrase", [this] { return !Playing && EditListLink->GetCount() > 0; },
      [this] { PlayPhraseExecute(); });
  // The action just raises a flag, which PlayPhraseExecute reads before each word.
  aStopAudio = Parts.MakeAction(
      "aStopAudio", "Stop", [this] { return Playing; }, [this] { StopRequested = true; });

  // The selection list on the left.
  SelectionPanel = Panel("SelectionPanel", this);
  auto* selectionLayout = new QVBoxLayout(SelectionPanel);
  selectionLayout->addWidget(new QLabel("Selection List", SelectionPanel));
  FilterEdit = new QLineEdit(SelectionPanel);
  FilterEdit->setObjectName("FilterEdit");
  selectionLayout->addWidget(FilterEdit);
  TabControl = new QTabBar(SelectionPanel);
  TabControl->setObjectName("TabControl");
  TabControl->setUsesScrollButtons(false);
  // The order of the tabs must agree with the pt constants, because currentIndex() is compared
  // with them.
  for (const char* tab : {"Words", "Variables", "Sounds", "Custom"}) TabControl->addTab(tab);
  selectionLayout->addWidget(TabControl);
  SelectionListBox = new TKeshListBox(SelectionPanel);
  SelectionListBox->setObjectName("SelectionListBox");
  SelectionListBox->FilterActive = true;
  SelectionListBox->EnsureItemAlwaysSelected = true;
  SelectionListBox->GetKeshListController()->SetRootLink(WordsLink);
  SelectionListBox->GetKeshListController()->SetRootLinkAsList(true);
  SelectionListBox->OnAddItem = [this](TKeshListBox*, TKeshElement*, const std::string& text,
                                       bool& allow) { SelectionListBoxAddItem(text, allow); };
  selectionLayout->addWidget(SelectionListBox, 1);

  // The buttons in the middle.
  ButtonPanel = Panel("ButtonPanel", this);
  ButtonPanel->setFixedWidth(130);
  auto* buttonLayout = new QVBoxLayout(ButtonPanel);
  buttonLayout->addStretch(1);
  btnAdd = TFormParts::MakeActionButton(aAdd, "btnAdd", ButtonPanel);
  btnRemove = TFormParts::MakeActionButton(aRemove, "btnRemove", ButtonPanel);
  btnUp = TFormParts::MakeActionButton(aMoveUp, "btnUp", ButtonPanel);
  btnDown = TFormParts::MakeActionButton(aMoveDown, "btnDown", ButtonPanel);
  btnPlaySelection = TFormParts::MakeActionButton(aPlaySelection, "btnPlaySelection", ButtonPanel);
  btnPlaySelection->setText("< Play Selection");
  btnPlayPhrase = TFormParts::MakeActionButton(aPlayPhrase, "btnPlayPhrase", ButtonPanel);
  btnPlayPhrase->setText("Play Phrase >");
  btnStop = TFormParts::MakeActionButton(aStopAudio, "btnStop", ButtonPanel);
  // The play buttons keep their own captions.
  for (QPushButton* button : {btnPlaySelection, btnPlayPhrase}) {
    const QString caption = button->text();
    QAction* action = button == btnPlaySelection ? aPlaySelection : aPlayPhrase;
    // QAction::changed also fires when an action is enabled or disabled, which happens often here.
    // Slots run in the order they were connected, so this one has its say after any that
    // MakeActionButton connected.
    connect(action, &QAction::changed, button,
            Reporting([button, caption] { button->setText(caption); }));
  }
  for (QPushButton* button : {btnAdd, btnRemove, btnUp, btnDown}) buttonLayout->addWidget(button);
  buttonLayout->addSpacing(12);
  for (QPushButton* button : {btnPlaySelection, btnPlayPhrase, btnStop})
    buttonLayout->addWidget(button);
  auto* note = new QLabel(
      "When playing back a phrase, a \"ding\" sound is substituted for variables in the phrase.",
      ButtonPanel);
  note->setObjectName("NoteLabel");
  note->setWordWrap(true);
  buttonLayout->addWidget(note);
  buttonLayout->addStretch(1);

  // The phrase on the right.
  PhrasePanel = Panel("PhrasePanel", this);
  auto* phraseLayout = new QVBoxLayout(PhrasePanel);
  phraseLayout->addWidget(new QLabel("Phrase", PhrasePanel));
  PhraseListBox = new TKeshListBox(PhrasePanel);
  PhraseListBox->setObjectName("PhraseListBox");
  PhraseListBox->EnsureItemAlwaysSelected = true;
  PhraseListBox->GetKeshListController()->SetRootLink(EditListLink);
  PhraseListBox->GetKeshListController()->SetRootLinkAsList(true);
  phraseLayout->addWidget(PhraseListBox, 1);

  // OK and Cancel.
  FooterPanel = Panel("FooterPanel", this);
  auto* footerLayout = new QHBoxLayout(FooterPanel);
  footerLayout->addStretch(1);
  btnOK = new QPushButton("OK", FooterPanel);
  btnOK->setObjectName("btnOK");
  // Push buttons in a dialog are auto-default in Qt, and Return would then press one of them. Here
  // Return means Add.
  btnOK->setAutoDefault(false);
  btnCancel = new QPushButton("Cancel", FooterPanel);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setAutoDefault(false);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  footerLayout->addWidget(btnOK);
  footerLayout->addWidget(btnCancel);

  // The two lists share the width the buttons leave.
  auto* body = new QHBoxLayout;
  body->addWidget(SelectionPanel, 1);
  body->addWidget(ButtonPanel, 0);
  body->addWidget(PhrasePanel, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addWidget(FooterPanel);

  setTabOrder(FilterEdit, TabControl);
  setTabOrder(TabControl, SelectionListBox);

  // The filter refills the list and selects in it: a text Qt sets inside a wait filters after it.
  connect(FilterEdit, &QLineEdit::textChanged, this,
          Reporting(ViewStepSlot(this, TStepNeeds::View, [this] { ApplyFilter(); })));
  connect(TabControl, &QTabBar::currentChanged, this,
          Reporting(ViewStepSlot(this, TStepNeeds::View, [this] { TabControlChange(); })));
  // The rules are asked again first, so that isEnabled() speaks for the row just clicked and not
  // for an earlier state.
  connect(SelectionListBox, &QListWidget::itemDoubleClicked, this, Reporting([this] {
            UpdateActions();
            if (aAdd->isEnabled()) aAdd->trigger();
          }));
  const auto selectionChange = ViewStepSlot(this, TStepNeeds::View, [this] { UpdateActions(); });
  connect(SelectionListBox, &QListWidget::itemSelectionChanged, this, Reporting(selectionChange));
  connect(PhraseListBox, &QListWidget::itemSelectionChanged, this, Reporting(selectionChange));
  // Every key passes the form first.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  // FormCreate.
  PersistentFormSize.RegistryKey = TWupApplicationInfo().GetRegistryKey();
  Ding = DingSound();
  // Activation comes before the filter, which needs live links and a list to select in.
  Parts.Activate();
  ApplyFilter();
  UpdateActions();
}

TPhraseBuilderForm::~TPhraseBuilderForm() {
  // Set before anything is freed, because eventFilter stops handling keys once this is true.
  Destroying = true;
  // Freed while a word played: the wait cursor goes with the form.
  if (Playing) QApplication::restoreOverrideCursor();
  Parts.FreeControls();
}

// The list box tells whether a row is selected, while the word itself comes from the handle of
// WordsLink. Testing the row first gives null for an empty list, whatever the handle points to. An
// element of another type gives null too, so callers must check.
TdornFirmwareWord* TPhraseBuilderForm::SelectedWord() const {
  if (SelectionListBox->GetSelectedRow() < 0) return nullptr;
  return dynamic_cast<TdornFirmwareWord*>(WordsLink->GetHandle()->GetElement());
}

// The position in the working copy, or -1 when no row is selected.
int TPhraseBuilderForm::SelectedPhraseIndex() const {
  if (PhraseListBox->GetSelectedRow() < 0) return -1;
  return EditListLink->GetHandle()->GetItemIndex();
}

// --- lists

void TPhraseBuilderForm::TabControlChange() {
  // The controller is switched off while its root and expression are exchanged, and on again
  // before the list is refilled. Words and Variables both take the default branch: they list the
  // same collection and are told apart by SelectionListBoxAddItem and the filter prefix.
  TKeshElementController* words = WordsLink->GetKeshController();
  words->SetActive(false);
  switch (TabControl->currentIndex()) {
    case ptCustom: BindController(words, FirmwareUnitLink, "CustomWords"); break;
    case ptSounds: BindController(words, DoorBellLibraryLink, "Words"); break;
    default: BindController(words, LibraryLink, "Words"); break;
  }
  words->SetActive(true);
  SelectionListBox->FillItems();
  ApplyFilter();
}

// Variables, sounds and custom words carry an opening mark in their text, which the user need not
// type. On the Sounds tab "do" becomes "(do", "(do" stays as it is and an empty box gives "(". On
// the Words tab the prefix is empty, so the comparison succeeds and the text is unchanged.
void TPhraseBuilderForm::ApplyFilter() {
  std::string prefix;
  switch (TabControl->currentIndex()) {
    case ptVariables: prefix = "<"; break;
    case ptSounds: prefix = "("; break;
    case ptCustom: prefix = "{"; break;
    default: break;
  }
  std::string text = FilterEdit->text().toStdString();
  if (text.compare(0, prefix.size(), prefix) != 0) text = prefix + text;
  SelectionListBox->SetFilterString(text);
  SelectionListBox->SelectFirst();
  UpdateActions();
}

// Splits the shared word library between two tabs by the leading "<". For an empty text and on the
// other tabs, allow keeps the value the caller gave it.
void TPhraseBuilderForm::SelectionListBoxAddItem(const std::string& text, bool& allow) {
  if (text.empty()) return;
  const bool variable = text[0] == '<';
  switch (TabControl->currentIndex()) {
    case ptWords: allow = !variable; break;
    case ptVariables: allow = variable; break;
    default: break;
  }
}

// --- editing

void TPhraseBuilderForm::AddExecute() {
  TdornFirmwareWord* word = SelectedWord();
  if (!word) return;
  // Checked before adding: with a limit of 10, the tenth word is accepted and the eleventh brings
  // the warning.
  if (EditListLink->GetCount() >= Limit) {
    MessageDlg(PhraseLimitText, dtWarning, mbOKOnly);
    return;
  }
  const int index = EditListLink->Add(word);
  // Selecting the new entry lets Move Up or Remove act on it straight away.
  EditListLink->GetHandle()->SetItemIndex(index);
}

void TPhraseBuilderForm::RemoveExecute() {
  const int index = SelectedPhraseIndex();
  if (index < 0) return;
  EditListLink->Delete(index);
}

void TPhraseBuilderForm::MoveExecute(int step) {
  const int index = SelectedPhraseIndex();
  // The index needs its own test: with nothing selected, -1 + 1 gives target 0, which would pass
  // the range check.
  const int target = index + step;
  if (index < 0 || target < 0 || target >= EditListLink->GetCount()) return;
  EditListLink->Move(index, target);
  // The selection follows the moved word, so repeated clicks carry the same word along.
  EditListLink->GetHandle()->SetItemIndex(target);
}

// --- keys

bool TPhraseBuilderForm::FormKeyDown(QKeyEvent* event) {
  // Returns true when the key has been dealt with and must go no further. It is reached from
  // eventFilter for keys sent to child widgets and from keyPressEvent for those that arrive at the
  // form.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Swallowed without a beep during playback, when adding is disabled anyway.
      if (Playing) return true;
      UpdateActions();
      if (aAdd->isEnabled()) {
        aAdd->trigger();
        // Clearing the text runs ApplyFilter through textChanged, so the full tab is listed again
        // for the next word.
        FilterEdit->clear();
      } else {
        QApplication::beep();
      }
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
      // A focused list moves its own selection. From elsewhere, such as the filter box, the arrows
      // step through the word list, so the user can type and choose without leaving the box.
      if (qobject_cast<QListWidget*>(QApplication::focusWidget())) return false;
      if (event->key() == Qt::Key_Up)
        SelectionListBox->SelectPrevious();
      else
        SelectionListBox->SelectNext();
      UpdateActions();
      return true;
    default: return false;
  }
}

bool TPhraseBuilderForm::eventFilter(QObject* watched, QEvent* event) {
  return DeliverReportingExceptions([&]() -> bool {
    if (!Destroying && event->type() == QEvent::KeyPress &&
        FormKeyDown(static_cast<QKeyEvent*>(event)))
      return true;
    // Delete acts on release, and just in the phrase list, so in the filter box it still deletes
    // text.
    if (!Destroying && watched == PhraseListBox && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
      UpdateActions();
      if (aRemove->isEnabled()) aRemove->trigger();
      return true;
    }
    return QDialog::eventFilter(watched, event);
  });
}

void TPhraseBuilderForm::keyPressEvent(QKeyEvent* event) {
  RunReporting([&] {
    if (FormKeyDown(event)) return;
    // Escape gets here and makes QDialog call reject, which ends in done.
    QDialog::keyPressEvent(event);
  });
}

// --- showing and closing

void TPhraseBuilderForm::showEvent(QShowEvent* event) {
  RunReporting([&] {
    QDialog::showEvent(event);
    // Restored on showing, so the stored bounds replace the size given in the constructor.
    PersistentFormSize.RestoreBounds(this);
    FilterEdit->setFocus();
  });
}

// accept and reject both end here, so this one test keeps the dialog open while a playback wait is
// still running on its members.
void TPhraseBuilderForm::done(int result) {
  RunReporting([&] {
    if (Playing) return;
    // The bounds are saved before QDialog::done hides the window; a form that was not visible
    // leaves the stored ones alone.
    if (isVisible()) SaveSettings([this] { PersistentFormSize.SaveBounds(this); });
    QDialog::done(result);
  });
}

void TPhraseBuilderForm::closeEvent(QCloseEvent* event) {
  RunReporting([&] {
    if (Playing) {
      // An ignored close event leaves the window open.
      event->ignore();
      return;
    }
    QDialog::closeEvent(event);
  });
}

// --- playback

void TPhraseBuilderForm::SetPlaying(bool playing) {
  // The flag is set first because UpdateActions, at the end, asks rules that read it. Qt stacks
  // override cursors, so each call with true needs exactly one with false; TPlayingScope pairs
  // them.
  Playing = playing;
  if (playing)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
  for (QWidget* control :
       {static_cast<QWidget*>(btnOK), static_cast<QWidget*>(btnCancel),
        static_cast<QWidget*>(SelectionListBox), static_cast<QWidget*>(PhraseListBox)})
    control->setEnabled(!playing);
  UpdateActions();
}

void TPhraseBuilderForm::PlaySelectionExecute() {
  TdornFirmwareWord* word = SelectedWord();
  if (!word) return;
  // Taken after the null check, so that nothing flickers when there is no word. The scope ends the
  // playing state on return and on an exception alike.
  TPlayingScope playing(this);
  word->ReleaseAudio();
  PlayAudioAndWait(this, word->GetAudio());
}

void TPhraseBuilderForm::PlayPhraseExecute() {
  TPlayingScope playing(this);
  // A Stop from an earlier playback would otherwise end this one before its first word.
  StopRequested = false;
  std::vector<TdornFirmwareWord*> words;
  // The words are gathered up front, and entries of another type are left out. The editing actions
  // are disabled while Playing is set, so the list isn't changed through them meanwhile.
  for (int i = 0; i < EditListLink->GetCount(); ++i)
    if (auto* word = dynamic_cast<TdornFirmwareWord*>(EditListLink->GetItem(i)))
      words.push_back(word);
  // Releasing and loading are separate passes: if a word occurs twice, a single pass would drop
  // the audio just loaded for its first occurrence. Loading everything before the first sound also
  // makes a failed load show up before playback starts.
  for (TdornFirmwareWord* word : words) word->ReleaseAudio();
  for (TdornFirmwareWord* word : words)
    if (!word->IsPlaceholder()) word->GetAudio();
  for (TdornFirmwareWord* word : words) {
    if (StopRequested) break;
    // A false result leaves at once, without touching another member of the form.
    if (!PlayAudioAndWait(this, word->IsPlaceholder() ? Ding : word->GetAudio())) return;
  }
}

TPhraseBuilderForm::TPlayingScope::TPlayingScope(TPhraseBuilderForm* form) : Form(form) {
  form->SetPlaying(true);
}

TPhraseBuilderForm::TPlayingScope::~TPlayingScope() {
  // Form is tested because the form can be freed during the wait. Its destructor then restores the
  // cursor itself, and a second restore would unbalance Qt's cursor stack.
  if (Form) Form->SetPlaying(false);
}

// --- EditPhrase

bool EditPhrase(TdornFirmwareWordRefCollection* phrase, int limit) {
  // The unit is found from the phrase: its owner, the owner's workspace, then the root object. A
  // missing step, or a root of another type, gives a null unit and the dialog still opens. The
  // qualified GetWorkSpace call runs the TCustomKeshObject version even if a derived class
  // overrides it.
  TKeshObject* owner = phrase->GetKeshObject();
  auto* workSpace =
      owner ? dynamic_cast<TKeshXMLFileWorkSpace*>(owner->TCustomKeshObject::GetWorkSpace())
            : nullptr;
  auto* unit = workSpace ? dynamic_cast<TdornFirmwareUnit*>(workSpace->RootObject) : nullptr;
  TPhraseBuilderForm form(unit, QApplication::activeWindow());
  form.SetLimit(limit);
  form.EditListLink->AssignFrom(phrase);
  form.PhraseListBox->SelectFirst();
  // The constructor asked the rules while the working copy was still empty, so Play Phrase and the
  // like must be asked again now that it is filled.
  form.UpdateActions();
  // On Cancel the caller's phrase is left untouched, since the edits went to the working copy.
  if (ExecModal(form) != QDialog::Accepted) return false;
  form.EditListLink->AssignTo(phrase);
  return true;
}
