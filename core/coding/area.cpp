#include "coding/area.h"

#include <algorithm>
#include <stdexcept>

#include "filter/pass.h"

namespace zonal {

GreyArea ReadArea(const Picture& source, bool whole) {
  GreyArea area;
  area.width = whole ? source.width() : kPassArea;
  area.height = whole ? source.height() : kPassArea;
  area.levels.resize(area.pixels());
  std::size_t at = 0;
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) area.levels[at++] = RedOf(source.pixel(x, y));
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

std::vector<TDctCoefficients> LevelShiftedCoefficients(const GreyArea& area) {
  std::vector<TDctCoefficients> all;
  all.reserve(area.blocks());
  for (int by = 0; by < area.blocksDown(); ++by) {
    for (int bx = 0; bx < area.blocksAcross(); ++bx) {
      all.push_back(DctCoefficients(LevelShiftedBlock(area, bx, by)));
    }
  }
  return all;
}

namespace {

struct InverseTables {
  double cosine[8][8];  // [k][x]: cos((2x + 1)·k·π/16)
  double norm[8][8];    // [u][v]: C(v)·C(u)
};

const InverseTables& Tables() {
  static const InverseTables tables = [] {
    InverseTables t;
    for (int k = 0; k < 8; ++k) {
      for (int x = 0; x < 8; ++x) t.cosine[k][x] = DctCos((2 * x + 1) * k);
    }
    for (int u = 0; u < 8; ++u) {
      for (int v = 0; v < 8; ++v) t.norm[u][v] = DctNorm(v) * DctNorm(u);
    }
    return t;
  }();
  return tables;
}

}  // namespace

void RebuildArea(const GreyArea& area, const std::vector<TDctCoefficients>& coefficients,
                 std::vector<std::uint8_t>& levels) {
  if (coefficients.size() != area.blocks()) {
    throw std::invalid_argument("RebuildArea: one set of coefficients per block");
  }
  const InverseTables& t = Tables();
  levels.assign(area.pixels(), 0);
  const int across = area.blocksAcross();
  for (std::size_t b = 0; b < coefficients.size(); ++b) {
    const TDctCoefficients& c = coefficients[b];
    // The non-zero terms in the order they are added: u outer, v inner.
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
    double f[8][8] = {};  // [x][y]
    for (int x = 0; x < 8; ++x) {
      for (int k = 0; k < terms; ++k) {
        const double a = weight[k] * t.cosine[us[k]][x];
        const double* cy = t.cosine[vs[k]];
        for (int y = 0; y < 8; ++y) f[x][y] = a * cy[y] + f[x][y];
      }
    }
    const int x0 = static_cast<int>(b % across) * 8;
    const int y0 = static_cast<int>(b / across) * 8;
    const int columns = std::min(8, area.width - x0);
    const int rows = std::min(8, area.height - y0);
    for (int y = 0; y < rows; ++y) {
      std::uint8_t* out = levels.data() + static_cast<std::size_t>(y0 + y) * area.width + x0;
      for (int x = 0; x < columns; ++x) out[x] = GreyLevel(0.25 * f[x][y] + 128.0);
    }
  }
}

}  // namespace zonal
