// The block transforms at sizes other than 8: the separable ones (dct, dft, wht, haar) as two
// products with the n × n rows F and a few terms per coefficient, the klt as its dense rows.
//
// The arithmetic is fixed so that every instruction set gives the same values: every sum starts at
// 0 and takes its terms in one order (the loops' inner index is always an independent output, so
// vectors only put outputs side by side), and the build forbids fused multiply-add. The code is
// built for each level (plain x86-64, AVX2, AVX-512) from the same source, and the level in use
// (isa/isa.h) picks the build.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "isa/isa.h"
#include "methods/kernels.h"
#include "methods/sized_analysis.h"

namespace zonal::sized {

namespace {

// P'[v·N + u] = Σ_y F[v][y] · Σ_x B[y][x]·F[u][x]: the products P[u][v] of one block, from its
// samples B (y·N + x), FT being F transposed.
template <int N>
[[gnu::always_inline]] inline void SeparableForward(const double* F, const double* FT,
                                                    const double* B, double* P) {
  alignas(64) double T[N * N];
  for (int y = 0; y < N; ++y) {
    double* t = T + y * N;
    for (int u = 0; u < N; ++u) t[u] = 0.0;
    for (int x = 0; x < N; ++x) {
      const double b = B[y * N + x];
      const double* f = FT + x * N;
      for (int u = 0; u < N; ++u) t[u] += b * f[u];
    }
  }
  for (int v = 0; v < N; ++v) {
    double* p = P + v * N;
    for (int u = 0; u < N; ++u) p[u] = 0.0;
    for (int y = 0; y < N; ++y) {
      const double f = F[v * N + y];
      const double* t = T + y * N;
      for (int u = 0; u < N; ++u) p[u] += f * t[u];
    }
  }
}

// B[y·N + x] = Σ_a F[a][x] · Σ_b F[b][y]·Q[a][b], Q given transposed (QT[b·N + a]).
template <int N>
[[gnu::always_inline]] inline void SeparableInverse(const double* F, const double* FT,
                                                    const double* QT, double* B) {
  alignas(64) double S[N * N];
  for (int y = 0; y < N; ++y) {
    double* s = S + y * N;
    for (int a = 0; a < N; ++a) s[a] = 0.0;
    for (int b = 0; b < N; ++b) {
      const double f = FT[y * N + b];
      const double* q = QT + b * N;
      for (int a = 0; a < N; ++a) s[a] += f * q[a];
    }
  }
  for (int y = 0; y < N; ++y) {
    double* out = B + y * N;
    for (int x = 0; x < N; ++x) out[x] = 0.0;
    for (int a = 0; a < N; ++a) {
      const double s = S[y * N + a];
      const double* f = F + a * N;
      for (int x = 0; x < N; ++x) out[x] += s * f[x];
    }
  }
}

// Blocks side by side for the dense klt: C[r][g] = Σ_p rows[r][p]·S[p][g], G blocks at a time.
constexpr int kGroup = 8;

template <int N>
[[gnu::always_inline]] inline void ForwardWith(const SizedBasis::Values& basis,
                                               const double* samples, std::size_t blocks,
                                               double* coefficients) {
  constexpr int count = N * N;
  if (basis.separable()) {
    const double* F = basis.factor.data();
    alignas(64) double FT[N * N];
    for (int k = 0; k < N; ++k) {
      for (int x = 0; x < N; ++x) FT[x * N + k] = F[k * N + x];
    }
    alignas(64) double P[N * N];
    for (std::size_t b = 0; b < blocks; ++b) {
      SeparableForward<N>(F, FT, samples + b * count, P);
      double* c = coefficients + b * count;
      for (int r = 0; r < count; ++r) {
        double sum = 0.0;
        for (const SeparableTerm& t : basis.terms[r]) sum += t.weight * P[t.b * N + t.a];
        c[r] = sum;
      }
    }
    return;
  }
  const double* rows = basis.rows.data();
  alignas(64) double S[count * kGroup];
  alignas(64) double C[kGroup];
  for (std::size_t b0 = 0; b0 < blocks; b0 += kGroup) {
    const std::size_t g = std::min<std::size_t>(kGroup, blocks - b0);
    for (int p = 0; p < count; ++p) {
      for (std::size_t j = 0; j < kGroup; ++j) {
        S[p * kGroup + j] = j < g ? samples[(b0 + j) * count + p] : 0.0;
      }
    }
    for (int r = 0; r < count; ++r) {
      const double* row = rows + static_cast<std::size_t>(r) * count;
      for (int j = 0; j < kGroup; ++j) C[j] = 0.0;
      for (int p = 0; p < count; ++p) {
        const double w = row[p];
        const double* s = S + p * kGroup;
        for (int j = 0; j < kGroup; ++j) C[j] += w * s[j];
      }
      for (std::size_t j = 0; j < g; ++j) coefficients[(b0 + j) * count + r] = C[j];
    }
  }
}

template <int N>
[[gnu::always_inline]] inline void AddTermsWith(const SizedBasis::Values& basis,
                                                const double* coefficients,
                                                const std::uint16_t* order, int from, int to,
                                                double* sums) {
  constexpr int count = N * N;
  for (int i = from; i < to; ++i) {
    const int r = order[i];
    const double c = coefficients[r];
    const double* row = basis.rows.data() + static_cast<std::size_t>(r) * count;
    for (int p = 0; p < count; ++p) sums[p] += c * row[p];
  }
}

template <int N>
[[gnu::always_inline]] inline void InverseWith(const SizedBasis::Values& basis,
                                               const double* coefficients,
                                               const std::uint16_t* order, int k, double* samples) {
  constexpr int count = N * N;
  if (!basis.separable()) {
    for (int p = 0; p < count; ++p) samples[p] = 0.0;
    AddTermsWith<N>(basis, coefficients, order, 0, k, samples);
    return;
  }
  alignas(64) double QT[N * N] = {};
  for (int i = 0; i < k; ++i) {
    const int r = order[i];
    for (const SeparableTerm& t : basis.terms[r]) QT[t.b * N + t.a] += t.weight * coefficients[r];
  }
  alignas(64) double FT[N * N];
  const double* F = basis.factor.data();
  for (int a = 0; a < N; ++a) {
    for (int x = 0; x < N; ++x) FT[x * N + a] = F[a * N + x];
  }
  SeparableInverse<N>(F, FT, QT, samples);
}

struct Kernels {
  void (*forward)(const SizedBasis::Values&, const double*, std::size_t, double*);
  void (*inverse)(const SizedBasis::Values&, const double*, const std::uint16_t*, int, double*);
  void (*addTerms)(const SizedBasis::Values&, const double*, const std::uint16_t*, int, int,
                   double*);
};

#define ZONAL_SIZED_KERNELS(Name, attributes)                                                  \
  template <int N>                                                                             \
  attributes void Name##Forward(const SizedBasis::Values& basis, const double* samples,        \
                                std::size_t blocks, double* coefficients) {                    \
    ForwardWith<N>(basis, samples, blocks, coefficients);                                      \
  }                                                                                            \
  template <int N>                                                                             \
  attributes void Name##Inverse(const SizedBasis::Values& basis, const double* coefficients,   \
                                const std::uint16_t* order, int k, double* samples) {          \
    InverseWith<N>(basis, coefficients, order, k, samples);                                    \
  }                                                                                            \
  template <int N>                                                                             \
  attributes void Name##AddTerms(const SizedBasis::Values& basis, const double* coefficients,  \
                                 const std::uint16_t* order, int from, int to, double* sums) { \
    AddTermsWith<N>(basis, coefficients, order, from, to, sums);                               \
  }                                                                                            \
  template <int N>                                                                             \
  constexpr Kernels Name##Kernels{Name##Forward<N>, Name##Inverse<N>, Name##AddTerms<N>};      \
  const Kernels* Name##KernelsFor(int n) {                                                     \
    switch (n) {                                                                               \
      case 2:                                                                                  \
        return &Name##Kernels<2>;                                                              \
      case 4:                                                                                  \
        return &Name##Kernels<4>;                                                              \
      case 8:                                                                                  \
        return &Name##Kernels<8>;                                                              \
      case 16:                                                                                 \
        return &Name##Kernels<16>;                                                             \
      default:                                                                                 \
        return &Name##Kernels<32>;                                                             \
    }                                                                                          \
  }

ZONAL_SIZED_KERNELS(Baseline, )
#if ZONAL_METHOD_X86_VARIANTS
ZONAL_SIZED_KERNELS(Avx2, [[gnu::target("avx2")]])
ZONAL_SIZED_KERNELS(Avx512, [[gnu::target("avx512f")]])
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

void Forward(const SizedBasis::Values& basis, const double* samples, std::size_t blocks,
             double* coefficients) {
  KernelsFor(basis.n).forward(basis, samples, blocks, coefficients);
}

void Inverse(const SizedBasis::Values& basis, const double* coefficients,
             const std::uint16_t* order, int k, double* samples) {
  KernelsFor(basis.n).inverse(basis, coefficients, order, k, samples);
}

void AddTerms(const SizedBasis::Values& basis, const double* coefficients,
              const std::uint16_t* order, int from, int to, double* sums) {
  KernelsFor(basis.n).addTerms(basis, coefficients, order, from, to, sums);
}

}  // namespace zonal::sized
