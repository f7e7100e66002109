/*
 * Runs a dialog from opening to release. Execute has the form built, bound and filled, attaches
 * the activation hook, restores the toolbar layouts and then shows the form according to
 * DisplayMode; closing leads to Finished, which informs the owner. The hook object in FContext is
 * both the form's event filter and the receiver of its connections, so it exists before Execute
 * and is dropped when the director goes. Descendants supply the form and its contents by
 * overriding the empty steps. The toolbar functions at the end store one string per main window
 * found in a form.
 */
#include "shell/Kel_TDialogDirector.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QMainWindow>
#include <QTabWidget>
#include <QToolBar>

#include "shell/Kel_IKelAwareControl.h"
#include "shell/Kel_Screen.h"
#include "shell/Kel_TApplicationManager.h"
#include "shell/Kel_TKel.h"
#include "keshgui/ModalSeam.h"
#include "keshxml/Kel_TKeshObject.h"
#include "platform/KeyStore.h"
#include "keshgui/ReportingApplication.h"
#include "kel_common/Kel_Look.h"
#include "kel_common/Kel_Preferences.h"

namespace {

// Receives the director's connections and watches the form's activation.
class TDirectorHook : public QObject {
 public:
  std::function<void()> OnActivate;

  // Returning false lets the event go on to the form, so the hook only observes it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    return DeliverReportingExceptions([&]() -> bool {
      if (event->type() == QEvent::WindowActivate && OnActivate) OnActivate();
      return false;
    });
  }
};

// A plain container: the panels of a form.
bool IsPanel(const QWidget* widget) {
  // The exact class is compared, not the ancestry: a QPlainTextEdit also descends from QFrame, and
  // with qobject_cast CommitControls would walk into a memo instead of writing it back.
  const QMetaObject* meta = widget->metaObject();
  return meta == &QFrame::staticMetaObject || meta == &QWidget::staticMetaObject;
}

std::vector<QMainWindow*> DockHosts(QWidget* form) {
  std::vector<QMainWindow*> hosts;
  // findChildren returns descendants only, so a form that is itself a main window is added by
  // hand, ahead of the others.
  if (auto* self = qobject_cast<QMainWindow*>(form)) hosts.push_back(self);
  for (QMainWindow* host : form->findChildren<QMainWindow*>()) hosts.push_back(host);
  return hosts;
}

std::string DockValueName(const QMainWindow* host, size_t index) {
  // An unnamed window is known by its position alone: hosts without a name, named "Main" and
  // without a name give "Dock0", "Main" and "Dock2". Changing their order therefore changes which
  // stored value an unnamed host reads.
  return host->objectName().isEmpty() ? "Dock" + std::to_string(index)
                                      : host->objectName().toStdString();
}

}  // namespace

TDialogDirector::TDialogDirector() : FContext(std::make_unique<TDirectorHook>()) {}

TDialogDirector::~TDialogDirector() = default;

void TDialogDirector::AfterConstruction() {
  inherited::AfterConstruction();
  Init();
}

void TDialogDirector::BeforeDestruction() {
  // Form is a QPointer and turns null if the dialog was deleted elsewhere; then there is no layout
  // left to save.
  if (Form) {
    SaveToolbarPositions(Form, ToolbarKey());
    Form->removeEventFilter(FContext.get());
    // Deferred, because the director may be going away inside one of the form's own signal
    // handlers.
    Form->deleteLater();
    Form = nullptr;
  }
  // Connections to the released form end here.
  FContext.reset();
  inherited::BeforeDestruction();
}

QObject* TDialogDirector::Context() { return FContext.get(); }

std::string TDialogDirector::ToolbarKey() const {
  const TKel* kel = Kel();
  // Without an application object or a manager the default base is used. The class name is
  // appended with no separator in between.
  const std::string base =
      kel && kel->Manager ? kel->Manager->RegistryBase : std::string(DefaultRegistryBase);
  return base + ClassName();
}

void TDialogDirector::Finished() {
  // Set before the handler runs, since no member may be touched afterwards.
  IsFinished = true;
  // The handler may free this director.
  auto handler = OnFinished;
  if (handler) handler(this);
}

bool TDialogDirector::Execute() {
  {
    // Opening shows what is there: whatever the dialog reads to fill itself, only its
    // installer's OK changes anything.
    TLook look("a dialog opened");
    CreateForm();
    BindControls();
    LoadForm();
  }
  // The inherited CreateForm does nothing, so a director that does not override it stops here.
  KEL_ASSERT(Form, "CreateForm made no form");

  // Set before the form is shown, so that its first activation is reported too. The captured
  // pointer stays valid because the hook is destroyed in BeforeDestruction.
  static_cast<TDirectorHook*>(FContext.get())->OnActivate = [this] { FormActivated(); };
  Form->installEventFilter(FContext.get());
  LoadToolbarPositions(Form, ToolbarKey());

  // A modeless form outlives this call, so Finished is not called here but left to a later step
  // such as Cancel.
  if (DisplayMode == dmModeless) {
    Form->show();
    ProcessApplicationMessages();
    return true;
  }
  if (DisplayMode != dmModal) return false;

  // A form built without a frame gets a dialog frame before it runs modally. If nobody has sized
  // it, it first takes its layout's size; the size is read before the flags change and then
  // enlarged, so 400 by 300 becomes 405 by 320.
  if (Form->windowFlags() & Qt::FramelessWindowHint) {
    if (!Form->testAttribute(Qt::WA_Resized)) Form->adjustSize();
    const QSize size = Form->size();
    Form->setWindowFlags((Form->windowFlags() & ~Qt::FramelessWindowHint) | Qt::Dialog);
    Form->resize(size.width() + 5, size.height() + 20);
  }
  ProcessApplicationMessages();
  ExecModal(*Form);
  ProcessApplicationMessages();
  // Read into a local before Finished, whose handler may free the director. Form is tested again
  // because the dialog may have been deleted while its loop ran.
  const bool ok = Form && Form->result() == mrOk;
  Finished();
  return ok;
}

// Walks the children in order and stops at the first write that raises: controls before it are
// written, those after it are not. Child windows are skipped, and an aware control inside any
// other kind of container is not reached.
void TDialogDirector::CommitControls(QWidget* container) {
  if (!container) return;
  for (QObject* child : container->children()) {
    auto* control = qobject_cast<QWidget*>(child);
    if (!control || control->isWindow()) continue;
    if (qobject_cast<QGroupBox*>(control) || IsPanel(control)) {
      CommitControls(control);
    } else if (auto* pages = qobject_cast<QTabWidget*>(control)) {
      // The pages are children of the tab widget's inner stack, not of the tab widget itself, so
      // they are fetched by index.
      for (int i = 0; i < pages->count(); ++i) CommitControls(pages->widget(i));
    } else if (auto* aware = dynamic_cast<IKelAwareControl*>(control)) {
      if (aware->IsBound()) aware->UpdateKeshAttribute();
    }
  }
}

void TDialogDirector::HideForm() {
  if (!Form) return;
  Form->hide();
  // A floating toolbar is a window of its own, so the bars are handled one by one.
  for (QToolBar* bar : Form->findChildren<QToolBar*>()) bar->hide();
}

void TDialogDirector::ShowForm() {
  if (!Form) return;
  Form->show();
  for (QToolBar* bar : Form->findChildren<QToolBar*>()) bar->show();
}

void TDialogDirector::SetModalResult(int result) {
  if (!Form) return;
  // Only a visible modal form is closed by this; otherwise the result is just recorded and a
  // modeless form stays on screen.
  if (Form->isModal() && Form->isVisible())
    Form->done(result);
  else
    Form->setResult(result);
}

void TddFoundationObject::BindControls() {
  inherited::BindControls();
  if (!Form) return;
  if (auto* cancel = Form->findChild<QAbstractButton*>("btnCancel"))
    QObject::connect(cancel, &QAbstractButton::clicked, Context(), Reporting([this] { Cancel(); }));
}

void TddFoundationObject::Ok() {
  // The controls are committed first because Validate looks at the object, not at the form. If a
  // write raises or the object is invalid, the form stays open.
  CommitControls(Form);
  if (!EditedObject || EditedObject->Validate()) SetModalResult(mrOk);
}

void TddFoundationObject::Cancel() {
  SetModalResult(mrCancel);
  SetFinished(true);
  // A modeless form is still visible here, since SetModalResult only recorded its result; a modal
  // one has already been closed.
  if (Form && Form->isVisible()) Form->done(mrCancel);
  Finished();
}

void SaveToolbarPositions(QWidget* form, const std::string& key) {
  if (!form) return;
  const std::vector<QMainWindow*> hosts = DockHosts(form);
  if (hosts.empty()) return;
  // The layout is binary and is kept as hexadecimal text, two digits for each byte, so that it
  // fits a string value.
  SaveSettings([&] {
    auto& store = plat::TKeyStore::Hive(plat::THive::User);
    for (size_t i = 0; i < hosts.size(); ++i)
      store.WriteString(key, DockValueName(hosts[i], i),
                        hosts[i]->saveState().toHex().toStdString());
  });
}

void LoadToolbarPositions(QWidget* form, const std::string& key) {
  if (!form) return;
  const std::vector<QMainWindow*> hosts = DockHosts(form);
  if (hosts.empty()) return;
  auto& store = plat::TKeyStore::Hive(plat::THive::User);
  for (size_t i = 0; i < hosts.size(); ++i) {
    const std::string name = DockValueName(hosts[i], i);
    // A missing value, or one of another type, leaves the window's toolbars as the form built
    // them.
    if (store.ValueType(key, name) != plat::TValueType::String) continue;
    hosts[i]->restoreState(
        QByteArray::fromHex(QByteArray::fromStdString(store.ReadString(key, name))));
  }
}
