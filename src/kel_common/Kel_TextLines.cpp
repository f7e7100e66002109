/*
 * Converts between a text and its lines, in memory and on disk. Reading loads the whole file
 * before splitting it; writing builds the whole text first, so the file is replaced in one step.
 */
#include "kel_common/Kel_TextLines.h"

#include <system_error>

#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_Files.h"
#include "platform/AtomicFile.h"
#include "platform/TextLines.h"

std::vector<std::string> SplitTextLines(const std::string& text) { return plat::SplitLines(text); }

std::string JoinTextLines(const std::vector<std::string>& lines, const std::string& separator) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += separator;
    text += lines[i];
  }
  return text;
}

std::vector<std::string> ReadTextFileLines(const std::string& fileName, size_t maxSize) {
  return SplitTextLines(ReadRegularFile(fileName, maxSize));
}

std::string TextFileText(const std::vector<std::string>& lines) {
  std::string text;
  // The ending follows each line, so "a" and "" give "a\r\n\r\n", while no lines give an empty
  // file.
  for (const std::string& line : lines) text.append(line).append("\r\n");
  return text;
}

void WriteTextFileLines(const std::string& fileName, const std::vector<std::string>& lines) {
  // A failed write leaves the earlier file as it was.
  try {
    plat::WriteFileAtomic(fileName, TextFileText(lines));
  } catch (const std::system_error&) {
    // Just std::system_error is translated; other exceptions reach the caller unchanged.
    throw EInOutError("Cannot create file \"" + fileName + "\"");
  }
}
