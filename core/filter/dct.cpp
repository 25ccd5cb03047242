// Zonal DCT block filter.
//
// The forward and inverse transforms are the 8 × 8 FDCT and IDCT of JPEG (ITU-T T.81, A.3.3),
// applied to the raw grey levels (no level shift, no quantisation beyond the zone mask):
//
//   F(u,v)  = ¼ C(u) C(v) Σx Σy f(x,y) cos((2x+1)uπ/16) cos((2y+1)vπ/16)   if u + v ≤ N, else 0
//   f'(x,y) = ¼ Σu Σv C(u) C(v) F(u,v) cos((2x+1)uπ/16) cos((2y+1)vπ/16)
//
// with C(0) = 1/√2 and C(k) = 1 otherwise. With every coefficient kept, f' = f up to rounding.
//
// The result must not depend on how fast the code is, so the arithmetic is fixed term by term:
//
//   forward, for each kept (u, v), x outer and y inner:
//       F ← (cos((2x+1)uπ/16) · f[x][y]) · cos((2y+1)vπ/16) + F
//       F ← ((C(u) · 0.25) · C(v)) · F
//   inverse, for each (x, y), u outer and v inner:
//       f ← (((C(v) · C(u)) · F[u][v]) · cos((2x+1)uπ/16)) · cos((2y+1)vπ/16) + f
//       f ← 0.25 · f
//
// every product and sum rounded to a double (the build forbids fused multiply-add). Each cosine
// is cos(m·π/16) with m = (2x+1)·u formed as an integer, taken from a table of the 106 values as
// exact constants: the values std::cos(double(m) * π / 16.0) gives with a correctly rounding C
// library (glibc), written out so that a build on a C library whose cos is an ulp off for some m
// (musl, under WebAssembly) still computes with the same cosines and gets the same bits.
//
// What this file does differently from a term-by-term loop, without changing any rounding:
//  - masked coefficients are exactly zero, and adding a zero term leaves a running sum unchanged
//    (the sum starts at +0 and can never become −0), so the inverse skips them;
//  - cos(0) is exactly 1 and multiplying by 1 changes nothing, so products by cos(0) are skipped;
//  - a product that is the same for several outputs is formed once: cos((2x+1)uπ/16) · f[x][y]
//    for every v of one u, and ((C(v) · C(u)) · F[u][v]) · cos((2x+1)uπ/16) for every y;
//  - independent outputs are computed side by side in vectors of 2, 4 or 8 doubles (SSE2, AVX2,
//    AVX-512). A vector operation is that many scalar ones done at once, each lane rounded on its
//    own, and every lane still adds its own terms in the order above. Several blocks go through
//    the forward transform side by side where the registers hold their running sums (two with
//    AVX-512, up to four with 2-wide vectors when the zone is small), so that one block's
//    additions need not wait for the previous one's;
//  - the code is built for plain x86-64 (SSE2), AVX2 and AVX-512, and the level in use
//    (isa/isa.h: the best the processor supports, or a lower one ZONAL_ISA names) is taken once.
//    Only additions and multiplications of doubles are used, which all of them round identically.
#include "filter/dct.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <span>
#include <stdexcept>

// ZONAL_DCT_BASELINE_ONLY builds the baseline code alone, with no processor detection: the build
// for WebAssembly defines it (there the baseline's 2-wide vectors become wasm SIMD).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(ZONAL_DCT_BASELINE_ONLY)
#define ZONAL_DCT_X86_VARIANTS 1
#else
#define ZONAL_DCT_X86_VARIANTS 0
#endif

namespace zonal {
namespace {

constexpr int kMaxAngle = 15 * 7;  // largest m = (2x + 1)·u
constexpr int kMaxZone = 14;       // every coefficient has u + v ≤ 14

// cos(m·π/16) for m = 0 … 105, as std::cos(double(m) * std::numbers::pi / 16.0) gives it with
// glibc, to the last bit. A test holds each against the C library of the native build.
// clang-format off
constexpr double kCosByAngle[kMaxAngle + 1] = {
    0x1p+0, 0x1.f6297cff75cbp-1, 0x1.d906bcf328d46p-1, 0x1.a9b66290ea1a3p-1,
    0x1.6a09e667f3bcdp-1, 0x1.1c73b39ae68c9p-1, 0x1.87de2a6aea964p-2, 0x1.8f8b83c69a60dp-3,
    0x1.1a62633145c07p-54, -0x1.8f8b83c69a608p-3, -0x1.87de2a6aea962p-2, -0x1.1c73b39ae68c6p-1,
    -0x1.6a09e667f3bccp-1, -0x1.a9b66290ea1a4p-1, -0x1.d906bcf328d46p-1, -0x1.f6297cff75cbp-1,
    -0x1p+0, -0x1.f6297cff75cbp-1, -0x1.d906bcf328d47p-1, -0x1.a9b66290ea1a5p-1,
    -0x1.6a09e667f3bcep-1, -0x1.1c73b39ae68c8p-1, -0x1.87de2a6aea96dp-2, -0x1.8f8b83c69a619p-3,
    -0x1.a79394c9e8a0ap-53, 0x1.8f8b83c69a60cp-3, 0x1.87de2a6aea967p-2, 0x1.1c73b39ae68c5p-1,
    0x1.6a09e667f3bcbp-1, 0x1.a9b66290ea1a3p-1, 0x1.d906bcf328d44p-1, 0x1.f6297cff75cafp-1,
    0x1p+0, 0x1.f6297cff75cbp-1, 0x1.d906bcf328d46p-1, 0x1.a9b66290ea1a5p-1,
    0x1.6a09e667f3bcep-1, 0x1.1c73b39ae68c9p-1, 0x1.87de2a6aea96fp-2, 0x1.8f8b83c69a61dp-3,
    0x1.60fafbfd97309p-52, -0x1.8f8b83c69a5e8p-3, -0x1.87de2a6aea965p-2, -0x1.1c73b39ae68c4p-1,
    -0x1.6a09e667f3bc5p-1, -0x1.a9b66290ea1a2p-1, -0x1.d906bcf328d43p-1, -0x1.f6297cff75cb1p-1,
    -0x1p+0, -0x1.f6297cff75cb2p-1, -0x1.d906bcf328d46p-1, -0x1.a9b66290ea1a6p-1,
    -0x1.6a09e667f3bc9p-1, -0x1.1c73b39ae68cap-1, -0x1.87de2a6aea971p-2, -0x1.8f8b83c69a602p-3,
    -0x1.ee2c2d963a10cp-52, 0x1.8f8b83c69a5e4p-3, 0x1.87de2a6aea963p-2, 0x1.1c73b39ae68c3p-1,
    0x1.6a09e667f3bc4p-1, 0x1.a9b66290ea1a2p-1, 0x1.d906bcf328d43p-1, 0x1.f6297cff75cbp-1,
    0x1p+0, 0x1.f6297cff75cb2p-1, 0x1.d906bcf328d46p-1, 0x1.a9b66290ea1a7p-1,
    0x1.6a09e667f3bcap-1, 0x1.1c73b39ae68cbp-1, 0x1.87de2a6aea973p-2, 0x1.8f8b83c69a606p-3,
    0x1.3daeaf976e788p-51, -0x1.8f8b83c69a5dfp-3, -0x1.87de2a6aea961p-2, -0x1.1c73b39ae68c2p-1,
    -0x1.6a09e667f3bc3p-1, -0x1.a9b66290ea1a1p-1, -0x1.d906bcf328d43p-1, -0x1.f6297cff75cbp-1,
    -0x1p+0, -0x1.f6297cff75cb2p-1, -0x1.d906bcf328d4dp-1, -0x1.a9b66290ea19ep-1,
    -0x1.6a09e667f3bcbp-1, -0x1.1c73b39ae68ccp-1, -0x1.87de2a6aea975p-2, -0x1.8f8b83c69a649p-3,
    -0x1.6111d218effa2p-49, 0x1.8f8b83c69a61ap-3, 0x1.87de2a6aea95fp-2, 0x1.1c73b39ae68c2p-1,
    0x1.6a09e667f3bc2p-1, 0x1.a9b66290ea198p-1, 0x1.d906bcf328d48p-1, 0x1.f6297cff75cbp-1,
    0x1p+0, 0x1.f6297cff75cb3p-1, 0x1.d906bcf328d4dp-1, 0x1.a9b66290ea19fp-1,
    0x1.6a09e667f3bccp-1, 0x1.1c73b39ae68cdp-1, 0x1.87de2a6aea977p-2, 0x1.8f8b83c69a64ep-3,
    -0x1.1a900f67f753ap-50, -0x1.8f8b83c69a616p-3,
};
// clang-format on

// Native vectors of 2, 4 or 8 doubles (SSE2, AVX2, AVX-512). Operations on them work lane by
// lane. Every function using them is inlined into the function of one instruction set, and they
// are passed by reference only, so no vector crosses a call.
typedef double Vec2 __attribute__((vector_size(2 * sizeof(double))));
typedef double Vec4 __attribute__((vector_size(4 * sizeof(double))));
typedef double Vec8 __attribute__((vector_size(8 * sizeof(double))));

// A row of eight outputs takes kParts<V> vectors of kLanes<V> doubles.
template <class V>
inline constexpr int kLanes = sizeof(V) / sizeof(double);
template <class V>
inline constexpr int kParts = 8 / kLanes<V>;

template <class V>
[[gnu::always_inline]] inline void Load(V& to, const double* from) {
  std::memcpy(&to, from, sizeof to);
}
template <class V>
[[gnu::always_inline]] inline void Store(double* to, const V& from) {
  std::memcpy(to, &from, sizeof from);
}

// How the forward transform holds the coefficients of one zone limit in vector lanes. Lane l of
// the weighted vector W holds cos((2x+1)u_l π/16) · f[x][y], and W itself is summed: the lane
// where row u starts sums the coefficient (u, 0), as cos(0) = 1. Product vector j is W times
// cos((2y+1)v_{j,l} π/16) lane by lane and sums the coefficient (u_l, v_{j,l}). A row with many
// coefficients gets several lanes, so that few product vectors hold all kept ones: the forward
// transform costs 1 + products multiplications per sample. N = 3, for instance, keeps ten
// coefficients in one product vector:
//     lane   0      1      2      3      4      5      6      7
//     u      0      0      0      1      1      2      3      -
//     W      (0,0)  -      -      (1,0)  -      (2,0)  (3,0)  -
//     j = 0  (0,1)  (0,2)  (0,3)  (1,1)  (1,2)  (2,1)  -      -
// For N ≥ 7 every row has one lane and product j holds v = j + 1: all 64 coefficients. The eight
// lanes are one vector with AVX-512; with narrower vectors they are taken kLanes<V> at a time.
constexpr int kMaxProducts = 7;
// Sum s is lane s of W for s < 8, else lane s % 8 of product s / 8 − 1.
constexpr int kSums = 8 * (kMaxProducts + 1);

// Every table row is one cache line: a vector load across two lines takes twice as long.
struct Layout {
  int products = 0;  // product vectors, 0 … 7
  int lanes = 0;     // lanes in use, 1 … 8
  // [x][l] = cos((2x+1)u_l π/16)
  alignas(64) double cosU[8][8] = {};
  // [j][y][l] = cos((2y+1)v_{j,l} π/16); 1 where lane l of product j is unused
  alignas(64) double cosV[kMaxProducts][8][8] = {};
  // (C(u) · 0.25) · C(v) and C(v) · C(u) of the coefficient summed at s
  alignas(64) double scale[kSums] = {};
  alignas(64) double normProduct[kSums] = {};
  int sumOf[8][8];  // [u][v] = s, or −1 when not summed
};

// One kept coefficient as the inverse transform takes it.
struct Kept {
  int v;
  int at;  // its sum in the layout
};

// The kept coefficients of one zone limit in the inverse's order, u then v.
struct KeptList {
  int count = 0;
  Kept items[64];
  int rows = 0;          // rows u with coefficients kept
  int rowStart[9] = {};  // row u is items[rowStart[u]] … items[rowStart[u + 1] − 1]
};

struct Tables {
  double byAngle[kMaxAngle + 1];    // cos(m·π/16)
  double basis[8][8];               // basis[i][k] = cos((2i + 1)·k·π/16)
  alignas(64) double basisT[8][8];  // basisT[k][i] = basis[i][k]
  Layout layout[8];                 // [min(n, 7)]
  KeptList kept[kMaxZone + 1];      // [n]

  Tables() {
    std::copy(std::begin(kCosByAngle), std::end(kCosByAngle), std::begin(byAngle));
    for (int i = 0; i < 8; ++i) {
      for (int k = 0; k < 8; ++k) {
        basis[i][k] = byAngle[(2 * i + 1) * k];
        basisT[k][i] = basis[i][k];
      }
    }
    for (int n = 0; n < 8; ++n) MakeLayout(n, layout[n]);
    for (int n = 0; n <= kMaxZone; ++n) {
      const Layout& held = layout[std::min(n, 7)];
      KeptList& list = kept[n];
      for (int u = 0; u < 8 && u <= n; ++u) {
        list.rowStart[list.rows++] = list.count;
        for (int v = 0; v < 8 && u + v <= n; ++v) {
          list.items[list.count++] = {v, held.sumOf[u][v]};
        }
      }
      list.rowStart[list.rows] = list.count;
    }
  }

  // The layout for zone limits n ≤ 6, where row u holds v = 0 … n − u, and for n ≥ 7 (n = 7 here),
  // where every row holds all eight. With m product vectors, a row with c coefficients besides
  // v = 0 needs ⌈c / m⌉ lanes (at least one, for v = 0); m is the smallest count for which all
  // rows fit in eight lanes. For n = 7 that is one lane per row and one product vector per v.
  void MakeLayout(int n, Layout& out) const {
    auto others = [n](int u) { return n >= 7 ? 7 : n - u; };  // coefficients besides v = 0
    auto lanesOfRow = [&](int u, int m) {
      return m == 0 ? 1 : std::max(1, (others(u) + m - 1) / m);
    };
    int m = 0;
    for (;; ++m) {
      if (m == 0 && n > 0) continue;
      int lanes = 0;
      for (int u = 0; u <= n; ++u) lanes += lanesOfRow(u, m);
      if (lanes <= 8) break;
    }
    out.products = m;
    for (auto& row : out.sumOf) std::fill(std::begin(row), std::end(row), -1);
    for (auto& vector : out.cosV) {
      for (auto& row : vector) std::fill(std::begin(row), std::end(row), 1.0);
    }
    auto hold = [&](int u, int v, int s) {
      out.sumOf[u][v] = s;
      out.scale[s] = (DctNorm(u) * 0.25) * DctNorm(v);
      out.normProduct[s] = DctNorm(v) * DctNorm(u);
    };
    int lane = 0;
    for (int u = 0; u <= n; ++u) {
      const int k = lanesOfRow(u, m);
      for (int l = lane; l < lane + k; ++l) {
        for (int x = 0; x < 8; ++x) out.cosU[x][l] = basis[x][u];
      }
      hold(u, 0, lane);
      for (int i = 0; i < others(u); ++i) {  // v = i + 1 in lane lane + i % k of product i / k
        const int l = lane + i % k, j = i / k;
        for (int y = 0; y < 8; ++y) out.cosV[j][y][l] = basis[y][i + 1];
        hold(u, i + 1, 8 * (j + 1) + l);
      }
      lane += k;
    }
    out.lanes = lane;
  }
};

// Filled before main; nothing reads it during static initialisation.
const Tables kTables;

// The largest v kept in row u, or −1 when the row keeps nothing.
int LastKeptV(std::int32_t n, int u) {
  const std::int64_t last = static_cast<std::int64_t>(n) - u;
  return static_cast<int>(std::clamp<std::int64_t>(last, -1, 7));
}

// The kernels work on blocks held by rows, rows[y][x] = f(x, y), the order of a picture's pixels.

// What the forward transform leaves for the coefficient (u, v) summed at s.
enum class Leave {
  kScaled,        // (C(v) · C(u)) · F[u][v], the first factor of the inverse's terms
  kCoefficients,  // F[u][v]
};

// The forward transform of kBlocks blocks side by side, leaving out[b][s] as `kLeave` says.
template <class V, int kProducts, int kBlocks, Leave kLeave = Leave::kScaled>
[[gnu::always_inline]] inline void Forward(const DctRowBlock* blocks, const Layout& layout,
                                           double (*out)[kSums]) {
  constexpr int kSlots = kProducts > 0 ? kProducts : 1;
  const int parts = (layout.lanes + kLanes<V> - 1) / kLanes<V>;
  for (int p = 0; p < parts; ++p) {
    const int l0 = p * kLanes<V>;
    V weightedSum[kBlocks] = {};
    V productSum[kBlocks][kSlots] = {};
    for (int x = 0; x < 8; ++x) {
      V cosU;
      Load(cosU, layout.cosU[x] + l0);
      for (int y = 0; y < 8; ++y) {
        V weighted[kBlocks];
        for (int b = 0; b < kBlocks; ++b) {
          weighted[b] = cosU * blocks[b].rows[y][x];
          weightedSum[b] = weighted[b] + weightedSum[b];  // times cos((2y+1)·0·π/16) = 1
        }
        for (int j = 0; j < kProducts; ++j) {
          if constexpr (kProducts == kMaxProducts) {
            // One lane per row u and product j for v = j + 1: the same cosine in every lane,
            // broadcast from one double rather than loaded as a whole vector.
            const double cosV = kTables.basis[y][j + 1];
            for (int b = 0; b < kBlocks; ++b) {
              productSum[b][j] = weighted[b] * cosV + productSum[b][j];
            }
          } else {
            V cosV;
            Load(cosV, layout.cosV[j][y] + l0);
            for (int b = 0; b < kBlocks; ++b) {
              productSum[b][j] = weighted[b] * cosV + productSum[b][j];
            }
          }
        }
      }
    }
    for (int j = 0; j <= kProducts; ++j) {
      const int s = 8 * j + l0;
      V scale, normProduct;
      Load(scale, layout.scale + s);
      Load(normProduct, layout.normProduct + s);
      for (int b = 0; b < kBlocks; ++b) {
        const V& sum = j == 0 ? weightedSum[b] : productSum[b][j - 1];
        const V coefficient = scale * sum;
        if constexpr (kLeave == Leave::kCoefficients) {
          Store(out[b] + s, coefficient);
        } else {
          Store(out[b] + s, normProduct * coefficient);
        }
      }
    }
  }
}

// The inverse transform of the kept coefficients of kBlocks blocks side by side, written into
// the blocks. out[b][y] holds the running sums f(x, y) for the lanes x of one part; each is fed
// the kept coefficients in u-then-v order.
template <class V, int kBlocks>
[[gnu::always_inline]] inline void Inverse(const double (*scaled)[kSums], const KeptList& kept,
                                           DctRowBlock* blocks) {
  const Tables& t = kTables;
  for (int p = 0; p < kParts<V>; ++p) {
    const int x0 = p * kLanes<V>;
    V out[kBlocks][8] = {};
    for (int u = 0; u < kept.rows; ++u) {
      V cosU;  // cos((2x+1)uπ/16) for the part's x
      Load(cosU, t.basisT[u] + x0);
      const int first = kept.rowStart[u];
      for (int b = 0; b < kBlocks; ++b) {
        // ((C(v) · C(u)) · F[u][v]) · cos((2x+1)uπ/16), then times cos((2y+1)vπ/16); the row's
        // first coefficient has v = 0, whose cosine is 1.
        const V terms = scaled[b][kept.items[first].at] * cosU;
        for (int y = 0; y < 8; ++y) out[b][y] = terms + out[b][y];
      }
      for (int k = first + 1; k < kept.rowStart[u + 1]; ++k) {
        const Kept& c = kept.items[k];
        for (int b = 0; b < kBlocks; ++b) {
          const V terms = scaled[b][c.at] * cosU;
          for (int y = 0; y < 8; ++y) out[b][y] = terms * t.basis[y][c.v] + out[b][y];
        }
      }
    }
    for (int b = 0; b < kBlocks; ++b) {
      for (int y = 0; y < 8; ++y) Store(blocks[b].rows[y].data() + x0, 0.25 * out[b][y]);
    }
  }
}

// The forward transform of kBlocks blocks side by side, then the inverse kInverseBlocks at a time.
template <class V, int kProducts, int kBlocks, int kInverseBlocks = kBlocks>
[[gnu::always_inline]] inline void Filter(DctRowBlock* blocks, const Layout& layout,
                                          const KeptList& kept) {
  alignas(64) double scaled[kBlocks][kSums];
  Forward<V, kProducts, kBlocks>(blocks, layout, scaled);
  for (int b = 0; b < kBlocks; b += kInverseBlocks) {
    Inverse<V, kInverseBlocks>(scaled + b, kept, blocks + b);
  }
}

// Filters one block, or a group of consecutive ones.
using FilterFunction = void (*)(DctRowBlock*, const Layout&, const KeptList&);

struct Filters {
  FilterFunction one[kMaxProducts + 1];    // one block, [products]
  FilterFunction group[kMaxProducts + 1];  // groupSize[products] blocks side by side, or none
  int groupSize[kMaxProducts + 1];
};

// The filters of one instruction set: Name<products, blocks> for every layout, with the forward
// transform of Group(products) blocks side by side (1: none) and their inverse transforms
// kInverseBlocks at a time.
#define ZONAL_DCT_FILTERS(Name, V, attributes, Group, kInverseBlocks)                       \
  template <int kProducts, int kBlocks>                                                     \
  attributes void Name(DctRowBlock* blocks, const Layout& layout, const KeptList& kept) {   \
    Filter<V, kProducts, kBlocks, std::min(kBlocks, kInverseBlocks)>(blocks, layout, kept); \
  }                                                                                         \
  template <int kProducts>                                                                  \
  constexpr FilterFunction Name##Group =                                                    \
      Group(kProducts) > 1 ? Name<kProducts, Group(kProducts)> : nullptr;                   \
  constexpr Filters k##Name##Filters = {                                                    \
      {Name<0, 1>, Name<1, 1>, Name<2, 1>, Name<3, 1>, Name<4, 1>, Name<5, 1>, Name<6, 1>,  \
       Name<7, 1>},                                                                         \
      {Name##Group<0>, Name##Group<1>, Name##Group<2>, Name##Group<3>, Name##Group<4>,      \
       Name##Group<5>, Name##Group<6>, Name##Group<7>},                                     \
      {Group(0), Group(1), Group(2), Group(3), Group(4), Group(5), Group(6), Group(7)}};

// How many blocks go through the forward transform side by side. Each part of a block's forward
// transform adds into 1 + products running sums, one after the other: with few sums, each
// addition waits for the one before it in the same sum. Filtering several blocks side by side
// gives the processor independent additions to do meanwhile, as long as the sums stay in registers.
// SSE2 and WebAssembly's SIMD (as compiled for x86-64) have 16 vector registers: four blocks for
// up to one product vector, two for two, one beyond (the inverse transform has eight running sums
// a part of its own, and takes the blocks one at a time). AVX2 has 16 registers of four lanes:
// two blocks for up to one product vector (at N = 1 a block's two sums fit one part, and one
// block alone would wait on them), one beyond, whose parts already hold enough sums; AVX-512 has
// 32, enough for two blocks' sums at every layout.
constexpr int BaselineGroup(int products) {
  return products <= 1 ? 4 : products == 2 ? 2 : 1;
}
ZONAL_DCT_FILTERS(Baseline, Vec2, , BaselineGroup, 1)
#if ZONAL_DCT_X86_VARIANTS
constexpr int Avx2Group(int products) {
  return products <= 1 ? 2 : 1;
}
constexpr int Avx512Group(int) {
  return 2;
}
ZONAL_DCT_FILTERS(Avx2, Vec4, [[gnu::target("avx2")]], Avx2Group, 1)
ZONAL_DCT_FILTERS(Avx512, Vec8, [[gnu::target("avx512f")]], Avx512Group, 2)
#endif
#undef ZONAL_DCT_FILTERS

const Filters& FiltersFor(Isa isa) {
  switch (isa) {
#if ZONAL_DCT_X86_VARIANTS
    case Isa::kAvx512:
      return kAvx512Filters;
    case Isa::kAvx2:
      return kAvx2Filters;
#endif
    default:
      return kBaselineFilters;
  }
}

void FilterRows(const Filters& filters, std::span<DctRowBlock> blocks, std::int32_t n) {
  if (n < 0) {
    // Nothing is kept: every output is 0.25 · (+0).
    for (DctRowBlock& block : blocks) {
      for (auto& row : block.rows) row.fill(0.0);
    }
    return;
  }
  const int limit = static_cast<int>(std::min<std::int32_t>(n, kMaxZone));
  const Layout& layout = kTables.layout[std::min(limit, 7)];
  const KeptList& kept = kTables.kept[limit];
  std::size_t b = 0;
  if (const FilterFunction group = filters.group[layout.products]) {
    const auto size = static_cast<std::size_t>(filters.groupSize[layout.products]);
    for (; b + size <= blocks.size(); b += size) group(&blocks[b], layout, kept);
  }
  for (; b < blocks.size(); ++b) filters.one[layout.products](&blocks[b], layout, kept);
}

// The samples of `from` held the other way, written into `to`.
void Transpose(const TDctBlock& from, DctRowBlock& to) {
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) to.rows[j][i] = from[i][j];
  }
}
void Transpose(const DctRowBlock& from, TDctBlock& to) {
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) to[i][j] = from.rows[j][i];
  }
}

void FilterBlock(const Filters& filters, TDctBlock& block, std::int32_t n) {
  DctRowBlock rows;
  Transpose(block, rows);
  FilterRows(filters, {&rows, 1}, n);
  Transpose(rows, block);
}

// The code for `isa`, refusing what this processor cannot run.
const Filters& SupportedFiltersFor(Isa isa) {
  if (!IsaSupported(isa)) {
    throw std::invalid_argument(
        "the zonal filter has no code for this processor's instruction set");
  }
  return FiltersFor(isa);
}

// The code of the level in use, looked up once.
const Filters& FiltersInUse() {
  static const Filters& filters = FiltersFor(IsaInUse());
  return filters;
}

}  // namespace

double DctNorm(std::int32_t k) {
  return k == 0 ? 1.0 / std::sqrt(2.0) : 1.0;
}

DctRowBlock ToRows(const TDctBlock& block) {
  DctRowBlock rows;
  Transpose(block, rows);
  return rows;
}

TDctBlock ToColumns(const DctRowBlock& block) {
  TDctBlock columns;
  Transpose(block, columns);
  return columns;
}

double DctCos(int m) {
  if (m < 0 || m > kMaxAngle) throw std::out_of_range("DctCos: angle index outside 0 … 105");
  return kTables.byAngle[m];
}

TDctCoefficients DctCoefficients(const TDctBlock& block) {
  // The filter's forward transform with the layout that sums all 64 coefficients, in the baseline
  // code: every instruction set gives the same bits.
  const Layout& layout = kTables.layout[7];
  const DctRowBlock rows = ToRows(block);
  alignas(64) double sums[1][kSums];
  Forward<Vec2, kMaxProducts, 1, Leave::kCoefficients>(&rows, layout, sums);
  TDctCoefficients coefficients;
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) coefficients[u][v] = sums[0][layout.sumOf[u][v]];
  }
  return coefficients;
}

int KeptCoefficients(std::int32_t n) {
  int kept = 0;
  for (int u = 0; u < 8; ++u) kept += LastKeptV(n, u) + 1;
  return kept;
}

void DctFilterBlockOn(Isa isa, TDctBlock& block, std::int32_t n) {
  FilterBlock(SupportedFiltersFor(isa), block, n);
}

void DctFilterRowsOn(Isa isa, std::span<DctRowBlock> blocks, std::int32_t n) {
  FilterRows(SupportedFiltersFor(isa), blocks, n);
}

Isa DctFilterKernelsIsa() {
#if ZONAL_DCT_X86_VARIANTS
  if (&FiltersInUse() == &kAvx512Filters) return Isa::kAvx512;
  if (&FiltersInUse() == &kAvx2Filters) return Isa::kAvx2;
#endif
  return Isa::kBaseline;
}

void DctFilterBlock(TDctBlock& block, std::int32_t n) {
  FilterBlock(FiltersInUse(), block, n);
}

void DctFilterRows(std::span<DctRowBlock> blocks, std::int32_t n) {
  FilterRows(FiltersInUse(), blocks, n);
}

}  // namespace zonal
