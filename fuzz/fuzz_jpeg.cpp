// Fuzz target: the JPEG reader, then one processing pass over what it reads (see fuzz_target.h).
// The picture is read a band of eight rows at a time, as zonal-cli reads a whole picture it
// filters as it reads, and must be the very picture DecodeJpeg gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz_target.h"
#include "io/byte_source.h"
#include "io/jpeg_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return zonal::fuzz::DecodeAndPass(data, size, [](std::span<const std::uint8_t> bytes) {
    const zonal::MemorySource source(bytes);
    zonal::JpegRowReader reader(source);
    for (int rows = 8; rows < reader.picture().height() + 8; rows += 8) reader.readRows(rows);
    zonal::Picture picture = reader.take();
    if (picture != zonal::DecodeJpeg(source)) std::abort();  // bands must change nothing
    return picture;
  });
}
