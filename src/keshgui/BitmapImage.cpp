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
  return image;
}

TBitmap ImageToBitmap(const QImage& image) {
  if (image.isNull()) return TBitmap();
  QImage opaque(image.size(), QImage::Format_RGB32);
  opaque.fill(Qt::white);
  {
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
  return bitmap;
}
