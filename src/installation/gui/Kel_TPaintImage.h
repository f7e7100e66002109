// A small two-colour picture shown magnified, one block of screen pixels per picture pixel,
// that the user draws on with the mouse: left button black, right button white, the cell
// under the pointer shown grey while no button is held. Read-only, it is the preview of a
// label graphic. Its content goes in and out as an ordinary bitmap of the picture's own size.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <vector>

class TPaintImage : public QWidget {
  Q_OBJECT
 public:
  explicit TPaintImage(QWidget* parent = nullptr);

  bool ReadOnly = false;
  bool AutoSize = true;
  uint32_t ForegroundColour = 0x000000;
  uint32_t BackgroundColour = 0xFFFFFF;
  static constexpr uint32_t HoverColour = 0x808080;

  int32_t Columns() const { return FColumns; }
  int32_t Rows() const { return FRows; }
  int32_t PixelWidth() const { return FPixelWidth; }
  int32_t PixelHeight() const { return FPixelHeight; }
  void SetColumns(int32_t count);
  void SetRows(int32_t count);
  void SetPixelWidth(int32_t count);
  void SetPixelHeight(int32_t count);

  bool IsValidCell(int32_t column, int32_t row) const;
  uint32_t GetPixel(int32_t column, int32_t row) const;
  void SetPixel(int32_t column, int32_t row, uint32_t colour);

  void BeginUpdate() { ++UpdateCount; }
  void EndUpdate();
  bool IsUpdating() const { return UpdateCount > 0; }
  void Clear();

  // False for a null bitmap, which clears the picture.
  bool SetBitmap(const QImage* bitmap);
  // The picture at its own size, owned by the control; written from the pixels only when
  // they changed since the last call.
  QImage* GetBitmap();
  // A caller that changed the bitmap GetBitmap gave (a file loaded into it) tells the control.
  void BitmapChanged();

  // What the screen shows, magnified, hover included.
  const QImage& Picture() const { return FPicture; }

 signals:
  // The control's own mouse events, after its drawing; none while read-only.
  void MouseDown(int x, int y);
  void MouseMove(int x, int y);
  void MouseUp(int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Resize();
  void PaintCell(int32_t column, int32_t row, uint32_t colour);
  void CopyToPicture();
  bool LoadFromBitmap(const QImage* source);
  bool SaveToBitmap(QImage* target) const;
  void DrawAt(int32_t column, int32_t row);
  int32_t ColumnAt(int x) const { return x / FPixelWidth; }
  int32_t RowAt(int y) const { return y / FPixelHeight; }

  int32_t FColumns = 1;
  int32_t FRows = 1;
  int32_t FPixelWidth = 1;
  int32_t FPixelHeight = 1;
  std::vector<std::vector<uint32_t>> Pixels;  // [column][row]
  int32_t HoverColumn = 0;
  int32_t HoverRow = 0;
  bool RightButton = false;
  bool Drawing = false;
  int32_t DownColumn = 0;
  int32_t DownRow = 0;
  QImage Zoomed;
  QImage FPicture;
  QImage RealSize;
  bool UpdatingBitmap = false;
  bool BitmapStale = true;
  int32_t UpdateCount = 0;
};
