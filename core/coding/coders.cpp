/*
 * Codes one grey area with 8 × 8 JPEG quantization, libjpeg or bit allocation, and measures the
 * size and error of what a decoder gets back. The constructor takes the area and computes its DCT
 * coefficients once; Code then runs a single setting, while RdTable and CurveRows work out rows
 * over a range of parameters. The rows end in MeasureLevels, which compares rebuilt levels with
 * the stored area. Statistics and the SSIM source are filled on first use without a lock, so the
 * curve methods ask for them before they start threads that read them.
 */
#include "coding/coders.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "coding/entropy_bits.h"
#include "coding/entropy_count.h"
#include "coding/jpeg_file.h"
#include "coding/kernels.h"
#include "coding/sized_allocation.h"
#include "filter/whole_pass.h"
#include "methods/kernels.h"
#include "methods/methods.h"
#include "quality/ssim.h"
#include "threads/threads.h"

namespace zonal {

// What the analysis holds behind its pointer. Const methods can fill the lazy members because the
// constness of the analysis doesn't reach through the pointer.
struct CodingAnalysis::Data {
  GreyArea area;
  // Always the 8 × 8 coefficients, whatever the allocation block size: the jpeg and zone curves
  // work on these.
  std::vector<TDctCoefficients> coefficients;
  std::optional<CoefficientStatistics> statistics;  // measured when first asked for
  std::unique_ptr<SourceSimilarity> similarity;     // made on the first Measure
  // 8 selects the path that shares `coefficients` with jpeg; another size goes through the Sized
  // functions and `sizedCoefficients`.
  int allocationBlock = 8;
  std::optional<SizedStatistics> sizedStatistics;  // measured when first asked for
  // Stays empty when the allocation block size is 8.
  std::vector<double> sizedCoefficients;           // at another allocation block size: the DCT at n
};

// The number of rows over the four curves, which is also the number of progress steps they take.
// Qualities 1 … 100 give 2 · 100 rows for jpeg and libjpeg; budgets and zones both start at 0,
// hence a + 1 for each.
int RdRows(int allocationBlock) {
  return 2 * kMaxQuality + RdBudgetLast(allocationBlock) / RdBudgetStep(allocationBlock) + 1 +
         kRdZoneLast + 1;
}

CodingAnalysis::CodingAnalysis(GreyArea area, int allocationBlock)
    : data_(std::make_unique<Data>()) {
  // Comes before the size is stored or used to cut the area into blocks.
  CheckBlockSize(allocationBlock);
  data_->allocationBlock = allocationBlock;
  // The parameter is moved from here, so the transforms below must read data_->area.
  data_->area = std::move(area);
  if (allocationBlock != 8) {
    data_->sizedCoefficients = SizedLevelShiftedCoefficients(data_->area, allocationBlock);
  }
  data_->coefficients = LevelShiftedCoefficients(data_->area);
}

// Defaulted here, where Data is a complete type, since destroying or replacing the pointer has to
// delete a Data. A moved-from analysis has no Data left, and its other methods must not be called.
CodingAnalysis::~CodingAnalysis() = default;
CodingAnalysis::CodingAnalysis(CodingAnalysis&&) noexcept = default;
CodingAnalysis& CodingAnalysis::operator=(CodingAnalysis&&) noexcept = default;

const GreyArea& CodingAnalysis::area() const {
  return data_->area;
}

const std::vector<TDctCoefficients>& CodingAnalysis::coefficients() const {
  return data_->coefficients;
}

int CodingAnalysis::allocationBlockSize() const {
  return data_->allocationBlock;
}

// Gives allocation statistics in one form for any block size. At 8 it copies the mean and variance
// arrays of statistics(), measuring those first if need be; otherwise it measures the sized
// coefficients. The result is kept, so later calls only read it.
const SizedStatistics& CodingAnalysis::sizedStatistics() const {
  if (!data_->sizedStatistics) {
    if (data_->allocationBlock == 8) {
      const CoefficientStatistics& s = statistics();
      data_->sizedStatistics = SizedStatistics{
          8, {s.mean.begin(), s.mean.end()}, {s.variance.begin(), s.variance.end()}};
    } else {
      data_->sizedStatistics =
          MeasureSizedCoefficients(data_->sizedCoefficients, data_->allocationBlock);
    }
  }
  return *data_->sizedStatistics;
}

// The first call writes the cache. Code that needs this inside ParallelFor has to call it once
// beforehand, as the budget loop of AllocationCurve does.
const CoefficientStatistics& CodingAnalysis::statistics() const {
  if (!data_->statistics) data_->statistics = MeasureCoefficients(data_->coefficients);
  return *data_->statistics;
}

// The part of jpeg coding that needs no entropy coder: table, quantized values and rebuilt levels.
// The blocks' bits, the file and the total are left for Code to add.
CodedArea CodingAnalysis::JpegRebuild(int quality, CoefficientMask keep) const {
  CodedArea coded;
  coded.table = NormalizationArray(quality);
  coded.quantized = Quantize(data_->coefficients, coded.table, keep);
  coded.levels.assign(data_->area.pixels(), 0);
  // Blocks on their own: pieces of them on the core's threads.
  ParallelFor(coded.quantized.size(), 256, [&](std::size_t first, std::size_t last) {
    // One per piece of work, reused from block to block: all 64 entries are overwritten before
    // each rebuild.
    TDctCoefficients dequantized;
    for (std::size_t b = first; b < last; ++b) {
      for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) {
          const int i = NaturalIndex(u, v);
          // A quantized 3 under a table entry of 16 comes back as 48. Table and values are in
          // natural order, the rebuild takes [u][v].
          dequantized[u][v] = double(coded.quantized[b][i]) * double(coded.table[i]);
        }
      }
      // The threads share `levels` without a lock because a block writes only its own pixels.
      RebuildBlock(data_->area, b, dequantized, coded.levels);
    }
  });
  return coded;
}

// Runs one coder at one setting. `keep` acts on jpeg alone and `optimize` on the two coders that
// make a file. Which members of the result are filled depends on the coder: libjpeg gives no table
// or quantized values, allocation gives no file.
CodedArea CodingAnalysis::Code(const CoderSettings& settings) const {
  const GreyArea& area = data_->area;
  switch (settings.coder) {
    case Coder::kJpeg: {
      CodedArea coded = JpegRebuild(settings.parameter, settings.keep);
      coded.blockBits = BlockBits(coded.quantized);
      coded.file = WriteJpegCoefficients(area.width, area.height, coded.quantized, coded.table,
                                         settings.optimize);
      // The size counted is the whole file's, not the sum of blockBits: 1000 bytes are 8000 bits.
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
      // The levels come from decoding the file just made, so they are libjpeg's own rounding and
      // not that of RebuildBlock.
      coded.levels = DecompressGreyJpeg(coded.file).levels;
      coded.bits = 8 * static_cast<std::uint64_t>(coded.file.size());
      return coded;
    }
    case Coder::kAllocation: {
      CodedArea coded;
      const int n = data_->allocationBlock;
      coded.blockSize = n;
      // At other sizes only allocationBits describes the allocation; the 8 × 8 `allocation` member
      // keeps its default.
      if (n != 8) {
        coded.allocationBits = AllocateSizedBits(sizedStatistics(), settings.parameter);
        coded.levels = SizedAllocationRebuild(area, n, data_->sizedCoefficients, sizedStatistics(),
                                              coded.allocationBits);
        // The parameter is bits per block, so a budget of 64 over 100 blocks costs 6400 bits, plus
        // the side bits for the allocation itself. The cast comes first so that the product is
        // taken in 64 bits.
        coded.bits = static_cast<std::uint64_t>(settings.parameter) * SizedBlocks(area, n) +
                     SizedAllocationSideBits(coded.allocationBits);
        return coded;
      }
      coded.allocation = AllocateBits(statistics(), settings.parameter);
      // Depends on the statistics and the allocation, not on a block, so it is made once and the
      // threads only read it.
      const AllocationQuantizers quantizers = MakeQuantizers(statistics(), coded.allocation);
      coded.levels.assign(area.pixels(), 0);
      ParallelFor(area.blocks(), 256, [&](std::size_t first, std::size_t last) {
        TDctCoefficients rebuilt;
        for (std::size_t b = first; b < last; ++b) {
          QuantizeBlock(quantizers, data_->coefficients[b], rebuilt);
          RebuildBlock(area, b, rebuilt, coded.levels);
        }
      });
      coded.bits = static_cast<std::uint64_t>(settings.parameter) * area.blocks() +
                   AllocationSideBits(coded.allocation);
      // Repeats the allocation in the form the other block sizes use, so a reader of
      // allocationBits needn't ask for the size first.
      coded.allocationBits.assign(coded.allocation.begin(), coded.allocation.end());
      return coded;
    }
  }
  // Reached only by a value that is none of the enumerators above, as those cases all return or
  // throw.
  throw std::invalid_argument("unknown coder");
}

// An empty file means the coder makes none, as with allocation: the row then has a rate from
// `bits` but no byte count.
RdRow CodingAnalysis::Measure(const std::string& coder, int parameter, const CodedArea& coded,
                              bool ssim) const {
  std::optional<std::uint64_t> bytes;
  if (!coded.file.empty()) bytes = coded.file.size();
  return MeasureLevels(coder, parameter, bytes, coded.bits, coded.levels, ssim);
}

// Fills one row from rebuilt levels. With `same`, the error figures are copied from that row and
// `levels` isn't read, so the caller must know that both rows have identical levels; the name,
// parameter and rate are still this row's own.
RdRow CodingAnalysis::MeasureLevels(const std::string& coder, int parameter,
                                    std::optional<std::uint64_t> bytes, std::uint64_t bits,
                                    const std::vector<std::uint8_t>& levels, bool ssim,
                                    const RdRow* same) const {
  const GreyArea& area = data_->area;
  RdRow row;
  row.coder = coder;
  row.parameter = parameter;
  row.bytes = bytes;
  // An area of 160000 pixels coded in 80000 bits has 0.5 bits per pixel. An empty area gets 0
  // instead of a division by zero.
  row.bitsPerPixel = area.pixels() == 0 ? 0.0 : double(bits) / double(area.pixels());
  if (same != nullptr) {
    row.mse = same->mse;
    row.psnr = same->psnr;
    row.ssim = same->ssim;
    return row;
  }
  // What SquaredErrorSum gives over the whole area, its sum taken by a vector kernel.
  row.mse = area.pixels() == 0 ? 0.0
                               : static_cast<double>(kernels::SquaredError(
                                     levels.data(), area.levels.data(), area.pixels())) /
                                     static_cast<double>(area.pixels());
  row.psnr = PeakSignalToNoise(row.mse);
  if (!ssim) return row;
  const SourceSimilarity& similarity = Similarity();
  // Where the similarity isn't defined for this area, row.ssim keeps its default, just as when it
  // wasn't asked for.
  if (similarity.defined()) row.ssim = similarity.value(levels);
  return row;
}

// Keeps one object for the source side, shared by the rows. Making it writes to data_, so callers
// that measure SSIM on several threads call this first and drop the result.
const SourceSimilarity& CodingAnalysis::Similarity() const {
  if (!data_->similarity) {
    const GreyArea& area = data_->area;
    data_->similarity = std::make_unique<SourceSimilarity>(area.levels, area.width, area.height);
  }
  return *data_->similarity;
}

std::vector<RdRow> CodingAnalysis::RdTable(int zoneQuality, bool optimize,
                                           ProgressIndicator* progress) const {
  std::vector<RdRow> rows;
  // Only a reservation: a different number of rows would still be stored correctly.
  rows.reserve(static_cast<std::size_t>(RdRows()));
  for (const RdCurve curve : kRdCurves) {
    const std::vector<RdRow> curveRows = CurveRows(curve, zoneQuality, optimize, true, progress);
    rows.insert(rows.end(), curveRows.begin(), curveRows.end());
  }
  return rows;
}

// Picks the method for a curve. The rate limit `measuredUpTo` reaches jpeg and allocation only;
// the zone curve gets infinity because each of its rows builds on the levels of the row before,
// and libjpeg measures all its rows.
std::vector<RdRow> CodingAnalysis::CurveRows(RdCurve curve, int zoneQuality, bool optimize,
                                             bool ssim, ProgressIndicator* progress,
                                             double measuredUpTo) const {
  switch (curve) {
    case RdCurve::kJpeg:
      return JpegCurve(curve, zoneQuality, optimize, ssim, progress, measuredUpTo);
    case RdCurve::kZone:
      return JpegCurve(curve, zoneQuality, optimize, ssim, progress,
                       std::numeric_limits<double>::infinity());
    case RdCurve::kLibjpeg: {
      // Each quality on its own: the rows side by side on the core's threads.
      if (ssim) Similarity();
      // Sized in advance so that each thread assigns to its own elements: row i is quality
      // kMinQuality + i.
      std::vector<RdRow> rows(static_cast<std::size_t>(kMaxQuality - kMinQuality + 1));
      ParallelFor(rows.size(), 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
          const int q = kMinQuality + static_cast<int>(i);
          rows[i] =
              Measure("libjpeg", q, Code({Coder::kLibjpeg, q, kAllCoefficients, optimize}), ssim);
        }
      });
      // Stepped after the threads are done, so the indicator is called from the calling thread
      // alone.
      Steps(progress, rows.size());
      return rows;
    }
    case RdCurve::kAllocation:
      return AllocationCurve(ssim, progress, measuredUpTo);
  }
  throw std::invalid_argument("unknown curve");
}

namespace {

// A mask of coefficients (bit NaturalIndex(u, v)) with bit u·8 + v for each instead.
std::uint64_t Transposed(CoefficientMask mask) {
  std::uint64_t out = 0;
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      // The pair u = 2, v = 1 lands on bit 17.
      if (mask >> NaturalIndex(u, v) & 1) out |= std::uint64_t{1} << (u * 8 + v);
    }
  }
  return out;
}

// Bit k of the result for each bit i of `mask` (an index u·8 + v) at zig-zag position k, eight
// bits at a time from tables.
struct ZigzagBits {
  // bytes[k][value] holds the zig-zag bits for the set bits of `value`, read as the mask's byte k.
  // Index 9 is bit 1 of byte 1, so it is found under bytes[1][2].
  std::array<std::array<std::uint64_t, 256>, 8> bytes{};
  ZigzagBits() {
    for (std::size_t byte = 0; byte < 8; ++byte) {
      for (std::size_t value = 0; value < 256; ++value) {
        for (std::size_t bit = 0; bit < 8; ++bit) {
          if (value >> bit & 1) {
            bytes[byte][value] |= std::uint64_t{1} << kZigzagOfTransposed[byte * 8 + bit];
          }
        }
      }
    }
  }
  std::uint64_t operator()(std::uint64_t mask) const {
    std::uint64_t out = 0;
    // The bytes stand for separate indices, so joining eight lookups gives the same as moving up
    // to 64 bits singly.
    for (std::size_t byte = 0; byte < 8; ++byte) out |= bytes[byte][mask >> (8 * byte) & 0xFF];
    return out;
  }
};

// A row left past a chart's end: its rate, no figures.
RdRow UnmeasuredRow(const char* coder, int parameter, std::optional<std::uint64_t> bytes,
                    double bitsPerPixel) {
  RdRow row;
  row.coder = coder;
  row.parameter = parameter;
  row.bytes = bytes;
  row.bitsPerPixel = bitsPerPixel;
  // NaN rather than 0, which would read as a perfect rebuild; `measured` tells such a row apart
  // without testing for NaN.
  row.mse = row.psnr = std::numeric_limits<double>::quiet_NaN();
  row.measured = false;
  return row;
}

}  // namespace

namespace {

// The normalization array of a quality by index u·8 + v, and its reciprocals.
struct JpegDivisors {
  // Has to stay the first member: the constructor's body reads it to fill the arrays.
  QuantTable table{};
  alignas(64) double divisors[64];
  alignas(64) double reciprocals[64];

  explicit JpegDivisors(int quality) : table(NormalizationArray(quality)) {
    for (int u = 0; u < 8; ++u) {
      for (int v = 0; v < 8; ++v) {
        // Reordered from natural order to u·8 + v, the order in which a block's coefficients lie
        // in memory, so the kernel can walk both arrays together.
        divisors[u * 8 + v] = table[static_cast<std::size_t>(NaturalIndex(u, v))];
        reciprocals[u * 8 + v] = 1.0 / divisors[u * 8 + v];
      }
    }
  }
};

}  // namespace

// A null indicator is allowed and does nothing.
void CodingAnalysis::Steps(ProgressIndicator* progress, std::size_t count) {
  if (!progress) return;
  for (std::size_t i = 0; i < count; ++i) progress->Step();
}

// Serves two curves. For jpeg the quality varies and all coefficients are kept; for the zone the
// quality stays at zoneQuality and the kept zone grows. With no rate limit the jpeg rows run in
// parallel; otherwise rows are made in order, each able to use the one before.
std::vector<RdRow> CodingAnalysis::JpegCurve(RdCurve curve, int zoneQuality, bool optimize,
                                             bool ssim, ProgressIndicator* progress,
                                             double measuredUpTo) const {
  // Built on the first call, once even if threads arrive together, and only read afterwards.
  static const ZigzagBits zigzagOf;
  const GreyArea& area = data_->area;
  const std::vector<TDctCoefficients>& coefficients = data_->coefficients;
  const std::size_t blocks = coefficients.size();
  const bool zone = curve == RdCurve::kZone;
  const int first = zone ? 0 : kMinQuality;
  const int last = zone ? kRdZoneLast : kMaxQuality;
  // Quantizes every block with `d`, keeping `keep`, and counts the file's bytes; with `rebuild`,
  // rebuilds into `levels` the blocks with a value in `added` (every block when added == keep),
  // and sets `changed` when there is one.
  const auto code = [&](const JpegDivisors& d, std::uint64_t keep, std::uint64_t added,
                        bool rebuild, std::vector<std::uint8_t>& levels,
                        std::vector<QuantizedBlock>& natural, bool& changed) {
    alignas(64) double ones[64];
    std::fill(std::begin(ones), std::end(ones), 1.0);
    std::int16_t q[64];  // a block's quantized values by index u·8 + v
    alignas(64) double dequantized[64];
    // Takes the blocks in raster order, since JPEG codes a block's DC value as the difference from
    // the previous one. The loop over blocks therefore isn't split between threads.
    ScanByteCounter scan;
    for (std::size_t b = 0; b < blocks; ++b) {
      // Passes the block as 64 doubles in a row, starting at its first coefficient.
      coding::QuantizeJpeg(coefficients[b][0].data(), d.divisors, d.reciprocals, ones, q,
                           dequantized);
      // `q` and `dequantized` still hold values outside `keep`. Only this mask leaves them out, so
      // whatever follows must go through it.
      const std::uint64_t nonzero = NonzeroValues(q) & keep;
      if (optimize) {
        // The vector is reused from row to row, and only non-zero values are written below, so old
        // ones must be cleared.
        natural[b] = {};
        // Visits the set bits from the lowest, clearing one each time: 1010 in binary gives i = 1,
        // then 3.
        for (std::uint64_t rest = nonzero; rest != 0; rest &= rest - 1) {
          const int i = std::countr_zero(rest);
          // The upper three bits of i are u and the lower three v: 17 gives u = 2, v = 1.
          natural[b][static_cast<std::size_t>(NaturalIndex(i >> 3, i & 7))] = q[i];
        }
      } else {
        // The DC value is handed over apart and must be 0 when the mask drops it, as q[0] itself
        // may not be.
        scan.add(q, (nonzero & 1) != 0 ? q[0] : 0, zigzagOf(nonzero));
      }
      // With added == keep, blocks without a single non-zero value are rebuilt too, because
      // `levels` may still hold another quality's picture there.
      if (rebuild && (added == keep || (nonzero & added) != 0)) {
        changed = true;
        RebuildBlockMask(area, b, dequantized, nonzero, levels);
      }
    }
    // Optimized tables depend on the values, so the file is really written and its size taken;
    // with the standard tables the size follows from the scan count alone.
    return optimize ? WriteJpegCoefficients(area.width, area.height, natural, d.table, true).size()
                    : StandardJpegFileBytes(area.width, area.height, scan.finish());
  };

  // Every row measured, each quality rebuilding every block: the rows are independent, worked
  // out side by side on the core's threads, each with levels of its own.
  if (!zone && !(measuredUpTo < std::numeric_limits<double>::infinity()) && blocks > 0) {
    // Made before the threads start, which then only read it.
    if (ssim) Similarity();
    std::vector<RdRow> rows(static_cast<std::size_t>(last - first + 1));
    ParallelFor(rows.size(), 1, [&](std::size_t begin, std::size_t end) {
      // Shared by the rows of one piece of work. That is enough because each row overwrites every
      // block.
      std::vector<std::uint8_t> levels(area.pixels());
      std::vector<QuantizedBlock> natural(optimize ? blocks : 0);
      for (std::size_t i = begin; i < end; ++i) {
        const int parameter = first + static_cast<int>(i);
        bool changed = false;
        const std::uint64_t bytes = code(JpegDivisors(parameter), ~std::uint64_t{0},
                                         ~std::uint64_t{0}, true, levels, natural, changed);
        rows[i] = MeasureLevels("jpeg", parameter, bytes, 8 * bytes, levels, ssim);
      }
    });
    Steps(progress, rows.size());
    return rows;
  }

  std::vector<RdRow> rows;
  // Carried from row to row. On the zone curve it holds the previous zone's picture, which the
  // next row updates in place.
  std::vector<std::uint8_t> levels(area.pixels());
  std::vector<QuantizedBlock> natural(optimize ? blocks : 0);
  std::optional<JpegDivisors> divisors;
  for (int parameter = first; parameter <= last; ++parameter) {
    // The zone curve keeps one quality, so its divisors are made for the first row only.
    if (!zone || parameter == first) divisors.emplace(zone ? zoneQuality : parameter);
    // The values outside the zone count as zero: quantized and left out, as Code's keep mask
    // sets them to zero.
    const std::uint64_t keep = zone ? Transposed(ZoneMask(parameter)) : ~std::uint64_t{0};
    // From one zone to the next only the blocks with a non-zero value on the new diagonal
    // change; the others' levels are already there. When none changes, neither do the figures.
    const std::uint64_t added =
        zone && parameter > first ? keep & ~Transposed(ZoneMask(parameter - 1)) : keep;
    // Remains false when no block was rebuilt, so the row can take over the previous figures.
    bool changed = false;
    // The same formula as in MeasureLevels, so the test against the limit agrees with the rate
    // stored in the row.
    const auto rate = [&](std::uint64_t bytes) {
      return area.pixels() == 0 ? 0.0 : double(8 * bytes) / double(area.pixels());
    };
    // After a row past the end, this one is rebuilt only if it comes back within: its rate is
    // counted first. (The zone's rows are all measured, so its running levels stay whole.)
    const bool afterPast = !rows.empty() && rows.back().bitsPerPixel > measuredUpTo;
    std::uint64_t bytes = 0;
    // With a limit of 2.0 and rates 1.8, 2.1, 2.3, 1.9, the row at 2.1 is still measured, the one
    // at 2.3 is only counted, and the one at 1.9 is counted and then coded again with its rebuild.
    if (afterPast) {
      bytes = code(*divisors, keep, added, false, levels, natural, changed);
      if (rate(bytes) > measuredUpTo) {
        rows.push_back(UnmeasuredRow(zone ? "zone" : "jpeg", parameter, bytes, rate(bytes)));
        if (progress) progress->Step();
        continue;
      }
    }
    bytes = code(*divisors, keep, added, true, levels, natural, changed);
    // The previous row is read while the new one is being made, before push_back can move the rows
    // in memory.
    rows.push_back(MeasureLevels(zone ? "zone" : "jpeg", parameter, bytes, 8 * bytes, levels, ssim,
                                 changed || rows.empty() ? nullptr : &rows.back()));
    if (progress) progress->Step();
  }
  return rows;
}

// Works in two passes: first the allocations and rates of all budgets, in order, then the rows in
// parallel. The rates must be complete before the second pass, which looks at a row's neighbours
// on both sides.
std::vector<RdRow> CodingAnalysis::AllocationCurve(bool ssim, ProgressIndicator* progress,
                                                   double measuredUpTo) const {
  if (data_->allocationBlock != 8) return SizedAllocationCurve(ssim, progress, measuredUpTo);
  const GreyArea& area = data_->area;
  const std::vector<TDctCoefficients>& coefficients = data_->coefficients;
  std::vector<RdRow> rows;
  // Each budget's allocation goes on from the last one's, as AllocateBits would get there; its
  // rate follows from its bits alone, before any coding, so a row is rebuilt only when it or a
  // neighbour lies within the end (and the first always, as for jpeg).
  std::vector<BitAllocation> allocations;
  std::vector<std::uint64_t> totals;  // each budget's bits, side bits included
  BitAllocation bits{};
  for (int budget = 0; budget <= kRdBudgetLast; budget += kRdBudgetStep) {
    // Budget 0 adds nothing but still records a row. This call also makes sure the statistics are
    // measured before the threads below read them.
    AllocateMoreBits(statistics(), bits, budget == 0 ? 0 : kRdBudgetStep);
    allocations.push_back(bits);
    totals.push_back(static_cast<std::uint64_t>(budget) * area.blocks() + AllocationSideBits(bits));
  }
  const auto rate = [&](std::size_t i) {
    return area.pixels() == 0 ? 0.0 : double(totals[i]) / double(area.pixels());
  };
  // The bounds check lets the last row ask about i + 1; an index past the end counts as not
  // within.
  const auto within = [&](std::size_t i) { return i < totals.size() && rate(i) <= measuredUpTo; };
  // Each budget's row on its own (every block rebuilt): side by side on the core's threads.
  if (ssim) Similarity();
  rows.resize(allocations.size());
  ParallelFor(allocations.size(), 1, [&](std::size_t begin, std::size_t end) {
    std::vector<std::uint8_t> levels;
    alignas(64) double mean[64];
    alignas(64) double step[64];
    alignas(64) double levelCounts[64];
    TDctCoefficients rebuilt;
    for (std::size_t i = begin; i < end; ++i) {
      // Undoes the first pass's numbering: index i holds the budget i · kRdBudgetStep.
      const int budget = static_cast<int>(i) * kRdBudgetStep;
      // With a limit of 2.0 and rates 1.5, 1.9, 2.2, 2.5, the row at 2.2 is measured because its
      // neighbour at 1.9 is within, and the one at 2.5 is not.
      if (i > 0 && !within(i) && !within(i - 1) && !within(i + 1)) {
        rows[i] = UnmeasuredRow("allocation", budget, std::nullopt, rate(i));
        continue;
      }
      levels.resize(area.pixels());
      const AllocationQuantizers quantizers = MakeQuantizers(statistics(), allocations[i]);
      for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) {
          // The quantizers are in natural order while the kernel reads by u·8 + v, so the three
          // arrays are rearranged once per budget rather than per block.
          const auto n = static_cast<std::size_t>(NaturalIndex(u, v));
          mean[u * 8 + v] = quantizers.mean[n];
          step[u * 8 + v] = quantizers.step[n];
          levelCounts[u * 8 + v] = quantizers.levels[n];
        }
      }
      for (std::size_t b = 0; b < coefficients.size(); ++b) {
        coding::QuantizeAllocation(mean, step, levelCounts, coefficients[b][0].data(),
                                   rebuilt[0].data());
        // Nearly every coefficient is non-zero: the mean where no bit goes.
        RebuildBlockAll(area, b, rebuilt, levels);
      }
      rows[i] = MeasureLevels("allocation", budget, std::nullopt, totals[i], levels, ssim);
    }
  });
  Steps(progress, rows.size());
  return rows;
}

// The counterpart of AllocationCurve for block sizes other than 8, with the same two passes and
// the same choice of rows to measure, but on the n × n coefficients and statistics.
std::vector<RdRow> CodingAnalysis::SizedAllocationCurve(bool ssim, ProgressIndicator* progress,
                                                        double measuredUpTo) const {
  const GreyArea& area = data_->area;
  const int n = data_->allocationBlock;
  const int stepBits = RdBudgetStep(n);
  const std::size_t blocks = SizedBlocks(area, n);
  std::vector<RdRow> rows;
  // One entry per position of an n × n block, carried from budget to budget: each pass of the loop
  // adds only the bits of one step.
  std::vector<int> bits(static_cast<std::size_t>(n * n), 0);
  std::vector<std::vector<int>> allocations;
  std::vector<std::uint64_t> totals;
  for (int budget = 0; budget <= RdBudgetLast(n); budget += stepBits) {
    // Also fills the cached sized statistics, which the threads below then only read.
    AllocateMoreSizedBits(sizedStatistics(), bits, budget == 0 ? 0 : stepBits);
    allocations.push_back(bits);
    totals.push_back(static_cast<std::uint64_t>(budget) * blocks + SizedAllocationSideBits(bits));
  }
  const auto rate = [&](std::size_t i) {
    return area.pixels() == 0 ? 0.0 : double(totals[i]) / double(area.pixels());
  };
  const auto within = [&](std::size_t i) { return i < totals.size() && rate(i) <= measuredUpTo; };
  // Each budget's row on its own: side by side on the core's threads.
  if (ssim) Similarity();
  rows.resize(allocations.size());
  ParallelFor(allocations.size(), 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const int budget = static_cast<int>(i) * stepBits;
      // The first row and any row within the limit or next to one that is are rebuilt; the rest
      // keep their rate only.
      if (i > 0 && !within(i) && !within(i - 1) && !within(i + 1)) {
        rows[i] = UnmeasuredRow("allocation", budget, std::nullopt, rate(i));
        continue;
      }
      const std::vector<std::uint8_t> levels = SizedAllocationRebuild(
          area, n, data_->sizedCoefficients, sizedStatistics(), allocations[i]);
      // Allocation makes no file, so the row has no byte count and its rate comes from the total
      // of the first pass.
      rows[i] = MeasureLevels("allocation", budget, std::nullopt, totals[i], levels, ssim);
    }
  });
  Steps(progress, rows.size());
  return rows;
}

}  // namespace zonal
