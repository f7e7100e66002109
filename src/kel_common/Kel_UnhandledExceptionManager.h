// Crash and problem reports. An exception that nothing handled reaches the exception hook,
// which hands it to the filter of its class: the general filter formats a message, appends
// it to the hook's log file and offers the user to mail a report; the dialog filter shows a
// numbered error instead, for exceptions that carry one. The same report, without an
// exception, is the user's "Report a problem".
//
// The report window belongs to the GUI layer, which installs it here (SetReportDialogHook);
// tests answer it the same way.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "kel_common/Kel_Class.h"

// What the hook captured of one exception.
struct TExceptionInfo {
  std::exception_ptr Exception;
  std::string ClassName;
  std::string ExceptionMessage;
  // File name of the executable.
  std::string ModuleName;
  // Where the call stack starts: the frame that handed the exception to the hook.
  const void* Address = nullptr;
  std::string CallStack;
  // Register contents are not captured on this platform; the text stays empty.
  std::string Registers;
  // Filled by the filter's FormatMessage.
  std::string MessageText;
  std::vector<std::string> CustomInfo;
};

class TExceptionFilter {
 public:
  // nullptr: every exception.
  explicit TExceptionFilter(TClass exceptionClass = nullptr) : ExceptionClass(exceptionClass) {}
  virtual ~TExceptionFilter() = default;
  TClass ExceptionClass;

  virtual void FormatMessage(TExceptionInfo& info) = 0;
  virtual void WriteLog(TExceptionInfo& info) = 0;
  virtual void Show(TExceptionInfo& info) = 0;
};

class TExceptionHook {
 public:
  // Appended to by the general filter when set.
  std::string LogFileName;
  // Off: exceptions are formatted and logged but not shown.
  bool ShowException = true;

  // Not owned. The filter of the exception's nearest class wins over the one for every
  // exception.
  void AddFilter(TExceptionFilter* filter);
  void RemoveFilter(TExceptionFilter* filter);
  TExceptionFilter* FilterFor(const std::exception_ptr& e) const;

  // Captures the exception and the call stack and runs its filter: format, log, show;
  // unless the error manager's OnFailure, asked first, has told the user itself.
  // Never raises; an exception raised while one is handled is only printed on standard
  // error. Without a filter, the message goes to standard error.
  void HandleException(std::exception_ptr e);

  // Routes exceptions that would end the program (std::terminate) here first.
  void Install();
  void Uninstall();

 private:
  std::vector<TExceptionFilter*> Filters;
};

TExceptionHook& ExceptionHook();

// The report window: exception mode (message, "[EXCEPTION] " subject) or user-report mode.
struct TReportDialogRequest {
  bool UserReport = false;
  std::string Message;
  std::string Recipients;   // semicolon-separated
  std::string Attachments;  // semicolon-separated
  std::string Report;       // "%s" where the comment goes
  std::string Subject;
};
using TReportDialogHook = std::function<void(const TReportDialogRequest&)>;
// Empty restores the fallback, which prints the message and the report on standard error.
// Gives back the hook it replaces, for a caller that sets one for a while.
TReportDialogHook SetReportDialogHook(TReportDialogHook hook);

// The report's format step: "%%" becomes "%", the first "%s" the comment; any other
// percent sign stays as it is.
std::string FillReportTemplate(const std::string& report, const std::string& comment);

class TUnhandledExceptionManager : public TObject {
  KEL_CLASS(TUnhandledExceptionManager, TObject)
 public:
  TUnhandledExceptionManager();
  ~TUnhandledExceptionManager() override;
  TUnhandledExceptionManager(const TUnhandledExceptionManager&) = delete;
  TUnhandledExceptionManager& operator=(const TUnhandledExceptionManager&) = delete;

  // Key of the report recipients and attachments ("\Software\Quarvelco\Olva").
  std::string RegistryKey;
  // Start of the mail subject.
  std::string ApplicationName = "[EXCEPTION REPORT]";
  // Appended to the CUSTOM INFO section of every report.
  std::vector<std::string> CustomInfo;

  void ReportException(const std::string& title, const std::string& message, bool userReport,
                       const std::string& customInfo, const std::string& registers,
                       const std::string& callStack);
  void CollectSystemInfo(std::vector<std::string>& lines);

  // Installs the filters in the hook; BeforeDestruction removes them.
  void AfterConstruction() override;
  void BeforeDestruction() override;

 private:
  TExceptionFilter* GeneralFilter;
  TExceptionFilter* DialogFilter;
};

// The one manager; nullptr outside the module's life.
TUnhandledExceptionManager* UnhandledExceptionManager();

// Module start and end: the manager, its filters and the terminate route of the hook.
void InitialiseKelUnhandledExceptionManager();
void FinaliseKelUnhandledExceptionManager();
