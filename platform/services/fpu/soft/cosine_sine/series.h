// The Taylor series behind cosine and sine, for r² a fraction of 2^128 (at most (pi/4)²): how far
// each falls short of 1, in units of 2^-128.
#pragma once

#include "platform/services/fpu/soft/wide_integer.h"

namespace fpu::soft::cosine_sine_series {

struct Deficits {
  Uint128 sine;    // 1 - sin(r)/r
  Uint128 cosine;  // 1 - cos(r)
};

Deficits series(Uint128 square);

}  // namespace fpu::soft::cosine_sine_series
