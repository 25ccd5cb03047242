#include "coding/coders.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <stdexcept>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "coding/entropy_bits.h"
#include "coding/jpeg_file.h"
#include "coding/kernels.h"
#include "filter/whole_pass.h"
#include "quality/ssim.h"

namespace zonal {

struct CodingAnalysis::Data {
  GreyArea area;
  std::vector<TDctCoefficients> coefficients;
  std::optional<CoefficientStatistics> statistics;  // measured when first asked for
  std::unique_ptr<SourceSimilarity> similarity;     // made on the first Measure
};

int RdRows() {
  return 2 * kMaxQuality + kRdBudgetLast / kRdBudgetStep + 1 + kRdZoneLast + 1;
}

CodingAnalysis::CodingAnalysis(GreyArea area) : data_(std::make_unique<Data>()) {
  data_->area = std::move(area);
  data_->coefficients = LevelShiftedCoefficients(data_->area);
}

CodingAnalysis::~CodingAnalysis() = default;
CodingAnalysis::CodingAnalysis(CodingAnalysis&&) noexcept = default;
CodingAnalysis& CodingAnalysis::operator=(CodingAnalysis&&) noexcept = default;

const GreyArea& CodingAnalysis::area() const {
  return data_->area;
}

const std::vector<TDctCoefficients>& CodingAnalysis::coefficients() const {
  return data_->coefficients;
}

const CoefficientStatistics& CodingAnalysis::statistics() const {
  if (!data_->statistics) data_->statistics = MeasureCoefficients(data_->coefficients);
  return *data_->statistics;
}

CodedArea CodingAnalysis::JpegRebuild(int quality, CoefficientMask keep) const {
  CodedArea coded;
  coded.table = NormalizationArray(quality);
  coded.quantized = Quantize(data_->coefficients, coded.table, keep);
  coded.levels.assign(data_->area.pixels(), 0);
  TDctCoefficients dequantized;
  for (std::size_t b = 0; b < coded.quantized.size(); ++b) {
    for (int u = 0; u < 8; ++u) {
      for (int v = 0; v < 8; ++v) {
        const int i = NaturalIndex(u, v);
        dequantized[u][v] = double(coded.quantized[b][i]) * double(coded.table[i]);
      }
    }
    RebuildBlock(data_->area, b, dequantized, coded.levels);
  }
  return coded;
}

CodedArea CodingAnalysis::Code(const CoderSettings& settings) const {
  const GreyArea& area = data_->area;
  switch (settings.coder) {
    case Coder::kJpeg: {
      CodedArea coded = JpegRebuild(settings.parameter, settings.keep);
      coded.blockBits = BlockBits(coded.quantized);
      coded.file = WriteJpegCoefficients(area.width, area.height, coded.quantized, coded.table,
                                         settings.optimize);
      coded.bits = 8 * static_cast<std::uint64_t>(coded.file.size());
      return coded;
    }
    case Coder::kLibjpeg: {
      if (settings.parameter < kMinQuality || settings.parameter > kMaxQuality) {
        throw std::invalid_argument("libjpeg: quality outside 1 … 100");
      }
      CodedArea coded;
      coded.file = CompressGreyJpeg(area.levels, area.width, area.height, settings.parameter,
                                    settings.optimize);
      coded.levels = DecompressGreyJpeg(coded.file).levels;
      coded.bits = 8 * static_cast<std::uint64_t>(coded.file.size());
      return coded;
    }
    case Coder::kAllocation: {
      CodedArea coded;
      coded.allocation = AllocateBits(statistics(), settings.parameter);
      const AllocationQuantizers quantizers = MakeQuantizers(statistics(), coded.allocation);
      coded.levels.assign(area.pixels(), 0);
      TDctCoefficients rebuilt;
      for (std::size_t b = 0; b < area.blocks(); ++b) {
        QuantizeBlock(quantizers, data_->coefficients[b], rebuilt);
        RebuildBlock(area, b, rebuilt, coded.levels);
      }
      coded.bits = static_cast<std::uint64_t>(settings.parameter) * area.blocks() +
                   AllocationSideBits(coded.allocation);
      return coded;
    }
  }
  throw std::invalid_argument("unknown coder");
}

RdRow CodingAnalysis::Measure(const std::string& coder, int parameter, const CodedArea& coded,
                              bool ssim) const {
  std::optional<std::uint64_t> bytes;
  if (!coded.file.empty()) bytes = coded.file.size();
  return MeasureLevels(coder, parameter, bytes, coded.bits, coded.levels, ssim);
}

RdRow CodingAnalysis::MeasureLevels(const std::string& coder, int parameter,
                                    std::optional<std::uint64_t> bytes, std::uint64_t bits,
                                    const std::vector<std::uint8_t>& levels, bool ssim,
                                    const RdRow* same) const {
  const GreyArea& area = data_->area;
  RdRow row;
  row.coder = coder;
  row.parameter = parameter;
  row.bytes = bytes;
  row.bitsPerPixel = area.pixels() == 0 ? 0.0 : double(bits) / double(area.pixels());
  if (same != nullptr) {
    row.mse = same->mse;
    row.psnr = same->psnr;
    row.ssim = same->ssim;
    return row;
  }
  // What SquaredErrorSum gives over the whole area, its sum taken by a vector kernel.
  row.mse = area.pixels() == 0 ? 0.0
                               : static_cast<double>(coding::SquaredError(
                                     levels.data(), area.levels.data(), area.pixels())) /
                                     static_cast<double>(area.pixels());
  row.psnr = PeakSignalToNoise(row.mse);
  if (!ssim) return row;
  if (!data_->similarity) {
    data_->similarity = std::make_unique<SourceSimilarity>(area.levels, area.width, area.height);
  }
  if (data_->similarity->defined()) row.ssim = data_->similarity->value(levels);
  return row;
}

std::vector<RdRow> CodingAnalysis::RdTable(int zoneQuality, bool optimize,
                                           ProgressIndicator* progress) const {
  std::vector<RdRow> rows;
  rows.reserve(static_cast<std::size_t>(RdRows()));
  for (const RdCurve curve : kRdCurves) {
    const std::vector<RdRow> curveRows = CurveRows(curve, zoneQuality, optimize, true, progress);
    rows.insert(rows.end(), curveRows.begin(), curveRows.end());
  }
  return rows;
}

std::vector<RdRow> CodingAnalysis::CurveRows(RdCurve curve, int zoneQuality, bool optimize,
                                             bool ssim, ProgressIndicator* progress) const {
  switch (curve) {
    case RdCurve::kJpeg:
    case RdCurve::kZone:
      return JpegCurve(curve, zoneQuality, optimize, ssim, progress);
    case RdCurve::kLibjpeg: {
      std::vector<RdRow> rows;
      for (int q = kMinQuality; q <= kMaxQuality; ++q) {
        rows.push_back(
            Measure("libjpeg", q, Code({Coder::kLibjpeg, q, kAllCoefficients, optimize}), ssim));
        if (progress) progress->Step();
      }
      return rows;
    }
    case RdCurve::kAllocation:
      return AllocationCurve(ssim, progress);
  }
  throw std::invalid_argument("unknown curve");
}

namespace {

// The indices u·8 + v of a block's non-zero values (bit u·8 + v).
std::uint64_t NonzeroValues(const std::int16_t* q) {
#if defined(__SSE2__)
  std::uint64_t mask = 0;
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < 64; i += 16) {
    // Saturation keeps every non-zero value non-zero.
    const __m128i bytes =
        _mm_packs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i)),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i + 8)));
    const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
    mask |= std::uint64_t{~zeros & 0xFFFFu} << i;
  }
  return mask;
#else
  std::uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) mask |= std::uint64_t{q[i] != 0} << i;
  return mask;
#endif
}

// A mask of coefficients (bit NaturalIndex(u, v)) with bit u·8 + v for each instead.
std::uint64_t Transposed(CoefficientMask mask) {
  std::uint64_t out = 0;
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      if (mask >> NaturalIndex(u, v) & 1) out |= std::uint64_t{1} << (u * 8 + v);
    }
  }
  return out;
}

// What a jpeg point needs of one block: its scan's bytes counted (or, for libjpeg's optimized
// tables, its values in natural order) and its levels rebuilt from q·Z. `q` holds the quantized
// values by index u·8 + v, of which those outside `keep` (bits u·8 + v) count as 0; `z` the
// normalization array in the same order.
void CodeJpegBlock(const GreyArea& area, std::size_t b, const std::int16_t* q, std::uint64_t keep,
                   const double* z, ScanByteCounter* scan, QuantizedBlock* natural, bool rebuild,
                   std::vector<std::uint8_t>& levels) {
  const std::uint64_t nonzero = NonzeroValues(q) & keep;
  double values[64];
  std::uint8_t indices[64];
  int count = 0;
  std::uint64_t zigzag = 0;
  for (std::uint64_t rest = nonzero; rest != 0; rest &= rest - 1) {
    const int i = std::countr_zero(rest);
    values[count] = double(q[i]) * z[i];
    indices[count] = static_cast<std::uint8_t>(i);
    ++count;
    zigzag |= std::uint64_t{1} << kZigzagOfTransposed[static_cast<std::size_t>(i)];
  }
  if (scan != nullptr) scan->add(q, (nonzero & 1) != 0 ? q[0] : 0, zigzag);
  if (natural != nullptr) {
    *natural = {};
    for (int k = 0; k < count; ++k) {
      natural->at(static_cast<std::size_t>(NaturalIndex(indices[k] >> 3, indices[k] & 7))) =
          q[indices[k]];
    }
  }
  if (rebuild) RebuildBlockTerms(area, b, values, indices, count, levels);
}

}  // namespace

std::vector<RdRow> CodingAnalysis::JpegCurve(RdCurve curve, int zoneQuality, bool optimize,
                                             bool ssim, ProgressIndicator* progress) const {
  const GreyArea& area = data_->area;
  const std::vector<TDctCoefficients>& coefficients = data_->coefficients;
  const std::size_t blocks = coefficients.size();
  const bool zone = curve == RdCurve::kZone;
  std::vector<RdRow> rows;
  std::vector<std::uint8_t> levels(area.pixels());
  std::vector<QuantizedBlock> natural(optimize ? blocks : 0);
  // The quantized values of every block by index u·8 + v: the zone's once, at its quality;
  // jpeg's one block at a time.
  std::vector<std::int16_t> quantized(64 * (zone ? blocks : 1));
  alignas(64) double divisors[64];
  alignas(64) double z[64];
  alignas(64) double ones[64];
  std::fill(std::begin(ones), std::end(ones), 1.0);
  const auto tables = [&](int quality) {
    const QuantTable table = NormalizationArray(quality);
    for (int u = 0; u < 8; ++u) {
      for (int v = 0; v < 8; ++v)
        z[u * 8 + v] = table[static_cast<std::size_t>(NaturalIndex(u, v))];
    }
    std::copy(std::begin(z), std::end(z), std::begin(divisors));
    return table;
  };
  QuantTable zoneTable{};
  if (zone) {
    zoneTable = tables(zoneQuality);
    for (std::size_t b = 0; b < blocks; ++b) {
      coding::QuantizeJpeg(coefficients[b][0].data(), divisors, ones, quantized.data() + 64 * b);
    }
  }
  const int first = zone ? 0 : kMinQuality;
  const int last = zone ? kRdZoneLast : kMaxQuality;
  for (int parameter = first; parameter <= last; ++parameter) {
    const QuantTable table = zone ? zoneTable : tables(parameter);
    const std::uint64_t keep = zone ? Transposed(ZoneMask(parameter)) : ~std::uint64_t{0};
    // From one zone to the next only the blocks with a non-zero value on the new diagonal
    // change; the others' levels are already there. When none changes, neither do the figures.
    const std::uint64_t added =
        zone && parameter > first ? keep & ~Transposed(ZoneMask(parameter - 1)) : keep;
    bool changed = false;
    ScanByteCounter scan;
    for (std::size_t b = 0; b < blocks; ++b) {
      std::int16_t* q = quantized.data() + (zone ? 64 * b : 0);
      if (!zone) coding::QuantizeJpeg(coefficients[b][0].data(), divisors, ones, q);
      const bool rebuild = added == keep || (NonzeroValues(q) & added) != 0;
      changed = changed || rebuild;
      CodeJpegBlock(area, b, q, keep, z, optimize ? nullptr : &scan,
                    optimize ? &natural[b] : nullptr, rebuild, levels);
    }
    const std::uint64_t bytes =
        optimize ? WriteJpegCoefficients(area.width, area.height, natural, table, true).size()
                 : StandardJpegFileBytes(area.width, area.height, scan.finish());
    rows.push_back(MeasureLevels(zone ? "zone" : "jpeg", parameter, bytes, 8 * bytes, levels, ssim,
                                 changed || rows.empty() ? nullptr : &rows.back()));
    if (progress) progress->Step();
  }
  return rows;
}

std::vector<RdRow> CodingAnalysis::AllocationCurve(bool ssim, ProgressIndicator* progress) const {
  const GreyArea& area = data_->area;
  const std::vector<TDctCoefficients>& coefficients = data_->coefficients;
  std::vector<RdRow> rows;
  std::vector<std::uint8_t> levels(area.pixels());
  BitAllocation bits{};
  alignas(64) double mean[64];
  alignas(64) double step[64];
  alignas(64) double levelCounts[64];
  TDctCoefficients rebuilt;
  for (int budget = 0; budget <= kRdBudgetLast; budget += kRdBudgetStep) {
    // Each budget's allocation goes on from the last one's, as AllocateBits would get there.
    AllocateMoreBits(statistics(), bits, budget == 0 ? 0 : kRdBudgetStep);
    const AllocationQuantizers quantizers = MakeQuantizers(statistics(), bits);
    for (int u = 0; u < 8; ++u) {
      for (int v = 0; v < 8; ++v) {
        const auto i = static_cast<std::size_t>(NaturalIndex(u, v));
        mean[u * 8 + v] = quantizers.mean[i];
        step[u * 8 + v] = quantizers.step[i];
        levelCounts[u * 8 + v] = quantizers.levels[i];
      }
    }
    for (std::size_t b = 0; b < coefficients.size(); ++b) {
      coding::QuantizeAllocation(mean, step, levelCounts, coefficients[b][0].data(),
                                 rebuilt[0].data());
      // Nearly every coefficient is non-zero: the mean where no bit goes.
      RebuildBlockAll(area, b, rebuilt, levels);
    }
    const std::uint64_t total =
        static_cast<std::uint64_t>(budget) * area.blocks() + AllocationSideBits(bits);
    rows.push_back(MeasureLevels("allocation", budget, std::nullopt, total, levels, ssim));
    if (progress) progress->Step();
  }
  return rows;
}

}  // namespace zonal
