// Object XML: the element of an object, of its collections and of their items, and the
// reader that maps a document back onto an object.
//
// The reader keeps one frame per open element, so that each end tag closes exactly what
// its start tag opened: an element that names nothing of its target is skipped with all it
// holds, and an object made for an element gets AfterLoad once, at that element's end. Text
// is gathered over the whole element and applied once at its end tag, so that a value the
// parser hands over in several pieces reads as one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "keshxml/Kel_TKeshElement.h"

namespace pugi {
class xml_node;
}

class TFoundationObject;
class TKeshObjectReference;
class TKelAttribute;

KEL_EXCEPTION(EKeshObjectToXMLError, EKeshError)
// The parser refused the document; the message names the place.
KEL_EXCEPTION(EKeshXMLParseError, EKeshError)

// The two ways LoadXML takes its text.
enum TKeshXMLStreamingMethod : int { xsmFileName = 0, xsmXMLText = 1 };

// One start tag's XML attributes, as (local name, value) pairs.
using TXMLAttributeList = std::vector<std::pair<std::string_view, std::string_view>>;

// The event side of a load: start tags, end tags and text, from any parser.
class TKeshXMLReader {
 public:
  // The deepest element a document may nest. The objects of the program's own files lie a
  // dozen deep; a tree of objects nested thousands deep is freed and written by recursion
  // and would exhaust the stack, so a document that goes deeper is refused before its
  // objects are made.
  static constexpr size_t MaxDepth = 256;

  explicit TKeshXMLReader(TFoundationObject* object) : Object(object) {}

  // Raises EKeshXMLParseError for an element deeper than MaxDepth.
  void StartElement(std::string_view name, const TXMLAttributeList& attributes);
  void EndElement();
  void Characters(std::string_view text);

 private:
  enum TFrameKind : uint8_t {
    rfSkip,              // an element that names nothing, or anything inside one
    rfObject,            // an object element; AfterLoad at its end
    rfCollection,        // a streamed reference collection; each child is a reference
    rfOwningCollection,  // a streamed owning collection; each child is an object it makes
    rfAttribute,         // a value attribute; its text is the value
    rfReference,         // a reference; its text is the OID
    rfObjectAttribute,   // an attribute that holds an object; its child is that object's element
  };
  struct TFrame {
    TFrame(TFrameKind kind, TKeshElement* target = nullptr,
           TKeshObjectReference* reference = nullptr)
        : Kind(kind), Target(target), Reference(reference) {}
    TFrameKind Kind;
    TKeshElement* Target;
    TKeshObjectReference* Reference;
    bool HadChild = false;
    std::string Text;
  };

  // The frame for element name inside the top frame.
  TFrame Resolve(TFrame& top, std::string_view name);
  // The frame for a child named name of an object.
  TFrame ResolveInObject(TFoundationObject* object, std::string_view name);
  void ApplyText(TFrame& frame);

  TFoundationObject* Object;
  std::vector<TFrame> Stack;
};

// The other name under which the object's XML text (GetXMLText) is known.
std::string GetObjectXMLText(TFoundationObject* object);

// The file's bytes as UTF-8 text, read by its encoding declaration (XMLFileBytesToText); a
// file that cannot be read raises EInOutError.
std::string ReadXMLFileText(const std::string& fileName);

// How object documents are parsed: a value made only of blanks (a memo) is the one child of
// its element and is kept.
extern const unsigned ObjectDocumentParseOptions;

// Loads an element of a parsed document into the object, as LoadXML would load the element's
// text: under the GUI refresh lock, after ClearContent. The element's descendants are taken
// out of the document as they are read.
//
// A document parsed in place may name its text: the pages of it that the reading has passed
// (the elements it has taken out) are then given back to the system as it goes, so that the
// text shrinks while the objects made from it grow. They read as zeros afterwards.
void LoadXMLNode(TFoundationObject* object, const pugi::xml_node& element,
                 std::string_view parsedText = {});

// Loads the text's root element into the object through LoadXMLNode, parsing the text in
// place: the text is used up. Text that is not a document raises EKeshXMLParseError.
void LoadXMLTextInPlace(TFoundationObject* object, std::string& text);

// Objects are being read into on this thread, from XML text or from load placeholders. Change
// hooks that would make or re-bind other objects hold back meanwhile: the reading sets every
// value itself, and an object it fills is not yet in its place.
bool IsReadingObjectXML();

// Marks the reading for its own lifetime; readings nest.
class TObjectXMLReading {
 public:
  TObjectXMLReading();
  ~TObjectXMLReading();
  TObjectXMLReading(const TObjectXMLReading&) = delete;
  TObjectXMLReading& operator=(const TObjectXMLReading&) = delete;
};
