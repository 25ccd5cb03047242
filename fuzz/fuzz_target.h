// What every picture reader's fuzz target does: decode the input and, when a picture comes out,
// run one processing pass over it at a zone limit taken from the input's last byte (−1 … 15, so
// masks that keep nothing, some, and everything are all reached). A ZonalError is a clear refusal,
// a correct answer to a bad file; anything else (a crash, a sanitizer report) is a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "filter/pass.h"
#include "picture/error.h"
#include "picture/picture.h"

namespace zonal::fuzz {

struct NoProgress : ProgressIndicator {
  void Step() override {}
};

template <class Decode>
int DecodeAndPass(const std::uint8_t* data, std::size_t size, Decode decode) {
  const std::int32_t zone = size == 0 ? 14 : static_cast<std::int32_t>(data[size - 1] % 17) - 1;
  try {
    const Picture source = decode(std::span<const std::uint8_t>(data, size));
    Picture result(kPassArea, kPassArea, kWhite);
    NoProgress progress;
    RunPass(source, result, zone, progress);
  } catch (const ZonalError&) {
  }
  return 0;
}

}  // namespace zonal::fuzz
