// Pictures: BMP files built here byte by byte (independently of the writer) read back pixel
// for pixel, damaged files refused without touching the picture, what the writer produces,
// and the one conversion of Windows colour values.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <map>

#include "kel_common/Kel_Picture.h"
#include "support/TempFolder.h"

namespace {

// A BMP file as a test writes it: the header fields, the colour table (0xRRGGBB per entry),
// the masks written after a plain header, and the rows as stored, padding included.
struct TBmpFile {
  // Picks the layout Build writes: 12 gives the short header with 16-bit sizes, any other value
  // the 40-byte fields, then cut or zero-filled to this length.
  uint32_t HeaderSize = 40;
  int32_t Width = 0;
  // Negative means the rows are stored top-down; positive means bottom-up, so the first of Rows is
  // then the bottom line of the picture.
  int32_t Height = 0;
  uint16_t Planes = 1;
  uint16_t Bits = 24;
  uint32_t Compression = 0;
  // 0 stands for the full table of the depth, so a 1-bit file with two palette entries can leave
  // it at 0.
  uint32_t ColorsUsed = 0;
  std::vector<uint32_t> Palette = {};
  std::vector<uint32_t> Masks = {};
  // Build neither pads nor checks these, so each case must bring every row up to a multiple of
  // four bytes itself.
  std::vector<std::string> Rows = {};
  int64_t DataOffset = -1;  // -1: right after the table
  size_t Cut = 0;           // bytes dropped from the end
};

// Appends the low bytes of v, lowest first, whatever the machine's own byte order: 0x1234 in 2
// bytes becomes 34 12. Higher bytes are dropped, which is how a negative size already cast to
// unsigned keeps its two's complement form.
void Le(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Takes numbers rather than a literal because the data is full of zero bytes, at which a string
// built from a plain literal would end.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// Lays out file header, information header, masks, colour table and rows in that order. It checks
// nothing, so contradictory fields go into the file just as a test sets them; that is what lets
// the same builder make both the good and the damaged files.
std::string Build(const TBmpFile& s) {
  const bool core = s.HeaderSize == 12;
  std::string info;
  Le(info, s.HeaderSize, 4);
  if (core) {
    Le(info, static_cast<uint16_t>(s.Width), 2);
    Le(info, static_cast<uint16_t>(s.Height), 2);
    Le(info, s.Planes, 2);
    Le(info, s.Bits, 2);
  } else {
    Le(info, static_cast<uint32_t>(s.Width), 4);
    Le(info, static_cast<uint32_t>(s.Height), 4);
    Le(info, s.Planes, 2);
    Le(info, s.Bits, 2);
    Le(info, s.Compression, 4);
    // The image size field counts the rows as given, padding included, so two rows of 4 bytes give
    // 8.
    size_t image = 0;
    for (const std::string& row : s.Rows) image += row.size();
    Le(info, image, 4);
    Le(info, 0, 4);
    Le(info, 0, 4);
    Le(info, s.ColorsUsed, 4);
    Le(info, 0, 4);
  }
  // Does nothing at 12 or 40 bytes. A 124-byte header gets 84 zero bytes after the common fields,
  // and the unknown size 20 cuts the fields short.
  info.resize(s.HeaderSize, '\0');
  for (uint32_t m : s.Masks) Le(info, m, 4);
  // Written lowest byte first, 0xRRGGBB lands as blue, green, red and a zero; the 12-byte header's
  // table has no fourth byte.
  for (uint32_t c : s.Palette) Le(info, core ? c & 0xFFFFFF : c, core ? 3 : 4);
  // 14 is the length of the file header, which is not part of info. An explicit offset only
  // changes the field: the rows still follow the table directly, so a case that skips bytes must
  // put the filler at the front of its first row.
  const uint64_t offset =
      s.DataOffset >= 0 ? static_cast<uint64_t>(s.DataOffset) : 14 + info.size();
  std::string pixels;
  for (const std::string& row : s.Rows) pixels += row;
  std::string out = "BM";
  // The size field is that of the whole file, taken before Cut is applied, so a shortened file
  // still claims its full length.
  Le(out, 14 + info.size() + pixels.size(), 4);
  Le(out, 0, 4);
  Le(out, offset, 4);
  out += info + pixels;
  // Cut must not exceed the file's length, as the unsigned subtraction would wrap round.
  out.resize(out.size() - s.Cut);
  return out;
}

// The colours must stay distinct, or a letter could not be recovered from a pixel. Case matters:
// 'G' is green and 'g' grey. 'y' has three different channel values, so any swap of channels shows
// up.
const std::map<char, TRGB> kColours = {
    {'K', rgbBlack},    {'W', rgbWhite},           {'R', {255, 0, 0}},     {'G', {0, 255, 0}},
    {'B', {0, 0, 255}}, {'y', {0x12, 0x34, 0x56}}, {'g', {128, 128, 128}}, {'o', {255, 128, 0}},
};

// The picture as rows of colour letters, top row first.
std::vector<std::string> Letters(const TBitmap& b) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < b.GetHeight(); ++y) {
    std::string row;
    for (int32_t x = 0; x < b.GetWidth(); ++x) {
      // A colour outside the table stays '?', so a wrongly decoded pixel appears in the failed
      // comparison at its own place.
      char letter = '?';
      for (const auto& [l, c] : kColours)
        if (c == b.GetPixel(x, y)) letter = l;
      row += letter;
    }
    rows.push_back(row);
  }
  return rows;
}

// The inverse of Letters for the colours of the table. The first row sets the width, so the others
// must be at least as long; an unknown letter makes at() throw.
TBitmap FromLetters(const std::vector<std::string>& rows) {
  TBitmap b(static_cast<int32_t>(rows.empty() ? 0 : rows[0].size()),
            static_cast<int32_t>(rows.size()));
  for (int32_t y = 0; y < b.GetHeight(); ++y)
    for (int32_t x = 0; x < b.GetWidth(); ++x) b.SetPixel(x, y, kColours.at(rows[y][x]));
  return b;
}

constexpr uint32_t BlackWhite[] = {0x000000, 0xFFFFFF};

TEST(Picture, ReadsEveryDepthAndRowOrderPixelForPixel) {
  struct TCase {
    std::string Name;
    TBmpFile File;
    std::vector<std::string> Expected;
    // Expected only for a 1-bit file whose table holds black and white, in either order; one bit a
    // pixel alone is not enough.
    bool Monochrome = false;
  };
  // Rows are in file order and Expected is top row first. In the first case 0xC0 has the leading
  // bits 110, giving WWK, which is the bottom line because the height is positive; 0x40 gives 010,
  // the KWK above it. In the 16-bit case 0x7C00 sets all five red bits, which must widen to a full
  // 255.
  const std::vector<TCase> cases = {
      {"1 bit, bottom-up, three pixels in a padded row",
       {.Width = 3,
        .Height = 2,
        .Bits = 1,
        .Palette = {0x000000, 0xFFFFFF},
        .Rows = {Bytes({0xC0, 0, 0, 0}), Bytes({0x40, 0, 0, 0})}},
       {"KWK", "WWK"},
       true},
      {"1 bit, top-down, nine pixels over two bytes, white first in the table",
       {.Width = 9,
        .Height = -2,
        .Bits = 1,
        .Palette = {0xFFFFFF, 0x000000},
        .Rows = {Bytes({0xAA, 0x80, 0, 0}), Bytes({0x00, 0x00, 0, 0})}},
       {"KWKWKWKWK", "WWWWWWWWW"},
       true},
      {"1 bit with two colours is no monochrome picture",
       {.Width = 2,
        .Height = 1,
        .Bits = 1,
        .Palette = {0xFF0000, 0x0000FF},
        .Rows = {Bytes({0x40, 0, 0, 0})}},
       {"RB"}},
      {"4 bits, odd width, a short table",
       {.Width = 3,
        .Height = 2,
        .Bits = 4,
        .ColorsUsed = 3,
        .Palette = {0xFF0000, 0x00FF00, 0x0000FF},
        .Rows = {Bytes({0x01, 0x20, 0, 0}), Bytes({0x22, 0x10, 0, 0})}},
       {"BBG", "RGB"}},
      {"8 bits, top-down, five pixels and three bytes of padding",
       {.Width = 5,
        .Height = -2,
        .Bits = 8,
        .ColorsUsed = 4,
        .Palette = {0x000000, 0xFFFFFF, 0x123456, 0x808080},
        .Rows = {Bytes({0, 1, 2, 3, 0, 9, 9, 9}), Bytes({3, 3, 2, 1, 1, 0, 0, 0})}},
       {"KWygK", "ggyWW"}},
      {"24 bits, one pixel and a byte of padding per row",
       {.Width = 1, .Height = 2, .Rows = {Bytes({0x56, 0x34, 0x12, 0}), Bytes({0, 0x80, 0xFF, 0})}},
       {"o", "y"}},
      {"24 bits, three pixels and three bytes of padding",
       {.Width = 3,
        .Height = 1,
        .Rows = {Bytes({0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xEE, 0xEE, 0xEE})}},
       {"BGR"}},
      {"32 bits, the fourth byte ignored",
       {.Width = 2,
        .Height = -1,
        .Bits = 32,
        .Rows = {Bytes({0, 0, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x7F})}},
       {"RW"}},
      {"32 bits with masks after a plain header",
       {.Width = 2,
        .Height = 1,
        .Bits = 32,
        .Compression = 3,
        .Masks = {0x0000FF00, 0x00FF0000, 0xFF000000},
        .Rows = {Bytes({0, 0xFF, 0, 0, 0, 0, 0xFF, 0})}},
       {"RG"}},
      {"16 bits, five bits a colour, odd width",
       {.Width = 3,
        .Height = 1,
        .Bits = 16,
        .Rows = {Bytes({0x00, 0x7C, 0xE0, 0x03, 0xFF, 0x7F, 0, 0})}},
       {"RGW"}},
      {"16 bits with six bits of green",
       {.Width = 2,
        .Height = 1,
        .Bits = 16,
        .Compression = 3,
        .Masks = {0xF800, 0x07E0, 0x001F},
        .Rows = {Bytes({0x1F, 0x00, 0xE0, 0x07})}},
       {"BG"}},
      {"the oldest header with three-byte table entries",
       {.HeaderSize = 12,
        .Width = 2,
        .Height = 1,
        .Bits = 1,
        .Palette = {0x00FF00, 0xFF0000},
        .Rows = {Bytes({0x80, 0, 0, 0})}},
       {"RG"}},
      {"the fifth header version, top-down",
       {.HeaderSize = 124,
        .Width = 1,
        .Height = -2,
        .Rows = {Bytes({0, 0, 0xFF, 0}), Bytes({0, 0xFF, 0, 0})}},
       {"R", "G"}},
      {"pixel data further on than the table ends",
       {.Width = 1,
        .Height = 1,
        .Bits = 8,
        .ColorsUsed = 1,
        .Palette = {0x0000FF},
        .Rows = {Bytes({0x55, 0x55, 0, 0, 0, 0})},
        .DataOffset = 14 + 40 + 4 + 2},
       {"B"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap b;
    b.LoadFromBytes(Build(c.File));
    EXPECT_EQ(Letters(b), c.Expected);
    EXPECT_EQ(b.GetMonochrome(), c.Monochrome);
  }
}

TEST(Picture, RefusesDamagedFilesAndKeepsWhatItHad) {
  // A valid 2 x 2 picture that the cases below spoil.
  const TBmpFile good{.Width = 2,
                      .Height = 2,
                      .Bits = 8,
                      .ColorsUsed = 2,
                      .Palette = {0x000000, 0xFFFFFF},
                      .Rows = {Bytes({0, 1, 0, 0}), Bytes({1, 0, 0, 0})}};
  // Works on a copy, so that no case inherits the damage of another.
  auto with = [&good](auto change) {
    TBmpFile s = good;
    change(s);
    return Build(s);
  };
  struct TCase {
    std::string Name;
    std::string Bytes;
    std::string Reason;
  };
  // The exact reason is compared, so a file refused by the wrong check fails too. 30 bytes hold
  // the file header and 16 of the information header's 40; 200 colours need 800 bytes where the
  // file has 8. The most negative height has no positive counterpart in 32 bits, so it cannot be
  // turned into a row count by changing its sign.
  const std::vector<TCase> cases = {
      {"no signature", "XX" + Build(good).substr(2), "no bitmap file header"},
      {"shorter than the file header", Build(good).substr(0, 10), "no bitmap file header"},
      {"ends inside the information header", Build(good).substr(0, 30), "the file ends too early"},
      {"unknown header size", with([](TBmpFile& s) { s.HeaderSize = 20; }),
       "unknown header size 20"},
      {"no planes", with([](TBmpFile& s) { s.Planes = 0; }), "planes must be 1"},
      {"width 0", with([](TBmpFile& s) { s.Width = 0; }), "bad size"},
      {"negative width", with([](TBmpFile& s) { s.Width = -2; }), "bad size"},
      {"height 0", with([](TBmpFile& s) { s.Height = 0; }), "bad size"},
      {"the most negative height", with([](TBmpFile& s) { s.Height = INT32_MIN; }), "bad size"},
      {"2 bits per pixel", with([](TBmpFile& s) { s.Bits = 2; }), "unknown pixel depth 2"},
      {"run-length compression", with([](TBmpFile& s) { s.Compression = 1; }),
       "compression 1 is not read"},
      {"masks for 24 bits", with([](TBmpFile& s) { s.Bits = 24, s.Compression = 3; }),
       "compression 3 is not read"},
      {"colour table longer than 8 bits allow", with([](TBmpFile& s) { s.ColorsUsed = 257; }),
       "colour table larger than the pixel depth allows"},
      {"ends inside the colour table",
       with([](TBmpFile& s) { s.ColorsUsed = 200, s.Rows.clear(); }), "the file ends too early"},
      {"pixel data inside the header", with([](TBmpFile& s) { s.DataOffset = 20; }),
       "pixel data overlaps the header"},
      {"pixel data beyond the end", with([](TBmpFile& s) { s.DataOffset = 100000; }),
       "the pixel data ends too early"},
      {"last row one byte short", with([](TBmpFile& s) { s.Cut = 1; }),
       "the pixel data ends too early"},
      {"a pixel beyond the colour table", with([](TBmpFile& s) { s.Rows[0][1] = 5; }),
       "a pixel names no colour of the table"},
      {"a size far beyond the data",
       with([](TBmpFile& s) { s.Width = INT32_MAX, s.Height = INT32_MAX; }),
       "the pixel data ends too early"},
      {"the largest size at 32 bits", with([](TBmpFile& s) {
         // A row takes 4 * (2^31 - 1) bytes, and as many rows as pixels bring the product close to
         // 2^64, beyond a signed 64-bit number. The length check has to hold here too instead of
         // passing on a wrapped size.
         s.Bits = 32, s.Palette.clear(), s.Width = INT32_MAX, s.Height = INT32_MAX;
       }),
       "the pixel data ends too early"},
      {"an empty mask", with([](TBmpFile& s) {
         // Green gets no bits at all, so there would be nothing to scale to a channel value.
         s.Bits = 32, s.Compression = 3, s.Palette.clear(), s.Masks = {0xFF0000, 0, 0xFF};
       }),
       "a colour mask is empty"},
      {"a mask with a gap", with([](TBmpFile& s) {
         // 0xF0F000 sets bits 12 to 15 and 20 to 23 but none between, so red is not one run of
         // bits.
         s.Bits = 32, s.Compression = 3, s.Palette.clear(), s.Masks = {0xF0F000, 0xFF00, 0xFF};
       }),
       "a colour mask has gaps"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBitmap b = FromLetters({"RGB"});
    int changes = 0;
    // Counts notifications: a refused file must not announce a change either.
    b.OnChange = [&changes](TObject*) { ++changes; };
    try {
      b.LoadFromBytes(c.Bytes);
      // Reached only when the damaged file was accepted.
      ADD_FAILURE() << "read";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message, "Bitmap image is not valid: " + c.Reason);
    }
    // Holds only if the reader finishes all its checks, down to the last pixel's index, before it
    // replaces the old picture.
    EXPECT_EQ(Letters(b), std::vector<std::string>{"RGB"});
    EXPECT_EQ(changes, 0);
  }
}

// What the writer produces, compared with files built by hand: a monochrome picture one bit a
// pixel with black at 0 and white at 1, any other 24 bits; rows bottom-up and padded.
TEST(Picture, WritesOneBitWhenMonochromeElseTwentyFour) {
  TBitmap mono = FromLetters({"KWK", "WWK"});
  mono.SetMonochrome(true);
  // Compared byte for byte, so the header fields count as well: the colour count must be 0 even
  // though two table entries follow.
  EXPECT_EQ(mono.SaveToBytes(), Build({.Width = 3,
                                       .Height = 2,
                                       .Bits = 1,
                                       .Palette = {0x000000, 0xFFFFFF},
                                       .Rows = {Bytes({0xC0, 0, 0, 0}), Bytes({0x40, 0, 0, 0})}}));
  // The bottom line "By" comes first: FF 00 00 for blue, 56 34 12 for 'y', then two zero bytes to
  // bring 6 up to 8.
  EXPECT_EQ(FromLetters({"RG", "By"}).SaveToBytes(),
            Build({.Width = 2,
                   .Height = 2,
                   .Rows = {Bytes({0xFF, 0, 0, 0x56, 0x34, 0x12, 0, 0}),
                            Bytes({0, 0, 0xFF, 0, 0xFF, 0, 0, 0})}}));
  // A picture without pixels is written as no bytes at all, not as a header with size 0.
  EXPECT_EQ(TBitmap().SaveToBytes(), "");
}

TEST(Picture, WrittenPicturesReadBackAsTheyWere) {
  // A label graphic: 62 x 16, two colours.
  std::vector<std::string> label(16, std::string(62, 'W'));
  // Draws two slanting lines that never meet: the first runs from column 0 to 45, the second from
  // 61 back to 46.
  for (int i = 0; i < 16; ++i) label[i][i * 3 % 62] = label[i][61 - i] = 'K';
  TBitmap mono = FromLetters(label);
  mono.SetMonochrome(true);
  const std::vector<std::string> colour = {"RGByo", "gKWRG", "yyooB"};
  // The empty picture is included because its saved form is an empty string, which loading must
  // accept as an empty picture rather than refuse for its missing signature.
  for (const TBitmap& source : {mono, FromLetters(colour), TBitmap()}) {
    // Starts with one pixel, so that an empty result can only come from the load.
    TBitmap back(1, 1);
    back.LoadFromBytes(source.SaveToBytes());
    EXPECT_EQ(Letters(back), Letters(source));
    EXPECT_EQ(back.GetMonochrome(), source.GetMonochrome());
  }
  // File header, information header, two table entries of 4 bytes, and 16 rows: 62 pixels need 62
  // bits, padded to 8 bytes, which makes 190 in all.
  EXPECT_EQ(mono.SaveToBytes().size(), 14u + 40 + 8 + 16 * 8);

  TBitmap b = FromLetters(colour);
  TTempFolder folder("picture");
  const std::string file = folder.Path + "/colour.bmp";
  b.SaveToFile(file);
  TBitmap read;
  read.LoadFromFile(file);
  EXPECT_EQ(Letters(read), colour);
  // Taking the file away makes the next load meet a missing file, which raises the file error and
  // not the one for an invalid picture.
  std::filesystem::remove(file);
  EXPECT_THROW(read.LoadFromFile(file), EInOutError);
  EXPECT_THROW(b.SaveToFile("/nonexistent-folder/x.bmp"), EInOutError);
}

TEST(Picture, WindowsColourValuesAreBlueGreenRed) {
  struct TCase {
    TColor Color;
    TRGB Rgb;
  };
  // Red sits in the lowest byte: 0x123456 is red 0x56, green 0x34 and blue 0x12. Each value is
  // converted both ways.
  for (const TCase& c : std::vector<TCase>{{0x0000FF, {255, 0, 0}},
                                           {0x00FF00, {0, 255, 0}},
                                           {0xFF0000, {0, 0, 255}},
                                           {0x123456, {0x56, 0x34, 0x12}},
                                           {0xFFFFFF, rgbWhite}}) {
    SCOPED_TRACE(c.Color);
    EXPECT_EQ(TRGB::FromColor(c.Color), c.Rgb);
    EXPECT_EQ(c.Rgb.ToColor(), c.Color);
  }
  // A system colour's high byte is not a colour.
  EXPECT_EQ(TRGB::FromColor(static_cast<TColor>(0xFF00000F)), (TRGB{0x0F, 0, 0}));
}

TEST(Picture, SizeMonochromeAndChangeEvent) {
  TBitmap b = FromLetters({"RG", "BK"});
  int changes = 0;
  b.OnChange = [&changes](TObject*) { ++changes; };
  // Keeps the part common to both sizes, so "RG" stays and the lower row goes; the new third
  // column is filled with white.
  b.SetSize(3, 1);
  EXPECT_EQ(Letters(b), std::vector<std::string>({"RGW"}));
  // The size is already 3 x 1, so the count stays at 1.
  b.SetSize(3, 1);
  EXPECT_EQ(changes, 1);
  // Red and green turn black and white stays white; this is the second change.
  b.SetMonochrome(true);
  EXPECT_EQ(Letters(b), std::vector<std::string>({"KKW"}));
  // While the picture is monochrome a new pixel is reduced as well: even this light grey becomes
  // black. The third change.
  b.SetPixel(2, 0, {200, 200, 200});
  EXPECT_EQ(b.GetPixel(2, 0), rgbBlack);
  EXPECT_EQ(changes, 3);
  // A copy takes the picture, not the handler.
  TBitmap copy(b);
  copy.SetPixel(0, 0, rgbWhite);
  EXPECT_EQ(changes, 3);
  // Assign replaces the pixels but leaves b its own handler, which is called once for the whole
  // picture.
  b.Assign(copy);
  EXPECT_EQ(Letters(b), std::vector<std::string>({"WKK"}));
  EXPECT_EQ(changes, 4);
  // Columns run from 0 to 2, so 3 is the first one outside.
  EXPECT_THROW(b.GetPixel(3, 0), EAssertionFailed);
}

}  // namespace
