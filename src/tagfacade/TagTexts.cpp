/*
 * Builds and takes apart texts that join an address and a name around the module-wide Separator,
 * and uses them to query the tag API. The ByTag calls reduce their arguments to the name or the
 * address that the API takes, through NameOf and AddressOf, and pass them on. A list read from the
 * gateway starts with a count, then fetches name and address per index, joins them with
 * MakeTagText and is sorted at the end. Since Separator is shared, a text made under one separator
 * may no longer split once another is set.
 */
#include "tagfacade/TagTexts.h"

#include <fmt/format.h>

#include "tagfacade/TKelTagDataSource.h"
#include "tagfacade/TagApi.h"
#include "kel_common/Kel_Strings.h"

namespace {

std::string Separator = ":";

constexpr int MaxNameLength = 32;

// Position of the first separator in the text, or npos.
size_t FindSeparator(const std::string& text, size_t& length) {
  // Searching for the trimmed separator lets " : " and ":" find the same place. A blank one counts
  // as not found, as an empty search text would match at position 0.
  const std::string separator = Trim(Separator);
  length = separator.size();
  if (separator.empty()) return std::string::npos;
  return text.find(separator);
}

std::string NameOf(const std::string& text) {
  std::string name;
  TagTextToNameBuffer(text, name);
  return name;
}

// Goes through the buffer form and not TagTextAddress alone, so that a single digit reaches the
// API as two: "5 : Hall" gives "05".
std::string AddressOf(const std::string& text) {
  std::string address;
  TagTextToAddressBuffer(text, address);
  return address;
}

// The address key is decimal with at least three digits, so that comparing as text gives the order
// of the numbers: "0A" becomes "010" and comes before "64", which becomes "100".
std::string SortKey(const std::string& item, TSortField field) {
  if (field == TSFDescription) return UpperCase(TagTextName(item));
  const std::string address = TagTextAddress(item);
  int value = 0;
  // A text that is no address (a bare name) sorts by itself.
  if (!TryStrToInt("$" + address, value) || address.empty()) return address;
  return DecimalTagAddress(address);
}

}  // namespace

std::string TwoDigits(int32_t number) { return fmt::format("{:02X}", number); }

const std::string& GetTagSeparator() { return Separator; }

void SetTagSeparator(const std::string& separator) { Separator = separator; }

// Trims all three pieces, so padded names from the API and a separator with or without blanks give
// the same layout.
std::string MakeTagText(const std::string& address, const std::string& name) {
  return Trim(address) + " " + Trim(Separator) + " " + Trim(name);
}

// Splits at the first separator only, so a name may hold further ones: "38 : Hall: east" gives
// "Hall: east". A text with no separator is taken as a bare name, which is why the ByTag calls
// also work with plain names.
std::string TagTextName(const std::string& text) {
  size_t length = 0;
  size_t at = FindSeparator(text, length);
  std::string name = at == std::string::npos ? Trim(text) : Trim(text.substr(at + length));
  return LeftStr(name, MaxNameLength);
}

// Cuts at the bar before looking for the separator, so a separator behind the bar has no effect.
// With no separator the whole remaining text comes back, be it a bare address or a bare name.
std::string TagTextAddress(const std::string& text) {
  std::string address = Trim(text.substr(0, text.find('|')));
  size_t length = 0;
  size_t at = FindSeparator(address, length);
  return at == std::string::npos ? address : Trim(address.substr(0, at));
}

void TagTextToNameBuffer(const std::string& text, std::string& buffer) {
  buffer = TagTextName(text);
}

void TagTextToAddressBuffer(const std::string& text, std::string& buffer) {
  buffer = TagTextAddress(text);
  if (buffer.size() == 1) buffer.insert(buffer.begin(), '0');
}

int32_t ParseTagAddress(const std::string& text) {
  if (!text.empty() && text[0] == '$') return StrToInt(Trim(text));
  return HexArgument(text);
}

std::string DecimalTagAddress(const std::string& address) {
  std::string text = std::to_string(ParseTagAddress(address));
  // Three digits are enough for 255: 5 gives "005", while a longer number is left as it is.
  if (text.size() < 3) text.insert(0, 3 - text.size(), '0');
  return text;
}

// Splits the item at its first separator and joins the pieces the mode asks for. With the
// separator ":" and TDDIntAndTag, "38 : Lighting" splits into "38 " and " Lighting" and comes out
// as "056 : Lighting". An item with no separator is returned whole in every mode; the decimal
// modes raise EConvertError when the part before the separator is no hexadecimal number.
std::string FormatTagText(TDataDisplay mode, const std::string& item) {
  std::string working = item;
  std::string setAside;
  // Only an item holding both " ; " and " | " has its tail set aside: the text from the bar on
  // skips the formatting and is put back unchanged at the end.
  if (item.find(" ; ") != std::string::npos) {
    size_t bar = item.find(" | ");
    if (bar != std::string::npos) {
      setAside = item.substr(bar);
      working = item.substr(0, bar);
    }
  }
  size_t length = 0;
  size_t at = FindSeparator(working, length);
  if (at == std::string::npos) return item;
  // Neither part is trimmed here: the name and address modes show the item's own blanks.
  const std::string address = working.substr(0, at);
  const std::string name = working.substr(at + length);
  std::string result;
  switch (mode) {
    case TDDTag: result = name; break;
    case TDDHex: result = address; break;
    case TDDInt: result = DecimalTagAddress(address); break;
    case TDDHexAndTag: result = MakeTagText(address, name); break;
    case TDDIntAndTag: result = MakeTagText(DecimalTagAddress(address), name); break;
  }
  return result + setAside;
}

void FillTagStrings(TKelTagDataSource* dataSource, const TTagStrings& list, TTagStrings& strings) {
  // Cleared before the list is read, so strings and list must be two different vectors. An item's
  // string stands at the item's own index, which lets TKelTagComboBox find the raw text behind a
  // shown one.
  strings.clear();
  for (const std::string& item : list)
    strings.push_back(FormatTagText(dataSource->GetDataDisplay(), item));
}

std::string BoolText(bool value) { return value ? "TRUE" : "FALSE"; }

std::string TagTypeCaption(int tagType) {
  // The captions stand in the order of TTagDataType, so a new type needs its caption at the
  // matching index and a wider range below. TDDUnDefined, 6, falls outside and gives "Undefined".
  static const char* const captions[] = {"Project",       "Network", "Application",
                                         "Group Address", "Level",   "Unit Address"};
  return tagType >= 0 && tagType <= 5 ? captions[tagType] : "Undefined";
}

// --- The tag API with tag texts

bool ProjectExistsByTag(const std::string& project) { return TagProjectExists(NameOf(project)); }

int TagTextProjectCount() { return TagProjectCount(); }

bool SelectProjectByTag(const std::string& project) { return TagSelectProject(NameOf(project)); }

int NetworkCountByTag(const std::string& project) { return TagNetworkCount(NameOf(project)); }

bool NetworkNameExistsByTag(const std::string& project, const std::string& network) {
  return TagNetworkNameExists(NameOf(project), NameOf(network));
}

// Uses the address part of the network text where NetworkNameExistsByTag uses the name part, so
// one tag text can pass one test and fail the other.
bool NetworkAddressExistsByTag(const std::string& project, const std::string& network) {
  return TagNetworkAddressExists(NameOf(project), AddressOf(network));
}

std::string NetworkAddressByTag(const std::string& project, const std::string& network) {
  std::string buffer;
  TagNetworkAddress(NameOf(project), NameOf(network), buffer);
  return buffer;
}

std::string LocalNetworkNameByTag(const std::string& project) {
  std::string buffer;
  TagLocalNetworkName(NameOf(project), buffer);
  return Trim(buffer);
}

int ApplicationCountByTag(const std::string& project) {
  return TagApplicationCount(NameOf(project));
}

bool ApplicationNameExistsByTag(const std::string& project, const std::string& application) {
  return TagApplicationNameExists(NameOf(project), NameOf(application));
}

bool ApplicationAddressExistsByTag(const std::string& project, const std::string& application) {
  return TagApplicationAddressExists(NameOf(project), AddressOf(application));
}

std::string ApplicationAddressByTag(const std::string& project, const std::string& application) {
  std::string buffer;
  TagApplicationAddress(NameOf(project), NameOf(application), buffer);
  return buffer;
}

// In the group and level calls project and network go by name but the application by address: "38
// : Lighting" is sent as "38", and its name part plays no role.
bool GroupNameExistsByTag(const std::string& project, const std::string& network,
                          const std::string& application, const std::string& group) {
  return TagGroupNameExists(NameOf(project), NameOf(network), AddressOf(application),
                            NameOf(group));
}

bool GroupAddressExistsByTag(const std::string& project, const std::string& network,
                             const std::string& application, const std::string& group) {
  return TagGroupAddressExists(NameOf(project), NameOf(network), AddressOf(application),
                               AddressOf(group));
}

std::string GroupAddressByTag(const std::string& project, const std::string& network,
                              const std::string& application, const std::string& group) {
  std::string buffer;
  TagGroupAddress(NameOf(project), NameOf(network), AddressOf(application), NameOf(group), buffer);
  return buffer;
}

int GroupCountByTag(const std::string& project, const std::string& network,
                    const std::string& application) {
  return TagGroupCount(NameOf(project), NameOf(network), AddressOf(application));
}

std::string FreeGroupAddressByTag(const std::string& project, const std::string& network,
                                  const std::string& application) {
  std::string buffer;
  TagFreeGroupAddress(NameOf(project), NameOf(network), AddressOf(application), buffer);
  return buffer;
}

// As the parent of a level the group goes by address, unlike in GroupNameExistsByTag and
// GroupAddressByTag, where its name is looked up.
bool LevelNameExistsByTag(const std::string& project, const std::string& network,
                          const std::string& application, const std::string& group,
                          const std::string& level) {
  return TagLevelNameExists(NameOf(project), NameOf(network), AddressOf(application),
                            AddressOf(group), NameOf(level));
}

std::string LevelAddressByTag(const std::string& project, const std::string& network,
                              const std::string& application, const std::string& group,
                              const std::string& level) {
  std::string buffer;
  TagLevelAddress(NameOf(project), NameOf(network), AddressOf(application), AddressOf(group),
                  NameOf(level), buffer);
  return buffer;
}

int LevelCountByTag(const std::string& project, const std::string& network,
                    const std::string& application, const std::string& group) {
  return TagLevelCount(NameOf(project), NameOf(network), AddressOf(application), AddressOf(group));
}

// --- Lists

void SortTagList(TTagStrings& list, TSortField field) {
  if (field == TSFNone || list.size() < 2) return;
  // Computed once, before sorting, and swapped in step with the items below; if the two vectors
  // fell out of step, later comparisons would judge the wrong items.
  std::vector<std::string> keys;
  keys.reserve(list.size());
  for (const std::string& item : list) keys.push_back(SortKey(item, field));
  for (size_t i = 0; i + 1 < list.size(); ++i) {
    // Items with equal keys can change their order: keys B, b, A become A, b, B, as the swap moves
    // the first B to the end.
    size_t smallest = i;
    for (size_t j = i + 1; j < list.size(); ++j)
      if (AnsiCompareText(keys[j], keys[smallest]) < 0) smallest = j;
    if (smallest != i) {
      std::swap(list[i], list[smallest]);
      std::swap(keys[i], keys[smallest]);
    }
  }
}

void FillProjectList(TTagStrings& list, TSortField field) {
  list.clear();
  const int count = TagProjectCount();
  for (int i = 0; i < count; ++i) {
    std::string name;
    TagProjectName(i, name);
    // The index goes into the text before sorting, so it keeps naming the project's place in the
    // gateway's list wherever the item ends up; index 10 is written "0A".
    list.push_back(MakeTagText(TwoDigits(i), name));
  }
  SortTagList(list, field);
}

void FillNetworkList(const std::string& project, TTagStrings& list, TSortField field) {
  list.clear();
  if (project.empty() || !ProjectExistsByTag(project)) return;
  // Must come before the count, which would otherwise be taken before the project's networks are
  // loaded.
  SelectProjectByTag(project);
  const std::string projectName = NameOf(project);
  const int count = TagNetworkCount(projectName);
  for (int i = 0; i < count; ++i) {
    std::string name, address;
    TagNetworkName(projectName, i, name);
    TagNetworkAddress(projectName, name, address);
    list.push_back(MakeTagText(address, name));
  }
  SortTagList(list, field);
}

void FillApplicationList(const std::string& project, TTagStrings& list, TSortField field) {
  list.clear();
  if (UpperCase(project) == "ALL") {
    // Position equals application number, and the return without sorting keeps it so: item 56 is
    // "Lighting" and item 57 is "39". The named entries carry no address in their text.
    for (int32_t number = 0; number <= 255; ++number) {
      switch (number) {
        case 25: list.emplace_back("Temp Broadcast"); break;
        case 38: list.emplace_back("Room Control System"); break;
        case 56: list.emplace_back("Lighting"); break;
        case 136: list.emplace_back("Heating"); break;
        case 202: list.emplace_back("Control"); break;
        case 203: list.emplace_back("Enable"); break;
        case 255: list.emplace_back("Unused"); break;
        default: list.push_back(TwoDigits(number));
      }
    }
    return;
  }
  if (!ProjectExistsByTag(project)) return;
  const std::string projectName = NameOf(project);
  const int count = TagApplicationCount(projectName);
  for (int i = 0; i < count; ++i) {
    std::string name, address;
    TagApplicationName(projectName, i, name);
    name = Trim(name);
    TagApplicationAddress(projectName, name, address);
    list.push_back(MakeTagText(address, name));
  }
  SortTagList(list, field);
}

void FillGroupList(const std::string& project, const std::string& network,
                   const std::string& application, TTagStrings& list, TSortField field) {
  list.clear();
  // Checks the application by its name although the queries below use its address, so the text
  // needs both parts right to give its groups.
  if (!ApplicationNameExistsByTag(project, application) ||
      !NetworkNameExistsByTag(project, network))
    return;
  const std::string projectName = NameOf(project), networkName = NameOf(network);
  const std::string applicationAddress = AddressOf(application);
  const int count = TagGroupCount(projectName, networkName, applicationAddress);
  for (int i = 0; i < count; ++i) {
    std::string name, address;
    TagGroupName(projectName, networkName, applicationAddress, i, name);
    name = Trim(name);
    TagGroupAddress(projectName, networkName, applicationAddress, name, address);
    // A group held without its address stands at no number: no tag text can name it.
    if (Trim(address).empty()) continue;
    list.push_back(MakeTagText(address, name));
  }
  SortTagList(list, field);
}

void FillLevelList(const std::string& project, const std::string& network,
                   const std::string& application, const std::string& group, TTagStrings& list,
                   TSortField field) {
  list.clear();
  // The application is checked by address here, not by name as in FillGroupList, and the group is
  // not checked before its address is passed on.
  if (project.empty() || !ProjectExistsByTag(project) ||
      !NetworkNameExistsByTag(project, network) ||
      !ApplicationAddressExistsByTag(project, application))
    return;
  const std::string projectName = NameOf(project), networkName = NameOf(network);
  const std::string applicationAddress = AddressOf(application), groupAddress = AddressOf(group);
  const int count = TagLevelCount(projectName, networkName, applicationAddress, groupAddress);
  for (int i = 0; i < count; ++i) {
    std::string name, address;
    TagLevelName(projectName, networkName, applicationAddress, groupAddress, i, name);
    name = Trim(name);
    TagLevelAddress(projectName, networkName, applicationAddress, groupAddress, name, address);
    list.push_back(MakeTagText(address, name));
  }
  SortTagList(list, field);
}
