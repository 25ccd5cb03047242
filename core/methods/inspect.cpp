// Per-block inspection for any method: one block of the 400 × 400 area with its coefficients, kept
// mask, result and figures under a transform and a rule, and its text. For dct zone it is the
// exact filter's own inspection (filter/block_inspection.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "filter/block_inspection.h"
#include "filter/pass.h"
#include "filter/whole_pass.h"
#include "methods/analysis_data.h"
#include "methods/kernels.h"
#include "methods/methods.h"
#include "picture/picture.h"

namespace zonal {

namespace {

// (Templates on the analysis's data, which only InspectBlock and InspectMaskBlock may name.)
template <class Data>
std::size_t index(const Data& d, int x0, int y0) {
  // Blocks are numbered along each row, then down: with 50 blocks across, (16, 8) is 1 · 50 + 2 =
  // 52.
  return static_cast<std::size_t>(y0 / kBlockSize) * d.blocksAcross + x0 / kBlockSize;
}

// The block at (x0, y0) keeping the first k coefficients of `order` (positions in the
// transform's coefficient order), rebuilt by adding them in that order as the area's results are.
template <class Data>
void FillBlock(const Data& d, int x0, int y0, std::int32_t parameter, const std::uint8_t* order,
               int k, BlockInspection& b) {
  b.x0 = x0;
  b.y0 = y0;
  b.n = parameter;
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      // The area is stored row by row with a stride of d.width, while the inspection's grids are
      // indexed [x][y].
      b.source[x][y] = d.source[static_cast<std::size_t>(y0 + y) * d.width + x0 + x];
    }
  }
  // Each block has 64 coefficients, stored by rank in the basis's order and not at u·8 + v, so
  // order() is needed to find the (u, v) of each.
  const double* c = d.coefficients.get() + index(d, x0, y0) * 64;
  for (int r = 0; r < 64; ++r) {
    const Frequency f = d.basis.order()[r];
    b.coefficients[f.u][f.v] = c[r];
  }
  for (int i = 0; i < k; ++i) {
    const Frequency f = d.basis.order()[order[i]];
    // Flags are only ever set here, so the caller must pass a fresh inspection with none set.
    b.kept[f.u][f.v] = true;
  }
  b.keptCount = k;
  double keptEnergy = 0.0;
  double totalEnergy = 0.0;
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      const double e = b.coefficients[u][v] * b.coefficients[u][v];
      totalEnergy += e;
      if (b.kept[u][v]) keptEnergy += e;
    }
  }
  // An all-zero block has lost nothing, so it counts as 100 and the division 0 / 0 is avoided.
  b.energyKeptPercent = totalEnergy == 0.0 ? 100.0 : 100.0 * keptEnergy / totalEnergy;

  // AddTerms adds to what the array already holds, so it must start at zero.
  alignas(64) double sums[64] = {};
  // Floating-point sums depend on the order of their terms. Using the kernel and order of the
  // area's results keeps this block equal to them to the last bit.
  kernels::AddTerms(d.basis.rows(), c, order, 0, k, sums);
  int squares = 0;
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      b.result[x][y] = GreyLevel(sums[y * 8 + x]);
      const int diff = int{b.result[x][y]} - int{b.source[x][y]};
      // Errors are taken between whole grey levels after rounding; their sum is at most 64 · 255²
      // = 4,161,600, well within an int.
      squares += diff * diff;
    }
  }
  b.mse = squares / 64.0;
  b.psnr = PeakSignalToNoise(b.mse);
}

}  // namespace

MethodBlockInspection InspectBlock(const AreaAnalysis& analysis, int x0, int y0, Rule rule,
                                   std::int32_t parameter) {
  if (!IsPassBlock(x0, y0)) throw std::invalid_argument("not a block of the pass");
  if (analysis.whole()) throw std::invalid_argument("not the 400 x 400 area");
  // data_ is null for an analysis at another block size, so this test must come before it is
  // dereferenced.
  if (!analysis.data_) throw std::invalid_argument("an 8 × 8 inspection; use InspectSizedBlock");
  const AreaAnalysis::Data& d = *analysis.data_;
  MethodBlockInspection out;
  out.method = {d.transform, rule};
  // From here the parameter matters only through k, except for the exact filter, which takes the
  // parameter itself.
  const int k = d.Kept(rule, parameter);
  out.positionBits = PositionBits(rule, k);
  if (IsExactMethod(out.method)) {
    // The exact filter reads a Picture, so the block's grey levels are put back into one at their
    // own coordinates. It reaches just to the block's far corner: (16, 8) needs 24 × 16.
    Picture picture(x0 + kBlockSize, y0 + kBlockSize);
    for (int y = 0; y < kBlockSize; ++y) {
      for (int x = 0; x < kBlockSize; ++x) {
        picture.setPixel(x0 + x, y0 + y,
                         Grey(d.source[static_cast<std::size_t>(y0 + y) * d.width + x0 + x]));
      }
    }
    // The Picture argument and the lack of a rule select the filter's own overload, so this does
    // not call itself.
    out.block = InspectBlock(picture, x0, y0, parameter);
    return out;
  }

  // The block's index is passed because the largest rule orders each block by its own magnitudes.
  FillBlock(d, x0, y0, parameter, d.Order(rule, index(d, x0, y0)), k, out.block);
  return out;
}

MethodBlockInspection InspectMaskBlock(const AreaAnalysis& analysis, int x0, int y0,
                                       std::uint64_t mask) {
  if (!IsPassBlock(x0, y0)) throw std::invalid_argument("not a block of the pass");
  if (analysis.whole()) throw std::invalid_argument("not the 400 x 400 area");
  if (!analysis.data_) throw std::invalid_argument("an 8 × 8 inspection; use InspectSizedBlock");
  const AreaAnalysis::Data& d = *analysis.data_;
  MethodBlockInspection out;
  out.method = {d.transform, Rule::kMask};
  out.mask = mask;
  int k = 0;
  // MaskOrder also sets k, the number of coefficients the mask keeps. FillBlock then gets 0 as the
  // parameter, since a mask has none.
  const std::array<std::uint8_t, 64> order = d.MaskOrder(mask, k);
  FillBlock(d, x0, y0, 0, order.data(), k, out.block);
  return out;
}

MethodBlockInspection InspectBlock(const Picture& source, int x0, int y0, Method method,
                                   std::int32_t parameter) {
  if (IsExactMethod(method)) {
    MethodBlockInspection out;
    out.method = method;
    out.block = InspectBlock(source, x0, y0, parameter);
    return out;
  }
  // Checked before the whole area is analysed, so a bad origin fails without that work.
  if (!IsPassBlock(x0, y0)) throw std::invalid_argument("not a block of the pass");
  return InspectBlock(AreaAnalysis(source, method.transform), x0, y0, method.rule, parameter);
}

std::string MethodBlockInspectionText(const MethodBlockInspection& inspection) {
  std::string text = BlockInspectionText(inspection.block);
  if (IsExactMethod(inspection.method)) return text;
  // `first` is where the second line starts and `second` where the third does. Only the line
  // between them is replaced; the heading above and the grids below stay as the filter's text has
  // them.
  const std::size_t first = text.find('\n') + 1;
  const std::size_t second = text.find('\n', first) + 1;
  std::string values = "block\t" + std::to_string(inspection.block.x0) + "\t" +
                       std::to_string(inspection.block.y0) + "\t" +
                       (inspection.method.rule == Rule::kZone ? std::to_string(inspection.block.n)
                                                              : std::string("-")) +
                       "\t" + std::to_string(inspection.block.keptCount) + "\n";
  values += "method\t";
  values += TransformName(inspection.method.transform);
  values += '\t';
  values += RuleName(inspection.method.rule);
  values += '\n';
  if (inspection.method.rule == Rule::kMask) {
    // The mask as zonal-cli's --mask takes it: 16 hexadecimal digits, bit v·8 + u for (u, v).
    char hex[17];
    // Leading zeros keep the width at 16 digits, which with the terminator fills the 17
    // characters: a mask keeping only (0, 0) prints as 0000000000000001.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(inspection.mask));
    values += "mask\t";
    values += hex;
    values += '\n';
  }
  return text.substr(0, first) + values + text.substr(second);
}

}  // namespace zonal
