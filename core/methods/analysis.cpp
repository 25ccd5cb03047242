// The area analysis: a processed area's grey levels and every block's coefficients under one
// transform, made once, and the results and figures of any rule at any N or K from them. The
// sweeps over every parameter are in sweep.cpp.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "filter/dct.h"
#include "filter/pass.h"
#include "filter/whole_pass.h"
#include "methods/analysis_data.h"
#include "methods/basis_builder.h"
#include "methods/block_basis.h"
#include "methods/kernels.h"
#include "methods/methods.h"
#include "methods/rules.h"
#include "methods/sized_analysis.h"
#include "picture/picture.h"
#include "quality/ssim.h"
#include "threads/threads.h"

namespace zonal {

// Rounds one block's 64 sums to grey levels at the block's place in the picture. Blocks on the
// right and bottom edges are clipped: in a picture 20 wide, the block at x0 = 16 writes 4 columns.
// The sums keep their step of 8 a row even then. Distinct blocks cover distinct pixels, which is
// what lets ExactResult call this from several threads on one result.
void AreaAnalysis::Data::Paint(std::size_t b, const double* sums,
                               std::vector<std::uint8_t>& result) const {
  const int x0 = static_cast<int>(b % blocksAcross) * kBlockSize;
  const int y0 = static_cast<int>(b / blocksAcross) * kBlockSize;
  const int columns = std::min(kBlockSize, width - x0);
  const int rows = std::min(kBlockSize, height - y0);
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* out = result.data() + static_cast<std::size_t>(y0 + y) * width + x0;
    for (int x = 0; x < columns; ++x) out[x] = GreyLevel(sums[y * 8 + x]);
  }
}

// Filters the area a row of blocks at a time: the row is gathered into a strip, DctFilterRows
// works on the strip in place, and Paint writes it back clipped to the picture.
std::vector<std::uint8_t> AreaAnalysis::Data::ExactResult(std::int32_t n) const {
  std::vector<std::uint8_t> result(source.size());
  // Rows of blocks are independent: pieces of them on the core's threads.
  ParallelFor(static_cast<std::size_t>(blocksDown), 4, [&](std::size_t first, std::size_t last) {
    // Scratch belongs to the piece of work, not to the method, so threads share nothing but the
    // result they write to.
    std::vector<DctRowBlock> strip(static_cast<std::size_t>(blocksAcross));
    std::array<double, 64> samples;
    for (int by = static_cast<int>(first); by < static_cast<int>(last); ++by) {
      for (int bx = 0; bx < blocksAcross; ++bx) {
        Gather(static_cast<std::size_t>(by) * blocksAcross + bx, samples.data(), 1);
        for (int y = 0; y < 8; ++y) {
          for (int x = 0; x < 8; ++x) strip[bx].rows[y][x] = samples[y * 8 + x];
        }
      }
      DctFilterRows(strip, n);
      for (int bx = 0; bx < blocksAcross; ++bx) {
        for (int y = 0; y < 8; ++y) {
          for (int x = 0; x < 8; ++x) samples[y * 8 + x] = strip[bx].rows[y][x];
        }
        Paint(static_cast<std::size_t>(by) * blocksAcross + bx, samples.data(), result);
      }
    }
  });
  return result;
}

// The share of the area's energy that the first k coefficients hold, from 0 to 1. With energies
// 90, 6 and 4 and the first two kept, it is 96 / 100 = 0.96. An area without energy loses nothing,
// so it counts as fully kept, which also avoids dividing by zero.
double AreaAnalysis::Data::Energy(Rule rule, int k) const {
  if (totalEnergy == 0.0) return 1.0;
  double kept = 0.0;
  // Under this rule the blocks keep different coefficients, so the squares must be added block by
  // block. The other rules keep the same ones in all blocks, and the energies already summed per
  // coefficient suffice.
  if (rule == Rule::kLargest) {
    for (std::size_t b = 0; b < blocks(); ++b) {
      const double* c = coefficients.get() + b * 64;
      const std::uint8_t* order = Largest().data() + b * 64;
      double sum = 0.0;
      for (int i = 0; i < k; ++i) sum += c[order[i]] * c[order[i]];
      kept += sum;
    }
  } else {
    const std::uint8_t* order = Order(rule, 0);
    for (int i = 0; i < k; ++i) kept += energy[order[i]];
  }
  return kept / totalEnergy;
}

// Compares a finished result with the source. The result must have the source's size, since the
// error runs over result.size() samples of both. The caller supplies the kept energy and the
// similarity object, so these can be prepared apart from the result.
MethodFigures AreaAnalysis::Data::Measure(Rule rule, std::int32_t parameter, int k,
                                          std::span<const std::uint8_t> result, double keptEnergy,
                                          const SourceSimilarity& similarity, bool ssim) const {
  const std::uint64_t squares = kernels::SquaredError(result.data(), source.data(), result.size());
  MethodFigures f;
  f.method = {transform, rule};
  if (rule == Rule::kZone) f.zone = parameter;
  f.kept = k;
  // The squares are summed as integers and divided once: one sample of 100 off by 5 gives 25 / 100
  // = 0.25. An empty result is given 0 rather than 0 / 0.
  f.mse = result.empty() ? 0.0 : static_cast<double>(squares) / static_cast<double>(result.size());
  f.psnr = PeakSignalToNoise(f.mse);
  if (ssim && similarity.defined()) f.ssim = similarity.value(result);
  f.energy = keptEnergy;
  f.positionBits = PositionBits(rule, k);
  return f;
}

// Rows go to the sink from the bottom of the picture up, each with the source row it came from.
// Emit keeps the same order for other block sizes.
void AreaAnalysis::Data::Feed(const std::vector<std::uint8_t>& result, PassRowSink& sink) const {
  const auto w = static_cast<std::size_t>(width);
  for (int y = height - 1; y >= 0; --y) {
    const std::size_t at = static_cast<std::size_t>(y) * w;
    sink.row(y, {result.data() + at, w}, {source.data() + at, w});
  }
}

// Sets up one of two bodies: sized_ for block sizes other than the default, data_ for the default.
// The accessors below choose by testing sized_, so exactly one of the two must be filled here.
AreaAnalysis::AreaAnalysis(const Picture& picture, Transform transform, bool whole, int block) {
  CheckBlockSize(block);
  if (block != kDefaultBlockSize) {
    sized_ = std::make_unique<Sized>(picture, transform, whole, block);
    return;
  }
  data_ = std::make_unique<Data>();
  Data& d = *data_;
  d.transform = transform;
  d.whole = whole;
  d.width = whole ? picture.width() : kPassArea;
  d.height = whole ? picture.height() : kPassArea;
  // One side without extent empties both, so that the source, the block counts and the loops below
  // agree on an area of nothing.
  if (d.width <= 0 || d.height <= 0) d.width = d.height = 0;
  // Rounded up, so a partial block at the edge counts as a whole one: a width of 20 takes 3 blocks
  // of 8.
  d.blocksAcross = (d.width + kBlockSize - 1) / kBlockSize;
  d.blocksDown = (d.height + kBlockSize - 1) / kBlockSize;
  // The red components, and white (the low byte of kInvalidColor) where the picture ends.
  d.source.assign(static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height), 0xFF);
  // Just the overlap of area and picture is copied: a larger picture is cropped to its top left
  // corner, and a smaller one leaves the white fill showing.
  const int inside = std::min(d.width, picture.width());
  for (int y = 0; y < std::min(d.height, picture.height()); ++y) {
    const TColor* colours = picture.row(y);
    std::uint8_t* grey = d.source.data() + static_cast<std::size_t>(y) * d.width;
    for (int x = 0; x < inside; ++x) grey[x] = RedOf(colours[x]);
  }
  const std::size_t blocks = d.blocks();

  // The KLT basis is computed from the area's own blocks, so the levels have to be gathered before
  // any coefficient can be. Other transforms have a basis that does not depend on the picture.
  if (transform == Transform::kKlt) {
    const std::size_t stride = kernels::LevelStride(blocks);
    // Not cleared: GatherLevels writes every one.
    const std::unique_ptr<std::int16_t[]> levels(new std::int16_t[stride * 64]);
    kernels::GatherLevels(d.source.data(), d.width, d.height, d.blocksAcross, blocks, stride,
                          levels.get());
    d.basis = KltBasisOfLevels(levels.get(), blocks, stride);
  } else {
    d.basis = Basis::Fixed(transform);
  }
  // Coefficients are stored in the order of the basis, so the zigzag ranking is simply the
  // identity.
  for (int r = 0; r < 64; ++r) d.zigzag[r] = static_cast<std::uint8_t>(r);

  // Every block's coefficients, then the energies and variances.
  d.coefficients.reset(new double[blocks * 64]);
  std::array<double, 64> mean{};
  kernels::ForwardBlocks(d.basis.rows(), d.source.data(), d.width, d.height, d.blocksAcross, blocks,
                         d.coefficients.get(), d.energy.data(), mean.data());
  for (int r = 0; r < 64; ++r) d.totalEnergy += d.energy[r];
  std::array<double, 64> spread{};
  // Two passes: ForwardBlocks leaves sums in mean, which must become averages before SumDeviations
  // measures against them. The divisor is the number of blocks, not one less. Without blocks the
  // spread stays zero, and the ranking below is still filled in.
  if (blocks > 0) {
    for (double& m : mean) m /= static_cast<double>(blocks);
    kernels::SumDeviations(d.coefficients.get(), blocks, mean.data(), spread.data());
    for (double& s : spread) s /= static_cast<double>(blocks);
  }
  rules::VarianceOrder(spread, d.variance.data());
  d.variances.assign(spread.begin(), spread.end());
}

AreaAnalysis::~AreaAnalysis() = default;
AreaAnalysis::AreaAnalysis(AreaAnalysis&&) noexcept = default;
AreaAnalysis& AreaAnalysis::operator=(AreaAnalysis&&) noexcept = default;

Transform AreaAnalysis::transform() const {
  return sized_ ? sized_->transform : data_->transform;
}
int AreaAnalysis::blockSize() const {
  return sized_ ? sized_->n : kDefaultBlockSize;
}
const Basis& AreaAnalysis::basis() const {
  if (!data_) throw std::logic_error("AreaAnalysis::basis is the 8 × 8 basis; use sizedBasis");
  return data_->basis;
}
// The default size converts its 8 × 8 basis on first request. call_once lets concurrent readers
// share one conversion, and if it throws, the next call tries again.
const SizedBasis& AreaAnalysis::sizedBasis() const {
  if (sized_) return *sized_->basis;
  const Data& d = *data_;
  std::call_once(d.sizedMade, [&] { d.sizedBasis = SizedBasisOf(d.basis); });
  return *d.sizedBasis;
}
// Indexed by the coefficient's place in the basis order, not sorted by size; the ranking by
// variance is held separately.
const std::vector<double>& AreaAnalysis::Variances() const {
  return sized_ ? sized_->variance : data_->variances;
}
double AreaAnalysis::CodingGain() const {
  return CodingGainOf(Variances());
}
// Marks the k coefficients ranked first by variance in a flat n × n table. The ranking yields
// places in the basis order, which order() turns into frequencies. The index is u · n + v, so with
// n = 8, u = 2 and v = 1 set entry 17.
std::vector<bool> AreaAnalysis::VarianceKept(int k) const {
  const SizedBasis& basis = sizedBasis();
  const int n = basis.size();
  if (k < 0 || k > basis.count()) {
    throw std::invalid_argument("K must be 0 to " + std::to_string(basis.count()));
  }
  std::vector<bool> kept(static_cast<std::size_t>(basis.count()), false);
  for (int i = 0; i < k; ++i) {
    const int r = sized_ ? sized_->varianceOrder[i] : data_->variance[i];
    const Frequency f = basis.order()[static_cast<std::size_t>(r)];
    kept[f.u * n + f.v] = true;
  }
  return kept;
}
bool AreaAnalysis::whole() const {
  return sized_ ? sized_->whole : data_->whole;
}
int AreaAnalysis::width() const {
  return sized_ ? sized_->width : data_->width;
}
int AreaAnalysis::height() const {
  return sized_ ? sized_->height : data_->height;
}
const std::vector<std::uint8_t>& AreaAnalysis::source() const {
  return sized_ ? sized_->source : data_->source;
}

namespace {
// A mask is a 64-bit word with one bit per coefficient, which fits no block size but 8 × 8.
[[noreturn]] void MaskAtOtherSize() {
  throw std::invalid_argument("the mask rule is for 8 × 8 blocks only");
}
}  // namespace

KeptMask AreaAnalysis::VarianceMask(int k) const {
  if (sized_) throw std::logic_error("VarianceMask is 8 × 8; use VarianceKept");
  const Data& d = *data_;
  d.Kept(Rule::kVariance, k);
  KeptMask mask{};
  for (int i = 0; i < k; ++i) {
    const Frequency f = d.basis.order()[d.variance[i]];
    mask[f.u][f.v] = true;
  }
  return mask;
}

// Rebuilds the picture under one rule. Exact methods filter the samples directly; the rest pick an
// order of coefficients and rebuild from its first k. A stride of 0 gives all blocks the same
// order, while 64 steps to a separate order for each block.
std::vector<std::uint8_t> AreaAnalysis::Result(Rule rule, std::int32_t parameter) const {
  if (sized_) return sized_->Result(rule, sized_->Kept(rule, parameter));
  const Data& d = *data_;
  if (IsExactMethod({d.transform, rule})) return d.ExactResult(parameter);
  const int k = d.Kept(rule, parameter);
  std::vector<std::uint8_t> result(d.source.size());
  // For kLargest the zigzag order is a placeholder that one of the two branches below replaces.
  const std::uint8_t* orders = d.Order(rule == Rule::kLargest ? Rule::kZigzag : rule, 0);
  std::size_t stride = 0;
  std::unique_ptr<std::uint8_t[]> own;
  if (rule == Rule::kLargest && d.largestReady) {
    orders = d.largest.data();
    stride = 64;
  } else if (rule == Rule::kLargest) {
    // Each block's own choice needs only its first k: found here rather than by ranking all 64
    // of every block (the same k, in the same order).
    own.reset(new std::uint8_t[d.blocks() * 64]);  // the first k of each block are written
    ParallelFor(d.blocks(), 256, [&](std::size_t first, std::size_t last) {
      for (std::size_t b = first; b < last; ++b) {
        rules::LargestOrder(d.coefficients.get() + b * 64, k, own.get() + b * 64);
      }
    });
    orders = own.get();
    stride = 64;
  }
  std::uint8_t* const pictures[1] = {result.data()};
  kernels::RebuildBlocks(d.basis.rows(), d.coefficients.get(), orders, stride, 0, &k, 1, d.blocks(),
                         nullptr, nullptr, nullptr, d.shape(), pictures);
  return result;
}

MethodFigures AreaAnalysis::Figures(Rule rule, std::int32_t parameter) const {
  if (sized_) {
    const Sized& s = *sized_;
    const int k = s.Kept(rule, parameter);
    SourceSimilarity similarity(s.source, s.width, s.height);
    return s.Measure(rule, parameter, k, s.Result(rule, k), s.Energy(rule, k), similarity);
  }
  const Data& d = *data_;
  const int k = d.Kept(rule, parameter);
  SourceSimilarity similarity(d.source, d.width, d.height);
  return d.Measure(rule, parameter, k, Result(rule, parameter), d.Energy(rule, k), similarity);
}

// Feed belongs to the default-size data, so the other sizes repeat its bottom-up loop over their
// own source.
void AreaAnalysis::Emit(Rule rule, std::int32_t parameter, PassRowSink& sink) const {
  if (sized_) {
    const std::vector<std::uint8_t> result = Result(rule, parameter);
    const auto w = static_cast<std::size_t>(sized_->width);
    for (int y = sized_->height - 1; y >= 0; --y) {
      const std::size_t at = static_cast<std::size_t>(y) * w;
      sink.row(y, {result.data() + at, w}, {sized_->source.data() + at, w});
    }
    return;
  }
  data_->Feed(Result(rule, parameter), sink);
}

// Turns a mask into a full order of the 64 coefficients: those in the mask first, then the others,
// both in basis order. Bit v · 8 + u stands for frequency (u, v), so mask 3 selects (0, 0) and (1,
// 0) and sets kept to 2. Rebuilding from the first kept entries therefore uses exactly the mask.
std::array<std::uint8_t, 64> AreaAnalysis::Data::MaskOrder(std::uint64_t mask, int& kept) const {
  const auto inMask = [&](int r) {
    const Frequency f = basis.order()[static_cast<std::size_t>(r)];
    return (mask >> (f.v * 8 + f.u) & 1) != 0;
  };
  std::array<std::uint8_t, 64> order{};
  std::size_t at = 0;
  for (int r = 0; r < kCoefficientCount; ++r) {
    if (inMask(r)) order[at++] = static_cast<std::uint8_t>(r);
  }
  kept = static_cast<int>(at);
  for (int r = 0; r < kCoefficientCount; ++r) {
    if (!inMask(r)) order[at++] = static_cast<std::uint8_t>(r);
  }
  return order;
}

std::vector<std::uint8_t> AreaAnalysis::MaskResult(std::uint64_t mask) const {
  if (sized_) MaskAtOtherSize();
  const Data& d = *data_;
  int k = 0;
  const std::array<std::uint8_t, 64> order = d.MaskOrder(mask, k);
  std::vector<std::uint8_t> result(d.source.size());
  std::uint8_t* const pictures[1] = {result.data()};
  kernels::RebuildBlocks(d.basis.rows(), d.coefficients.get(), order.data(), 0, 0, &k, 1,
                         d.blocks(), nullptr, nullptr, nullptr, d.shape(), pictures);
  return result;
}

// The mask is the same for all blocks, so the summed energies give the kept share without visiting
// the coefficients. The parameter passed on is 0 because Measure records it for the zone rule
// alone.
MethodFigures AreaAnalysis::MaskFigures(std::uint64_t mask) const {
  if (sized_) MaskAtOtherSize();
  const Data& d = *data_;
  int k = 0;
  const std::array<std::uint8_t, 64> order = d.MaskOrder(mask, k);
  double kept = 0.0;
  for (int i = 0; i < k; ++i) kept += d.energy[order[static_cast<std::size_t>(i)]];
  SourceSimilarity similarity(d.source, d.width, d.height);
  return d.Measure(Rule::kMask, 0, k, MaskResult(mask),
                   d.totalEnergy == 0.0 ? 1.0 : kept / d.totalEnergy, similarity);
}

void AreaAnalysis::EmitMask(std::uint64_t mask, PassRowSink& sink) const {
  if (sized_) MaskAtOtherSize();
  data_->Feed(MaskResult(mask), sink);
}

}  // namespace zonal
