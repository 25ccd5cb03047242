#include "coding/area.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "coding/kernels.h"
#include "filter/pass.h"
#include "threads/threads.h"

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
    // In an area 20 wide, block column 2 starts at 16, so x = 4 … 7 all read column 19.
    const int column = std::min(bx * 8 + x, area.width - 1);
    for (int y = 0; y < 8; ++y) {
      const int row = std::min(by * 8 + y, area.height - 1);
      block[x][y] =
          double(area.levels[static_cast<std::size_t>(row) * area.width + column]) - 128.0;
    }
  }
  return block;
}

std::vector<TDctCoefficients> LevelShiftedCoefficients(const GreyArea& area) {
  const std::size_t count = area.blocks();
  std::vector<TDctCoefficients> all(count);
  const int across = area.blocksAcross();
  // Groups of eight blocks, side by side in vectors; the groups on the core's threads.
  const std::size_t groups = (count + 7) / 8;
  ParallelFor(groups, 64, [&](std::size_t firstGroup, std::size_t lastGroup) {
    alignas(64) double samples[64 * 8];  // [(x·8 + y)·8 + lane]
    alignas(64) double out[64 * 8];      // [(u·8 + v)·8 + lane]
    for (std::size_t b0 = firstGroup * 8; b0 < std::min(count, lastGroup * 8); b0 += 8) {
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
            for (int x = 0; x < 8; ++x)
              samples[(x * 8 + y) * 8 + lane] = double(row[x0 + x]) - 128.0;
          } else {
            for (int x = 0; x < 8; ++x) {
              samples[(x * 8 + y) * 8 + lane] =
                  double(row[std::min(x0 + x, area.width - 1)]) - 128.0;
            }
          }
        }
      }
      coding::ForwardEight(samples, out);
      for (std::size_t lane = 0; lane < lanes; ++lane) {
        TDctCoefficients& c = all[b0 + lane];
        for (int u = 0; u < 8; ++u) {
          for (int v = 0; v < 8; ++v) c[u][v] = out[(u * 8 + v) * 8 + lane];
        }
      }
    }
  });
  return all;
}

namespace {

// Where block b's levels go in `levels`, and how many columns and rows of them.
struct BlockPlace {
  std::uint8_t* out;
  int columns;
  int rows;
};

BlockPlace PlaceOf(const GreyArea& area, std::size_t b, std::vector<std::uint8_t>& levels) {
  const int across = area.blocksAcross();
  const int x0 = static_cast<int>(b % across) * 8;
  const int y0 = static_cast<int>(b / across) * 8;
  // In a 20 × 20 area, 3 blocks across, block 5 has x0 = 16 and y0 = 8, so it starts at offset 8 ·
  // 20 + 16 = 176. It gets 4 columns and 8 rows; a fifth column would spill into the next row of
  // levels.
  return {levels.data() + static_cast<std::size_t>(y0) * area.width + x0,
          std::min(8, area.width - x0), std::min(8, area.height - y0)};
}

// From this many non-zero terms on, adding all 64 costs less than picking them.
constexpr int kAllTermsFrom = 40;

}  // namespace

void RebuildBlockMask(const GreyArea& area, std::size_t b, const double* values,
                      std::uint64_t terms, std::vector<std::uint8_t>& levels) {
  const BlockPlace place = PlaceOf(area, b, levels);
  const auto stride = static_cast<std::size_t>(area.width);
  // Clearing bit 0 ignores the DC, so this holds when no AC term is set.
  if ((terms & ~std::uint64_t{1}) == 0) {
    // No term, or the DC alone: every sample is the same, the one the kernel would give, since
    // cos 0 is the same for every x and y. f = (((C(0)·C(0))·F)·cos 0)·cos 0 + 0.
    static const double kNorm = DctNorm(0) * DctNorm(0);
    static const double kCos0 = DctCos(0);
    // With no terms values[0] must not be used, as it may hold anything when its bit is clear; f =
    // 0 then gives level 128.
    const double f = terms == 0 ? 0.0 : ((kNorm * values[0]) * kCos0) * kCos0 + 0.0;
    const std::uint8_t level = GreyLevel(0.25 * f + 128.0);
    for (int y = 0; y < place.rows; ++y) {
      std::memset(place.out + static_cast<std::size_t>(y) * stride, level,
                  static_cast<std::size_t>(place.columns));
    }
    return;
  }
  coding::InverseMask(values, terms, place.out, stride, place.columns, place.rows);
}

void RebuildBlock(const GreyArea& area, std::size_t b, const TDctCoefficients& c,
                  std::vector<std::uint8_t>& levels) {
  // The non-zero terms. A zero term would add ±0 to the sum, which changes no level.
  const double* all = c[0].data();
  std::uint64_t terms = 0;
  // Bit i stands for u · 8 + v, the layout RebuildBlockMask expects; −0.0 compares equal to 0.0
  // and sets no bit.
  for (int i = 0; i < 64; ++i) terms |= std::uint64_t{all[i] != 0.0} << i;
  if (std::popcount(terms) >= kAllTermsFrom) {
    RebuildBlockAll(area, b, c, levels);
    return;
  }
  RebuildBlockMask(area, b, all, terms, levels);
}

void RebuildBlockAll(const GreyArea& area, std::size_t b, const TDctCoefficients& c,
                     std::vector<std::uint8_t>& levels) {
  const BlockPlace place = PlaceOf(area, b, levels);
  coding::InverseAll(c[0].data(), place.out, static_cast<std::size_t>(area.width), place.columns,
                     place.rows);
}

void RebuildArea(const GreyArea& area, const std::vector<TDctCoefficients>& coefficients,
                 std::vector<std::uint8_t>& levels) {
  if (coefficients.size() != area.blocks()) {
    throw std::invalid_argument("RebuildArea: one set of coefficients per block");
  }
  // Must come before the loop: RebuildBlock writes through a pointer into levels and never resizes
  // it.
  levels.assign(area.pixels(), 0);
  for (std::size_t b = 0; b < coefficients.size(); ++b)
    RebuildBlock(area, b, coefficients[b], levels);
}

}  // namespace zonal
