/*
 * Lets the user pick a unit type from the catalogue and the number of units to add. Showing the
 * form fills the families, picks the default one, and so refills the categories and then the grid;
 * later changes to a filter rebuild the grid from the catalogue. Filling is shared by the
 * list-filling code and the combo box slots, which ignore signals while it is set. Grid rows carry
 * their unit type as the object of column 0, and btnOKClick takes the result from there. The
 * catalogue has to be set before the form is shown, since without one the grid holds only its
 * heading row.
 */
#include "installation/gui/TfrmSelectUnitNew.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QSizeGrip>
#include <QStringList>
#include <algorithm>

#include "installation/gui/Kel_FormParts.h"
#include "installation/gui/Kel_PictureHelpers.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "qaldo/TQaldoUnitCatalog.h"
#include "keshgui/ReportingApplication.h"
#include "keshgui/ViewStepSlot.h"

namespace {

// These two entries are both list items and the values FillGrid compares with, so an entry and its
// test cannot drift apart.
constexpr const char* AllFamilies = "All Families";
constexpr const char* AllCategories = "All Categories";
// SelectDefaultFamily looks these up as whole item texts, so they must equal the family text the
// catalogue's types carry.
constexpr const char* WirelessFamily = "Wireless";
constexpr const char* WiredFamily = "Wired";

// A sorted drop-down list: the items in the order of the user's locale, case-blind.
void FillSorted(QComboBox* box, QStringList items) {
  // Equal texts must not count as less than each other, as std::sort needs a strict order; hence
  // the test for below zero.
  std::sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
    return AnsiCompareText(a.toStdString(), b.toStdString()) < 0;
  });
  // Clearing and refilling changes the current text and so sends currentTextChanged. Callers set
  // Filling around this to keep the slots from listing half-filled boxes.
  box->clear();
  box->addItems(items);
}

// An empty part is found in any text, so an empty filter would match everything.
bool Contains(const std::string& text, const std::string& part) {
  return QString::fromStdString(text).contains(QString::fromStdString(part), Qt::CaseInsensitive);
}

// Runs of spaces yield no empty words: "  relay  8 " gives "relay" and "8". A blank search gives
// no words at all, and FillGrid then lets every type pass the combined search.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  for (const QString& word : QString::fromStdString(text).split(' ', Qt::SkipEmptyParts))
    words.push_back(word.toStdString());
  return words;
}

// A missing attribute reads as empty text, so a type without it can still be compared and listed.
std::string Text(TKeshAttribute* attribute) {
  return attribute ? attribute->GetAsString() : std::string();
}

}  // namespace

// The pattern also accepts an empty field, so GetValue has to cope with having no digits.
TIntegerEdit::TIntegerEdit(QWidget* parent) : QLineEdit(parent) {
  setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this));
}

// An empty field reads as 0.
int32_t TIntegerEdit::GetValue() const { return StrToIntDef(text().toStdString(), 0); }
void TIntegerEdit::SetValue(int32_t value) { setText(QString::number(value)); }

// Controls are made without a place here and get one from Realign at the end. Signals are
// connected after the starting values are set, so building the form lists nothing yet.
TfrmSelectUnitNew::TfrmSelectUnitNew(QWidget* parent) : TfrmHint(parent) {
  setObjectName("TfrmSelectUnitNew");
  setWindowTitle("Unit Selection");
  setMinimumSize(640, 233);
  // Qt holds back a hidden widget's resize event until it is shown, so this does not reach Realign
  // before the controls exist.
  resize(840, 420);
  imgGraphic = MakeControl<QLabel>("imgGraphic", this, {});
  imgGraphic->setScaledContents(true);
  lblFamily = MakeLabel("lblFamily", "Family", this, {});
  cmbFamily = MakeControl<QComboBox>("cmbFamily", this, {});
  lblCategories = MakeLabel("lblCategories", "Category", this, {});
  cmbCategories = MakeControl<QComboBox>("cmbCategories", this, {});
  cmbCategories->setMaxVisibleItems(16);
  lblSearch = MakeLabel("lblSearch", "Search", this, {});
  edtSearch = MakeControl<QLineEdit>("edtSearch", this, {});
  lblCatalog = MakeLabel("lblCatalog", "Catalog Number", this, {});
  edtCatalog = MakeControl<QLineEdit>("edtCatalog", this, {});
  lblCode = MakeLabel("lblCode", "Unit Code", this, {});
  edtCode = MakeControl<QLineEdit>("edtCode", this, {});
  lblDescription = MakeLabel("lblDescription", "Description", this, {});
  edtDescription = MakeControl<QLineEdit>("edtDescription", this, {});
  chkCombinedSearch = MakeControl<QCheckBox>("chkCombinedSearch", this, {});
  chkCombinedSearch->setText("Combined Search");
  chkCombinedSearch->setChecked(true);
  grdUnits = MakeControl<TAdvStringGrid>("grdUnits", this, {});
  // The count goes with the nine headings below and with the nine cell texts FillGrid writes per
  // row; a new column has to be added in each of these places.
  grdUnits->SetColCount(9);
  // Row 0 is the heading, which is why listed types start at row 1 and HasSelection asks for a row
  // above 0.
  grdUnits->SetFixedRows(1);
  grdUnits->setAlternatingRowColors(true);
  grdUnits->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdUnits->setSelectionMode(QAbstractItemView::SingleSelection);
  const std::pair<const char*, int> columns[] = {
      {"Cat. Number", 93},      {"Unit Code", 57},    {"Family", 80},
      {"Category", 101},        {"Description", 208}, {"Burden", 45},
      {"Current supplied", 91}, {"Keys", 48},         {"Output Channels", 91}};
  // The design widths, or the heading's own where the display's font needs more. The
  // heading's size is taken as the header draws it: bold while the selected row highlights
  // every section.
  for (int col = 0; col < 9; ++col) {
    // The heading text goes in before the width is set, because the size hint measures that text.
    grdUnits->SetCell(col, 0, columns[col].first);
    grdUnits->setColumnWidth(
        col, std::max(columns[col].second, grdUnits->horizontalHeader()->sectionSizeHint(col)));
  }
  lblNumberToAdd = MakeLabel("lblNumberToAdd", "Number to Add", this, {});
  edtNumberToAdd = MakeControl<TIntegerEdit>("edtNumberToAdd", this, {});
  // Two characters limit typing to 99 at most.
  edtNumberToAdd->setMaxLength(2);
  edtNumberToAdd->SetValue(1);
  btnOK = MakeButton("btnOK", "&OK", this, {});
  btnOK->setDefault(true);
  btnCancel = MakeButton("btnCancel", "Cancel", this, {});
  btnHelp = MakeButton("btnHelp", "&Help", this, {});
  chkUseDefaultFirmwareRevision = MakeControl<QCheckBox>("chkUseDefaultFirmwareRevision", this, {});
  chkUseDefaultFirmwareRevision->setText("Use default firmware revision");
  chkUseDefaultFirmwareRevision->setChecked(true);
  chkUseDefaultFirmwareRevision->hide();
  ImgSizeGrip = MakeControl<QLabel>("ImgSizeGrip", this, {});
  // The grip is a child of the label, which owns it; Realign finds it again by its type.
  new QSizeGrip(ImgSizeGrip);

  // The chooser's own filling of its lists is told from the installer's choice as the signal
  // comes; a choice or a search text Qt changes inside a wait lists the types once it is over.
  connect(cmbFamily, &QComboBox::currentTextChanged, this,
          Reporting(
              [this, choose = ViewStepSlot(this, TStepNeeds::View, [this] { cmbFamilyChange(); })] {
                if (!Filling) choose();
              }));
  // One slot serves the category box and the four text fields, as each of them only needs the grid
  // rebuilt, not the categories.
  const auto filter = ViewStepSlot(this, TStepNeeds::View, [this] { FillGrid(); });
  connect(cmbCategories, &QComboBox::currentTextChanged, this, Reporting([this, filter] {
            if (!Filling) filter();
          }));
  // No test of Filling is needed here, since filling the lists never writes to these fields. A
  // hidden field stays connected, but FillGrid reads only those of the current search mode.
  for (QLineEdit* edit : {edtCatalog, edtCode, edtDescription, edtSearch})
    connect(edit, &QLineEdit::textChanged, this, Reporting(filter));
  // The clicked signal does not come from setChecked, so a change made in code has to call
  // UpdateSearchMode itself, as showEvent does.
  connect(chkCombinedSearch, &QCheckBox::clicked, this, Reporting([this] {
            UpdateSearchMode();
            FillGrid();
          }));
  // Going through the button gives a double click the same checks as OK.
  connect(grdUnits, &QTableWidget::cellDoubleClicked, this, Reporting([this] { btnOK->click(); }));
  connect(btnOK, &QPushButton::clicked, this, Reporting([this] { btnOKClick(); }));
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  Realign();
  FormCreated();
}

// Places everything from the present client size. The combined search field (350 to 550) and the
// three separate ones (350 to 645) share one strip and overlap; UpdateSearchMode shows only one
// set at a time.
void TfrmSelectUnitNew::Realign() {
  const int w = width();
  const int h = height();
  imgGraphic->setGeometry(w - 54, 6, 48, 48);
  lblFamily->setGeometry(10, 8, 150, 16);
  cmbFamily->setGeometry(10, 26, 150, 22);
  lblCategories->setGeometry(170, 8, 170, 16);
  cmbCategories->setGeometry(170, 26, 170, 22);
  lblSearch->setGeometry(350, 8, 200, 16);
  edtSearch->setGeometry(350, 26, 200, 22);
  lblCatalog->setGeometry(350, 8, 95, 16);
  edtCatalog->setGeometry(350, 26, 95, 22);
  lblCode->setGeometry(450, 8, 70, 16);
  edtCode->setGeometry(450, 26, 70, 22);
  lblDescription->setGeometry(525, 8, 120, 16);
  edtDescription->setGeometry(525, 26, 120, 22);
  chkCombinedSearch->setGeometry(350, 52, 200, 18);
  // At the starting height of 420 the grid gets 420 - 74 - 44 = 302. The floor of 40 keeps the
  // height from going negative on a very low form.
  grdUnits->setGeometry(10, 74, w - 20, std::max(40, h - 74 - 44));
  const int bottom = h - 34;
  // Without help the buttons close up to the right and the number follows them.
  const int shift = WithoutHelp ? btnHelp->width() + 5 : 0;
  // The first Realign makes btnHelp 75 wide, so the shift is 80, equal to the fixed 80 the buttons
  // below move by. btnCancel then stands at w - 110, the place of btnHelp.
  lblNumberToAdd->setGeometry(w - 430 + shift, bottom + 4, 90, 16);
  edtNumberToAdd->setGeometry(w - 335 + shift, bottom, 40, 22);
  btnOK->setGeometry(w - 270 + (WithoutHelp ? 80 : 0), bottom, 75, 25);
  btnCancel->setGeometry(w - 190 + (WithoutHelp ? 80 : 0), bottom, 75, 25);
  btnHelp->setGeometry(w - 110, bottom, 75, 25);
  chkUseDefaultFirmwareRevision->setGeometry(10, bottom, 220, 18);
  ImgSizeGrip->setGeometry(w - 15, h - 15, 15, 15);
  if (QWidget* grip = ImgSizeGrip->findChild<QSizeGrip*>()) grip->setGeometry(0, 0, 15, 15);
}

void TfrmSelectUnitNew::resizeEvent(QResizeEvent* event) {
  RunReporting([&] {
    TfrmHint::resizeEvent(event);
    Realign();
  });
}

// The flag is set before Realign reads it, and Realign runs after the base class so that this
// layout has the last word.
void TfrmSelectUnitNew::SetupHelpButton(bool withHelp) {
  WithoutHelp = !withHelp;
  TfrmHint::SetupHelpButton(withHelp);
  Realign();
}

// Each showing refills the families and goes back to the default one, while the search texts stay
// as they were.
void TfrmSelectUnitNew::showEvent(QShowEvent* event) {
  RunReporting([&] {
    TfrmHint::showEvent(event);
    LoadFormPicture(this, "FormIcons", "INSTDEF");
    // Keeps the signals of the refill from listing categories and types for a passing current
    // item.
    Filling = true;
    FillFamilies();
    Filling = false;
    SelectDefaultFamily();
    UpdateSearchMode();
    edtSearch->setFocus();
  });
}

void TfrmSelectUnitNew::FillFamilies() {
  QStringList families{AllFamilies};
  TUnitTypeManager* types = Catalog ? Catalog->Units : nullptr;
  for (int i = 0; types && i < types->GetCount(); ++i) {
    TUnitType* type = types->GetItem(i);
    // FillFamilies comes first on showing, so each type has been through this call before
    // FillCategories and FillGrid read its texts.
    type->ApplyTitleKeywords();
    const QString family = QString::fromStdString(Text(type->Family));
    // A type without a family adds no entry. The duplicate test is case-sensitive, so two
    // spellings that differ in case are both offered.
    if (!family.isEmpty() && !families.contains(family)) families << family;
  }
  FillSorted(cmbFamily, families);
}

void TfrmSelectUnitNew::SelectDefaultFamily() {
  cmbFamily->setCurrentIndex(
      cmbFamily->findText(WirelessNetwork ? WirelessFamily : WiredFamily, Qt::MatchExactly));
  // Called directly because Qt sends no signal when the index stays the same, for instance when
  // the default family is already current.
  cmbFamilyChange();
}

// The order matters: FillGrid filters by the current category, which FillCategories has just reset
// for the new family.
void TfrmSelectUnitNew::cmbFamilyChange() {
  FillCategories();
  FillGrid();
}

// Offers the categories that occur in the chosen family among types not hidden in the catalogue,
// so a category with only hidden types is left out.
void TfrmSelectUnitNew::FillCategories() {
  // The earlier value is put back at the end, not simply false, so a caller that is itself filling
  // stays protected from signals.
  const bool wasFilling = Filling;
  Filling = true;
  QStringList categories{AllCategories};
  const std::string family = cmbFamily->currentText().toStdString();
  TUnitTypeManager* types = Catalog ? Catalog->Units : nullptr;
  for (int i = 0; types && i < types->GetCount(); ++i) {
    TUnitType* type = types->GetItem(i);
    const QString category = QString::fromStdString(Text(type->Category));
    if (!category.isEmpty() && Text(type->Family) == family && !categories.contains(category) &&
        !type->HideInCatalog->GetValue())
      categories << category;
  }
  FillSorted(cmbCategories, categories);
  cmbCategories->setCurrentIndex(0);
  Filling = wasFilling;
}

// Only visibility changes. Text in the hidden fields is kept and counts again when the mode is
// switched back.
void TfrmSelectUnitNew::UpdateSearchMode() {
  const bool combined = chkCombinedSearch->isChecked();
  // The element type is spelled out because the list mixes labels and edits, from which no common
  // type can be deduced.
  for (QWidget* control : std::initializer_list<QWidget*>{lblSearch, edtSearch})
    control->setVisible(combined);
  for (QWidget* control : std::initializer_list<QWidget*>{lblCatalog, edtCatalog, lblCode, edtCode,
                                                          lblDescription, edtDescription})
    control->setVisible(!combined);
}

// Rebuilds the list from nothing. A type must pass family, category and the hidden flag before its
// texts are searched.
void TfrmSelectUnitNew::FillGrid() {
  grdUnits->BeginUpdate();
  // The objects are pointers to the catalogue's types; they are dropped while their rows still
  // exist.
  grdUnits->ClearObjects();
  grdUnits->SetRowCount(1);
  const std::string family = cmbFamily->currentText().toStdString();
  const std::string category = cmbCategories->currentText().toStdString();
  const bool combined = chkCombinedSearch->isChecked();
  const std::vector<std::string> words = Words(edtSearch->text().toStdString());
  // The numbers index the fields array in the loop below: catalogue number, unit code,
  // description. Both orders have to change together.
  const std::pair<QLineEdit*, int> separate[] = {
      {edtCatalog, 0}, {edtCode, 1}, {edtDescription, 2}};
  TUnitTypeManager* types = Catalog ? Catalog->Units : nullptr;
  for (int i = 0; types && i < types->GetCount(); ++i) {
    TUnitType* type = types->GetItem(i);
    const std::string fields[] = {Text(type->CatalogNumber), Text(type->UnitCode),
                                  Text(type->Description)};
    if (family != AllFamilies && Text(type->Family) != family) continue;
    if (category != AllCategories && Text(type->Category) != category) continue;
    if (type->HideInCatalog->GetValue()) continue;
    bool matches = true;
    if (combined) {
      // Every word must occur in at least one of the three fields, but not all in the same one:
      // "rel 12" finds a type with "REL" in its code and "12" in its catalogue number.
      for (const std::string& word : words)
        matches =
            matches && std::any_of(std::begin(fields), std::end(fields),
                                   [&](const std::string& field) { return Contains(field, word); });
    } else {
      // Each filled field must match its own attribute, and its text is sought as one piece,
      // spaces included; an empty field sets no condition.
      for (const auto& [edit, field] : separate) {
        const std::string filter = edit->text().toStdString();
        matches = matches && (filter.empty() || Contains(fields[field], filter));
      }
    }
    if (!matches) continue;
    const bool wireless = TQaldoUnitCatalog::IsWirelessUnitType(fields[1]);
    // The old count is the new row's index: with just the heading the count is 1, so the first
    // type lands in row 1.
    const int row = grdUnits->GetRowCount();
    grdUnits->SetRowCount(row + 1);
    // The order follows the headings set in the constructor. Burden and current supplied show a
    // dash for wireless types.
    const std::string cells[] = {fields[0],
                                 fields[1],
                                 Text(type->Family),
                                 Text(type->Category),
                                 fields[2],
                                 wireless ? "-" : Text(type->HasBurden),
                                 wireless ? "-" : Text(type->CurrentSupplied),
                                 Text(type->InputCount),
                                 Text(type->OutputCount)};
    for (int col = 0; col < 9; ++col) grdUnits->SetCell(col, row, cells[col]);
    // btnOKClick gets the chosen type back from this object, not from the cell texts.
    grdUnits->SetObject(0, row, type);
  }
  // The grid's current row is its first listed type, so that OK takes it without a click.
  if (grdUnits->GetRowCount() > 1) grdUnits->SelectRows(1, 1);
  grdUnits->EndUpdate();
}

// A top row of 0 or less counts as nothing chosen, as row 0 is the heading.
bool TfrmSelectUnitNew::HasSelection() const { return grdUnits->GetSelectionTop() > 0; }

void TfrmSelectUnitNew::btnOKClick() {
  // The limit holds only with Validation on, and the limit itself is allowed: with MaxValue 5, 5
  // passes and 6 is refused. Without an error manager the refusal is silent, but the form still
  // stays open.
  if (edtNumberToAdd->Validation && edtNumberToAdd->GetValue() > edtNumberToAdd->MaxValue) {
    if (ErrorManager())
      ErrorManager()->ShowError(
          2066, {"Cannot add more than " + std::to_string(edtNumberToAdd->MaxValue) +
                 " units to the network"});
    return;
  }
  // With an empty grid OK does nothing and the form stays open.
  if (!HasSelection()) return;
  // The type still belongs to the catalogue and is usable only as long as the catalogue keeps it.
  // It is set before accept, so the caller finds it once the dialog returns.
  SelectedUnitType = dynamic_cast<TUnitType*>(grdUnits->GetObject(0, grdUnits->GetSelectionTop()));
  accept();
}
