// One block of a processed area as a coder treats it: for jpeg the normalization array, the
// quantized values, what the decoder takes from them and the block's bits under the standard
// Huffman tables (DC and AC apart); for allocation the bits of each position and the values its
// quantizers give. The block inspector shows this and copies it as text.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "coding/allocation.h"
#include "coding/area.h"
#include "coding/quantization.h"
#include "coding/rd_table.h"
#include "filter/block_inspection.h"

namespace zonal {

struct CodedBlock {
  Coder coder = Coder::kJpeg;
  int parameter = 0;  // Q for jpeg, B for allocation
  // The block as the inspector shows any method's: the area's levels, the level-shifted exact
  // coefficients, kept = the coefficients the coder sends (q ≠ 0 for jpeg, b > 0 for allocation),
  // the rebuilt levels and how close they come. n is the parameter.
  BlockInspection block;
  // jpeg: the normalization array Z and the quantized values q, natural order (NaturalIndex).
  QuantTable table{};
  QuantizedBlock quantized{};
  // What the decoder rebuilds from: q·Z for jpeg, the quantizers' values for allocation, [u][v].
  TDctCoefficients decoded{};
  // jpeg: the block's bits, its DC difference and its AC values apart.
  std::uint32_t dcBits = 0;
  std::uint32_t acBits = 0;
  // allocation: the bits of each position, natural order.
  BitAllocation allocation{};
};

// The block at (x0, y0) of `area` (whose exact coefficients are `coefficients`, blocks in raster
// order, and statistics `statistics`) through `coder` (jpeg or allocation) at `parameter`, jpeg
// keeping only the coefficients in `keep`: the same values, levels and bits CodingAnalysis::Code
// gives for that block. Throws std::invalid_argument for a block outside the area, libjpeg, or a
// parameter out of range.
CodedBlock InspectCodedBlock(const GreyArea& area, std::span<const TDctCoefficients> coefficients,
                             const CoefficientStatistics& statistics, int x0, int y0, Coder coder,
                             int parameter, CoefficientMask keep = kAllCoefficients);

// The block as text: BlockInspectionText's with the zone field "-" and a line "coder\tNAME\tP"
// after the first two; then, for jpeg, "table", "quantized" and "dequantized" each followed by
// 8 lines (row v, u = 0 … 7 across) and "bits\tdc\tac\ttotal" with a line of them; for allocation
// "allocation" and "quantized" (six decimals) each followed by 8 lines.
std::string CodedBlockText(const CodedBlock& coded);

}  // namespace zonal
