// The GUI's edge of pictures: a TBitmap shown by Qt becomes a QImage here, and a picture
// that only Qt can read (a JPEG unit front) becomes a TBitmap.
#pragma once

#include <QImage>

#include "kel_common/Kel_Picture.h"

// An RGB32 image of the same size and pixels; an empty bitmap gives a null image.
QImage BitmapToImage(const TBitmap& bitmap);
// The image's pixels; transparent parts are laid over white, the paper labels are drawn on.
TBitmap ImageToBitmap(const QImage& image);
