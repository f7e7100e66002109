/*
 * Keeps a grid of colours in Pixels and derives three images from it. SetPixel stores a cell and
 * paints its block into Zoomed; CopyToPicture then hands Zoomed to FPicture, which is what
 * paintEvent draws. RealSize, with one pixel per cell, is rebuilt from the cells only when
 * GetBitmap finds BitmapStale set, and BitmapChanged goes the other way, from RealSize back into
 * the cells. The hover colour is painted into Zoomed alone, so it never reaches Pixels or
 * RealSize. Bulk changes run between BeginUpdate and EndUpdate and must call CopyToPicture and
 * update themselves afterwards.
 */
#include "installation/gui/Kel_TPaintImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "keshgui/BitmapImage.h"
#include "keshgui/ReportingApplication.h"

namespace {

constexpr uint32_t White = 0xFFFFFF;

// Cells hold plain 0xRRGGBB while the images need an opaque top byte: 0x808080 becomes 0xFF808080
// here, and FromRgb takes the byte off again.
QRgb ToRgb(uint32_t colour) { return 0xFF000000u | (colour & 0xFFFFFFu); }
uint32_t FromRgb(QRgb rgb) { return rgb & 0xFFFFFFu; }

// The content that fits stays where it was; the rest is white.
QImage Resized(const QImage& image, int width, int height) {
  QImage result(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
  result.fill(ToRgb(White));
  if (!image.isNull() && !result.isNull()) {
    QPainter painter(&result);
    painter.drawImage(0, 0, image);
  }
  return result;
}

}  // namespace

TPaintImage::TPaintImage(QWidget* parent)
    : QWidget(parent), Pixels(1, std::vector<uint32_t>(1, White)) {
  setMouseTracking(true);
  Resize();
}

// Pixels must have its new shape before Resize runs, because Resize reloads the cells and SetPixel
// checks indexes against FColumns and FRows only. A negative count becomes 0.
void TPaintImage::SetColumns(int32_t count) {
  FColumns = std::max(count, 0);
  Pixels.resize(FColumns, std::vector<uint32_t>(FRows, White));
  Resize();
}

void TPaintImage::SetRows(int32_t count) {
  FRows = std::max(count, 0);
  for (auto& column : Pixels) column.resize(FRows, White);
  Resize();
}

void TPaintImage::SetPixelWidth(int32_t count) {
  FPixelWidth = std::max(count, 1);
  Resize();
}

void TPaintImage::SetPixelHeight(int32_t count) {
  FPixelHeight = std::max(count, 1);
  Resize();
}

// Does nothing without AutoSize. Otherwise it fits the widget and both images to the grid, then
// lets BitmapChanged load the cells from RealSize, which repaints every block at the present cell
// size.
void TPaintImage::Resize() {
  if (!AutoSize) return;
  const int width = FColumns * FPixelWidth;
  const int height = FRows * FPixelHeight;
  setFixedSize(width, height);
  Zoomed = Resized(Zoomed, width, height);
  FPicture = Zoomed;
  // Asked before Resized, whose result is always 32-bit; afterwards the two-colour form could no
  // longer be recognised.
  const bool monochrome = IsMonochromeImage(RealSize);
  RealSize = Resized(RealSize, FColumns, FRows);
  if (monochrome) RealSize = MonochromeImage(RealSize);
  BitmapChanged();
}

bool TPaintImage::IsValidCell(int32_t column, int32_t row) const {
  return column >= 0 && column < FColumns && row >= 0 && row < FRows;
}

uint32_t TPaintImage::GetPixel(int32_t column, int32_t row) const {
  return IsValidCell(column, row) ? Pixels[column][row] : White;
}

void TPaintImage::SetPixel(int32_t column, int32_t row, uint32_t colour) {
  if (!IsValidCell(column, row)) return;
  Pixels[column][row] = colour & 0xFFFFFFu;
  PaintCell(column, row, colour);
}

// Touches Zoomed but not Pixels, which is how a hover can be laid over a cell and taken off again.
// With cells 8 wide, column 2 covers x from 16 up to but not including 24. The block is clipped to
// Zoomed, since setPixel needs coordinates inside the image.
void TPaintImage::PaintCell(int32_t column, int32_t row, uint32_t colour) {
  const int left = column * FPixelWidth;
  const int top = row * FPixelHeight;
  const int right = std::min(left + FPixelWidth, Zoomed.width());
  const int bottom = std::min(top + FPixelHeight, Zoomed.height());
  for (int y = std::max(top, 0); y < bottom; ++y)
    for (int x = std::max(left, 0); x < right; ++x) Zoomed.setPixel(x, y, ToRgb(colour));
  // During an update the copy and the repaint are left to whoever ends it, so a bulk load costs
  // one copy and not one for each cell.
  if (IsUpdating()) return;
  CopyToPicture();
  update();
}

// QImage shares its data until one side is written, so the assignment is cheap and later painting
// in Zoomed leaves FPicture as it was.
void TPaintImage::CopyToPicture() {
  FPicture = Zoomed;
  BitmapStale = true;
}

// Updates nest by counting, and a surplus call leaves the count at 0. Nothing is repainted here.
void TPaintImage::EndUpdate() {
  if (UpdateCount > 0) --UpdateCount;
}

void TPaintImage::Clear() {
  BeginUpdate();
  for (int32_t column = 0; column < FColumns; ++column)
    for (int32_t row = 0; row < FRows; ++row) SetPixel(column, row, White);
  EndUpdate();
  CopyToPicture();
  update();
}

// Fills the whole grid: pixels beyond the grid are dropped and cells beyond the bitmap turn white.
// A 16 by 16 bitmap in a 32 by 32 grid sets columns 16 to 31 of the first 16 rows white, then rows
// 16 to 31 entirely.
bool TPaintImage::LoadFromBitmap(const QImage* source) {
  if (!source) {
    Clear();
    return false;
  }
  BeginUpdate();
  try {
    const QImage image = source->convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < image.height(); ++row) {
      for (int column = 0; column < image.width(); ++column)
        if (IsValidCell(column, row)) SetPixel(column, row, FromRgb(image.pixel(column, row)));
      if (row < FRows)
        for (int32_t column = image.width(); column < FColumns; ++column)
          SetPixel(column, row, White);
    }
    for (int32_t row = std::max(image.height(), 0); row < FRows; ++row)
      for (int32_t column = 0; column < FColumns; ++column) SetPixel(column, row, White);
  } catch (...) {
    // The count must come down on a failure too, or PaintCell would hold back its copy for good.
    // What was loaded before the failure is shown.
    EndUpdate();
    CopyToPicture();
    update();
    throw;
  }
  EndUpdate();
  CopyToPicture();
  update();
  return true;
}

bool TPaintImage::SaveToBitmap(QImage* target) const {
  if (!target) return false;
  // A monochrome target stays monochrome, as a two-colour icon is stored.
  const bool monochrome = IsMonochromeImage(*target);
  // A new QImage starts with undefined pixels; the loops write each one, so no fill is needed.
  QImage picture(FColumns, FRows, QImage::Format_RGB32);
  for (int32_t column = 0; column < FColumns; ++column)
    for (int32_t row = 0; row < FRows; ++row)
      picture.setPixel(column, row, ToRgb(Pixels[column][row]));
  *target = monochrome ? MonochromeImage(picture) : picture;
  return true;
}

// The given bitmap is copied into the cells and not kept. RealSize follows at the next GetBitmap
// and keeps its own colour form, not that of the given bitmap.
bool TPaintImage::SetBitmap(const QImage* bitmap) {
  const bool loaded = LoadFromBitmap(bitmap);
  BitmapStale = true;
  return loaded;
}

QImage* TPaintImage::GetBitmap() {
  if (BitmapStale) {
    UpdatingBitmap = true;
    SaveToBitmap(&RealSize);
    UpdatingBitmap = false;
    BitmapStale = false;
  }
  return &RealSize;
}

// Loading sets BitmapStale through CopyToPicture. The last line clears it again when the sizes
// agree, since RealSize then already matches the grid.
void TPaintImage::BitmapChanged() {
  if (UpdatingBitmap) return;
  LoadFromBitmap(&RealSize);
  // A file of another size loaded into the bitmap shows its top-left part; read out, the
  // picture keeps the grid's size.
  BitmapStale = RealSize.width() != FColumns || RealSize.height() != FRows;
}

void TPaintImage::paintEvent(QPaintEvent*) {
  RunReporting([&] {
    QPainter painter(this);
    painter.drawImage(0, 0, FPicture);
  });
}

void TPaintImage::DrawAt(int32_t column, int32_t row) {
  if (IsValidCell(column, row))
    SetPixel(column, row, RightButton ? BackgroundColour : ForegroundColour);
}

// Only remembers the cell and the button. The cell is drawn by a move while the button is held, or
// by a release in the same cell.
void TPaintImage::mousePressEvent(QMouseEvent* event) {
  RunReporting([&] {
    if (ReadOnly) return;
    const QPoint at = event->position().toPoint();
    emit MouseDown(at.x(), at.y());
    DownColumn = ColumnAt(at.x());
    DownRow = RowAt(at.y());
    Drawing = true;
    RightButton = event->button() == Qt::RightButton;
  });
}

void TPaintImage::mouseMoveEvent(QMouseEvent* event) {
  RunReporting([&] {
    if (ReadOnly) return;
    const QPoint at = event->position().toPoint();
    emit MouseMove(at.x(), at.y());
    const int32_t column = ColumnAt(at.x());
    const int32_t row = RowAt(at.y());
    if (Drawing) {
      DrawAt(column, row);
      return;
    }
    // Moving within one cell repaints nothing. On a change the old cell gets its stored colour
    // back before the new one is shown in HoverColour.
    if (column == HoverColumn && row == HoverRow) return;
    if (IsValidCell(HoverColumn, HoverRow))
      PaintCell(HoverColumn, HoverRow, Pixels[HoverColumn][HoverRow]);
    HoverColumn = column;
    HoverRow = row;
    if (IsValidCell(column, row)) PaintCell(column, row, HoverColour);
  });
}

void TPaintImage::mouseReleaseEvent(QMouseEvent* event) {
  RunReporting([&] {
    if (ReadOnly) return;
    const QPoint at = event->position().toPoint();
    emit MouseUp(at.x(), at.y());
    Drawing = false;
    const int32_t column = ColumnAt(at.x());
    const int32_t row = RowAt(at.y());
    // A plain click is drawn here. A release in another cell adds nothing, as the moves of the
    // drag did the drawing.
    if (column == DownColumn && row == DownRow) DrawAt(column, row);
  });
}
