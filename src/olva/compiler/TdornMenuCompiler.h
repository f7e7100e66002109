// MenuConfig.dat: the phrases of the unit's voice menu in message order, then spare entries,
// 200 entries in all.
#pragma once

#include "olva/compiler/Kel_TCustomCompiler.h"

class TdornMenuCompiler : public TdornPartCompiler {
  KEL_CLASS(TdornMenuCompiler, TdornPartCompiler)
 public:
  // The CRC-32 of the file saved last.
  uint32_t MenuCRC = 0;

  void SaveToFile(const std::string& fileName) override;
};
