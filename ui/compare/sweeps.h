// What the Compare window's chart and pictures are worked out from: a copy of the source picture's
// part in the 400 × 400 area, its analysis by each transform, and each method's figures at every
// parameter (its sweep). Each is made when first asked for and kept until the next picture. Also
// the list of methods in the method table's order and their names, which both parts show.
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
  const zonal::AreaAnalysis& Analysis(zonal::Transform transform);
  // A method's figures at every parameter, as the method table lists them. Without `ssim` they
  // may lack their SSIM, which costs as much as the rest: it is worked out only when asked for.
  const std::vector<zonal::MethodFigures>& Sweep(zonal::Method method, bool ssim = true);

  // The learner's own mask, if any (kept across pictures), and its figures on this picture: the
  // mask rule's, with SSIM, made when first asked for; null without a mask.
  void SetMask(std::optional<CustomMask> mask);
  const std::optional<CustomMask>& Mask() const { return mask_; }
  const zonal::MethodFigures* MaskFigures();

  // The coders' view of the same area (ReadArea of the copy: what zonal-cli reads).
  const zonal::CodingAnalysis& Coding();
  // A rate curve's rows, each as CodingAnalysis::RdTable makes it (Code, then Measure), in the
  // table's order; `zoneQuality` counts for kZone only. Without `ssim` they may lack their SSIM,
  // worked out only when asked for, as for the sweeps. A chart whose axis ends at `measuredUpTo`
  // bits per pixel needs no rows far past it rebuilt: they come unmeasured (CurveRows), to be
  // worked out when a wider end asks for them.
  const std::vector<zonal::RdRow>& RateRows(
      RateCurve curve, int zoneQuality, bool ssim = true,
      double measuredUpTo = std::numeric_limits<double>::infinity());
  // What zonal-cli --rd --quality `zoneQuality` prints for the area, from the curves' rows.
  std::string RdText(int zoneQuality);

 private:
  struct SweepFigures {
    std::vector<zonal::MethodFigures> figures;
    bool ssim = false;  // whether they hold their SSIM
  };
  zonal::Picture source_;  // a copy of the picture's part in the 400 × 400 area
  std::array<std::unique_ptr<zonal::AreaAnalysis>, zonal::kTransforms.size()> analyses_;
  std::map<std::pair<int, int>, SweepFigures> sweeps_;
  std::optional<CustomMask> mask_;
  std::optional<zonal::MethodFigures> maskFigures_;
  std::unique_ptr<zonal::CodingAnalysis> coding_;
  struct RateFigures {
    std::vector<zonal::RdRow> rows;
    bool ssim = false;        // whether they hold their SSIM
    double measuredUpTo = 0;  // the rate up to which they are all measured
  };
  std::map<std::pair<int, int>, RateFigures> rates_;  // by curve and zone quality
};

}  // namespace compare
