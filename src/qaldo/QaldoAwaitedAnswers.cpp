#include "qaldo/QaldoAwaitedAnswers.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct TAwaited {
  TQaldoCommunicator* Communicator = nullptr;
  std::string Oid;
  std::string Kind;
};

// Only the GUI thread reads the gateway into the model and holds take-backs: no lock.
std::vector<TAwaited>& AwaitedOids() {
  static std::vector<TAwaited> awaited;
  return awaited;
}

constexpr size_t None = std::string::npos;

struct TElement {
  size_t Start = None;
  size_t End = None;
  // No element holds it: the whole that was read.
  bool Outermost = false;
};

// The element whose child stands at `at`, from its opening tag to just past its closing tag;
// none where `at` stands in no element. Comments, declarations and self-closed elements nest
// nothing.
TElement ElementAround(const std::string& xml, size_t at) {
  std::vector<size_t> open;
  size_t owner = None;
  size_t depth = 0;
  for (size_t tag = xml.find('<'); tag != None; tag = xml.find('<', tag + 1)) {
    if (owner == None && tag >= at) {
      if (open.empty()) return {};
      owner = open.back();
      depth = open.size();
    }
    if (xml.compare(tag, 4, "<!--") == 0) {
      tag = xml.find("-->", tag);
      if (tag == None) break;
      continue;
    }
    const size_t close = xml.find('>', tag);
    if (close == None) break;
    const char kind = tag + 1 < xml.size() ? xml[tag + 1] : '\0';
    if (kind == '?' || kind == '!') {
      tag = close;
      continue;
    }
    if (kind == '/') {
      if (owner != None && open.size() == depth) return {owner, close + 1, depth == 1};
      if (!open.empty()) open.pop_back();
    } else if (xml[close - 1] != '/') {
      open.push_back(tag);
    }
    tag = close;
  }
  return {};
}

// Whether the element opening at `start` is named `kind`; any is, for no kind.
bool ElementNamed(const std::string& xml, size_t start, const std::string& kind) {
  if (kind.empty()) return true;
  if (xml.compare(start + 1, kind.size(), kind) != 0) return false;
  const size_t after = start + 1 + kind.size();
  return after < xml.size() && std::string_view("> \t\r\n/").find(xml[after]) != None;
}

}  // namespace

TAwaitedAnswer::TAwaitedAnswer(TQaldoCommunicator* communicator, std::string oid, std::string kind)
    : Communicator(communicator), Oid(std::move(oid)), Kind(std::move(kind)), Awaits(!Oid.empty()) {
  if (Awaits) AwaitedOids().push_back({Communicator, Oid, Kind});
}

TAwaitedAnswer::~TAwaitedAnswer() { Answered(); }

void TAwaitedAnswer::Answered() {
  if (!Awaits) return;
  Awaits = false;
  std::vector<TAwaited>& awaited = AwaitedOids();
  auto at = std::find_if(awaited.begin(), awaited.end(), [this](const TAwaited& one) {
    return one.Communicator == Communicator && one.Oid == Oid && one.Kind == Kind;
  });
  if (at != awaited.end()) awaited.erase(at);
}

bool AwaitsInstallersAnswer(TQaldoCommunicator* communicator, const std::string& oid) {
  return std::any_of(AwaitedOids().begin(), AwaitedOids().end(), [&](const TAwaited& one) {
    return one.Communicator == communicator && one.Oid == oid;
  });
}

std::string WithoutWhatAwaitsAnswer(TQaldoCommunicator* communicator, std::string xml) {
  for (const TAwaited& awaited : AwaitedOids()) {
    if (awaited.Communicator != communicator) continue;
    const std::string mark = "<OID>" + awaited.Oid + "</OID>";
    for (size_t at = xml.find(mark); at != None; at = xml.find(mark, at)) {
      const TElement element = ElementAround(xml, at);
      if (element.Start == None) break;
      if (!ElementNamed(xml, element.Start, awaited.Kind)) {
        at += mark.size();
        continue;
      }
      if (element.Outermost) return {};
      xml.erase(element.Start, element.End - element.Start);
      at = element.Start;
    }
  }
  return xml;
}
