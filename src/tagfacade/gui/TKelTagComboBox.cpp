/*
 * Keeps a drop-down list in step with a tag data source and lays out info lines in a grid. A
 * choice by the user arrives as activated and runs Clicked, which clears the selections below,
 * then Changed, which hands the new value to the data source. Refills run with signals blocked,
 * and RefreshFromDataSource does not call Changed, so an update from the data source does not go
 * back to it as a choice.
 */
#include "tagfacade/gui/TKelTagComboBox.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>

#include "kel_common/Kel_Strings.h"
#include "keshgui/ContextMenu.h"
#include "keshgui/ReportingApplication.h"

TKelTagComboBox::TKelTagComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  setContextMenuPolicy(Qt::CustomContextMenu);
  PopupMenu = new QMenu(this);
  connect(this, &QComboBox::customContextMenuRequested, this, Reporting([this](const QPoint& at) {
            UpdatePopupMenu();
            PopupContextMenu(PopupMenu, mapToGlobal(at));
          }));
  connect(this, QOverload<int>::of(&QComboBox::activated), this, Reporting([this](int) {
            Clicked();
            Changed();
          }));
  RebuildPopupMenu();
}

TKelTagComboBox::~TKelTagComboBox() {
  // Emptied first so that nothing the unregistering sets off can call into an owner's handlers.
  OnChange = nullptr;
  OnClick = nullptr;
  if (DataSource) DataSource->UnregisterCombo(this);
}

void TKelTagComboBox::SetTagDataSource(TKelTagDataSource* dataSource) {
  if (DataSource) DataSource->UnregisterCombo(this);
  DataSource = dataSource;
  if (DataSource) DataSource->RegisterCombo(this);
  if (CanWork()) {
    Refill(TagType);
    Changed();
  }
}

void TKelTagComboBox::SetTagType(TTagDataType type) {
  TagType = type;
  {
    QSignalBlocker blocker(this);
    // Clearing also drops the current index to -1, so the Refill below remembers nothing and picks
    // the first item of the new type.
    clear();
  }
  RawItems.clear();
  Refill(TagType);
  RebuildPopupMenu();
  // Registered boxes stay sorted by type.
  if (DataSource) DataSource->RegisterCombo(this);
  Changed();
}

std::string TKelTagComboBox::GetValue() const {
  const int index = currentIndex();
  return index >= 0 && index < static_cast<int>(RawItems.size())
             ? RawItems[static_cast<size_t>(index)]
             : std::string();
}

void TKelTagComboBox::ChooseItem(int index) {
  setCurrentIndex(index);
  // QComboBox emits activated for a user's choice but not for setCurrentIndex, so it has to be
  // emitted here for Clicked and Changed to run.
  emit activated(index);
}

void TKelTagComboBox::Refill(int threshold) {
  QSignalBlocker blocker(this);
  RawItems.clear();
  if (!CanWork() || threshold < TagType) return;
  // Must be read before clear, which resets it. The place is kept, not the text: index 2 stays 2,
  // while index 4 in a list now three long falls back to the first item.
  const int remembered = currentIndex();
  if (TagType <= TTDLevel) RawItems = DataSource->GetListOfType(TagType);
  TTagStrings shown;
  FillTagStrings(DataSource, RawItems, shown);
  clear();
  for (const std::string& text : shown) addItem(QString::fromStdString(text));
  if (count() > 0) setCurrentIndex(0);
  if (remembered >= 0 && remembered < count()) setCurrentIndex(remembered);
}

void TKelTagComboBox::RefreshFromDataSource() {
  Refill(TagType);
  QSignalBlocker blocker(this);
  const std::string current = DataSource ? DataSource->GetSelectedText(TagType) : std::string();
  // The first raw text that matches without regard to case wins. With no match, -1 leaves the box
  // with no item selected, overriding the one Refill chose.
  int found = -1;
  for (size_t i = 0; i < RawItems.size() && found < 0; ++i)
    if (SameText(RawItems[i], current)) found = static_cast<int>(i);
  setCurrentIndex(found);
  update();
}

void TKelTagComboBox::DataSourceDestroyed(TKelTagDataSource* dataSource) {
  if (DataSource == dataSource) DataSource = nullptr;
}

void TKelTagComboBox::Clicked() {
  if (CanWork()) {
    DataSource->ClearBelow(TagType);
    DataSource->ComboClicked(this);
  }
  if (OnClick) OnClick(this);
}

void TKelTagComboBox::Changed() {
  if (CanWork()) {
    const std::string value = GetValue();
    if (TagType <= TTDLevel) DataSource->SetByTagType(TagType, value);
    DataSource->ComboChanged(this, value);
  }
  if (OnChange) OnChange(this);
}

void TKelTagComboBox::RebuildPopupMenu() {
  // Deletes the old actions, so all three pointers must be set anew before UpdatePopupMenu uses
  // them.
  PopupMenu->clear();
  const QString caption = QString::fromStdString(TagTypeCaption(TagType));
  EditItem = PopupMenu->addAction("Edit " + caption);
  AddItem = PopupMenu->addAction("Add " + caption);
  DeleteItem = PopupMenu->addAction("Delete " + caption);
}

void TKelTagComboBox::UpdatePopupMenu() {
  const bool selected = currentIndex() >= 0;
  EditItem->setEnabled(selected);
  DeleteItem->setEnabled(selected);
  bool canAdd = false;
  if (DataSource) {
    switch (TagType) {
      case TTDProject: canAdd = true; break;
      case TTDNetwork: canAdd = !DataSource->GetSelectedProject().empty(); break;
      case TTDApplication: canAdd = !DataSource->GetSelectedNetwork().empty(); break;
      case TTDGroupAddress: canAdd = !DataSource->GetSelectedApplication().empty(); break;
      case TTDLevel: canAdd = !DataSource->GetSelectedNetwork().empty(); break;
      default: break;
    }
  }
  AddItem->setEnabled(canAdd);
}

// --- Info grid

namespace {

// Fields of comma text: quoted fields may hold commas and doubled quotes.
TTagStrings CommaFields(const std::string& line) {
  // The line A,"x, ""y""",5 gives three fields, the second being x, "y" with its comma and single
  // quotes. Text between a closing quote and the next comma is dropped, and a comma at the end of
  // the line adds no empty field.
  TTagStrings fields;
  size_t at = 0;
  while (at < line.size()) {
    std::string field;
    if (line[at] == '"') {
      ++at;
      while (at < line.size()) {
        if (line[at] == '"') {
          if (at + 1 < line.size() && line[at + 1] == '"') {
            field += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        field += line[at++];
      }
      while (at < line.size() && line[at] != ',') ++at;
    } else {
      size_t comma = line.find(',', at);
      field = line.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      at = comma == std::string::npos ? line.size() : comma;
    }
    fields.push_back(field);
    if (at < line.size()) ++at;  // past the comma
  }
  return fields;
}

}  // namespace

void FillInfoGrid(const TTagStrings& lines, TAdvStringGrid* grid) {
  // Ends the update in its destructor, so BeginUpdate is matched on each way out, an exception
  // included.
  struct TUpdate {
    TAdvStringGrid* Grid;
    explicit TUpdate(TAdvStringGrid* grid) : Grid(grid) { Grid->BeginUpdate(); }
    ~TUpdate() { Grid->EndUpdate(); }
  } update(grid);
  grid->horizontalHeader()->setDefaultSectionSize(grid->width() / 2 - 3);
  grid->SetRowCount(static_cast<int>(lines.size()) + 1);
  grid->SetColCount(2);
  grid->SetCell(0, 0, "Description");
  grid->SetCell(1, 0, "Value");
  for (size_t i = 0; i < lines.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    const TTagStrings fields = CommaFields(lines[i]);
    // Field 0 is the section letter. A line with too few fields writes empty cells, which also
    // replace what the row held before.
    grid->SetCell(0, row, fields.size() > 1 ? fields[1] : std::string());
    grid->SetCell(1, row, fields.size() > 2 ? fields[2] : std::string());
  }
}
