#include "quality/ssim.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "isa/isa.h"
#include "isa/unaligned.h"
#include "threads/threads.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZONAL_SSIM_X86_VARIANTS 1
#else
#define ZONAL_SSIM_X86_VARIANTS 0
#endif

namespace zonal {
namespace {

constexpr int kRadius = kSsimWindow / 2;  // 5
// Rows are held padded to a multiple of kChunk columns (whole vectors of every width, and whole
// cache lines); the column sums carry kPad more zeros (the widest vector's lanes), so that every
// vector load stays inside its array.
constexpr std::size_t kChunk = 64;
constexpr std::size_t kPad = 8;
constexpr double kC1 = (0.01 * 255.0) * (0.01 * 255.0);
constexpr double kC2 = (0.03 * 255.0) * (0.03 * 255.0);

// The Gaussian's taps from the centre out: exp(−x² / (2σ²)) for x = −5 … 5, divided by their sum
// (added as numpy adds eleven numbers, so the taps are those of scipy's Gaussian filter).
struct Taps {
  double w[kRadius + 1];
};

Taps MakeTaps() {
  const double sigma = 1.5;
  double phi[kSsimWindow];
  for (int i = 0; i < kSsimWindow; ++i) {
    const int x = i - kRadius;
    phi[i] = std::exp(-0.5 / (sigma * sigma) * static_cast<double>(x * x));
  }
  const double sum =
      (((phi[0] + phi[1]) + (phi[2] + phi[3])) + ((phi[4] + phi[5]) + (phi[6] + phi[7]))) + phi[8] +
      phi[9] + phi[10];
  Taps taps{};
  for (int k = 0; k <= kRadius; ++k) taps.w[k] = phi[kRadius + k] / sum;
  return taps;
}

const Taps kTaps = MakeTaps();

// Native vectors of L doubles and of L 32-bit integers.
// Every function using them is inlined into the kernel of one instruction set and they are passed
// by reference only, so no vector crosses a call.
template <int L>
struct Vectors;
template <>
struct Vectors<2> {
  typedef double D __attribute__((vector_size(16)));
  typedef std::int32_t I __attribute__((vector_size(8)));
};
template <>
struct Vectors<4> {
  typedef double D __attribute__((vector_size(32)));
  typedef std::int32_t I __attribute__((vector_size(16)));
};
template <>
struct Vectors<8> {
  typedef double D __attribute__((vector_size(64)));
  typedef std::int32_t I __attribute__((vector_size(32)));
};

template <class V>
[[gnu::always_inline]] inline void Load(V& v, const void* from) {
  LoadUnaligned(v, from);
}
template <class V>
[[gnu::always_inline]] inline void Store(void* to, const V& v) {
  StoreUnaligned(to, v);
}

// A row's four integer planes, `padded` apart: x, y, x² + y² and x·y (x the source), for its
// `width` columns (the padding stays as it was: zero).
[[gnu::always_inline]] inline void PlanesKernel(const std::uint8_t* __restrict x,
                                                const std::uint8_t* __restrict y, std::size_t width,
                                                std::size_t padded, std::int32_t* __restrict out) {
  for (std::size_t c = 0; c < width; ++c) {
    const std::int32_t xc = x[c];
    const std::int32_t yc = y[c];
    out[c] = xc;
    out[padded + c] = yc;
    out[2 * padded + c] = xc * xc + yc * yc;
    out[3 * padded + c] = xc * yc;
  }
}

// The weighted sums down the window's 11 rows (their planes, `padded` apart) for every column: of
// x, of y, of x² + y² and of x·y, into four arrays `stride` apart. Each tap's pair of rows is
// added as integers (exactly), then weighted, the centre first and the pairs from the inside out,
// as scipy's filter does.
template <int L>
[[gnu::always_inline]] inline void DownKernel(const std::int32_t* const* rows, std::size_t padded,
                                              std::size_t stride, double* out) {
  using D = typename Vectors<L>::D;
  using I = typename Vectors<L>::I;
  const double* w = kTaps.w;
  for (std::size_t c = 0; c < padded; c += L) {
    for (std::size_t q = 0; q < 4; ++q) {
      const std::size_t at = q * padded + c;
      I centre;
      Load(centre, rows[kRadius] + at);
      D sum = __builtin_convertvector(centre, D) * w[0];
      for (int k = 1; k <= kRadius; ++k) {
        I above;
        I below;
        Load(above, rows[kRadius - k] + at);
        Load(below, rows[kRadius + k] + at);
        sum += __builtin_convertvector(above + below, D) * w[k];
      }
      Store(out + q * stride + c, sum);
    }
  }
}

// SSIM at a pixel from its four weighted means, of x, of y, of x² + y² and of x·y, into `ssim`. T
// is a double or a vector of them, each lane its own pixel (taken and given by reference, as the
// vectors above are).
template <class T>
[[gnu::always_inline]] inline void SsimOf(const T& ux, const T& uy, const T& uss, const T& usp,
                                          T& ssim) {
  const T uxx = ux * ux;
  const T uyy = uy * uy;
  const T a1 = (2.0 * ux) * uy + kC1;
  const T a2 = 2.0 * (usp - ux * uy) + kC2;
  const T b1 = (uxx + uyy) + kC1;
  const T b2 = ((uss - uxx) - uyy) + kC2;
  ssim = (a1 * a2) / (b1 * b2);
}

// Four running sums in a fixed order over a row of the map, so that the total is the same on every
// instruction set and in both SSIM classes.
double RowTotal(const double* map, std::size_t outputs) {
  double sums[4] = {0, 0, 0, 0};
  std::size_t i = 0;
  for (; i + 4 <= outputs; i += 4) {
    for (int j = 0; j < 4; ++j) sums[j] += map[i + static_cast<std::size_t>(j)];
  }
  for (; i < outputs; ++i) sums[0] += map[i];
  return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

// The same weighting along the row, over the column sums, then the SSIM map for the `outputs`
// pixels whose window fits: map[i] is the pixel at column i + 5.
template <int L>
[[gnu::always_inline]] inline void AcrossKernel(const double* columns, std::size_t stride,
                                                std::size_t outputs, double* map) {
  using D = typename Vectors<L>::D;
  const double* w = kTaps.w;
  const double* sums[4] = {columns, columns + stride, columns + 2 * stride, columns + 3 * stride};
  for (std::size_t i = 0; i < outputs; i += L) {
    const std::size_t c = i + kRadius;
    D u[4];
    for (int q = 0; q < 4; ++q) {
      D centre;
      Load(centre, sums[q] + c);
      u[q] = centre * w[0];
      for (int k = 1; k <= kRadius; ++k) {
        D left;
        D right;
        Load(left, sums[q] + c - k);
        Load(right, sums[q] + c + k);
        u[q] += (left + right) * w[k];
      }
    }
    D ssim;
    SsimOf(u[0], u[1], u[2], u[3], ssim);
    Store(map + i, ssim);
  }
}

using PlanesFunction = void (*)(const std::uint8_t*, const std::uint8_t*, std::size_t, std::size_t,
                                std::int32_t*);
using DownFunction = void (*)(const std::int32_t* const*, std::size_t, std::size_t, double*);
using AcrossFunction = void (*)(const double*, std::size_t, std::size_t, double*);

struct Kernels {
  PlanesFunction planes;
  DownFunction down;
  AcrossFunction across;
};

// The kernels of one instruction set. All do the same operations on the same values in the same
// order, lane by lane, so they agree bit for bit.
#define ZONAL_SSIM_KERNELS(Name, L, attributes)                                                 \
  attributes void Name##Planes(const std::uint8_t* x, const std::uint8_t* y, std::size_t width, \
                               std::size_t padded, std::int32_t* out) {                         \
    PlanesKernel(x, y, width, padded, out);                                                     \
  }                                                                                             \
  attributes void Name##Down(const std::int32_t* const* rows, std::size_t padded,               \
                             std::size_t stride, double* out) {                                 \
    DownKernel<L>(rows, padded, stride, out);                                                   \
  }                                                                                             \
  attributes void Name##Across(const double* columns, std::size_t stride, std::size_t outputs,  \
                               double* map) {                                                   \
    AcrossKernel<L>(columns, stride, outputs, map);                                             \
  }                                                                                             \
  constexpr Kernels k##Name##Kernels = {Name##Planes, Name##Down, Name##Across};

ZONAL_SSIM_KERNELS(Baseline, 2, )
#if ZONAL_SSIM_X86_VARIANTS
ZONAL_SSIM_KERNELS(Avx2, 4, [[gnu::target("avx2")]])
ZONAL_SSIM_KERNELS(Avx512, 8, [[gnu::target("avx512f")]])
#endif
#undef ZONAL_SSIM_KERNELS

const Kernels& ChosenKernels() {
  switch (IsaInUse()) {
#if ZONAL_SSIM_X86_VARIANTS
    case Isa::kAvx512:
      return kAvx512Kernels;
    case Isa::kAvx2:
      return kAvx2Kernels;
#endif
    default:
      return kBaselineKernels;
  }
}

// The kernels of the level in use, looked up once.
const Kernels& Chosen() {
  static const Kernels& kernels = ChosenKernels();
  return kernels;
}

}  // namespace

StructuralSimilarity::StructuralSimilarity() = default;
StructuralSimilarity::~StructuralSimilarity() = default;

void StructuralSimilarity::row(int, std::span<const std::uint8_t> result,
                               std::span<const std::uint8_t> source) {
  if (result.size() != source.size()) {
    throw std::invalid_argument("StructuralSimilarity: result and source rows differ in length");
  }
  const auto width = static_cast<std::int64_t>(result.size());
  if (width_ < 0) {
    width_ = width;
    padded_ = (result.size() + kChunk - 1) / kChunk * kChunk;
    if (width_ >= kSsimWindow) planes_.resize(kSsimWindow);
  } else if (width != width_) {
    throw std::invalid_argument("StructuralSimilarity: rows differ in length");
  }
  ++rows_;
  if (width_ < kSsimWindow) return;

  const auto slot = static_cast<std::size_t>((rows_ - 1) % kSsimWindow);
  if (planes_[slot].empty()) planes_[slot].assign(4 * padded_, 0);
  Chosen().planes(source.data(), result.data(), source.size(), padded_, planes_[slot].data());
  if (rows_ >= kSsimWindow) filterRow();
}

void StructuralSimilarity::filterRow() {
  const Kernels& kernels = Chosen();
  const std::size_t stride = padded_ + kPad;
  if (columns_.empty()) {
    columns_.assign(4 * stride, 0.0);
    map_.assign(padded_, 0.0);
  }
  // The window's rows, oldest first.
  const std::int32_t* rows[kSsimWindow];
  for (int k = 0; k < kSsimWindow; ++k) {
    const auto slot = static_cast<std::size_t>((rows_ - kSsimWindow + k) % kSsimWindow);
    rows[k] = planes_[slot].data();
  }
  kernels.down(rows, padded_, stride, columns_.data());

  const auto outputs = static_cast<std::size_t>(width_ - (kSsimWindow - 1));
  kernels.across(columns_.data(), stride, outputs, map_.data());
  total_ += RowTotal(map_.data(), outputs);
  count_ += static_cast<std::int64_t>(outputs);
}

namespace {

// The weighted sums down the window for each of the `count` values of a row, from the window's 11
// rows (rows[5] the centre): the centre first, then each pair of rows added and weighted, from
// the inside out, as DownKernel does. The values are whole numbers below 2¹⁸ held as doubles, so
// each pair's sum is exact, as DownKernel's integer sums are.
[[gnu::always_inline]] inline void SumsDown(const double* const* rows, std::size_t count,
                                            double* __restrict sums) {
  const double* w = kTaps.w;
  for (std::size_t c = 0; c < count; ++c) {
    double s = rows[kRadius][c] * w[0];
    for (int k = 1; k <= kRadius; ++k) s += (rows[kRadius - k][c] + rows[kRadius + k][c]) * w[k];
    sums[c] = s;
  }
}

// The same for two rows at once, from the 12 rows of their two windows (rows[6] the centre of the
// upper one, rows[5] of the lower): each of the two sums is SumsDown's, in its order, and the
// rows they share are read once.
[[gnu::always_inline]] inline void SumsDownPair(const double* const* rows, std::size_t count,
                                                double* __restrict upper,
                                                double* __restrict lower) {
  const double* w = kTaps.w;
  for (std::size_t c = 0; c < count; ++c) {
    double s = rows[kRadius + 1][c] * w[0];
    for (int k = 1; k <= kRadius; ++k) {
      s += (rows[kRadius + 1 - k][c] + rows[kRadius + 1 + k][c]) * w[k];
    }
    upper[c] = s;
    double t = rows[kRadius][c] * w[0];
    for (int k = 1; k <= kRadius; ++k) t += (rows[kRadius - k][c] + rows[kRadius + k][c]) * w[k];
    lower[c] = t;
  }
}

// The weighting along a row of such sums at column c, as AcrossKernel does it.
[[gnu::always_inline]] inline double Across(const double* sums, std::size_t c) {
  const double* w = kTaps.w;
  double u = sums[c] * w[0];
  for (int k = 1; k <= kRadius; ++k) u += (sums[c - k] + sums[c + k]) * w[k];
  return u;
}

// The source's weighted means along the row: out[i] for the map pixel at column i + 5.
[[gnu::always_inline]] inline void MeansAcross(const double* sums, std::size_t outputs,
                                               double* out) {
  for (std::size_t i = 0; i < outputs; ++i) out[i] = Across(sums, i + kRadius);
}

// A result row's three planes, `width` apart: y, x² + y² and x·y (x the source), as doubles.
[[gnu::always_inline]] inline void ResultPlanes(const std::uint8_t* __restrict x,
                                                const std::uint8_t* __restrict y, std::size_t width,
                                                double* __restrict planes) {
  for (std::size_t c = 0; c < width; ++c) {
    const double xd = x[c];
    const double yd = y[c];
    planes[c] = yd;
    planes[width + c] = xd * xd + yd * yd;
    planes[2 * width + c] = xd * yd;
  }
}

// The SSIM map of a result row from its three planes' sums down the window (`width` apart) and
// the source's weighted means: L pixels at a time in vectors of the level's width (Clang keeps
// the plain loop scalar, reusing the sums it loaded for the next pixel), the last few one by one.
// Every lane does what Across and SsimOf do for its pixel.
template <int L>
[[gnu::always_inline]] inline void ResultMap(const double* sums, std::size_t width,
                                             const double* means, std::size_t outputs,
                                             double* __restrict map) {
  using D = typename Vectors<L>::D;
  const double* w = kTaps.w;
  std::size_t i = 0;
  for (; i + L <= outputs; i += L) {
    const std::size_t c = i + kRadius;
    D u[3];
    for (std::size_t q = 0; q < 3; ++q) {
      const double* plane = sums + q * width;
      D centre;
      Load(centre, plane + c);
      u[q] = centre * w[0];
      for (int k = 1; k <= kRadius; ++k) {
        D left;
        D right;
        Load(left, plane + c - k);
        Load(right, plane + c + k);
        u[q] += (left + right) * w[k];
      }
    }
    D mean;
    Load(mean, means + i);
    D ssim;
    SsimOf(mean, u[0], u[1], u[2], ssim);
    Store(map + i, ssim);
  }
  for (; i < outputs; ++i) {
    const std::size_t c = i + kRadius;
    SsimOf(means[i], Across(sums, c), Across(sums + width, c), Across(sums + 2 * width, c), map[i]);
  }
}

// SourceSimilarity's loops for one level: the loops above, which the compiler turns into vectors
// of the level's width, and ResultMap's vectors of that width (each lane a column of its own, so
// every level gives the same values).
struct SourceKernels {
  void (*sumsDown)(const double* const*, std::size_t, double*);
  void (*sumsDownPair)(const double* const*, std::size_t, double*, double*);
  void (*meansAcross)(const double*, std::size_t, double*);
  void (*resultPlanes)(const std::uint8_t*, const std::uint8_t*, std::size_t, double*);
  void (*resultMap)(const double*, std::size_t, const double*, std::size_t, double*);
};

#define ZONAL_SOURCE_KERNELS(Name, L, attributes)                                             \
  attributes void Name##SumsDown(const double* const* rows, std::size_t count,                \
                                 double* __restrict sums) {                                   \
    SumsDown(rows, count, sums);                                                              \
  }                                                                                           \
  attributes void Name##SumsDownPair(const double* const* rows, std::size_t count,            \
                                     double* __restrict upper, double* __restrict lower) {    \
    SumsDownPair(rows, count, upper, lower);                                                  \
  }                                                                                           \
  attributes void Name##MeansAcross(const double* sums, std::size_t outputs, double* out) {   \
    MeansAcross(sums, outputs, out);                                                          \
  }                                                                                           \
  attributes void Name##ResultPlanes(const std::uint8_t* __restrict x,                        \
                                     const std::uint8_t* __restrict y, std::size_t width,     \
                                     double* __restrict planes) {                             \
    ResultPlanes(x, y, width, planes);                                                        \
  }                                                                                           \
  attributes void Name##ResultMap(const double* sums, std::size_t width, const double* means, \
                                  std::size_t outputs, double* __restrict map) {              \
    ResultMap<L>(sums, width, means, outputs, map);                                           \
  }                                                                                           \
  constexpr SourceKernels k##Name##SourceKernels = {                                          \
      Name##SumsDown, Name##SumsDownPair, Name##MeansAcross, Name##ResultPlanes, Name##ResultMap};

ZONAL_SOURCE_KERNELS(Baseline, 2, )
#if ZONAL_SSIM_X86_VARIANTS
ZONAL_SOURCE_KERNELS(Avx2, 4, [[gnu::target("avx2")]])
ZONAL_SOURCE_KERNELS(Avx512, 8, [[gnu::target("avx512f")]])
#endif
#undef ZONAL_SOURCE_KERNELS

const SourceKernels& ChosenSourceKernels() {
  switch (IsaInUse()) {
#if ZONAL_SSIM_X86_VARIANTS
    case Isa::kAvx512:
      return kAvx512SourceKernels;
    case Isa::kAvx2:
      return kAvx2SourceKernels;
#endif
    default:
      return kBaselineSourceKernels;
  }
}

}  // namespace

Isa SsimKernelsIsa() {
#if ZONAL_SSIM_X86_VARIANTS
  if (&Chosen() == &kAvx512Kernels) return Isa::kAvx512;
  if (&Chosen() == &kAvx2Kernels) return Isa::kAvx2;
#endif
  return Isa::kBaseline;
}

Isa SourceSsimKernelsIsa() {
#if ZONAL_SSIM_X86_VARIANTS
  if (&ChosenSourceKernels() == &kAvx512SourceKernels) return Isa::kAvx512;
  if (&ChosenSourceKernels() == &kAvx2SourceKernels) return Isa::kAvx2;
#endif
  return Isa::kBaseline;
}

SourceSimilarity::SourceSimilarity(std::span<const std::uint8_t> source, int width, int height)
    : width_(width), height_(height) {
  if (!defined()) return;
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  source_.assign(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(w * h));
  const std::vector<double> x(source_.begin(), source_.end());
  const std::size_t outputs = w - (kSsimWindow - 1);
  means_.resize(outputs * (h - (kSsimWindow - 1)));
  static const SourceKernels& kernels = ChosenSourceKernels();
  // Each map row's means on their own, strips of rows on the core's threads.
  const std::size_t mapRows = h - (kSsimWindow - 1);
  ParallelFor(mapRows, 16, [&](std::size_t begin, std::size_t end) {
    std::vector<double> sums(w);
    for (std::size_t r = kRadius + begin; r < kRadius + end; ++r) {
      const double* window[kSsimWindow];
      for (std::size_t k = 0; k < kSsimWindow; ++k) window[k] = x.data() + (r - kRadius + k) * w;
      kernels.sumsDown(window, w, sums.data());
      kernels.meansAcross(sums.data(), outputs, means_.data() + (r - kRadius) * outputs);
    }
  });
}

double SourceSimilarity::value(std::span<const std::uint8_t> result) const {
  if (!defined()) return std::numeric_limits<double>::quiet_NaN();
  const auto w = static_cast<std::size_t>(width_);
  const auto h = static_cast<std::size_t>(height_);
  const std::size_t outputs = w - (kSsimWindow - 1);
  const std::size_t mapRows = h - (kSsimWindow - 1);
  // Row y's planes live in slot y mod 12: the 12 rows two windows of neighbouring rows span,
  // made once each.
  constexpr std::size_t kRing = kSsimWindow + 1;
  static const SourceKernels& kernels = ChosenSourceKernels();
  // Each map row's total, worked out in strips of rows that share nothing; they are added below
  // in one order whatever the strips.
  std::vector<double> totals(h);
  const auto strip = [&](std::size_t begin, std::size_t end) {
    std::vector<double> rows(kRing * 3 * w);
    std::vector<double> sums(2 * 3 * w);
    std::vector<double> map(outputs);
    const auto slot = [&](std::size_t y) { return rows.data() + (y % kRing) * 3 * w; };
    const auto make = [&](std::size_t y) {
      kernels.resultPlanes(source_.data() + y * w, result.data() + y * w, w, slot(y));
    };
    const auto total = [&](const double* rowSums, std::size_t r) {
      kernels.resultMap(rowSums, w, means_.data() + (r - kRadius) * outputs, outputs, map.data());
      totals[r] = RowTotal(map.data(), outputs);
    };
    const std::size_t low = kRadius + begin;
    const std::size_t high = kRadius + end - 1;
    for (std::size_t y = high - kRadius + 1; y <= high + kRadius; ++y) make(y);
    // From the strip's bottom row up, two at a time.
    for (std::size_t r = high;; r -= 2) {
      make(r - kRadius);
      if (r == low) {
        const double* window[kSsimWindow];
        for (std::size_t k = 0; k < kSsimWindow; ++k) window[k] = slot(r - kRadius + k);
        kernels.sumsDown(window, 3 * w, sums.data());
        total(sums.data(), r);
        break;
      }
      make(r - kRadius - 1);
      const double* window[kRing];
      for (std::size_t k = 0; k < kRing; ++k) window[k] = slot(r - kRadius - 1 + k);
      kernels.sumsDownPair(window, 3 * w, sums.data(), sums.data() + 3 * w);
      total(sums.data(), r);
      total(sums.data() + 3 * w, r - 1);
      if (r - 1 == low) break;
    }
  };
  // Strips of at least 32 rows, so that the 10 rows of planes each makes again stay few.
  const std::size_t grain =
      std::max<std::size_t>(32, mapRows / (4 * static_cast<std::size_t>(ThreadCount())) + 1);
  ParallelFor(mapRows, grain, strip);
  // The rows from the bottom up, as StructuralSimilarity adds them when a pass hands its rows
  // over.
  double total = 0.0;
  for (std::size_t r = h - 1 - kRadius;; --r) {
    total += totals[r];
    if (r == kRadius) break;
  }
  const double count = static_cast<double>(outputs) * static_cast<double>(mapRows);
  return total / count;
}

double StructuralSimilarity::value() const {
  if (!defined()) return std::numeric_limits<double>::quiet_NaN();
  return total_ / static_cast<double>(count_);
}

}  // namespace zonal
