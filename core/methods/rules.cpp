// The rules' own parts: the tie keys that make values equal but for rounding compare equal, the
// variance rule's order, the largest rule's ranking of a block's magnitudes, and the bits
// a rule spends to say which coefficients it kept.
#include "methods/rules.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "isa/isa.h"
#include "methods/kernels.h"
#include "methods/methods.h"

namespace zonal {

namespace rules {

namespace {

using kernels::Lanes;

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

// Ranks `count` distinct keys held[0 … count), count a multiple of eight (the keys may end in −1s,
// below every key, which add to no rank): above[i] gets how many of them are above held[i]. Eight
// keys at a time, in 8 / L vectors of the level's width that share each key they are compared
// with, each lane counting the keys above its own: no branches on the values. The vectors are
// read and written one at a time, each with the width it is used with (copying them as one array
// makes GCC store halves and read the whole, which the processor cannot forward).
template <int L>
[[gnu::always_inline]] inline void RankKeys(const double* held, int count, std::int64_t* above) {
  using D = typename Lanes<L>::D;
  using Q = typename Lanes<L>::Q;
  constexpr int kVectors = 8 / L;
  for (int j = 0; j < count; j += 8) {
    D mine[kVectors];
    Q counted[kVectors];
    for (int v = 0; v < kVectors; ++v) {
      std::memcpy(&mine[v], held + j + v * L, sizeof mine[v]);
      counted[v] = Q{};
    }
    for (int i = 0; i < count; i += 8) {
#pragma GCC unroll 8
      for (int u = 0; u < 8; ++u) {
        const double other = held[i + u];
        // A true comparison is all ones: −1.
        for (int v = 0; v < kVectors; ++v) counted[v] -= mine[v] < other;
      }
    }
    for (int v = 0; v < kVectors; ++v) {
      std::memcpy(above + j + v * L, &counted[v], sizeof counted[v]);
    }
  }
}

// 63 − r for r = 0 … 63: the low part of coefficient r's key.
constexpr std::array<double, 64> kReversed = [] {
  std::array<double, 64> reversed{};
  for (int r = 0; r < 64; ++r) reversed[r] = 63 - r;
  return reversed;
}();

// Block's coefficient numbers by decreasing magnitude: its first k.
//
// Each magnitude becomes one sort key, a double: TieKey's value above 6 bits of reversed
// coefficient number. Every key is an integer below 2⁵³ (a magnitude is at most the block's norm,
// 2,040, and is capped at 10⁷), so the doubles order exactly as TieKey's integers do, equal
// magnitudes go to the earlier coefficient, and no two keys are equal.
//
// The coarse coefficients mostly are the largest, so the first few (2k, in whole vectors) are
// ranked first: the k-th largest of them is a threshold that at least k keys reach, and few
// others. When none of the rest reach it those k are the answer; otherwise they and every key that
// reaches it are ranked again. Ranks are counted (RankKeys), not sorted, so nothing branches on
// the magnitudes; the worst case is all 64 ranked, 4,096 comparisons (512 vectors of eight).
template <int L>
[[gnu::always_inline]] inline void LargestOrderWith(const double* c, int k, std::uint8_t* order) {
  using D = typename Lanes<L>::D;
  using Q = typename Lanes<L>::Q;
  if (k <= 0) return;
  // The keys L at a time: the magnitude (the sign bit cleared), capped as std::min(·, 1e7) caps
  // it, and rounded as above.
  alignas(64) double key[64];
  for (int r = 0; r < 64; r += L) {
    D value;
    Q bits;
    std::memcpy(&bits, c + r, sizeof bits);
    bits &= INT64_MAX;
    std::memcpy(&value, &bits, sizeof value);
    const D zero = {};
    const D capped = 1e7 < value ? zero + 1e7 : value;
    const D scaled = capped * 1e6;
    D reversed;
    std::memcpy(&reversed, kReversed.data() + r, sizeof reversed);
    const D keys = ((scaled + 0x1.8p52) - 0x1.8p52) * 64.0 + reversed;
    std::memcpy(key + r, &keys, sizeof keys);
  }
  // The first m coefficient numbers by decreasing key: their ranks are 0 … m − 1, each once.
  const int m = std::min(64, (2 * k + 7) / 8 * 8);
  alignas(64) std::int64_t above[64];
  RankKeys<L>(key, m, above);
  std::uint8_t first[64] = {};  // all written (cleared so that no number is ever out of range)
  for (int r = 0; r < m; ++r) first[above[r]] = static_cast<std::uint8_t>(r);
  const double threshold = key[first[k - 1]];
  Q reaching = {};
  for (int r = m; r < 64; r += L) {
    D rest;
    std::memcpy(&rest, key + r, sizeof rest);
    reaching -= rest > threshold;
  }
  std::int64_t reach = 0;
  for (int lane = 0; lane < L; ++lane) reach += reaching[lane];
  if (reach == 0) {
    std::memcpy(order, first, static_cast<std::size_t>(k));
    return;
  }
  // The first k of the sample and the others that reach the threshold, with their numbers.
  alignas(64) double held[64 + 8];
  std::uint8_t number[64];
  for (int i = 0; i < k; ++i) {
    held[i] = key[first[i]];
    number[i] = first[i];
  }
  int count = k;
  for (int r = m; r < 64; ++r) {
    held[count] = key[r];
    number[count] = static_cast<std::uint8_t>(r);
    count += key[r] > threshold ? 1 : 0;
  }
  const int padded = (count + 7) / 8 * 8;
  for (int i = count; i < padded; ++i) held[i] = -1.0;
  RankKeys<L>(held, padded, above);
  std::uint8_t placed[64] = {};
  for (int i = 0; i < count; ++i) placed[above[i]] = number[i];
  std::memcpy(order, placed, static_cast<std::size_t>(k));
}

void LargestOrderBaseline(const double* c, int k, std::uint8_t* order) {
  LargestOrderWith<2>(c, k, order);
}
#if ZONAL_METHOD_X86_VARIANTS
[[gnu::target("avx2")]] void LargestOrderAvx2(const double* c, int k, std::uint8_t* order) {
  LargestOrderWith<4>(c, k, order);
}
[[gnu::target("avx512f")]] void LargestOrderAvx512(const double* c, int k, std::uint8_t* order) {
  LargestOrderWith<8>(c, k, order);
}
#endif

using LargestOrderFunction = void (*)(const double*, int, std::uint8_t*);

LargestOrderFunction LargestOrderFor(Isa isa) {
  switch (isa) {
#if ZONAL_METHOD_X86_VARIANTS
    case Isa::kAvx512:
      return LargestOrderAvx512;
    case Isa::kAvx2:
      return LargestOrderAvx2;
#endif
    default:
      return LargestOrderBaseline;
  }
}

}  // namespace

void VarianceOrder(const std::array<double, 64>& variance, std::uint8_t* order) {
  std::array<std::int64_t, 64> key{};
  for (int r = 0; r < 64; ++r) key[r] = TieKey(variance[r]);
  OrderByKey(key, 64, order);
}

namespace {

// The code of the level in use, looked up once.
LargestOrderFunction LargestOrderInUse() {
  static const LargestOrderFunction largestOrder = LargestOrderFor(IsaInUse());
  return largestOrder;
}

}  // namespace

// The entry point rules.h declares, handing the call to the code of the level in use.
void LargestOrder(const double* c, int k, std::uint8_t* order) {
  LargestOrderInUse()(c, k, order);
}

Isa LargestOrderKernelsIsa() {
#if ZONAL_METHOD_X86_VARIANTS
  if (LargestOrderInUse() == LargestOrderAvx512) return Isa::kAvx512;
  if (LargestOrderInUse() == LargestOrderAvx2) return Isa::kAvx2;
#endif
  return Isa::kBaseline;
}

}  // namespace rules

double PositionBits(Rule rule, int k) {
  if (rule != Rule::kLargest || k <= 0 || k >= kCoefficientCount) return 0.0;
  // log2 C(64, k) = Σ_{i=1..k} log2((64 − k + i) / i).
  double bits = 0.0;
  for (int i = 1; i <= k; ++i) bits += std::log2(double(kCoefficientCount - k + i) / double(i));
  return bits;
}

}  // namespace zonal
