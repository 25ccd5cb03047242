// Fuzz target: the PNG reader, then one processing pass over what it reads (see fuzz_target.h).
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_target.h"
#include "io/byte_source.h"
#include "io/png_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return zonal::fuzz::DecodeAndPass(data, size, [](std::span<const std::uint8_t> bytes) {
    return zonal::DecodePng(zonal::MemorySource(bytes));
  });
}
