/*
 * Checks that CellRichText turns the colour identifiers in a list cell's markup into colour
 * values.
 */
#include <gtest/gtest.h>

#include "installation/gui/THtmlCellDelegate.h"

namespace {

TEST(ListCells, ColourIdentifiersBecomeColourValues) {
  // The space before the equals sign goes, case does not matter, an unknown identifier becomes
  // black and plain text stays as it is.
  const std::pair<const char*, const char*> cases[] = {
      {"<FONT color =\"clRed\">abc</FONT>", "<FONT color=\"#ff0000\">abc</FONT>"},
      {"<B>1</B> <FONT color=\"clnavy\">2</FONT>", "<B>1</B> <FONT color=\"#000080\">2</FONT>"},
      {"<FONT color =\"clNoSuch\">x</FONT>", "<FONT color=\"black\">x</FONT>"},
      {"plain", "plain"},
  };
  for (const auto& [cell, rich] : cases) EXPECT_EQ(CellRichText(cell).toStdString(), rich) << cell;
}

}  // namespace
