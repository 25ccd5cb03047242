/*
 * One block is put through a coder on its own and reported: what was kept, what the decoder
 * rebuilds, and how far the pixels are off. InspectCodedBlock finds the block by raster order,
 * lets the chosen coder fill in the decoded values and kept flags, then follows one shared path
 * for rebuilding, energy and error. CodedBlockText turns the result into tab-separated text.
 * Coefficients and statistics must come from the same area as the levels, or the figures describe
 * different pictures.
 */
#include "coding/block_coding.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "coding/entropy_bits.h"
#include "filter/whole_pass.h"

namespace zonal {

// The parameter goes to NormalizationArray for jpeg and is the bit budget for allocation. Only
// jpeg uses keep, and only allocation uses statistics.
CodedBlock InspectCodedBlock(const GreyArea& area, std::span<const TDctCoefficients> coefficients,
                             const CoefficientStatistics& statistics, int x0, int y0, Coder coder,
                             int parameter, CoefficientMask keep) {
  if (x0 < 0 || y0 < 0 || x0 % 8 != 0 || y0 % 8 != 0 || x0 >= area.width || y0 >= area.height) {
    throw std::invalid_argument("not a block of the area");
  }
  if (coefficients.size() != area.blocks()) throw std::invalid_argument("not the area's blocks");
  const std::size_t index =
      static_cast<std::size_t>(y0 / 8) * static_cast<std::size_t>(area.blocksAcross()) +
      static_cast<std::size_t>(x0 / 8);
  CodedBlock out;
  out.coder = coder;
  out.parameter = parameter;
  BlockInspection& b = out.block;
  b.x0 = x0;
  b.y0 = y0;
  b.n = parameter;
  b.coefficients = coefficients[index];

  switch (coder) {
    case Coder::kJpeg: {
      out.table = NormalizationArray(parameter);
      // The block and the one before it in the scan, whose DC its own is coded against.
      const std::size_t first = index == 0 ? 0 : index - 1;
      const std::vector<QuantizedBlock> q =
          Quantize(coefficients.subspan(first, index - first + 1), out.table, keep);
      out.quantized = q.back();
      // The first block is coded against 0. After a quantized DC of 12, a DC of 9 gives a
      // difference of −3.
      const int previousDc = index == 0 ? 0 : q.front()[0];
      out.dcBits = DcDifferenceBits(out.quantized[0] - previousDc);
      // A first block carrying just the previous DC is enough to set up the difference; taking
      // dcBits from the second block's total leaves its AC bits.
      std::vector<QuantizedBlock> pair = {QuantizedBlock{}, out.quantized};
      pair[0][0] = static_cast<std::int16_t>(previousDc);
      out.acBits = BlockBits(pair)[1] - out.dcBits;
      for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) {
          const int i = NaturalIndex(u, v);
          out.decoded[u][v] = double(out.quantized[i]) * double(out.table[i]);
          b.kept[u][v] = out.quantized[i] != 0;
        }
      }
      break;
    }
    case Coder::kAllocation: {
      out.allocation = AllocateBits(statistics, parameter);
      QuantizeBlock(MakeQuantizers(statistics, out.allocation), coefficients[index], out.decoded);
      for (int u = 0; u < 8; ++u) {
        // Kept means that the position was given bits, even where zero variance makes it rebuild
        // as the mean.
        for (int v = 0; v < 8; ++v) b.kept[u][v] = out.allocation[NaturalIndex(u, v)] > 0;
      }
      break;
    }
    default:
      throw std::invalid_argument("only jpeg and allocation are taken apart by block");
  }

  // Sized for the whole area because RebuildBlock writes at the block's own place in it; the other
  // pixels stay 0 and are not read.
  std::vector<std::uint8_t> levels(area.pixels(), 0);
  RebuildBlock(area, index, out.decoded, levels);
  double keptEnergy = 0.0;
  double totalEnergy = 0.0;
  b.keptCount = 0;
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      // Energy comes from the coefficients before coding, so the percentage reflects which were
      // kept, not their rounding: 30 kept and 10 dropped give 900 / 1000, or 90 percent.
      const double e = b.coefficients[u][v] * b.coefficients[u][v];
      totalEnergy += e;
      if (b.kept[u][v]) {
        keptEnergy += e;
        ++b.keptCount;
      }
    }
  }
  // A block of level 128 throughout has no energy; answering 100 avoids 0 / 0.
  b.energyKeptPercent = totalEnergy == 0.0 ? 100.0 : 100.0 * keptEnergy / totalEnergy;
  // Past the area's right or bottom edge the block repeats its last column or row, as the coders
  // pad; the levels shown there are those of the nearest pixel inside.
  const auto at = [&](int x, int y) {
    const int ax = std::min(x0 + x, area.width - 1);
    const int ay = std::min(y0 + y, area.height - 1);
    return static_cast<std::size_t>(ay) * static_cast<std::size_t>(area.width) +
           static_cast<std::size_t>(ax);
  };
  int squares = 0;
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      b.source[x][y] = area.levels[at(x, y)];
      b.result[x][y] = levels[at(x, y)];
      const int diff = int{b.result[x][y]} - int{b.source[x][y]};
      // The sum is at most 64 · 255² = 4,161,600, which fits an int. Repeated edge pixels count
      // each time they appear.
      squares += diff * diff;
    }
  }
  b.mse = squares / 64.0;
  b.psnr = PeakSignalToNoise(b.mse);
  return out;
}

namespace {

template <typename Value>
void AppendGrid(std::string& text, const char* title, Value value) {
  text += title;
  text += '\n';
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) {
      if (u > 0) text += '\t';
      text += value(u, v);
    }
    text += '\n';
  }
}

}  // namespace

std::string CodedBlockText(const CodedBlock& coded) {
  const BlockInspection& b = coded.block;
  std::string text = BlockInspectionText(b);
  // The first line of BlockInspectionText stays and the second gives way to values, so that text
  // must open with two complete lines.
  const std::size_t first = text.find('\n') + 1;
  const std::size_t second = text.find('\n', first) + 1;
  std::string values = "block\t" + std::to_string(b.x0) + "\t" + std::to_string(b.y0) + "\t-\t" +
                       std::to_string(b.keptCount) + "\n";
  values += "coder\t";
  values += CoderName(coded.coder);
  values += '\t' + std::to_string(coded.parameter) + '\n';
  text = text.substr(0, first) + values + text.substr(second);
  const auto natural = [](int u, int v) { return static_cast<std::size_t>(NaturalIndex(u, v)); };
  if (coded.coder == Coder::kJpeg) {
    AppendGrid(text, "table",
               [&](int u, int v) { return std::to_string(coded.table[natural(u, v)]); });
    AppendGrid(text, "quantized",
               [&](int u, int v) { return std::to_string(coded.quantized[natural(u, v)]); });
    AppendGrid(text, "dequantized", [&](int u, int v) {
      return std::to_string(static_cast<long long>(coded.decoded[u][v]));
    });
    text += "bits\tdc\tac\ttotal\n";
    text += "bits\t" + std::to_string(coded.dcBits) + '\t' + std::to_string(coded.acBits) + '\t' +
            std::to_string(coded.dcBits + coded.acBits) + '\n';
  } else {
    AppendGrid(text, "allocation",
               [&](int u, int v) { return std::to_string(coded.allocation[natural(u, v)]); });
    // These are the rebuilt values, not quantizer indices.
    AppendGrid(text, "quantized", [&](int u, int v) { return FixedDecimal(coded.decoded[u][v]); });
  }
  return text;
}

}  // namespace zonal
