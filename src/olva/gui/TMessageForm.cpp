/*
 * Shows lists of voice-menu messages and lets the selected one be reworded. A loader page holds a
 * fixed list of message IDs and embeds a list form; when the page is created it hands the IDs over
 * one by one, and the list form looks each up in the current firmware unit and adds the menu item
 * found to its collection. Grid and Edit button follow one link over that collection, so the
 * link's selection decides what is edited. The pages reach the editor through the registry, which
 * InitialiseMessagePages fills.
 */
#include "olva/gui/TMessageForm.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "olva/gui/PageControls.h"
#include "olva/gui/TEditorPageRegistry.h"
#include "olva/gui/TPhraseBuilderForm.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshgui/Kel_TKeshTMSGridController.h"
#include "keshxml/Kel_TKeshCollectionVariable.h"
#include "keshxml/Kel_TKeshExpressionLink.h"
#include "olva/model/TdornFirmwareUnit.h"
#include "keshgui/ReportingApplication.h"

namespace {

constexpr int MessagesHelpContext = 10;

}  // namespace

// --- TMessageForm

TMessageForm::TMessageForm(const TOlvaPageLinks& links, QWidget* parent)
    : TOlvaPage(links, parent) {
  setObjectName("MessageForm");
  MenuItems = Parts.MakeComponent<TKeshCollectionVariable>("MenuItems");
  MenuItemsLink = Parts.MakeExpressionLink("MenuItemsLink", MenuItems, "");
  // The collection is the link's root and is treated as a list, so the link has a current index
  // and a current element. AddMessage and SelectedMenuItem read the selection from them.
  MenuItemsLink->GetKeshController()->SetRootLinkAsList(true);
  MenuItemsLink->OnValueChange = [this](TObject*, TKeshElement*, const std::string&) {
    MenuItemsLinkValueChange();
  };

  MessageGrid = new TAdvStringGrid(this);
  MessageGrid->setObjectName("MessageGrid");
  MessageGridController =
      MakeGridController(Parts, "MessageGridController", MessageGrid, MenuItemsLink,
                         {{"Message ID", "ID"}, {"Message Content", ""}});
  KeepColumnSizes(MessageGrid);
  // A double-click needs no check of its own, because EditDescription does nothing when no item is
  // selected.
  connect(MessageGrid, &QTableWidget::cellDoubleClicked, this,
          Reporting([this] { EditDescription(); }));

  EditDescriptionButton = new QPushButton("Edit", this);
  EditDescriptionButton->setObjectName("EditDescriptionButton");
  EditDescriptionButton->setEnabled(false);
  connect(EditDescriptionButton, &QPushButton::clicked, this,
          Reporting([this] { EditDescription(); }));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(EditDescriptionButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MessageGrid, 1);
  layout->addLayout(buttons);
}

int TMessageForm::AddMessage(int position) {
  TdornFirmwareUnit* unit = GetFirmwareUnit();
  // Without an open unit the lookup is skipped and nothing is added, but the selected index is
  // still answered. Repeated IDs are not filtered out here.
  if (TdornFirmwareMenuItem* item = unit ? unit->FindMenuItemById(position) : nullptr)
    MenuItems->Add(item);
  TKeshHandle* handle = MenuItemsLink->GetHandle();
  // A negative index means no selection. The answer is the selected row, not the row just added:
  // adding 7, 8 and 9 to an empty list answers 0 each time.
  if (handle->GetItemIndex() < 0 && MenuItems->GetCount() > 0) handle->SetItemIndex(0);
  return handle->GetItemIndex();
}

TdornFirmwareMenuItem* TMessageForm::SelectedMenuItem() const {
  // The cast gives null both when nothing is selected and when the element is of another type, so
  // callers need a single test.
  return dynamic_cast<TdornFirmwareMenuItem*>(MenuItemsLink->GetHandle()->GetElement());
}

void TMessageForm::MenuItemsLinkValueChange() {
  EditDescriptionButton->setEnabled(SelectedMenuItem() != nullptr);
}

void TMessageForm::EditDescription() {
  if (TdornFirmwareMenuItem* item = SelectedMenuItem())
    EditPhrase(item->Description, MenuMessageWordLimit);
}

// --- TMessageLoaderForm

TMessageLoaderForm::TMessageLoaderForm(const TOlvaPageLinks& links, QWidget* parent,
                                       const char* className, std::initializer_list<int> messages)
    : TOlvaPage(links, parent), Messages(messages) {
  SetPageClassName(className);
  // Drops the leading T, so TMessageModeForm gets the object name MessageModeForm.
  setObjectName(QString(className).mid(1));
  SetHelpContext(MessagesHelpContext);
  // The list is a form of its own, embedded without a border and filling the page.
  MessageForm = new TMessageForm(links, this);
  MessageForm->setWindowFlags(Qt::Widget);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(MessageForm);
  MessageForm->Activate();
}

// The embedded list closes, which frees it, before the page goes.
TMessageLoaderForm::~TMessageLoaderForm() {
  MessageForm->close();
  delete MessageForm;
}

int TMessageLoaderForm::AddMessage(int position) { return MessageForm->AddMessage(position); }

void TMessageLoaderForm::FormCreate() {
  // The order of the IDs is the order of the rows, not their numeric order: TMessageGlobalsForm
  // ends with 91 and then 83.
  for (int message : Messages) AddMessage(message);
  // The list was activated empty: its columns fit the messages now.
  MessageForm->MessageGrid->FitUnstoredColumns();
}

// --- TMenuItemEditor

TMenuItemEditor::TMenuItemEditor(const TOlvaPageLinks& links, QWidget* parent)
    : TOlvaPage(links, parent) {
  setObjectName("MenuItemEditor");
  setWindowTitle("Menu Item");
  SetHelpContext(MessagesHelpContext);
  MakeNotePanel(this, "Select desired message group in the tree to the left.");
}

// A page class added to the header needs a line here too, or the registry does not learn of it.
void InitialiseMessagePages() {
  RegisterEditorPage<TMenuItemEditor>();
  RegisterEditorPage<TMessageWelcomeForm>();
  RegisterEditorPage<TMessageGlobalsForm>();
  RegisterEditorPage<TMessageNotificationForm>();
  RegisterEditorPage<TMessageMainMenuForm>();
  RegisterEditorPage<TMessageStatusMenu>();
  RegisterEditorPage<TMessageControlMenuForm>();
  RegisterEditorPage<TMessageLightingControlForm>();
  RegisterEditorPage<TMessageSecurityControlForm>();
  RegisterEditorPage<TMessageAdvancedOptionsForm>();
  RegisterEditorPage<TMessageChangeConfigForm>();
  RegisterEditorPage<TMessageAccessCodeForm>();
  RegisterEditorPage<TMessageModeForm>();
  RegisterEditorPage<TMessageRingCountForm>();
  RegisterEditorPage<TMessageUserMenuForm>();
  RegisterEditorPage<TMessageAddUserForm>();
  RegisterEditorPage<TMessageRemoveUserForm>();
  RegisterEditorPage<TMessageChangeUserPasswordForm>();
  RegisterEditorPage<TMessageListAllUsersForm>();
  RegisterEditorPage<TMessageConnectToZarnForm>();
  RegisterEditorPage<TMessageReprogramConfigForm>();
}
