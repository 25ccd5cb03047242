// The bases at any block size: the zig-zag at n, the fixed transforms (dct, dft, wht, haar) as
// images and in their separable form, the KLT of a set of blocks (Eigen), and what a basis does
// with one block.
#include "methods/block_basis.h"

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <stdexcept>

#include "methods/methods.h"
#include "methods/sized_analysis.h"
#include "threads/threads.h"

namespace zonal {

namespace {

// The walk fills a table indexed u·n + v. At n = 2 diagonal 1 is walked with v rising, so (1, 0)
// gets position 1 and (0, 1) gets 2, and (1, 1) comes last with 3.
std::vector<int> MakeZigzag(int n) {
  std::vector<int> at(static_cast<std::size_t>(n * n));
  int position = 0;
  for (int s = 0; s <= 2 * n - 2; ++s) {
    // The bounds keep both v and u = s − v inside 0 … n − 1: at n = 4, s = 5 allows only v = 2 and
    // 3.
    const int low = std::max(0, s - (n - 1));
    const int high = std::min(s, n - 1);
    for (int step = 0; step <= high - low; ++step) {
      const int v = s % 2 == 1 ? low + step : high - step;
      at[(s - v) * n + v] = position++;
    }
  }
  return at;
}

// The basis at 8, from the 8 × 8 one: the same values.
std::shared_ptr<SizedBasis::Values> FromBasis(const Basis& basis) {
  // Only images and frequencies are copied; factor and the terms stay empty, so separable() is
  // false at 8 even for the dct and its users have to work from rows.
  auto values = std::make_shared<SizedBasis::Values>();
  values->transform = basis.transform();
  values->n = 8;
  values->count = 64;
  values->images.resize(64 * 64);
  values->frequency.resize(64);
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      values->frequency[u * 8 + v] = basis.frequency(u, v);
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
          values->images[(u * 8 + v) * 64 + y * 8 + x] = basis.at(u, v, x, y);
      }
    }
  }
  FinishSizedBasis(*values);
  return values;
}

// The 1-D rows of a separable transform at n, [k][x].
std::vector<double> Rows1(Transform transform, int n) {
  // The zero fill matters for haar, whose rows are written only where they are not zero. The dft
  // has no case here, since MakeFixed builds its factor itself.
  std::vector<double> w(static_cast<std::size_t>(n * n));
  switch (transform) {
    case Transform::kDct:
      for (int k = 0; k < n; ++k) {
        // The scale gives each row unit length, so that products of two rows are orthonormal
        // images.
        const double c = std::sqrt((k == 0 ? 1.0 : 2.0) / n);
        for (int x = 0; x < n; ++x) {
          w[k * n + x] = c * std::cos((2 * x + 1) * k * std::numbers::pi / (2.0 * n));
        }
      }
      break;
    case Transform::kWht:
      // Sylvester's Hadamard rows, each put at its number of sign changes (sequency).
      for (int row = 0; row < n; ++row) {
        // Each row has its own number of sign changes, so every row of w is filled once. At n = 4,
        // row 1 is + − + − and goes to 3, row 2 is + + − − and goes to 1, row 3 is + − − + and
        // goes to 2.
        std::vector<double> h(static_cast<std::size_t>(n));
        for (int x = 0; x < n; ++x) h[x] = (std::popcount(unsigned(row & x)) % 2) ? -1.0 : 1.0;
        int changes = 0;
        for (int x = 1; x < n; ++x) changes += h[x] != h[x - 1];
        for (int x = 0; x < n; ++x) w[changes * n + x] = h[x] / std::sqrt(double(n));
      }
      break;
    case Transform::kHaar:
      // The mean, then at each level j the 2^j pairs of halves of length n / 2^j.
      for (int x = 0; x < n; ++x) w[x] = 1.0 / std::sqrt(double(n));
      // Level j fills rows 2^j to 2^(j+1) − 1. At n = 4, row 1 is ½, ½, −½, −½, and rows 2 and 3
      // hold 1/√2, −1/√2 on the first and the second pair of samples.
      for (int j = 0; (1 << j) < n; ++j) {
        const int length = n >> j;
        const double a = 1.0 / std::sqrt(double(length));
        for (int k = 0; k < (1 << j); ++k) {
          double* row = w.data() + ((1 << j) + k) * n;
          for (int x = 0; x < length; ++x) row[k * length + x] = x < length / 2 ? a : -a;
        }
      }
      break;
    default:
      break;
  }
  return w;
}

// cos and sin of 2πm/n, exact at the quarter turns.
double TurnCos(int m, int n) {
  // The angle is reduced and compared in whole numbers, because std::cos at a rounded π/2 gives a
  // tiny value instead of 0. m must not be negative, as % would keep its sign.
  m %= n;
  if (m == 0) return 1.0;
  if (2 * m == n) return -1.0;
  if (4 * m == n || 4 * m == 3 * n) return 0.0;
  return std::cos(2.0 * std::numbers::pi * m / n);
}
double TurnSin(int m, int n) {
  m %= n;
  if (m == 0 || 2 * m == n) return 0.0;
  if (4 * m == n) return 1.0;
  if (4 * m == 3 * n) return -1.0;
  return std::sin(2.0 * std::numbers::pi * m / n);
}

// Builds the images directly, and beside them the terms that express each coefficient through the
// 1-D rows. Both start out by (u, v); the terms can be put in coefficient order only once
// FinishSizedBasis has made it.
std::shared_ptr<SizedBasis::Values> MakeFixed(Transform transform, int n) {
  if (n == 8) return FromBasis(Basis::Fixed(transform));
  auto values = std::make_shared<SizedBasis::Values>();
  SizedBasis::Values& s = *values;
  s.transform = transform;
  s.n = n;
  s.count = n * n;
  const std::size_t count = static_cast<std::size_t>(s.count);
  s.images.assign(count * count, 0.0);
  s.frequency.assign(count, 0);
  // Terms by (u, v) first, put in coefficient order below.
  std::vector<std::vector<SeparableTerm>> terms(count);
  if (transform == Transform::kDft) {
    // F: cos of 2πrx/n for r = 0 … n/2, sin of 2π(n − r)x/n for r above.
    s.factor.resize(count);
    // At n = 4 the rows are the cosines of 0, 1 and 2 turns, then row 3, the sine of one turn: 0,
    // 1, 0, −1.
    for (int r = 0; r < n; ++r) {
      for (int x = 0; x < n; ++x) {
        s.factor[r * n + x] = r <= n / 2 ? TurnCos(r * x, n) : TurnSin((n - r) * x, n);
      }
    }
    const auto fold = [n](int k) { return std::min(k, n - k); };
    // sin(2πkx/n) = sign(k)·F[n − fold(k)][x]; 0 where fold(k) is 0 or n/2.
    const auto sign = [n](int k) { return (k == 0 || 2 * k == n) ? 0 : (k < n / 2 ? 1 : -1); };
    // A cosine or sine image that is not its own partner has squares adding up to n²/2, so √2/n
    // brings it to unit length; a self-paired one is ±1 throughout and takes 1/n.
    const double pairWeight = std::numbers::sqrt2 / n;
    for (int u = 0; u < n; ++u) {
      for (int v = 0; v < n; ++v) {
        // For real samples (u, v) and (−u, −v) modulo n carry conjugate values, so one of the two
        // places holds the cosine and the other the sine. At n = 4, (1, 0) is the cosine and (3,
        // 0) the sine. Where u and v are each 0 or n/2, the place is its own partner and has only
        // a cosine.
        const int pu = (n - u) % n;
        const int pv = (n - v) % n;
        const bool self = pu == u && pv == v;
        const bool first = v < pv || (v == pv && u < pu);
        // su and sv name sine rows only where the sign is not 0: for fold(u) = 0, su is n, past
        // the last row, and for n/2 it is a cosine row. The tests on gu and gv below keep such
        // terms out.
        const int cu = fold(u), cv = fold(v), su = n - cu, sv = n - cv;
        const int gu = sign(u), gv = sign(v);
        std::vector<SeparableTerm>& t = terms[u * n + v];
        if (self) {
          t.push_back({cu, cv, 1.0 / n});
        } else if (first) {
          // cos θ = cos·cos − sin·sin
          t.push_back({cu, cv, pairWeight});
          if (gu * gv != 0) t.push_back({su, sv, -gu * gv * pairWeight});
        } else {
          // sin θ = sin·cos + cos·sin
          if (gu != 0) t.push_back({su, cv, gu * pairWeight});
          // At least one of gu and gv is not 0 here, or the place would be its own partner, so a
          // sine has one or two terms, which fits the two slots of SeparableTerms.
          if (gv != 0) t.push_back({cu, sv, gv * pairWeight});
        }
        for (int y = 0; y < n; ++y) {
          for (int x = 0; x < n; ++x) {
            // The whole angle is reduced modulo n before the lookup, so the image gets exact zeros
            // and ones at quarter turns instead of the rounding of a sum of two products.
            const int m = (u * x + v * y) % n;
            double value;
            if (self) {
              value = TurnCos(m, n) / n;
            } else {
              value = (first ? TurnCos(m, n) : TurnSin(m, n)) * pairWeight;
            }
            s.images[(u * n + v) * count + y * n + x] = value;
          }
        }
        // Both places of a pair get the same frequency, so a zone keeps or drops a cosine together
        // with its sine.
        s.frequency[u * n + v] = fold(u) + fold(v);
      }
    }
  } else {
    s.factor = Rows1(transform, n);
    for (int u = 0; u < n; ++u) {
      for (int v = 0; v < n; ++v) {
        // One term is enough: row u runs along x and row v along y, with the scaling already in
        // the rows.
        terms[u * n + v].push_back({u, v, 1.0});
        for (int y = 0; y < n; ++y) {
          for (int x = 0; x < n; ++x) {
            double value = s.factor[u * n + x] * s.factor[v * n + y];
            // ±1/n exactly for the wht, whatever √n rounds to.
            if (transform == Transform::kWht) value = value > 0 ? 1.0 / n : -1.0 / n;
            s.images[(u * n + v) * count + y * n + x] = value;
          }
        }
        s.frequency[u * n + v] = u + v;
      }
    }
  }
  // This has to come before the loop below, which reads s.order to move the terms from (u, v)
  // places to coefficient order.
  FinishSizedBasis(s);
  s.terms.resize(count);
  s.flatTerms.resize(count);
  for (std::size_t r = 0; r < count; ++r) {
    s.terms[r] = terms[static_cast<std::size_t>(s.order[r].u * n + s.order[r].v)];
    for (std::size_t i = 0; i < s.terms[r].size(); ++i) {
      // The y row number b leads in the flat index: at n = 4 the term a = 1, b = 3 sits at 13.
      // With a single term the second slot keeps index 0 and weight 0.
      s.flatTerms[r].at[i] = s.terms[r][i].b * n + s.terms[r][i].a;
      s.flatTerms[r].weight[i] = s.terms[r][i].weight;
    }
    s.flatTerms[r].two = s.terms[r].size() == 2;
  }
  s.factorT.resize(count);
  for (int k = 0; k < n; ++k) {
    for (int x = 0; x < n; ++x) s.factorT[x * n + k] = s.factor[k * n + x];
  }
  return values;
}

}  // namespace

SizedBasis SizedBasisOf(const Basis& basis) {
  return SizedBasis(FromBasis(basis));
}

// The lookup relies on n being 2, 4, 8, 16 or 32, hence the check first: the number of trailing
// zero bits less one turns these into tables 0 to 4. All five tables are made on the first call.
int ZigzagPosition(int u, int v, int n) {
  CheckBlockSize(n);
  static const std::array<std::vector<int>, 5> tables = {
      MakeZigzag(2), MakeZigzag(4), MakeZigzag(8), MakeZigzag(16), MakeZigzag(32)};
  if (u < 0 || u >= n || v < 0 || v >= n) throw std::out_of_range("no such coefficient");
  return tables[std::countr_zero(unsigned(n)) - 1][u * n + v];
}

// Needs n, count, images and frequency set beforehand. Zig-zag positions are all different, so no
// two coefficients compare equal and the order does not depend on how std::sort treats ties.
void FinishSizedBasis(SizedBasis::Values& s) {
  const int n = s.n;
  s.order.resize(static_cast<std::size_t>(s.count));
  for (int k = 0; k < s.count; ++k) s.order[k] = {k / n, k % n};
  std::sort(s.order.begin(), s.order.end(), [&](Frequency a, Frequency b) {
    const int fa = s.frequency[a.u * n + a.v];
    const int fb = s.frequency[b.u * n + b.v];
    if (fa != fb) return fa < fb;
    return ZigzagPosition(a.u, a.v, n) < ZigzagPosition(b.u, b.v, n);
  });
  s.rank.resize(static_cast<std::size_t>(s.count));
  const std::size_t count = static_cast<std::size_t>(s.count);
  s.rows.resize(count * count);
  for (std::size_t r = 0; r < count; ++r) {
    const int i = s.order[r].u * n + s.order[r].v;
    // rank is the inverse of order, and rows repeats the images in that order, so the first k
    // coefficients lie in one contiguous stretch.
    s.rank[i] = static_cast<int>(r);
    std::copy_n(s.images.begin() + static_cast<std::ptrdiff_t>(i * count), count,
                s.rows.begin() + static_cast<std::ptrdiff_t>(r * count));
  }
}

SizedBasis::SizedBasis(std::shared_ptr<const Values> values) : values_(std::move(values)) {}

// Each basis is made once per transform and size and kept for the program's run. The reference
// stays valid after the lock is released because std::map does not move its entries on insertion
// and none is erased.
const SizedBasis& SizedBasis::Fixed(Transform transform, int n) {
  CheckBlockSize(n);
  if (transform == Transform::kKlt) {
    throw std::invalid_argument("the klt basis comes from the blocks");
  }
  static std::mutex made;
  static std::map<std::pair<int, int>, SizedBasis> bases;
  // The lock is held while a basis is being made, so a second caller waits for it instead of
  // making its own.
  const std::lock_guard lock(made);
  const std::pair key{static_cast<int>(transform), n};
  auto found = bases.find(key);
  if (found == bases.end()) found = bases.emplace(key, SizedBasis(MakeFixed(transform, n))).first;
  return found->second;
}

Transform SizedBasis::transform() const {
  return values_->transform;
}
int SizedBasis::size() const {
  return values_->n;
}
int SizedBasis::count() const {
  return values_->count;
}
double SizedBasis::at(int u, int v, int x, int y) const {
  const int n = values_->n;
  return values_->images[static_cast<std::size_t>(u * n + v) * values_->count + y * n + x];
}
// The span looks into the shared values without copying, so it must not outlive them.
std::span<const double> SizedBasis::image(int u, int v) const {
  return {values_->images.data() + static_cast<std::size_t>(u * values_->n + v) * values_->count,
          static_cast<std::size_t>(values_->count)};
}
int SizedBasis::frequency(int u, int v) const {
  return values_->frequency[u * values_->n + v];
}
int SizedBasis::maxFrequency() const {
  return *std::max_element(values_->frequency.begin(), values_->frequency.end());
}
// Counts frequencies up to and including n: for the dct at size 4, zone 1 keeps (0, 0), (0, 1) and
// (1, 0), so 3. A negative n keeps none.
int SizedBasis::ZoneKept(std::int32_t n) const {
  int kept = 0;
  for (int f : values_->frequency) kept += f <= n;
  return kept;
}
std::span<const Frequency> SizedBasis::order() const {
  return values_->order;
}
int SizedBasis::rank(int u, int v) const {
  return values_->rank[u * values_->n + v];
}

// Each coefficient is the inner product of the block with one image. The block must hold n²
// samples at y·n + x, which is not checked; the result is indexed u·n + v, not by place in the
// order.
std::vector<double> SizedBasis::Coefficients(std::span<const double> block) const {
  const Values& s = *values_;
  std::vector<double> out(static_cast<std::size_t>(s.count));
  for (int r = 0; r < s.count; ++r) {
    double sum = 0.0;
    for (int p = 0; p < s.count; ++p)
      sum += s.rows[static_cast<std::size_t>(r) * s.count + p] * block[p];
    out[s.order[r].u * s.n + s.order[r].v] = sum;
  }
  return out;
}

// As the images are orthonormal, adding each one times its coefficient undoes Coefficients. Both
// spans are indexed u·n + v, and with everything kept the block comes back up to rounding.
std::vector<double> SizedBasis::Rebuild(std::span<const double> coefficients,
                                        std::span<const bool> kept) const {
  const Values& s = *values_;
  std::vector<double> sum(static_cast<std::size_t>(s.count), 0.0);
  for (int r = 0; r < s.count; ++r) {
    const int i = s.order[r].u * s.n + s.order[r].v;
    if (!kept[i]) continue;
    for (int p = 0; p < s.count; ++p)
      sum[p] += coefficients[i] * s.rows[static_cast<std::size_t>(r) * s.count + p];
  }
  return sum;
}

SizedBasis SizedKltBasis(std::span<const std::uint8_t> samples, int n) {
  CheckBlockSize(n);
  const int count = n * n;
  // The division drops samples left over after the last full block.
  const std::size_t blocks = samples.size() / static_cast<std::size_t>(count);
  if (n == 8) return SizedBasis(FromBasis(KltBasis(samples)));
  if (blocks < KltBlocksNeeded(n)) throw TooFewBlocks(n, KltBlocksNeeded(n), blocks);
  // The samples place by place, sample p of block b at levels[p·blocks + b].
  std::vector<std::int16_t> levels(static_cast<std::size_t>(count) * blocks);
  // With each place's samples side by side, a run of blocks is reached by moving the pointer b0
  // along while the stride stays the full block count.
  for (std::size_t b = 0; b < blocks; ++b) {
    for (int p = 0; p < count; ++p) levels[p * blocks + b] = samples[b * count + p];
  }
  // The sums are whole numbers, exact whatever the split: runs of blocks go to the core's threads,
  // each with sums of its own, added afterwards.
  const std::size_t square = static_cast<std::size_t>(count) * count;
  const std::size_t runs =
      std::clamp<std::size_t>(blocks / 4096, 1, static_cast<std::size_t>(ThreadCount()));
  std::vector<std::int64_t> partial(runs * square);
  ParallelFor(runs, 1, [&](std::size_t first, std::size_t last) {
    for (std::size_t run = first; run < last; ++run) {
      // Neighbouring runs share their bounds, so no block is missed or counted twice: 12290 blocks
      // in 3 runs split at 4096 and 8193.
      const std::size_t b0 = blocks * run / runs;
      const std::size_t b1 = blocks * (run + 1) / runs;
      sized::SampleProducts(levels.data() + b0, blocks, b1 - b0, count,
                            partial.data() + run * square);
    }
  });
  std::vector<std::int64_t> products(square, 0);
  for (std::size_t run = 0; run < runs; ++run) {
    // Only the part with j ≤ i is added up; the rest of products stays 0 and is mirrored when R is
    // filled.
    for (int i = 0; i < count; ++i) {
      for (int j = 0; j <= i; ++j) products[i * count + j] += partial[run * square + i * count + j];
    }
  }
  auto values = std::make_shared<SizedBasis::Values>();
  SizedBasis::Values& s = *values;
  s.transform = Transform::kKlt;
  s.n = n;
  s.count = count;
  s.frequency.resize(static_cast<std::size_t>(count));
  // The i-th strongest component goes to u = i % n, v = i / n: at n = 4, i = 6 lands on (2, 1),
  // index 9. Using i as the frequency makes the coefficient order follow decreasing eigenvalue
  // without ties.
  for (int i = 0; i < count; ++i) s.frequency[(i % n) * n + i / n] = i;
  // R from the exact sums (whole numbers below 2⁵³, so exact as doubles too).
  Eigen::MatrixXd r(count, count);
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j <= i; ++j) {
      r(i, j) = r(j, i) =
          static_cast<double>(products[i * count + j]) / static_cast<double>(blocks);
    }
  }
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(r);
  const Eigen::MatrixXd& vectors = solver.eigenvectors();  // by increasing eigenvalue
  s.images.resize(static_cast<std::size_t>(count) * count);
  for (int i = 0; i < count; ++i) {
    // The solver sorts by increasing eigenvalue, so the columns are taken from the last one back.
    Eigen::VectorXd e = vectors.col(count - 1 - i);
    const double largest = e.cwiseAbs().maxCoeff();
    // An eigenvector's sign is arbitrary, so the first entry of largest size is made positive. The
    // 1e-9 margin keeps rounding from choosing between entries of practically equal size: −0.5,
    // 0.5 settles on the first and is flipped.
    int at = 0;
    while (std::abs(e[at]) < largest - 1e-9) ++at;
    if (e[at] < 0) e = -e;
    for (int p = 0; p < count; ++p) {
      s.images[static_cast<std::size_t>((i % n) * n + i / n) * count + p] = e[p];
    }
  }
  FinishSizedBasis(s);
  return SizedBasis(values);
}

}  // namespace zonal
