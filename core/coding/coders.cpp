#include "coding/coders.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "coding/entropy_bits.h"
#include "coding/jpeg_file.h"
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
  const GreyArea& area = data_->area;
  RdRow row;
  row.coder = coder;
  row.parameter = parameter;
  if (!coded.file.empty()) row.bytes = coded.file.size();
  row.bitsPerPixel = area.pixels() == 0 ? 0.0 : double(coded.bits) / double(area.pixels());
  SquaredErrorSum errors;
  errors.row(0, coded.levels, area.levels);
  row.mse = errors.meanSquaredError();
  row.psnr = PeakSignalToNoise(row.mse);
  if (!ssim) return row;
  if (!data_->similarity) {
    data_->similarity = std::make_unique<SourceSimilarity>(area.levels, area.width, area.height);
  }
  if (data_->similarity->defined()) row.ssim = data_->similarity->value(coded.levels);
  return row;
}

std::vector<RdRow> CodingAnalysis::RdTable(int zoneQuality, bool optimize,
                                           ProgressIndicator* progress) const {
  std::vector<RdRow> rows;
  rows.reserve(static_cast<std::size_t>(RdRows()));
  const auto add = [&](const char* coder, int parameter, const CodedArea& coded) {
    rows.push_back(Measure(coder, parameter, coded));
    if (progress) progress->Step();
  };
  for (int q = kMinQuality; q <= kMaxQuality; ++q) {
    add("jpeg", q, Code({Coder::kJpeg, q, kAllCoefficients, optimize}));
  }
  for (int q = kMinQuality; q <= kMaxQuality; ++q) {
    add("libjpeg", q, Code({Coder::kLibjpeg, q, kAllCoefficients, optimize}));
  }
  for (int b = 0; b <= kRdBudgetLast; b += kRdBudgetStep) {
    add("allocation", b, Code({Coder::kAllocation, b, kAllCoefficients, false}));
  }
  for (int n = 0; n <= kRdZoneLast; ++n) {
    add("zone", n, Code({Coder::kJpeg, zoneQuality, ZoneMask(n), optimize}));
  }
  return rows;
}

}  // namespace zonal
