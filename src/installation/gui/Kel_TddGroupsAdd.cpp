/*
 * Keeps a table of addresses and names for new groups, fed by single rows or by pasted text, and
 * turns its rows into TZarnGroup objects when the dialog finishes. Pasted text goes through
 * ParseGroupPaste, which reports a fault as a message number, so Paste changes the table only
 * after the whole text was read. OkClick checks the rows before it sets the modal result, while
 * Finished copies the cells unchecked. Row 0 of the grid is the heading, hence the loops from 1,
 * and Application must be set before the rows are filled.
 */
#include "installation/gui/Kel_TddGroupsAdd.h"

#include <QPushButton>
#include <algorithm>
#include <charconv>

#include "installation/gui/Kel_AssignDialogParts.h"
#include "installation/gui/Kel_TfrmGroupsAdd.h"
#include "installation/entity/TZarnApplication.h"
#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Strings.h"
#include "keshgui/Kel_TAdvStringGrid.h"
#include "keshxml/Kel_TKeshCollectionVariable.h"
#include "keshgui/ReportingApplication.h"

namespace {

enum : int32_t {
  GroupsAddAddressExists = 2201,
  GroupsAddNameExists = 2203,
  GroupsAddNameBlank = 20000,
  NameTwiceInList = 20001,
  ConfirmPaste = 20009,
  PastedAddressesNotDistinct = 20010,
  PastedColumnCount = 20011,
  PastedRowCount = 20012,
  PastedAddressInvalid = 20013,
  PastedNothing = 20014,
  PastedCount = 20015,
  PastedAddressInUse = 20016
};

constexpr int32_t LastGroupNumber = 254;

// Pads to three digits, so 7 gives "007". Addresses are compared as text in the drop-down list and
// in the paste check, which works because both sides come from here.
std::string AddressText(int32_t number) {
  char text[8];
  std::snprintf(text, sizeof text, "%.3d", number);
  return text;
}

// A whole decimal number, sign allowed.
bool ParseWhole(const std::string& text, int64_t& value) {
  // std::from_chars takes a minus but no plus, so a plus is stepped over first. Requiring the end
  // of the text refuses "12a", and a number too large for the type comes back as an error.
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last && first != last;
}

// Spreadsheets on this platform end their lines with a line feed, others with carriage
// return and line feed: either ends a line, as a lone carriage return does. The end of the
// text ends the last line.
std::string WithLineEnds(const std::string& text) {
  // "a\r\nb" becomes "a\rb\r": the line feed is dropped because its carriage return is already
  // copied. The closing one matters since ReadGroupPaste stores a row only when it meets a
  // carriage return.
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && i > 0 && text[i - 1] == '\r') continue;
    lines += text[i] == '\n' ? '\r' : text[i];
  }
  if (!lines.empty() && lines.back() != '\r') lines += '\r';
  return lines;
}

// Reads in one pass and throws at the first fault, leaving what it has gathered so far in paste
// for ParseGroupPaste to clear. "Stairs\n7\tHall" gives the addresses "" and "007" with the names
// Stairs and Hall. A line without a tab is accepted only when the first line has none either.
void ReadGroupPaste(const std::string& source, const std::function<bool(int32_t)>& inUse,
                    TGroupPaste& paste) {
  const std::string text = WithLineEnds(source);
  const std::string firstLine = text.substr(0, text.find('\r'));
  paste.Columns = static_cast<int>(std::count(firstLine.begin(), firstLine.end(), '\t')) + 1;
  std::string cell;
  std::string lineAddress;
  int tabs = 0;
  for (char c : text) {
    if (c == '\t') {
      // The first tab of a line ends the address. Later ones are just counted, so that "1\tA\tB"
      // is refused at the line end with 3 columns.
      if (tabs++ == 0) {
        const std::string address = Trim(cell);
        int64_t number = 0;
        if (address.empty())
          throw ERowCountDoesNotMatch("Row count does not match.  Not enough group addresses");
        if (!ParseWhole(address, number) || number < 0 || number > LastGroupNumber)
          throw EInvalidGroupAddress(address);
        if (inUse(static_cast<int32_t>(number))) throw EGroupAddressInUse(address);
        lineAddress = AddressText(static_cast<int32_t>(number));
      }
      cell.clear();
    } else if (c == '\r') {
      // The line's own address goes with its name: a first line of names only must not cost
      // the later lines theirs.
      if (tabs == 1 || (tabs == 0 && paste.Columns == 1)) {
        paste.Addresses.push_back(tabs == 1 ? lineAddress : std::string());
        paste.Names.push_back(Trim(cell));
      } else if (tabs == 0) {
        throw EInvalidColCount();
      } else {
        throw EInvalidColCount(std::to_string(tabs + 1));
      }
      tabs = 0;
      cell.clear();
    } else {
      cell += c;
    }
  }
  // The addresses are already padded, so "7" and "007" are caught as the same. Empty ones are
  // skipped because several rows may wait for a free number.
  for (size_t i = 0; i < paste.Addresses.size(); ++i)
    if (!paste.Addresses[i].empty() &&
        std::find(paste.Addresses.begin(), paste.Addresses.begin() + i, paste.Addresses[i]) !=
            paste.Addresses.begin() + i)
      throw EGroupAddressesNotDistinct(paste.Addresses[i]);
}

}  // namespace

TGroupPaste ParseGroupPaste(const std::string& text,
                            const std::function<bool(int32_t number)>& inUse) {
  TGroupPaste paste;
  try {
    ReadGroupPaste(text, inUse, paste);
    return paste;
  } catch (const EGroupAddressesNotDistinct&) {
    paste.Message = PastedAddressesNotDistinct;
  } catch (const EInvalidColCount& e) {
    paste.Message = PastedColumnCount;
    paste.Parameter = e.Message;
  } catch (const EInvalidGroupAddress& e) {
    paste.Message = PastedAddressInvalid;
    paste.Parameter = e.Message;
  } catch (const EGroupAddressInUse& e) {
    paste.Message = PastedAddressInUse;
    paste.Parameter = e.Message;
  } catch (const ERowCountDoesNotMatch&) {
    paste.Message = PastedRowCount;
  }
  // Reached only after a fault, since a good read returns inside the try. Clearing both lists
  // keeps half-read rows from the caller.
  paste.Addresses.clear();
  paste.Names.clear();
  return paste;
}

// --- TddGroupsAdd

TfrmGroupsAdd* TddGroupsAdd::GroupsForm() const { return qobject_cast<TfrmGroupsAdd*>(GetForm()); }

int TddGroupsAdd::DataRowCount() const { return GroupsForm()->grdGroups->GetRowCount() - 1; }

void TddGroupsAdd::CreateForm() {
  inherited::CreateForm();
  if (Noun.empty()) Noun = "Group";
  if (!Form) Form = CreateDirectorForm<TfrmGroupsAdd>();
  UpdateState();
}

void TddGroupsAdd::BindControls() {
  inherited::BindControls();
  TfrmGroupsAdd* form = GroupsForm();
  QObject::connect(form->btnOK, &QPushButton::clicked, Context(), Reporting([this] { OkClick(); }));
  QObject::connect(form->btnAddGroup, &QPushButton::clicked, Context(), Reporting([this] {
                     try {
                       AddRow();
                     } catch (const EGroupAddressInUse& e) {
                       ErrorManager()->ShowError(PastedAddressInUse, {e.Message});
                     }
                   }));
  QObject::connect(form->btnRemoveGroup, &QPushButton::clicked, Context(),
                   Reporting([this] { RemoveRow(); }));
  form->OnGridKeyDown = [this](TfrmGroupsAdd*, int key, bool& handled) {
    GridKeyDown(key, handled);
  };
  TAdvStringGrid* grid = form->grdGroups;
  // Rebuilds the list on each call, so it reflects the table at that moment. It offers the numbers
  // used by neither the application nor another row, plus the row's own: with rows 001 and 002,
  // row 1 is offered 001 but not 002.
  grid->OnGetEditorType = [this](TAdvStringGrid* sender, int col, int row, TEditorType& editor) {
    if (col != AddressCol) return;
    editor = edComboList;
    sender->ClearComboString();
    const std::string own = sender->GetCell(AddressCol, row);
    for (int32_t number = 0; number <= LastGroupNumber; ++number) {
      const std::string text = AddressText(number);
      bool taken = Application->Groups->ContainsNumber(number);
      for (int other = 1; other < sender->GetRowCount() && !taken; ++other)
        taken = other != row && sender->GetCell(AddressCol, other) == text;
      if (!taken || text == own) sender->AddComboString(text);
    }
  };
  grid->OnComboChange = [this](TAdvStringGrid* sender, int col, int row, int,
                               const std::string& selection) {
    if (col != AddressCol) return;
    const std::string name = sender->GetCell(NameCol, row);
    // A name starting with these five letters is replaced whole, other names stay as typed.
    // std::stoi drops the zeros, so "012" gives "Group 12".
    if (name.compare(0, 5, "Group") == 0)
      sender->SetCell(NameCol, row, "Group " + std::to_string(std::stoi(selection)));
  };
  grid->OnClipboardPaste = [this](TAdvStringGrid*, const std::string& text) { Paste(text); };
}

void TddGroupsAdd::LoadForm() {
  inherited::LoadForm();
  FillRow(1);
  SelectNameCell(1);
  UpdateState();
}

void TddGroupsAdd::FormActivated() {
  inherited::FormActivated();
  UpdateState();
}

void TddGroupsAdd::Finished() {
  inherited::Finished();
  if (GroupsMade || !Result) return;
  // Set before the loop, so a second call adds nothing even if the first one broke off halfway.
  GroupsMade = true;
  TAdvStringGrid* grid = GroupsForm()->grdGroups;
  for (int row = 1; row < grid->GetRowCount(); ++row) {
    auto* group = New<TZarnGroup>(Application->TCustomKeshObject::GetWorkSpace());
    group->Address->SetAsString(grid->GetCell(AddressCol, row));
    group->TagName->SetAsString(grid->GetCell(NameCol, row));
    Result->Add(group);
  }
}

// Cells that hold no valid number are passed over, which lets Paste call this while some rows are
// still empty. With groups 0 and 1 in the application and a row 002, the result is 3.
int32_t TddGroupsAdd::FirstFreeAddress() {
  TAdvStringGrid* grid = GroupsForm()->grdGroups;
  std::vector<bool> used(LastGroupNumber + 1, false);
  for (int row = 1; row < grid->GetRowCount(); ++row) {
    int64_t number = 0;
    if (ParseWhole(grid->GetCell(AddressCol, row), number) && number >= 0 &&
        number <= LastGroupNumber)
      used[static_cast<size_t>(number)] = true;
  }
  for (int32_t number = 0; number <= LastGroupNumber; ++number)
    if (!used[static_cast<size_t>(number)] && !Application->Groups->ContainsNumber(number))
      return number;
  throw EGroupAddressInUse(std::to_string(LastGroupNumber));
}

// The row's old address still counts as used here, because the number is sought before the cell is
// overwritten.
void TddGroupsAdd::FillRow(int row) {
  const int32_t number = FirstFreeAddress();
  TAdvStringGrid* grid = GroupsForm()->grdGroups;
  grid->SetCell(AddressCol, row, AddressText(number));
  grid->SetCell(NameCol, row, "Group " + std::to_string(number));
}

bool TddGroupsAdd::CanAddRow() { return Application->Groups->GetCount() + DataRowCount() <= 255; }

void TddGroupsAdd::SelectNameCell(int row) {
  TAdvStringGrid* grid = GroupsForm()->grdGroups;
  // The grid counts the current cell without its fixed rows, while the cell functions count them.
  // With one heading row, data row 1 is position 0.
  grid->setCurrentCell(row - grid->GetFixedRows(), NameCol);
}

void TddGroupsAdd::AddRow() {
  TAdvStringGrid* grid = GroupsForm()->grdGroups;
  // Sought before the table grows, so that running out of numbers leaves no empty row behind.
  const int32_t number = FirstFreeAddress();
  const int row = grid->GetRowCount();
  grid->SetRowCount(row + 1);
  grid->SetCell(AddressCol, row, AddressText(number));
  grid->SetCell(NameCol, row, "Group " + std::to_string(number));
  SelectNameCell(row);
  UpdateState();
}

void TddGroupsAdd::RemoveRow() {
  TAdvStringGrid* grid = GroupsForm()->grdGroups;
  const int current = grid->currentRow() + grid->GetFixedRows();
  // One data row has to stay. With one heading row and no current cell, currentRow is -1 and the
  // sum falls below 1.
  if (DataRowCount() < 2 || current < 1) return;
  for (int row = current; row + 1 < grid->GetRowCount(); ++row)
    for (int col : {AddressCol, NameCol}) grid->SetCell(col, row, grid->GetCell(col, row + 1));
  grid->SetRowCount(grid->GetRowCount() - 1);
  UpdateState();
}

void TddGroupsAdd::DropRowsWithoutAddress() {
  TAdvStringGrid* grid = GroupsForm()->grdGroups;
  // kept is the next row to write, so the rows close up in their order. Addresses 005, empty, 007
  // leave kept at 3: the heading and two rows.
  int kept = 1;
  for (int row = 1; row < grid->GetRowCount(); ++row) {
    if (grid->GetCell(AddressCol, row).empty()) continue;
    if (kept != row)
      for (int col : {AddressCol, NameCol}) grid->SetCell(col, kept, grid->GetCell(col, row));
    ++kept;
  }
  // The table keeps one row, which OK refuses while it has no address; when no row had one,
  // that row keeps nothing of what it held either.
  if (kept == 1)
    for (int col : {AddressCol, NameCol}) grid->SetCell(col, 1, "");
  grid->SetRowCount(std::max(kept, 2));
}

void TddGroupsAdd::UpdateState() {
  TfrmGroupsAdd* form = GroupsForm();
  if (!form || !Application) return;
  form->btnRemoveGroup->setEnabled(DataRowCount() >= 2);
  form->lblGroupCount->setText(QString::number(DataRowCount()) + " Groups");
  form->btnAddGroup->setEnabled(CanAddRow());
}

void TddGroupsAdd::GridKeyDown(int, bool& handled) {
  // The key never reaches the dialog, where it would press OK.
  handled = true;
  TAdvStringGrid* grid = GroupsForm()->grdGroups;
  const int row = grid->currentRow() + grid->GetFixedRows();
  // On the last row a further one is added if the limit allows; elsewhere the cursor moves to the
  // next name.
  if (row >= grid->GetRowCount() - 1) {
    if (CanAddRow()) AddRow();
  } else {
    SelectNameCell(row + 1);
  }
}

// Stops at the first fault with a message and leaves the dialog open. Blank names are looked for
// in the whole table first, then each row is checked against the application, and last the names
// against each other.
void TddGroupsAdd::OkClick() {
  TAdvStringGrid* grid = GroupsForm()->grdGroups;
  TErrorManager* errors = ErrorManager();
  for (int row = 1; row < grid->GetRowCount(); ++row)
    if (Trim(grid->GetCell(NameCol, row)).empty()) {
      errors->ShowError(GroupsAddNameBlank, {});
      return;
    }
  for (int row = 1; row < grid->GetRowCount(); ++row) {
    const std::string address = grid->GetCell(AddressCol, row);
    const std::string name = grid->GetCell(NameCol, row);
    int64_t number = -1;
    // A row without a group number would be saved as the application's group 255.
    if (!ParseWhole(address, number) || number < 0 || number > LastGroupNumber) {
      errors->ShowError(PastedAddressInvalid, {address});
      return;
    }
    if (Application->Groups->ContainsNumber(static_cast<int32_t>(number))) {
      errors->ShowError(GroupsAddAddressExists, {name, address});
      return;
    }
    if (Application->Groups->FindByTagName(Trim(name))) {
      errors->ShowError(GroupsAddNameExists, {"Group", name});
      return;
    }
  }
  for (int row = 2; row < grid->GetRowCount(); ++row)
    for (int above = 1; above < row; ++above)
      if (grid->GetCell(NameCol, above) == grid->GetCell(NameCol, row)) {
        errors->ShowError(NameTwiceInList, {"Group", grid->GetCell(NameCol, row)});
        return;
      }
  SetModalResult(mrOk);
}

void TddGroupsAdd::Paste(const std::string& text) {
  TErrorManager* errors = ErrorManager();
  // Any answer but 1 leaves the table untouched.
  if (errors->ShowError(ConfirmPaste, {}) != 1) return;
  const TGroupPaste paste = ParseGroupPaste(
      text, [this](int32_t number) { return Application->Groups->ContainsNumber(number); });
  TAdvStringGrid* grid = GroupsForm()->grdGroups;
  if (paste.Message != 0) {
    errors->ShowError(paste.Message, paste.Parameter.empty()
                                         ? std::vector<std::string>{}
                                         : std::vector<std::string>{paste.Parameter});
  } else if (paste.Names.empty()) {
    errors->ShowError(PastedNothing, {});
  } else {
    try {
      // The old rows go first, since FirstFreeAddress would otherwise count their addresses as
      // used. Row 1 survives the shrinking and is blanked by hand.
      grid->SetRowCount(2);
      grid->SetCell(AddressCol, 1, "");
      grid->SetCell(NameCol, 1, "");
      // The pasted addresses are written first, so that the free ones given to the rows
      // without one pass them by.
      for (size_t i = 0; i < paste.Names.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        if (row >= grid->GetRowCount()) grid->SetRowCount(row + 1);
        // A pasted address with a blank name gets the standard one, "007" giving "Group 7". A
        // blank name without an address stays blank, and OkClick refuses it.
        std::string name = paste.Names[i];
        if (!paste.Addresses[i].empty() && Trim(name).empty())
          name = "Group " + std::to_string(std::stoi(paste.Addresses[i]));
        grid->SetCell(AddressCol, row, paste.Addresses[i]);
        grid->SetCell(NameCol, row, name);
      }
      for (size_t i = 0; i < paste.Names.size(); ++i)
        if (paste.Addresses[i].empty())
          grid->SetCell(AddressCol, static_cast<int>(i) + 1, AddressText(FirstFreeAddress()));
      errors->ShowError(PastedCount, {std::to_string(paste.Names.size())});
    } catch (const EGroupAddressInUse& e) {
      DropRowsWithoutAddress();
      errors->ShowError(PastedAddressInUse, {e.Message});
    }
  }
  UpdateState();
}
