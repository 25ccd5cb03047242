// Block sizes: every block method at n × n blocks, n = 2, 4, 8, 16 or 32, and the chapter's table
// of error against block size. Included by methods.h, which callers include alone.
//
// At n = 8 everything here gives exactly what the 8 × 8 declarations of methods.h give (the same
// bases, results and figures); the exact zonal filter (DctFilterBlock) stays 8 × 8.
//
// A block of size n has n² coefficients [u][v], u pairing with x. Arrays of a block's values are
// flat: samples and basis images at y·n + x, coefficients and kept flags at u·n + v.
//
// The transforms at n: dct (the orthonormal DCT-II, frequency u + v), dft (cosine and sine pairs
// of θ = 2π(ux + vy)/n, frequency min(u, n − u) + min(v, n − v)), wht (sequency order, frequency
// u + v), haar (means, then halves, quarters … pairs; frequency u + v) and klt (the eigenvectors of
// the blocks' n² × n² correlation matrix, frequency the rank). The coefficient order is by
// frequency, then zig-zag position at n.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "filter/pass.h"
#include "methods/methods.h"
#include "picture/picture.h"

namespace zonal {

// Whether n is one of kBlockSizes.
bool IsBlockSize(int n);
// "2, 4, 8, 16 or 32": the sizes as messages name them.
std::string BlockSizeList();
// Throws std::invalid_argument("block size N is not one of 2, 4, 8, 16 or 32") unless
// IsBlockSize(n).
void CheckBlockSize(int n);

// The position of (u, v) in the zig-zag of an n × n block, 0 … n² − 1: the anti-diagonals
// u + v = s in turn, an odd one walked with v rising, an even one with v falling, as JPEG's at 8
// (ZigzagPosition(u, v, 8) == ZigzagPosition(u, v)). Throws std::out_of_range outside the block.
int ZigzagPosition(int u, int v, int n);

// log2 C(n², k) for the largest rule, 0 for the others; PositionBits(rule, k, 8) is
// PositionBits(rule, k).
double PositionBits(Rule rule, int k, int n);

// How many blocks the KLT at n needs to learn its basis from: n².
inline std::size_t KltBlocksNeeded(int n) {
  return static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
}

// How many n × n blocks an AreaAnalysis of `source` (the 400 × 400 area, or with `whole` the
// picture) cuts.
std::size_t AreaBlockCount(const Picture& source, bool whole, int n);

// The KLT refused for want of blocks: its message says how many it needs and how many it has,
// e.g. "the klt at 32 × 32 needs at least 1024 blocks to learn its basis from; the area has 169".
class TooFewBlocks : public std::invalid_argument {
 public:
  TooFewBlocks(int size, std::size_t needed, std::size_t had);
  int size() const { return size_; }
  std::size_t needed() const { return needed_; }
  std::size_t had() const { return had_; }

 private:
  int size_;
  std::size_t needed_;
  std::size_t had_;
};

// The n² basis images of one transform at block size n, with their frequencies and coefficient
// order. Copies share their values (they are read only).
class SizedBasis {
 public:
  // The basis of a fixed transform (dct, dft, wht, haar) at n, made once per size. At 8 its values
  // are Basis::Fixed(transform)'s. Throws std::invalid_argument for klt or a size not in
  // kBlockSizes.
  static const SizedBasis& Fixed(Transform transform, int n);

  Transform transform() const;
  int size() const;   // n
  int count() const;  // n², the coefficients of a block
  // φ[u][v](x, y).
  double at(int u, int v, int x, int y) const;
  // The image of (u, v): n² values at y·n + x.
  std::span<const double> image(int u, int v) const;
  int frequency(int u, int v) const;
  // The largest frequency: 2(n − 1) for dct, wht and haar, n for dft (n ≥ 4; 2 at n = 2), n² − 1
  // for klt.
  int maxFrequency() const;
  // How many coefficients the zone N keeps: those with f(u, v) ≤ N (0 when N < 0).
  int ZoneKept(std::int32_t n) const;
  // The n² (u, v) by frequency, then zig-zag position: the zigzag rule's order.
  std::span<const Frequency> order() const;
  // Where (u, v) is in order().
  int rank(int u, int v) const;

  // c[u·n + v] = Σ block[y·n + x]·φ[u][v](x, y), straight from the images (slow; for single
  // blocks and tests).
  std::vector<double> Coefficients(std::span<const double> block) const;
  // Σ over the kept (u, v) (kept[u·n + v]) of c[u·n + v]·φ[u][v], at y·n + x, the terms added in
  // the coefficient order.
  std::vector<double> Rebuild(std::span<const double> coefficients,
                              std::span<const bool> kept) const;

  struct Values;  // what the basis holds (block_basis.h)
  explicit SizedBasis(std::shared_ptr<const Values> values);
  const Values& values() const { return *values_; }

 private:
  std::shared_ptr<const Values> values_;
};

// The KLT basis at n of blocks given as `samples`, n² grey levels per block one after the other
// (y·n + x): the eigenvectors of R = (1/B) Σ s sᵀ by decreasing eigenvalue, each signed so that
// its first entry of largest magnitude is positive; the i-th is (u, v) = (i mod n, i div n) with
// frequency i. At 8 it is KltBasis(samples)'s. Throws TooFewBlocks with fewer than n² blocks at
// any size but 8 (which keeps its old behaviour), std::invalid_argument for a bad size.
SizedBasis SizedKltBasis(std::span<const std::uint8_t> samples, int n);

// One block at any size taken apart for a method: as MethodBlockInspection, with flat arrays.
struct SizedBlockInspection {
  Transform transform{};
  Rule rule{};
  int size = 8;  // n
  int x0 = 0;    // the block's top-left pixel in the area
  int y0 = 0;
  std::int32_t parameter = 0;        // N for zone, K for the others, 0 for the mask rule
  std::vector<std::uint8_t> source;  // n² grey levels the analysis reads, y·n + x (padded edges)
  std::vector<double> coefficients;  // n², u·n + v
  std::vector<bool> kept;            // n², u·n + v
  int keptCount = 0;
  std::vector<std::uint8_t> result;  // n² grey levels the method paints, y·n + x
  double energyKeptPercent = 100.0;  // Σ kept c² ÷ Σ c² × 100; 100 for an all-zero block
  double mse = 0.0;                  // over the block's n² pixels (inside the area)
  double psnr = 0.0;                 // +infinity when mse is 0
  double positionBits = 0.0;
  std::uint64_t mask = 0;  // the mask rule's mask (8 × 8 only)
};

// Whether (x0, y0) is the origin of a block of size n of the 400 × 400 area: both multiples of n
// below 400 (at 32 the last blocks reach past 400 into the padding).
bool IsSizedPassBlock(int x0, int y0, int n);

// The block at (x0, y0) of `analysis`'s area (at its block size) under its transform and `rule`
// at `parameter`. Its result equals, pixel for pixel, what analysis.Result(rule, parameter) gives
// there; at 8 its values are InspectBlock's. Throws std::invalid_argument unless
// IsSizedPassBlock(x0, y0, n), the analysis is of the 400 × 400 area and the parameter is valid
// (the mask rule: at 8 only, through InspectMaskBlock).
SizedBlockInspection InspectSizedBlock(const AreaAnalysis& analysis, int x0, int y0, Rule rule,
                                       std::int32_t parameter);
// The inspection as text: at 8 exactly MethodBlockInspectionText's; at another size the same
// lines with n rows of n values in each grid and a line "size\tn" after the method's.
std::string SizedBlockInspectionText(const SizedBlockInspection& inspection);

// The chapter's table of error against block size: for each transform (dct, dft, wht, haar, klt)
// and each n in kBlockSizes, zonal coding at K = BlockSweepKept(fraction, n) coefficients per
// block chosen by one rule (zigzag, variance or largest).
inline constexpr double kDefaultBlockFraction = 0.25;
// K = round(fraction · n²), halves up, at least 1 and at most n².
int BlockSweepKept(double fraction, int n);
// Throws std::invalid_argument unless 0 < fraction ≤ 1 ("the share kept must be above 0 and at
// most 1").
void CheckBlockFraction(double fraction);

struct BlockSweepRow {
  Transform transform{};
  int block = 8;  // n
  int kept = 0;   // K
  // False for a klt row without enough blocks (fewer than n²): its figures print as "-".
  bool measured = true;
  double mse = 0;
  double psnr = 0;             // +infinity when mse is 0
  std::optional<double> ssim;  // none when the area is smaller than 11 × 11
  double energy = 1;           // the kept share of Σ c²
  double codingGain = 0;       // dB; +infinity when a variance is 0
};

// How many rows (and progress steps) BlockSweep makes: 25.
int BlockSweepSteps();
// Every row, transform by transform in kTransforms order, n rising within each. The area is the
// 400 × 400 one or, with `whole`, the whole picture padded to whole blocks as AreaAnalysis pads
// it. Throws std::invalid_argument for a rule other than zigzag, variance or largest, or a bad
// fraction. `progress`, when given, steps once per row (natively once all are done: the rows are
// worked out on a few threads, which changes none of their bits).
std::vector<BlockSweepRow> BlockSweep(const Picture& source, Rule rule, double fraction,
                                      bool whole = false, ProgressIndicator* progress = nullptr);
// "transform\tblock\tkept\tmse\tpsnr_db\tssim\tenergy\tcoding_gain_db\n".
std::string BlockSweepHeader();
// One row, tab-separated: the name, n, K, mse with six decimals, psnr_db with four (or "inf"),
// ssim with six (or "-"), energy with six, coding_gain_db with four (or "inf"); an unmeasured row
// has "-" in each of the five figure columns.
std::string BlockSweepLine(const BlockSweepRow& row);
// The header and a line per row: exactly what zonal-cli --block-sweep prints.
std::string BlockSweepTable(std::span<const BlockSweepRow> rows);

}  // namespace zonal
