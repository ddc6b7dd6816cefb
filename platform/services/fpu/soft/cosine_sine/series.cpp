#include "platform/services/fpu/soft/cosine_sine/series.h"

#include <cstdint>

#include "platform/services/fpu/soft/cosine_sine/constants.h"

namespace fpu::soft::cosine_sine_series {

using namespace cosine_sine_constants;

// Both series side by side, so that their chains of multiplications overlap:
// 1 - r²c₁ + r⁴c₂ - ... as the amount by which it falls short of 1. The tail's small terms in
// one word each, then the head's in two.
Deficits series(Uint128 square) {
  const auto square_high = high_half(square);
  std::uint64_t sine_low = sine_tail[tail_terms - 1];
  std::uint64_t cosine_low = cosine_tail[tail_terms - 1];
  for (int n = tail_terms - 1; n-- > 0;) {
    sine_low = sine_tail[n] - multiply_high(square_high, sine_low);
    cosine_low = cosine_tail[n] - multiply_high(square_high, cosine_low);
  }
  Uint128 sine = Uint128{sine_low} << (128 - sine_tail_scale);
  Uint128 cosine = cosine_head[head_terms] -
                   multiply_fractions(square, Uint128{cosine_low} << (128 - cosine_tail_scale));
  for (int n = head_terms; n-- > 0;) {
    sine = sine_head[n] - multiply_fractions(square, sine);
    cosine = cosine_head[n] - multiply_fractions(square, cosine);
  }
  return Deficits{multiply_fractions(square, sine), multiply_fractions(square, cosine)};
}

}  // namespace fpu::soft::cosine_sine_series
