// The fill of an upload row, for the suites that put files on the simulator.
#pragma once

#include <functional>
#include <string>

#include "qaldo/commands/TqdcFile.h"

namespace qtest {

inline std::function<void(TqdcUpload&)> Upload(std::string name, std::string content) {
  return [=](TqdcUpload& u) {
    u.FileName = name;
    u.Content = content;
  };
}

}  // namespace qtest
