// Methods of block coding beside the zonal DCT: a transform (dct, dft, wht, haar, klt) and a rule
// that chooses which of each block's 64 coefficients are kept (zone, zigzag, variance, largest).
//
// Every transform is 64 orthonormal basis images φ[u][v](x, y) on the 8 × 8 block, u pairing with
// x and v with y as the DCT's F[u][v] does. A block's coefficient is c[u][v] = Σ b(x, y)·φ[u][v]
// and the block is rebuilt as the sum of its kept c[u][v]·φ[u][v]. Each coefficient has a
// frequency f(u, v) that orders a transform's coefficients from coarse to fine; with the JPEG
// zig-zag position as the second key it gives the coefficient order, the order every rule breaks
// ties in.
//
// The DCT with the zone rule is the zonal filter of dct.h and keeps its exact arithmetic; every
// other method goes one general way in double precision (its rebuilt samples then rounded and
// clamped by GreyLevel, as the pass does).
//
// Every block method also runs at other block sizes (2, 4, 8, 16, 32): block_size.h, included at
// the end, declares what is particular to them; AreaAnalysis takes the size.
//
// Callers include this header alone. What it declares is defined in files by concern beside it
// (listed in CMakeLists.txt); the vector kernels' exact arithmetic is set out in kernels.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "filter/block_inspection.h"
#include "filter/dct.h"
#include "filter/pass.h"
#include "filter/whole_pass.h"
#include "picture/picture.h"

namespace zonal {

enum class Transform { kDct, kDft, kWht, kHaar, kKlt };
// kMask keeps a fixed set of coefficients given as a 64-bit mask; it has no N or K to sweep, so
// it is not in kRules, and AreaAnalysis takes it through MaskResult, MaskFigures and EmitMask.
enum class Rule { kZone, kZigzag, kVariance, kLargest, kMask };

// A transform and a rule. The default is the zonal DCT.
struct Method {
  Transform transform = Transform::kDct;
  Rule rule = Rule::kZone;
  friend bool operator==(const Method&, const Method&) = default;
};

// The transforms and rules in the order the method table lists them.
inline constexpr std::array<Transform, 5> kTransforms = {
    Transform::kDct, Transform::kDft, Transform::kWht, Transform::kHaar, Transform::kKlt};
inline constexpr std::array<Rule, 4> kRules = {Rule::kZone, Rule::kZigzag, Rule::kVariance,
                                               Rule::kLargest};

inline constexpr int kCoefficientCount = 64;  // coefficients of a block; K goes 0 … 64

// The block sizes n every block method takes (n × n blocks), smallest first; 8 is the filter's and
// every method's default. block_size.h has what goes with them.
inline constexpr std::array<int, 5> kBlockSizes = {2, 4, 8, 16, 32};
inline constexpr int kDefaultBlockSize = 8;
inline constexpr int kLargestBlockSize = 32;

// "dct", "dft", "wht", "haar", "klt"; "zone", "zigzag", "variance", "largest".
std::string_view TransformName(Transform transform);
std::string_view RuleName(Rule rule);
// The transform or rule of that name (exactly, lower case); nothing for any other text.
std::optional<Transform> ParseTransform(std::string_view name);
std::optional<Rule> ParseRule(std::string_view name);

// Whether `method` is the zonal DCT, which the exact filter of dct.h computes.
inline bool IsExactMethod(Method method) {
  return method == Method{};
}

// Which coefficients a block keeps: [u][v], u pairing with x.
using KeptMask = std::array<std::array<bool, 8>, 8>;

// A coefficient's place, [u][v].
struct Frequency {
  int u = 0;
  int v = 0;
  friend bool operator==(const Frequency&, const Frequency&) = default;
};

// The position of (u, v) in the JPEG zig-zag order, 0 … 63 (u across, v down: (1, 0) is 1).
int ZigzagPosition(int u, int v);

// 8 × 8 values [x][y] like a TDctBlock: a basis image, or a block's samples.
using BasisImage = TDctBlock;

// The 64 basis images of one transform, with their frequencies and coefficient order.
class SizedBasis;
struct SizedBlockInspection;

class Basis {
 public:
  // The basis of a fixed transform: dct, dft, wht or haar. Throws std::invalid_argument for klt,
  // whose basis comes from the blocks (KltBasis).
  static const Basis& Fixed(Transform transform);

  Transform transform() const { return transform_; }
  // φ[u][v](x, y).
  double at(int u, int v, int x, int y) const { return images_[Index(u, v)][y * 8 + x]; }
  BasisImage image(int u, int v) const;
  int frequency(int u, int v) const { return frequency_[Index(u, v)]; }
  // The largest frequency of any coefficient: 14 for dct, wht and haar, 8 for dft, 63 for klt.
  int maxFrequency() const;
  // How many coefficients the zone n keeps: those with f(u, v) ≤ n (0 when n < 0).
  int ZoneKept(std::int32_t n) const;
  // The 64 (u, v) by frequency, then zig-zag position: the zigzag rule's order.
  const std::array<Frequency, kCoefficientCount>& order() const { return order_; }

  // c[u][v] = Σ block[x][y]·φ[u][v](x, y).
  TDctCoefficients Coefficients(const TDctBlock& block) const;
  // Σ over the kept (u, v) of c[u][v]·φ[u][v], the terms added in the coefficient order.
  TDctBlock Rebuild(const TDctCoefficients& coefficients, const KeptMask& kept) const;

  // The basis images as a 64 × 64 matrix: row r is the image of order()[r], its 64 values row by
  // row (index y·8 + x).
  const std::array<std::array<double, 64>, kCoefficientCount>& rows() const { return rows_; }

 private:
  friend class BasisBuilder;
  Basis() = default;
  static int Index(int u, int v) { return u * 8 + v; }

  Transform transform_ = Transform::kDct;
  std::array<std::array<double, 64>, kCoefficientCount> images_{};  // [u·8 + v][y·8 + x]
  std::array<int, kCoefficientCount> frequency_{};                  // [u·8 + v]
  std::array<Frequency, kCoefficientCount> order_{};
  std::array<std::array<double, 64>, kCoefficientCount> rows_{};  // images_ in coefficient order
};

// The Karhunen–Loève basis of a set of blocks: the eigenvectors of R = (1/B) Σ s sᵀ (s a block's
// 64 samples row by row, index y·8 + x; no mean removed) by decreasing eigenvalue, each signed so
// that its first entry of largest magnitude is positive; the i-th is (u, v) = (i mod 8, i div 8)
// with frequency i. `samples` holds the blocks' grey levels one after the other, 64 each. No
// blocks give R = 0 and the identity's vectors.
Basis KltBasis(std::span<const std::uint8_t> samples);

// A method's figures over a processed area, as the method table prints them.
struct MethodFigures {
  Method method;
  std::optional<std::int32_t> zone;  // N for the zone rule; nothing for the other rules
  int kept = 0;                      // coefficients kept per block (K)
  double mse = 0;                    // mean of (result − source)²
  double psnr = 0;                   // 10·log10(255² / mse) in dB; +infinity when mse is 0
  std::optional<double> ssim;        // none when the area is smaller than 11 × 11
  double energy = 1;        // Σ kept c² / Σ c² over the area; 1 when every coefficient is 0
  double positionBits = 0;  // bits per block to say which coefficients were kept
  int block = 8;            // the block size n the figures are of (not printed in the table)
};

// log2 C(64, k) for the largest rule, 0 for the others (their mask is known to the decoder, or
// sent once per picture for variance).
double PositionBits(Rule rule, int k);

// "transform\tselect\tzone\tkept\tmse\tpsnr_db\tssim\tenergy\tposition_bits\n".
std::string MethodFiguresHeader();
// One row: the names, zone ("-" outside the zone rule), kept, mse with six decimals, psnr_db with
// four (or "inf"), ssim with six (or "-"), energy with six, position_bits with two; tab-separated,
// ending in a line break.
std::string MethodFiguresLine(const MethodFigures& figures);
// The header and a row for each entry.
std::string MethodTable(std::span<const MethodFigures> figures);

// The parameters a sweep of `rule` goes through with `basis`: N = 0 … maxFrequency() for zone,
// K = 0 … 64 for the others.
std::vector<int> SweepParameters(const Basis& basis, Rule rule);
// The same at any size: N = 0 … maxFrequency() for zone, K = 0 … n² for the others.
std::vector<int> SweepParameters(const SizedBasis& basis, Rule rule);
// The points a curve against K is drawn from: every N for zone; for the others K = 0, s, 2s … n²
// with s = max(1, n² / `points`), so every K up to 8 × 8 and `points` + 1 of them at 16 and 32.
inline constexpr int kCurvePoints = 64;
std::vector<int> CurveParameters(const SizedBasis& basis, Rule rule, int points = kCurvePoints);

// One block of the 400 × 400 area taken apart for any method. `block` holds what BlockInspection
// holds for dct zone, with that method's coefficients (of its transform, [u][v]), kept mask (for
// variance the area's, for largest the block's own), result levels, energy share, MSE and PSNR;
// block.n is the parameter (N or K).
struct MethodBlockInspection {
  Method method;
  BlockInspection block;
  double positionBits = 0;  // as in the method table
  std::uint64_t mask = 0;   // the mask rule's mask, bit v·8 + u for (u, v)
};

// The blocks of a processed area with every coefficient of one transform: what a method needs to
// give its figures and its picture at any N or K quickly. Coefficients are computed once; a
// result costs one rebuild, and a sweep rebuilds each block once for all K.
class AreaAnalysis {
 public:
  // The 400 × 400 area of `source` as RunPass reads it (red components, 255 outside the picture),
  // or with `whole` every block of the picture, padded past its right and bottom edges by
  // repeating the last column and row as RunWholePass does. For klt the basis is the area's own.
  // An empty picture with `whole` gives an empty area (no blocks, no rows).
  //
  // `block` is the block size n (kBlockSizes): the area's blocks are n × n, the 400 × 400 area
  // padded at 32 to 416 × 416 (only the 400 × 400 is painted and measured); K runs 0 … n². At 8
  // everything is as it always was. Throws std::invalid_argument for another size, and
  // TooFewBlocks for klt at a size other than 8 with fewer than n² blocks.
  AreaAnalysis(const Picture& source, Transform transform, bool whole = false,
               int block = kDefaultBlockSize);
  ~AreaAnalysis();
  AreaAnalysis(AreaAnalysis&&) noexcept;
  AreaAnalysis& operator=(AreaAnalysis&&) noexcept;

  Transform transform() const;
  // The block size n.
  int blockSize() const;
  // The 8 × 8 basis: at block size 8 only (std::logic_error otherwise; sizedBasis() serves all).
  const Basis& basis() const;
  // The basis at the analysis's block size (at 8 the same values as basis()).
  const SizedBasis& sizedBasis() const;
  // The population variance over the area's blocks of each coefficient, n² values by coefficient
  // order (sizedBasis().order()).
  const std::vector<double>& Variances() const;
  // The transform's coding gain over the area's blocks: 10·log10 of the arithmetic over the
  // geometric mean of Variances(), in dB; +infinity when a variance is 0 (a flat area too).
  double CodingGain() const;
  // The variance rule's kept coefficients at K, flags at u·n + v (any size; K 0 … n²).
  std::vector<bool> VarianceKept(int k) const;
  bool whole() const;
  // The processed area's size: 400 × 400, or the picture's with `whole`.
  int width() const;
  int height() const;
  // The area's source grey levels, width() × height(), rows from the top.
  const std::vector<std::uint8_t>& source() const;

  // The coefficients the variance rule keeps K of: positions by decreasing population variance
  // over the area's blocks (ties by coefficient order). One mask for the whole area.
  KeptMask VarianceMask(int k) const;

  // The grey levels the method (this transform, `rule`) gives at `parameter` (N for zone, K for
  // the others), width() × height(), rows from the top. For dct with zone at block size 8 they are
  // the exact filter's, as RunPass and RunWholePass paint them. Throws std::invalid_argument when
  // K is outside 0 … n² (any N is accepted).
  std::vector<std::uint8_t> Result(Rule rule, std::int32_t parameter) const;
  // The method's figures at `parameter`: MSE, PSNR and SSIM of Result() against source() (SSIM
  // the same bits as StructuralSimilarity's), the kept energy and the position bits.
  MethodFigures Figures(Rule rule, std::int32_t parameter) const;
  // The figures at every parameter of SweepParameters(basis(), rule), in that order: the same
  // bits Figures() gives at each, but each block is rebuilt once for all of them (a term added per
  // step), so the cost is mostly the measuring. `progress`, when given, steps once per parameter.
  // Without `ssim` every SSIM is left out (none), which saves most of that measuring; the other
  // figures are the same.
  std::vector<MethodFigures> Sweep(Rule rule, ProgressIndicator* progress = nullptr,
                                   bool ssim = true) const;
  // The figures at the chosen `parameters` only (N for zone, K for the others), in that order:
  // each row the same bits as Sweep()'s row at that parameter, for the work of those rows alone.
  // The parameters must keep no fewer coefficients one after the other (K or ZoneKept(N) not
  // falling); std::invalid_argument otherwise or for a K outside 0 … n². `progress` steps once
  // per parameter.
  std::vector<MethodFigures> SweepAt(Rule rule, std::span<const int> parameters,
                                     ProgressIndicator* progress = nullptr, bool ssim = true) const;
  // Hands the method's result at `parameter` to `sink`, row by row from the bottom up (as the
  // passes do), with the source rows.
  void Emit(Rule rule, std::int32_t parameter, PassRowSink& sink) const;

  // The mask rule: every block keeps the coefficients whose bits are set in `mask`, bit v·8 + u
  // standing for (u, v), and is rebuilt from them added in the coefficient order. Its figures
  // (rule kMask) have no zone, K the mask's count of set bits and no position bits: the one mask
  // is known to the decoder. The mask is 8 × 8: at another block size these throw
  // std::invalid_argument ("the mask rule is for 8 × 8 blocks only").
  std::vector<std::uint8_t> MaskResult(std::uint64_t mask) const;
  MethodFigures MaskFigures(std::uint64_t mask) const;
  void EmitMask(std::uint64_t mask, PassRowSink& sink) const;

 private:
  friend MethodBlockInspection InspectBlock(const AreaAnalysis& analysis, int x0, int y0, Rule rule,
                                            std::int32_t parameter);
  friend MethodBlockInspection InspectMaskBlock(const AreaAnalysis& analysis, int x0, int y0,
                                                std::uint64_t mask);
  struct Data;
  struct Sized;                   // the analysis at a block size other than 8 (sized_analysis.h)
  std::unique_ptr<Data> data_;    // at 8
  std::unique_ptr<Sized> sized_;  // at any other size
  friend SizedBlockInspection InspectSizedBlock(const AreaAnalysis&, int, int, Rule, std::int32_t);
};

// How many progress steps CompareMethods makes: one per row of the method table.
int CompareSteps(const Picture& source, bool whole, int block = kDefaultBlockSize);

// The method table of `source`: for every transform in kTransforms and, within it, every rule in
// kRules, a row per parameter of SweepParameters. The area is the 400 × 400 one, or with `whole`
// the whole picture. `progress`, when given, steps once per row. At a block size other than 8
// the klt's rows are left out when the area has fewer than n² blocks (CompareLeavesOutKlt).
std::vector<MethodFigures> CompareMethods(const Picture& source, bool whole = false,
                                          ProgressIndicator* progress = nullptr,
                                          int block = kDefaultBlockSize);
// Whether CompareMethods leaves the klt out at that size.
bool CompareLeavesOutKlt(const Picture& source, bool whole, int block);
// MethodTable(CompareMethods(source, whole)): what zonal-cli --compare prints.
std::string CompareTable(const Picture& source, bool whole = false, int block = kDefaultBlockSize);

// The block at (x0, y0) of `analysis`'s area under its transform and `rule` at `parameter`. Its
// result equals, pixel for pixel, what analysis.Result(rule, parameter) gives there; for dct zone
// the inspection equals InspectBlock(source, x0, y0, n). Throws std::invalid_argument unless
// IsPassBlock(x0, y0), the analysis is of the 400 × 400 area at block size 8, and the parameter is
// valid.
MethodBlockInspection InspectBlock(const AreaAnalysis& analysis, int x0, int y0, Rule rule,
                                   std::int32_t parameter);
// The block under the mask rule: it keeps the coefficients of `mask` (bit v·8 + u for (u, v)),
// added in the coefficient order; its result equals analysis.MaskResult(mask) there. block.n is
// 0, and there are no position bits. Throws as InspectBlock does.
MethodBlockInspection InspectMaskBlock(const AreaAnalysis& analysis, int x0, int y0,
                                       std::uint64_t mask);
// The same for `source`'s 400 × 400 area, building the analysis it needs (for klt its basis).
MethodBlockInspection InspectBlock(const Picture& source, int x0, int y0, Method method,
                                   std::int32_t parameter);

// The inspection as text: for dct zone exactly BlockInspectionText(inspection.block); for any other
// method the same with a line "method\tTRANSFORM\tRULE" after the first two, and the zone field
// "-" outside the zone rule; for the mask rule then a line "mask\tHEX", the mask as --mask takes
// it.
std::string MethodBlockInspectionText(const MethodBlockInspection& inspection);

}  // namespace zonal

#include "methods/block_size.h"
