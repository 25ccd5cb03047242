// Fuzz target: decodes the input as a JPEG and, when a picture comes out, runs one processing pass
// over it at a zone limit taken from the input's last byte (−1 … 15).
#include <cstddef>
#include <cstdint>
#include <span>

#include "byte_source.h"
#include "error.h"
#include "jpeg_read.h"
#include "pass.h"
#include "picture.h"

namespace {

struct NoProgress : zonal::ProgressIndicator {
  void Step() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::int32_t zone = size == 0 ? 14 : static_cast<std::int32_t>(data[size - 1] % 17) - 1;
  try {
    const zonal::Picture source =
        zonal::DecodeJpeg(zonal::MemorySource(std::span<const std::uint8_t>(data, size)));
    zonal::Picture result(zonal::kPassArea, zonal::kPassArea, zonal::kWhite);
    NoProgress progress;
    zonal::RunPass(source, result, zone, progress);
  } catch (const zonal::ZonalError&) {
    // A clear refusal is a correct answer to a bad file.
  }
  return 0;
}
