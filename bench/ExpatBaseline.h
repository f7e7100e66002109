// The baseline of a load: the file read whole and parsed by expat with handlers that only
// count, so that what a load costs beyond it is the framework's own.
#pragma once

#include <expat.h>

#include <fstream>
#include <iterator>
#include <string>

namespace bench {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void XMLCALL CountStart(void* data, const XML_Char*, const XML_Char**) {
  ++*static_cast<long*>(data);
}
inline void XMLCALL CountEnd(void*, const XML_Char*) {}
inline void XMLCALL CountText(void* data, const XML_Char*, int length) {
  *static_cast<long*>(data) += length;
}

// Elements and characters counted; negative when expat refuses the bytes.
inline long ParseWithExpat(const std::string& bytes) {
  long count = 0;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &count);
  XML_SetElementHandler(parser, CountStart, CountEnd);
  XML_SetCharacterDataHandler(parser, CountText);
  bool parsed =
      XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return parsed ? count : -1;
}

}  // namespace bench
