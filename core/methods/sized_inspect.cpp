// One block at any size taken apart for a method, and its text.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "filter/block_inspection.h"
#include "methods/methods.h"
#include "methods/sized_analysis.h"

namespace zonal {

namespace {

// Takes one block of an area analysis apart into source levels, coefficients, kept flags, rebuilt
// levels and error figures, and writes these as tab-separated text. At the default block size both
// jobs go to the 8 × 8 functions, with the two converters here translating between their fixed
// arrays and the flat vectors; other sizes are worked out from the analysis's stored coefficients.
// In the flat vectors a pixel sits at y·n + x but a frequency at u·n + v, so the two kinds of grid
// run in opposite orders.
SizedBlockInspection FromInspection(const MethodBlockInspection& m) {
  SizedBlockInspection s;
  s.transform = m.method.transform;
  s.rule = m.method.rule;
  s.size = 8;
  s.x0 = m.block.x0;
  s.y0 = m.block.y0;
  s.parameter = m.block.n;
  s.source.resize(64);
  s.result.resize(64);
  s.coefficients.resize(64);
  s.kept.resize(64);
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      // The arrays are indexed [x][y], so pixels are transposed on the way: source[3][1] goes to
      // 1·8 + 3 = 11, while coefficients[3][1] goes to 3·8 + 1 = 25.
      s.source[y * 8 + x] = m.block.source[x][y];
      s.result[y * 8 + x] = m.block.result[x][y];
      s.coefficients[x * 8 + y] = m.block.coefficients[x][y];
      s.kept[x * 8 + y] = m.block.kept[x][y];
    }
  }
  s.keptCount = m.block.keptCount;
  s.energyKeptPercent = m.block.energyKeptPercent;
  s.mse = m.block.mse;
  s.psnr = m.block.psnr;
  s.positionBits = m.positionBits;
  s.mask = m.mask;
  return s;
}

// Needs an inspection of size 8, since 64 entries of each vector are read without a check.
MethodBlockInspection ToInspection(const SizedBlockInspection& s) {
  MethodBlockInspection m;
  m.method = {s.transform, s.rule};
  m.block.x0 = s.x0;
  m.block.y0 = s.y0;
  m.block.n = s.parameter;
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      m.block.source[x][y] = s.source[y * 8 + x];
      m.block.result[x][y] = s.result[y * 8 + x];
      m.block.coefficients[x][y] = s.coefficients[x * 8 + y];
      m.block.kept[x][y] = s.kept[x * 8 + y];
    }
  }
  m.block.keptCount = s.keptCount;
  m.block.energyKeptPercent = s.energyKeptPercent;
  m.block.mse = s.mse;
  m.block.psnr = s.psnr;
  m.positionBits = s.positionBits;
  m.mask = s.mask;
  return m;
}

// Calls value(column, row), so x or u runs across and y or v runs down.
template <typename Value>
void AppendGrid(std::string& text, const char* title, int n, Value value) {
  text += title;
  text += '\n';
  for (int row = 0; row < n; ++row) {
    for (int column = 0; column < n; ++column) {
      if (column > 0) text += '\t';
      text += value(column, row);
    }
    text += '\n';
  }
}

}  // namespace

bool IsSizedPassBlock(int x0, int y0, int n) {
  // Only the corner has to lie in the area: with n = 32 and an area of 400, x0 = 384 passes
  // although the block runs on to 416.
  return IsBlockSize(n) && x0 >= 0 && y0 >= 0 && x0 < kPassArea && y0 < kPassArea && x0 % n == 0 &&
         y0 % n == 0;
}

SizedBlockInspection InspectSizedBlock(const AreaAnalysis& analysis, int x0, int y0, Rule rule,
                                       std::int32_t parameter) {
  const int n = analysis.blockSize();
  if (n == kDefaultBlockSize)
    return FromInspection(InspectBlock(analysis, x0, y0, rule, parameter));
  if (!IsSizedPassBlock(x0, y0, n)) throw std::invalid_argument("not a block of the pass");
  if (analysis.whole()) throw std::invalid_argument("not the 400 x 400 area");
  const AreaAnalysis::Sized& d = *analysis.sized_;
  const int k = d.Kept(rule, parameter);
  // Blocks are numbered row by row: with n = 16 and 25 blocks across, the corner (32, 16) is block
  // 1·25 + 2 = 27.
  const std::size_t b = static_cast<std::size_t>(y0 / n) * d.across + x0 / n;
  const auto count = static_cast<std::size_t>(d.count);
  SizedBlockInspection out;
  out.transform = d.transform;
  out.rule = rule;
  out.size = n;
  out.x0 = x0;
  out.y0 = y0;
  out.parameter = parameter;
  out.positionBits = PositionBits(rule, k, n);
  out.source.resize(count);
  d.GatherLevels(b, out.source.data());
  const double* c = d.coefficients.get() + b * count;
  out.coefficients.resize(count);
  const std::span<const Frequency> order = d.basis->order();
  // Stored coefficients follow the basis order, so each is moved to its frequency's place: at n =
  // 16, (u, v) = (2, 1) lands at 33.
  for (std::size_t r = 0; r < count; ++r) out.coefficients[order[r].u * n + order[r].v] = c[r];
  // The block's own order as the area's result takes it.
  std::vector<std::uint16_t> own(count);
  const std::uint16_t* rank = d.Order(rule == Rule::kLargest ? Rule::kZigzag : rule, b);
  if (rule == Rule::kLargest) {
    const std::uint16_t* all = d.Order(Rule::kLargest, b);
    std::copy(all, all + count, own.begin());
    // rank now points into own, which must live until the inverse below has run.
    rank = own.data();
  }
  out.kept.assign(count, false);
  // An entry of rank is a position in the basis order, not a grid index, hence the lookup through
  // order.
  for (int i = 0; i < k; ++i) out.kept[order[rank[i]].u * n + order[rank[i]].v] = true;
  out.keptCount = k;
  double keptEnergy = 0.0;
  double totalEnergy = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double e = out.coefficients[i] * out.coefficients[i];
    totalEnergy += e;
    if (out.kept[i]) keptEnergy += e;
  }
  // A block with no energy counts as fully kept, which avoids 0 / 0.
  out.energyKeptPercent = totalEnergy == 0.0 ? 100.0 : 100.0 * keptEnergy / totalEnergy;
  std::vector<double> samples(count);
  // Takes c rather than out.coefficients, because rank indexes the stored order.
  sized::Inverse(d.basis->values(), c, rank, k, samples.data());
  out.result.resize(count);
  long long squares = 0;
  int pixels = 0;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const std::size_t p = static_cast<std::size_t>(y * n + x);
      out.result[p] = sized::Level(samples[p]);
      if (x0 + x >= d.width || y0 + y >= d.height) continue;  // the padding is not measured
      const int diff = int{out.result[p]} - int{out.source[p]};
      squares += diff * diff;
      ++pixels;
    }
  }
  // The mean is over the measured pixels, not n·n: a 32 × 32 block with 16 columns inside the
  // picture divides by 512.
  out.mse = static_cast<double>(squares) / pixels;
  out.psnr = PeakSignalToNoise(out.mse);
  return out;
}

std::string SizedBlockInspectionText(const SizedBlockInspection& inspection) {
  if (inspection.size == kDefaultBlockSize) {
    return MethodBlockInspectionText(ToInspection(inspection));
  }
  const int n = inspection.size;
  std::string text =
      "block\tx0\ty0\tzone\tkept\nblock\t" + std::to_string(inspection.x0) + "\t" +
      std::to_string(inspection.y0) + "\t" +
      (inspection.rule == Rule::kZone ? std::to_string(inspection.parameter) : std::string("-")) +
      "\t" + std::to_string(inspection.keptCount) + "\n";
  text += "method\t";
  text += TransformName(inspection.transform);
  text += '\t';
  text += RuleName(inspection.rule);
  text += "\nsize\t" + std::to_string(n) + "\n";
  AppendGrid(text, "source", n,
             [&](int x, int y) { return std::to_string(int{inspection.source[y * n + x]}); });
  AppendGrid(text, "coefficients", n,
             [&](int u, int v) { return FixedDecimal(inspection.coefficients[u * n + v]); });
  AppendGrid(text, "kept", n,
             [&](int u, int v) { return std::string(inspection.kept[u * n + v] ? "1" : "0"); });
  AppendGrid(text, "result", n,
             [&](int x, int y) { return std::to_string(int{inspection.result[y * n + x]}); });
  return text;
}

}  // namespace zonal
