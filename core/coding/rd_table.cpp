/*
 * Names the coders and prints measured results as tab-separated text. RdTableText puts RdHeader's
 * line first and appends RdLine's for each measured row, so header and line must keep the same
 * column order.
 */
#include "coding/rd_table.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace zonal {

std::string_view CoderName(Coder coder) {
  switch (coder) {
    case Coder::kJpeg:
      return "jpeg";
    case Coder::kLibjpeg:
      return "libjpeg";
    case Coder::kAllocation:
      return "allocation";
  }
  return "";
}

std::optional<Coder> ParseCoder(std::string_view name) {
  // Matching against CoderName keeps both directions in step, but a new coder must also join this
  // list.
  for (const Coder coder : {Coder::kJpeg, Coder::kLibjpeg, Coder::kAllocation}) {
    if (name == CoderName(coder)) return coder;
  }
  return std::nullopt;
}

std::string RdHeader() {
  return "coder\tparameter\tbytes\tbits_per_pixel\tmse\tpsnr_db\tssim\n";
}

std::string RdLine(const RdRow& row) {
  char bytes[32] = "-";
  if (row.bytes) std::snprintf(bytes, sizeof bytes, "%" PRIu64, *row.bytes);
  char psnr[32] = "inf";
  // Infinity is spelled here rather than left to printf, and a finite value overwrites the
  // default.
  if (!std::isinf(row.psnr)) std::snprintf(psnr, sizeof psnr, "%.4f", row.psnr);
  char ssim[32] = "-";
  if (row.ssim) std::snprintf(ssim, sizeof ssim, "%.6f", *row.ssim);
  char line[256];
  std::snprintf(line, sizeof line, "%s\t%d\t%s\t%.4f\t%.6f\t%s\t%s\n", row.coder.c_str(),
                row.parameter, bytes, row.bitsPerPixel, row.mse, psnr, ssim);
  return line;
}

std::string RdTableText(std::span<const RdRow> rows) {
  std::string text = RdHeader();
  for (const RdRow& row : rows) {
    if (row.measured) text += RdLine(row);
  }
  return text;
}

}  // namespace zonal
