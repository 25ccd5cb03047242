// The three coders run on a processed area, with what each costs and how close it comes: one
// coder's result for zonal-cli and the window, and the whole rate–distortion table.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "coding/allocation.h"
#include "coding/area.h"
#include "coding/quantization.h"
#include "coding/rd_table.h"
#include "filter/pass.h"

namespace zonal {

class SourceSimilarity;

// A coder and its parameter: the quality Q (jpeg, libjpeg) or the budget B in bits per block
// (allocation). `keep` limits jpeg's quantized values to a set of coefficients (ZoneMask for a
// zone); `optimize` asks libjpeg-turbo for optimal Huffman tables (jpeg, libjpeg).
struct CoderSettings {
  Coder coder = Coder::kJpeg;
  int parameter = 75;
  CoefficientMask keep = kAllCoefficients;
  bool optimize = false;
};

// What a coder made of the area.
struct CodedArea {
  std::vector<std::uint8_t> levels;  // the rebuilt area, width × height, rows from the top
  std::vector<std::uint8_t> file;    // the JPEG file (jpeg, libjpeg); empty for allocation
  std::uint64_t bits = 0;            // 8 · file bytes, or B · blocks + side bits for allocation
  // jpeg only: the quantized values and the normalization array, and each block's bits under
  // the standard Huffman tables (BlockBits).
  std::vector<QuantizedBlock> quantized;
  QuantTable table{};
  std::vector<std::uint32_t> blockBits;
  // allocation only: the bits of each coefficient position (at block size 8).
  BitAllocation allocation{};
  // allocation: the block size it coded with, and the bits of each position at that size,
  // natural order v·n + u (at 8 the same as `allocation`).
  int blockSize = 8;
  std::vector<int> allocationBits;
};

// The parameters the rate–distortion table goes through.
inline constexpr int kRdBudgetStep = 8;
inline constexpr int kRdBudgetLast = 512;
inline constexpr int kRdZoneLast = 14;
inline constexpr int kDefaultQuality = 75;

// How many rows RdTable gives: jpeg Q = 1 … 100, libjpeg Q = 1 … 100, allocation
// B = 0, 8 … 512 (at another allocation block size n: 0, RdBudgetStep(n) … RdBudgetLast(n)),
// zone N = 0 … 14.
int RdRows(int allocationBlock = 8);

// The table's curves, in its order: jpeg at Q = 1 … 100, libjpeg at Q = 1 … 100, allocation at
// B = 0, 8 … 512, and jpeg at one quality keeping the zone u + v ≤ N, N = 0 … 14.
enum class RdCurve { kJpeg, kLibjpeg, kAllocation, kZone };
inline constexpr std::array<RdCurve, 4> kRdCurves{RdCurve::kJpeg, RdCurve::kLibjpeg,
                                                  RdCurve::kAllocation, RdCurve::kZone};

// A processed area (ReadArea) with its blocks' exact coefficients, computed once for every coder.
class CodingAnalysis {
 public:
  // `allocationBlock` is the block size n the allocation coder codes with (jpeg and libjpeg are
  // always 8 × 8, as the file format is): its budget runs 0 … MaxBudget(n) and its rows in the
  // table and curve go as RdBudgetStep(n) says. Throws std::invalid_argument for a size not in
  // kBlockSizes.
  explicit CodingAnalysis(GreyArea area, int allocationBlock = 8);
  ~CodingAnalysis();
  CodingAnalysis(CodingAnalysis&&) noexcept;
  CodingAnalysis& operator=(CodingAnalysis&&) noexcept;

  const GreyArea& area() const;
  const std::vector<TDctCoefficients>& coefficients() const;
  const CoefficientStatistics& statistics() const;
  // The allocation coder's block size, and its statistics at that size (natural order v·n + u).
  int allocationBlockSize() const;
  const SizedStatistics& sizedStatistics() const;

  // One coder on the area. Throws std::invalid_argument for a quality outside 1 … 100 or a
  // budget outside 0 … MaxBudget(allocationBlockSize()), JpegCodingError when libjpeg-turbo fails.
  CodedArea Code(const CoderSettings& settings) const;
  // Only jpeg's quantized values, the normalization array and the rebuilt area, without the
  // file: what the rate–distortion table and the window need between files.
  CodedArea JpegRebuild(int quality, CoefficientMask keep) const;

  // The table's row for a coded area: `coder` and `parameter` as printed; bytes the file's size
  // (none without a file); bits per pixel over the area's pixels; MSE, PSNR and SSIM of the
  // rebuilt levels against the area's. One call at a time (SSIM uses buffers of its own).
  // Without `ssim` the row has no SSIM (the rest is the same): half the work, for those that
  // need no SSIM.
  RdRow Measure(const std::string& coder, int parameter, const CodedArea& coded,
                bool ssim = true) const;

  // Every row of the table, in the order RdRows counts them; the zone rows are jpeg at
  // `zoneQuality` keeping u + v ≤ N. `progress`, when given, steps once per row.
  std::vector<RdRow> RdTable(int zoneQuality, bool optimize,
                             ProgressIndicator* progress = nullptr) const;

  // One curve's rows of that table, each what Measure gives for what Code makes at its
  // parameter (`zoneQuality` counts for the zone only), without their SSIM when `ssim` is false.
  // The curve is worked out point after point without Code's extras: the jpeg files' sizes are
  // counted from the quantized values (libjpeg-turbo writes them only with `optimize`), each
  // block is rebuilt from its non-zero terms alone, the zone's values are quantized once and the
  // allocation goes on from the last budget's. One call at a time, as for Measure.
  //
  // A chart whose rate axis ends at `measuredUpTo` bits per pixel shows no more of jpeg's and
  // allocation's curves than their rows up to there and the line to the next: their rows past
  // it, after a row also past it, keep their rates but are not rebuilt (measured false, MSE and
  // PSNR NaN, no SSIM); the first row is always measured. Allocation's rates are known before its
  // coding: its rows are measured also just before one within. The other curves measure every
  // row.
  std::vector<RdRow> CurveRows(RdCurve curve, int zoneQuality, bool optimize, bool ssim = true,
                               ProgressIndicator* progress = nullptr,
                               double measuredUpTo = std::numeric_limits<double>::infinity()) const;

 private:
  RdRow MeasureLevels(const std::string& coder, int parameter, std::optional<std::uint64_t> bytes,
                      std::uint64_t bits, const std::vector<std::uint8_t>& levels, bool ssim,
                      const RdRow* same = nullptr) const;
  std::vector<RdRow> JpegCurve(RdCurve curve, int zoneQuality, bool optimize, bool ssim,
                               ProgressIndicator* progress, double measuredUpTo) const;
  std::vector<RdRow> AllocationCurve(bool ssim, ProgressIndicator* progress,
                                     double measuredUpTo) const;
  // The source's part of SSIM, made on first use (before rows are measured side by side).
  const SourceSimilarity& Similarity() const;
  // `count` steps of `progress`, when given: rows worked out side by side are counted after.
  static void Steps(ProgressIndicator* progress, std::size_t count);
  std::vector<RdRow> SizedAllocationCurve(bool ssim, ProgressIndicator* progress,
                                          double measuredUpTo) const;

  struct Data;
  std::unique_ptr<Data> data_;
};

}  // namespace zonal
