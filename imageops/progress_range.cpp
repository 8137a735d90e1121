// The progress reporter of the image operations.
#include "imageops/progress_range.h"

#include <algorithm>
#include <cmath>

int ProgressRange::Report(double p) {
  // Maps p into the sub-range: with base 30 and span 50, p = 40 gives trunc(40 * 50 * 0.01 + 30) =
  // 50.
  double v = std::trunc(p * double(m_fSpan) * 0.01 + double(m_fBase));
  // A not-a-number result fails this test and becomes 0.
  if (!(v >= 0.0)) v = 0.0;
  m_nPercent = int(std::min(v, 100.0));
  return m_callback ? m_callback(m_nPercent) : 0;
}

void ProgressRange::SetRange(float base, float span) {
  if (!(base >= 0.0f)) base = 0.0f;
  base = std::min(base, 100.0f);
  if (!(span >= 0.0f)) span = 0.0f;
  span = std::min(span, 100.0f - base);
  m_fBase = base;
  m_fSpan = span;
}
