// What the Compare window's chart and pictures are worked out from: a copy of the source picture's
// part in the 400 × 400 area, its analysis by each transform at each block size, each method's
// figures at every parameter (its sweep), the coders' rows and the block sweep's. Each is made
// when first asked for and kept until the next picture. Also the list of methods in the method
// table's order and their names, which both parts show.
#pragma once

#include <QString>

#include <array>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "coding/coders.h"
#include "custom_mask.h"
#include "methods/methods.h"
#include "picture/picture.h"

namespace compare {

// A method as a key of the window's maps.
std::pair<int, int> Key(zonal::Method method);
// "dct zone", "wht zigzag" …
QString MethodName(zonal::Method method);
// Every method, in the order of the method table.
std::vector<zonal::Method> AllMethods();

// The curves of the rate figures: the rows of zonal-cli --rd's table, coder by coder. `kZone` is
// jpeg at a chosen quality keeping the zone u + v <= N, N = 0 … 14.
enum class RateCurve { kJpeg, kLibjpeg, kAllocation, kZone };
inline constexpr std::array<RateCurve, 4> kRateCurves{RateCurve::kJpeg, RateCurve::kLibjpeg,
                                                      RateCurve::kAllocation, RateCurve::kZone};
// "jpeg", "libjpeg", "allocation", "zone N at quality 75".
QString RateCurveName(RateCurve curve, int zoneQuality);

// The wait cursor while a computation runs on the UI thread, restored however it ends.
struct BusyCursor {
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

class Sweeps {
 public:
  // Takes the part of `picture` in the 400 × 400 area (none: white, as "Process" reads it) and
  // forgets everything worked out from the last picture.
  void SetSource(const zonal::Picture* picture);

  // The block size n of the analyses, the sweeps and the allocation rows: 8 at first. What was
  // worked out at another size is kept for when it comes back.
  int BlockSize() const { return blockSize_; }
  void SetBlockSize(int n) { blockSize_ = n; }
  // The area's analysis by `transform` at the block size; null where the transform can't be had
  // at that size (the KLT short of blocks), Refusal() then saying why in the core's words.
  const zonal::AreaAnalysis* Analysis(zonal::Transform transform);
  QString Refusal(zonal::Transform transform);
  // A method's figures at the points of its curve at the block size (CurveParameters: every
  // parameter up to 8 × 8, 65 values of K at 16 and 32), empty where its transform is refused.
  // Without `ssim` they may lack their SSIM, which costs as much as the rest: it is worked out
  // only when asked for.
  const std::vector<zonal::MethodFigures>& Sweep(zonal::Method method, bool ssim = true);
  // What zonal-cli --compare --block n prints for the area at the block size: every parameter,
  // at 16 and 32 worked out the first time it is asked for.
  std::string CompareText();

  // The rows of zonal-cli --block-sweep --select `rule` --fraction 1/`d`: every transform at every
  // block size. Without `ssim` they may lack their SSIM, worked out only when asked for.
  const std::vector<zonal::BlockSweepRow>& BlockRows(zonal::Rule rule, int d, bool ssim = true);
  // That command's text.
  std::string BlockSweepText(zonal::Rule rule, int d);

  // The learner's own mask, if any (kept across pictures), and its figures on this picture: the
  // mask rule's, with SSIM, made when first asked for; null without a mask. A mask is of 8 × 8
  // blocks whatever the block size, and so is its analysis.
  void SetMask(std::optional<CustomMask> mask);
  const std::optional<CustomMask>& Mask() const { return mask_; }
  const zonal::MethodFigures* MaskFigures();
  const zonal::AreaAnalysis& MaskAnalysis();

  // The coders' view of the same area (ReadArea of the copy: what zonal-cli reads), in 8 × 8
  // blocks for jpeg and libjpeg, and at the block size for allocation.
  const zonal::CodingAnalysis& Coding();
  const zonal::CodingAnalysis& AllocationCoding();
  // A rate curve's rows, each as CodingAnalysis::RdTable makes it (Code, then Measure), in the
  // table's order; `zoneQuality` counts for kZone only, the block size for kAllocation only.
  // Without `ssim` they may lack their SSIM, worked out only when asked for, as for the sweeps. A
  // chart whose axis ends at `measuredUpTo` bits per pixel needs no rows far past it rebuilt: they
  // come unmeasured (CurveRows), to be worked out when a wider end asks for them.
  const std::vector<zonal::RdRow>& RateRows(
      RateCurve curve, int zoneQuality, bool ssim = true,
      double measuredUpTo = std::numeric_limits<double>::infinity());
  // What zonal-cli --rd --block n --quality `zoneQuality` prints for the area, from the curves'
  // rows.
  std::string RdText(int zoneQuality);

 private:
  struct SweepFigures {
    std::vector<zonal::MethodFigures> figures;
    bool ssim = false;  // whether they hold their SSIM
  };
  // An analysis, or why there is none.
  struct AnalysisAtSize {
    std::unique_ptr<zonal::AreaAnalysis> analysis;
    QString refusal;
  };
  AnalysisAtSize& AnalysisAt(zonal::Transform transform, int n);

  zonal::Picture source_;  // a copy of the picture's part in the 400 × 400 area
  int blockSize_ = 8;
  std::map<std::pair<int, int>, AnalysisAtSize> analyses_;  // by block size, transform
  std::map<std::array<int, 3>, SweepFigures> sweeps_;       // by size, transform, rule
  // Past 8 × 8 the table's full sweeps (every K, SSIM included), made for Ctrl+C.
  std::map<std::array<int, 3>, std::vector<zonal::MethodFigures>> tables_;
  std::optional<CustomMask> mask_;
  std::optional<zonal::MethodFigures> maskFigures_;
  std::map<int, std::unique_ptr<zonal::CodingAnalysis>> coding_;  // by block size
  struct BlockFigures {
    std::vector<zonal::BlockSweepRow> rows;
    bool ssim = false;
  };
  std::map<std::pair<int, int>, BlockFigures> blockRows_;  // by rule and share
  struct RateFigures {
    std::vector<zonal::RdRow> rows;
    bool ssim = false;        // whether they hold their SSIM
    double measuredUpTo = 0;  // the rate up to which they are all measured
  };
  std::map<std::array<int, 3>, RateFigures> rates_;  // by curve, zone quality and block size
};

}  // namespace compare
