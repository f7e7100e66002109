/*
 * Copies pictures between TBitmap and QImage pixel by pixel, going through RGB32 in both
 * directions so that a row of QRgb values can be read or written directly. A monochrome picture
 * keeps that mark on the way: BitmapToImage reduces it to one bit, and ImageToBitmap sets the flag
 * again.
 */
#include "keshgui/BitmapImage.h"

#include <QPainter>

QImage BitmapToImage(const TBitmap& bitmap) {
  if (bitmap.Empty()) return QImage();
  QImage image(bitmap.GetWidth(), bitmap.GetHeight(), QImage::Format_RGB32);
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    const TRGB* in = bitmap.ScanLine(y);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x) out[x] = qRgb(in[x].R, in[x].G, in[x].B);
  }
  return bitmap.GetMonochrome() ? MonochromeImage(image) : image;
}

bool IsMonochromeImage(const QImage& image) {
  return image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
}

QImage MonochromeImage(const QImage& image) {
  if (image.isNull()) return QImage();
  const QImage source = image.convertToFormat(QImage::Format_RGB32);
  QImage result(source.size(), QImage::Format_Mono);
  result.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  for (int y = 0; y < source.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    // The mask drops the unused top byte; 0xFEFEFE, nearly white, still becomes black.
    for (int x = 0; x < source.width(); ++x)
      result.setPixel(x, y, (in[x] & 0xFFFFFFu) == 0xFFFFFFu ? 1 : 0);
  }
  return result;
}

TBitmap ImageToBitmap(const QImage& image) {
  if (image.isNull()) return TBitmap();
  QImage opaque(image.size(), QImage::Format_RGB32);
  opaque.fill(Qt::white);
  {
    // The painter ends with this block, before the pixels are read.
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
  }
  TBitmap bitmap(opaque.width(), opaque.height());
  for (int y = 0; y < opaque.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(opaque.constScanLine(y));
    for (int x = 0; x < opaque.width(); ++x)
      bitmap.SetPixel(x, y,
                      {static_cast<uint8_t>(qRed(in[x])), static_cast<uint8_t>(qGreen(in[x])),
                       static_cast<uint8_t>(qBlue(in[x]))});
  }
  // The format is asked of the original, as the copy is RGB32.
  if (IsMonochromeImage(image)) bitmap.SetMonochrome(true);
  return bitmap;
}
