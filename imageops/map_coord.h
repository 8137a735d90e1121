// MapCoord: where a coordinate outside an axis of n pixels reads under a wrap mode. The edge
// pixel is repeated at each reflection of the mirror mode.
#pragma once

#include <algorithm>
#include <cstdint>

#include "imageops/op_prms.h"

// The index 0..n-1 that coordinate c reads, or -1 when it is outside (no wrap, or an unknown
// mode); the caller then uses its fill value. n must be positive.
inline int MapCoord(int64_t c, int n, int mode) {
  if (c >= 0 && c < n) return int(c);
  switch (mode) {
    case LAP_REPEAT: return c < 0 ? int((c + 1) % n + n - 1) : int(c % n);
    case LAP_MIRROR:
      if (c < 0) {
        int64_t m = (c + 1) % n + n - 1;
        if (((c + 1) / n) % 2 == 0) m = n - 1 - m;
        return int(m);
      } else {
        int64_t m = c % n;
        if ((c / n) % 2 != 0) m = n - 1 - m;
        return int(m);
      }
    case LAP_CLAMP: return c < 0 ? 0 : n - 1;
    default: return -1;
  }
}
