// zonal-cli's tables as numpy structured arrays: one field per word of the table's header, one
// element per row. A "-" in the printed table is -1 in an integer field and NaN in a float one.
#pragma once

#include <span>
#include <vector>

#include "bindings.h"
#include "coding/rd_table.h"
#include "methods/methods.h"
#include "quality/figures.h"

namespace zonal::python {

// zone, kept, mse, psnr_db, ssim: zonal-cli --sweep.
py::array ZoneTable(std::span<const ZoneFigures> rows);
// transform, select, zone, kept, mse, psnr_db, ssim, energy, position_bits: the method table of
// --sweep with a method and of --compare.
py::array MethodTableArray(std::span<const MethodFigures> rows);
// transform, block, kept, mse, psnr_db, ssim, energy, coding_gain_db: --block-sweep.
py::array BlockSweepArray(std::span<const BlockSweepRow> rows);
// coder, parameter, bytes, bits_per_pixel, mse, psnr_db, ssim: --rd.
py::array RdTableArray(std::span<const RdRow> rows);

}  // namespace zonal::python
