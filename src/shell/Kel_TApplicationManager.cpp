/*
 * Runs the shell around the installation dialogs: start-up check and splash, wait and progress
 * forms, and the list of open modeless editors. Initialize comes before Run, and both stop early
 * once Aborted is set. OpenDirector puts an editor on the list, and DirectorFinished or
 * CheckOpenDirectors takes it off, frees it and then tells OnDirectorsLeft. The forms are held in
 * QPointers because pumping events can destroy them, so code that pumps has to look at the pointer
 * again afterwards.
 */
#include "shell/Kel_TApplicationManager.h"

#include <expat.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "shell/Kel_Screen.h"
#include "shell/Kel_TDialogDirector.h"
#include "shell/Kel_TKelToolbox.h"
#include "shell/Kel_TfrmBarcode.h"
#include "shell/Kel_TfrmDelay.h"
#include "shell/Kel_TfrmProgressBar.h"
#include "keshgui/ModalSeam.h"
#include "keshgui/QtMessagePump.h"
#include "keshxml/Kel_TKeshObject.h"
#include "platform/Clock.h"
#include "keshgui/ReportingApplication.h"

namespace {

constexpr int32_t MSXMLErrorNumber = 100002;

TXmlReaderProbe Probe;

bool CanMakeXmlReader() {
  if (Probe) return Probe();
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (!parser) return false;
  XML_ParserFree(parser);
  return true;
}

// The splash form's click handler.
class TSplashClick : public QObject {
 public:
  // The filter is a child of the splash form and goes with it; the manager is only borrowed.
  TSplashClick(QObject* parent, TApplicationManager* manager) : QObject(parent), Manager(manager) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    return DeliverReportingExceptions([&]() -> bool {
      if (event->type() == QEvent::MouseButtonRelease) Manager->ShortenSplash();
      // False lets the click travel on to the form as usual.
      return false;
    });
  }

 private:
  TApplicationManager* Manager;
};

// Null for a director that edits no object; the searches below skip those.
TddFoundationObject* EditorOf(TDialogDirector* director) {
  return dynamic_cast<TddFoundationObject*>(director);
}

void BringToFront(QWidget* form) {
  form->raise();
  form->activateWindow();
}

}  // namespace

// The order of the buttons matters: the error manager's answer counts them from 1, and
// CheckXmlParser acts on 2 (install) and 3 (cancel).
TMSXMLError::TMSXMLError() {
  Number = MSXMLErrorNumber;
  HelpContext = MSXMLErrorNumber;
  DialogType = dtWarning;
  AllowDontAsk = false;
  Buttons = {"Continue...", "Install MS XML", "Cancel"};
  MessageText =
      "Microsoft XML Parser is currently not installed. This Application will be operating in "
      "compatibility mode.\n\nThis means it will run slower than is intended.\n\nIt is "
      "recommended that you install the Microsoft XML parser included on the Product CD Rom or "
      "available from the Quarvelco website.";
}

void RegisterUnexpectedFailureError() {
  TErrorManager* errors = ErrorManager();
  if (!errors || errors->FindError(UnexpectedFailureError, false)) return;
  // The message alone: the class name (the second parameter) goes to the log.
  errors->RegisterError(UnexpectedFailureError, UnexpectedFailureError, "%1", dtError);
}

void SetXmlReaderProbe(TXmlReaderProbe probe) { Probe = std::move(probe); }

// This hourglass is not counted in WaitCount, so the first EndWait that leaves the count at 0
// clears it.
TApplicationManager::TApplicationManager() : Toolbox(KelToolbox()) { SetScreenCursor(crHourGlass); }

TApplicationManager::~TApplicationManager() = default;

// Editors go first, while the manager's other members still stand. Neither DirectorClosed nor
// OnDirectorsLeft is called on this path.
void TApplicationManager::BeforeDestruction() {
  // Editors still open when the shell goes are freed too, so that their toolbar positions
  // are kept.
  while (!OpenDirectors.empty()) FreeDirectorAt(OpenDirectors.size() - 1);
  delete ProgressForm.data();
  delete WaitForm.data();
  FreeAndNil(MainDirector);
  // The filter holds a plain pointer to this manager, and the splash form may outlive it; a later
  // click would otherwise reach a freed object.
  delete SplashClick.data();
  inherited::BeforeDestruction();
}

void TApplicationManager::PrepareForm(QWidget* form) {
  QFont font = form->font();
  font.setFamily("Tahoma");
  form->setFont(font);
}

void TApplicationManager::Initialize() {
  // Only Aborted decides whether the start goes on. A missing reader with the answer "Continue..."
  // leaves it clear.
  if (CheckParser) CheckXmlParser(Aborted, true);
  if (Aborted) return;
  if (ShowSplash && SplashForm) {
    SplashStartTick = plat::GetTickCount();
    if (!SplashClick) {
      SplashClick = new TSplashClick(SplashForm, this);
      SplashForm->installEventFilter(SplashClick);
    }
    SplashForm->show();
    SplashForm->repaint();
  }
}

void TApplicationManager::Run() {
  if (Aborted) return;
  if (QWidget* main = MainForm()) main->show();
  if (MainDirector) MainDirector->Execute();
}

void TApplicationManager::BeginWait() {
  WaitCount = kel::CheckedAdd(WaitCount, 1);
  SetScreenCursor(crHourGlass);
}

void TApplicationManager::EndWait() {
  // Waits nest: after two BeginWait calls the first EndWait leaves 1 and the hourglass stays. The
  // floor at 0 keeps a surplus EndWait from swallowing the next BeginWait.
  WaitCount = std::max(WaitCount - 1, 0);
  if (WaitCount == 0) SetScreenCursor(crDefault);
}

void TApplicationManager::ShowWaitForm(const std::string& text, bool showAnimation,
                                       QWidget* owner) {
  // The owner counts only when the form is made; later calls reuse the form with the owner it has.
  if (!WaitForm) WaitForm = new TfrmDelay(owner ? owner : MainForm());
  if (!showAnimation) WaitForm->Animate1->hide();
  WaitForm->lblDelay->setText(QString::fromStdString(text));
  if (!WaitForm->isVisible()) WaitForm->show();
  PumpFormMessages(WaitForm);
  // A blocking call follows, which draws nothing: the form is drawn now, text and all. A
  // window the display has not mapped yet is given a moment for it.
  if (QWindow* window = WaitForm->windowHandle()) {
    // The limit of 500 ms keeps a window that is never exposed from holding up the work.
    QElapsedTimer waited;
    waited.start();
    while (!window->isExposed() && waited.elapsed() < 500) PumpDuringWork();
  }
  WaitForm->repaint();
}

void TApplicationManager::HideWaitForm() {
  if (!WaitForm) return;
  PumpFormMessages(WaitForm);
  // Looked up again because the pump may have destroyed the form. The member is cleared before
  // closing, so code that runs during the close finds no wait form.
  if (TfrmDelay* form = WaitForm) {
    WaitForm = nullptr;
    form->close();
    delete form;
  }
}

bool TApplicationManager::WaitFormCancelled() {
  if (!WaitForm) return true;
  // Read before the pump, which may destroy the form. A cancel that arrives during this pump is
  // reported by the next call, and the flag stays set until ResetWaitCancel.
  const bool cancelled = WaitForm->Cancelled;
  PumpFormMessages(WaitForm);
  return cancelled;
}

void TApplicationManager::ResetWaitCancel() {
  if (WaitForm) WaitForm->Cancelled = false;
}

void TApplicationManager::ShowProgress(const std::string& text, int percent, QWidget* owner) {
  if (!ProgressForm) ProgressForm = new TfrmProgressBar(owner ? owner : MainForm());
  ProgressForm->SetPosition(percent);
  ProgressForm->lblDelay->setText(QString::fromStdString(text));
  if (!ProgressForm->isVisible()) ProgressForm->show();
  PumpFormMessages(ProgressForm);
}

void TApplicationManager::PumpProgress() {
  if (ProgressForm) PumpFormMessages(ProgressForm);
}

void TApplicationManager::HideProgress() {
  if (TfrmProgressBar* form = ProgressForm) {
    ProgressForm = nullptr;
    form->close();
    delete form;
  }
}

void TApplicationManager::OpenDirector(TFoundationObject* object, TClass directorClass) {
  if (IsObjectEdited(object)) {
    BringDirectorToFront(object);
    return;
  }
  KEL_ASSERT(directorClass && directorClass->InheritsFrom(TddFoundationObject::StaticClass()),
             "OpenDirector needs a TddFoundationObject class");
  auto* director = dynamic_cast<TddFoundationObject*>(directorClass->Create());
  director->DisplayMode = dmModeless;
  director->EditedObject = object;
  // On the list before anything of the director runs, so IsObjectEdited already answers true
  // inside DirectorOpened and Execute.
  OpenDirectors.push_back(director);
  try {
    DirectorOpened(director);
    director->OnFinished = [this](TDialogDirector* sender) { DirectorFinished(sender); };
    director->Execute();
  } catch (...) {
    // Marked finished so that the sweep in DirectorFinished takes it off the list and frees it;
    // DirectorClosed is therefore called for a failed opening too.
    director->SetFinished(true);
    DirectorFinished(director);
    throw;
  }
}

bool TApplicationManager::IsObjectEdited(TFoundationObject* object) const {
  return std::any_of(OpenDirectors.begin(), OpenDirectors.end(), [object](TDialogDirector* d) {
    TddFoundationObject* editor = EditorOf(d);
    return editor && editor->EditedObject == object;
  });
}

TDialogDirector* TApplicationManager::FindDirector(TFoundationObject* object) const {
  // Searched from the end, so the editor opened last wins.
  for (auto it = OpenDirectors.rbegin(); it != OpenDirectors.rend(); ++it) {
    TddFoundationObject* editor = EditorOf(*it);
    if (editor && editor->EditedObject == object) return editor;
  }
  return nullptr;
}

void TApplicationManager::BringDirectorToFront(TFoundationObject* object) {
  for (TDialogDirector* director : OpenDirectors) {
    TddFoundationObject* editor = EditorOf(director);
    if (editor && editor->EditedObject == object) {
      if (editor->Form) BringToFront(editor->Form);
      return;
    }
  }
}

void TApplicationManager::FreeDirectorAt(size_t index) {
  TDialogDirector* director = OpenDirectors[index];
  // Off the list before it is freed, so code that runs during the destruction cannot find it
  // there.
  OpenDirectors.erase(OpenDirectors.begin() + static_cast<std::ptrdiff_t>(index));
  FreeObject(director);
}

void TApplicationManager::DirectorFinished(TDialogDirector* director) {
  // Told while the director still exists; the sweep below may free it.
  DirectorClosed(director);
  const size_t open = OpenDirectors.size();
  // Freeing one director may remove others, hence the second check of the index. If freeing index
  // 2 of three also removes index 1, the list has one entry left, index 1 is skipped and index 0
  // is still examined.
  for (size_t i = OpenDirectors.size(); i-- > 0;)
    if (i < OpenDirectors.size() && OpenDirectors[i]->IsFinished) FreeDirectorAt(i);
  if (OpenDirectors.size() < open) TellDirectorsLeft();
}

void TApplicationManager::TellDirectorsLeft() {
  // A copy: what is told may set the hook anew.
  if (std::function<void()> told = OnDirectorsLeft) told();
}

// Goes through the list once and drops each director without a visible form. The index moves on
// only past a kept one, since erasing shifts the next into its place: with the second of three
// hidden, the third is examined at index 1 as well. DirectorClosed is not called here, and
// OnDirectorsLeft is told once, after the loop.
bool TApplicationManager::CheckOpenDirectors() {
  bool visible = false;
  bool left = false;
  size_t i = 0;
  while (i < OpenDirectors.size()) {
    TDialogDirector* director = OpenDirectors[i];
    // Stays true when the form calls throw, so a director that fails there remains on the list.
    bool keep = true;
    try {
      if (director->Form) {
        BringToFront(director->Form);
        visible = director->Form->isVisible();
        keep = visible;
      } else {
        keep = false;
      }
    } catch (...) {
      // A director that fails here is skipped.
    }
    if (keep) {
      ++i;
      continue;
    }
    OpenDirectors.erase(OpenDirectors.begin() + static_cast<std::ptrdiff_t>(i));
    left = true;
    // A failure while freeing one director must not keep the rest from being examined.
    try {
      FreeObject(director);
    } catch (...) {}
  }
  if (left) TellDirectorsLeft();
  return visible;
}

// Moves the start back by 60000 ms. The tick is unsigned and may wrap: 1000 becomes 4294908296,
// yet at tick 3000 the unsigned difference is still 62000.
void TApplicationManager::ShortenSplash() { SplashStartTick -= 60000; }

std::string TApplicationManager::ScanBarcode() {
  TfrmBarcode form(MainForm());
  return ExecModal(form) == QDialog::Accepted ? form.Barcode : std::string();
}

bool TApplicationManager::CheckXmlParser(bool& abort, bool showMessage) {
  // Cleared first, so without a message a missing reader gives false and no abort.
  abort = false;
  if (CanMakeXmlReader()) return true;
  if (showMessage) {
    // Added on first need only, because the error manager raises an error for a number registered
    // twice.
    if (!ErrorManager()->FindError(MSXMLErrorNumber, false))
      ErrorManager()->AddError(New<TMSXMLError>());
    switch (ErrorManager()->Show(MSXMLErrorNumber)) {
      case 2:
        OpenUrl(XmlParserWebPage);
        abort = true;
        break;
      case 3: abort = true; break;
      default: break;
    }
  }
  return false;
}
