#include "colour/colour_coders.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "coding/area.h"
#include "coding/kernels.h"
#include "filter/whole_pass.h"
#include "quality/ssim.h"

namespace zonal {

struct ColourAnalysis::Data {
  RgbArea area;
  bool grey = false;
  std::vector<std::uint8_t> luma;  // LumaOfArea of the source, made on the first Measure
  // Worked out when first asked for, by subsampling.
  std::array<std::optional<YCbCrPlanes>, 3> planes;
  std::array<std::optional<std::array<std::vector<TDctCoefficients>, 3>>, 3> coefficients;
  std::array<std::unique_ptr<SourceSimilarity>, 3> similarity;  // made on the first Measure

  static std::size_t Index(Subsampling s) { return static_cast<std::size_t>(s); }
};

namespace {

// From this many non-zero terms on, a block is rebuilt adding all 64 (as RebuildBlock does).
constexpr int kAllTermsFrom = 40;

// Codes one plane with jpeg: each block's quantized values (natural order) into `blocks`, and the
// plane rebuilt from them into `rebuilt`. The coefficients are `cached`'s when given, else each
// eight blocks' are worked out on the way (ForwardEight, as LevelShiftedCoefficients does) and
// dropped. The same values and levels as Quantize followed by RebuildBlock of q·Z.
void CodePlane(const GreyArea& plane, const std::vector<TDctCoefficients>* cached,
               const QuantTable& table, CoefficientMask keep, std::vector<QuantizedBlock>& blocks,
               GreyArea& rebuilt) {
  alignas(64) double divisors[64];
  alignas(64) double reciprocals[64];
  alignas(64) double kept[64];
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      const int i = NaturalIndex(u, v);
      divisors[u * 8 + v] = table[static_cast<std::size_t>(i)];
      reciprocals[u * 8 + v] = 1.0 / divisors[u * 8 + v];
      kept[u * 8 + v] = (keep >> i & 1) ? 1.0 : 0.0;
    }
  }
  const std::size_t count = plane.blocks();
  const auto across = static_cast<std::size_t>(plane.blocksAcross());
  const auto width = static_cast<std::size_t>(plane.width);
  blocks.resize(count);
  rebuilt.width = plane.width;
  rebuilt.height = plane.height;
  rebuilt.levels.resize(plane.pixels());
  alignas(64) double samples[64 * 8];  // [(x·8 + y)·8 + lane]
  alignas(64) double out[64 * 8];      // [(u·8 + v)·8 + lane]
  alignas(64) double coefficients[64];
  alignas(64) double dequantized[64];
  std::int16_t q[64];
  TDctCoefficients terms;
  for (std::size_t b0 = 0; b0 < count; b0 += 8) {
    const std::size_t lanes = std::min<std::size_t>(8, count - b0);
    if (!cached) {
      for (std::size_t lane = 0; lane < 8; ++lane) {
        // Lanes past the last block repeat it; their results are dropped. The plane is a whole
        // number of blocks, so no block needs padding.
        const std::size_t b = b0 + std::min(lane, lanes - 1);
        const std::uint8_t* corner =
            plane.levels.data() + (b / across) * 8 * width + (b % across) * 8;
        for (std::size_t y = 0; y < 8; ++y) {
          for (std::size_t x = 0; x < 8; ++x) {
            samples[(x * 8 + y) * 8 + lane] = double(corner[y * width + x]) - 128.0;
          }
        }
      }
      coding::ForwardEight(samples, out);
    }
    for (std::size_t lane = 0; lane < lanes; ++lane) {
      const std::size_t b = b0 + lane;
      const double* c = coefficients;
      if (cached) {
        c = (*cached)[b][0].data();
      } else {
        for (std::size_t i = 0; i < 64; ++i) coefficients[i] = out[i * 8 + lane];
      }
      coding::QuantizeJpeg(c, divisors, reciprocals, kept, q, dequantized);
      std::uint64_t nonzero = 0;
      for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) {
          blocks[b][static_cast<std::size_t>(NaturalIndex(u, v))] = q[u * 8 + v];
          nonzero |= std::uint64_t{q[u * 8 + v] != 0} << (u * 8 + v);
        }
      }
      // What RebuildBlock does with q·Z: a zero term adds ±0, which changes no level, so the
      // block is rebuilt from its non-zero terms, or from all 64 where most are non-zero.
      if (std::popcount(nonzero) >= kAllTermsFrom) {
        std::memcpy(terms[0].data(), dequantized, sizeof dequantized);
        RebuildBlockAll(rebuilt, b, terms, rebuilt.levels);
      } else {
        RebuildBlockMask(rebuilt, b, dequantized, nonzero, rebuilt.levels);
      }
    }
  }
}

}  // namespace

std::string ColourHeader() {
  return "coder\tparameter\tsubsampling\tbytes\tbits_per_pixel\tmse\tpsnr_db\tssim\tpsnr_y_db\n";
}

std::string ColourLine(const ColourRow& row) {
  char psnr[32] = "inf";
  if (!std::isinf(row.psnr)) std::snprintf(psnr, sizeof psnr, "%.4f", row.psnr);
  char psnrY[32] = "inf";
  if (!std::isinf(row.psnrY)) std::snprintf(psnrY, sizeof psnrY, "%.4f", row.psnrY);
  char ssim[32] = "-";
  if (row.ssim) std::snprintf(ssim, sizeof ssim, "%.6f", *row.ssim);
  char line[256];
  std::snprintf(line, sizeof line, "%s\t%d\t%s\t%" PRIu64 "\t%.4f\t%.6f\t%s\t%s\t%s\n",
                std::string(CoderName(row.coder)).c_str(), row.quality,
                std::string(SubsamplingName(row.subsampling)).c_str(), row.bytes, row.bitsPerPixel,
                row.mse, psnr, ssim, psnrY);
  return line;
}

std::string ColourTableText(std::span<const ColourRow> rows) {
  std::string text = ColourHeader();
  for (const ColourRow& row : rows) text += ColourLine(row);
  return text;
}

int ColourRdRows() {
  return static_cast<int>(kColourCoders.size() * kSubsamplings.size()) * kMaxQuality;
}

ColourAnalysis::ColourAnalysis(RgbArea area) : data_(std::make_unique<Data>()) {
  for (const auto& channel : area.channels) {
    if (channel.size() != area.pixels()) {
      throw std::invalid_argument("ColourAnalysis: one level per pixel and channel");
    }
  }
  data_->area = std::move(area);
  data_->grey = IsGrey(data_->area);
}

ColourAnalysis::~ColourAnalysis() = default;
ColourAnalysis::ColourAnalysis(ColourAnalysis&&) noexcept = default;
ColourAnalysis& ColourAnalysis::operator=(ColourAnalysis&&) noexcept = default;

const RgbArea& ColourAnalysis::area() const {
  return data_->area;
}

bool ColourAnalysis::grey() const {
  return data_->grey;
}

const YCbCrPlanes& ColourAnalysis::planes(Subsampling subsampling) const {
  auto& planes = data_->planes[Data::Index(subsampling)];
  if (!planes) planes = SplitYCbCr(data_->area, subsampling);
  return *planes;
}

ColourCoded ColourAnalysis::Code(const ColourSettings& settings) const {
  return CodeWith(settings, true);
}

ColourCoded ColourAnalysis::CodeWith(const ColourSettings& settings, bool planes) const {
  if (settings.quality < kMinQuality || settings.quality > kMaxQuality) {
    throw std::invalid_argument("colour coder: quality outside 1 … 100");
  }
  ColourCoded coded;
  coded.settings = settings;
  switch (settings.coder) {
    case Coder::kJpeg: {
      const YCbCrPlanes& source = this->planes(settings.subsampling);
      // The coefficients Curve keeps, if it ran; else each plane's worked out on the way.
      const auto& coefficients = data_->coefficients[Data::Index(settings.subsampling)];
      coded.quantized.lumaTable = NormalizationArray(settings.quality);
      coded.quantized.chromaTable = ChromaNormalizationArray(settings.quality);
      coded.planes.subsampling = source.subsampling;
      coded.planes.width = source.width;
      coded.planes.height = source.height;
      for (int c = 0; c < 3; ++c) {
        const auto k = static_cast<std::size_t>(c);
        CodePlane(source.plane(c), coefficients ? &(*coefficients)[k] : nullptr,
                  c == 0 ? coded.quantized.lumaTable : coded.quantized.chromaTable, settings.keep,
                  coded.quantized.blocks[k], coded.planes.plane(c));
      }
      coded.rebuilt = JoinYCbCr(coded.planes);
      coded.file = WriteColourJpegCoefficients(source.width, source.height, settings.subsampling,
                                               coded.quantized, settings.optimize);
      return coded;
    }
    case Coder::kLibjpeg: {
      coded.file = CompressColourJpeg(data_->area, settings.quality, settings.subsampling,
                                      settings.optimize);
      coded.rebuilt = DecompressColourJpeg(coded.file);
      if (planes) coded.planes = DecompressColourPlanes(coded.file);
      return coded;
    }
    case Coder::kAllocation:
      break;
  }
  throw std::invalid_argument("colour coder: jpeg or libjpeg only");
}

ColourRow ColourAnalysis::Measure(const ColourCoded& coded, bool ssim) const {
  const RgbArea& area = data_->area;
  const std::size_t pixels = area.pixels();
  if (coded.rebuilt.width != area.width || coded.rebuilt.height != area.height) {
    throw std::invalid_argument("ColourAnalysis::Measure: a picture of another size");
  }
  ColourRow row;
  row.coder = coded.settings.coder;
  row.quality = coded.settings.quality;
  row.subsampling = coded.settings.subsampling;
  row.bytes = coded.file.size();
  row.bitsPerPixel = pixels == 0 ? 0.0 : double(8 * row.bytes) / double(pixels);
  std::uint64_t errors = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    errors +=
        coding::SquaredError(coded.rebuilt.channels[c].data(), area.channels[c].data(), pixels);
  }
  row.mse = pixels == 0 ? 0.0 : double(errors) / double(3 * pixels);
  row.psnr = PeakSignalToNoise(row.mse);
  if (data_->luma.empty()) data_->luma = LumaOfArea(area);
  const std::vector<std::uint8_t> luma = LumaOfArea(coded.rebuilt);
  const std::uint64_t lumaErrors = coding::SquaredError(luma.data(), data_->luma.data(), pixels);
  row.psnrY = PeakSignalToNoise(pixels == 0 ? 0.0 : double(lumaErrors) / double(pixels));
  if (!ssim) return row;
  double total = 0;
  double first = 0;  // channel 0's
  for (std::size_t c = 0; c < 3; ++c) {
    // A grey picture rebuilt grey has the same source and result in every channel: the same
    // SSIM, measured once.
    if (c > 0 && data_->grey && coded.rebuilt.channels[c] == coded.rebuilt.channels[0]) {
      total += first;
      continue;
    }
    auto& similarity = data_->similarity[c];
    if (!similarity) {
      similarity = std::make_unique<SourceSimilarity>(area.channels[c], area.width, area.height);
    }
    if (!similarity->defined()) return row;
    const double value = similarity->value(coded.rebuilt.channels[c]);
    if (c == 0) first = value;
    total += value;
  }
  row.ssim = total / 3.0;
  return row;
}

std::vector<ColourRow> ColourAnalysis::Curve(Coder coder, Subsampling subsampling, bool optimize,
                                             bool ssim, ProgressIndicator* progress) const {
  std::vector<ColourRow> rows;
  rows.reserve(kMaxQuality);
  if (coder == Coder::kJpeg) {
    // Every row codes the same coefficients: worked out once and kept.
    auto& coefficients = data_->coefficients[Data::Index(subsampling)];
    if (!coefficients) {
      const YCbCrPlanes& source = planes(subsampling);
      coefficients.emplace();
      for (int c = 0; c < 3; ++c) {
        (*coefficients)[static_cast<std::size_t>(c)] = LevelShiftedCoefficients(source.plane(c));
      }
    }
  }
  for (int q = kMinQuality; q <= kMaxQuality; ++q) {
    rows.push_back(
        Measure(CodeWith({coder, q, subsampling, kAllCoefficients, optimize}, false), ssim));
    if (progress) progress->Step();
  }
  return rows;
}

std::vector<ColourRow> ColourAnalysis::RdTable(bool optimize, ProgressIndicator* progress) const {
  std::vector<ColourRow> rows;
  rows.reserve(static_cast<std::size_t>(ColourRdRows()));
  for (const Coder coder : kColourCoders) {
    for (const Subsampling subsampling : kSubsamplings) {
      const std::vector<ColourRow> curve = Curve(coder, subsampling, optimize, true, progress);
      rows.insert(rows.end(), curve.begin(), curve.end());
    }
  }
  return rows;
}

}  // namespace zonal
