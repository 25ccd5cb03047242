// The general path of the block methods: every transform as a 64 × 64 matrix of basis images,
// every rule as an order in which a block's coefficients are added back.
//
// The arithmetic is fixed so that the same block gives the same samples however it is reached:
//  - a coefficient is Σ over the 64 samples, taken row by row (y·8 + x), of φ·sample, the sum
//    starting at 0 and rounded to a double after every addition;
//  - a rebuilt sample is Σ of c·φ over the kept coefficients in the order the rule takes them
//    (zone and zigzag: coefficient order; variance: decreasing variance; largest: the block's
//    decreasing magnitude), starting at 0. Rules keep nested sets (the K + 1 kept include the K
//    kept), so a sweep over K adds one term per block and step and gives, bit for bit, what a
//    single rebuild at each K gives.
// Blocks are computed side by side in vectors (one lane per block, or per sample), and each lane
// still adds its own terms in that order; the build forbids fused multiply-add, so every
// instruction set gives the same values.
#include "methods/methods.h"

#include <Eigen/Dense>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <numbers>
#include <stdexcept>

#include "filter/whole_pass.h"
#include "quality/figures.h"
#include "quality/ssim.h"

// GCC and Clang build the kernels for AVX-512, AVX2 and plain x86-64 and pick one when the program
// starts; elsewhere they are built once.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZONAL_METHOD_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define ZONAL_METHOD_CLONES
#endif

namespace zonal {

using Rows = std::array<std::array<double, 64>, kCoefficientCount>;

std::string_view TransformName(Transform transform) {
  switch (transform) {
    case Transform::kDct:
      return "dct";
    case Transform::kDft:
      return "dft";
    case Transform::kWht:
      return "wht";
    case Transform::kHaar:
      return "haar";
    case Transform::kKlt:
      return "klt";
  }
  return "?";
}

std::string_view RuleName(Rule rule) {
  switch (rule) {
    case Rule::kZone:
      return "zone";
    case Rule::kZigzag:
      return "zigzag";
    case Rule::kVariance:
      return "variance";
    case Rule::kLargest:
      return "largest";
  }
  return "?";
}

std::optional<Transform> ParseTransform(std::string_view name) {
  for (Transform t : kTransforms) {
    if (TransformName(t) == name) return t;
  }
  return std::nullopt;
}

std::optional<Rule> ParseRule(std::string_view name) {
  for (Rule r : kRules) {
    if (RuleName(r) == name) return r;
  }
  return std::nullopt;
}

namespace {

// Positions along the JPEG zig-zag: the anti-diagonals u + v = s in turn, an odd one walked with v
// rising, an even one with v falling.
std::array<std::array<int, 8>, 8> MakeZigzag() {
  std::array<std::array<int, 8>, 8> at{};
  int position = 0;
  for (int s = 0; s <= 14; ++s) {
    const int low = std::max(0, s - 7);
    const int high = std::min(s, 7);
    for (int step = 0; step <= high - low; ++step) {
      const int v = s % 2 == 1 ? low + step : high - step;
      at[s - v][v] = position++;
    }
  }
  return at;
}

}  // namespace

int ZigzagPosition(int u, int v) {
  static const auto table = MakeZigzag();
  if (u < 0 || u > 7 || v < 0 || v > 7) throw std::out_of_range("no such coefficient");
  return table[u][v];
}

// Fills a Basis: images and frequencies by (u, v), then the coefficient order and the rows in it.
class BasisBuilder {
 public:
  static Basis Make(Transform transform, const std::array<std::array<double, 64>, 64>& images,
                    const std::array<int, 64>& frequency) {
    Basis basis;
    basis.transform_ = transform;
    basis.images_ = images;
    basis.frequency_ = frequency;
    for (int k = 0; k < kCoefficientCount; ++k) basis.order_[k] = {k / 8, k % 8};
    std::sort(basis.order_.begin(), basis.order_.end(), [&](Frequency a, Frequency b) {
      const int fa = frequency[Basis::Index(a.u, a.v)];
      const int fb = frequency[Basis::Index(b.u, b.v)];
      if (fa != fb) return fa < fb;
      return ZigzagPosition(a.u, a.v) < ZigzagPosition(b.u, b.v);
    });
    for (int r = 0; r < kCoefficientCount; ++r) {
      basis.rows_[r] = images[Basis::Index(basis.order_[r].u, basis.order_[r].v)];
    }
    return basis;
  }

  static Basis MakeFixed(Transform transform) {
    // One-dimensional rows for the separable transforms, [k][x].
    using Rows1 = std::array<std::array<double, 8>, 8>;
    std::array<std::array<double, 64>, 64> images{};
    std::array<int, 64> frequency{};
    const auto separable = [&](const Rows1& w) {
      for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) {
          for (int x = 0; x < 8; ++x) {
            for (int y = 0; y < 8; ++y) images[u * 8 + v][y * 8 + x] = w[u][x] * w[v][y];
          }
          frequency[u * 8 + v] = u + v;
        }
      }
    };
    switch (transform) {
      case Transform::kDct: {
        // C(u) C(v) / 4 · cos((2x+1)uπ/16) · cos((2y+1)vπ/16), with the filter's own cosines.
        Rows1 w{};
        for (int k = 0; k < 8; ++k) {
          for (int x = 0; x < 8; ++x) w[k][x] = DctNorm(k) * 0.5 * DctCos((2 * x + 1) * k);
        }
        separable(w);
        break;
      }
      case Transform::kWht: {
        // Sylvester's Hadamard rows, each put at its number of sign changes (sequency), / √8.
        Rows1 w{};
        for (int row = 0; row < 8; ++row) {
          std::array<double, 8> h{};
          for (int x = 0; x < 8; ++x) h[x] = (std::popcount(unsigned(row & x)) % 2) ? -1.0 : 1.0;
          int changes = 0;
          for (int x = 1; x < 8; ++x) changes += h[x] != h[x - 1];
          for (int x = 0; x < 8; ++x) w[changes][x] = h[x] / std::sqrt(8.0);
        }
        separable(w);
        // ±1/8 exactly, whatever √8 rounds to.
        for (auto& image : images) {
          for (double& value : image) value = value > 0 ? 0.125 : -0.125;
        }
        break;
      }
      case Transform::kHaar: {
        Rows1 w{};
        const double a = 1.0 / std::sqrt(8.0);
        const double b = 0.5;
        const double c = 1.0 / std::sqrt(2.0);
        w[0] = {a, a, a, a, a, a, a, a};
        w[1] = {a, a, a, a, -a, -a, -a, -a};
        w[2] = {b, b, -b, -b, 0, 0, 0, 0};
        w[3] = {0, 0, 0, 0, b, b, -b, -b};
        for (int k = 0; k < 4; ++k) {
          w[4 + k] = {};
          w[4 + k][2 * k] = c;
          w[4 + k][2 * k + 1] = -c;
        }
        separable(w);
        break;
      }
      case Transform::kDft: {
        // θ = 2π(ux + vy)/8 = (ux + vy)·π/4: √2·cos θ and √2·sin θ at the eight angles, exactly.
        const double r = std::numbers::sqrt2;
        const std::array<double, 8> cosine = {r, 1, 0, -1, -r, -1, 0, 1};
        const std::array<double, 8> sine = {0, 1, r, 1, 0, -1, -r, -1};
        for (int u = 0; u < 8; ++u) {
          for (int v = 0; v < 8; ++v) {
            const int pu = (8 - u) % 8;
            const int pv = (8 - v) % 8;
            const bool self = pu == u && pv == v;
            const bool first = v < pv || (v == pv && u < pu);
            for (int x = 0; x < 8; ++x) {
              for (int y = 0; y < 8; ++y) {
                const int m = (u * x + v * y) % 8;
                double value;
                if (self) {
                  value = (m == 0 ? 1.0 : -1.0) / 8.0;  // θ is a multiple of π
                } else {
                  value = (first ? cosine[m] : sine[m]) / 8.0;
                }
                images[u * 8 + v][y * 8 + x] = value;
              }
            }
            const auto g = [](int k) { return std::min(k, 8 - k); };
            frequency[u * 8 + v] = g(u) + g(v);
          }
        }
        break;
      }
      case Transform::kKlt:
        throw std::invalid_argument("the klt basis comes from the blocks");
    }
    return Make(transform, images, frequency);
  }
};

const Basis& Basis::Fixed(Transform transform) {
  static const Basis dct = BasisBuilder::MakeFixed(Transform::kDct);
  static const Basis dft = BasisBuilder::MakeFixed(Transform::kDft);
  static const Basis wht = BasisBuilder::MakeFixed(Transform::kWht);
  static const Basis haar = BasisBuilder::MakeFixed(Transform::kHaar);
  switch (transform) {
    case Transform::kDct:
      return dct;
    case Transform::kDft:
      return dft;
    case Transform::kWht:
      return wht;
    case Transform::kHaar:
      return haar;
    case Transform::kKlt:
      break;
  }
  throw std::invalid_argument("the klt basis comes from the blocks");
}

BasisImage Basis::image(int u, int v) const {
  BasisImage out{};
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) out[x][y] = at(u, v, x, y);
  }
  return out;
}

int Basis::maxFrequency() const {
  return *std::max_element(frequency_.begin(), frequency_.end());
}

int Basis::ZoneKept(std::int32_t n) const {
  int kept = 0;
  for (int f : frequency_) kept += f <= n;
  return kept;
}

TDctCoefficients Basis::Coefficients(const TDctBlock& block) const {
  TDctCoefficients out{};
  for (int r = 0; r < kCoefficientCount; ++r) {
    double sum = 0.0;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) sum += rows_[r][y * 8 + x] * block[x][y];
    }
    out[order_[r].u][order_[r].v] = sum;
  }
  return out;
}

TDctBlock Basis::Rebuild(const TDctCoefficients& coefficients, const KeptMask& kept) const {
  std::array<double, 64> sum{};
  for (int r = 0; r < kCoefficientCount; ++r) {
    const Frequency f = order_[r];
    if (!kept[f.u][f.v]) continue;
    const double c = coefficients[f.u][f.v];
    for (int p = 0; p < 64; ++p) sum[p] += c * rows_[r][p];
  }
  TDctBlock out{};
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) out[x][y] = sum[y * 8 + x];
  }
  return out;
}

namespace {

// Σ over the blocks of s[i]·s[j] for every pair of samples i ≥ j, into products[j·64 + i] (the
// lower triangle of a column-major 64 × 64 matrix); sample p of block b is levels[p·blocks + b].
// The sums are exact: 32-bit integers over runs of at most 32,768 blocks (32,768·255² < 2³¹),
// then added as doubles, exact below 2⁵³.
ZONAL_METHOD_CLONES void SampleProducts(const std::int16_t* levels, std::size_t blocks,
                                        double* products) {
  constexpr std::size_t kRun = 32768;
  for (std::size_t start = 0; start < blocks; start += kRun) {
    const std::size_t n = std::min(kRun, blocks - start);
    for (int i = 0; i < 64; ++i) {
      const std::int16_t* a = levels + i * blocks + start;
      for (int j = 0; j <= i; ++j) {
        const std::int16_t* b = levels + j * blocks + start;
        std::int32_t sum = 0;
        for (std::size_t t = 0; t < n; ++t) sum += a[t] * b[t];
        products[j * 64 + i] += sum;
      }
    }
  }
}

}  // namespace

Basis KltBasis(std::span<const std::uint8_t> samples) {
  const std::size_t blocks = samples.size() / 64;
  std::array<std::array<double, 64>, 64> images{};
  std::array<int, 64> frequency{};
  for (int i = 0; i < 64; ++i) frequency[(i % 8) * 8 + i / 8] = i;

  if (blocks == 0) {
    for (int i = 0; i < 64; ++i) images[(i % 8) * 8 + i / 8][i] = 1.0;
    return BasisBuilder::Make(Transform::kKlt, images, frequency);
  }
  // R's sums are of whole numbers, so exact in any order: taken as 16-bit pairs, sample p of
  // block b at levels[p·blocks + b].
  std::vector<std::int16_t> levels(blocks * 64);
  for (std::size_t b = 0; b < blocks; ++b) {
    for (int p = 0; p < 64; ++p) levels[p * blocks + b] = samples[b * 64 + p];
  }
  using Matrix = Eigen::Matrix<double, 64, 64>;
  Matrix r = Matrix::Zero();
  SampleProducts(levels.data(), blocks, r.data());
  r.triangularView<Eigen::StrictlyUpper>() = r.transpose();
  r /= static_cast<double>(blocks);
  const Eigen::SelfAdjointEigenSolver<Matrix> solver(r);
  const Matrix& vectors = solver.eigenvectors();  // by increasing eigenvalue
  for (int i = 0; i < 64; ++i) {
    Eigen::Matrix<double, 64, 1> e = vectors.col(63 - i);
    // The first entry of largest magnitude, with entries within rounding of the largest counted
    // as equal, so that a tie in exact arithmetic goes to the first.
    const double largest = e.cwiseAbs().maxCoeff();
    int at = 0;
    while (std::abs(e[at]) < largest - 1e-9) ++at;
    if (e[at] < 0) e = -e;
    for (int p = 0; p < 64; ++p) images[(i % 8) * 8 + i / 8][p] = e[p];
  }
  return BasisBuilder::Make(Transform::kKlt, images, frequency);
}

double PositionBits(Rule rule, int k) {
  if (rule != Rule::kLargest || k <= 0 || k >= kCoefficientCount) return 0.0;
  // log2 C(64, k) = Σ_{i=1..k} log2((64 − k + i) / i).
  double bits = 0.0;
  for (int i = 1; i <= k; ++i) bits += std::log2(double(kCoefficientCount - k + i) / double(i));
  return bits;
}

std::string MethodFiguresHeader() {
  return "transform\tselect\tzone\tkept\tmse\tpsnr_db\tssim\tenergy\tposition_bits\n";
}

std::string MethodFiguresLine(const MethodFigures& f) {
  char zone[16] = "-";
  if (f.zone) std::snprintf(zone, sizeof zone, "%d", static_cast<int>(*f.zone));
  char psnr[32] = "inf";
  if (!std::isinf(f.psnr)) std::snprintf(psnr, sizeof psnr, "%.4f", f.psnr);
  char ssim[32] = "-";
  if (f.ssim) std::snprintf(ssim, sizeof ssim, "%.6f", *f.ssim);
  char line[256];
  std::snprintf(line, sizeof line, "%s\t%s\t%s\t%d\t%.6f\t%s\t%s\t%.6f\t%.2f\n",
                std::string(TransformName(f.method.transform)).c_str(),
                std::string(RuleName(f.method.rule)).c_str(), zone, f.kept, f.mse, psnr, ssim,
                f.energy, f.positionBits);
  return line;
}

std::string MethodTable(std::span<const MethodFigures> figures) {
  std::string table = MethodFiguresHeader();
  for (const MethodFigures& f : figures) table += MethodFiguresLine(f);
  return table;
}

std::vector<int> SweepParameters(const Basis& basis, Rule rule) {
  const int last = rule == Rule::kZone ? basis.maxFrequency() : kCoefficientCount;
  std::vector<int> all;
  for (int p = 0; p <= last; ++p) all.push_back(p);
  return all;
}

namespace {

typedef double V8 __attribute__((vector_size(8 * sizeof(double))));

// Sample p (y·8 + x) of the block at (x0, y0) of a width × height area of grey levels, into
// out[p·stride]: past the right or bottom edge the last column's or row's.
template <typename Sample>
inline void GatherBlock(const std::uint8_t* source, int width, int height, int x0, int y0,
                        Sample* out, std::size_t stride) {
  if (x0 + kBlockSize <= width && y0 + kBlockSize <= height) {
    for (int y = 0; y < 8; ++y) {
      const std::uint8_t* row = source + static_cast<std::size_t>(y0 + y) * width + x0;
      for (int x = 0; x < 8; ++x) out[(y * 8 + x) * stride] = row[x];
    }
    return;
  }
  for (int y = 0; y < 8; ++y) {
    const std::size_t row = static_cast<std::size_t>(std::min(y0 + y, height - 1)) * width;
    for (int x = 0; x < 8; ++x)
      out[(y * 8 + x) * stride] = source[row + std::min(x0 + x, width - 1)];
  }
}

// Every block's coefficients (blocks in raster order, `across` to a row of the area):
// coefficients[b·64 + r] is coefficient r of block b. Eight blocks at a time side by side, one
// lane each: samples[p·8 + lane] is sample p of block `lane`.
ZONAL_METHOD_CLONES void ForwardBlocks(const Rows& rows, const std::uint8_t* source, int width,
                                       int height, int across, std::size_t blocks,
                                       double* coefficients) {
  alignas(64) double samples[64 * 8] = {};
  for (std::size_t b0 = 0; b0 < blocks; b0 += 8) {
    const std::size_t lanes = std::min<std::size_t>(8, blocks - b0);
    if (lanes < 8) std::fill(std::begin(samples), std::end(samples), 0.0);
    for (std::size_t lane = 0; lane < lanes; ++lane) {
      const std::size_t b = b0 + lane;
      GatherBlock(source, width, height, static_cast<int>(b % across) * kBlockSize,
                  static_cast<int>(b / across) * kBlockSize, samples + lane, 8);
    }
    for (int r = 0; r < kCoefficientCount; r += 8) {
      V8 sum[8] = {};
      for (int p = 0; p < 64; ++p) {
        V8 s;
        std::memcpy(&s, samples + p * 8, sizeof s);
        for (int i = 0; i < 8; ++i) sum[i] += rows[r + i][p] * s;
      }
      for (std::size_t lane = 0; lane < lanes; ++lane) {
        double* c = coefficients + (b0 + lane) * 64 + r;
        for (int i = 0; i < 8; ++i) c[i] = sum[i][lane];
      }
    }
  }
}

// Σ over the blocks of c² and of c, per coefficient, each sum taking the blocks in order.
ZONAL_METHOD_CLONES void SumSquares(const double* coefficients, std::size_t blocks, double* squares,
                                    double* sums) {
  for (std::size_t b = 0; b < blocks; ++b) {
    const double* c = coefficients + b * 64;
    for (int r = 0; r < 64; ++r) {
      squares[r] += c[r] * c[r];
      sums[r] += c[r];
    }
  }
}

// Σ over the blocks of (c − mean)², per coefficient, the blocks in order.
ZONAL_METHOD_CLONES void SumDeviations(const double* coefficients, std::size_t blocks,
                                       const double* mean, double* deviations) {
  for (std::size_t b = 0; b < blocks; ++b) {
    const double* c = coefficients + b * 64;
    for (int r = 0; r < 64; ++r) deviations[r] += (c[r] - mean[r]) * (c[r] - mean[r]);
  }
}

// Adds the terms from..to − 1 of a block, in the order `order` gives (coefficient numbers), to its
// 64 running sums.
[[gnu::always_inline]] inline void AddTermsInline(const Rows& rows, const double* coefficients,
                                                  const std::uint8_t* order, int from, int to,
                                                  double* sums) {
  V8 sum[8];
  std::memcpy(sum, sums, sizeof sum);
  for (int i = from; i < to; ++i) {
    const int r = order[i];
    const double c = coefficients[r];
    for (int j = 0; j < 8; ++j) {
      V8 row;
      std::memcpy(&row, rows[r].data() + j * 8, sizeof row);
      sum[j] += c * row;
    }
  }
  std::memcpy(sums, sum, sizeof sum);
}

ZONAL_METHOD_CLONES void AddTerms(const Rows& rows, const double* coefficients,
                                  const std::uint8_t* order, int from, int to, double* sums) {
  AddTermsInline(rows, coefficients, order, from, to, sums);
}

typedef std::int32_t I8 __attribute__((vector_size(8 * sizeof(std::int32_t))));
typedef std::uint8_t B8 __attribute__((vector_size(8)));

// GreyLevel on a whole row of a block, as vectors: the same operations lane by lane (compare,
// select, minimum, add 0.5, truncate).
[[gnu::always_inline]] inline void PaintEight(const double* samples, std::uint8_t* levels) {
  V8 v;
  std::memcpy(&v, samples, sizeof v);
  const V8 zero = {};
  const V8 kept = v >= 0.5 ? v : zero;
  const V8 top = kept < 254.5 ? kept : zero + 254.5;
  const B8 out = __builtin_convertvector(__builtin_convertvector(top + 0.5, I8), B8);
  std::memcpy(levels, &out, sizeof out);
}

// Where the blocks of an area lie: `across` blocks to a row, the area width × height.
struct AreaShape {
  int width = 0;
  int height = 0;
  int across = 0;
};

// Rebuilds every block for `steps` counts of kept terms and paints each step's picture into
// results[step] (the area's grey levels, rows from the top). Block b takes its terms in its order
// (orders + b·orderStride; a stride of 0 gives every block the same order): from `from` up to
// counts[0] for the first step, then up to counts[1], and so on, adding them to its running sums,
// sums + b·64. Without `sums` each block starts from 0 and keeps nothing. With `energy`,
// energy[b] gains the squares of the terms added, in that order, and keptEnergy[step] the
// blocks' energies at that step, block by block.
//
// Blocks go one at a time through all the steps, so that their sums stay at hand.
ZONAL_METHOD_CLONES void RebuildBlocks(const Rows& rows, const double* coefficients,
                                       const std::uint8_t* orders, std::size_t orderStride,
                                       int from, const int* counts, int steps, std::size_t blocks,
                                       double* sums, double* energy, double* keptEnergy,
                                       AreaShape shape, std::uint8_t* const* results) {
  alignas(64) double fresh[64];
  for (std::size_t b = 0; b < blocks; ++b) {
    const double* c = coefficients + b * 64;
    const std::uint8_t* order = orders + b * orderStride;
    double* s = fresh;
    if (sums) {
      s = sums + b * 64;
    } else {
      std::fill(std::begin(fresh), std::end(fresh), 0.0);
    }
    const int x0 = static_cast<int>(b % shape.across) * kBlockSize;
    const int y0 = static_cast<int>(b / shape.across) * kBlockSize;
    const int columns = std::min(kBlockSize, shape.width - x0);
    const int lines = std::min(kBlockSize, shape.height - y0);
    const std::size_t at = static_cast<std::size_t>(y0) * shape.width + x0;
    int done = from;
    for (int step = 0; step < steps; ++step) {
      const int to = counts[step];
      AddTermsInline(rows, c, order, done, to, s);
      if (energy) {
        for (int i = done; i < to; ++i) energy[b] += c[order[i]] * c[order[i]];
        keptEnergy[step] += energy[b];
      }
      done = to;
      std::uint8_t* out = results[step] + at;
      if (columns == kBlockSize && lines == kBlockSize) {
        for (int y = 0; y < kBlockSize; ++y) PaintEight(s + y * 8, out + y * shape.width);
      } else {
        for (int y = 0; y < lines; ++y) {
          for (int x = 0; x < columns; ++x) out[y * shape.width + x] = GreyLevel(s[y * 8 + x]);
        }
      }
    }
  }
}

// Σ (a − b)² over n grey levels, exactly.
ZONAL_METHOD_CLONES std::uint64_t SquaredError(const std::uint8_t* a, const std::uint8_t* b,
                                               std::size_t n) {
  std::uint64_t squares = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const int d = int{a[i]} - int{b[i]};
    squares += static_cast<std::uint32_t>(d * d);
  }
  return squares;
}

// A value's key for comparisons that should see values equal but for rounding as equal: the value
// (0 or more) to a millionth, rounded half to even. Adding and taking away 1.5·2⁵² rounds a double
// below 2⁵¹ to an integer in the current (nearest-even) mode without a library call.
std::int64_t TieKey(double value) {
  const double scaled = std::min(value, 1e9) * 1e6;
  return static_cast<std::int64_t>((scaled + 0x1.8p52) - 0x1.8p52);
}

// Sorts on one number per coefficient: its tie key above 6 bits of reversed coefficient number,
// so that equal keys go to the earlier coefficient and no two numbers are equal. Writes the first
// `k` coefficient numbers by decreasing key into `order`.
void OrderByKey(std::array<std::int64_t, 64>& key, int k, std::uint8_t* order) {
  for (int r = 0; r < 64; ++r) key[r] = key[r] * 64 + (63 - r);
  if (k < 64) std::nth_element(key.begin(), key.begin() + k, key.end(), std::greater<>());
  std::sort(key.begin(), key.begin() + k, std::greater<>());
  for (int i = 0; i < k; ++i) order[i] = static_cast<std::uint8_t>(63 - key[i] % 64);
}

typedef std::int64_t L8 __attribute__((vector_size(8 * sizeof(std::int64_t))));

// Ranks `count` distinct keys, held[0 … count) followed by −1 (below every key) up to a whole
// vector: calls place(i, rank) for each, rank being how many of the keys are above held[i]. Eight
// keys at a time, each lane counting the keys above its own: no branches on the values.
template <typename Place>
inline void RankKeys(const double* held, int count, Place place) {
  for (int j = 0; j * 8 < count; ++j) {
    V8 mine;
    std::memcpy(&mine, held + j * 8, sizeof mine);
    L8 above = {};
    for (int i = 0; i < count; ++i) above -= mine < held[i];  // a true comparison is all ones: −1
    for (int lane = 0; lane < 8 && j * 8 + lane < count; ++lane) place(j * 8 + lane, above[lane]);
  }
}

// Block's coefficient numbers by decreasing magnitude: its first k.
//
// Each magnitude becomes one sort key, a double: TieKey's value above 6 bits of reversed
// coefficient number. Every key is an integer below 2⁵³ (a magnitude is at most the block's norm,
// 2,040, and is capped at 10⁷), so the doubles order exactly as TieKey's integers do, equal
// magnitudes go to the earlier coefficient, and no two keys are equal.
//
// The coarse coefficients mostly are the largest, so the first few (2k, in whole vectors) are
// ranked first: the k-th largest of them is a threshold that at least k keys reach, and few
// others. When none of the rest reach it those k are the answer; otherwise every key that reaches
// it is ranked again. Ranks are counted (RankKeys), not sorted, so nothing branches on the
// magnitudes; the worst case is all 64 ranked, 512 vector comparisons.
ZONAL_METHOD_CLONES void LargestOrder(const double* c, int k, std::uint8_t* order) {
  if (k <= 0) return;
  alignas(64) double key[64];
  for (int r = 0; r < 64; ++r) {
    const double scaled = std::min(std::abs(c[r]), 1e7) * 1e6;
    key[r] = ((scaled + 0x1.8p52) - 0x1.8p52) * 64.0 + static_cast<double>(63 - r);
  }
  const auto number = [](double value) {
    return static_cast<std::uint8_t>(63 - static_cast<std::int64_t>(value) % 64);
  };
  // The first m keys sorted: their ranks are 0 … m − 1, each once.
  const int m = std::min(64, (2 * k + 7) / 8 * 8);
  double sorted[64] = {};  // every one of the first m is written; cleared for the compiler
  RankKeys(key, m, [&](int i, std::int64_t rank) { sorted[rank] = key[i]; });
  const double threshold = sorted[k - 1];
  int reach = 0;
  for (int r = m; r < 64; ++r) reach += key[r] > threshold ? 1 : 0;
  if (reach == 0) {
    for (int i = 0; i < k; ++i) order[i] = number(sorted[i]);
    return;
  }
  // The first k of the sample and the others that reach the threshold.
  alignas(64) double held[64 + 8];
  std::memcpy(held, sorted, static_cast<std::size_t>(k) * sizeof(double));
  int count = k;
  for (int r = m; r < 64; ++r) {
    held[count] = key[r];
    count += key[r] > threshold ? 1 : 0;
  }
  for (int i = count; i < (count + 7) / 8 * 8; ++i) held[i] = -1.0;
  // Ranks k and above all go to one spare place.
  std::uint8_t placed[65];
  RankKeys(held, count, [&](int i, std::int64_t rank) {
    placed[std::min<std::int64_t>(rank, 64)] = number(held[i]);
  });
  std::memcpy(order, placed, static_cast<std::size_t>(k));
}

struct NoProgress : ProgressIndicator {
  void Step() override {}
};

}  // namespace

struct AreaAnalysis::Data {
  Transform transform = Transform::kDct;
  Basis basis = Basis::Fixed(Transform::kDct);
  bool whole = false;
  int width = 0;
  int height = 0;
  int blocksAcross = 0;
  int blocksDown = 0;
  std::vector<std::uint8_t> source;  // width × height, rows from the top
  std::vector<double> coefficients;  // per block (raster order of blocks), by coefficient order
  std::array<double, 64> energy{};   // Σ over the blocks of c², by coefficient order
  double totalEnergy = 0;            // Σ of energy in coefficient order
  std::array<std::uint8_t, 64> zigzag{};    // 0, 1, …, 63
  std::array<std::uint8_t, 64> variance{};  // coefficient numbers by decreasing variance
  // Per block, coefficient numbers by decreasing |c|: made when first asked for.
  mutable std::once_flag largestMade;
  mutable std::atomic<bool> largestReady = false;
  mutable std::vector<std::uint8_t> largest;

  const std::vector<std::uint8_t>& Largest() const {
    std::call_once(largestMade, [&] {
      largest.resize(blocks() * 64);
      for (std::size_t b = 0; b < blocks(); ++b) {
        LargestOrder(coefficients.data() + b * 64, 64, largest.data() + b * 64);
      }
      largestReady = true;
    });
    return largest;
  }

  std::size_t blocks() const {
    return static_cast<std::size_t>(blocksAcross) * static_cast<std::size_t>(blocksDown);
  }
  AreaShape shape() const { return {width, height, blocksAcross}; }

  // Sample p (y·8 + x) of block b: the area's grey level, past the right or bottom edge the last
  // column's or row's.
  template <typename Sample>
  void Gather(std::size_t b, Sample* out, std::size_t stride) const {
    GatherBlock(source.data(), width, height, static_cast<int>(b % blocksAcross) * kBlockSize,
                static_cast<int>(b / blocksAcross) * kBlockSize, out, stride);
  }

  // The order a rule adds a block's coefficients in, and how many it keeps at `parameter`.
  const std::uint8_t* Order(Rule rule, std::size_t b) const {
    switch (rule) {
      case Rule::kVariance:
        return variance.data();
      case Rule::kLargest:
        return Largest().data() + b * 64;
      default:
        return zigzag.data();
    }
  }
  int Kept(Rule rule, std::int32_t parameter) const {
    if (rule == Rule::kZone) return basis.ZoneKept(parameter);
    if (parameter < 0 || parameter > kCoefficientCount) {
      throw std::invalid_argument("K must be 0 to 64");
    }
    return parameter;
  }

  // Writes block b's rebuilt samples into the result picture, as grey levels, inside the area.
  void Paint(std::size_t b, const double* sums, std::vector<std::uint8_t>& result) const {
    const int x0 = static_cast<int>(b % blocksAcross) * kBlockSize;
    const int y0 = static_cast<int>(b / blocksAcross) * kBlockSize;
    const int columns = std::min(kBlockSize, width - x0);
    const int rows = std::min(kBlockSize, height - y0);
    for (int y = 0; y < rows; ++y) {
      std::uint8_t* out = result.data() + static_cast<std::size_t>(y0 + y) * width + x0;
      for (int x = 0; x < columns; ++x) out[x] = GreyLevel(sums[y * 8 + x]);
    }
  }

  // The exact zonal filter's picture at zone n.
  std::vector<std::uint8_t> ExactResult(std::int32_t n) const {
    std::vector<std::uint8_t> result(source.size());
    std::vector<DctRowBlock> strip(static_cast<std::size_t>(blocksAcross));
    std::array<double, 64> samples;
    for (int by = 0; by < blocksDown; ++by) {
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
    return result;
  }

  // Σ kept c² / Σ c² for the first k of `rule`'s order.
  double Energy(Rule rule, int k) const {
    if (totalEnergy == 0.0) return 1.0;
    double kept = 0.0;
    if (rule == Rule::kLargest) {
      for (std::size_t b = 0; b < blocks(); ++b) {
        const double* c = coefficients.data() + b * 64;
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

  // The figures of one result. `similarity` holds the source's part of SSIM, made once for many
  // results; it gives what the passes' row-by-row SSIM gives, bit for bit.
  MethodFigures Measure(Rule rule, std::int32_t parameter, int k,
                        std::span<const std::uint8_t> result, double keptEnergy,
                        SourceSimilarity& similarity, bool ssim = true) const {
    const std::uint64_t squares = SquaredError(result.data(), source.data(), result.size());
    MethodFigures f;
    f.method = {transform, rule};
    if (rule == Rule::kZone) f.zone = parameter;
    f.kept = k;
    f.mse =
        result.empty() ? 0.0 : static_cast<double>(squares) / static_cast<double>(result.size());
    f.psnr = PeakSignalToNoise(f.mse);
    if (ssim && similarity.defined()) f.ssim = similarity.value(result);
    f.energy = keptEnergy;
    f.positionBits = PositionBits(rule, k);
    return f;
  }

  void Feed(const std::vector<std::uint8_t>& result, PassRowSink& sink) const {
    const auto w = static_cast<std::size_t>(width);
    for (int y = height - 1; y >= 0; --y) {
      const std::size_t at = static_cast<std::size_t>(y) * w;
      sink.row(y, {result.data() + at, w}, {source.data() + at, w});
    }
  }
};

AreaAnalysis::AreaAnalysis(const Picture& picture, Transform transform, bool whole)
    : data_(std::make_unique<Data>()) {
  Data& d = *data_;
  d.transform = transform;
  d.whole = whole;
  d.width = whole ? picture.width() : kPassArea;
  d.height = whole ? picture.height() : kPassArea;
  if (d.width <= 0 || d.height <= 0) d.width = d.height = 0;
  d.blocksAcross = (d.width + kBlockSize - 1) / kBlockSize;
  d.blocksDown = (d.height + kBlockSize - 1) / kBlockSize;
  // The red components, and white (the low byte of kInvalidColor) where the picture ends.
  d.source.assign(static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height), 0xFF);
  const int inside = std::min(d.width, picture.width());
  for (int y = 0; y < std::min(d.height, picture.height()); ++y) {
    const TColor* colours = picture.row(y);
    std::uint8_t* grey = d.source.data() + static_cast<std::size_t>(y) * d.width;
    for (int x = 0; x < inside; ++x) grey[x] = RedOf(colours[x]);
  }
  const std::size_t blocks = d.blocks();

  if (transform == Transform::kKlt) {
    std::vector<std::uint8_t> samples(blocks * 64);
    for (std::size_t b = 0; b < blocks; ++b) d.Gather(b, samples.data() + b * 64, 1);
    d.basis = KltBasis(samples);
  } else {
    d.basis = Basis::Fixed(transform);
  }
  for (int r = 0; r < 64; ++r) d.zigzag[r] = static_cast<std::uint8_t>(r);

  // Every block's coefficients, then the energies and variances.
  d.coefficients.resize(blocks * 64);
  ForwardBlocks(d.basis.rows(), d.source.data(), d.width, d.height, d.blocksAcross, blocks,
                d.coefficients.data());
  std::array<double, 64> mean{};
  SumSquares(d.coefficients.data(), blocks, d.energy.data(), mean.data());
  for (int r = 0; r < 64; ++r) d.totalEnergy += d.energy[r];
  std::array<double, 64> spread{};
  if (blocks > 0) {
    for (double& m : mean) m /= static_cast<double>(blocks);
    SumDeviations(d.coefficients.data(), blocks, mean.data(), spread.data());
    for (double& s : spread) s /= static_cast<double>(blocks);
  }
  std::array<std::int64_t, 64> key{};
  for (int r = 0; r < 64; ++r) key[r] = TieKey(spread[r]);
  OrderByKey(key, 64, d.variance.data());
}

AreaAnalysis::~AreaAnalysis() = default;
AreaAnalysis::AreaAnalysis(AreaAnalysis&&) noexcept = default;
AreaAnalysis& AreaAnalysis::operator=(AreaAnalysis&&) noexcept = default;

Transform AreaAnalysis::transform() const {
  return data_->transform;
}
const Basis& AreaAnalysis::basis() const {
  return data_->basis;
}
bool AreaAnalysis::whole() const {
  return data_->whole;
}
int AreaAnalysis::width() const {
  return data_->width;
}
int AreaAnalysis::height() const {
  return data_->height;
}
const std::vector<std::uint8_t>& AreaAnalysis::source() const {
  return data_->source;
}

KeptMask AreaAnalysis::VarianceMask(int k) const {
  const Data& d = *data_;
  d.Kept(Rule::kVariance, k);
  KeptMask mask{};
  for (int i = 0; i < k; ++i) {
    const Frequency f = d.basis.order()[d.variance[i]];
    mask[f.u][f.v] = true;
  }
  return mask;
}

std::vector<std::uint8_t> AreaAnalysis::Result(Rule rule, std::int32_t parameter) const {
  const Data& d = *data_;
  if (IsExactMethod({d.transform, rule})) return d.ExactResult(parameter);
  const int k = d.Kept(rule, parameter);
  std::vector<std::uint8_t> result(d.source.size());
  const std::uint8_t* orders = d.Order(rule == Rule::kLargest ? Rule::kZigzag : rule, 0);
  std::size_t stride = 0;
  std::vector<std::uint8_t> own;
  if (rule == Rule::kLargest && d.largestReady) {
    orders = d.largest.data();
    stride = 64;
  } else if (rule == Rule::kLargest) {
    // Each block's own choice needs only its first k: found here rather than by ranking all 64
    // of every block (the same k, in the same order).
    own.resize(d.blocks() * 64);
    for (std::size_t b = 0; b < d.blocks(); ++b) {
      LargestOrder(d.coefficients.data() + b * 64, k, own.data() + b * 64);
    }
    orders = own.data();
    stride = 64;
  }
  std::uint8_t* const pictures[1] = {result.data()};
  RebuildBlocks(d.basis.rows(), d.coefficients.data(), orders, stride, 0, &k, 1, d.blocks(),
                nullptr, nullptr, nullptr, d.shape(), pictures);
  return result;
}

MethodFigures AreaAnalysis::Figures(Rule rule, std::int32_t parameter) const {
  const Data& d = *data_;
  const int k = d.Kept(rule, parameter);
  SourceSimilarity similarity(d.source, d.width, d.height);
  return d.Measure(rule, parameter, k, Result(rule, parameter), d.Energy(rule, k), similarity);
}

std::vector<MethodFigures> AreaAnalysis::Sweep(Rule rule, ProgressIndicator* progress,
                                               bool ssim) const {
  const Data& d = *data_;
  NoProgress quiet;
  ProgressIndicator& steps = progress ? *progress : quiet;
  std::vector<MethodFigures> all;
  const std::vector<int> parameters = SweepParameters(d.basis, rule);
  if (IsExactMethod({d.transform, rule})) {
    SourceSimilarity similarity(d.source, d.width, d.height);
    for (int n : parameters) {
      const int k = d.Kept(rule, n);
      all.push_back(d.Measure(rule, n, k, Result(rule, n), d.Energy(rule, k), similarity, ssim));
      steps.Step();
    }
    return all;
  }
  // The pictures are made a group of parameters at a time, each block going through the group's
  // steps at once (RebuildBlocks); between groups each block keeps its running sums and its kept
  // energy. A group holds as many pictures as fit in kSweepBytes.
  constexpr std::size_t kSweepBytes = std::size_t{16} << 20;
  const std::size_t blocks = d.blocks();
  const std::size_t picture = std::max<std::size_t>(d.source.size(), 1);
  const std::size_t group = std::clamp<std::size_t>(kSweepBytes / picture, 1,
                                                    std::max<std::size_t>(parameters.size(), 1));
  const bool oneGroup = group >= parameters.size();
  std::vector<double> sums(oneGroup ? 0 : blocks * 64, 0.0);
  std::vector<double> blockEnergy(rule == Rule::kLargest ? blocks : 0, 0.0);
  // Every level of a group's pictures is written before it is read: no need to clear them.
  const std::unique_ptr<std::uint8_t[]> held(new std::uint8_t[group * d.source.size()]);
  std::vector<std::uint8_t*> pictures(group);
  for (std::size_t i = 0; i < group; ++i) pictures[i] = held.get() + i * d.source.size();
  SourceSimilarity similarity(d.source, d.width, d.height);
  double keptEnergy = 0.0;
  int done = 0;
  for (std::size_t start = 0; start < parameters.size(); start += group) {
    const std::size_t count = std::min(group, parameters.size() - start);
    std::vector<int> counts(count);
    for (std::size_t i = 0; i < count; ++i) counts[i] = d.Kept(rule, parameters[start + i]);
    std::vector<double> keptSteps(count, 0.0);
    RebuildBlocks(d.basis.rows(), d.coefficients.data(), d.Order(rule, 0),
                  rule == Rule::kLargest ? 64 : 0, done, counts.data(), static_cast<int>(count),
                  blocks, oneGroup ? nullptr : sums.data(),
                  rule == Rule::kLargest ? blockEnergy.data() : nullptr, keptSteps.data(),
                  d.shape(), pictures.data());
    for (std::size_t i = 0; i < count; ++i) {
      const int k = counts[i];
      double energy = 1.0;
      if (d.totalEnergy != 0.0) {
        if (rule == Rule::kLargest) {
          energy = keptSteps[i] / d.totalEnergy;
        } else {
          for (int j = done; j < k; ++j) keptEnergy += d.energy[d.Order(rule, 0)[j]];
          energy = keptEnergy / d.totalEnergy;
        }
      }
      done = k;
      all.push_back(d.Measure(rule, parameters[start + i], k, {pictures[i], d.source.size()},
                              energy, similarity, ssim));
      steps.Step();
    }
  }
  return all;
}

void AreaAnalysis::Emit(Rule rule, std::int32_t parameter, PassRowSink& sink) const {
  data_->Feed(Result(rule, parameter), sink);
}

int CompareSteps(const Picture& source, bool whole) {
  (void)source;
  (void)whole;
  int steps = 0;
  for (Transform t : kTransforms) {
    const int zones = t == Transform::kKlt ? kCoefficientCount : Basis::Fixed(t).maxFrequency() + 1;
    steps += zones + 3 * (kCoefficientCount + 1);
  }
  return steps;
}

std::vector<MethodFigures> CompareMethods(const Picture& source, bool whole,
                                          ProgressIndicator* progress) {
  std::vector<MethodFigures> all;
  for (Transform t : kTransforms) {
    const AreaAnalysis analysis(source, t, whole);
    std::vector<MethodFigures> zigzag = analysis.Sweep(Rule::kZigzag, progress);
    if (t == Transform::kDct) {
      const std::vector<MethodFigures> zone = analysis.Sweep(Rule::kZone, progress);
      all.insert(all.end(), zone.begin(), zone.end());
    } else {
      // The zone N keeps what zigzag keeps at K = ZoneKept(N), added in the same order: the
      // same picture, so the same figures.
      for (int n : SweepParameters(analysis.basis(), Rule::kZone)) {
        MethodFigures row = zigzag[static_cast<std::size_t>(analysis.basis().ZoneKept(n))];
        row.method.rule = Rule::kZone;
        row.zone = n;
        all.push_back(row);
        if (progress) progress->Step();
      }
    }
    all.insert(all.end(), zigzag.begin(), zigzag.end());
    for (Rule rule : {Rule::kVariance, Rule::kLargest}) {
      const std::vector<MethodFigures> rows = analysis.Sweep(rule, progress);
      all.insert(all.end(), rows.begin(), rows.end());
    }
  }
  return all;
}

std::string CompareTable(const Picture& source, bool whole) {
  return MethodTable(CompareMethods(source, whole));
}

MethodBlockInspection InspectBlock(const AreaAnalysis& analysis, int x0, int y0, Rule rule,
                                   std::int32_t parameter) {
  if (!IsPassBlock(x0, y0)) throw std::invalid_argument("not a block of the pass");
  if (analysis.whole()) throw std::invalid_argument("not the 400 x 400 area");
  const AreaAnalysis::Data& d = *analysis.data_;
  MethodBlockInspection out;
  out.method = {d.transform, rule};
  const int k = d.Kept(rule, parameter);
  out.positionBits = PositionBits(rule, k);
  if (IsExactMethod(out.method)) {
    Picture picture(x0 + kBlockSize, y0 + kBlockSize);
    for (int y = 0; y < kBlockSize; ++y) {
      for (int x = 0; x < kBlockSize; ++x) {
        picture.setPixel(x0 + x, y0 + y,
                         Grey(d.source[static_cast<std::size_t>(y0 + y) * d.width + x0 + x]));
      }
    }
    out.block = InspectBlock(picture, x0, y0, parameter);
    return out;
  }

  BlockInspection& b = out.block;
  b.x0 = x0;
  b.y0 = y0;
  b.n = parameter;
  const std::size_t index =
      static_cast<std::size_t>(y0 / kBlockSize) * d.blocksAcross + x0 / kBlockSize;
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      b.source[x][y] = d.source[static_cast<std::size_t>(y0 + y) * d.width + x0 + x];
    }
  }
  const double* c = d.coefficients.data() + index * 64;
  const std::uint8_t* order = d.Order(rule, index);
  for (int r = 0; r < 64; ++r) {
    const Frequency f = d.basis.order()[r];
    b.coefficients[f.u][f.v] = c[r];
  }
  for (int i = 0; i < k; ++i) {
    const Frequency f = d.basis.order()[order[i]];
    b.kept[f.u][f.v] = true;
  }
  b.keptCount = k;
  double keptEnergy = 0.0;
  double totalEnergy = 0.0;
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      const double e = b.coefficients[u][v] * b.coefficients[u][v];
      totalEnergy += e;
      if (b.kept[u][v]) keptEnergy += e;
    }
  }
  b.energyKeptPercent = totalEnergy == 0.0 ? 100.0 : 100.0 * keptEnergy / totalEnergy;

  alignas(64) double sums[64] = {};
  AddTerms(d.basis.rows(), c, order, 0, k, sums);
  int squares = 0;
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      b.result[x][y] = GreyLevel(sums[y * 8 + x]);
      const int diff = int{b.result[x][y]} - int{b.source[x][y]};
      squares += diff * diff;
    }
  }
  b.mse = squares / 64.0;
  b.psnr = PeakSignalToNoise(b.mse);
  return out;
}

MethodBlockInspection InspectBlock(const Picture& source, int x0, int y0, Method method,
                                   std::int32_t parameter) {
  if (IsExactMethod(method)) {
    MethodBlockInspection out;
    out.method = method;
    out.block = InspectBlock(source, x0, y0, parameter);
    return out;
  }
  if (!IsPassBlock(x0, y0)) throw std::invalid_argument("not a block of the pass");
  return InspectBlock(AreaAnalysis(source, method.transform), x0, y0, method.rule, parameter);
}

std::string MethodBlockInspectionText(const MethodBlockInspection& inspection) {
  std::string text = BlockInspectionText(inspection.block);
  if (IsExactMethod(inspection.method)) return text;
  const std::size_t first = text.find('\n') + 1;
  const std::size_t second = text.find('\n', first) + 1;
  std::string values = "block\t" + std::to_string(inspection.block.x0) + "\t" +
                       std::to_string(inspection.block.y0) + "\t" +
                       (inspection.method.rule == Rule::kZone ? std::to_string(inspection.block.n)
                                                              : std::string("-")) +
                       "\t" + std::to_string(inspection.block.keptCount) + "\n";
  values += "method\t";
  values += TransformName(inspection.method.transform);
  values += '\t';
  values += RuleName(inspection.method.rule);
  values += '\n';
  return text.substr(0, first) + values + text.substr(second);
}

}  // namespace zonal
