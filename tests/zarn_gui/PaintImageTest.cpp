/*
 * Drives a TPaintImage with synthetic mouse events and checks its three views of one drawing: the
 * cells read by GetPixel, the magnified picture on screen and the bitmap handed to callers.
 * GoogleTest builds a new fixture for each test, so a test starts with a fresh control of 62 by 16
 * cells. Events go in through Send, which delivers them synchronously, so expectations can follow
 * at once without an event loop turn. The later tests cover how the cells and the bitmap are
 * brought into step, which depends on when GetBitmap, SetBitmap and BitmapChanged are called.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>

#include "installation/gui/Kel_TPaintImage.h"

namespace {

// GetPixel values carry no alpha, so they are compared with these. QImage::pixel returns 0xFF in
// the top byte, so checks on images use qRgb instead: black there is 0xFF000000, not 0.
constexpr uint32_t Black = 0x000000;
constexpr uint32_t White = 0xFFFFFF;

// The icon editor's configuration: 62 x 16 cells of 8 x 8 screen pixels.
class PaintImage : public ::testing::Test {
 protected:
  PaintImage() {
    Image.SetColumns(62);
    Image.SetRows(16);
    Image.SetPixelWidth(8);
    Image.SetPixelHeight(8);
  }

  // Follows Qt's own convention: a move names no button of its own and reports the pressed one
  // among the held buttons, while a release names its button but no longer holds it.
  void Send(QEvent::Type type, QPoint at, Qt::MouseButton button) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, Image.mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(&Image, &event);
  }
  // The offset of 3 lands inside the 8-pixel block: Cell(3, 2) is (27, 19). Columns past the grid
  // are allowed and give points outside the control, as Cell(62, 4) is at x 499 with a width of
  // 496.
  static QPoint Cell(int column, int row) { return {column * 8 + 3, row * 8 + 3}; }
  void Click(int column, int row, Qt::MouseButton button) {
    Send(QEvent::MouseButtonPress, Cell(column, row), button);
    Send(QEvent::MouseButtonRelease, Cell(column, row), button);
  }
  int BlackCount() const {
    int count = 0;
    for (int c = 0; c < Image.Columns(); ++c)
      for (int r = 0; r < Image.Rows(); ++r) count += Image.GetPixel(c, r) == Black;
    return count;
  }

  TPaintImage Image;
};

TEST_F(PaintImage, TakesTheSizeOfItsCellsTimesTheirMagnification) {
  EXPECT_EQ(Image.size(), QSize(496, 128));
  EXPECT_EQ(Image.GetBitmap()->size(), QSize(62, 16));
}

TEST_F(PaintImage, ALeftClickBlackensACellAndARightClickWhitensIt) {
  Click(3, 2, Qt::LeftButton);
  EXPECT_EQ(Image.GetPixel(3, 2), Black);
  // The screen check below reads x 31, y 16, a corner of the block spanning 24 to 31 by 16 to 23,
  // so the block must be filled right to its edge.
  EXPECT_EQ(BlackCount(), 1);
  // The block on screen is black too.
  EXPECT_EQ(Image.Picture().pixel(3 * 8 + 7, 2 * 8), qRgb(0, 0, 0));
  Click(3, 2, Qt::RightButton);
  EXPECT_EQ(Image.GetPixel(3, 2), White);
  EXPECT_EQ(BlackCount(), 0);
}

TEST_F(PaintImage, PressAndReleaseOnDifferentCellsWithoutMovingDrawsNothing) {
  Send(QEvent::MouseButtonPress, Cell(1, 1), Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, Cell(5, 1), Qt::LeftButton);
  EXPECT_EQ(BlackCount(), 0);
}

TEST_F(PaintImage, DraggingPaintsEveryCellPassedAndNothingOutsideTheGrid) {
  Send(QEvent::MouseButtonPress, Cell(59, 4), Qt::LeftButton);
  for (int column : {59, 60, 61, 62, 63}) Send(QEvent::MouseMove, Cell(column, 4), Qt::LeftButton);
  // The column, 61, is valid here but y is 148, below the height of 128, so this tests the row
  // limit alone.
  Send(QEvent::MouseMove, {61 * 8 + 3, 16 * 8 + 20}, Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, Cell(63, 4), Qt::LeftButton);
  EXPECT_EQ(BlackCount(), 3);
  for (int column : {59, 60, 61}) EXPECT_EQ(Image.GetPixel(column, 4), Black) << column;
  // A right-button drag whitens what it passes after the press, not the press's own cell.
  Send(QEvent::MouseButtonPress, Cell(60, 4), Qt::RightButton);
  Send(QEvent::MouseMove, Cell(61, 4), Qt::RightButton);
  Send(QEvent::MouseButtonRelease, Cell(61, 4), Qt::RightButton);
  // Of 59, 60 and 61, only 61 was whitened.
  EXPECT_EQ(BlackCount(), 2);
  EXPECT_EQ(Image.GetPixel(61, 4), White);
}

TEST_F(PaintImage, TheGreyHoverIsShownButNeverStored) {
  Click(0, 0, Qt::LeftButton);
  Send(QEvent::MouseMove, Cell(0, 0), Qt::NoButton);
  Send(QEvent::MouseMove, Cell(4, 4), Qt::NoButton);
  EXPECT_EQ(Image.Picture().pixel(4 * 8, 4 * 8), qRgb(0x80, 0x80, 0x80));
  EXPECT_EQ(Image.GetPixel(4, 4), White);
  EXPECT_EQ(Image.GetBitmap()->pixel(4, 4), qRgb(255, 255, 255));
  // Moving on repaints the old hover cell in its stored colour.
  Send(QEvent::MouseMove, Cell(0, 0), Qt::NoButton);
  Send(QEvent::MouseMove, Cell(5, 5), Qt::NoButton);
  EXPECT_EQ(Image.Picture().pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(Image.Picture().pixel(4 * 8, 4 * 8), qRgb(255, 255, 255));
}

TEST_F(PaintImage, AReadOnlyControlIgnoresAllMouseInputAndRaisesNoMouseEvents) {
  Image.ReadOnly = true;
  QSignalSpy downs(&Image, &TPaintImage::MouseDown);
  QSignalSpy moves(&Image, &TPaintImage::MouseMove);
  QSignalSpy ups(&Image, &TPaintImage::MouseUp);
  Send(QEvent::MouseMove, Cell(2, 2), Qt::NoButton);
  Click(2, 2, Qt::LeftButton);
  EXPECT_EQ(BlackCount(), 0);
  EXPECT_EQ(Image.Picture().pixel(2 * 8, 2 * 8), qRgb(255, 255, 255));
  EXPECT_EQ(downs.count() + moves.count() + ups.count(), 0);
  // The same spies now count a click, which shows that the zero above came from ReadOnly and not
  // from unconnected signals.
  Image.ReadOnly = false;
  Click(2, 2, Qt::LeftButton);
  EXPECT_EQ(downs.count(), 1);
  EXPECT_EQ(ups.count(), 1);
}

TEST_F(PaintImage, SetBitmapFillsWhatTheSourceLacksWithWhiteAndCutsWhatItHasTooMuch) {
  // Blackens the last cell, far outside the small source, so loading must clear it rather than
  // just overlay 10 by 4 pixels.
  Click(61, 15, Qt::LeftButton);
  QImage small(10, 4, QImage::Format_RGB32);
  small.fill(Qt::black);
  EXPECT_TRUE(Image.SetBitmap(&small));
  EXPECT_EQ(BlackCount(), 40);
  EXPECT_EQ(Image.GetPixel(9, 3), Black);
  EXPECT_EQ(Image.GetPixel(10, 3), White);
  EXPECT_EQ(Image.GetPixel(61, 15), White);

  QImage large(100, 30, QImage::Format_RGB32);
  large.fill(Qt::white);
  large.setPixel(61, 15, qRgb(0, 0, 0));
  // This pixel and the next lie one column and one row beyond the grid; if either leaked in, the
  // count below would not be 1.
  large.setPixel(62, 15, qRgb(0, 0, 0));
  large.setPixel(61, 16, qRgb(0, 0, 0));
  EXPECT_TRUE(Image.SetBitmap(&large));
  EXPECT_EQ(BlackCount(), 1);
  EXPECT_EQ(Image.GetPixel(61, 15), Black);

  // A null source is reported as false but still clears the picture: the black cell loaded above
  // is gone.
  EXPECT_FALSE(Image.SetBitmap(nullptr));
  EXPECT_EQ(BlackCount(), 0);
}

TEST_F(PaintImage, GetBitmapHoldsExactlyTheDrawnPixelsAndIsWrittenOnlyAfterAChange) {
  Click(0, 0, Qt::LeftButton);
  Click(61, 15, Qt::LeftButton);
  QImage* bitmap = Image.GetBitmap();
  ASSERT_EQ(bitmap->size(), QSize(62, 16));
  int black = 0;
  for (int x = 0; x < 62; ++x)
    for (int y = 0; y < 16; ++y) black += bitmap->pixel(x, y) == qRgb(0, 0, 0);
  EXPECT_EQ(black, 2);
  EXPECT_EQ(bitmap->pixel(61, 15), qRgb(0, 0, 0));
  // Not rewritten without drawing in between: a mark left in it stays.
  bitmap->setPixel(30, 8, qRgb(0, 0, 0));
  EXPECT_EQ(Image.GetBitmap()->pixel(30, 8), qRgb(0, 0, 0));
  // A click elsewhere is enough to rewrite the whole bitmap, which wipes the mark at (30, 8).
  Click(1, 1, Qt::LeftButton);
  EXPECT_EQ(Image.GetBitmap()->pixel(30, 8), qRgb(255, 255, 255));
}

TEST_F(PaintImage, ABitmapChangedByTheCallerBecomesThePicture) {
  QImage* bitmap = Image.GetBitmap();
  bitmap->fill(Qt::black);
  Image.BitmapChanged();
  EXPECT_EQ(BlackCount(), 62 * 16);
}

TEST_F(PaintImage, NewDimensionsReloadThePixelsAsTheBitmapWasLastReadOut) {
  Click(2, 2, Qt::LeftButton);
  // Called for its effect: it writes the first click into the bitmap. The click at (3, 3) comes
  // after it, so the reload caused by the new width loses that one.
  Image.GetBitmap();
  Click(3, 3, Qt::LeftButton);
  Image.SetPixelWidth(4);
  EXPECT_EQ(Image.size(), QSize(248, 128));
  EXPECT_EQ(Image.GetPixel(2, 2), Black);
  EXPECT_EQ(Image.GetPixel(3, 3), White);
}

}  // namespace
