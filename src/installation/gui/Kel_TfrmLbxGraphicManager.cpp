/*
 * Shows the master gallery beside the gallery of one project and moves icons between them. Both
 * lists are kept as "number=description" lines in FMasterList and FProjectList, from which the
 * views are filled and descriptions looked up; the refresh methods rebuild them from the stores.
 * New, Copy and Edit open the icon editor and save to Gallery after OK, then SelectMaster re-reads
 * the list. Delete, import and export run over the whole selection through ForEachSelected. The
 * project commands do nothing until SetProject has given a project.
 */
#include "installation/gui/Kel_TfrmLbxGraphicManager.h"

#include <QHeaderView>
#include <QToolButton>
#include <QTreeWidget>
#include <charconv>

#include "installation/gui/Kel_PictureHelpers.h"
#include "installation/gui/Kel_TClientGraphic.h"
#include "installation/gui/Kel_TPaintImage.h"
#include "installation/gui/Kel_TfrmLbxGraphicEdit.h"
#include "installation/gui/TGatewayWatch.h"
#include "installation/entity/TZarnInstallation.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/BitmapImage.h"
#include "keshgui/ModalSeam.h"
#include "qaldo/QaldoExceptions.h"
#include "qaldo/TLbxGraphic.h"
#include "shell/Kel_Screen.h"
#include "keshgui/QtMessagePump.h"
#include "keshgui/ReportingApplication.h"
#include "keshgui/ViewStepSlot.h"

namespace {

// The hourglass for one command, back to the arrow however the command ends.
struct THourGlass {
  THourGlass() { SetScreenCursor(crHourGlass); }
  ~THourGlass() { SetScreenCursor(crDefault); }
};

// Cuts at the first equals sign, so a description may hold one itself: "2001=a=b" gives "a=b". A
// line without the sign gives an empty text.
std::string ValueOf(const std::string& line) {
  const size_t equals = line.find('=');
  return equals == std::string::npos ? std::string() : line.substr(equals + 1);
}

// Names are compared as text, so the callers pass a number the way std::to_string writes it. The
// first match wins, and a missing name gives the same empty text as an empty description.
std::string ValueOfName(const std::vector<std::string>& list, const std::string& name) {
  for (const std::string& line : list)
    if (GraphicListName(line) == name) return ValueOf(line);
  return {};
}

TStringArray Values(const std::vector<std::string>& list) {
  TStringArray values;
  for (const std::string& line : list) values.push_back(ValueOf(line));
  return values;
}

// With numberShown false the number column is hidden but still filled, because SelectedNumbers and
// SelectMaster read the graphic's number from it.
QTreeWidget* GalleryList(const char* name, QWidget* parent, bool numberShown) {
  auto* list = MakeControl<QTreeWidget>(name, parent, {});
  list->setColumnCount(2);
  list->setHeaderLabels({"Number", "Description"});
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setColumnWidth(0, numberShown ? 60 : 0);
  if (!numberShown) list->header()->setMinimumSectionSize(0), list->setColumnHidden(0, true);
  list->setColumnWidth(1, 200);
  return list;
}

// Uses the editor's grid of 62 x 16 cells at half its cell size. The holder is sized last, from
// the finished image plus one pixel of frame on each side.
TPaintImage* Preview(const char* name, QFrame* holder) {
  auto* image = new TPaintImage(holder);
  image->setObjectName(name);
  image->ReadOnly = true;
  image->SetColumns(62);
  image->SetRows(16);
  image->SetPixelWidth(4);
  image->SetPixelHeight(4);
  image->move(1, 1);
  holder->setFrameShape(QFrame::Box);
  holder->resize(image->width() + 2, image->height() + 2);
  return image;
}

// Clearing deletes the old items, so an item pointer or selection from before the call is gone;
// SelectMaster finds its row again by number.
void FillList(QTreeWidget* view, const std::vector<std::string>& list) {
  view->clear();
  for (const std::string& line : list)
    view->addTopLevelItem(new QTreeWidgetItem(QStringList{
        QString::fromStdString(GraphicListName(line)), QString::fromStdString(ValueOf(line))}));
}

// Walks the rows rather than asking for the selected items, which Qt gives in no promised order.
// The result is a list of plain numbers that stays valid when the view is refilled.
std::vector<int32_t> SelectedNumbers(QTreeWidget* view) {
  std::vector<int32_t> numbers;
  for (int i = 0; i < view->topLevelItemCount(); ++i)
    if (view->topLevelItem(i)->isSelected())
      numbers.push_back(GraphicItemNumber(view->topLevelItem(i)->text(0).toStdString()));
  return numbers;
}

// The list's selected item is the first selected one in the list's order, wherever the
// focus rectangle stands; -1 without a selection.
int32_t SelectedGraphicNumber(QTreeWidget* view) {
  const std::vector<int32_t> numbers = SelectedNumbers(view);
  return numbers.empty() ? -1 : numbers.front();
}

void ShowPicture(TPaintImage* image, QFrame* holder, const QImage* picture) {
  // Painting is held back while the picture changes, so the holder is redrawn once, with the new
  // picture in place.
  holder->setUpdatesEnabled(false);
  image->SetBitmap(picture);
  holder->setUpdatesEnabled(true);
}

}  // namespace

// The whole caption must be a number that fits 32 bits: "2001" gives 2001, while "2001x", " 2001",
// "+2001" and an empty text give -1. Callers take a negative result as no graphic.
int32_t GraphicItemNumber(const std::string& caption) {
  int32_t value = 0;
  const auto [end, error] = std::from_chars(caption.data(), caption.data() + caption.size(), value);
  return error == std::errc() && end == caption.data() + caption.size() && !caption.empty() ? value
                                                                                            : -1;
}

// A null gallery means the one from ClientGraphicFactory(). The master list is filled at the very
// end, when its view and preview exist.
TfrmLbxGraphicManager::TfrmLbxGraphicManager(QWidget* parent, TClientGraphicFactory* gallery)
    : TfrmWhiteBoxForm(parent), Gallery(gallery ? gallery : ClientGraphicFactory()) {
  setWindowTitle("LBX Graphics");
  lblTitle->setText("Manage Graphics for LBX Labels");
  lblDescription->setText(
      "Create or edit graphics stored in the Master Gallery on the local machine.  Graphics "
      "can also be imported to the Project Gallery for the currently open Project.");
  pnlMaster = MakeControl<QFrame>("pnlMaster", this, {});
  lblMasterHeader = MakeLabel("lblMasterHeader", "Master Gallery", pnlMaster, {0, 0, 260, 18});
  tbiNew = MakeToolItem("tbiNew", "New", "New", pnlMaster, {0, 20, 60, 24});
  tbiCopy = MakeToolItem("tbiCopy", "Copy", "Copy", pnlMaster, {62, 20, 60, 24});
  tbiEdit = MakeToolItem("tbiEdit", "Edit", "Modify", pnlMaster, {124, 20, 60, 24});
  tbiDelete = MakeToolItem("tbiDelete", "Delete", "Delete", pnlMaster, {186, 20, 70, 24});
  lvwLeft = GalleryList("lvwLeft", pnlMaster, false);
  lblLeftPreview = MakeLabel("lblLeftPreview", "Preview of selected Label", pnlMaster, {});
  pnlLeftPreview = MakeControl<QFrame>("pnlLeftPreview", pnlMaster, {});
  imgLeftPreview = Preview("imgLeftPreview", pnlLeftPreview);

  pnlCentre = MakeControl<QFrame>("pnlCentre", this, {});
  // Import and export are named from the project's side: import copies from the master gallery
  // into the project, export copies back.
  tbiProjectImport2 =
      MakeToolItem("tbiProjectImport2", "Import", "Export", pnlCentre, {0, 60, 70, 24});
  tbiProjectExport2 =
      MakeToolItem("tbiProjectExport2", "Export", "Import", pnlCentre, {0, 90, 70, 24});

  pnlProject = MakeControl<QFrame>("pnlProject", this, {});
  lblProjectHeader = MakeLabel("lblProjectHeader", "Project Gallery", pnlProject, {0, 0, 100, 18});
  lblProjectHeaderName =
      MakeLabel("lblProjectHeaderName", "(PROJECT NAME)", pnlProject, {100, 0, 160, 18});
  tbiProjectImport =
      MakeToolItem("tbiProjectImport", "Import", "Export", pnlProject, {0, 20, 60, 24});
  tbiProjectExport =
      MakeToolItem("tbiProjectExport", "Export", "Import", pnlProject, {62, 20, 60, 24});
  tbiProjectEdit = MakeToolItem("tbiProjectEdit", "Edit", "Modify", pnlProject, {124, 20, 60, 24});
  // Takes the same place as tbiProjectImport, which works because that button is hidden just
  // below.
  tbiProjectDelete =
      MakeToolItem("tbiProjectDelete", "Delete", "Delete", pnlProject, {0, 20, 70, 24});
  for (QToolButton* hidden : {tbiProjectImport, tbiProjectExport, tbiProjectEdit}) hidden->hide();
  lvwRight = GalleryList("lvwRight", pnlProject, true);
  lblRightPreview = MakeLabel("lblRightPreview", "Preview of selected Label", pnlProject, {});
  pnlRightPreview = MakeControl<QFrame>("pnlRightPreview", pnlProject, {});
  imgRightPreview = Preview("imgRightPreview", pnlRightPreview);

  connect(tbiNew, &QToolButton::clicked, this, Reporting([this] { NewClick(); }));
  connect(tbiCopy, &QToolButton::clicked, this, Reporting([this] { CopyClick(); }));
  connect(tbiEdit, &QToolButton::clicked, this, Reporting([this] { EditClick(); }));
  // These commands name the list the selection is read from and the refresh for the gallery they
  // change. The two differ for import and export: import reads the left list and refreshes the
  // right one.
  const auto deleteMaster = [this] {
    ForEachSelected(lvwLeft, &TfrmLbxGraphicManager::DeleteMasterGraphic,
                    &TfrmLbxGraphicManager::RefreshMasterList);
  };
  const auto import = [this] {
    ForEachSelected(lvwLeft, &TfrmLbxGraphicManager::ImportToProject,
                    &TfrmLbxGraphicManager::RefreshProjectList);
  };
  const auto exportToMaster = [this] {
    ForEachSelected(lvwRight, &TfrmLbxGraphicManager::ExportToMaster,
                    &TfrmLbxGraphicManager::RefreshMasterList);
  };
  const auto deleteProject = [this] {
    ForEachSelected(lvwRight, &TfrmLbxGraphicManager::DeleteProjectGraphic,
                    &TfrmLbxGraphicManager::RefreshProjectList);
  };
  connect(tbiDelete, &QToolButton::clicked, this, Reporting(deleteMaster));
  for (QToolButton* item : {tbiProjectImport, tbiProjectImport2})
    connect(item, &QToolButton::clicked, this, Reporting(import));
  for (QToolButton* item : {tbiProjectExport, tbiProjectExport2})
    connect(item, &QToolButton::clicked, this, Reporting(exportToMaster));
  connect(tbiProjectDelete, &QToolButton::clicked, this, Reporting(deleteProject));
  // A double click copies the selection to the other gallery, through the same commands as the
  // buttons. Without a project they return before changing anything.
  connect(lvwLeft, &QTreeWidget::itemDoubleClicked, this, Reporting(import));
  connect(lvwRight, &QTreeWidget::itemDoubleClicked, this, Reporting(exportToMaster));
  connect(lvwLeft, &QTreeWidget::itemSelectionChanged, this,
          Reporting(ViewStepSlot(this, TStepNeeds::View, [this] { ShowMasterPreview(); })));
  // Unlike the master preview, which asks Gallery for the picture, this one loads the project's
  // graphic object and so is declared as a step that needs the gateway.
  connect(lvwRight, &QTreeWidget::itemSelectionChanged, this,
          GatewayActionStep(this, TStepNeeds::Gateway, [this] { ShowProjectPreview(); }));

  pnlProject->hide();
  tbiNew->setToolTip("Create a new graphic in the Master Gallery");
  tbiCopy->setToolTip("Create a copy of the selected graphic in the Master Gallery");
  tbiEdit->setToolTip("Edit the selected graphic in the Master Gallery");
  tbiDelete->setToolTip("Delete the selected graphic from the Master Gallery");
  tbiProjectImport2->setToolTip(
      "Import the selected Master Gallery graphic(s) to the Project Gallery");
  tbiProjectExport2->setToolTip(
      "Export the selected Project Gallery graphic(s) to the Master Gallery");
  tbiProjectDelete->setToolTip("Delete the selected graphic from the Project Gallery");
  LoadFormPicture(this, "FormIcons", "INSTDEF");
  resize(700, 470);
  FormCreated();
  RefreshMasterList();
}

void TfrmLbxGraphicManager::Realign() {
  TfrmWhiteBoxForm::Realign();
  const QRect area = ContentRect().adjusted(8, 8, -8, -8);
  // The 90 is the centre column of 70 with a gap of 10 on either side. A content width of 700
  // leaves 684 inside the margins, so each gallery gets (684 - 90) / 2 = 297.
  const int side = (area.width() - 90) / 2;
  pnlMaster->setGeometry(area.left(), area.top(), side, area.height());
  pnlCentre->setGeometry(area.left() + side + 10, area.top(), 70, area.height());
  pnlProject->setGeometry(area.left() + side + 90, area.top(), side, area.height());
  for (auto [list, label, holder] : {std::tuple{lvwLeft, lblLeftPreview, pnlLeftPreview},
                                     std::tuple{lvwRight, lblRightPreview, pnlRightPreview}}) {
    // Laid out from the bottom up: the picture touches the lower edge, its label starts 20 above
    // it, and the list ends 2 above the label, since 48 + previewTop - 70 = previewTop - 22. The
    // clamp keeps the list's height from going negative on a low form.
    const int previewTop = area.height() - holder->height();
    list->setGeometry(0, 48, side, std::max(0, previewTop - 70));
    label->setGeometry(0, previewTop - 20, side, 18);
    holder->move(0, previewTop);
  }
}

// Also takes null: the name then reads "()" and the project list is emptied, yet the panel is
// shown.
void TfrmLbxGraphicManager::SetProject(TProject* project) {
  Project = project;
  lblProjectHeaderName->setText(
      QString::fromStdString("(" + (project ? project->GetDisplayText() : "") + ")"));
  pnlProject->show();
  RefreshProjectList();
}

void TfrmLbxGraphicManager::RefreshMasterList() {
  Gallery->ListGraphics(gkDynamic, &FMasterList);
  FillList(lvwLeft, FMasterList);
}

void TfrmLbxGraphicManager::RefreshProjectList() {
  FProjectList.clear();
  if (Project) {
    TProjectGraphics* graphics = Project->GetGraphics();
    // The index is loaded before the graphics are counted. The lines built from it have the master
    // list's form, so the same helpers serve both lists.
    graphics->LoadWith({"LBX_INDEX"});
    for (int i = 0; i < graphics->LbxGraphics->GetCount(); ++i) {
      TLbxGraphic* graphic = graphics->LbxGraphics->GetItem(i);
      FProjectList.push_back(std::to_string(graphic->GetIdentifier()) + "=" +
                             graphic->GetDescription());
    }
  }
  FillList(lvwRight, FProjectList);
}

// Gives the smallest number from 2000 up that FMasterList does not hold. It does not ask Gallery,
// so the methods that save a new graphic must add its line to FMasterList at once.
int32_t TfrmLbxGraphicManager::NextFreeNumber() const {
  int32_t candidate = 2000;
  for (size_t i = 0; i < FMasterList.size(); ++i) {
    const int32_t number = GraphicItemNumber(GraphicListName(FMasterList[i]));
    if ((number < 0 ? 99999999 : number) == candidate) {
      ++candidate;
      // The list need not be sorted, so each new candidate is checked from the start; the wrapped
      // value becomes 0 at the loop's increment. With 2001 and 2000 listed in that order, 2000 is
      // taken, then 2001, and 2002 is returned.
      i = static_cast<size_t>(-1);
    }
  }
  return candidate;
}

// A false answer keeps the editor open, so the user can choose another description without losing
// the drawing. EditGraphic passes the number of the graphic being edited; new ones and copies pass
// 0, having no stored entry yet.
void TfrmLbxGraphicManager::GuardDescription(TfrmLbxGraphicEdit& form, int32_t number) {
  form.OnCloseQuery = [this, number](TfrmLbxGraphicEdit* edit) {
    if (!Gallery->FindGraphicByDescription(gkDynamic, edit->GetDescription(), number)) return true;
    ShowPlainMessage("A graphic already exists with this description.");
    return false;
  };
}

// Returns the new graphic's number, or -1 when the user cancels, in which case nothing is stored.
int32_t TfrmLbxGraphicManager::NewGraphic() {
  TfrmLbxGraphicEdit form(this);
  const std::string number = std::to_string(NextFreeNumber());
  form.SetNumberText(number);
  form.SetDescription("Picture " + number);
  // Two colours are all a labelling unit shows: the icon is stored one bit per pixel.
  QImage* bitmap = form.GetBitmap();
  *bitmap = MonochromeImage(*bitmap);
  // The image was replaced through the pointer, so the paint control has to be told.
  form.imgEdit->BitmapChanged();
  GuardDescription(form, 0);
  if (ExecModal(form) != QDialog::Accepted) return -1;
  const int32_t saved = std::max(GraphicItemNumber(form.GetNumberText()), 0);
  Gallery->SaveGraphic(gkDynamic, saved, form.GetDescription(), *form.GetBitmap());
  FMasterList.push_back(std::to_string(saved) + "=" + form.GetDescription());
  return GraphicItemNumber(form.GetNumberText());
}

void TfrmLbxGraphicManager::EditGraphic(int32_t number) {
  QImage* picture = nullptr;
  {
    // Only while the picture is read: the editor that follows waits for the installer.
    THourGlass busy;
    picture = Gallery->GetGraphic(gkDynamic, number);
  }
  // A number the gallery has no picture for opens no editor.
  if (!picture) return;
  TfrmLbxGraphicEdit form(this);
  form.SetNumberText(std::to_string(number));
  form.SetDescription(ValueOfName(FMasterList, std::to_string(number)));
  form.SetBitmap(picture);
  GuardDescription(form, number);
  if (ExecModal(form) != QDialog::Accepted) return;
  // Saved under the same number. FMasterList still holds the old description here, until EditClick
  // has the list read again.
  Gallery->SaveGraphic(gkDynamic, number, form.GetDescription(), *form.GetBitmap());
}

int32_t TfrmLbxGraphicManager::CopyGraphic(int32_t number) {
  QImage* picture = nullptr;
  {
    THourGlass busy;
    picture = Gallery->GetGraphic(gkDynamic, number);
  }
  if (!picture) return -1;
  // The source description is cut to 26 characters because the editor takes 32 at most, which
  // leaves 6 for what NextFreeBracketName adds. The copy is not stored until the user confirms it
  // with OK.
  const std::string description = NextFreeBracketName(
      LeftStr(ValueOfName(FMasterList, std::to_string(number)), 26), Values(FMasterList));
  TfrmLbxGraphicEdit form(this);
  const int32_t copy = NextFreeNumber();
  form.SetNumberText(std::to_string(copy));
  form.SetDescription(description);
  form.SetBitmap(picture);
  GuardDescription(form, 0);
  if (ExecModal(form) != QDialog::Accepted) return -1;
  Gallery->SaveGraphic(gkDynamic, copy, form.GetDescription(), *form.GetBitmap());
  FMasterList.push_back(std::to_string(copy) + "=" + form.GetDescription());
  return copy;
}

void TfrmLbxGraphicManager::DeleteProjectGraphic(int32_t number) {
  if (!Project) return;
  TProjectGraphics* graphics = Project->GetGraphics();
  TLbxGraphic* graphic = graphics->LbxGraphics->FindByIdentifier(number);
  if (!graphic) return;
  // Taken out of the collection before it is freed, or the collection would keep a pointer to a
  // dead object. The graphics are saved last, when the entry is gone.
  graphics->LbxGraphics->Remove(graphic);
  graphic->Delete();
  FreeObject(graphic);
  graphics->SaveWith({});
}

void TfrmLbxGraphicManager::ImportToProject(int32_t number) {
  if (!Project) return;
  QImage* picture = Gallery->GetGraphic(gkDynamic, number);
  if (!picture) return;
  const std::string description = ValueOfName(FMasterList, std::to_string(number));
  TProjectGraphics* graphics = Project->GetGraphics();
  // The description decides whether this is a repeat: a project graphic with the same one gets the
  // new picture but keeps its number and file name, and no second entry is made.
  if (TLbxGraphic* existing = graphics->LbxGraphics->FindByDescription(description)) {
    existing->GetGraphic()->GetBitmap()->Assign(ImageToBitmap(*picture));
    existing->SaveWith({});
    return;
  }
  TLbxGraphic* graphic = graphics->LbxGraphics->AddGraphic();
  // The number must be set before the file name, which is built from it: 2003 gives "Pic2003.bmp".
  graphic->SetIdentifier(graphics->LbxGraphics->NextFreeIdentifier(2000));
  graphic->SetDescription(description);
  graphic->GetGraphic()->GetBitmap()->Assign(ImageToBitmap(*picture));
  graphic->SetFileName("Pic" + std::to_string(graphic->GetIdentifier()) + ".bmp");
  graphic->SaveWith({});
  graphics->SaveWith({});
}

void TfrmLbxGraphicManager::ExportToMaster(int32_t number) {
  if (!Project) return;
  TLbxGraphic* graphic = Project->GetGraphics()->LbxGraphics->FindByIdentifier(number);
  if (!graphic) return;
  std::string description = ValueOfName(FProjectList, std::to_string(number));
  // Export does not replace a master graphic of the same description, unlike import; it tries
  // further names until the gallery knows none like it.
  while (Gallery->FindGraphicByDescription(gkDynamic, description, 0))
    description = NextFreeBracketName(description, Values(FMasterList));
  TBitmap* bitmap = graphic->GetGraphic()->GetBitmap();
  // A graphic never previewed holds no picture yet: it is read before it goes.
  if (bitmap->Empty()) graphic->Load();
  // Still no picture after loading: nothing is exported, so no empty icon enters the gallery.
  if (bitmap->Empty()) return;
  const int32_t saved = NextFreeNumber();
  Gallery->SaveGraphic(gkDynamic, saved, description, BitmapToImage(*bitmap));
  // Needed within one run over several graphics: the next call finds its free number in this list,
  // so two exports into an empty gallery get 2000 and 2001.
  FMasterList.push_back(std::to_string(saved) + "=" + description);
}

void TfrmLbxGraphicManager::SelectMaster(int32_t number) {
  // Covers the -1 that a cancelled editor returns: list, selection and preview stay as they are.
  if (number <= 0) return;
  RefreshMasterList();
  for (int i = 0; i < lvwLeft->topLevelItemCount(); ++i)
    if (GraphicItemNumber(lvwLeft->topLevelItem(i)->text(0).toStdString()) == number)
      lvwLeft->setCurrentItem(lvwLeft->topLevelItem(i));
  // Called directly, so the preview does not depend on the selection having changed; after an edit
  // the same graphic may have a new picture.
  ShowMasterPreview();
}

void TfrmLbxGraphicManager::NewClick() { SelectMaster(NewGraphic()); }

void TfrmLbxGraphicManager::CopyClick() {
  if (const int32_t selected = SelectedGraphicNumber(lvwLeft); selected >= 0)
    SelectMaster(CopyGraphic(selected));
}

// With several rows selected, the topmost one is edited. The list is re-read after a cancel as
// well.
void TfrmLbxGraphicManager::EditClick() {
  const int32_t selected = SelectedGraphicNumber(lvwLeft);
  if (selected < 0) return;
  EditGraphic(selected);
  SelectMaster(selected);
}

void TfrmLbxGraphicManager::ForEachSelected(QTreeWidget* list,
                                            void (TfrmLbxGraphicManager::*command)(int32_t),
                                            void (TfrmLbxGraphicManager::*refresh)()) {
  // The numbers are collected before the first command runs, and the refresh comes once, after the
  // last. An exception from a command ends the run, and the cursor is still restored by the
  // destructor.
  THourGlass busy;
  for (int32_t number : SelectedNumbers(list)) (this->*command)(number);
  (this->*refresh)();
}

// Removes the graphic from the gallery only; its line leaves FMasterList with the refresh that
// follows the run.
void TfrmLbxGraphicManager::DeleteMasterGraphic(int32_t number) {
  if (Gallery->GetGraphic(gkDynamic, number)) Gallery->DeleteGraphic(gkDynamic, number);
}

void TfrmLbxGraphicManager::ShowMasterPreview() {
  // With no row or several rows selected, the last picture stays. ShowingMaster turns away a
  // second call that arrives while the first is still at work.
  if (ShowingMaster || lvwLeft->selectedItems().size() != 1) return;
  ShowingMaster = true;
  THourGlass busy;
  ShowPicture(imgLeftPreview, pnlLeftPreview,
              Gallery->GetGraphic(gkDynamic, SelectedGraphicNumber(lvwLeft)));
  ShowingMaster = false;
}

void TfrmLbxGraphicManager::ShowProjectPreview() {
  if (ShowingProject || !Project || lvwRight->selectedItems().size() != 1) return;
  ShowingProject = true;
  THourGlass busy;
  QTreeWidgetItem* item = lvwRight->selectedItems().front();
  TLbxGraphic* graphic = Project->GetGraphics()->LbxGraphics->FindByIdentifier(
      GraphicItemNumber(item->text(0).toStdString()));
  if (graphic) {
    // Loads anew at each selection, not just when the picture is empty. Handlers are tried in
    // order, so the general one must stay last for the particular messages to appear.
    try {
      graphic->Load();
    } catch (const EQaldoSyntaxError&) {
      ShowPlainMessage("Bad Format");
    } catch (const EQaldoFileNotFound&) {
      ShowPlainMessage("File not found");
    } catch (const EQaldoFileInvalidBitmap&) {
      ShowPlainMessage("Invalid bitmap format");
    } catch (const std::exception& e) {
      ShowPlainMessage(std::string("error:") + e.what());
    }
    const TBitmap* bitmap = graphic->GetGraphic()->GetBitmap();
    // The selection may have moved on while the graphic was loading or a message was open; a
    // picture for a row no longer selected is not shown.
    if (item->isSelected() && !bitmap->Empty()) {
      const QImage picture = BitmapToImage(*bitmap);
      ShowPicture(imgRightPreview, pnlRightPreview, &picture);
    }
  }
  ShowingProject = false;
}
