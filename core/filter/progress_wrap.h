// The progress bar's rule for a step past its end, shared by the window's bar and the page's.
#pragma once

namespace zonal {

// Where a bar from `min` to `max` stands when a step would carry it to `position`: there, inside
// min … max; wrapped round from the other end outside, so a step of 16 from 800 on a bar of
// 0 … 800 shows 16. A bar with max ≤ min stays at min.
constexpr int WrapProgress(long long position, int min, int max) {
  if (max <= min) return min;
  const long long span = static_cast<long long>(max) - min;
  if (position > max) return static_cast<int>(min + (position - max - 1) % span + 1);
  if (position < min) return static_cast<int>(max - (min - position - 1) % span - 1);
  return static_cast<int>(position);
}

}  // namespace zonal
