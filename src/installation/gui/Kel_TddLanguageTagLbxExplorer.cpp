/*
 * Edits the labels of groups and levels, one row for each language tag, and saves them to the
 * database or the network. A TTagPanelDirector writes edits into its tag and calls OnChanged; the
 * explorer owns the rows, recomputes the width warning and saves them in turn. A refused label is
 * kept as the row's LastError and gathered into one message, while a lost connection ends the
 * whole save. Setup has to run before a row is used. Filling the controls would look like editing,
 * so Loading, signal blockers and the detaching of the icon combo hold those signals back.
 */
#include "installation/gui/Kel_TddLanguageTagLbxExplorer.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/gui/Kel_TClientGraphic.h"
#include "installation/gui/Kel_TPaintImage.h"
#include "installation/gui/Kel_TfrmHint.h"
#include "installation/gui/Kel_TfrmLanguageTagLbxExplorer.h"
#include "installation/gui/Kel_TfrmLbxGraphicManager.h"
#include "installation/gui/CurrentApplicationManager.h"
#include "keshgui/ModalSeam.h"
#include "shell/Kel_TApplicationManager.h"
#include <QScrollArea>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include "installation/entity/TZarnApplication.h"
#include "installation/entity/TZarnInstallation.h"
#include "kel_common/Kel_CharClass.h"
#include "kel_common/Kel_Dialogs.h"
#include "keshgui/BitmapImage.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TGroupLanguage.h"
#include "qaldo/TLbxGraphic.h"
#include "qaldo/commands/QaldoReplyRules.h"
#include "shell/Kel_Screen.h"
#include "installation/gui/TGatewayWatch.h"
#include "keshgui/ReportingApplication.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/ViewStepSlot.h"

namespace {

// The position is the value of TLanguageTagType, both in ShowCaptions and in TagTypeChanged, so
// the order must follow that enum.
const char* const TagTypeTexts[] = {"Text", "Predefined Icon", "Dynamic Icon"};

// Runs a label's save and answers the gateway's words when it refused the label: a refusal of
// the label commands' own family, or one a command's own rules do not name. Silence, a lost
// connection and a reply no rule knows (the gateway may have taken the label) are no refusal
// of this label: they end the whole save and are told as what they are.
std::optional<std::string> LabelSaveRefusal(const std::function<void()>& save) {
  try {
    save();
  } catch (const EQaldoCommand& refusal) {
    return std::string(refusal.what());
  } catch (const EQaldoUnitSavedThenFailed& after) {
    // A label taken off the gateway whose project save failed: told as what stood and what not.
    return std::string(after.what());
  } catch (const EQaldoCommandTimeOut&) {
    // Handlers are tried from the top, so a time-out is passed on before the next one could turn
    // it into a refusal of the label.
    throw;
  } catch (const EQaldoCommandError& refusal) {
    if (IsUnknownReply(refusal)) throw;
    return std::string(refusal.what());
  }
  return std::nullopt;
}

// The icon combo: Backspace empties it, and opening it may refresh its items first.
class TIconCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> OnDropDown;
  std::function<void()> OnBackspace;
  void showPopup() override {
    RunReporting([&] {
      if (OnDropDown) OnDropDown();
      QComboBox::showPopup();
    });
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    RunReporting([&] {
      if (event->key() == Qt::Key_Backspace && OnBackspace) {
        OnBackspace();
        return;
      }
      QComboBox::keyPressEvent(event);
    });
  }
};

QLabel* RowLabel(QWidget* parent, int left, int top, const std::string& text) {
  auto* label = new QLabel(QString::fromStdString(text), parent);
  label->move(left, top);
  label->adjustSize();
  return label;
}

}  // namespace

// Counts characters, not bytes, so a multi-byte character is not cut in two. "Conference Room" has
// 15 characters and becomes "Conference Roo..", while 14 characters pass unchanged.
std::string ShortLabelCaption(const std::string& text) {
  if (kel::CharCount(text) < 15) return text;
  return text.substr(0, kel::ByteLengthOfChars(text, 14)) + "..";
}

std::string QuotedLabelText(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

TTagPanelDirector::~TTagPanelDirector() { FreeControls(); }

// The signals are cut first, so that no handler of this row runs while its controls are destroyed.
// Deleting a null RowPanel does nothing.
void TTagPanelDirector::FreeControls() {
  DetachIconCombo();
  if (TagTypeCombo) TagTypeCombo->disconnect();
  if (TextEdit) TextEdit->disconnect();
  // The row panel owns every other control.
  delete RowPanel;
  RowPanel = nullptr;
}

void TTagPanelDirector::Setup(QWidget* container, const std::string& caption1,
                              TGroupLanguage* groupLanguage, TProject* project,
                              TLanguageTag* languageTag, const std::string& caption2) {
  Caption1 = caption1;
  Caption2 = caption2;
  GroupLanguage = groupLanguage;
  Project = project;
  LanguageTag = languageTag;
  const int count = groupLanguage->Flavours->GetCount();
  // The flavour is found by the tag's identity, not its value. LastFlavour decides the separator's
  // width and whether the Add Variant link can show.
  for (int i = 0; i < count; ++i)
    if (groupLanguage->Flavours->GetItem(i)->GetLanguageTag() == languageTag) {
      FFlavour = groupLanguage->Flavours->GetItem(i);
      LastFlavour = i == count - 1;
    }
  if (!FFlavour)
    throw Exception("Unexpected Error : Could not identify the Group Language Flavour");

  // The first row makes the layout with a stretch at its end, and later rows reuse it. Each row
  // goes in just before the stretch, which keeps the rows at the top in the order they were added.
  auto* layout = qobject_cast<QVBoxLayout*>(container->layout());
  if (!layout) {
    layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch();
  }
  RowPanel = new QFrame(container);
  RowPanel->setFixedHeight(54);
  RowPanel->setAutoFillBackground(true);
  layout->insertWidget(layout->count() - 1, RowPanel);
  Bevel = new QFrame(RowPanel);
  Bevel->setFrameShape(QFrame::HLine);
  Bevel->setFrameShadow(QFrame::Sunken);
  if (LastFlavour)
    Bevel->setGeometry(0, 52, 2000, 2);
  else
    Bevel->setGeometry(110, 52, 240, 2);
  CaptionLabel1 = RowLabel(RowPanel, 10, 6, "");
  CaptionLabel2 = RowLabel(RowPanel, 10, 24, "");
  VariantLabel = RowLabel(RowPanel, 110, 6, "Variant :");
  AddVariantLink = new QPushButton("Add Variant", RowPanel);
  AddVariantLink->setFlat(true);
  QFont underlined = AddVariantLink->font();
  underlined.setUnderline(true);
  AddVariantLink->setFont(underlined);
  AddVariantLink->setCursor(Qt::PointingHandCursor);
  AddVariantLink->move(110, 28);
  AddVariantLink->hide();
  QObject::connect(AddVariantLink, &QPushButton::clicked, RowPanel, GatewayActionSlot([this] {
                     if (OnAddVariant) OnAddVariant(this);
                   }));
  NumberLabel = RowLabel(RowPanel, 155, 6, "1");
  TagTypeCombo = new QComboBox(RowPanel);
  TagTypeCombo->setGeometry(190, 4, 110, 22);
  // A language without a type or identifier offers no tag type, Chinese offers the predefined icon
  // alone, and other languages offer text and the dynamic icon. Positions in the combo therefore
  // differ from the enum's values.
  TLanguageType* type = groupLanguage->GetLanguageType();
  const int32_t code = type ? type->GetIdentifier() : NoLanguageIdentifier;
  if (type && code != NoLanguageIdentifier && code != ChineseLanguageIdentifier)
    TagTypeCombo->addItem(TagTypeTexts[0]);
  if (code == ChineseLanguageIdentifier) TagTypeCombo->addItem(TagTypeTexts[1]);
  if (code != NoLanguageIdentifier && code != ChineseLanguageIdentifier)
    TagTypeCombo->addItem(TagTypeTexts[2]);
  TextEdit = new QLineEdit(RowPanel);
  TextEdit->setGeometry(190, 28, 150, 22);
  TextEdit->setMaxLength(LabelTextLength);
  auto* icons = new TIconCombo(RowPanel);
  icons->OnBackspace = [this] { IconCleared(); };
  // Refreshed here rather than when the graphics manager closes, so that only a list the user
  // opens is rebuilt.
  icons->OnDropDown = [this] {
    if (GraphicsStale && LanguageTag->GetTagType() == ttDynamic) FillDynamicIconList();
  };
  IconCombo = icons;
  IconCombo->setGeometry(190, 28, 150, 22);
  PreviewPanel = new QFrame(RowPanel);
  PreviewPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  PreviewPanel->setGeometry(350, 4, 126, 34);
  PreviewPanel->hide();
  Preview = new TPaintImage(PreviewPanel);
  Preview->ReadOnly = true;
  // 62 columns of 2 pixels make 124 and 16 rows make 32, which with a border of 1 on each side
  // fill the panel of 126 by 34.
  Preview->SetColumns(62);
  Preview->SetRows(16);
  Preview->SetPixelWidth(2);
  Preview->SetPixelHeight(2);
  Preview->move(1, 1);
  SaveItem = new QAction("Save this label to the Network", RowPanel);
  RowPanel->addAction(SaveItem);
  RowPanel->setContextMenuPolicy(Qt::ActionsContextMenu);
  QObject::connect(SaveItem, &QAction::triggered, RowPanel,
                   GatewayActionSlot([this] { SaveLabelToNetworkClick(); }));
  // The type, the icon and the text chosen change the label, whatever the gateway's state, so
  // that the row is modified and its save asks for it: Qt's change of one inside a wait acts once
  // it is over. Only what a dynamic icon shows reads the project's graphics from the gateway and
  // waits for it. The row's own showing of its tag is told from the installer's edit as the
  // signal comes.
  DynamicTagShown = std::make_unique<TViewStep>(
      RowPanel, [this] { ShowTag(); }, TStepNeeds::Gateway,
      [this] { ShowDynamicWithoutGraphics(); });
  DynamicIconShown = std::make_unique<TViewStep>(
      RowPanel, [this] { ShowDynamicIconPreview(); }, TStepNeeds::Gateway,
      [this] { Preview->Clear(); });
  QObject::connect(TagTypeCombo, &QComboBox::currentTextChanged, RowPanel,
                   GatewayActionStep(RowPanel, TStepNeeds::View, [this] { TagTypeChanged(); }));
  IconStep = ViewStepSlot(RowPanel, TStepNeeds::View, [this] { IconChanged(); });
  QObject::connect(TextEdit, &QLineEdit::textChanged, RowPanel,
                   Reporting([this, edited = ViewStepSlot(RowPanel, TStepNeeds::View,
                                                          [this] { TextChanged(); })] {
                     // setText in ShowTag raises textChanged too, and Loading keeps that from
                     // marking the row as modified.
                     if (!Loading) edited();
                   }));

  ShowCaptions();
  ShowFlavourNumber();
  ShowTag();
}

void TTagPanelDirector::ShowCaptions() {
  for (auto [label, text] :
       {std::pair{CaptionLabel1, Caption1}, std::pair{CaptionLabel2, Caption2}}) {
    label->setText(QString::fromStdString(ShortLabelCaption(text)));
    label->setToolTip(text.size() < 15 ? QString() : QString::fromStdString(text));
    label->adjustSize();
  }
  // Showing the tag's type is no change of it.
  const QSignalBlocker blocker(TagTypeCombo);
  // A type this language does not offer is not found, and index -1 leaves the combo blank. The
  // remainder keeps the index inside the table.
  TagTypeCombo->setCurrentIndex(
      TagTypeCombo->findText(TagTypeTexts[LanguageTag->GetTagType() % 3]));
}

// Variants can be added up to four, and the link stands on the last flavour's row alone.
void TTagPanelDirector::ShowFlavourNumber() {
  NumberLabel->setText(QString::number(FFlavour->GetFlavour()));
  NumberLabel->adjustSize();
  AddVariantLink->setVisible(AllowVariants && LastFlavour &&
                             GroupLanguage->Flavours->GetCount() < 4);
}

void TTagPanelDirector::DetachIconCombo() {
  if (IconCombo) QObject::disconnect(IconCombo, &QComboBox::currentIndexChanged, nullptr, nullptr);
}

// Each filling of the combo detaches first and attaches once afterwards. Without the pair,
// clearing and adding items could change the index and so overwrite the tag, and attaching twice
// would run the step twice per change.
void TTagPanelDirector::AttachIconCombo() {
  QObject::connect(IconCombo, &QComboBox::currentIndexChanged, RowPanel, GatewayActionSlot([this] {
                     if (!Loading) IconStep();
                   }));
}

void TTagPanelDirector::ShowTag() {
  // Holds back the handlers of the text field and the icon combo while they are filled. Both ways
  // out reset it, since IconChanged would otherwise ignore each later choice.
  Loading = true;
  try {
    RowPanel->setFixedHeight(54);
    switch (LanguageTag->GetTagType()) {
      case ttText:
        IconCombo->hide();
        PreviewPanel->hide();
        TextEdit->setText(QString::fromStdString(LanguageTag->GetTagValue()));
        ShowTextWidth();
        TextEdit->show();
        break;
      case ttPredefined: {
        TextEdit->hide();
        ClientGraphicFactory()->ListGraphics(gkPredefined, &IconList);
        DescriptionList.clear();
        // A line reads number=description. Without an equals sign find gives npos, and adding 1
        // wraps to 0, so the whole line is taken.
        for (const std::string& line : IconList)
          DescriptionList.push_back(line.substr(line.find('=') + 1));
        DetachIconCombo();
        IconCombo->clear();
        for (const std::string& description : DescriptionList)
          IconCombo->addItem(QString::fromStdString(description));
        // Compared as a number written back to text, so another spelling of the same number still
        // finds its entry. No match leaves -1, an empty choice.
        const std::string wanted = std::to_string(GraphicNumberOrZero(LanguageTag->GetTagValue()));
        int index = -1;
        for (size_t i = 0; i < IconList.size(); ++i)
          if (GraphicListName(IconList[i]) == wanted) index = static_cast<int>(i);
        IconCombo->setCurrentIndex(index);
        AttachIconCombo();
        IconCombo->show();
        PreviewPanel->show();
        ShowPredefinedIconPreview();
        break;
      }
      case ttDynamic:
        TextEdit->hide();
        if (Project) Project->GetGraphics()->LoadWith({"LBX_INDEX"});
        FillDynamicIconList();
        PreviewPanel->show();
        ShowDynamicIconPreview();
        break;
    }
  } catch (...) {
    Loading = false;
    throw;
  }
  Loading = false;
}

// Handed to DynamicTagShown as the showing without the project's graphics. The combo is detached
// first, as emptying it could otherwise be taken for the user clearing the icon and would blank
// the tag.
void TTagPanelDirector::ShowDynamicWithoutGraphics() {
  TextEdit->hide();
  DetachIconCombo();
  IconCombo->clear();
  AttachIconCombo();
  IconCombo->show();
  Preview->Clear();
  PreviewPanel->show();
}

// Keeps IconList and the combo in the same order, which IconChanged relies on when it takes the
// index from one to the other. Here the combo shows the whole line, such as 12=Lamp, and the tag
// value is compared as text. No project gives an empty list.
void TTagPanelDirector::FillDynamicIconList() {
  IconList.clear();
  if (Project) {
    TLbxGraphicCollection* graphics = Project->GetGraphics()->LbxGraphics;
    for (int i = 0; i < graphics->GetCount(); ++i)
      IconList.push_back(std::to_string(graphics->GetItem(i)->GetIdentifier()) + "=" +
                         graphics->GetItem(i)->GetDescription());
  }
  DetachIconCombo();
  IconCombo->clear();
  int index = -1;
  for (size_t i = 0; i < IconList.size(); ++i) {
    IconCombo->addItem(QString::fromStdString(IconList[i]));
    if (GraphicListName(IconList[i]) == LanguageTag->GetTagValue()) index = static_cast<int>(i);
  }
  IconCombo->setCurrentIndex(index);
  AttachIconCombo();
  IconCombo->show();
}

// A label of 64 still fits, 65 does not. The same width is set in SaveLabelToNetworkClick.
bool TTagPanelDirector::TextTooWide() const { return FFlavour->GetLabelWidth() > 64; }

void TTagPanelDirector::ShowTextWidth() {
  QPalette palette = TextEdit->palette();
  // The normal colour comes from the style's standard palette, because the field's own may still
  // hold the red of an earlier text.
  palette.setColor(
      QPalette::Text,
      TextTooWide() ? QColor(Qt::red) : TextEdit->style()->standardPalette().color(QPalette::Text));
  TextEdit->setPalette(palette);
}

void TTagPanelDirector::ShowPredefinedIconPreview() {
  PreviewPanel->setUpdatesEnabled(false);
  Preview->SetBitmap(ClientGraphicFactory()->GetGraphic(
      gkPredefined, GraphicNumberOrZero(LanguageTag->GetTagValue())));
  PreviewPanel->setUpdatesEnabled(true);
}

// Graphic stays behind for SaveToNetwork, which takes its bitmap. It is null without a project or
// without a graphic of the tag's number. A syntax error is told here, while other exceptions go on
// to the caller.
void TTagPanelDirector::LoadDynamicGraphic() {
  Graphic = Project ? Project->GetGraphics()->LbxGraphics->FindByIdentifier(
                          GraphicNumberOrZero(LanguageTag->GetTagValue()))
                    : nullptr;
  if (!Graphic) return;
  try {
    Graphic->Load();
  } catch (const EQaldoSyntaxError&) {
    ShowPlainMessage("Bad Format");
  }
}

void TTagPanelDirector::ShowDynamicIconPreview() {
  try {
    LoadDynamicGraphic();
    if (!Graphic) return;
    // Converted before painting is switched off, so an exception up to here cannot leave the panel
    // frozen.
    const QImage picture = BitmapToImage(*Graphic->GetGraphic()->GetBitmap());
    PreviewPanel->setUpdatesEnabled(false);
    Preview->SetBitmap(&picture);
    PreviewPanel->setUpdatesEnabled(true);
  } catch (const EQaldoFileNotFound&) {
    ShowPlainMessage("File not found");
  } catch (const EQaldoFileInvalidBitmap&) {
    ShowPlainMessage("Invalid bitmap format");
  }
}

void TTagPanelDirector::TagTypeChanged() {
  const QString text = TagTypeCombo->currentText();
  // Matched by text because the combo's positions vary with the language: for Chinese, position 0
  // is the predefined icon, whose place in the table is 1.
  for (uint8_t type = 0; type < 3; ++type)
    if (text == TagTypeTexts[type]) LanguageTag->SetTagType(static_cast<TLanguageTagType>(type));
  SetModified(true);
  if (LanguageTag->GetTagType() == ttDynamic)
    DynamicTagShown->Unasked();
  else
    ShowTag();
}

void TTagPanelDirector::TextChanged() {
  // The tag is written first, so that the width check and the warning set off by SetModified see
  // the new text.
  LanguageTag->SetTagValue(TextEdit->text().toStdString());
  ShowTextWidth();
  SetModified(true);
}

void TTagPanelDirector::IconChanged() {
  if (Loading) return;
  const int index = IconCombo->currentIndex();
  const bool none = index < 0 || index >= static_cast<int>(IconList.size());
  const bool predefined = LanguageTag->GetTagType() == ttPredefined;
  if (none)
    LanguageTag->SetTagValue("");
  else if (predefined)
    LanguageTag->SetTagValue(std::to_string(GraphicNumberOrZero(GraphicListName(IconList[index]))));
  else
    LanguageTag->SetTagValue(GraphicListName(IconList[index]));
  SetModified(true);
  if (none)
    Preview->Clear();
  else if (predefined)
    ShowPredefinedIconPreview();
  else
    DynamicIconShown->Unasked();
}

void TTagPanelDirector::IconCleared() {
  // With the signal blocked IconChanged runs once, from the direct call, and it also runs when the
  // index already was -1.
  const QSignalBlocker blocker(IconCombo);
  IconCombo->setCurrentIndex(-1);
  IconChanged();
}

void TTagPanelDirector::SetModified(bool value) {
  // The colour changes only when the state does, but OnChanged is called each time: further typing
  // in a modified row can change the width warning.
  if (value != FModified && RowPanel) {
    QPalette palette = RowPanel->palette();
    palette.setColor(QPalette::Window,
                     value ? QColor(0xDD, 0xDD, 0xDD)
                           : RowPanel->style()->standardPalette().color(QPalette::Button));
    RowPanel->setPalette(palette);
  }
  FModified = value;
  if (OnChanged) OnChanged(this);
}

// Hands the whole language to the owning group or level, not just this row's tag. A refusal is
// left in LastError, otherwise empty, for SaveLabels to collect.
void TTagPanelDirector::SaveToDatabase() {
  FLastError.clear();
  TQaldoObject* owner = GroupLanguage->GetOwnerGroupOrLevel();
  const std::optional<std::string> refusal = LabelSaveRefusal([this, owner] {
    if (auto* group = dynamic_cast<TZarnGroup*>(owner))
      group->StoreLanguageToTags(GroupLanguage->GetLanguageType(), GroupLanguage);
    else if (auto* level = dynamic_cast<TLevel*>(owner))
      level->StoreLanguageToTags(GroupLanguage->GetLanguageType(), GroupLanguage);
  });
  if (refusal) {
    TLanguageType* type = GroupLanguage->GetLanguageType();
    FLastError = std::string("[DATABASE] ") +
                 (dynamic_cast<TZarnGroup*>(owner) ? "Group " : "Level ") +
                 QuotedLabelText(owner ? owner->GetDisplayText() : "") + ", Language " +
                 QuotedLabelText(type ? type->GetDisplayText() : "") +
                 ",Error : " + QuotedLabelText(*refusal);
  }
  // An exception that ends the save does not get here, so the row then stays modified.
  SetModified(false);
}

void TTagPanelDirector::SaveToNetwork() {
  FLastError.clear();
  // A graphic that cannot be read fails this label like a refused command, not the whole save.
  const std::optional<std::string> refusal = LabelSaveRefusal([this] {
    if (LanguageTag->GetTagType() == ttDynamic) {
      // After a visit to the graphics manager the remembered graphic may be outdated, so it is
      // looked up again.
      if (GraphicsStale) LoadDynamicGraphic();
      if (Graphic) {
        FFlavour->SetDynamicDataText(
            BitmapToHexBits(Graphic->GetGraphic()->GetBitmap(), FFlavour->LabelPixelWidth));
      } else {
        // Without a graphic there are no pixels to send, so the tag itself turns into an empty
        // text label.
        LanguageTag->SetTagType(ttText);
        LanguageTag->SetTagValue("");
      }
    }
    if (LanguageTag->GetTagType() == ttPredefined && LanguageTag->GetTagValue().empty())
      LanguageTag->SetTagValue("$FFFF");
    FFlavour->SaveWith({"SaveLbxLabel"});
  });
  if (refusal)
    FLastError = "[NETWORK] Tag Type " + QuotedLabelText(LanguageTag->GetTagTypeText()) +
                 ", Tag Value " + QuotedLabelText(LanguageTag->GetTagValue()) +
                 ",Error : " + QuotedLabelText(*refusal);
}

void TTagPanelDirector::SaveLabelToNetworkClick() {
  SetScreenCursor(crHourGlass);
  try {
    FFlavour->LabelPixelWidth = 64;
    SaveToNetwork();
    if (!FLastError.empty()) ErrorManager()->ShowError(2255, {"\r\n" + FLastError});
  } catch (...) {
    SetScreenCursor(crDefault);
    throw;
  }
  SetScreenCursor(crDefault);
}

// --- TddLanguageTagLbxExplorer

TddLanguageTagLbxExplorer::~TddLanguageTagLbxExplorer() { ClearPanels(); }

void TddLanguageTagLbxExplorer::Init() {
  inherited::Init();
  NetworkReady = false;
}

void TddLanguageTagLbxExplorer::CreateForm() {
  auto* form = new TfrmLanguageTagLbxExplorer();
  Form = form;
  form->setWindowTitle(LabellingFeatureName);
  form->lblTitle->setText(LabellingFeatureName);
  QObject::connect(form->btnGraphics, &QPushButton::clicked, Context(),
                   GatewayActionSlot([this] { GraphicsClick(); }));
  // Closes without saving. An explorer that saves on OK has to remove this connection first, as
  // TddGroupLbxExplorer does.
  QObject::connect(form->btnOK, &QPushButton::clicked, Context(),
                   GatewayActionSlot([this] { SetModalResult(mrOk); }));
  LoadFormPicture(form, "FormIcons", "INSTDEF");
  inherited::CreateForm();
}

TfrmLanguageTagLbxExplorer* TddLanguageTagLbxExplorer::ExplorerForm() const {
  return qobject_cast<TfrmLanguageTagLbxExplorer*>(GetForm());
}

TTagPanelDirector* TddLanguageTagLbxExplorer::AddLabelPanel(const std::string& caption1,
                                                            const std::string& caption2,
                                                            TGroupLanguage* groupLanguage,
                                                            TLanguageTag* languageTag) {
  // Owned until it enters FPanels, so a Setup that throws frees the row.
  TOwned<TTagPanelDirector> row(New<TTagPanelDirector>());
  // Setup reads this when it decides on the Add Variant link, so it comes first.
  row->AllowVariants = ShowAllItems();
  row->Setup(ExplorerForm()->pnlContainer, caption1, groupLanguage, Project(), languageTag,
             caption2);
  row->OnChanged = [this](TObject*) { UpdateWidthWarning(); };
  row->OnAddVariant = [this](TObject* sender) {
    AddVariant(static_cast<TTagPanelDirector*>(sender)->Flavour());
  };
  FPanels.push_back(row.release());
  UpdateWidthWarning();
  return FPanels.back();
}

void TddLanguageTagLbxExplorer::ClearPanels() {
  // Each row leaves the list before it is freed, so code run by the freeing finds no dying row
  // there.
  while (!FPanels.empty()) {
    TTagPanelDirector* row = FPanels.back();
    FPanels.pop_back();
    FreeObject(row);
  }
}

// Pending events are handled before painting stops. Each call needs its EndPanelUpdate, or the
// list stays frozen under the hourglass.
void TddLanguageTagLbxExplorer::BeginPanelUpdate() {
  ProcessApplicationMessages();
  SetScreenCursor(crHourGlass);
  if (ExplorerForm()) ExplorerForm()->sclContainer->setUpdatesEnabled(false);
}

void TddLanguageTagLbxExplorer::EndPanelUpdate() {
  SetScreenCursor(crDefault);
  if (ExplorerForm()) ExplorerForm()->sclContainer->setUpdatesEnabled(true);
}

void TddLanguageTagLbxExplorer::ShowSaveProgress(const std::string& text, int percent) {
  if (TApplicationManager* manager = CurrentApplicationManager())
    manager->ShowProgress(text, percent);
}

void TddLanguageTagLbxExplorer::HideSaveProgress() {
  if (TApplicationManager* manager = CurrentApplicationManager()) manager->HideProgress();
}

// A refused label does not stop the others; the lines are shown together once the progress is
// gone.
void TddLanguageTagLbxExplorer::SaveLabels(bool toNetwork) {
  FErrorLines.clear();
  const size_t count = FPanels.size();
  bool shown = false;
  for (size_t i = 0; i < count; ++i) {
    if (ShowProgress) {
      // The share of rows already done: with four rows 0, 25, 50 and 75. With no rows the loop
      // does not run, so the division never meets a count of 0.
      ShowSaveProgress(toNetwork ? "Saving labels to Network..." : "Saving labels to Database...",
                       static_cast<int>(std::lround(100.0 * static_cast<double>(i) /
                                                    static_cast<double>(count))));
      shown = true;
    }
    TTagPanelDirector* row = FPanels[i];
    try {
      if (toNetwork)
        row->SaveToNetwork();
      else
        row->SaveToDatabase();
    } catch (...) {
      // A lost connection ends the save; the progress must not stay up over what follows.
      if (shown) HideSaveProgress();
      throw;
    }
    if (!row->LastError().empty()) FErrorLines.push_back(row->LastError());
  }
  if (shown) HideSaveProgress();
  if (FErrorLines.empty()) return;
  std::string text = "\r\n";
  for (const std::string& line : FErrorLines) text += line + "\r\n";
  ErrorManager()->ShowError(2255, {text});
}

void TddLanguageTagLbxExplorer::SaveLabelsToDatabase() { SaveLabels(false); }
void TddLanguageTagLbxExplorer::SaveLabelsToNetwork() { SaveLabels(true); }

void TddLanguageTagLbxExplorer::SaveLabelsTo(bool database, bool network) {
  // Every save of the labels is the installer's (Save, OK, a node left, Esc or the close box
  // answered Yes): the close box and Esc come through no slot of ours.
  BeforeGatewayAction(true);
  SetScreenCursor(crHourGlass);
  try {
    // The database goes first, and an exception there also skips the network. Refusals are only
    // shown and do not hold it up.
    if (database) SaveLabelsToDatabase();
    if (network) SaveLabelsToNetwork();
  } catch (...) {
    SetScreenCursor(crDefault);
    throw;
  }
  SetScreenCursor(crDefault);
}

// Nothing modified gives 2, the same as that answer from the user, so callers need no separate
// case. Answers other than 1 and 2 come back as 0.
int TddLanguageTagLbxExplorer::AskSaveModifiedLabels() {
  bool modified = false;
  for (TTagPanelDirector* row : FPanels) modified = modified || row->Modified();
  if (!modified) return 2;
  const int answer = ErrorManager()->Show(22311);
  return answer == 1 || answer == 2 ? answer : 0;
}

void TddLanguageTagLbxExplorer::ShowGraphicsManager() {
  TfrmLbxGraphicManager manager(GetForm());
  manager.SetProject(Project());
  ExecModal(manager);
}

void TddLanguageTagLbxExplorer::GraphicsClick() {
  ShowGraphicsManager();
  // The manager may have changed the graphics. Rows are only marked here, and catch up when their
  // icon list opens or they are saved to the network.
  for (TTagPanelDirector* row : FPanels) row->SetGraphicsStale();
}

// One text row that is too wide is enough to show the warning; the width of icon rows is not
// asked.
void TddLanguageTagLbxExplorer::UpdateWidthWarning() {
  if (!ExplorerForm()) return;
  bool tooWide = false;
  for (TTagPanelDirector* row : FPanels)
    tooWide =
        tooWide || (row->Flavour()->GetLanguageTag()->GetTagType() == ttText && row->TextTooWide());
  ExplorerForm()->lblWidthWarning->setVisible(tooWide);
}
