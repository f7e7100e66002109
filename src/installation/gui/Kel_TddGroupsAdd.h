// Adds many groups to a bus application at once through a table of addresses and names that
// the user fills or pastes from a spreadsheet. When the dialog closes the director makes one
// group per row into Result; appending and saving them (on OK) or freeing them (on Cancel) is
// the caller's task.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kel_common/Kel_Exception.h"
#include "shell/Kel_TDialogDirector.h"

class TKeshCollectionVariable;
class TZarnApplication;
class TfrmGroupsAdd;

KEL_EXCEPTION(EGroupAddressesNotDistinct, Exception)
KEL_EXCEPTION(ERowCountDoesNotMatch, Exception)
KEL_EXCEPTION(EInvalidColCount, Exception)
KEL_EXCEPTION(EInvalidGroupAddress, Exception)
KEL_EXCEPTION(EGroupAddressInUse, Exception)

// Tab-separated text from a spreadsheet read as group addresses ("%.3d") and names, or the
// number of the message that tells what is wrong with it and that message's parameter. Each
// line is a row of its own: a line without a tab is a name whose row takes a free address,
// and its address is then empty.
struct TGroupPaste {
  std::vector<std::string> Addresses;  // one per name
  std::vector<std::string> Names;
  int Columns = 0;      // of the first line
  int32_t Message = 0;  // 0: read
  std::string Parameter;
};
// inUse tells whether the application already has a group of the number.
TGroupPaste ParseGroupPaste(const std::string& text,
                            const std::function<bool(int32_t number)>& inUse);

class TddGroupsAdd : public TddFoundationObject {
  KEL_CLASS(TddGroupsAdd, TddFoundationObject)
 public:
  TZarnApplication* Application = nullptr;  // not owned
  std::string Noun;
  std::string LongDescription;                // kept, not shown
  TKeshCollectionVariable* Result = nullptr;  // receives the new groups; not owned
  int AddressCol = 0;
  int NameCol = 1;

  void CreateForm() override;
  void BindControls() override;
  // Fills the first row.
  void LoadForm() override;
  void FormActivated() override;
  // Makes the groups of the rows, once.
  void Finished() override;

  // The smallest number no row and no group of the application uses; raises
  // EGroupAddressInUse when there is none.
  int32_t FirstFreeAddress();
  void FillRow(int row);
  bool CanAddRow();
  void AddRow();
  void RemoveRow();
  void UpdateState();
  void OkClick();
  // Asks, then reads the text into the table and tells how it went.
  void Paste(const std::string& text);
  int DataRowCount() const;
  TfrmGroupsAdd* GroupsForm() const;

 private:
  void SelectNameCell(int row);
  void GridKeyDown(int key, bool& handled);
  // After a paste that ran out of free numbers: the rows that got none go.
  void DropRowsWithoutAddress();
  bool GroupsMade = false;
};
