/*
 * Turns an exception that nothing caught, or a user's own problem report, into text that is logged
 * and shown. OnTerminate or a direct caller passes the exception to HandleException, which
 * describes it, captures the stack and, unless the program's own reading or an abort settles it,
 * runs one filter in the order FormatMessage, WriteLog, Show. The general filter's Show leads to
 * ReportException, which builds a template with a place for the user's comment and gives it to the
 * dialog hook or prints it. The hook, the manager and the dialog hook are shared by the whole
 * process; the nesting depth is kept per thread.
 */
#include "kel_common/Kel_UnhandledExceptionManager.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <typeinfo>
#include <utility>

#include "kel_common/Kel_Dialogs.h"
#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Log.h"
#include "kel_common/Kel_Preferences.h"
#include "kel_common/Kel_Strings.h"
#include "kel_common/Kel_SystemInfo.h"
#include "kel_common/Kel_TextLines.h"
#include "platform/Environment.h"
#include "kel_common/rsFileVersion.h"

namespace {

const char* const CrLf = "\r\n";
const std::string Rule(80, '-');

TUnhandledExceptionManager* TheExceptionManager = nullptr;
TReportDialogHook ReportDialogHook;
std::terminate_handler PreviousTerminate = nullptr;
// Above 0 while this thread is inside HandleException. Being per thread, it stops a failing report
// from reporting itself without silencing an exception on another thread.
thread_local int HandlingDepth = 0;

// The demangler allocates its result with malloc, hence std::free as the deleter. A name it cannot
// read is returned unchanged.
std::string Demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && text ? text.get() : name;
}

// "module(symbol+offset) [address]" with the symbol demangled.
std::string FrameText(const char* raw) {
  std::string line = raw;
  // "app(_Z3foov+0x1a) [0x10]" becomes "app(foo()+0x1a) [0x10]". A frame without a symbol, such as
  // "app(+0x1a) [0x10]", has the plus right after the parenthesis and is returned as it is.
  size_t open = line.find('('), plus = line.find('+', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return line;
  return line.substr(0, open + 1) + Demangle(line.substr(open + 1, plus - open - 1).c_str()) +
         line.substr(plus);
}

// The frames above the caller of this function, one per line.
__attribute__((noinline)) std::string CaptureCallStack(const void** first) {
  void* frames[64];
  int n = backtrace(frames, 64);
  // The count relies on this function having a stack frame of its own, which noinline ensures;
  // merged into its caller, it would make the skip drop the first wanted frame. Beyond 64 frames
  // the outermost ones are cut off.
  const int skip = 2;  // this function and the hook
  std::string text;
  *first = n > skip ? frames[skip] : nullptr;
  // The strings lie in the same block as the array, so one free releases both. If the call gives
  // null, the addresses are still captured but the text stays empty.
  std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, n), std::free);
  for (int i = skip; i < n; ++i) {
    if (!text.empty()) text += CrLf;
    text += symbols ? FrameText(symbols.get()[i]) : "";
  }
  return text;
}

// Rethrowing lets the catch clauses sort the exception by type. Exception comes before
// std::exception so that the object's own class name and Message are used instead of the demangled
// C++ type.
void Describe(const std::exception_ptr& e, TExceptionInfo& info) {
  try {
    std::rethrow_exception(e);
  } catch (const Exception& k) {
    info.ClassName = k.ClassName();
    info.ExceptionMessage = k.Message;
  } catch (const std::exception& s) {
    info.ClassName = Demangle(typeid(s).name());
    info.ExceptionMessage = s.what();
  } catch (...) {
    // A thrown value that is no exception object has just its type to tell: throwing 42 gives the
    // class name "int" and leaves the message empty.
    const std::type_info* type = abi::__cxa_current_exception_type();
    info.ClassName = type ? Demangle(type->name()) : "unknown";
  }
}

// Gives nullptr for anything that is not an Exception, so FilterFor can match it only with a
// filter that has no class.
TClass KelClassOf(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const Exception& k) {
    return k.ClassType();
  } catch (...) {
    return nullptr;
  }
}

// nullptr counts 0, a class without a parent 1, its child 2, so a larger number means a more
// derived class.
int ClassDepth(TClass c) {
  int depth = 0;
  for (; c; c = c->Parent) ++depth;
  return depth;
}

std::string PointerText(const void* p) {
  char text[32];
  // Two hexadecimal digits for each byte of a pointer, padded with zeros: with 8-byte pointers
  // 0x1A2B becomes "0000000000001A2B".
  std::snprintf(text, sizeof text, "%0*" PRIXPTR, int(sizeof(void*) * 2),
                reinterpret_cast<uintptr_t>(p));
  return text;
}

std::string DateTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// The first line with exactly this name before the "=" wins. A trailing blank belongs to the name:
// "Software Version " finds "Software Version =1.2.3" and gives "1.2.3". No match gives an empty
// text.
std::string LineValue(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& line : lines)
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
        line[name.size()] == '=')
      return line.substr(name.size() + 1);
  return "";
}

// Texts taken into the report as they are, through the format step.
std::string EscapePercent(const std::string& text) {
  // "50%s" becomes "50%%s", which FillReportTemplate turns back into "50%s" instead of taking it
  // for the place of the comment.
  std::string r;
  r.reserve(text.size());
  for (char c : text) {
    r += c;
    if (c == '%') r += '%';
  }
  return r;
}

// Passes no class to its base, so it takes whatever has no nearer filter. It keeps a reference to
// the manager, which owns it and deletes it.
class TGeneralFilter : public TExceptionFilter {
 public:
  explicit TGeneralFilter(TUnhandledExceptionManager& manager) : Manager(manager) {}

  void FormatMessage(TExceptionInfo& info) override {
    // WriteLog and Show both use the MessageText and CustomInfo filled here, so this step has to
    // run first.
    info.MessageText = "Exception '" + info.ClassName + "' in module " + info.ModuleName + " at " +
                       PointerText(info.Address) + CrLf + info.ExceptionMessage;
    Manager.CollectSystemInfo(info.CustomInfo);
  }

  void WriteLog(TExceptionInfo& info) override {
    const std::string& file = ExceptionHook().LogFileName;
    if (file.empty()) return;
    std::string text = std::string(27, '-') + DateTimeText() + std::string(27, '-') + CrLf +
                       info.MessageText + CrLf + CrLf + info.CallStack + CrLf + info.Registers;
    if (!info.CustomInfo.empty())
      text += std::string(CrLf) + "Additional info:" + CrLf + JoinTextLines(info.CustomInfo, CrLf);
    text += CrLf;
    // Binary mode keeps the CR LF pairs as written. A stream that fails to open raises nothing by
    // default, so Show still follows.
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << text;
  }

  void Show(TExceptionInfo& info) override {
    // The message text includes the class name, so this catches both a class and a message with
    // these words, in any case. WriteLog has already run, so such exceptions are still logged.
    const std::string upper = UpperCase(info.MessageText);
    if (upper.find("EDBEDITERROR") != std::string::npos ||
        upper.find("GETTEXT") != std::string::npos)
      return;
    if (!ExceptionHook().ShowException) return;
    Manager.ReportException(info.ExceptionMessage, info.MessageText, false,
                            JoinTextLines(info.CustomInfo, CrLf), info.Registers, info.CallStack);
  }

 private:
  TUnhandledExceptionManager& Manager;
};

// Exceptions that carry a numbered error are that error's dialog, not a report.
class TDialogFilter : public TExceptionFilter {
 public:
  TDialogFilter() : TExceptionFilter(EKelCustomDialogException::StaticClass()) {}
  void FormatMessage(TExceptionInfo&) override {}
  void WriteLog(TExceptionInfo&) override {}
  void Show(TExceptionInfo& info) override {
    // The error manager needs the exception object itself, not the captured texts, so it is
    // rethrown to get a reference. Without an error manager nothing is shown.
    try {
      std::rethrow_exception(info.Exception);
    } catch (const std::exception& e) {
      if (ErrorManager()) ErrorManager()->HandleException(e);
    }
  }
};

// An abort was told where it was raised, or asked for by the user.
bool IsAbort(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const EAbort&) {
    return true;
  } catch (...) {}
  return false;
}

// The program's own reading of a failure comes first, as the error manager gives it.
bool ReadByProgram(const std::exception_ptr& e) {
  TErrorManager* errors = ErrorManager();
  if (!errors || !errors->OnFailure) return false;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& failure) {
    // An exception raised by OnFailure is not caught by the clause below, which belongs to the
    // same try; it travels on to the outer catch in HandleException.
    return errors->OnFailure(failure);
  } catch (...) {}
  return false;
}

// Terminate can also be called with no exception in flight; then there is nothing to report. A
// terminate handler must not return, hence the abort.
void OnTerminate() {
  if (std::exception_ptr e = std::current_exception()) ExceptionHook().HandleException(e);
  std::abort();
}

}  // namespace

TExceptionHook& ExceptionHook() {
  // Created on first use, so it exists for callers that run during static initialisation too.
  static TExceptionHook hook;
  return hook;
}

void TExceptionHook::AddFilter(TExceptionFilter* filter) {
  if (std::find(Filters.begin(), Filters.end(), filter) == Filters.end()) Filters.push_back(filter);
}

void TExceptionHook::RemoveFilter(TExceptionFilter* filter) {
  Filters.erase(std::remove(Filters.begin(), Filters.end(), filter), Filters.end());
}

// The deepest matching class wins. An EKelCustomDialogException matches the general filter at
// depth 0 and the dialog filter at a greater depth, so it gets the dialog; a std::runtime_error
// has no TClass and gets the general one. Starting at -1 lets depth 0 win, and on a tie the filter
// added first stays.
TExceptionFilter* TExceptionHook::FilterFor(const std::exception_ptr& e) const {
  const TClass cls = KelClassOf(e);
  TExceptionFilter* best = nullptr;
  int bestDepth = -1;
  for (TExceptionFilter* f : Filters) {
    if (f->ExceptionClass && !(cls && cls->InheritsFrom(f->ExceptionClass))) continue;
    int depth = ClassDepth(f->ExceptionClass);
    if (depth > bestDepth) {
      best = f;
      bestDepth = depth;
    }
  }
  return best;
}

void TExceptionHook::HandleException(std::exception_ptr e) {
  if (!e) return;
  TExceptionInfo info;
  info.Exception = e;
  Describe(e, info);
  // Describe has already run, so even a nested exception is printed with its class and message.
  // Returning before the increment keeps the outer call's count right.
  if (HandlingDepth > 0) {
    std::fprintf(stderr, "Exception '%s' while reporting another: %s\n", info.ClassName.c_str(),
                 info.ExceptionMessage.c_str());
    return;
  }
  ++HandlingDepth;
  try {
    info.ModuleName = std::filesystem::path(plat::ExecutablePath()).filename().string();
    // Has to be called directly from here, because CaptureCallStack skips exactly one frame for
    // this function.
    info.CallStack = CaptureCallStack(&info.Address);
    // The order matters: OnFailure is asked even about an abort, and a filter is looked up only
    // when neither of the first two branches applies.
    if (ReadByProgram(e)) {
      // Told as what it is (the browser program's lost gateway), not as a report.
    } else if (IsAbort(e)) {
      // Told where it was raised, or asked for by the user: no report.
    } else if (TExceptionFilter* filter = FilterFor(e)) {
      filter->FormatMessage(info);
      filter->WriteLog(info);
      filter->Show(info);
    } else {
      std::fprintf(stderr, "Exception '%s': %s\n", info.ClassName.c_str(),
                   info.ExceptionMessage.c_str());
    }
  } catch (...) {
    std::fprintf(stderr, "Exception '%s' could not be reported: %s\n", info.ClassName.c_str(),
                 info.ExceptionMessage.c_str());
  }
  // Reached on failure as well, since the catch above swallows everything; otherwise this thread
  // would treat later exceptions as nested.
  --HandlingDepth;
}

void TExceptionHook::Install() {
  // A second Install without this test would save OnTerminate as its own predecessor, and
  // Uninstall could no longer bring back the earlier handler.
  if (std::get_terminate() != OnTerminate) PreviousTerminate = std::set_terminate(OnTerminate);
}

void TExceptionHook::Uninstall() {
  // A handler that someone else set after Install is left in place.
  if (std::get_terminate() == OnTerminate) std::set_terminate(PreviousTerminate);
  PreviousTerminate = nullptr;
}

TReportDialogHook SetReportDialogHook(TReportDialogHook hook) {
  return std::exchange(ReportDialogHook, std::move(hook));
}

// With the comment "hi", "100%% %s %s %d" gives "100% hi %s %d". The comment goes straight to the
// output and is not scanned, so its own percent signs survive. A lone percent sign at the end is
// kept.
std::string FillReportTemplate(const std::string& report, const std::string& comment) {
  std::string out;
  out.reserve(report.size() + comment.size());
  bool filled = false;
  for (size_t i = 0; i < report.size(); ++i) {
    if (report[i] == '%' && i + 1 < report.size()) {
      if (report[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (report[i + 1] == 's' && !filled) {
        out += comment;
        filled = true;
        ++i;
        continue;
      }
    }
    out += report[i];
  }
  return out;
}

TUnhandledExceptionManager::TUnhandledExceptionManager()
    : GeneralFilter(new TGeneralFilter(*this)), DialogFilter(new TDialogFilter()) {}

// The hook holds plain pointers to both filters, so BeforeDestruction has to have removed them by
// now.
TUnhandledExceptionManager::~TUnhandledExceptionManager() {
  delete DialogFilter;
  delete GeneralFilter;
}

void TUnhandledExceptionManager::AfterConstruction() {
  inherited::AfterConstruction();
  ExceptionHook().AddFilter(GeneralFilter);
  ExceptionHook().AddFilter(DialogFilter);
}

void TUnhandledExceptionManager::BeforeDestruction() {
  ExceptionHook().RemoveFilter(DialogFilter);
  ExceptionHook().RemoveFilter(GeneralFilter);
  inherited::BeforeDestruction();
}

void TUnhandledExceptionManager::CollectSystemInfo(std::vector<std::string>& lines) {
  // The value is computed inside the try, so a figure that cannot be read costs just its own line
  // and the rest are still collected.
  auto add = [&lines](const std::string& name, auto value) {
    try {
      lines.push_back(name + "=" + value());
    } catch (...) {}
  };
  auto boolText = [](bool b) { return std::string(b ? "true" : "false"); };
  auto version = [] {
    TProgramVersion v;
    // Throwing makes add leave out the version, build and special build lines instead of writing
    // zeros.
    if (!GetProgramVersion(v)) throw EInOutError("The program has no version information");
    return v;
  };
  auto kilobytes = [](int selector) {
    return [selector] { return std::to_string(MemoryFigure(selector) / 1024); };
  };
  auto freeMegabytes = [](const std::string& path) {
    // Captured by value because the returned lambda outlives this call's parameter.
    return [path] { return std::to_string(FreeDiskSpace(path) / 1024 / 1024); };
  };

  add("Software Version ", [&] {
    TProgramVersion v = version();
    return std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." +
           std::to_string(v.Release);
  });
  add("Software Build ", [&] { return std::to_string(version().Build); });
  add("Special Build Flag ", [&] { return boolText(version().SpecialBuild); });
  add("Default Browser", [] { return GetDefaultBrowser(); });
  add("Admin User", [&] { return boolText(IsAdminUser()); });
  add("Windows Version", [] { return GetWindowsVersionName(); });
  const std::pair<const char*, int> cpu[] = {
      {"CPU Vendor", 2}, {"CPU Identifier", 1}, {"CPU MMX", 3},      {"CPU Device", 4},
      {"CPU Count", 6},  {"CPU Mask", 7},       {"CPU Revision", 8}, {"CPU Speed (Mhz)", 5}};
  for (const auto& [name, selector] : cpu) add(name, [s = selector] { return GetCpuInfo(s); });
  add("CPU Speed (Calc)", [] { return FloatToDotText(MeasureCpuSpeedMHz()); });
  // Doubled because ReportException puts the custom info into the template unescaped; the format
  // step makes it "(%)".
  add("Memory Used (%%)", [] { return std::to_string(MemoryFigure(1)); });
  add("Physical Memory Total(K)", kilobytes(2));
  add("Physical Memory Available (K)", kilobytes(3));
  add("Page File Total (K)", kilobytes(4));
  add("Page File Available (K)", kilobytes(5));
  add("Virtual Memory Total (K)", kilobytes(6));
  add("Virtual Memory Available (K)", kilobytes(7));
  // The file systems of the system and of the user's files stand for the drives.
  add("Free Space on / (MB)", freeMegabytes("/"));
  if (const char* home = std::getenv("HOME"); home && *home)
    add(std::string("Free Space on ") + home + " (MB)", freeMegabytes(home));
}

void TUnhandledExceptionManager::ReportException(const std::string& title,
                                                 const std::string& message, bool userReport,
                                                 const std::string& customInfo,
                                                 const std::string& registers,
                                                 const std::string& callStack) {
  // Compares case exactly, unlike the check in Show, and drops the report before it reaches the
  // log or the dialog.
  if (callStack.find("GetText") != std::string::npos) return;

  std::vector<std::string> custom = SplitTextLines(customInfo);
  std::string version;
  bool special = false;
  if (!userReport) {
    version = LineValue(custom, "Software Version ");
    std::string build = LineValue(custom, "Software Build ");
    if (!version.empty() && !build.empty()) version += "." + build;
    special = LineValue(custom, "Special Build Flag ") == "true";
  } else {
    CollectSystemInfo(custom);
    TProgramVersion v;
    if (GetProgramVersion(v)) {
      version = std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." +
                std::to_string(v.Release) + "." + std::to_string(v.Build);
      special = v.SpecialBuild;
    }
  }

  std::string subject = ApplicationName;
  if (!version.empty()) subject += " v" + version;
  if (special) subject += " (SPECIAL BUILD)";

  std::string recipients, attachments;
  if (!RegistryKey.empty()) {
    recipients = ReadRegistryStringEither(RegistryKey, "UnhandledExceptionEmail", true);
    attachments = ReadRegistryStringEither(RegistryKey, "UnhandledExceptionAttachment", true);
  }

  // These lines join here, after the system figures, so the hook's log file, written earlier by
  // WriteLog, does not have them.
  custom.insert(custom.end(), CustomInfo.begin(), CustomInfo.end());
  const std::string customText = JoinTextLines(custom, CrLf);

  std::string report;
  auto piece = [&report](const std::string& text) { report += text + CrLf; };
  if (!userReport) {
    // Title, message, call stack and registers may contain percent signs, so they are escaped. The
    // title stands before the comment's place, and an unescaped "%s" in it would take the comment
    // instead.
    for (const std::string& p : {Rule, std::string("TITLE"),         Rule, EscapePercent(title),
                                 Rule, std::string("USER COMMENTS"), Rule, std::string("%s"),
                                 Rule, std::string("CUSTOM INFO"),   Rule, customText,
                                 Rule, std::string("ERROR MESSAGE"), Rule, EscapePercent(message),
                                 Rule, std::string("CALL STACK"),    Rule, EscapePercent(callStack),
                                 Rule, std::string("REGISTERS"),     Rule})
      piece(p);
    report += EscapePercent(registers);
  } else {
    for (const std::string& p : {Rule, std::string("USER COMMENTS"), Rule, std::string("%s"), Rule,
                                 std::string("CUSTOM INFO"), Rule, customText, Rule})
      piece(p);
  }

  if (LogManager() && LogManager()->Log().IsActive()) {
    std::string head = userReport ? "-----( USER REPORT )" : "-----( EXCEPTION DIALOG )";
    head.resize(75, '-');
    TZippedLog& log = LogManager()->Log();
    log.AddLine(head + CrLf + report + CrLf + std::string(75, '-'));
    // Flushed before the dialog opens: after a terminate the process ends in abort, which runs no
    // destructors.
    log.Flush();
  }

  TReportDialogRequest request;
  request.UserReport = userReport;
  request.Message = userReport ? "" : message;
  request.Recipients = recipients;
  request.Attachments = attachments;
  request.Report = report;
  request.Subject = (userReport ? "[USER] " : "[EXCEPTION] ") + subject;
  if (ReportDialogHook) {
    ReportDialogHook(request);
  } else {
    std::fprintf(stderr, "%s\n%s\n", request.Message.c_str(),
                 FillReportTemplate(request.Report, "").c_str());
  }
}

TUnhandledExceptionManager* UnhandledExceptionManager() { return TheExceptionManager; }

void InitialiseKelUnhandledExceptionManager() {
  if (TheExceptionManager) return;
  TheExceptionManager = New<TUnhandledExceptionManager>();
  ExceptionHook().Install();
}

void FinaliseKelUnhandledExceptionManager() {
  // The terminate route goes first, so that it no longer leads to the hook while the manager and
  // its filters are being destroyed.
  ExceptionHook().Uninstall();
  FreeAndNil(TheExceptionManager);
}
