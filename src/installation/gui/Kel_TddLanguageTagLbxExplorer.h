// The label explorers show one row per label variant (flavour) of a group's or level's
// language: what it is for, the kind of label (a text, a predefined icon of the local
// gallery or a dynamic icon of the project's graphics), its value with an icon's preview.
// A row saves its label to the project database or sends it to the network's units.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kel_common/Kel_TBaseObject.h"
#include "keshgui/QtMessagePump.h"
#include "shell/Kel_TDialogDirector.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TGroupLanguage;
class TGroupLanguageFlavour;
class TLanguageTag;
class TLbxGraphic;
class TPaintImage;
class TProject;

class TTagPanelDirector : public TObject {
  KEL_CLASS(TTagPanelDirector, TObject)
 public:
  ~TTagPanelDirector() override;

  // Raises Exception when the tag is none of the group language's flavours.
  void Setup(QWidget* container, const std::string& caption1, TGroupLanguage* groupLanguage,
             TProject* project, TLanguageTag* languageTag, const std::string& caption2);
  void SaveToDatabase();
  void SaveToNetwork();
  void SaveLabelToNetworkClick();
  void SetGraphicsStale() { GraphicsStale = true; }
  void SetModified(bool value);
  bool Modified() const { return FModified; }
  const std::string& LastError() const { return FLastError; }
  TGroupLanguageFlavour* Flavour() const { return FFlavour; }
  // The text is wider than the unit's screen; its edit shows it red.
  bool TextTooWide() const;

  bool AllowVariants = false;
  TNotifyEvent OnChanged;
  TNotifyEvent OnAddVariant;

  QFrame* RowPanel = nullptr;
  QFrame* Bevel = nullptr;
  QLabel* CaptionLabel1 = nullptr;
  QLabel* CaptionLabel2 = nullptr;
  QLabel* VariantLabel = nullptr;
  QLabel* NumberLabel = nullptr;
  QPushButton* AddVariantLink = nullptr;
  QComboBox* TagTypeCombo = nullptr;
  QLineEdit* TextEdit = nullptr;
  QComboBox* IconCombo = nullptr;
  QFrame* PreviewPanel = nullptr;
  TPaintImage* Preview = nullptr;
  QAction* SaveItem = nullptr;

 private:
  void FreeControls();
  void ShowCaptions();
  void ShowFlavourNumber();
  void ShowTag();
  // The dynamic icons as far as the project holds them, while the gateway that lists and draws
  // them is lost: no list yet, no picture.
  void ShowDynamicWithoutGraphics();
  void ShowTextWidth();
  void FillDynamicIconList();
  void ShowPredefinedIconPreview();
  void LoadDynamicGraphic();
  // Reports a missing or damaged file when asked to; false when the graphic could not be read.
  void ShowDynamicIconPreview();
  void TagTypeChanged();
  void TextChanged();
  void IconChanged();
  void IconCleared();
  void DetachIconCombo();
  void AttachIconCombo();

  TLbxGraphic* Graphic = nullptr;
  std::string Caption1;
  std::string Caption2;
  TGroupLanguage* GroupLanguage = nullptr;
  TGroupLanguageFlavour* FFlavour = nullptr;
  bool LastFlavour = false;
  TLanguageTag* LanguageTag = nullptr;
  TProject* Project = nullptr;
  std::vector<std::string> IconList;
  std::vector<std::string> DescriptionList;
  bool Loading = false;
  // The icon chosen, through the one road of view steps: one for the row's life, as the list
  // is detached and attached again at each refill.
  std::function<void()> IconStep;
  // What the type or the icon chosen shows of the project's graphics: read from the gateway, so
  // kept while it is lost; the choice itself is the label's at once.
  std::unique_ptr<TViewStep> DynamicTagShown;
  std::unique_ptr<TViewStep> DynamicIconShown;
  bool FModified = false;
  std::string FLastError;
  bool GraphicsStale = false;
};

class TfrmLanguageTagLbxExplorer;

// The common director of the label explorers: one row per flavour in the form's container,
// saving every row to the database or the network with one collected error report, the
// question whether modified labels are saved, and the way to the graphics manager.
class TddLanguageTagLbxExplorer : public TddFoundationObject {
  KEL_CLASS(TddLanguageTagLbxExplorer, TddFoundationObject)
 public:
  ~TddLanguageTagLbxExplorer() override;

  bool NetworkReady = false;
  bool ShowProgress = true;

  virtual TProject* Project() { return nullptr; }
  virtual void RefreshPanels() {}
  virtual void SetNetworkReady(bool value) { NetworkReady = value; }
  virtual void AddVariant(TGroupLanguageFlavour* flavour) {}
  virtual bool ShowAllItems() { return false; }

  void Init() override;
  void CreateForm() override;
  TfrmLanguageTagLbxExplorer* ExplorerForm() const;

  TTagPanelDirector* AddLabelPanel(const std::string& caption1, const std::string& caption2,
                                   TGroupLanguage* groupLanguage, TLanguageTag* languageTag);
  void ClearPanels();
  void BeginPanelUpdate();
  void EndPanelUpdate();
  void SaveLabelsToDatabase();
  void SaveLabelsToNetwork();
  // Under the hourglass: to the database, then to the network, as chosen.
  void SaveLabelsTo(bool database, bool network);
  // 2 when no row is modified; else 1 for Yes, 2 for No, 0 cancelled (Cancel, Escape, the
  // close box): the rows are neither saved nor dropped.
  int AskSaveModifiedLabels();
  void GraphicsClick();
  virtual void ShowGraphicsManager();
  void UpdateWidthWarning();

  const std::vector<TTagPanelDirector*>& Panels() const { return FPanels; }
  const std::vector<std::string>& ErrorLines() const { return FErrorLines; }

 protected:
  // The progress form at the percentage; tests watch it here.
  virtual void ShowSaveProgress(const std::string& text, int percent);
  virtual void HideSaveProgress();

 private:
  void SaveLabels(bool toNetwork);

  std::vector<TTagPanelDirector*> FPanels;  // owned
  std::vector<std::string> FErrorLines;
};

// The caption a row shows: whole below 15 characters, else 14 and "..".
std::string ShortLabelCaption(const std::string& text);
// 'text' with its single quotes doubled.
std::string QuotedLabelText(const std::string& text);
