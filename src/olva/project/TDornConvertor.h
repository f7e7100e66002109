// Converters of first-generation project files. Those files were XML documents without the
// studio document type: they kept the bus networks and applications of the unit inside the
// project and let each lighting device point at an application object by OID and at a group
// by number. A converter rewrites such a parsed document in place, so that the normal model
// reader can read it into a unit; it never reads or writes files itself.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "kel_common/Kel_Class.h"

class TKeshXMLProcessor;

class TDornConvertor : public TObject {
  KEL_CLASS(TDornConvertor, TObject)
 public:
  // The whole conversion: the OID index is built, then every indexed element is offered to
  // ConvertElement once per pass, in the order of the index.
  virtual void ConvertDocument(TKeshXMLProcessor* parseResult);

  // Element names are compared without regard to case; only direct children are looked at.
  // The text of the first child element of that name that holds anything; empty when none.
  static std::string GetChildText(pugi::xml_node element, const std::string& name);
  // The first child element of that name takes the text as its one child; without one, a
  // child element of that name is appended. An element that holds nothing stays as it is.
  static void SetChildText(pugi::xml_node element, const std::string& name,
                           const std::string& text);
  static void SetNodeText(pugi::xml_node node, const std::string& text);
  // Takes the first child element of that name out of the document; elements inside it
  // leave the index.
  void RemoveChild(pugi::xml_node element, const std::string& name);
  // The element that carries the OID as its "OID" child; none when there is none left.
  pugi::xml_node FindByOid(const std::string& oid) const;

  pugi::xml_document* GetDocument() const { return Document; }
  int GetCurrentPass() const { return CurrentPass; }

 protected:
  virtual void ConvertElement(pugi::xml_node element) {}

  int PassCount = 1;

 private:
  struct TIndexEntry {
    std::string Oid;
    pugi::xml_node Element;  // empty once the element left the document
  };

  void BuildIndex();

  pugi::xml_document* Document = nullptr;  // the parser's
  int CurrentPass = 0;
  // Sorted by OID without regard to case; elements sharing an OID keep document order.
  std::vector<TIndexEntry> Index;
  // Each indexed element's entry, so that a removal reaches its entries without a search.
  std::unordered_map<pugi::xml_node_struct*, size_t> EntryOfElement;
};

// The converter of the first project format.
class TDorn_V0_Convertor : public TDornConvertor {
  KEL_CLASS(TDorn_V0_Convertor, TDornConvertor)
 public:
  TDorn_V0_Convertor() { PassCount = 2; }

  void ConvertDocument(TKeshXMLProcessor* parseResult) override;

 protected:
  // Devices and modems in the first pass, while the application elements they point to
  // still exist; the unit, which drops its networks and applications, in the second.
  void ConvertElement(pugi::xml_node element) override;

 private:
  void ConvertFirmwareDevice(pugi::xml_node device);
  void ConvertFirmwareModem(pugi::xml_node modem);
  void ConvertFirmwareUnit(pugi::xml_node unit);
  // Phrases of old projects used two word OIDs that the built-in words "off" and "on" took
  // over under new OIDs.
  void ReplaceObsoleteOids();
};
