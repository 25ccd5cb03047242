// The rules' own parts: the tie keys that make values equal but for rounding compare equal, the
// variance rule's order and mask, the largest rule's ranking of a block's magnitudes, and the bits
// a rule spends to say which coefficients it kept.
#include "methods/rules.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "methods/analysis_data.h"
#include "methods/methods.h"

namespace zonal {

namespace rules {

namespace {

using kernels::V8;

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
ZONAL_METHOD_CLONES void LargestOrderClones(const double* c, int k, std::uint8_t* order) {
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

}  // namespace

void VarianceOrder(const std::array<double, 64>& variance, std::uint8_t* order) {
  std::array<std::int64_t, 64> key{};
  for (int r = 0; r < 64; ++r) key[r] = TieKey(variance[r]);
  OrderByKey(key, 64, order);
}

// The entry point rules.h declares, handing the call to the clones.
void LargestOrder(const double* c, int k, std::uint8_t* order) {
  LargestOrderClones(c, k, order);
}

}  // namespace rules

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

double PositionBits(Rule rule, int k) {
  if (rule != Rule::kLargest || k <= 0 || k >= kCoefficientCount) return 0.0;
  // log2 C(64, k) = Σ_{i=1..k} log2((64 − k + i) / i).
  double bits = 0.0;
  for (int i = 1; i <= k; ++i) bits += std::log2(double(kCoefficientCount - k + i) / double(i));
  return bits;
}

}  // namespace zonal
