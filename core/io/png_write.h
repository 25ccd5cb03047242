// Writing PNG files: 8-bit greyscale for a picture whose every pixel is grey, 8-bit RGB otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "io/bmp_write.h"
#include "picture/picture.h"

namespace zonal {

// Writes `picture` as a PNG into `sink`: greyscale when every pixel has red = green = blue, else
// RGB. Throws what the sink throws, or ZonalError when the picture cannot be encoded.
void WritePng(ByteSink& sink, const Picture& picture);

// Writes a width × height picture of grey levels (row by row from the top, `levels` holding
// width × height values) as an 8-bit greyscale PNG.
void WriteGreyPng(ByteSink& sink, int width, int height, std::span<const std::uint8_t> levels);

// Writes `picture` as an 8-bit RGB PNG (24 bits a pixel) whatever its colours, grey or not: what
// a colour coder's rebuilt picture is written as.
void WriteRgbPng(ByteSink& sink, const Picture& picture);

// A PNG written a row at a time, top down, with the settings of the functions above: 8-bit grey
// (one sample a pixel) or RGB (three). The bytes go to the sink as libpng makes them.
class PngRowWriter {
 public:
  // Writes the file's header into `sink`, which must outlive the writer. Throws ZonalError for an
  // empty picture, or what the sink throws.
  PngRowWriter(ByteSink& sink, int width, int height, bool grey);
  ~PngRowWriter();
  PngRowWriter(const PngRowWriter&) = delete;
  PngRowWriter& operator=(const PngRowWriter&) = delete;

  // The next row down: width samples (grey) or 3 × width (red, green, blue). Throws what the sink
  // throws, or ZonalError; no row may follow a failure or the last row.
  void writeRow(const std::uint8_t* samples);
  // Ends the file once every row is written. Throws as writeRow.
  void finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
  int rowsLeft_;
  bool failed_ = false;
};

// The whole file for `picture`, in memory.
std::vector<std::uint8_t> EncodePng(const Picture& picture);
// The whole file WriteRgbPng writes, in memory.
std::vector<std::uint8_t> EncodeRgbPng(const Picture& picture);

}  // namespace zonal
