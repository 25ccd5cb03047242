// The colour coders on a colour area, with what each costs and how close it comes: one coder's
// result for zonal-cli --colour, the window and the page, and the rate–distortion table of
// zonal-cli --rd --colour, with its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "coding/quantization.h"
#include "coding/rd_table.h"
#include "colour/colour_jpeg.h"
#include "colour/ycbcr.h"
#include "filter/pass.h"

namespace zonal {

// A colour coder and its settings: jpeg or libjpeg (allocation has no colour), the quality Q,
// the chroma's sampling, `keep` (jpeg only: the coefficients every plane's blocks may keep, as
// for grey) and `optimize` (libjpeg-turbo's optimal Huffman tables).
struct ColourSettings {
  Coder coder = Coder::kJpeg;
  int quality = 75;
  Subsampling subsampling = kDefaultSubsampling;
  CoefficientMask keep = kAllCoefficients;
  bool optimize = false;
};

// What a colour coder made of the area.
struct ColourCoded {
  ColourSettings settings;
  RgbArea rebuilt;     // the rebuilt picture at the area's size
  YCbCrPlanes planes;  // the rebuilt Y, Cb and Cr at their coded size, before upsampling
  std::vector<std::uint8_t> file;  // the JPEG file
  // jpeg only: each plane's quantized values and the two tables.
  ColourBlocks quantized;
};

// The table's row: coder, Q, subsampling, the file's bytes and bits per pixel (8 · bytes over
// the area's pixels), MSE over the three RGB channels together, PSNR from it, SSIM the mean of
// the three channels' SSIM, and the PSNR of the luma (LumaOfArea) of the rebuilt picture against
// the source's.
struct ColourRow {
  Coder coder = Coder::kJpeg;
  int quality = 0;
  Subsampling subsampling = kDefaultSubsampling;
  std::uint64_t bytes = 0;
  double bitsPerPixel = 0;
  double mse = 0;
  double psnr = 0;             // +infinity when mse is 0
  std::optional<double> ssim;  // none when the area is smaller than 11 × 11
  double psnrY = 0;            // +infinity when Y's mse is 0
};

// "coder\tparameter\tsubsampling\tbytes\tbits_per_pixel\tmse\tpsnr_db\tssim\tpsnr_y_db\n".
std::string ColourHeader();
// One row, tab-separated: bits_per_pixel with four decimals, mse with six, psnr_db and psnr_y_db
// with four (or "inf"), ssim with six (or "-"), ending in a line break.
std::string ColourLine(const ColourRow& row);
// The header and a line for each row: what zonal-cli --rd --colour and --colour --report print,
// and what the window's Colour chart copies.
std::string ColourTableText(std::span<const ColourRow> rows);

// The rate–distortion table's rows in order: jpeg at 444, 422 and 420, then libjpeg at 444, 422
// and 420, each at Q = 1 … 100.
inline constexpr std::array<Coder, 2> kColourCoders{Coder::kJpeg, Coder::kLibjpeg};
int ColourRdRows();

// A colour area, with its planes at each subsampling and its blocks' exact DCT coefficients
// worked out when first asked for, once for every coder and quality.
//
// Not safe to call from two threads at once (it fills caches as it goes); inside, its batch work
// runs on the core's threads (ParallelFor): a whole picture's conversion, blocks and sums, and the
// rows of Curve and RdTable side by side. Every row and figure is worked out the same way whatever
// the split, and every sum over pieces added in one order, so the results are the same bits for
// any number of threads.
class ColourAnalysis {
 public:
  explicit ColourAnalysis(RgbArea area);
  ~ColourAnalysis();
  ColourAnalysis(ColourAnalysis&&) noexcept;
  ColourAnalysis& operator=(ColourAnalysis&&) noexcept;

  const RgbArea& area() const;
  // Whether the area has no colour (IsGrey): it is coded all the same, as grey planes.
  bool grey() const;
  // The source's planes at one subsampling (SplitYCbCr).
  const YCbCrPlanes& planes(Subsampling subsampling) const;

  // One coder on the area. Throws std::invalid_argument for a quality outside 1 … 100 or the
  // allocation coder, JpegCodingError when libjpeg-turbo fails.
  //
  // jpeg: each plane's blocks through the exact DCT of s − 128, Y quantized with
  // NormalizationArray(Q), Cb and Cr with ChromaNormalizationArray(Q), `keep` applied to every
  // plane; rebuilt by the exact inverse DCT + 128 per plane, then JoinYCbCr; the file written by
  // WriteColourJpegCoefficients. libjpeg: CompressColourJpeg, decoded back by
  // DecompressColourJpeg (and its planes by DecompressColourPlanes).
  ColourCoded Code(const ColourSettings& settings) const;

  // The row of a coded area. Without `ssim` the row has no SSIM.
  ColourRow Measure(const ColourCoded& coded, bool ssim = true) const;

  // One curve of the table: `coder` at `subsampling` for Q = 1 … 100, each row what Measure gives
  // for what Code makes (jpeg's bytes without `optimize` counted by StandardColourFileBytes, which
  // gives the written file's size, rather than written). `progress`, when given, steps once per
  // row, one step at a time, from whichever thread made the row.
  std::vector<ColourRow> Curve(Coder coder, Subsampling subsampling, bool optimize,
                               bool ssim = true, ProgressIndicator* progress = nullptr) const;
  // Every row of the table, in the order ColourRdRows counts them.
  std::vector<ColourRow> RdTable(bool optimize, ProgressIndicator* progress = nullptr) const;

 private:
  // Makes what rows at `subsampling` read: the planes, with `coefficients` their blocks'
  // coefficients, the source's luma and, with `ssim`, its channels' SourceSimilarity.
  void Prepare(Subsampling subsampling, bool coefficients, bool ssim) const;
  // One row, reading only what Prepare made: safe to run beside other rows.
  ColourRow Row(const ColourSettings& settings, bool ssim) const;
  // The curves' rows, each curve's for Q = 1 … 100, on the core's threads.
  std::vector<ColourRow> Rows(std::span<const std::pair<Coder, Subsampling>> curves, bool optimize,
                              bool ssim, ProgressIndicator* progress) const;

  struct Data;
  std::unique_ptr<Data> data_;
};

}  // namespace zonal
