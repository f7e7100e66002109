// The application's dialog exceptions of the project file and the unit's clock: each shows
// its numbered error, registered on first use, with its one text as %1. The link to the unit
// and the compiler have theirs beside them (EOlvaComsException, EOlvaCompilerException).
#pragma once

#include <string>

#include "kel_common/Kel_Dialogs.h"

// A project file that cannot be used; the descendants carry the numbers.
class EOlvaProjectFileException : public EKelCustomDialogException {
  KEL_CLASS(EOlvaProjectFileException, EKelCustomDialogException)
 public:
  explicit EOlvaProjectFileException(const std::string& text)
      : EKelCustomDialogException(TContentStrings{text}) {}
};

// 16001, the file name as %1.
class EIncorrectVersionOlvaProjectFileException : public EOlvaProjectFileException {
  KEL_CLASS(EIncorrectVersionOlvaProjectFileException, EOlvaProjectFileException)
 public:
  using inherited::inherited;
  int32_t GetErrorID() const override { return 16001; }
  TKelError* CreateKelError() const override;
};

// 16002, the file name as %1 and what the reader could not make sense of as %2, the detail
// line under the message.
class EInvalidOlvaProjectFileException : public EOlvaProjectFileException {
  KEL_CLASS(EInvalidOlvaProjectFileException, EOlvaProjectFileException)
 public:
  EInvalidOlvaProjectFileException(const std::string& fileName, const std::string& reason)
      : EOlvaProjectFileException(fileName) {
    Params.push_back(reason);
  }
  int32_t GetErrorID() const override { return 16002; }
  TKelError* CreateKelError() const override;
};

// 16003; its text is not shown.
class EOlvaNoZarnProjectLoadFailureError : public EOlvaProjectFileException {
  KEL_CLASS(EOlvaNoZarnProjectLoadFailureError, EOlvaProjectFileException)
 public:
  using inherited::inherited;
  int32_t GetErrorID() const override { return 16003; }
  TKelError* CreateKelError() const override;
};

// 16301, the reason as %1.
class EOlvaSetDateTimeException : public EKelCustomDialogException {
  KEL_CLASS(EOlvaSetDateTimeException, EKelCustomDialogException)
 public:
  explicit EOlvaSetDateTimeException(const std::string& text)
      : EKelCustomDialogException(TContentStrings{text}) {}
  int32_t GetErrorID() const override { return 16301; }
  TKelError* CreateKelError() const override;
};

// The messages about bus projects that the gateway server must upgrade first: 16500 when a
// project file names one, 16501 when the user chooses one; the project's name as %1.
constexpr int32_t OldZarnProjectInFileMessage = 16500;
constexpr int32_t OldZarnProjectChosenMessage = 16501;
// The gateway failed to make the applications or groups the installer asked for; the
// gateway's reason as %1.
constexpr int32_t MissingGroupsNotMadeMessage = 16502;
// Registers 16500 to 16502; the error manager must be running.
void RegisterProjectFileMessages();
