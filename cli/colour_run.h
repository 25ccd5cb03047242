// zonal-cli's colour coders: one coder's colour file, picture and row (--coder C --colour), and
// the colour rate–distortion table (--rd --colour).
#pragma once

#include "options.h"
#include "picture/picture.h"

namespace zonal::cli {

// Codes the colour area with options.coder at options.subsampling; writes OUTPUT (the colour
// JPEG file for a .jpg or .jpeg name, else the rebuilt colour picture) and with --report prints
// the colour table's header and the coder's row. Gives the exit status; throws as the writers do.
int RunColourCoder(const Options& options, const Picture& source);

// Prints the colour rate–distortion table of the area.
int RunColourRdTable(const Options& options, const Picture& source);

}  // namespace zonal::cli
