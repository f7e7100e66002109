// A row of the tables that turn a gateway's XML reply into the text the model loads.
#pragma once

#include <string>

struct TConversionCase {
  std::string Name, Reply, Expected;
};
