// The methods' names and their parsing: "dct", "dft", "wht", "haar", "klt" for the transforms and
// "zone", "zigzag", "variance", "largest" for the rules, as the command line and the method table
// spell them.
#include <optional>
#include <string_view>

#include "methods/methods.h"

namespace zonal {

std::string_view TransformName(Transform transform) {
  switch (transform) {
    case Transform::kDct:
      return "dct";
    case Transform::kDft:
      return "dft";
    case Transform::kWht:
      return "wht";
    case Transform::kHaar:
      return "haar";
    case Transform::kKlt:
      return "klt";
  }
  return "?";
}

std::string_view RuleName(Rule rule) {
  switch (rule) {
    case Rule::kZone:
      return "zone";
    case Rule::kZigzag:
      return "zigzag";
    case Rule::kVariance:
      return "variance";
    case Rule::kLargest:
      return "largest";
    case Rule::kMask:
      return "mask";
  }
  return "?";
}

std::optional<Transform> ParseTransform(std::string_view name) {
  for (Transform t : kTransforms) {
    if (TransformName(t) == name) return t;
  }
  return std::nullopt;
}

std::optional<Rule> ParseRule(std::string_view name) {
  for (Rule r : kRules) {
    if (RuleName(r) == name) return r;
  }
  return std::nullopt;
}

}  // namespace zonal
