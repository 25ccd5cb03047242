#include "png_write.h"

#include "error.h"

namespace zonal {

// Placeholder until the libpng writer lands: refuses to write.
void WritePng(ByteSink&, const Picture&) {
  throw ZonalError(ErrorKind::kUnsupported, "PNG writing is not built in");
}

void WriteGreyPng(ByteSink&, int, int, std::span<const std::uint8_t>) {
  throw ZonalError(ErrorKind::kUnsupported, "PNG writing is not built in");
}

std::vector<std::uint8_t> EncodePng(const Picture&) {
  throw ZonalError(ErrorKind::kUnsupported, "PNG writing is not built in");
}

}  // namespace zonal
