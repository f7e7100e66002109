/*
 * Reads BMP bytes into an array of colours held row by row from the top, and writes that array
 * back as BMP. Loading checks the headers, prepares the channel masks or the colour table, decodes
 * into a local array and only then replaces the picture's fields, so an exception on the way
 * leaves the old picture whole. Saving picks 1 or 24 bits per pixel by the monochrome mark.
 * Methods that alter the picture end in Changed, which calls OnChange once the new state is in
 * place.
 */
#include "kel_common/Kel_Picture.h"

#include <algorithm>
#include <bit>
#include <system_error>

#include "kel_common/Kel_Files.h"
#include "platform/AtomicFile.h"

namespace {

constexpr uint32_t FileHeaderSize = 14;
constexpr uint32_t CoreHeaderSize = 12;  // the oldest form: 16-bit sizes, 3-byte colour table
constexpr uint32_t InfoHeaderSize = 40;
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;

[[noreturn]] void Invalid(const std::string& why) {
  throw EInvalidGraphic("Bitmap image is not valid: " + why);
}

// Little-endian fields, every read checked against the end of the bytes.
class TBytesReader {
 public:
  explicit TBytesReader(std::string_view bytes) : Bytes(bytes) {}
  uint8_t U8(uint64_t at) const {
    Need(at, 1);
    return static_cast<uint8_t>(Bytes[at]);
  }
  uint16_t U16(uint64_t at) const {
    Need(at, 2);
    return static_cast<uint16_t>(U8(at) | (U8(at + 1) << 8));
  }
  uint32_t U32(uint64_t at) const {
    Need(at, 4);
    return U16(at) | (static_cast<uint32_t>(U16(at + 2)) << 16);
  }
  int32_t I32(uint64_t at) const { return static_cast<int32_t>(U32(at)); }
  // Subtracts instead of adding at and count, so a huge offset cannot wrap around and pass. The
  // first test keeps that subtraction from going below zero.
  void Need(uint64_t at, uint64_t count) const {
    if (at > Bytes.size() || count > Bytes.size() - at) Invalid("the file ends too early");
  }

 private:
  std::string_view Bytes;
};

// One colour channel of a 16- or 32-bit pixel, scaled to 8 bits.
struct TChannel {
  uint32_t Mask = 0;
  int Shift = 0;
  uint32_t Max = 0;

  // Turns a mask into a shift and a largest value: 0x7C00 gives Shift 10 and Max 31. An empty mask
  // must be refused first, since it would mean a shift by 32 and later a division by zero.
  static TChannel Of(uint32_t mask) {
    if (mask == 0) Invalid("a colour mask is empty");
    TChannel c;
    c.Mask = mask;
    c.Shift = std::countr_zero(mask);
    c.Max = mask >> c.Shift;
    // Max is an unbroken run of ones exactly when adding 1 clears all its bits: 31 & 32 is 0,
    // while 5 & 6 is 4 and raises.
    if ((c.Max & (c.Max + 1)) != 0) Invalid("a colour mask has gaps");
    return c;
  }
  // Adding Max / 2 rounds to the nearest value: with Max 31, a field of 16 gives (16 * 255 + 15) /
  // 31 = 132. The product is 64-bit because a wide mask would overflow 32 bits. Only valid on a
  // channel made by Of; a default one has Max 0.
  uint8_t From(uint32_t pixel) const {
    return static_cast<uint8_t>((static_cast<uint64_t>((pixel & Mask) >> Shift) * 255 + Max / 2) /
                                Max);
  }
};

void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

// BMP rows are padded to whole groups of 4 bytes. 62 pixels at 1 bit take 8 bytes; 3 pixels at 24
// bits hold 9 and take 12.
uint64_t RowBytes(uint64_t width, uint32_t bitsPerPixel) {
  return (width * bitsPerPixel + 31) / 32 * 4;
}

TRGB Reduced(TRGB colour) { return colour == rgbWhite ? rgbWhite : rgbBlack; }

}  // namespace

TBitmap::TBitmap(int32_t width, int32_t height) { SetSize(width, height); }

TBitmap::TBitmap(const TBitmap& other)
    : TObject(),
      Width(other.Width),
      Height(other.Height),
      Monochrome(other.Monochrome),
      Pixels(other.Pixels) {}

// Leaves this picture's own OnChange in place and calls it; assigning a picture to itself raises
// no event.
void TBitmap::Assign(const TBitmap& source) {
  if (&source == this) return;
  Width = source.Width;
  Height = source.Height;
  Monochrome = source.Monochrome;
  Pixels = source.Pixels;
  Changed();
}

// An unchanged size returns without an event. Otherwise the overlap is copied into a new white
// buffer, which also suits a monochrome picture.
void TBitmap::SetSize(int32_t width, int32_t height) {
  KEL_ASSERT(width >= 0 && height >= 0, "Negative bitmap size");
  if (width == Width && height == Height) return;
  std::vector<TRGB> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), rgbWhite);
  for (int32_t y = 0; y < std::min(height, Height); ++y)
    for (int32_t x = 0; x < std::min(width, Width); ++x)
      pixels[static_cast<size_t>(y) * width + x] = Pixels[IndexOf(x, y)];
  // Width and Height change only after the copy, because IndexOf works with the old size while the
  // old pixels are read.
  Pixels = std::move(pixels);
  Width = width;
  Height = height;
  Changed();
}

size_t TBitmap::IndexOf(int32_t x, int32_t y) const {
  KEL_ASSERT(x >= 0 && x < Width && y >= 0 && y < Height, "Pixel outside the bitmap");
  return static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x);
}

TRGB TBitmap::GetPixel(int32_t x, int32_t y) const { return Pixels[IndexOf(x, y)]; }

// Raises the change event on each call, even when the stored colour stays the same.
void TBitmap::SetPixel(int32_t x, int32_t y, TRGB colour) {
  Pixels[IndexOf(x, y)] = Monochrome ? Reduced(colour) : colour;
  Changed();
}

// The pointer leads into Pixels, so it must not be kept across SetSize, Assign or a load, which
// replace that storage.
const TRGB* TBitmap::ScanLine(int32_t y) const {
  KEL_ASSERT(y >= 0 && y < Height, "Row outside the bitmap");
  return Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(Width);
}

// Switching off does not bring back colours: the reduction to black and white overwrote them.
void TBitmap::SetMonochrome(bool monochrome) {
  if (monochrome == Monochrome) return;
  Monochrome = monochrome;
  if (Monochrome)
    for (TRGB& p : Pixels) p = Reduced(p);
  Changed();
}

void TBitmap::Changed() {
  if (OnChange) OnChange(this);
}

void TBitmap::LoadFromBytes(std::string_view bytes) {
  if (bytes.empty()) {
    Width = Height = 0;
    Monochrome = false;
    Pixels.clear();
    Changed();
    return;
  }
  const TBytesReader r(bytes);
  // The size test comes first so that the signature and the offset at byte 10 can be read.
  if (bytes.size() < FileHeaderSize || bytes.substr(0, 2) != "BM") Invalid("no bitmap file header");
  const uint32_t dataOffset = r.U32(10);
  const uint32_t headerSize = r.U32(FileHeaderSize);
  const bool core = headerSize == CoreHeaderSize;
  // The information header and its later versions (52, 56, 108 and 124 bytes) begin alike.
  if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
      headerSize != 124)
    Invalid("unknown header size " + std::to_string(headerSize));
  r.Need(FileHeaderSize, headerSize);
  const uint64_t h = FileHeaderSize;
  // Signed 64-bit, so that a height of -2147483648 can be negated below; the result exceeds
  // INT32_MAX and is refused as a bad size.
  int64_t width, height;
  uint32_t planes, bits, compression = BI_RGB, colorsUsed = 0;
  if (core) {
    width = r.U16(h + 4);
    height = r.U16(h + 6);
    planes = r.U16(h + 8);
    bits = r.U16(h + 10);
  } else {
    width = r.I32(h + 4);
    height = r.I32(h + 8);
    planes = r.U16(h + 12);
    bits = r.U16(h + 14);
    compression = r.U32(h + 16);
    colorsUsed = r.U32(h + 32);
  }
  if (planes != 1) Invalid("planes must be 1");
  // A negative height marks rows stored from the top; only the row lookup further down needs to
  // know.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) Invalid("bad size");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    Invalid("unknown pixel depth " + std::to_string(bits));
  if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bits == 16 || bits == 32)))
    Invalid("compression " + std::to_string(compression) + " is not read");

  uint64_t afterHeader = h + headerSize;
  TChannel red, green, blue;
  if (bits == 16 || bits == 32) {
    // Without masks in the file, 16-bit pixels hold five bits per colour, with red highest.
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bits == 32) masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
    if (compression == BI_BITFIELDS) {
      // Headers of 52 bytes and more hold the masks; the plain one is followed by them.
      const uint64_t at = headerSize >= 52 ? h + InfoHeaderSize : afterHeader;
      for (int i = 0; i < 3; ++i) masks[i] = r.U32(at + 4 * i);
      // Masks that follow a plain header push back the earliest place where pixel data may start.
      if (headerSize < 52) afterHeader += 12;
    }
    red = TChannel::Of(masks[0]);
    green = TChannel::Of(masks[1]);
    blue = TChannel::Of(masks[2]);
  }

  std::vector<TRGB> palette;
  if (bits <= 8) {
    const uint32_t most = 1u << bits;
    // Checked before the resize, so a damaged count cannot ask for a huge table.
    if (colorsUsed > most) Invalid("colour table larger than the pixel depth allows");
    // A count of 0 means a full table: 16 entries at 4 bits.
    palette.resize(colorsUsed ? colorsUsed : most);
    const uint32_t entrySize = core ? 3 : 4;
    r.Need(afterHeader, static_cast<uint64_t>(palette.size()) * entrySize);
    for (size_t i = 0; i < palette.size(); ++i) {
      const uint64_t at = afterHeader + i * entrySize;
      // Entries are stored blue, green, red; the fourth byte of the longer form is skipped.
      palette[i] = {r.U8(at + 2), r.U8(at + 1), r.U8(at)};
    }
    afterHeader += static_cast<uint64_t>(palette.size()) * entrySize;
  }
  if (dataOffset < afterHeader) Invalid("pixel data overlaps the header");
  const uint64_t stride = RowBytes(static_cast<uint64_t>(width), bits);
  // Dividing the bytes left by the height avoids the overflow that stride * height could meet. As
  // each row must really be present, this also bounds the pixel array allocated next by the size
  // of the input.
  if (dataOffset > bytes.size() ||
      stride > (bytes.size() - dataOffset) / static_cast<uint64_t>(height))
    Invalid("the pixel data ends too early");

  const auto w = static_cast<int32_t>(width);
  const auto hgt = static_cast<int32_t>(height);
  std::vector<TRGB> pixels(static_cast<size_t>(w) * static_cast<size_t>(hgt));
  for (int32_t y = 0; y < hgt; ++y) {
    // Output row 0 is the top one, which in a bottom-up file is the last stored: with 16 rows, y =
    // 0 reads stored row 15.
    const uint64_t row = dataOffset + stride * static_cast<uint64_t>(topDown ? y : hgt - 1 - y);
    TRGB* out = pixels.data() + static_cast<size_t>(y) * w;
    for (int32_t x = 0; x < w; ++x) {
      switch (bits) {
        case 1:
        case 4:
        case 8: {
          const uint64_t bit = static_cast<uint64_t>(x) * bits;
          // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 0 gives shift
          // 4 and x = 1 gives shift 0. As 1, 4 and 8 divide 8, no pixel spans two bytes.
          const uint32_t shift = 8 - bits - bit % 8;
          const uint32_t index = (r.U8(row + bit / 8) >> shift) & ((1u << bits) - 1);
          // A table may be shorter than the depth allows, so an index that fits its bits can still
          // lie past the end.
          if (index >= palette.size()) Invalid("a pixel names no colour of the table");
          out[x] = palette[index];
          break;
        }
        case 24: {
          const uint64_t at = row + static_cast<uint64_t>(x) * 3;
          out[x] = {r.U8(at + 2), r.U8(at + 1), r.U8(at)};
          break;
        }
        default: {
          const uint64_t at = row + static_cast<uint64_t>(x) * (bits / 8);
          const uint32_t v = bits == 16 ? r.U16(at) : r.U32(at);
          out[x] = {red.From(v), green.From(v), blue.From(v)};
          break;
        }
      }
    }
  }

  // From here on nothing is refused; the checks and the decoding are done, and the fields change
  // together.
  Width = w;
  Height = hgt;
  // A two-colour file of black and white comes back as the monochrome picture it was saved from.
  Monochrome = bits == 1;
  // Judged by the table, not by the pixels used: a 1-bit file whose table holds red stays a colour
  // picture even if no pixel is red.
  for (const TRGB& c : palette)
    if (c != rgbBlack && c != rgbWhite) Monochrome = false;
  Pixels = std::move(pixels);
  Changed();
}

std::string TBitmap::SaveToBytes() const {
  if (Empty()) return {};
  const uint32_t bits = Monochrome ? 1 : 24;
  const uint32_t paletteSize = Monochrome ? 2 * 4 : 0;
  const uint64_t stride = RowBytes(static_cast<uint64_t>(Width), bits);
  // The pixels start at byte 14 + 40 + 8 = 62 for a monochrome picture and at 54 for a colour one.
  const uint64_t dataOffset = FileHeaderSize + InfoHeaderSize + paletteSize;
  const uint64_t fileSize = dataOffset + stride * static_cast<uint64_t>(Height);
  // The size field in the header has 32 bits; this check also makes the narrowing casts below
  // exact.
  if (fileSize > UINT32_MAX) throw EInvalidGraphic("Bitmap too large for a bitmap file");

  std::string out;
  out.reserve(fileSize);
  out += "BM";
  Put32(out, static_cast<uint32_t>(fileSize));
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(dataOffset));
  Put32(out, InfoHeaderSize);
  Put32(out, static_cast<uint32_t>(Width));
  Put32(out, static_cast<uint32_t>(Height));  // positive: rows bottom-up
  Put16(out, 1);
  Put16(out, static_cast<uint16_t>(bits));
  Put32(out, BI_RGB);
  Put32(out, static_cast<uint32_t>(stride * Height));
  Put32(out, 0);  // no resolution
  Put32(out, 0);
  Put32(out, 0);  // colour table: as many entries as the depth allows
  Put32(out, 0);
  if (Monochrome) {
    // This order must match the bit rule below, where a set bit means white. LoadFromBytes finds
    // only black and white here and restores the monochrome mark.
    Put32(out, 0x000000);  // 0 black
    Put32(out, 0xFFFFFF);  // 1 white
  }
  for (int32_t y = Height - 1; y >= 0; --y) {
    const TRGB* line = ScanLine(y);
    const size_t rowStart = out.size();
    if (Monochrome) {
      uint8_t byte = 0;
      for (int32_t x = 0; x < Width; ++x) {
        if (line[x] == rgbWhite) byte |= static_cast<uint8_t>(0x80 >> (x % 8));
        // Writes the byte when it is full or the row ends. A row of 62 pixels gives eight bytes,
        // the last holding six pixels in its high bits.
        if (x % 8 == 7 || x == Width - 1) {
          out += static_cast<char>(byte);
          byte = 0;
        }
      }
    } else {
      for (int32_t x = 0; x < Width; ++x) {
        out += static_cast<char>(line[x].B);
        out += static_cast<char>(line[x].G);
        out += static_cast<char>(line[x].R);
      }
    }
    // Pads the row with zeros to the stride: three colour pixels give 9 bytes, filled up to 12.
    out.resize(rowStart + stride, '\0');
  }
  return out;
}

void TBitmap::LoadFromFile(const std::string& fileName) {
  LoadFromBytes(ReadRegularFile(fileName));
}

void TBitmap::SaveToFile(const std::string& fileName) const {
  // The bytes are built before the file is touched, so a picture too large to save raises
  // EInvalidGraphic without any writing. An empty picture is written as no bytes, which
  // LoadFromBytes reads back as empty.
  const std::string bytes = SaveToBytes();
  try {
    plat::WriteFileAtomic(fileName, bytes);
  } catch (const std::system_error& e) {
    throw EInOutError("Cannot create file \"" + fileName + "\": " + e.code().message());
  }
}
