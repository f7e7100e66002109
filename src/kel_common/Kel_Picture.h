// Pictures without the GUI. The label graphics the gateway keeps, the 62 x 16 label bitmaps
// and the local galleries all hold a TBitmap, read from and written to BMP files here; the GUI
// turns one into its own image type at its edge.
//
// Colours that files and settings keep as Windows colour values have blue in the high byte
// and red in the low one. They become TRGB through TRGB::FromColor and go back through
// TRGB::ToColor, and nowhere else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kel_common/Kel_Exception.h"
#include "kel_common/Kel_TBaseObject.h"

// A colour as Windows stores it: 0x00BBGGRR. The high byte marks system colours, which only
// the GUI can resolve; a picture takes the low three bytes.
using TColor = int32_t;

struct TRGB {
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;

  static constexpr TRGB FromColor(TColor color) {
    const auto c = static_cast<uint32_t>(color);
    return {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16)};
  }
  constexpr TColor ToColor() const { return static_cast<TColor>(R | (G << 8) | (B << 16)); }
  friend constexpr bool operator==(TRGB, TRGB) = default;
};

inline constexpr TRGB rgbBlack{0, 0, 0};
inline constexpr TRGB rgbWhite{255, 255, 255};

// Bytes that are no bitmap this reader understands: a damaged header, a size that does not
// fit the data, a compression it does not read.
KEL_EXCEPTION(EInvalidGraphic, Exception)

class TBitmap : public TObject {
  KEL_CLASS(TBitmap, TObject)
 public:
  TBitmap() = default;
  // A white picture of that size.
  TBitmap(int32_t width, int32_t height);
  // The picture only: a change handler belongs to whoever set it.
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap&) = delete;
  // Takes the other's size, pixels and monochrome mark; raises the change event.
  void Assign(const TBitmap& source);

  int32_t GetWidth() const { return Width; }
  int32_t GetHeight() const { return Height; }
  bool Empty() const { return Width == 0 || Height == 0; }
  // Keeps the pixels that lie inside both sizes; new ones are white.
  void SetSize(int32_t width, int32_t height);

  TRGB GetPixel(int32_t x, int32_t y) const;
  // On a monochrome picture every colour but white is stored as black.
  void SetPixel(int32_t x, int32_t y, TRGB colour);
  // Row y from the top, Width pixels.
  const TRGB* ScanLine(int32_t y) const;

  // A monochrome picture is written one bit per pixel; switching it on turns every pixel
  // that is not white black.
  bool GetMonochrome() const { return Monochrome; }
  void SetMonochrome(bool monochrome);

  // A BMP file with its file header: 1, 4 and 8 bits per pixel with a colour table, 16, 24
  // and 32 bits, stored bottom-up or top-down. No bytes make an empty picture. Bytes it cannot
  // read raise EInvalidGraphic and leave the picture as it was.
  void LoadFromBytes(std::string_view bytes);
  // One bit per pixel (black and white) when monochrome, else 24; rows bottom-up. An empty
  // picture gives no bytes.
  std::string SaveToBytes() const;
  // A file that cannot be read or written raises EInOutError.
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

  // After every change of size, pixels or monochrome mark.
  TNotifyEvent OnChange;

 private:
  void Changed();
  size_t IndexOf(int32_t x, int32_t y) const;

  int32_t Width = 0;
  int32_t Height = 0;
  bool Monochrome = false;
  std::vector<TRGB> Pixels;  // rows from the top
};
