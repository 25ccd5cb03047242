// Writing 24-bit Windows bitmap files: a 14-byte file header, the 40-byte info header, no colour
// table, then the rows bottom-up, each padded to a multiple of four bytes.
//
// Rows are handed over one at a time, bottom row first, so a picture can be written while it is
// being made without ever holding the whole file in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "picture/picture.h"

namespace zonal {

// Where written bytes go: a file, a buffer.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes all of `bytes` or throws.
  virtual void write(std::span<const std::uint8_t> bytes) = 0;
};

// The bytes one stored row of a 24-bit bitmap `width` pixels wide takes, padding included.
std::size_t Bmp24RowBytes(int width);
// The length of a whole 24-bit bitmap file of width × height. Throws std::length_error when the
// size is negative or the file would not fit the format's 32-bit size field.
std::uint64_t Bmp24FileBytes(int width, int height);

// Streams one 24-bit bitmap into a sink. The constructor writes the headers; then exactly `height`
// rows follow, from the bottom row (y = height − 1) up to the top one.
class Bmp24Writer {
 public:
  Bmp24Writer(ByteSink& sink, int width, int height);

  // The next row up, as colours 0x00BBGGRR; `row` holds `width` of them.
  void writeRow(std::span<const TColor> row);
  // The next row up, as grey levels (red = green = blue); `row` holds `width` of them.
  void writeGreyRow(std::span<const std::uint8_t> row);

 private:
  void emitRow();

  ByteSink& sink_;
  int width_;
  int rowsLeft_;
  std::vector<std::uint8_t> row_;  // one stored row, padding included (always zero)
};

// The whole file for `picture`, in memory.
std::vector<std::uint8_t> EncodeBmp24(const Picture& picture);

}  // namespace zonal
