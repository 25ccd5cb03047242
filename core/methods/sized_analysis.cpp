// The area analysis at a block size other than 8: the area cut into n × n blocks, every block's
// coefficients made once, and any rule's result, figures and sweep from them.
#include "methods/sized_analysis.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "filter/pass.h"
#include "methods/kernels.h"
#include "picture/picture.h"
#include "threads/threads.h"

namespace zonal {

namespace {

// As the 8 × 8 rules' tie key: the value (0 or more) to a millionth, rounded half to even.
std::int64_t TieKey(double value) {
  const double scaled = std::min(value, 1e9) * 1e6;
  return static_cast<std::int64_t>((scaled + 0x1.8p52) - 0x1.8p52);
}

// The first k of `count` coefficient numbers by decreasing key, equal keys to the earlier.
void OrderByKey(std::vector<std::int64_t>& key, int k, std::uint16_t* order) {
  const auto count = static_cast<std::int64_t>(key.size());
  for (std::int64_t r = 0; r < count; ++r) key[r] = key[r] * 1024 + (1023 - r);
  if (k < count) std::nth_element(key.begin(), key.begin() + k, key.end(), std::greater<>());
  std::sort(key.begin(), key.begin() + k, std::greater<>());
  for (int i = 0; i < k; ++i) order[i] = static_cast<std::uint16_t>(1023 - key[i] % 1024);
}

void LargestOf(const double* c, int count, int k, std::uint16_t* order) {
  std::vector<std::int64_t> key(static_cast<std::size_t>(count));
  for (int r = 0; r < count; ++r) key[r] = TieKey(std::min(std::abs(c[r]), 1e7));
  OrderByKey(key, k, order);
}

struct NoProgress : ProgressIndicator {
  void Step() override {}
};

}  // namespace

AreaAnalysis::Sized::Sized(const Picture& picture, Transform t, bool w, int size)
    : transform(t), whole(w), n(size), count(size * size) {
  width = whole ? picture.width() : kPassArea;
  height = whole ? picture.height() : kPassArea;
  if (width <= 0 || height <= 0) width = height = 0;
  across = (width + n - 1) / n;
  down = (height + n - 1) / n;
  source.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF);
  const int inside = std::min(width, picture.width());
  for (int y = 0; y < std::min(height, picture.height()); ++y) {
    const TColor* colours = picture.row(y);
    std::uint8_t* grey = source.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < inside; ++x) grey[x] = RedOf(colours[x]);
  }
  const std::size_t all = blocks();
  const auto c = static_cast<std::size_t>(count);
  if (transform == Transform::kKlt) {
    if (all < KltBlocksNeeded(n)) throw TooFewBlocks(n, KltBlocksNeeded(n), all);
    std::vector<std::uint8_t> levels(all * c);
    ParallelFor(all, 256, [&](std::size_t first, std::size_t last) {
      for (std::size_t b = first; b < last; ++b) GatherLevels(b, levels.data() + b * c);
    });
    basis = SizedKltBasis(levels, n);
  } else {
    basis = SizedBasis::Fixed(transform, n);
  }
  // The blocks a few at a time through one buffer, which stays in the cache; the chunks on the
  // core's threads, each writing its own blocks' coefficients.
  coefficients.reset(new double[all * c]);  // every one written below
  const std::size_t chunks = (all + kChunk - 1) / kChunk;
  ParallelFor(chunks, 4, [&](std::size_t first, std::size_t last) {
    std::vector<double> samples(kChunk * c);
    for (std::size_t at = first; at < last; ++at) {
      const std::size_t b0 = at * kChunk;
      const std::size_t chunk = std::min(kChunk, all - b0);
      for (std::size_t j = 0; j < chunk; ++j) Gather(b0 + j, samples.data() + j * c);
      sized::Forward(basis->values(), samples.data(), chunk, coefficients.get() + b0 * c);
    }
  });
  // Each coefficient's sums over the blocks in block order, runs of coefficients on the threads.
  energy.assign(c, 0.0);
  variance.assign(c, 0.0);
  ParallelFor(c, 8, [&](std::size_t first, std::size_t last) {
    std::vector<double> sum(last - first, 0.0);
    for (std::size_t b = 0; b < all; ++b) {
      const double* k = coefficients.get() + b * c;
      for (std::size_t r = first; r < last; ++r) {
        energy[r] += k[r] * k[r];
        sum[r - first] += k[r];
      }
    }
    if (all == 0) return;
    for (double& m : sum) m /= static_cast<double>(all);
    for (std::size_t b = 0; b < all; ++b) {
      const double* k = coefficients.get() + b * c;
      for (std::size_t r = first; r < last; ++r) {
        const double d = k[r] - sum[r - first];
        variance[r] += d * d;
      }
    }
    for (std::size_t r = first; r < last; ++r) variance[r] /= static_cast<double>(all);
  });
  for (double e : energy) totalEnergy += e;
  zigzag.resize(c);
  for (std::size_t r = 0; r < c; ++r) zigzag[r] = static_cast<std::uint16_t>(r);
  std::vector<std::int64_t> key(c);
  for (std::size_t r = 0; r < c; ++r) key[r] = TieKey(variance[r]);
  varianceOrder.resize(c);
  OrderByKey(key, count, varianceOrder.data());
}

const std::vector<std::uint16_t>& AreaAnalysis::Sized::Largest() const {
  std::call_once(largestMade, [&] {
    const auto c = static_cast<std::size_t>(count);
    largest.resize(blocks() * c);
    ParallelFor(blocks(), 64, [&](std::size_t first, std::size_t last) {
      for (std::size_t b = first; b < last; ++b) {
        LargestOf(coefficients.get() + b * c, count, count, largest.data() + b * c);
      }
    });
  });
  return largest;
}

const std::uint16_t* AreaAnalysis::Sized::Order(Rule rule, std::size_t b) const {
  switch (rule) {
    case Rule::kVariance:
      return varianceOrder.data();
    case Rule::kLargest:
      return Largest().data() + b * static_cast<std::size_t>(count);
    default:
      return zigzag.data();
  }
}

int AreaAnalysis::Sized::Kept(Rule rule, std::int32_t parameter) const {
  if (rule == Rule::kZone) return basis->ZoneKept(parameter);
  if (rule == Rule::kMask) {
    throw std::invalid_argument("the mask rule is for 8 × 8 blocks only");
  }
  if (parameter < 0 || parameter > count) {
    throw std::invalid_argument("K must be 0 to " + std::to_string(count));
  }
  return parameter;
}

void AreaAnalysis::Sized::Gather(std::size_t b, double* samples) const {
  const int x0 = static_cast<int>(b % static_cast<std::size_t>(across)) * n;
  const int y0 = static_cast<int>(b / static_cast<std::size_t>(across)) * n;
  for (int y = 0; y < n; ++y) {
    const std::size_t row = static_cast<std::size_t>(std::min(y0 + y, height - 1)) * width;
    for (int x = 0; x < n; ++x) samples[y * n + x] = source[row + std::min(x0 + x, width - 1)];
  }
}

void AreaAnalysis::Sized::GatherLevels(std::size_t b, std::uint8_t* levels) const {
  const int x0 = static_cast<int>(b % static_cast<std::size_t>(across)) * n;
  const int y0 = static_cast<int>(b / static_cast<std::size_t>(across)) * n;
  for (int y = 0; y < n; ++y) {
    const std::size_t row = static_cast<std::size_t>(std::min(y0 + y, height - 1)) * width;
    for (int x = 0; x < n; ++x) levels[y * n + x] = source[row + std::min(x0 + x, width - 1)];
  }
}

void AreaAnalysis::Sized::Paint(std::size_t b, const double* samples,
                                std::vector<std::uint8_t>& result) const {
  Paint(b, samples, result.data());
}

void AreaAnalysis::Sized::Paint(std::size_t b, const double* samples, std::uint8_t* result) const {
  const int x0 = static_cast<int>(b % static_cast<std::size_t>(across)) * n;
  const int y0 = static_cast<int>(b / static_cast<std::size_t>(across)) * n;
  const int columns = std::min(n, width - x0);
  const int rows = std::min(n, height - y0);
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* out = result + static_cast<std::size_t>(y0 + y) * width + x0;
    for (int x = 0; x < columns; ++x) out[x] = sized::Level(samples[y * n + x]);
  }
}

std::vector<std::uint8_t> AreaAnalysis::Sized::Result(Rule rule, int k) const {
  std::vector<std::uint8_t> result(source.size());
  const auto c = static_cast<std::size_t>(count);
  const bool largest = rule == Rule::kLargest && k > 0;
  // The chunks of blocks on the core's threads, each painting its own blocks.
  const std::size_t chunks = (blocks() + kChunk - 1) / kChunk;
  ParallelFor(chunks, 4, [&](std::size_t firstChunk, std::size_t lastChunk) {
    std::vector<double> samples(kChunk * c);
    std::vector<std::uint16_t> own(largest ? kChunk * c : 0);
    for (std::size_t at = firstChunk; at < lastChunk; ++at) {
      const std::size_t b0 = at * kChunk;
      const std::size_t chunk = std::min(kChunk, blocks() - b0);
      const std::uint16_t* orders = Order(rule == Rule::kLargest ? Rule::kZigzag : rule, 0);
      std::size_t stride = 0;
      if (largest) {
        // Only each block's first k: found here rather than by ranking all n².
        for (std::size_t j = 0; j < chunk; ++j) {
          LargestOf(coefficients.get() + (b0 + j) * c, count, k, own.data() + j * c);
        }
        orders = own.data();
        stride = c;
      }
      sized::InverseBlocks(basis->values(), coefficients.get() + b0 * c, orders, stride, k, chunk,
                           samples.data());
      for (std::size_t j = 0; j < chunk; ++j) Paint(b0 + j, samples.data() + j * c, result);
    }
  });
  return result;
}

double AreaAnalysis::Sized::Energy(Rule rule, int k) const {
  if (totalEnergy == 0.0) return 1.0;
  double kept = 0.0;
  if (rule == Rule::kLargest) {
    // Each block's sum on the core's threads, the blocks' sums added afterwards in block order.
    const auto c = static_cast<std::size_t>(count);
    std::vector<double> sums(blocks());
    ParallelFor(blocks(), 64, [&](std::size_t first, std::size_t last) {
      std::vector<std::uint16_t> own(c);
      for (std::size_t b = first; b < last; ++b) {
        const double* v = coefficients.get() + b * c;
        LargestOf(v, count, k, own.data());
        double sum = 0.0;
        for (int i = 0; i < k; ++i) sum += v[own[i]] * v[own[i]];
        sums[b] = sum;
      }
    });
    for (double sum : sums) kept += sum;
  } else {
    const std::uint16_t* order = Order(rule, 0);
    for (int i = 0; i < k; ++i) kept += energy[order[i]];
  }
  return kept / totalEnergy;
}

MethodFigures AreaAnalysis::Sized::Measure(Rule rule, std::int32_t parameter, int k,
                                           std::span<const std::uint8_t> result, double keptEnergy,
                                           SourceSimilarity& similarity, bool ssim) const {
  const std::uint64_t squares = kernels::SquaredError(result.data(), source.data(), result.size());
  MethodFigures f;
  f.method = {transform, rule};
  if (rule == Rule::kZone) f.zone = parameter;
  f.kept = k;
  f.mse = result.empty() ? 0.0 : static_cast<double>(squares) / static_cast<double>(result.size());
  f.psnr = PeakSignalToNoise(f.mse);
  if (ssim && similarity.defined()) f.ssim = similarity.value(result);
  f.energy = keptEnergy;
  f.positionBits = PositionBits(rule, k, n);
  f.block = n;
  return f;
}

std::vector<MethodFigures> AreaAnalysis::Sized::Sweep(Rule rule, std::span<const int> parameters,
                                                      ProgressIndicator* progress,
                                                      bool ssim) const {
  std::vector<int> counts;
  for (int parameter : parameters) {
    counts.push_back(Kept(rule, parameter));
    if (counts.size() > 1 && counts.back() < counts[counts.size() - 2]) {
      throw std::invalid_argument("a sweep's parameters must not keep fewer");
    }
  }
  NoProgress quiet;
  ProgressIndicator& steps = progress ? *progress : quiet;
  SourceSimilarity similarity(source, width, height);
  std::vector<MethodFigures> all;
  const auto c = static_cast<std::size_t>(count);
  const std::size_t all_blocks = blocks();
  const bool largest = rule == Rule::kLargest;
  if (largest) Largest();  // made once, before the threads read it
  // The klt adds its terms one after the other, so each block keeps running sums and gains the
  // terms of each step; a separable basis rebuilds each step from the set kept.
  const bool dense = !basis->values().separable();
  std::vector<double> sums(dense ? all_blocks * c : 0, 0.0);
  std::vector<double> blockEnergy(largest ? all_blocks : 0, 0.0);
  // The pictures are made a group of parameters at a time: the blocks go to the core's threads,
  // each block through the group's steps, then the group's pictures are measured side by side. A
  // group holds as many pictures as fit in kSweepBytes.
  constexpr std::size_t kSweepBytes = std::size_t{16} << 20;
  const std::size_t picture = std::max<std::size_t>(source.size(), 1);
  const std::size_t group =
      std::clamp<std::size_t>(kSweepBytes / picture, 1, std::max<std::size_t>(counts.size(), 1));
  // Every level of a group's pictures is painted before it is read: no need to clear them.
  const std::unique_ptr<std::uint8_t[]> held(new std::uint8_t[group * source.size()]);
  // Each block's kept energy after each step of the group, added over the blocks afterwards in
  // block order whatever the split.
  std::vector<double> stepEnergy(largest ? all_blocks * group : 0, 0.0);
  double keptEnergy = 0.0;
  int done = 0;
  for (std::size_t start = 0; start < counts.size(); start += group) {
    const std::size_t size = std::min(group, counts.size() - start);
    ParallelFor(all_blocks, 16, [&](std::size_t first, std::size_t last) {
      std::vector<double> samples(c);
      for (std::size_t b = first; b < last; ++b) {
        const std::uint16_t* order = Order(rule, b);
        const double* v = coefficients.get() + b * c;
        int from = done;
        for (std::size_t i = 0; i < size; ++i) {
          const int k = counts[start + i];
          std::uint8_t* result = held.get() + i * source.size();
          if (dense) {
            sized::AddTerms(basis->values(), v, order, from, k, sums.data() + b * c);
            Paint(b, sums.data() + b * c, result);
          } else {
            sized::Inverse(basis->values(), v, order, k, samples.data());
            Paint(b, samples.data(), result);
          }
          if (largest) {
            for (int j = from; j < k; ++j) blockEnergy[b] += v[order[j]] * v[order[j]];
            stepEnergy[b * group + i] = blockEnergy[b];
          }
          from = k;
        }
      }
    });
    std::vector<double> shares(size, 1.0);
    for (std::size_t i = 0; i < size; ++i) {
      const int k = counts[start + i];
      if (totalEnergy != 0.0) {
        if (largest) {
          double kept = 0.0;
          for (std::size_t b = 0; b < all_blocks; ++b) kept += stepEnergy[b * group + i];
          shares[i] = kept / totalEnergy;
        } else {
          for (int j = done; j < k; ++j) keptEnergy += energy[Order(rule, 0)[j]];
          shares[i] = keptEnergy / totalEnergy;
        }
      }
      done = k;
    }
    std::vector<MethodFigures> measured(size);
    ParallelFor(size, 1, [&](std::size_t first, std::size_t last) {
      for (std::size_t i = first; i < last; ++i) {
        measured[i] =
            Measure(rule, parameters[start + i], counts[start + i],
                    {held.get() + i * source.size(), source.size()}, shares[i], similarity, ssim);
      }
    });
    for (const MethodFigures& f : measured) {
      all.push_back(f);
      steps.Step();
    }
  }
  return all;
}

double AreaAnalysis::Sized::CodingGain() const {
  return CodingGainOf(variance);
}

}  // namespace zonal
