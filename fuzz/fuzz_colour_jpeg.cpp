// Fuzz target: the colour JPEG readers (every component's coefficients, the decoded planes, the
// RGB decoding) on any input. JpegCodingError is a clear refusal of a bad file; anything else (a
// crash, a sanitizer report) is a finding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "colour/colour_jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  try {
    zonal::ReadJpegComponents(file);
  } catch (const zonal::JpegCodingError&) {
  }
  try {
    zonal::DecompressColourPlanes(file);
  } catch (const zonal::JpegCodingError&) {
  }
  try {
    zonal::DecompressColourJpeg(file);
  } catch (const zonal::JpegCodingError&) {
  }
  return 0;
}
