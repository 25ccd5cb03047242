// Vectors read and written at any address as a whole, with one unaligned move each. GCC expands
// a 32-byte memcpy in the AVX2 code as two 16-byte moves; where the vector then goes through the
// stack (spilled, or kept in a small array), the 32-byte load that follows the two 16-byte stores
// cannot take their data and waits for them to retire. These moves carry the same bits, so every
// level still gives the same results.
#pragma once

namespace zonal {

template <class V>
struct [[gnu::packed, gnu::may_alias]] Unaligned {
  V v;
};

// v = the vector at `from`.
template <class V>
[[gnu::always_inline]] inline void LoadUnaligned(V& v, const void* from) {
  v = static_cast<const Unaligned<V>*>(from)->v;
}

// The vector at `to` = v.
template <class V>
[[gnu::always_inline]] inline void StoreUnaligned(void* to, const V& v) {
  static_cast<Unaligned<V>*>(to)->v = v;
}

}  // namespace zonal
