/*
 * Rewrites a first-format project document in place so that the ordinary model reader can take it.
 * ConvertDocument indexes the elements by the text of their OID child and then runs its passes
 * over that index, not over the tree. RemoveChild blanks the index entries of what it deletes, so
 * later steps skip them. References to applications must be resolved in the first pass, because
 * the second removes the applications from the unit. The retired word OIDs are replaced last, in a
 * separate walk over the whole tree.
 */
#include "olva/project/TDornConvertor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_LenientNumbers.h"
#include "kel_common/Kel_Strings.h"
#include "keshxml/Kel_TKeshXMLPersistence.h"

namespace {

// Every node under root (root itself excluded) in document order, without recursion, so
// that deep documents cannot exhaust the stack. visit answers whether to walk into the node.
template <class TVisit>
void WalkNodes(pugi::xml_node root, TVisit visit) {
  // The visitor may change what is below the node it is given, since the children are read after
  // the visit. It must not remove the node itself, because the walk goes on from it.
  pugi::xml_node node = root.first_child();
  while (node) {
    if (visit(node) && node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != root && !node.next_sibling()) node = node.parent();
    // When root is an inner element, as in RemoveChild, climbing back to it ends the walk, so its
    // own siblings are not visited.
    if (!node || node == root) return;
    node = node.next_sibling();
  }
}

pugi::xml_node FirstChildNamed(pugi::xml_node element, const std::string& name) {
  for (pugi::xml_node child : element.children())
    if (child.type() == pugi::node_element && SameText(child.name(), name)) return child;
  return {};
}

// The text and CDATA children's values, joined.
std::string NodeText(pugi::xml_node node) {
  std::string text;
  // A CDATA section splits the text into sibling nodes: the text "ab" followed by a CDATA section
  // "c" gives "abc". Text inside nested elements is left out.
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      text += child.value();
  return text;
}

// The sort in BuildIndex and the search in FindByOid must share this order, or the binary search
// would miss entries.
bool OidLess(const std::string& a, const std::string& b) { return CompareText(a, b) < 0; }

const char* const RetiredOffOid = "{009848F6-2675-495F-B2BF-1587EC0049B5}";
const char* const StatusOffOid = "{EF380E87-6B1E-48B1-9638-EAB4772F0217}";
const char* const RetiredOnOid = "{792A32C8-24E0-471D-930B-54789A3AD5F5}";
const char* const StatusOnOid = "{069C8AB1-8B17-44D2-AD44-4E44D9024DF8}";

}  // namespace

// --- TDornConvertor

std::string TDornConvertor::GetChildText(pugi::xml_node element, const std::string& name) {
  // An empty element of the name is passed over, so a later one that holds something can still
  // answer.
  for (pugi::xml_node child : element.children())
    if (child.type() == pugi::node_element && child.first_child() && SameText(child.name(), name))
      return NodeText(child);
  return {};
}

void TDornConvertor::SetChildText(pugi::xml_node element, const std::string& name,
                                  const std::string& text) {
  if (!element.first_child()) return;
  pugi::xml_node child = FirstChildNamed(element, name);
  if (!child) child = element.append_child(name.c_str());
  SetNodeText(child, text);
}

// Removes child elements as well as text and does not touch the index, so the node must not
// contain indexed elements.
void TDornConvertor::SetNodeText(pugi::xml_node node, const std::string& text) {
  while (pugi::xml_node child = node.first_child()) node.remove_child(child);
  node.append_child(pugi::node_pcdata).set_value(text.c_str());
}

void TDornConvertor::RemoveChild(pugi::xml_node element, const std::string& name) {
  pugi::xml_node child = FirstChildNamed(element, name);
  if (!child) return;
  KEL_ASSERT(Document, "XML Document not assigned");
  // An entry is blanked, not erased, so that the positions in EntryOfElement and in the running
  // loop of ConvertDocument stay valid.
  auto forget = [this](pugi::xml_node node) {
    auto found = EntryOfElement.find(node.internal_object());
    if (found != EntryOfElement.end()) {
      Index[found->second].Element = pugi::xml_node();
      EntryOfElement.erase(found);
    }
  };
  // The entries must be cleared before the removal, because the handles point into memory that
  // remove_child gives up.
  forget(child);
  WalkNodes(child, [&](pugi::xml_node node) {
    forget(node);
    return true;
  });
  element.remove_child(child);
}

pugi::xml_node TDornConvertor::FindByOid(const std::string& oid) const {
  if (oid.empty()) return {};
  auto first = std::lower_bound(
      Index.begin(), Index.end(), oid,
      [](const TIndexEntry& e, const std::string& o) { return OidLess(e.Oid, o); });
  // Equal OIDs lie side by side. If the first of them has been removed, the next one in document
  // order answers.
  for (auto it = first; it != Index.end() && SameText(it->Oid, oid); ++it)
    if (it->Element) return it->Element;
  return {};
}

void TDornConvertor::BuildIndex() {
  KEL_ASSERT(Document, "XML Document not assigned");
  Index.clear();
  EntryOfElement.clear();
  WalkNodes(*Document, [this](pugi::xml_node node) {
    if (node.first_child()) {
      // An element with several OID children is indexed once, under the first that holds anything.
      std::string oid = GetChildText(node, "OID");
      if (!oid.empty()) Index.push_back({std::move(oid), node});
    }
    return true;
  });
  std::stable_sort(Index.begin(), Index.end(), [](const TIndexEntry& a, const TIndexEntry& b) {
    return OidLess(a.Oid, b.Oid);
  });
  // Positions are recorded after the sort, which would otherwise make them wrong.
  for (size_t i = 0; i < Index.size(); ++i)
    EntryOfElement.emplace(Index[i].Element.internal_object(), i);
}

void TDornConvertor::ConvertDocument(TKeshXMLProcessor* parseResult) {
  Index.clear();
  EntryOfElement.clear();
  // The document stays the parser's, so GetDocument is usable only while parseResult lives.
  Document = &parseResult->Document;
  BuildIndex();
  // The whole index finishes one pass before the next begins, whatever order the OIDs give.
  // Elements without an OID are not offered.
  for (CurrentPass = 1; CurrentPass <= PassCount; ++CurrentPass)
    for (size_t i = 0; i < Index.size(); ++i)
      if (Index[i].Element) ConvertElement(Index[i].Element);
}

// --- TDorn_V0_Convertor

void TDorn_V0_Convertor::ConvertDocument(TKeshXMLProcessor* parseResult) {
  inherited::ConvertDocument(parseResult);
  ReplaceObsoleteOids();
}

void TDorn_V0_Convertor::ConvertElement(pugi::xml_node element) {
  const std::string name = UpperCase(element.name());
  if (GetCurrentPass() == 1) {
    if (name == "FIRMWAREDEVICE")
      ConvertFirmwareDevice(element);
    else if (name == "FIRMWAREMODEM")
      ConvertFirmwareModem(element);
  } else if (GetCurrentPass() == 2) {
    if (name == "FIRMWAREUNIT") ConvertFirmwareUnit(element);
  }
}

// Application number 56 and group 3 give "TAGDB|N254,A56,G3". If the application, its number or
// the group is missing, no path is written, but the old children are removed all the same.
void TDorn_V0_Convertor::ConvertFirmwareDevice(pugi::xml_node device) {
  pugi::xml_node application = FindByOid(GetChildText(device, "ZarnApplication"));
  if (application) {
    std::string number = GetChildText(application, "Number");
    std::string group = GetChildText(device, "GroupAddress");
    // The group reference path: the local network, the application and the group.
    if (!number.empty() && !group.empty())
      SetChildText(device, "GROUP", "TAGDB|N254,A" + number + ",G" + group);
  }
  RemoveChild(device, "Network");
  RemoveChild(device, "GroupAddress");
  RemoveChild(device, "ZarnApplication");
}

// The threshold is kept in a unit ten times finer now.
void TDorn_V0_Convertor::ConvertFirmwareModem(pugi::xml_node modem) {
  std::string text = GetChildText(modem, "Threshold");
  if (text.empty()) return;
  // Only the full stop separates decimals here: "1,000" is a thousand, not one.
  double value = std::nearbyint(LenientTextToNumber(text, false));
  // Rounding comes before scaling, so "12.6" becomes 13 and then 130. The limit keeps the cast
  // defined, and the product is formed in 64 bits, where ten times the limit still fits.
  constexpr double limit = std::numeric_limits<int32_t>::max();
  value = std::clamp(value, -limit, limit);
  SetChildText(modem, "Threshold", std::to_string(static_cast<int64_t>(value) * 10));
}

// RemoveChild also blanks the entries of everything nested in these lists, so the rest of the
// second pass does not touch deleted applications.
void TDorn_V0_Convertor::ConvertFirmwareUnit(pugi::xml_node unit) {
  RemoveChild(unit, "SecurityZoneNetwork");
  RemoveChild(unit, "Networks");
  RemoveChild(unit, "ZarnApplications");
}

void TDorn_V0_Convertor::ReplaceObsoleteOids() {
  // The index knows an element by one OID child, while a phrase can hold many, so the tree itself
  // is walked here.
  WalkNodes(*GetDocument(), [](pugi::xml_node node) {
    if (node.type() != pugi::node_element || !SameText(node.name(), "OID")) return true;
    std::string text = NodeText(node);
    if (SameText(text, RetiredOffOid))
      SetNodeText(node, StatusOffOid);
    else if (SameText(text, RetiredOnOid))
      SetNodeText(node, StatusOnOid);
    return false;
  });
}
