/*
 * Raises the typed exceptions behind KEL_ASSERT and the checked integer operations.
 */
#include "kel_common/Kel_Exception.h"

#include <cstring>

namespace kel {

void AssertFailed(const char* message, const char* file, int line) {
  // Cuts the path off: "src/x/y.cpp" gives "y.cpp", and a name without a slash stays whole.
  const char* base = std::strrchr(file, '/');
  base = base ? base + 1 : file;
  std::string text = (message && *message) ? message : "Assertion failure";
  throw EAssertionFailed(text + " (" + base + ", line " + std::to_string(line) + ")");
}

int CheckedAdd(int a, int b) {
  int r;
  // The builtin detects the overflow without performing an undefined signed addition.
  if (__builtin_add_overflow(a, b, &r)) throw EIntOverflow("Integer overflow");
  return r;
}
int CheckedSub(int a, int b) {
  int r;
  if (__builtin_sub_overflow(a, b, &r)) throw EIntOverflow("Integer overflow");
  return r;
}
int CheckedMul(int a, int b) {
  int r;
  if (__builtin_mul_overflow(a, b, &r)) throw EIntOverflow("Integer overflow");
  return r;
}

}  // namespace kel
