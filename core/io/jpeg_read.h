// Reading JPEG files with libjpeg(-turbo): baseline, progressive and arithmetic-coded, greyscale
// (red = green = blue), YCbCr at any subsampling (the library's accurate integer transform and
// its default upsampling), RGB, and Adobe CMYK or YCCK converted to RGB. The EXIF orientation
// (1–8) is applied, so the picture stands as its camera meant it. 12-bit, 16-bit, lossless and
// hierarchical JPEG are refused.
//
// The header is checked before anything is allocated: a picture above kMaxPixels is refused as
// out of memory, the library's own memory is capped, and a stream of more than kMaxJpegScans scans
// is refused, so no file costs unbounded memory or time.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "io/byte_source.h"
#include "picture/picture.h"

namespace zonal {

inline constexpr int kMaxJpegScans = 100;

// Whether a stream's first bytes begin a JPEG (a start-of-image marker and another marker).
bool HasJpegSignature(std::span<const std::uint8_t> head);
inline constexpr SignatureCheck kJpegSignature{3, &HasJpegSignature};

// Decodes a JPEG. Throws ZonalError: "JPEG image is not valid: <reason>" for damaged data,
// "JPEG image is not supported: <what>" for a kind of JPEG this program does not read,
// StreamReadError() when the file ends inside its headers, SystemError(ENOMEM) for a picture
// above kMaxPixels. Image data that ends early keeps the rows already decoded; the rest are
// black.
Picture DecodeJpeg(const ByteSource& source);

// A JPEG decoded a band of rows at a time, top down, so that work on its first rows can begin
// while the rest are still being decoded. The rows are the very ones DecodeJpeg gives, and so are
// the errors: those of the headers from the constructor, those of the image data from readRows.
class JpegRowReader {
 public:
  // Reads the headers and starts decoding; `source` must outlive the reader. Throws as DecodeJpeg.
  explicit JpegRowReader(const ByteSource& source);
  ~JpegRowReader();
  JpegRowReader(const JpegRowReader&) = delete;
  JpegRowReader& operator=(const JpegRowReader&) = delete;

  // Whether the picture stands as stored (no EXIF turn): only then are picture()'s rows the
  // finished picture's rows before take().
  bool upright() const;
  // The picture as stored, of which rows [0, rows read) hold their colours.
  const Picture& picture() const { return picture_; }
  Picture& picture() { return picture_; }
  // Decodes the rows up to `rows` (at most the height), when not done already. Throws as
  // DecodeJpeg.
  void readRows(int rows);
  // The rest decoded, the library's memory let go, and the picture turned as its EXIF
  // orientation says: what DecodeJpeg returns. The reader holds no picture after.
  Picture take();

 private:
  struct State;
  std::unique_ptr<State> state_;
  Picture picture_;
  int ready_ = 0;  // rows decoded
};

}  // namespace zonal
