// Tag texts: one text per bus item that carries its address and its name, "38 : Lighting"
// (address, blank, separator, blank, name). A project's address is its index in the
// gateway's project list, every other address the item's number in two upper-case
// hexadecimal digits. The tag-text calls below take such texts in place of the tag API's
// separate names and addresses, and the list fillers give the items of the gateway project
// as sorted tag texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TKelTagDataSource;

using TTagStrings = std::vector<std::string>;

// How a tag data source shows items.
enum TDataDisplay : uint8_t {
  TDDTag = 0,
  TDDHex = 1,
  TDDInt = 2,
  TDDHexAndTag = 3,
  TDDIntAndTag = 4
};
// The order of a list.
enum TSortField : uint8_t { TSFNone = 0, TSFAddress = 1, TSFDescription = 2 };
// The level of the tag database an item or a control stands for.
enum TTagDataType : uint8_t {
  TTDProject = 0,
  TTDNetwork = 1,
  TTDApplication = 2,
  TTDGroupAddress = 3,
  TTDLevel = 4,
  TTDUnitAddress = 5,
  TDDUnDefined = 6
};

// The module-wide separator, a colon at first; a new tag data source sets it back.
const std::string& GetTagSeparator();
void SetTagSeparator(const std::string& separator);

std::string MakeTagText(const std::string& address, const std::string& name);
// The address of an item other than a project: its number in two upper-case hexadecimal digits.
std::string TwoDigits(int32_t number);
inline constexpr auto& MakeTagTextFromBuffers = MakeTagText;
// The trimmed text after the first separator, or the whole trimmed text; at most 32
// characters.
std::string TagTextName(const std::string& text);
// The text before the first bar, and of that the part before the first separator, trimmed.
std::string TagTextAddress(const std::string& text);
void TagTextToNameBuffer(const std::string& text, std::string& buffer);
// A single digit gets a zero in front.
void TagTextToAddressBuffer(const std::string& text, std::string& buffer);
// Hexadecimal, with or without a leading "$"; raises EConvertError.
int32_t ParseTagAddress(const std::string& text);
// The address in decimal with zeros in front up to three digits ("38" gives "056").
std::string DecimalTagAddress(const std::string& address);
// The item as a data source in that mode shows it.
std::string FormatTagText(TDataDisplay mode, const std::string& item);
// The strings become the formatted items of the list.
void FillTagStrings(TKelTagDataSource* dataSource, const TTagStrings& list, TTagStrings& strings);
std::string BoolText(bool value);
std::string TagTypeCaption(int tagType);

// --- The tag API with tag texts. Texts returned are the API's padded results.

bool ProjectExistsByTag(const std::string& project);
int TagTextProjectCount();
bool SelectProjectByTag(const std::string& project);
int NetworkCountByTag(const std::string& project);
bool NetworkNameExistsByTag(const std::string& project, const std::string& network);
bool NetworkAddressExistsByTag(const std::string& project, const std::string& network);
std::string NetworkAddressByTag(const std::string& project, const std::string& network);
// Trimmed.
std::string LocalNetworkNameByTag(const std::string& project);
int ApplicationCountByTag(const std::string& project);
bool ApplicationNameExistsByTag(const std::string& project, const std::string& application);
bool ApplicationAddressExistsByTag(const std::string& project, const std::string& application);
std::string ApplicationAddressByTag(const std::string& project, const std::string& application);
bool GroupNameExistsByTag(const std::string& project, const std::string& network,
                          const std::string& application, const std::string& group);
bool GroupAddressExistsByTag(const std::string& project, const std::string& network,
                             const std::string& application, const std::string& group);
std::string GroupAddressByTag(const std::string& project, const std::string& network,
                              const std::string& application, const std::string& group);
int GroupCountByTag(const std::string& project, const std::string& network,
                    const std::string& application);
std::string FreeGroupAddressByTag(const std::string& project, const std::string& network,
                                  const std::string& application);
bool LevelNameExistsByTag(const std::string& project, const std::string& network,
                          const std::string& application, const std::string& group,
                          const std::string& level);
std::string LevelAddressByTag(const std::string& project, const std::string& network,
                              const std::string& application, const std::string& group,
                              const std::string& level);
int LevelCountByTag(const std::string& project, const std::string& network,
                    const std::string& application, const std::string& group);

// --- Lists: each is cleared, filled with tag texts and sorted.

// Selection sort (the first smallest key moves forward); keys compared without regard to
// case: the decimal address for TSFAddress, the upper-cased name for TSFDescription.
void SortTagList(TTagStrings& list, TSortField field);
void FillProjectList(TTagStrings& list, TSortField field);
// Selecting the project loads its networks (or makes the project).
void FillNetworkList(const std::string& project, TTagStrings& list, TSortField field);
// The project "ALL" gives every application number, unsorted.
void FillApplicationList(const std::string& project, TTagStrings& list, TSortField field);
void FillGroupList(const std::string& project, const std::string& network,
                   const std::string& application, TTagStrings& list, TSortField field);
void FillLevelList(const std::string& project, const std::string& network,
                   const std::string& application, const std::string& group, TTagStrings& list,
                   TSortField field);
