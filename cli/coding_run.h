// zonal-cli's coders: one coder's file, picture and row (--coder), and the rate–distortion table
// (--rd).
#pragma once

#include "options.h"
#include "picture/picture.h"

namespace zonal::cli {

// Codes the area with options.coder; writes OUTPUT (the JPEG file for a .jpg or .jpeg name, else
// the rebuilt picture) and with --report prints the table's header and the coder's row. Gives the
// exit status; throws as the writers do.
int RunCoder(const Options& options, const Picture& source);

// Prints the rate–distortion table of the area, a row as soon as it is known.
int RunRdTable(const Options& options, const Picture& source);

}  // namespace zonal::cli
