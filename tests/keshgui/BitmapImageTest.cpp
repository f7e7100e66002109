#include <gtest/gtest.h>

#include "keshgui/BitmapImage.h"

// Red stays red on the way to Qt and back (no blue-red swap), odd widths keep their last
// column, and transparency comes back as white.
TEST(BitmapImage, PixelsCrossToQtAndBack) {
  TBitmap bitmap(3, 2);
  bitmap.SetPixel(0, 0, {255, 0, 0});
  bitmap.SetPixel(2, 1, {0x12, 0x34, 0x56});
  const QImage image = BitmapToImage(bitmap);
  ASSERT_EQ(image.size(), QSize(3, 2));
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(2, 1), qRgb(0x12, 0x34, 0x56));
  EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));

  QImage withAlpha = image.convertToFormat(QImage::Format_ARGB32);
  withAlpha.setPixel(1, 0, qRgba(0, 0, 0, 0));
  const TBitmap back = ImageToBitmap(withAlpha);
  ASSERT_EQ(back.GetWidth(), 3);
  ASSERT_EQ(back.GetHeight(), 2);
  EXPECT_EQ(back.GetPixel(0, 0), (TRGB{255, 0, 0}));
  EXPECT_EQ(back.GetPixel(1, 0), rgbWhite);
  EXPECT_EQ(back.GetPixel(2, 1), (TRGB{0x12, 0x34, 0x56}));

  EXPECT_TRUE(BitmapToImage(TBitmap()).isNull());
  EXPECT_TRUE(ImageToBitmap(QImage()).Empty());
}

// A two-colour picture stays one: the gallery's files and the project's uploads are written
// one bit per pixel, every colour but white turning black.
TEST(BitmapImage, MonochromeCrossesAsMonochrome) {
  QImage colours(3, 1, QImage::Format_RGB32);
  colours.setPixel(0, 0, qRgb(255, 255, 255));
  colours.setPixel(1, 0, qRgb(200, 200, 200));
  colours.setPixel(2, 0, qRgb(0, 0, 0));
  const QImage mono = MonochromeImage(colours);
  ASSERT_TRUE(IsMonochromeImage(mono));
  EXPECT_FALSE(IsMonochromeImage(colours));
  EXPECT_EQ(mono.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(mono.pixel(1, 0), qRgb(0, 0, 0));
  EXPECT_EQ(mono.pixel(2, 0), qRgb(0, 0, 0));

  const TBitmap bitmap = ImageToBitmap(mono);
  EXPECT_TRUE(bitmap.GetMonochrome());
  EXPECT_EQ(static_cast<uint8_t>(bitmap.SaveToBytes()[28]), 1) << "bits per pixel";
  EXPECT_FALSE(ImageToBitmap(colours).GetMonochrome());
  const QImage back = BitmapToImage(bitmap);
  EXPECT_TRUE(IsMonochromeImage(back));
  EXPECT_EQ(back.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(back.pixel(1, 0), qRgb(0, 0, 0));
}
