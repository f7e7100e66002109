#include "keshxml/Kel_ObjectXML.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <exception>
#include <pugixml.hpp>
#include <random>

#include "keshxml/Kel_TKeshAttribute.h"
#include "keshxml/Kel_TKeshEntityManager.h"
#include "keshxml/Kel_TKeshObject.h"
#include "keshxml/Kel_TKeshObjectCollection.h"
#include "keshxml/Kel_TKeshStudio.h"
#include "keshxml/Kel_TKeshWorkSpace.h"
#include "keshxml/Kel_TOIDAttribute.h"
#include "keshxml/Kel_XMLText.h"
#include "kel_common/Kel_Files.h"
#include "kel_common/Kel_Strings.h"
#include "platform/Memory.h"
#include "vantex/Kel_TGuiController.h"

namespace {

// The text after a namespace prefix.
std::string_view LocalName(std::string_view name) {
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// A display text inside a comment, at the end of out: "--" would end the comment and controls
// cannot stand in XML at all.
void AppendCommentText(std::string& out, std::string_view text) {
  const size_t start = out.size();
  for (char ch : text) {
    if (static_cast<unsigned char>(ch) < 0x20 && ch >= 0) continue;
    if (ch == '-' && out.size() > start && out.back() == '-') out += ' ';
    out += ch;
  }
}

// The element of an owned item at the end of out; a deferred one is written from its
// placeholder, so that writing makes nothing.
void AppendOwnedItemXML(TKeshObjectReference* reference, std::string& out) {
  if (reference->GetRefState() == rsDeferred) {
    if (IKeshObject* placeholder =
            reference->GetTargetWorkSpace()->FindBySessionID(reference->GetTargetSessionID()))
      out.append(placeholder->GetXML()).append(CRLF);
    return;
  }
  TKeshObject* object = reference->GetRefState() == rsBound ? reference->GetTarget()
                        : reference->GetRefState() == rsByOID
                            ? FindObjectByPath(reference->GetOID())
                            : nullptr;
  if (!object) return;
  object->AppendXML(out);
  out += CRLF;
}

// One "<OID>" line of a reference collection. The reference is only looked at: one whose
// OID names no object keeps its stored text and stays in its collection.
void AppendReferenceItemXML(TKeshObjectReference* reference, std::string& out) {
  TKeshObject* target = reference->GetRefState() == rsBound ? reference->GetTarget() : nullptr;
  std::string oid = target ? ObjectPathOf(target) : reference->GetOID();
  out.append("<OID>");
  AppendEscapedXMLText(out, oid);
  out.append("</OID>");
  if (!target && !oid.empty()) target = FindObjectByPath(oid);
  if (target) {
    auto* workSpace = dynamic_cast<TKeshXMLFileWorkSpace*>(target->GetWorkSpace());
    if (workSpace && workSpace->AnnotateReferences) {
      out.append(" <!-- ");
      AppendCommentText(out, target->GetName() + ": " + target->GetDisplayText());
      out.append(" -->");
    }
  }
  out += CRLF;
}

}  // namespace

// --- writing

std::string TFoundationObject::GetXML() {
  std::string out;
  AppendXML(out);
  return out;
}

void TFoundationObject::AppendXML(std::string& out) {
  const std::string& name = GetName();
  if (name.empty())
    throw EKeshObjectToXMLError("Foundation Object has no name, unable to stream to XML");
  const size_t start = out.size();
  out.append("<").append(name).append(">").append(CRLF);
  const size_t contentStart = out.size();
  TAttributeManager* attributeManager = Attributes();
  for (int i = 0; i < attributeManager->GetCount(); ++i) {
    TKelAttribute* attribute = attributeManager->GetAttribute(i);
    if (!attribute->IsStreamed()) continue;
    const size_t before = out.size();
    if (out.size() > contentStart) out += CRLF;
    const size_t at = out.size();
    attribute->AppendXML(out);
    // An attribute that writes nothing leaves no line.
    if (out.size() == at) out.resize(before);
  }
  TCollectionManager* collectionManager = Collections();
  for (int i = 0; i < collectionManager->GetCount(); ++i) {
    TCustomKeshObjectCollection* collection = collectionManager->GetCollection(i);
    if (!collection->IsStreamed()) continue;
    if (out.size() > contentStart) out += CRLF;
    if (auto* references = dynamic_cast<TKeshObjectReferenceCollection*>(collection))
      references->AppendXML(out);
    else
      out += collection->GetXML();
  }
  if (out.size() == contentStart) {
    out.resize(start);
    out.append("<").append(name).append("></").append(name).append(">").append(CRLF);
    return;
  }
  out.append(CRLF).append("</").append(name).append(">").append(CRLF);
}

std::string TKeshObjectReferenceCollection::GetXML() {
  std::string out;
  AppendXML(out);
  return out;
}

void TKeshObjectReferenceCollection::AppendXML(std::string& out) {
  out.append("<").append(GetName()).append(">").append(CRLF);
  // Writing must not change the list it walks.
  std::vector<TKeshObjectReference*> items = Items;
  for (TKeshObjectReference* reference : items)
    if (OwnsObjects)
      AppendOwnedItemXML(reference, out);
    else
      AppendReferenceItemXML(reference, out);
  out.append("</").append(GetName()).append(">");
}

// --- reading

void TKeshXMLReader::StartElement(std::string_view name, const TXMLAttributeList& attributes) {
  name = LocalName(name);
  if (Stack.empty()) {
    // The document's element is the object itself, whatever its name; its XML attributes
    // are not the object's.
    Stack.push_back({rfObject, Object});
    return;
  }
  if (Stack.size() >= MaxDepth)
    throw EKeshXMLParseError("Elements are nested more than " + std::to_string(MaxDepth) + " deep");
  TFrame frame = Resolve(Stack.back(), name);
  Stack.back().HadChild = true;
  Stack.push_back(std::move(frame));
  const TFrame& pushed = Stack.back();
  if (attributes.empty() || (pushed.Kind != rfObject && pushed.Kind != rfObjectAttribute)) return;
  auto* object = static_cast<TFoundationObject*>(pushed.Target);
  for (const auto& [attributeName, value] : attributes)
    if (TKelAttribute* attribute = object->Attributes()->FindAttribute(LocalName(attributeName)))
      attribute->SetXMLValue(std::string(value));
}

TKeshXMLReader::TFrame TKeshXMLReader::Resolve(TFrame& top, std::string_view name) {
  switch (top.Kind) {
    case rfOwningCollection: {
      auto* owning = static_cast<TKeshObjectCollection*>(top.Target);
      TKeshObject* item = owning->AddNewForElement(std::string(name));
      if (!item) item = owning->AddNew();
      if (!item)
        kel::AssertFailed(("The collection \"" + owning->ClassName() +
                           "\" failed to return a valid object when calling GenericAdd")
                              .c_str(),
                          __FILE__, __LINE__);
      return {rfObject, item};
    }
    case rfCollection:
      return {rfReference, nullptr,
              static_cast<TKeshObjectReferenceCollection*>(top.Target)->AddOID({})};
    case rfReference:
      if (SameText(name, "OID")) return {rfReference, nullptr, top.Reference};
      return {rfSkip};
    case rfObjectAttribute: {
      // The held object's own element; an attribute written without it is read in place.
      auto* held = static_cast<TFoundationObject*>(top.Target);
      TFrame frame = ResolveInObject(held, name);
      if (!top.HadChild && (frame.Kind == rfSkip || SameText(name, held->GetName())))
        return {rfObject, held};
      return frame;
    }
    case rfObject: return ResolveInObject(static_cast<TFoundationObject*>(top.Target), name);
    default: return {rfSkip};
  }
}

TKeshXMLReader::TFrame TKeshXMLReader::ResolveInObject(TFoundationObject* object,
                                                       std::string_view name) {
  if (TCustomKeshObjectCollection* collection = object->Collections()->FindCollection(name)) {
    auto* references = ClassCast<TKeshObjectReferenceCollection>(collection);
    if (!references || !collection->IsStreamed()) return {rfSkip};
    // Whether it makes its items is asked once for the collection, not for every item.
    if (auto* owning = ClassCast<TKeshObjectCollection>(references))
      return {rfOwningCollection, owning};
    return {rfCollection, references};
  }
  TKelAttribute* attribute = object->Attributes()->FindAttribute(name);
  if (!attribute) return {rfSkip};
  TKeshElement* target = attribute->GetXMLTarget();
  KEL_ASSERT(target, "An atributtes XML reference must always be valid.");
  if (target == attribute) return {rfAttribute, attribute};
  if (auto* held = ClassCast<TFoundationObject>(target)) return {rfObjectAttribute, held};
  return {rfSkip};
}

void TKeshXMLReader::EndElement() {
  if (Stack.empty()) return;
  TFrame frame = std::move(Stack.back());
  Stack.pop_back();
  if (frame.Kind == rfAttribute || frame.Kind == rfReference)
    ApplyText(frame);
  else if (frame.Kind == rfObject)
    if (auto* object = ClassCast<TKeshObject>(frame.Target)) object->DoAfterLoad();
}

void TKeshXMLReader::Characters(std::string_view text) {
  if (Stack.empty()) return;
  TFrame& top = Stack.back();
  if (top.Kind == rfAttribute || top.Kind == rfReference) top.Text.append(text);
}

void TKeshXMLReader::ApplyText(TFrame& frame) {
  if (frame.Kind == rfReference) {
    TrimInPlace(frame.Text);
    if (!frame.Text.empty()) frame.Reference->SetOID(frame.Text);
    return;
  }
  auto* attribute = static_cast<TKelAttribute*>(frame.Target);
  // A memo keeps its text as it stands, line breaks and blanks included.
  if (attribute->Kind == catMemo) {
    if (!frame.Text.empty()) attribute->SetXMLValue(frame.Text);
    return;
  }
  std::string& value = frame.Text;
  TrimInPlace(value);
  if (attribute->Kind == catString)
    value.erase(std::remove_if(value.begin(), value.end(),
                               [](char ch) { return ch == '\r' || ch == '\n'; }),
                value.end());
  // An identity is reset before it is read; done here, and only when no value follows, the
  // reset does not re-index every object a second time.
  if (!value.empty())
    attribute->SetXMLValue(value);
  else if (ClassCast<TOIDAttribute>(attribute))
    attribute->ResetValue();
}

namespace {

struct TExpatContext {
  TKeshXMLReader* Reader;
  XML_Parser Parser;
  TXMLAttributeList Attributes;
  std::exception_ptr Failure;
  // Where the event that failed starts: once stopped, the parser stands after it.
  XML_Size FailureLine = 0;
  XML_Size FailureColumn = 0;
};

// Exceptions must not cross the parser's C frames: the first one stops the parse and is
// raised again once the parser has returned.
template <class F>
void Guarded(TExpatContext* context, F&& f) {
  if (context->Failure) return;
  try {
    f();
  } catch (...) {
    context->Failure = std::current_exception();
    context->FailureLine = XML_GetCurrentLineNumber(context->Parser);
    context->FailureColumn = XML_GetCurrentColumnNumber(context->Parser);
    XML_StopParser(context->Parser, XML_FALSE);
  }
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* context = static_cast<TExpatContext*>(data);
  Guarded(context, [&] {
    context->Attributes.clear();
    for (int i = 0; attributes[i]; i += 2)
      context->Attributes.emplace_back(attributes[i], attributes[i + 1]);
    context->Reader->StartElement(name, context->Attributes);
  });
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
  auto* context = static_cast<TExpatContext*>(data);
  Guarded(context, [&] { context->Reader->EndElement(); });
}

void XMLCALL OnCharacters(void* data, const XML_Char* text, int length) {
  auto* context = static_cast<TExpatContext*>(data);
  Guarded(context, [&] { context->Reader->Characters(std::string_view(text, length)); });
}

// The parser salts its name hashes so that a crafted file cannot make them collide. Left to
// itself it asks the system for a salt with every parser, and a load makes a parser for each
// unit it rebuilds; one salt drawn once serves the process as well.
unsigned long HashSalt() {
  static const unsigned long salt = [] {
    std::random_device device;
    unsigned long value = (static_cast<unsigned long>(device()) << 32) ^ device();
    return value ? value : 1;  // nought asks the parser to draw a salt of its own
  }();
  return salt;
}

// The text is UTF-8 whatever its declaration says: texts in memory are. A parse error names
// the place, and the file when the text came from one.
void ParseText(TKeshXMLReader& reader, std::string_view text, const std::string& fileName = {}) {
  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (!parser) throw std::bad_alloc();
  XML_SetHashSalt(parser, HashSalt());
  TExpatContext context{&reader, parser, {}, nullptr};
  XML_SetUserData(parser, &context);
  XML_SetElementHandler(parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser, OnCharacters);
  XML_Status status = XML_STATUS_OK;
  const size_t piece = 1u << 30;
  size_t at = 0;
  do {
    size_t n = std::min(piece, text.size() - at);
    bool last = at + n == text.size();
    status = XML_Parse(parser, text.data() + at, static_cast<int>(n), last);
    at += n;
    if (status != XML_STATUS_OK || last) break;
  } while (true);
  std::string message;
  XML_Size line = XML_GetCurrentLineNumber(parser), column = XML_GetCurrentColumnNumber(parser);
  if (context.Failure) {
    // The reader refused what the document holds, at the element it was given.
    try {
      std::rethrow_exception(context.Failure);
    } catch (const EKeshXMLParseError& e) {
      message = e.Message;
      line = context.FailureLine;
      column = context.FailureColumn;
    } catch (...) {}
  } else if (status == XML_STATUS_ERROR) {
    message = XML_ErrorString(XML_GetErrorCode(parser));
  }
  if (!message.empty()) {
    message += " at line " + std::to_string(line) + ", column " + std::to_string(column + 1);
    if (!fileName.empty()) message = "File \"" + fileName + "\": " + message;
  }
  XML_ParserFree(parser);
  if (!message.empty()) throw EKeshXMLParseError(message);
  if (context.Failure) std::rethrow_exception(context.Failure);
}

}  // namespace

std::string ReadXMLFileText(const std::string& fileName) {
  return XMLFileBytesToText(ReadRegularFile(fileName));
}

void TFoundationObject::LoadXML(const std::string& text, int method) {
  if (method != xsmFileName && method != xsmXMLText)
    throw EKeshObjectToXMLError("Unsupport XML Streaming method");
  // A file is read before anything is cleared, so that one that cannot be read costs nothing.
  std::string fileText = method == xsmFileName ? ReadXMLFileText(text) : "";
  TGuiControllerLock lock;
  TObjectXMLReading reading;
  ClearContent();
  TKeshXMLReader reader(this);
  if (method == xsmFileName)
    ParseText(reader, fileText, text);
  else
    ParseText(reader, text);
}

std::string GetObjectXMLText(TFoundationObject* object) { return GetXMLText(object); }

namespace {
// Objects are read in the thread that owns them; each thread counts its own readings.
thread_local int ReadingDepth = 0;
}  // namespace

bool IsReadingObjectXML() { return ReadingDepth > 0; }

TObjectXMLReading::TObjectXMLReading() { ++ReadingDepth; }

TObjectXMLReading::~TObjectXMLReading() { --ReadingDepth; }

const unsigned ObjectDocumentParseOptions =
    pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata_single;

// A copy goes through the source's text, read as the program's own files are: the checking
// parser makes its name tables anew for each document, which for a copy of a few hundred
// bytes costs more than the reading, and a load copies every unit it rebuilds.
void TKeshObject::AssignFrom(TKeshObject* source) {
  std::string text = GetXMLText(source);
  LoadXMLTextInPlace(this, text);
}

void LoadXMLTextInPlace(TFoundationObject* object, std::string& text) {
  pugi::xml_document document;
  pugi::xml_parse_result parsed = document.load_buffer_inplace(
      text.data(), text.size(), ObjectDocumentParseOptions, pugi::encoding_utf8);
  if (!parsed || !document.document_element())
    throw EKeshXMLParseError(std::string(parsed.description()) + " at offset " +
                             std::to_string(parsed.offset));
  LoadXMLNode(object, document.document_element());
}

namespace {

// The text a document was parsed from in place, given back as the reading passes it. Between
// the start tag of an element and its first child that is still in the document lies nothing
// that the document still names: the earlier children were read and taken out.
class TPassedText {
 public:
  explicit TPassedText(std::string_view text)
      : Begin(const_cast<char*>(text.data())), End(Begin + text.size()), GivenTo(Begin) {}

  // The reading goes on at next, a child of parent.
  void Passed(const pugi::xml_node& parent, const pugi::xml_node& next) {
    if (Begin == End) return;
    const char* to = next.type() == pugi::node_element ? next.name() : next.value();
    if (!Holds(to) || to - GivenTo < Step) return;
    // After the parent's start tag: its name and its attributes' values.
    const char* from = parent.name();
    if (!Holds(from)) return;
    from += std::strlen(from);
    for (const pugi::xml_attribute& a : parent.attributes()) {
      const char* value = a.value();
      if (!Holds(value)) return;
      from = std::max(from, value + std::strlen(value));
    }
    char* begin = const_cast<char*>(std::max<const char*>(from, GivenTo));
    if (to - begin < Step) return;
    plat::GiveBackPages(begin, const_cast<char*>(to));
    GivenTo = const_cast<char*>(to);
  }

 private:
  // Given back a quarter of a megabyte at a time: one call of the system per step.
  static constexpr std::ptrdiff_t Step = 1 << 18;

  bool Holds(const char* text) const { return text >= Begin && text < End; }

  char* Begin;
  char* End;
  char* GivenTo;
};

}  // namespace

// The document parser decodes character references that XML does not allow (a surrogate, a
// control character) where expat refuses them; such values are repaired as they are read, so
// that the model holds what a save writes back and a second save equals the first.
void LoadXMLNode(TFoundationObject* object, const pugi::xml_node& element,
                 std::string_view parsedText) {
  TGuiControllerLock lock;
  TObjectXMLReading reading;
  object->ClearContent();
  TKeshXMLReader reader(object);
  TXMLAttributeList attributes;
  std::string repaired;
  std::deque<std::string> repairedValues;  // the attribute list views them
  auto start = [&](const pugi::xml_node& node) {
    attributes.clear();
    repairedValues.clear();
    // Walked by hand: the library's attribute range costs more than the few attributes.
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      std::string_view value = a.value();
      if (RepairReadXMLText(value, repaired)) value = repairedValues.emplace_back(repaired);
      attributes.emplace_back(a.name(), value);
    }
    reader.StartElement(node.name(), attributes);
  };
  TPassedText passed(parsedText);
  // Depth first without recursion: a deep document cannot exhaust the stack.
  pugi::xml_node node = element;
  start(node);
  pugi::xml_node child = node.first_child();
  for (;;) {
    if (child) {
      if (child.type() == pugi::node_element) {
        start(child);
        node = child;
        child = child.first_child();
        continue;
      }
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
        reader.Characters(RepairReadXMLText(child.value(), repaired) ? std::string_view(repaired)
                                                                     : child.value());
      child = child.next_sibling();
      continue;
    }
    reader.EndElement();
    if (node == element) break;
    child = node.next_sibling();
    pugi::xml_node parent = node.parent();
    // A read element is freed at once, so that the document shrinks as the objects made
    // from it grow.
    parent.remove_child(node);
    node = parent;
    if (child) passed.Passed(node, child);
  }
}
