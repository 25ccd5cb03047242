// The quality figures of a pass — mean squared error, PSNR and SSIM — and the table the batch tool
// prints them in. The window's quality curve shows and copies the same figures.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "filter/whole_pass.h"
#include "picture/picture.h"
#include "quality/ssim.h"

namespace zonal {

// The zones a sweep goes through.
inline constexpr std::int32_t kSweepFirst = 0;
inline constexpr std::int32_t kSweepLast = 14;

// The figures of one pass at one zone.
struct ZoneFigures {
  std::int32_t zone = 0;
  int kept = 0;                // coefficients kept per block
  double mse = 0;              // mean of (result − source)²
  double psnr = 0;             // 10·log10(255² / mse) in dB; +infinity when mse is 0
  std::optional<double> ssim;  // none when the area is smaller than 11 × 11
};

// Takes a pass's rows and gives its figures.
class QualityFigures : public PassRowSink {
 public:
  void row(int y, std::span<const std::uint8_t> result,
           std::span<const std::uint8_t> source) override {
    errors_.row(y, result, source);
    similarity_.row(y, result, source);
  }
  ZoneFigures figures(std::int32_t zone) const;

 private:
  SquaredErrorSum errors_;
  StructuralSimilarity similarity_;
};

// "zone\tkept\tmse\tpsnr_db\tssim\n".
std::string FiguresHeader();
// One line of the table: the fields tab-separated, mse with six decimals, psnr_db with four (or
// "inf"), ssim with six (or "-"), ending in a line break.
std::string FiguresLine(const ZoneFigures& figures);
// The header and a line for each entry.
std::string FiguresTable(std::span<const ZoneFigures> figures);

// The figures of the window's pass over the 400 × 400 area of `source` (white where it doesn't
// reach) at every zone from kSweepFirst to kSweepLast.
std::vector<ZoneFigures> AreaSweep(const Picture& source);

}  // namespace zonal
