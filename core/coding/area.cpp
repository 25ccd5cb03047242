#include "coding/area.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "filter/pass.h"
#include "isa/isa.h"

namespace zonal {

GreyArea ReadArea(const Picture& source, bool whole) {
  GreyArea area;
  area.width = whole ? source.width() : kPassArea;
  area.height = whole ? source.height() : kPassArea;
  area.levels.assign(area.pixels(), 255);  // white where the picture doesn't reach
  const int columns = std::min(area.width, source.width());
  const int rows = std::min(area.height, source.height());
  for (int y = 0; y < rows; ++y) {
    const TColor* row = source.row(y);
    std::uint8_t* out = area.levels.data() + static_cast<std::size_t>(y) * area.width;
    for (int x = 0; x < columns; ++x) out[x] = RedOf(row[x]);
  }
  return area;
}

TDctBlock LevelShiftedBlock(const GreyArea& area, int bx, int by) {
  TDctBlock block;
  for (int x = 0; x < 8; ++x) {
    const int column = std::min(bx * 8 + x, area.width - 1);
    for (int y = 0; y < 8; ++y) {
      const int row = std::min(by * 8 + y, area.height - 1);
      block[x][y] =
          double(area.levels[static_cast<std::size_t>(row) * area.width + column]) - 128.0;
    }
  }
  return block;
}

namespace {

// GCC and Clang build the kernels below for AVX-512, AVX2 and plain x86-64, and each call goes to
// the build of the level in use (isa/isa.h, ZONAL_ISA_LEVELS); elsewhere they are built once.
// Every lane of a vector is rounded on its own, so each build gives the same bits.
typedef double V8 __attribute__((vector_size(8 * sizeof(double))));

struct Tables {
  double cosine[8][8];  // [k][x]: cos((2x + 1)·k·π/16)
  double norm[8][8];    // [u][v]: C(v)·C(u), the inverse's weight
  double scale[8][8];   // [u][v]: (C(u)·0.25)·C(v), the forward's
};

const Tables& DctTables() {
  static const Tables tables = [] {
    Tables t;
    for (int k = 0; k < 8; ++k) {
      for (int x = 0; x < 8; ++x) t.cosine[k][x] = DctCos((2 * x + 1) * k);
    }
    for (int u = 0; u < 8; ++u) {
      for (int v = 0; v < 8; ++v) {
        t.norm[u][v] = DctNorm(v) * DctNorm(u);
        t.scale[u][v] = (DctNorm(u) * 0.25) * DctNorm(v);
      }
    }
    return t;
  }();
  return tables;
}

// The forward transform of eight blocks side by side, one per lane: samples[x·8 + y] holds sample
// (x, y) of every block. Each coefficient is the filter's (DctCoefficients'): the running sum
// F ← (cos((2x+1)uπ/16)·f[x][y])·cos((2y+1)vπ/16) + F from +0 over x outer and y inner, then
// F ← ((C(u)·0.25)·C(v))·F. out[u·8 + v] gets the coefficients.
[[gnu::always_inline]] inline void ForwardEightWith(const Tables& t, const V8* samples, V8* out) {
  for (int u = 0; u < 8; ++u) {
    V8 sum[8] = {};
    for (int x = 0; x < 8; ++x) {
      const double cu = t.cosine[u][x];
      V8 weighted[8];
      for (int y = 0; y < 8; ++y) weighted[y] = cu * samples[x * 8 + y];
      // Each v's sum goes y by y; the eight sums are independent, so they are interleaved.
      for (int y = 0; y < 8; ++y) {
        for (int v = 0; v < 8; ++v) sum[v] = weighted[y] * t.cosine[v][y] + sum[v];
      }
    }
    for (int v = 0; v < 8; ++v) out[u * 8 + v] = t.scale[u][v] * sum[v];
  }
}
ZONAL_ISA_LEVELS(void, ForwardEight, (const Tables& t, const V8* samples, V8* out),
                 (t, samples, out))

// The inverse of one block, its eight rows y side by side: for each x, over the non-zero terms
// in order, f ← (weight·cos((2x+1)uπ/16))·cos((2y+1)vπ/16) + f; then the grey levels of
// 0.25·f + 128. `columns` × `rows` of them go to `out`, `stride` apart.
[[gnu::always_inline]] inline void InverseBlockWith(const Tables& t, const double* weight,
                                                    const int* us, const int* vs, int terms,
                                                    std::uint8_t* out, std::size_t stride,
                                                    int columns, int rows) {
  V8 cosV[8];  // [v]: cos((2y+1)vπ/16) for y = 0 … 7
  V8 cosX[8];  // [u]: cos((2x+1)uπ/16) for x = 0 … 7
  for (int k = 0; k < 8; ++k) {
    std::memcpy(&cosV[k], t.cosine[k], sizeof(V8));
    std::memcpy(&cosX[k], t.cosine[k], sizeof(V8));
  }
  // The eight columns x go side by side, each with its own sums, so that no addition waits for
  // the one before it; every sample still adds its terms in the same order.
  V8 f[8] = {};  // [x]: the samples of column x, y = 0 … 7
  for (int k = 0; k < terms; ++k) {
    const V8 a = weight[k] * cosX[us[k]];
    const V8 c = cosV[vs[k]];
    for (int x = 0; x < 8; ++x) f[x] = a[x] * c + f[x];
  }
  std::uint8_t grey[8][8];  // [x][y]
  for (int x = 0; x < 8; ++x) {
    const V8 sample = 0.25 * f[x] + 128.0;
    // GreyLevel on eight samples at once, with its very operations: below 0.5 (and NaN) gives 0,
    // otherwise min(sample, 254.5) + 0.5 truncated.
    const V8 kept = sample >= 0.5 ? sample : V8{};
    const V8 bounded = kept < 254.5 ? kept : V8{} + 254.5;
    const V8 rounded = bounded + 0.5;
    for (int y = 0; y < 8; ++y)
      grey[x][y] = static_cast<std::uint8_t>(static_cast<int>(rounded[y]));
  }
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) out[y * stride + x] = grey[x][y];
  }
}
ZONAL_ISA_LEVELS(void, InverseBlock,
                 (const Tables& t, const double* weight, const int* us, const int* vs, int terms,
                  std::uint8_t* out, std::size_t stride, int columns, int rows),
                 (t, weight, us, vs, terms, out, stride, columns, rows))

}  // namespace

std::vector<TDctCoefficients> LevelShiftedCoefficients(const GreyArea& area) {
  const Tables& t = DctTables();
  const std::size_t count = area.blocks();
  std::vector<TDctCoefficients> all(count);
  const int across = area.blocksAcross();
  alignas(64) double samples[64 * 8];  // [(x·8 + y)·8 + lane]
  alignas(64) double out[64 * 8];      // [(u·8 + v)·8 + lane]
  for (std::size_t b0 = 0; b0 < count; b0 += 8) {
    const std::size_t lanes = std::min<std::size_t>(8, count - b0);
    for (std::size_t lane = 0; lane < 8; ++lane) {
      // Lanes past the last block repeat it; their results are dropped.
      const std::size_t b = b0 + std::min(lane, lanes - 1);
      const int x0 = static_cast<int>(b % across) * 8;
      const int y0 = static_cast<int>(b / across) * 8;
      for (int y = 0; y < 8; ++y) {
        const std::uint8_t* row =
            area.levels.data() + static_cast<std::size_t>(std::min(y0 + y, area.height - 1)) *
                                     static_cast<std::size_t>(area.width);
        if (x0 + 8 <= area.width) {
          for (int x = 0; x < 8; ++x) samples[(x * 8 + y) * 8 + lane] = double(row[x0 + x]) - 128.0;
        } else {
          for (int x = 0; x < 8; ++x) {
            samples[(x * 8 + y) * 8 + lane] = double(row[std::min(x0 + x, area.width - 1)]) - 128.0;
          }
        }
      }
    }
    ForwardEight(t, reinterpret_cast<const V8*>(samples), reinterpret_cast<V8*>(out));
    for (std::size_t lane = 0; lane < lanes; ++lane) {
      TDctCoefficients& c = all[b0 + lane];
      for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) c[u][v] = out[(u * 8 + v) * 8 + lane];
      }
    }
  }
  return all;
}

void RebuildBlock(const GreyArea& area, std::size_t b, const TDctCoefficients& c,
                  std::vector<std::uint8_t>& levels) {
  const Tables& t = DctTables();
  // The non-zero terms in the order they are added, u outer and v inner, with their weights
  // (C(v)·C(u))·F[u][v]. A zero term would add ±0 to a sum that is never −0: nothing.
  double weight[64];
  int us[64];
  int vs[64];
  int terms = 0;
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      if (c[u][v] == 0.0) continue;
      weight[terms] = t.norm[u][v] * c[u][v];
      us[terms] = u;
      vs[terms] = v;
      ++terms;
    }
  }
  const int across = area.blocksAcross();
  const int x0 = static_cast<int>(b % across) * 8;
  const int y0 = static_cast<int>(b / across) * 8;
  InverseBlock(t, weight, us, vs, terms,
               levels.data() + static_cast<std::size_t>(y0) * area.width + x0,
               static_cast<std::size_t>(area.width), std::min(8, area.width - x0),
               std::min(8, area.height - y0));
}

void RebuildArea(const GreyArea& area, const std::vector<TDctCoefficients>& coefficients,
                 std::vector<std::uint8_t>& levels) {
  if (coefficients.size() != area.blocks()) {
    throw std::invalid_argument("RebuildArea: one set of coefficients per block");
  }
  levels.assign(area.pixels(), 0);
  for (std::size_t b = 0; b < coefficients.size(); ++b)
    RebuildBlock(area, b, coefficients[b], levels);
}

}  // namespace zonal
