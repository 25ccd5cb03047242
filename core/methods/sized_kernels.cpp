// The block transforms at sizes other than 8: the separable ones (dct, dft, wht, haar) as two
// products with the n × n rows F and a few terms per coefficient, the klt as its dense rows.
//
// The arithmetic is fixed so that every instruction set gives the same values: every sum starts at
// 0 and takes its terms in one order (the loops' inner index is always an independent output, so
// vectors only put outputs side by side), and the build forbids fused multiply-add. The code is
// built for each level (plain x86-64, AVX2, AVX-512) from the same source, and the level in use
// (isa/isa.h) picks the build.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "isa/isa.h"
#include "isa/unaligned.h"
#include "methods/kernels.h"
#include "methods/sized_analysis.h"

namespace zonal::sized {

namespace {

template <int V>
using Vector = typename kernels::Lanes<V>::D;

// Whole vectors read and written in place (references: no vector crosses a call).
template <int V>
[[gnu::always_inline]] inline void Load(Vector<V>& v, const double* from) {
  LoadUnaligned(v, from);
}
template <int V>
[[gnu::always_inline]] inline void Store(double* to, const Vector<V>& v) {
  StoreUnaligned(to, v);
}

// out[i·N + ·] = Σ_k a[i·N + k]·m[k·N + ·] for i, k < N: a product of N × N matrices, each output
// row held in N / V vectors and each of its sums taking its terms in k order from 0.
template <int N, int V>
[[gnu::always_inline]] inline void Product(const double* a, const double* m, double* out) {
  constexpr int W = N / V;
  for (int i = 0; i < N; ++i) {
    Vector<V> sum[W];
    for (int w = 0; w < W; ++w) sum[w] = Vector<V>{};
    for (int k = 0; k < N; ++k) {
      const double f = a[i * N + k];
      for (int w = 0; w < W; ++w) {
        Vector<V> row;
        Load<V>(row, m + k * N + w * V);
        sum[w] += f * row;
      }
    }
    for (int w = 0; w < W; ++w) Store<V>(out + i * N + w * V, sum[w]);
  }
}

// The separable forward of one block: T = B·Fᵀ (T[y][u] = Σ_x B[y][x]·F[u][x]), then
// P' = F·T (P'[v][u] = Σ_y F[v][y]·T[y][u]), which is P[u][v] at P'[v·N + u].
template <int N, int V>
[[gnu::always_inline]] inline void SeparableForward(const double* F, const double* FT,
                                                    const double* B, double* P) {
  alignas(64) double T[N * N];
  Product<N, V>(B, FT, T);
  Product<N, V>(F, T, P);
}

// The separable inverse: S = Fᵀ·Qᵀ (S[y][a] = Σ_b F[b][y]·QT[b][a]), then B = S·F
// (B[y][x] = Σ_a S[y][a]·F[a][x]).
template <int N, int V>
[[gnu::always_inline]] inline void SeparableInverse(const double* F, const double* FT,
                                                    const double* QT, double* B) {
  alignas(64) double S[N * N];
  Product<N, V>(FT, QT, S);
  Product<N, V>(S, F, B);
}

template <int N, int V>
[[gnu::always_inline]] inline void ForwardWith(const SizedBasis::Values& basis,
                                               const double* samples, std::size_t blocks,
                                               double* coefficients) {
  constexpr int count = N * N;
  if (basis.separable()) {
    const double* F = basis.factor.data();
    const double* FT = basis.factorT.data();
    const SeparableTerms* terms = basis.flatTerms.data();
    alignas(64) double P[N * N];
    for (std::size_t b = 0; b < blocks; ++b) {
      SeparableForward<N, V>(F, FT, samples + b * count, P);
      double* c = coefficients + b * count;
      for (int r = 0; r < count; ++r) {
        const SeparableTerms& t = terms[r];
        double sum = t.weight[0] * P[t.at[0]];
        if (t.two) sum += t.weight[1] * P[t.at[1]];
        c[r] = sum;
      }
    }
    return;
  }
  // The dense klt: G blocks side by side (two vectors), four rows at a time, each lane's sum
  // taking its terms in p order from 0.
  constexpr int G = 2 * V;
  constexpr int R = 4;
  const double* rows = basis.rows.data();
  alignas(64) double S[count * G];
  for (std::size_t b0 = 0; b0 < blocks; b0 += G) {
    const std::size_t g = std::min<std::size_t>(G, blocks - b0);
    for (int p = 0; p < count; ++p) {
      for (std::size_t j = 0; j < static_cast<std::size_t>(G); ++j) {
        S[p * G + j] = j < g ? samples[(b0 + j) * count + p] : 0.0;
      }
    }
    for (int r = 0; r < count; r += R) {
      Vector<V> sum[R][2];
      for (int i = 0; i < R; ++i) sum[i][0] = sum[i][1] = Vector<V>{};
      const double* row = rows + static_cast<std::size_t>(r) * count;
      for (int p = 0; p < count; ++p) {
        Vector<V> s0;
        Vector<V> s1;
        Load<V>(s0, S + p * G);
        Load<V>(s1, S + p * G + V);
        for (int i = 0; i < R; ++i) {
          const double w = row[i * count + p];
          sum[i][0] += w * s0;
          sum[i][1] += w * s1;
        }
      }
      for (int i = 0; i < R; ++i) {
        alignas(64) double out[G];
        Store<V>(out, sum[i][0]);
        Store<V>(out + V, sum[i][1]);
        for (std::size_t j = 0; j < g; ++j) coefficients[(b0 + j) * count + r + i] = out[j];
      }
    }
  }
}

template <int N, int V>
[[gnu::always_inline]] inline void AddTermsWith(const SizedBasis::Values& basis,
                                                const double* coefficients,
                                                const std::uint16_t* order, int from, int to,
                                                double* sums) {
  constexpr int count = N * N;
  constexpr int W = count / V;
  constexpr int chunk = W < 8 ? W : 8;  // vectors of sums held at a time
  for (int at = 0; at < W; at += chunk) {
    Vector<V> sum[chunk];
    for (int w = 0; w < chunk; ++w) Load<V>(sum[w], sums + (at + w) * V);
    for (int i = from; i < to; ++i) {
      const int r = order[i];
      const double c = coefficients[r];
      const double* row = basis.rows.data() + static_cast<std::size_t>(r) * count + at * V;
      for (int w = 0; w < chunk; ++w) {
        Vector<V> image;
        Load<V>(image, row + w * V);
        sum[w] += c * image;
      }
    }
    for (int w = 0; w < chunk; ++w) Store<V>(sums + (at + w) * V, sum[w]);
  }
}

template <int N, int V>
[[gnu::always_inline]] inline void InverseWith(const SizedBasis::Values& basis,
                                               const double* coefficients,
                                               const std::uint16_t* order, int k, double* samples) {
  constexpr int count = N * N;
  if (!basis.separable()) {
    for (int p = 0; p < count; ++p) samples[p] = 0.0;
    AddTermsWith<N, V>(basis, coefficients, order, 0, k, samples);
    return;
  }
  // Each entry of Q gains at most two terms, so its value does not depend on their order.
  alignas(64) double QT[N * N] = {};
  const SeparableTerms* terms = basis.flatTerms.data();
  for (int i = 0; i < k; ++i) {
    const int r = order[i];
    const SeparableTerms& t = terms[r];
    QT[t.at[0]] += t.weight[0] * coefficients[r];
    if (t.two) QT[t.at[1]] += t.weight[1] * coefficients[r];
  }
  SeparableInverse<N, V>(basis.factor.data(), basis.factorT.data(), QT, samples);
}

// Σ over the blocks of s_i·s_j for j ≤ i into products[i·count + j], sample p of block b at
// levels[p·stride + b]: whole numbers, summed in 32 bits over runs of at most 32,768 blocks
// (32,768·255² < 2³¹), then in 64; exact, so the vectors' order of the terms changes nothing.
[[gnu::always_inline]] inline void SampleProductsWith(const std::int16_t* levels,
                                                      std::size_t stride, std::size_t blocks,
                                                      int count, std::int64_t* products) {
  constexpr std::size_t kRun = 32768;
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j <= i; ++j) products[i * count + j] = 0;
  }
  for (std::size_t b0 = 0; b0 < blocks; b0 += kRun) {
    const std::size_t run = std::min(kRun, blocks - b0);
    for (int i = 0; i < count; ++i) {
      const std::int16_t* a = levels + static_cast<std::size_t>(i) * stride + b0;
      for (int j = 0; j <= i; ++j) {
        const std::int16_t* c = levels + static_cast<std::size_t>(j) * stride + b0;
        std::int32_t sum = 0;
        for (std::size_t b = 0; b < run; ++b) sum += std::int32_t{a[b]} * std::int32_t{c[b]};
        products[i * count + j] += sum;
      }
    }
  }
}

struct Kernels {
  void (*forward)(const SizedBasis::Values&, const double*, std::size_t, double*);
  void (*inverse)(const SizedBasis::Values&, const double*, const std::uint16_t*, std::size_t, int,
                  std::size_t, double*);
  void (*addTerms)(const SizedBasis::Values&, const double*, const std::uint16_t*, int, int,
                   double*);
  void (*sampleProducts)(const std::int16_t*, std::size_t, std::size_t, int, std::int64_t*);
};

#define ZONAL_SIZED_KERNELS(Name, L, attributes)                                                \
  attributes void Name##SampleProducts(const std::int16_t* levels, std::size_t stride,          \
                                       std::size_t blocks, int count, std::int64_t* products) { \
    SampleProductsWith(levels, stride, blocks, count, products);                                \
  }                                                                                             \
  template <int N>                                                                              \
  attributes void Name##Forward(const SizedBasis::Values& basis, const double* samples,         \
                                std::size_t blocks, double* coefficients) {                     \
    ForwardWith<N, (L < N ? L : N)>(basis, samples, blocks, coefficients);                      \
  }                                                                                             \
  template <int N>                                                                              \
  attributes void Name##Inverse(const SizedBasis::Values& basis, const double* coefficients,    \
                                const std::uint16_t* orders, std::size_t stride, int k,         \
                                std::size_t blocks, double* samples) {                          \
    for (std::size_t b = 0; b < blocks; ++b) {                                                  \
      InverseWith<N, (L < N ? L : N)>(basis, coefficients + b * N * N, orders + b * stride, k,  \
                                      samples + b * N * N);                                     \
    }                                                                                           \
  }                                                                                             \
  template <int N>                                                                              \
  attributes void Name##AddTerms(const SizedBasis::Values& basis, const double* coefficients,   \
                                 const std::uint16_t* order, int from, int to, double* sums) {  \
    AddTermsWith<N, (L < N ? L : N)>(basis, coefficients, order, from, to, sums);               \
  }                                                                                             \
  template <int N>                                                                              \
  constexpr Kernels Name##Kernels{Name##Forward<N>, Name##Inverse<N>, Name##AddTerms<N>,        \
                                  Name##SampleProducts};                                        \
  const Kernels* Name##KernelsFor(int n) {                                                      \
    switch (n) {                                                                                \
      case 2:                                                                                   \
        return &Name##Kernels<2>;                                                               \
      case 4:                                                                                   \
        return &Name##Kernels<4>;                                                               \
      case 8:                                                                                   \
        return &Name##Kernels<8>;                                                               \
      case 16:                                                                                  \
        return &Name##Kernels<16>;                                                              \
      default:                                                                                  \
        return &Name##Kernels<32>;                                                              \
    }                                                                                           \
  }

ZONAL_SIZED_KERNELS(Baseline, 2, )
#if ZONAL_METHOD_X86_VARIANTS
ZONAL_SIZED_KERNELS(Avx2, 4, [[gnu::target("avx2")]])
ZONAL_SIZED_KERNELS(Avx512, 8, [[gnu::target("avx512f")]])
#endif

const Kernels& KernelsFor(int n) {
  switch (IsaInUse()) {
#if ZONAL_METHOD_X86_VARIANTS
    case Isa::kAvx512:
      return *Avx512KernelsFor(n);
    case Isa::kAvx2:
      return *Avx2KernelsFor(n);
#endif
    default:
      return *BaselineKernelsFor(n);
  }
}

}  // namespace

Isa KernelsIsa() {
#if ZONAL_METHOD_X86_VARIANTS
  if (&KernelsFor(8) == Avx512KernelsFor(8)) return Isa::kAvx512;
  if (&KernelsFor(8) == Avx2KernelsFor(8)) return Isa::kAvx2;
#endif
  return Isa::kBaseline;
}

void Forward(const SizedBasis::Values& basis, const double* samples, std::size_t blocks,
             double* coefficients) {
  KernelsFor(basis.n).forward(basis, samples, blocks, coefficients);
}

void Inverse(const SizedBasis::Values& basis, const double* coefficients,
             const std::uint16_t* order, int k, double* samples) {
  KernelsFor(basis.n).inverse(basis, coefficients, order, 0, k, 1, samples);
}

void SampleProducts(const std::int16_t* levels, std::size_t stride, std::size_t blocks, int count,
                    std::int64_t* products) {
  KernelsFor(8).sampleProducts(levels, stride, blocks, count, products);
}

void InverseBlocks(const SizedBasis::Values& basis, const double* coefficients,
                   const std::uint16_t* orders, std::size_t orderStride, int k, std::size_t blocks,
                   double* samples) {
  KernelsFor(basis.n).inverse(basis, coefficients, orders, orderStride, k, blocks, samples);
}

void AddTerms(const SizedBasis::Values& basis, const double* coefficients,
              const std::uint16_t* order, int from, int to, double* sums) {
  KernelsFor(basis.n).addTerms(basis, coefficients, order, from, to, sums);
}

}  // namespace zonal::sized
