// What the Compare window chart's drawing files share (compare_chart.cpp, rate_chart.cpp,
// block_chart.cpp): the curves' colours and the value axis of PSNR and SSIM.
#pragma once

#include <QColor>
#include <QPen>

#include "compare/sweeps.h"
#include "methods/methods.h"

class QValueAxis;

namespace compare {

// A colour per transform, the same on every figure.
QColor TransformColour(zonal::Transform transform);

// A rate curve's line.
QPen RatePen(RateCurve curve);

// The value axis of a PSNR or an SSIM figure: PSNR from 0 dB to `top` in steps of 10; SSIM from
// the tenth below the lowest value shown (0.9 at most) up to 1, in steps of 0.1.
QValueAxis* MeasureAxis(bool ssim, double lowestSsim, double top);

}  // namespace compare
