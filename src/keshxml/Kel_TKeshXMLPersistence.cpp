/*
 * Saves the marked workspaces as one studio document and loads such a document back. Saving builds
 * the whole text in memory, writes it in one go and only then clears the modified flags. Loading
 * parses the file into one representation per workspace element, asks a handler for the workspace
 * that belongs to each, and reads the element's single child into that workspace's root object.
 * The representations refer to nodes of the processor's document, so the processor must live until
 * the last workspace is loaded.
 */
#include "keshxml/Kel_TKeshXMLPersistence.h"

#include <filesystem>
#include <system_error>

#include "keshxml/Kel_ObjectXML.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "keshxml/Kel_XMLText.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Strings.h"
#include "platform/AtomicFile.h"

namespace {

const char* const FileNameBlank = "TKeshXMLPersistence.SaveWorkSpace, FileName Cannot be blank";

// The name a document type declaration declares: its first word.
std::string DoctypeName(const char* value) {
  std::string text(value);
  size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return {};
  // An opening bracket ends the name too: "KeshDocument[...]" and "KeshDocument [...]" both give
  // "KeshDocument".
  size_t end = text.find_first_of(" \t\r\n[", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

// --- processor

TKeshWorkSpaceXMLRepresentation::TKeshWorkSpaceXMLRepresentation(pugi::xml_node workSpaceNode)
    : WorkSpaceNode(workSpaceNode) {
  KEL_ASSERT(workSpaceNode, "TKeshWorkSpaceXMLProcessor must have a valid WorkSpaceNode");
  // An absent attribute reads as an empty string, so a workspace without an ID gets an empty one
  // here.
  WorkSpaceID = workSpaceNode.attribute("id").value();
  WorkSpaceVersion = workSpaceNode.attribute("version").value();
  WorkSpaceType = workSpaceNode.attribute("type").value();
}

void TKeshXMLProcessor::Parse(const std::string& fileName) {
  // The order matters: the representations refer to the document's nodes and the document points
  // into the text, so each goes before what it depends on.
  Representations.clear();
  Document.reset();
  Text = ReadXMLFileText(fileName);
  // Parsing in place writes into Text and leaves names and values pointing into it, so Text must
  // stay unchanged while Document is in use.
  pugi::xml_parse_result result = Document.load_buffer_inplace(
      Text.data(), Text.size(), ObjectDocumentParseOptions, pugi::encoding_utf8);
  if (!result) {
    Status = xpsInvalidXML;
    ErrorText = std::string(result.description()) + " at offset " + std::to_string(result.offset);
    return;
  }
  // Well-formed XML keeps this status unless a matching document type declaration is found below.
  Status = xpsNotKeshFile;
  for (pugi::xml_node node : Document.children())
    if (node.type() == pugi::node_doctype && SameText(DoctypeName(node.value()), "KeshDocument"))
      Status = xpsStudioDocument;
  if (Status != xpsStudioDocument) return;
  for (pugi::xml_node studio : Document.children()) {
    if (studio.type() != pugi::node_element || !SameText(studio.name(), "Studio")) continue;
    for (pugi::xml_node child : studio.children())
      if (child.type() == pugi::node_element && SameText(child.name(), "workspace"))
        Representations.push_back(MakeOwned<TKeshWorkSpaceXMLRepresentation>(child));
    // Only the first Studio element is read. A document without one keeps its studio status and
    // simply has no representations.
    break;
  }
}

// --- persistence

std::string TKeshXMLPersistence::GetWorkSpaceText(TKeshWorkSpace* workSpace) {
  std::string text;
  AppendWorkSpaceText(workSpace, text);
  return text;
}

void TKeshXMLPersistence::AppendWorkSpaceText(TKeshWorkSpace* workSpace, std::string& text) {
  KEL_ASSERT(workSpace, "TKeshXMLPersistence.SaveWorkSpace, Workspace cannot be nil");
  KEL_ASSERT(!FileName.empty(), FileNameBlank);
  // Line ends are converted from here on only, so the workspaces appended earlier are not gone
  // through again.
  const size_t start = text.size();
  workSpace->AppendXML(text);
  EndLinesWithCRLF(text, start);
}

void TKeshXMLPersistence::SaveWorkSpaces() {
  KEL_ASSERT(!FileName.empty(), FileNameBlank);
  TKeshStudioRef studio;
  std::string text;
  // Saved again, a project is about as large as its file: the text gets that room at once
  // rather than growing into it, each step a copy of all made so far. A file of a gigabyte
  // is no project and gives no hint.
  std::error_code noSize;
  uintmax_t previousSize = std::filesystem::file_size(FileName, noSize);
  // An eighth is added for growth: a file of 800,000 bytes reserves 900,000. When the size cannot
  // be read, as on a first save, nothing is reserved.
  if (!noSize && previousSize < (uintmax_t(1) << 30)) text.reserve(previousSize + previousSize / 8);
  text +=
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\r\n"
      "<!DOCTYPE KeshDocument>\r\n"
      "<Studio>\r\n";
  std::vector<TKeshWorkSpace*> marked;
  for (TKeshWorkSpace* workSpace : studio->WorkSpaces()) {
    if (!workSpace->SaveInStudio) continue;
    AppendWorkSpaceText(workSpace, text);
    text += "\r\n";
    marked.push_back(workSpace);
  }
  text += "</Studio>\r\n";
  try {
    // The bytes must match the ISO-8859-1 encoding declared in the first line of the text.
    plat::WriteFileAtomic(FileName, XMLTextToLatin1(std::move(text)));
  } catch (const std::system_error& e) {
    throw EInOutError(std::string(e.what()));
  }
  // Reached only after a successful write; when it throws, the workspaces still count as modified.
  for (TKeshWorkSpace* workSpace : marked) workSpace->SetModified(false);
}

bool TKeshXMLPersistence::LoadWorkSpaces() {
  KEL_ASSERT(!FileName.empty(), FileNameBlank);
  bool abort = false;
  {
    auto processor = MakeOwned<TKeshXMLProcessor>();
    processor->Parse(FileName);
    if (processor->Status == xpsStudioDocument) {
      std::vector<TKeshWorkSpaceXMLRepresentation*> working;
      for (const auto& representation : processor->Representations)
        working.push_back(representation.get());
      // The tag database first, then the rest; each pass from the end of the file back.
      // Workspace types are compared without regard to case everywhere else too.
      for (size_t i = working.size(); i-- > 0;) {
        // Going backwards, an erase shifts only entries already visited. The types A, TAGDB, B,
        // TAGDB load as the fourth, the second, then B and A.
        if (!SameText(working[i]->WorkSpaceType, "TAGDB")) continue;
        LoadWorkSpace(working[i], processor->ParsedText());
        working.erase(working.begin() + static_cast<std::ptrdiff_t>(i));
      }
      // An exception from one workspace ends the whole load: those read before it keep their new
      // content, and OnAfterLoad is not run.
      for (size_t i = working.size(); i-- > 0;) LoadWorkSpace(working[i], processor->ParsedText());
    } else if (processor->Status == xpsNotKeshFile) {
      if (OnNonKeshXMLFile) OnNonKeshXMLFile(this, processor.get(), abort);
    } else if (OnInvalidXMLFile) {
      OnInvalidXMLFile(this, processor.get(), abort);
    }
  }
  // The processor, with its text and tree, is gone by now, so this handler must not rely on nodes
  // seen during the load.
  if (!abort && OnAfterLoad) OnAfterLoad(this, abort);
  // True means that no handler asked to abort, not that something was loaded.
  return !abort;
}

void TKeshXMLPersistence::LoadWorkSpace(TKeshWorkSpaceXMLRepresentation* representation,
                                        std::string_view parsedText) {
  if (!OnLocateWorkSpace) return;
  TKeshWorkSpace* workSpace = nullptr;
  OnLocateWorkSpace(this, workSpace, representation->WorkSpaceType,
                    representation->WorkSpaceVersion, representation->WorkSpaceID);
  auto* xmlWorkSpace = dynamic_cast<TKeshXMLFileWorkSpace*>(workSpace);
  // A workspace that was not located, or is of another kind, is skipped without an error, and the
  // rest still load.
  if (!xmlWorkSpace) return;
  int count = 0;
  pugi::xml_node root;
  for (pugi::xml_node child : representation->WorkSpaceNode.children()) {
    // Every child node counts, not just elements: an element beside a text node makes two and is
    // refused.
    ++count;
    if (child.type() == pugi::node_element) root = child;
  }
  // The file's content, not the program, is at fault: a parse error, not an assertion.
  if (count != 1 || !root)
    throw EKeshXMLParseError(
        "Workspace XML must contain exactly one root object this workspace "
        "contains " +
        std::to_string(root ? count : 0) + ".");
  KEL_ASSERT(xmlWorkSpace->RootObject, "The XML-file workspace has no root object to load into");
  LoadXMLNode(xmlWorkSpace->RootObject, root, parsedText);
}
