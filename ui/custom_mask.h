// The learner's own mask, made by clicks in the block inspector and offered in the Compare window.
#pragma once

#include <QString>

#include <cstdint>

#include "methods/methods.h"

// A block keeps the coefficients whose bits are set, bit v·8 + u standing for (u, v), of
// `transform`: what zonal-cli --transform T --select mask --mask HEX codes.
struct CustomMask {
  zonal::Transform transform = zonal::Transform::kDct;
  std::uint64_t bits = 0;
  friend bool operator==(const CustomMask&, const CustomMask&) = default;
};

// The mask as --mask takes it: 16 hexadecimal digits.
inline QString MaskHex(std::uint64_t bits) {
  return QStringLiteral("%1").arg(static_cast<qulonglong>(bits), 16, 16, QLatin1Char('0'));
}
