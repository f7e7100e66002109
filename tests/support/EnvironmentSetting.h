// An environment variable set for a scope: whatever way the scope is left (an ASSERT returns
// early), the variable is as it was before, unset if it was unset.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

class TEnvironmentSetting {
 public:
  TEnvironmentSetting(const char* name, const std::string& value) : Name(name) {
    if (const char* was = std::getenv(name)) Before = was;
    setenv(name, value.c_str(), 1);
  }
  ~TEnvironmentSetting() {
    if (Before)
      setenv(Name, Before->c_str(), 1);
    else
      unsetenv(Name);
  }
  TEnvironmentSetting(const TEnvironmentSetting&) = delete;
  TEnvironmentSetting& operator=(const TEnvironmentSetting&) = delete;

 private:
  const char* Name;
  std::optional<std::string> Before;
};
