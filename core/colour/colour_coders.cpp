#include "colour/colour_coders.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "coding/area.h"
#include "coding/entropy_bits.h"
#include "coding/entropy_count.h"
#include "coding/kernels.h"
#include "colour/colour_scan.h"
#include "filter/whole_pass.h"
#include "methods/kernels.h"
#include "quality/ssim.h"
#include "threads/threads.h"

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

// The blocks of a piece of a plane's coding on the core's threads.
constexpr std::size_t kPieceBlocks = 256;

// Where CodePlane puts a block's quantized values: in natural order (QuantizedBlock's, what the
// file holds), or as they come, by index u·8 + v (what StandardColourFileBytes reads as quickly).
enum class ValueOrder { kNatural, kTransposed };

// Codes one plane with jpeg: each block's quantized values into `blocks`, their zig-zag positions
// into `zigzag` when given (ZigzagOfTransposedMask), and the plane rebuilt from them into
// `rebuilt`. The coefficients are `cached`'s when given, else each eight blocks' are worked out on
// the way (ForwardEight, as LevelShiftedCoefficients does) and dropped. The same values and levels
// as Quantize followed by RebuildBlock of q·Z. With `threaded`, runs of blocks are coded on the
// core's threads, each block alone.
void CodePlane(const GreyArea& plane, const std::vector<TDctCoefficients>* cached,
               const QuantTable& table, CoefficientMask keep, ValueOrder order, bool threaded,
               std::vector<QuantizedBlock>& blocks, std::vector<std::uint64_t>* zigzag,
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
  if (zigzag) zigzag->resize(count);
  rebuilt.width = plane.width;
  rebuilt.height = plane.height;
  rebuilt.levels.resize(plane.pixels());
  // Groups of eight blocks, which ForwardEight transforms together.
  const auto code = [&](std::size_t firstGroup, std::size_t lastGroup) {
    alignas(64) double samples[64 * 8];  // [(x·8 + y)·8 + lane]
    alignas(64) double out[64 * 8];      // [(u·8 + v)·8 + lane]
    alignas(64) double coefficients[64];
    alignas(64) double dequantized[64];
    std::int16_t q[64];
    TDctCoefficients terms;
    for (std::size_t b0 = firstGroup * 8; b0 < std::min(count, lastGroup * 8); b0 += 8) {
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
        const std::uint64_t nonzero = NonzeroValues(q);
        if (order == ValueOrder::kTransposed) {
          std::memcpy(blocks[b].data(), q, sizeof q);
        } else {
          for (int u = 0; u < 8; ++u) {
            for (int v = 0; v < 8; ++v) {
              blocks[b][static_cast<std::size_t>(NaturalIndex(u, v))] = q[u * 8 + v];
            }
          }
        }
        if (zigzag) (*zigzag)[b] = ZigzagOfTransposedMask(nonzero);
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
  };
  const std::size_t groups = (count + 7) / 8;
  if (threaded) {
    ParallelFor(groups, kPieceBlocks / 8, code);
  } else {
    code(0, groups);
  }
}

// Σ over the three channels of (rebuilt − source)², exactly (a whole picture's channels each
// in pieces on the core's threads).
std::uint64_t ColourSquaredError(const RgbArea& rebuilt, const RgbArea& source) {
  std::uint64_t errors = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    errors += kernels::SquaredError(rebuilt.channels[c].data(), source.channels[c].data(),
                                    source.pixels());
  }
  return errors;
}

// What the figures of a row compare against: the source, its luma and its channels' SSIM, made
// before any row is measured.
struct Sources {
  const RgbArea& area;
  const std::vector<std::uint8_t>& luma;
  const std::array<std::unique_ptr<SourceSimilarity>, 3>& similarity;
  bool grey;
};

// The row of a rebuilt picture whose file has `bytes` bytes. With `threaded`, the luma is worked
// out on the core's threads; the squared errors of a whole picture and SSIM always are.
ColourRow MeasureRow(const Sources& sources, const ColourSettings& settings, std::uint64_t bytes,
                     const RgbArea& rebuilt, std::vector<std::uint8_t>& luma, bool ssim,
                     bool threaded) {
  const RgbArea& area = sources.area;
  const std::size_t pixels = area.pixels();
  if (rebuilt.width != area.width || rebuilt.height != area.height) {
    throw std::invalid_argument("ColourAnalysis::Measure: a picture of another size");
  }
  ColourRow row;
  row.coder = settings.coder;
  row.quality = settings.quality;
  row.subsampling = settings.subsampling;
  row.bytes = bytes;
  row.bitsPerPixel = pixels == 0 ? 0.0 : double(8 * row.bytes) / double(pixels);
  const std::uint64_t errors = ColourSquaredError(rebuilt, area);
  row.mse = pixels == 0 ? 0.0 : double(errors) / double(3 * pixels);
  row.psnr = PeakSignalToNoise(row.mse);
  if (threaded) {
    luma = LumaOfArea(rebuilt);
  } else {
    LumaOfAreaInto(rebuilt, luma);
  }
  const std::uint64_t lumaErrors =
      kernels::SquaredError(luma.data(), sources.luma.data(), luma.size());
  row.psnrY = PeakSignalToNoise(pixels == 0 ? 0.0 : double(lumaErrors) / double(pixels));
  if (!ssim) return row;
  double total = 0;
  double first = 0;  // channel 0's
  for (std::size_t c = 0; c < 3; ++c) {
    // A grey picture rebuilt grey has the same source and result in every channel: the same
    // SSIM, measured once.
    if (c > 0 && sources.grey && rebuilt.channels[c] == rebuilt.channels[0]) {
      total += first;
      continue;
    }
    const SourceSimilarity& similarity = *sources.similarity[c];
    if (!similarity.defined()) return row;
    const double value = similarity.value(rebuilt.channels[c]);
    if (c == 0) first = value;
    total += value;
  }
  row.ssim = total / 3.0;
  return row;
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
  if (settings.quality < kMinQuality || settings.quality > kMaxQuality) {
    throw std::invalid_argument("colour coder: quality outside 1 … 100");
  }
  ColourCoded coded;
  coded.settings = settings;
  switch (settings.coder) {
    case Coder::kJpeg: {
      const YCbCrPlanes& source = this->planes(settings.subsampling);
      // The coefficients a curve keeps, if one ran; else each plane's worked out on the way.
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
                  ValueOrder::kNatural, true, coded.quantized.blocks[k], nullptr,
                  coded.planes.plane(c));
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
      coded.planes = DecompressColourPlanes(coded.file);
      return coded;
    }
    case Coder::kAllocation:
      break;
  }
  throw std::invalid_argument("colour coder: jpeg or libjpeg only");
}

void ColourAnalysis::Prepare(Subsampling subsampling, bool coefficients, bool ssim) const {
  planes(subsampling);
  if (coefficients) {
    auto& kept = data_->coefficients[Data::Index(subsampling)];
    if (!kept) {
      const YCbCrPlanes& source = planes(subsampling);
      kept.emplace();
      for (int c = 0; c < 3; ++c) {
        (*kept)[static_cast<std::size_t>(c)] = LevelShiftedCoefficients(source.plane(c));
      }
    }
  }
  const RgbArea& area = data_->area;
  if (data_->luma.empty()) data_->luma = LumaOfArea(area);
  if (ssim) {
    for (std::size_t c = 0; c < 3; ++c) {
      auto& similarity = data_->similarity[c];
      if (!similarity) {
        similarity = std::make_unique<SourceSimilarity>(area.channels[c], area.width, area.height);
      }
    }
  }
}

ColourRow ColourAnalysis::Measure(const ColourCoded& coded, bool ssim) const {
  Prepare(coded.settings.subsampling, false, ssim);
  std::vector<std::uint8_t> luma;
  return MeasureRow({data_->area, data_->luma, data_->similarity, data_->grey}, coded.settings,
                    coded.file.size(), coded.rebuilt, luma, ssim, true);
}

ColourRow ColourAnalysis::Row(const ColourSettings& settings, bool ssim) const {
  const Sources sources{data_->area, data_->luma, data_->similarity, data_->grey};
  std::vector<std::uint8_t> luma;
  if (settings.coder == Coder::kLibjpeg) {
    const std::vector<std::uint8_t> file =
        CompressColourJpeg(data_->area, settings.quality, settings.subsampling, settings.optimize);
    return MeasureRow(sources, settings, file.size(), DecompressColourJpeg(file), luma, ssim,
                      false);
  }
  const std::size_t s = Data::Index(settings.subsampling);
  const YCbCrPlanes& source = *data_->planes[s];
  const auto& coefficients = *data_->coefficients[s];
  // Without optimize the file's bytes are counted from the values, which are kept as the
  // counter reads them; with it, libjpeg-turbo writes the file with its tables.
  const ValueOrder order = settings.optimize ? ValueOrder::kNatural : ValueOrder::kTransposed;
  ColourBlocks quantized;
  quantized.lumaTable = NormalizationArray(settings.quality);
  quantized.chromaTable = ChromaNormalizationArray(settings.quality);
  std::array<std::vector<std::uint64_t>, 3> zigzag;
  YCbCrPlanes rebuilt;
  rebuilt.subsampling = source.subsampling;
  rebuilt.width = source.width;
  rebuilt.height = source.height;
  for (int c = 0; c < 3; ++c) {
    const auto k = static_cast<std::size_t>(c);
    CodePlane(source.plane(c), &coefficients[k],
              c == 0 ? quantized.lumaTable : quantized.chromaTable, settings.keep, order, false,
              quantized.blocks[k], settings.optimize ? nullptr : &zigzag[k], rebuilt.plane(c));
  }
  std::uint64_t bytes = 0;
  if (settings.optimize) {
    bytes = WriteColourJpegCoefficients(source.width, source.height, settings.subsampling,
                                        quantized, true)
                .size();
  } else {
    std::array<ScanPlane, 3> planes;
    for (int c = 0; c < 3; ++c) {
      const auto k = static_cast<std::size_t>(c);
      planes[k] = {quantized.blocks[k].data(), zigzag[k].data(), source.plane(c).blocksAcross(),
                   source.plane(c).blocksDown()};
    }
    bytes = StandardColourFileBytes(source.width, source.height, settings.subsampling, planes,
                                    kTransposedOfZigzag);
  }
  RgbArea picture;
  JoinYCbCrInto(rebuilt, picture);
  return MeasureRow(sources, settings, bytes, picture, luma, ssim, false);
}

std::vector<ColourRow> ColourAnalysis::Curve(Coder coder, Subsampling subsampling, bool optimize,
                                             bool ssim, ProgressIndicator* progress) const {
  if (coder != Coder::kJpeg && coder != Coder::kLibjpeg) {
    throw std::invalid_argument("colour coder: jpeg or libjpeg only");
  }
  Prepare(subsampling, coder == Coder::kJpeg, ssim);
  const std::pair<Coder, Subsampling> curve{coder, subsampling};
  return Rows({&curve, 1}, optimize, ssim, progress);
}

std::vector<ColourRow> ColourAnalysis::RdTable(bool optimize, ProgressIndicator* progress) const {
  std::vector<std::pair<Coder, Subsampling>> curves;
  for (const Coder coder : kColourCoders) {
    for (const Subsampling subsampling : kSubsamplings) {
      Prepare(subsampling, coder == Coder::kJpeg, true);
      curves.emplace_back(coder, subsampling);
    }
  }
  return Rows(curves, optimize, true, progress);
}

std::vector<ColourRow> ColourAnalysis::Rows(std::span<const std::pair<Coder, Subsampling>> curves,
                                            bool optimize, bool ssim,
                                            ProgressIndicator* progress) const {
  // Every row is worked out alone, from what Prepare made: the rows of every curve side by side
  // on the core's threads, each into its own place.
  std::vector<ColourRow> rows(curves.size() * kMaxQuality);
  std::mutex stepping;
  ParallelFor(rows.size(), 1, [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      const auto& [coder, subsampling] = curves[i / kMaxQuality];
      const int quality = kMinQuality + static_cast<int>(i % kMaxQuality);
      rows[i] = Row({coder, quality, subsampling, kAllCoefficients, optimize}, ssim);
      if (progress) {
        const std::lock_guard<std::mutex> lock(stepping);
        progress->Step();
      }
    }
  });
  return rows;
}

}  // namespace zonal
