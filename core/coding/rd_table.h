// The rate–distortion table: for each coder and parameter, what the area costs and how close the
// rebuilt picture comes to the source.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zonal {

enum class Coder { kJpeg, kLibjpeg, kAllocation };

// "jpeg", "libjpeg", "allocation"; and back (exactly, lower case), nothing for any other text.
std::string_view CoderName(Coder coder);
std::optional<Coder> ParseCoder(std::string_view name);

struct RdRow {
  std::string coder;                   // "jpeg", "libjpeg", "allocation" or "zone"
  int parameter = 0;                   // Q, B or N
  std::optional<std::uint64_t> bytes;  // the file's size; none for allocation
  double bitsPerPixel = 0;
  double mse = 0;
  double psnr = 0;             // +infinity when mse is 0
  std::optional<double> ssim;  // none when the area is smaller than 11 × 11
  // False for a row left unrebuilt past a chart's end (CodingAnalysis::CurveRows): its rate
  // holds, its MSE and PSNR are NaN and it has no SSIM. Tables print measured rows only.
  bool measured = true;
};

// "coder\tparameter\tbytes\tbits_per_pixel\tmse\tpsnr_db\tssim\n".
std::string RdHeader();
// One row, tab-separated: bytes ("-" when none), bits_per_pixel with four decimals, mse with six,
// psnr_db with four (or "inf"), ssim with six (or "-"), ending in a line break.
std::string RdLine(const RdRow& row);
// The header and a line for each row.
std::string RdTableText(std::span<const RdRow> rows);

}  // namespace zonal
