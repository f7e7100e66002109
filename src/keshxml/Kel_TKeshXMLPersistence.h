// The studio file: several workspaces in one XML document, the form of the application's
// project file. Saving writes every workspace marked SaveInStudio, in the order in which the
// workspaces registered with the studio; loading hands each workspace element to the
// workspace its owner picks, the "TAGDB" ones first so that references into the tag
// database find their targets.
//
// The file is ISO-8859-1: characters beyond Latin-1 are written as character references,
// and bytes 0x80 to 0x9F are read as Windows-1252. It is replaced as a whole: a save that
// fails leaves the previous file as it was.
#pragma once

#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "kel_common/Kel_Class.h"

class TKeshWorkSpace;
class TKeshXMLProcessor;

// One workspace element of a parsed studio file.
class TKeshWorkSpaceXMLRepresentation : public TObject {
  KEL_CLASS(TKeshWorkSpaceXMLRepresentation, TObject)
 public:
  // The node belongs to the processor's document.
  explicit TKeshWorkSpaceXMLRepresentation(pugi::xml_node workSpaceNode);

  std::string WorkSpaceID;
  std::string WorkSpaceVersion;
  std::string WorkSpaceType;
  pugi::xml_node WorkSpaceNode;
};

// Owns its representations, in document order.
using TKeshWorkSpaceXMLRepList = std::vector<TOwned<TKeshWorkSpaceXMLRepresentation>>;

enum TKeshXMLProcessorStatus : int {
  xpsStudioDocument = 0,  // the file is a studio document
  xpsNotKeshFile = 1,     // well-formed, without the framework's document type
  xpsInvalidXML = 2,      // the parser refused it
};

// Parses a file into a DOM and finds its workspace elements. Handlers of a file that is not
// a studio document inspect (and may convert) the document.
class TKeshXMLProcessor : public TObject {
  KEL_CLASS(TKeshXMLProcessor, TObject)
 public:
  // A file that cannot be read raises EInOutError; a file that is not XML sets Status 2.
  void Parse(const std::string& fileName);

  int Status = xpsNotKeshFile;
  // The parser's complaint when Status is 2.
  std::string ErrorText;
  pugi::xml_document Document;
  TKeshWorkSpaceXMLRepList Representations;
  // The text the document was parsed from, in place.
  std::string_view ParsedText() const { return Text; }

 private:
  // The file's text, parsed in place: the document's names and values point into it.
  std::string Text;
};

using TLocateWorkSpaceEvent = std::function<void(
    TObject* Sender, TKeshWorkSpace*& aWorkSpace, const std::string& WorkSpaceType,
    const std::string& WorkSpaceVersion, const std::string& WorkSpaceID)>;
using TInvalidXMLFile =
    std::function<void(TObject* Sender, TKeshXMLProcessor* XMLProcessor, bool& Abort)>;
using TAbortableEvent = std::function<void(TObject* Sender, bool& Abort)>;

class TKeshPersistence : public TObject {
  KEL_CLASS(TKeshPersistence, TObject)
 public:
  TLocateWorkSpaceEvent OnLocateWorkSpace;
  TInvalidXMLFile OnInvalidXMLFile;
  TInvalidXMLFile OnNonKeshXMLFile;

  virtual void SaveWorkSpaces() = 0;
  // True unless a handler set Abort.
  virtual bool LoadWorkSpaces() = 0;
};

class TKeshXMLPersistence : public TKeshPersistence {
  KEL_CLASS(TKeshXMLPersistence, TKeshPersistence)
 public:
  std::string FileName;
  TAbortableEvent OnAfterLoad;

  // Writes every marked workspace to FileName, then clears their Modified flags. A failure
  // raises EInOutError, leaves the previous file and clears no flag.
  void SaveWorkSpaces() override;
  bool LoadWorkSpaces() override;
  // The workspace's XML with CR LF after every line.
  std::string GetWorkSpaceText(TKeshWorkSpace* workSpace);
  // The same at the end of text: the file's text is made in one string, not copied together.
  void AppendWorkSpaceText(TKeshWorkSpace* workSpace, std::string& text);

 protected:
  // Asks OnLocateWorkSpace for the target; an XML-file workspace reads the entry's one
  // element into its root object, giving back the parsed text it has read (see LoadXMLNode).
  void LoadWorkSpace(TKeshWorkSpaceXMLRepresentation* representation,
                     std::string_view parsedText = {});
};
