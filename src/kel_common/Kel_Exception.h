// The exception root. Every failure the system raises is an Exception subclass with a class
// reference, so that a stored class matches subclasses and messages can name the class.
#pragma once

#include <exception>
#include <string>

#include "kel_common/Kel_Class.h"

class Exception : public TObject, public std::exception {
  KEL_CLASS(Exception, TObject)
 public:
  Exception() = default;
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }

  std::string Message;
  int HelpContext = 0;
};

// Declares an exception class with the constructors of its parent.
#define KEL_EXCEPTION(Cls, ParentCls) \
  class Cls : public ParentCls {      \
    KEL_CLASS(Cls, ParentCls)         \
   public:                            \
    using ParentCls::ParentCls;       \
    Cls() = default;                  \
  };

KEL_EXCEPTION(EAbstractClass, Exception)
KEL_EXCEPTION(EAssertionFailed, Exception)
KEL_EXCEPTION(EConvertError, Exception)
KEL_EXCEPTION(EIntOverflow, Exception)
KEL_EXCEPTION(EListError, Exception)
KEL_EXCEPTION(EInvalidOperation, Exception)
KEL_EXCEPTION(EInOutError, Exception)
KEL_EXCEPTION(EAbort, Exception)
// A checked cast to a class the object does not have: "Invalid class typecast".
KEL_EXCEPTION(EInvalidCast, Exception)

namespace kel {
// Builds the message "<msg> (<module file>, line <n>)" and raises EAssertionFailed.
[[noreturn]] void AssertFailed(const char* message, const char* file, int line);
// Integer arithmetic that raises EIntOverflow instead of wrapping.
int CheckedAdd(int a, int b);
int CheckedSub(int a, int b);
int CheckedMul(int a, int b);
}  // namespace kel

// A broken invariant: the message names the source module and line.
#define KEL_ASSERT(cond, message)                                    \
  do {                                                               \
    if (!(cond)) ::kel::AssertFailed((message), __FILE__, __LINE__); \
  } while (0)
