// Timings of the coders' vector kernels one by one, each over the 2,500 blocks of a 400 × 400 area
// (ForwardEight over its 313 groups of eight), so that the instruction-set levels (ZONAL_ISA) can
// be compared kernel by kernel. The inputs are made up, the same on every run, in the ranges the
// coders give them: level-shifted samples, coefficients of those, JPEG's divisors, the
// allocation's quantizers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "coding/kernels.h"
#include "methods/kernels.h"

namespace {

// The area's 50 × 50 blocks of 8 × 8: 2500 · 64 = 160,000 values. One iteration of a block
// benchmark goes over the whole set, so a reported 250 µs is about 100 ns a block.
constexpr int kBlocks = 2500;

// One set of inputs shared by the benchmarks below, which only read it. Block i starts at 64·i in
// samples and coefficients; the 64-entry arrays hold one value a term and serve every block alike.
struct Inputs {
  std::vector<double> samples;       // kBlocks·64 level-shifted samples
  std::vector<double> coefficients;  // kBlocks·64 coefficients
  std::vector<std::uint64_t> masks;  // kBlocks term masks, about a quarter of the terms each
  double divisors[64];
  double reciprocals[64];
  double keep[64];
  double mean[64];
  double step[64];
  double levels[64];
  std::vector<std::uint8_t> a;
  std::vector<std::uint8_t> b;
};

// Built once, on the first call, and kept for the whole run. Each benchmark calls it before its
// timing loop, so making the inputs is never timed.
const Inputs& Made() {
  static const Inputs inputs = [] {
    Inputs in;
    // Everything random comes from this one generator in sequence, so adding, removing or
    // reordering a draw changes all the values drawn after it.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> sample(-128.0, 127.0);
    std::normal_distribution<double> coefficient(0.0, 60.0);
    in.samples.resize(std::size_t{kBlocks} * 64);
    in.coefficients.resize(std::size_t{kBlocks} * 64);
    for (double& s : in.samples) s = std::round(sample(random));
    // Drawn on their own, not transformed from the samples above.
    for (double& c : in.coefficients) c = coefficient(random);
    for (int i = 0; i < kBlocks; ++i) {
      // ANDing two draws leaves each bit set with a chance of 1/4; the OR then sets bit 0, so no
      // mask is empty.
      in.masks.push_back((random() & random()) | 1);
    }
    for (int i = 0; i < 64; ++i) {
      // Runs from 1 to 120 and is never 0, which keeps the reciprocals finite: i = 0 gives 1, i =
      // 1 gives 38, i = 4 gives 1 + 148 % 120 = 29.
      in.divisors[i] = static_cast<double>(1 + (i * 37) % 120);
      in.reciprocals[i] = 1.0 / in.divisors[i];
      in.keep[i] = i < 48 ? 1.0 : 0.0;
      in.mean[i] = i == 0 ? 0.0 : 0.5;
      // Seven terms (i = 8, 17 … 62) get a step of 0, the others 4 + i, up to 67. The levels go by
      // the same i % 9, from 1 to 256, so a zero step goes with 256 levels.
      in.step[i] = i % 9 == 8 ? 0.0 : 4.0 + i;
      in.levels[i] = static_cast<double>(std::uint64_t{1} << (i % 9));
    }
    in.a.resize(std::size_t{400} * 400);
    in.b.resize(in.a.size());
    for (std::size_t i = 0; i < in.a.size(); ++i) {
      in.a[i] = static_cast<std::uint8_t>(random());
      in.b[i] = static_cast<std::uint8_t>(random());
    }
    return in;
  }();
  return inputs;
}

void BM_CodingForwardEight(benchmark::State& state) {
  const Inputs& in = Made();
  std::vector<double> out(in.samples.size());
  for (auto _ : state) {
    // Only full groups of 512 samples run: 312 groups, or 2,496 blocks. The last 256 samples are
    // left out, as a further group would pass the end of both buffers.
    for (std::size_t at = 0; at + 512 <= in.samples.size(); at += 512) {
      zonal::coding::ForwardEight(in.samples.data() + at, out.data() + at);
    }
    benchmark::DoNotOptimize(out.data());
    // With the pointer handed over just before, this makes the compiler treat the output as read,
    // so the stores can't be dropped.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CodingForwardEight)->Unit(benchmark::kMicrosecond);

void BM_CodingInverseMask(benchmark::State& state) {
  const Inputs& in = Made();
  std::vector<std::uint8_t> out(std::size_t{kBlocks} * 64);
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) {
      // Each block's 64 output bytes follow the previous block's, so no two blocks write to the
      // same place.
      zonal::coding::InverseMask(in.coefficients.data() + std::size_t{64} * i,
                                 in.masks[static_cast<std::size_t>(i)],
                                 out.data() + std::size_t{64} * i, 8, 8, 8);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CodingInverseMask)->Unit(benchmark::kMicrosecond);

void BM_CodingInverseAll(benchmark::State& state) {
  const Inputs& in = Made();
  std::vector<std::uint8_t> out(std::size_t{kBlocks} * 64);
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) {
      zonal::coding::InverseAll(in.coefficients.data() + std::size_t{64} * i,
                                out.data() + std::size_t{64} * i, 8, 8, 8);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CodingInverseAll)->Unit(benchmark::kMicrosecond);

void BM_CodingQuantizeJpeg(benchmark::State& state) {
  const Inputs& in = Made();
  std::vector<std::int16_t> q(in.coefficients.size());
  std::vector<double> dequantized(in.coefficients.size());
  for (auto _ : state) {
    for (std::size_t at = 0; at < in.coefficients.size(); at += 64) {
      // Two outputs a block, the integers and the dequantized values; both buffers are handed to
      // DoNotOptimize below so that neither counts as unused.
      zonal::coding::QuantizeJpeg(in.coefficients.data() + at, in.divisors, in.reciprocals, in.keep,
                                  q.data() + at, dequantized.data() + at);
    }
    benchmark::DoNotOptimize(q.data());
    benchmark::DoNotOptimize(dequantized.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CodingQuantizeJpeg)->Unit(benchmark::kMicrosecond);

void BM_CodingQuantizeAllocation(benchmark::State& state) {
  const Inputs& in = Made();
  std::vector<double> out(in.coefficients.size());
  for (auto _ : state) {
    for (std::size_t at = 0; at < in.coefficients.size(); at += 64) {
      zonal::coding::QuantizeAllocation(in.mean, in.step, in.levels, in.coefficients.data() + at,
                                        out.data() + at);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CodingQuantizeAllocation)->Unit(benchmark::kMicrosecond);

// One call over the area's 160,000 levels (one piece: no threads).
void BM_CodingSquaredError(benchmark::State& state) {
  const Inputs& in = Made();
  for (auto _ : state) {
    // No buffer is written here, so keeping the returned value is enough.
    benchmark::DoNotOptimize(zonal::kernels::SquaredError(in.a.data(), in.b.data(), in.a.size()));
  }
}
BENCHMARK(BM_CodingSquaredError)->Unit(benchmark::kMicrosecond);

}  // namespace
