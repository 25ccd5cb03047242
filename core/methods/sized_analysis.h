// What an AreaAnalysis holds at a block size other than 8: the area's grey levels, every block's
// coefficients at n, their energies and variances and the rules' orders.
#pragma once

#include "methods/methods.h"

namespace zonal {

struct AreaAnalysis::Sized {
  int n = 8;
};

}  // namespace zonal
