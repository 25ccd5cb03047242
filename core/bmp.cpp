// Placeholder until the decoder lands: reads nothing.
#include "bmp.h"

#include "error.h"

namespace zonal {

Picture DecodeBmp(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return Picture();
  throw UnsupportedError();
}

Picture DecodeBmp(const ByteSource&) {
  throw UnsupportedError();
}

Picture LoadBmpFile(const std::string& path) {
  throw CannotOpenError(path, 2);
}

}  // namespace zonal
