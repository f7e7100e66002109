// The GUI's edge of pictures: a TBitmap shown by Qt becomes a QImage here, and a picture
// that only Qt can read (a JPEG unit front) becomes a TBitmap.
#pragma once

#include <QImage>

#include "kel_common/Kel_Picture.h"

// An image of the same size and pixels, one bit per pixel for a monochrome bitmap and RGB32
// otherwise; an empty bitmap gives a null image.
QImage BitmapToImage(const TBitmap& bitmap);
// The image's pixels; transparent parts are laid over white, the paper labels are drawn on.
// An image of one bit per pixel gives a monochrome bitmap.
TBitmap ImageToBitmap(const QImage& image);

// One bit per pixel, as a monochrome TBitmap holds a picture: white stays white, every other
// colour becomes black. Such an image is written as a BMP of one bit per pixel.
QImage MonochromeImage(const QImage& image);
bool IsMonochromeImage(const QImage& image);
