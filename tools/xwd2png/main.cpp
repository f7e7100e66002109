// xwd2png IN.xwd OUT.png: the frame buffer file that Xvfb keeps with -fbdir (an XWD dump of
// the screen, 24 or 32 bits a pixel in Z format) written as a PNG. Exit status 0 when the
// picture shows something, 3 when it is one colour only (blank), 1 when the dump cannot be
// read or the PNG not written.
#include <QImage>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Positions of the 32-bit words in the dump's header, so the order must follow the file format.
// HeaderWords is set by hand because the header has more words than are named here; its 25 words
// take 100 bytes.
enum : int {
  HeaderSize,
  FileVersion,
  PixmapFormat,
  PixmapDepth,
  PixmapWidth,
  PixmapHeight,
  XOffset,
  ByteOrder,
  BitmapUnit,
  BitmapBitOrder,
  BitmapPad,
  BitsPerPixel,
  BytesPerLine,
  VisualClass,
  RedMask,
  GreenMask,
  BlueMask,
  BitsPerRgb,
  ColormapEntries,
  NColors,
  HeaderWords = 25
};

uint32_t BigEndian(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Counts the zero bits below the mask's lowest set bit: 0x00FF0000 gives 16. The test for a
// non-zero mask ends the loop for 0, which would otherwise shift forever.
int Shift(uint32_t mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: xwd2png IN.xwd OUT.png\n");
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
  // A file that cannot be opened gives an empty vector and ends here too.
  if (bytes.size() < HeaderWords * 4) {
    std::fprintf(stderr, "xwd2png: %s is no XWD dump\n", argv[1]);
    return 1;
  }
  uint32_t header[HeaderWords];
  for (int i = 0; i < HeaderWords; ++i) header[i] = BigEndian(&bytes[i * 4]);
  const uint32_t width = header[PixmapWidth], height = header[PixmapHeight];
  const uint32_t bitsPerPixel = header[BitsPerPixel], bytesPerLine = header[BytesPerLine];
  // The pixels follow the header, whose own size field is used since a window name may extend it
  // past 100 bytes, and the colour table of 12 bytes an entry.
  const size_t start = size_t(header[HeaderSize]) + size_t(header[NColors]) * 12;
  if (header[FileVersion] != 7 || header[PixmapFormat] != 2 ||
      (bitsPerPixel != 32 && bitsPerPixel != 24) ||
      start + size_t(bytesPerLine) * height > bytes.size()) {
    std::fprintf(stderr, "xwd2png: %s is not a 24 or 32 bit Z-format dump\n", argv[1]);
    return 1;
  }
  // This order applies to the pixel bytes only; the header words are read as big-endian whatever
  // it says.
  const bool msbFirst = header[ByteOrder] != 0;
  const uint32_t masks[3] = {header[RedMask], header[GreenMask], header[BlueMask]};
  QImage image(int(width), int(height), QImage::Format_RGB32);
  bool blank = true;
  uint32_t first = 0;
  for (uint32_t y = 0; y < height; ++y) {
    const unsigned char* line = &bytes[start + size_t(y) * bytesPerLine];
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = line + size_t(x) * (bitsPerPixel / 8);
      uint32_t pixel = 0;
      const int count = int(bitsPerPixel / 8);
      // Puts the bytes together independently of the host's order: 10 20 30 00 (hex) becomes
      // 0x00302010 with the least significant byte first, and 0x10203000 otherwise.
      for (int b = 0; b < count; ++b)
        pixel |= uint32_t(p[b]) << (msbFirst ? 8 * (count - 1 - b) : 8 * b);
      int rgb[3];
      for (int c = 0; c < 3; ++c) rgb[c] = int((pixel & masks[c]) >> Shift(masks[c])) & 0xFF;
      const uint32_t colour = qRgb(rgb[0], rgb[1], rgb[2]);
      if (x == 0 && y == 0) first = colour;
      // Compares the converted colours, not the raw pixels, so differing bits outside the three
      // masks don't make a picture count as non-blank.
      if (colour != first) blank = false;
      image.setPixel(int(x), int(y), colour);
    }
  }
  if (!image.save(argv[2], "PNG")) {
    std::fprintf(stderr, "xwd2png: cannot write %s\n", argv[2]);
    return 1;
  }
  // A blank picture has been saved by now as well, so status 3 still comes with a PNG.
  return blank ? 3 : 0;
}
