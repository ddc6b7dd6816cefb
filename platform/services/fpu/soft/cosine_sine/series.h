// The Taylor series behind cosine and sine, for r² a fraction of 2^128 (at most (pi/4)²): how far
// each falls short of 1, in units of 2^-128, at either width.
#pragma once

#include "platform/services/fpu/soft/cosine_sine/width.h"
#include "platform/services/fpu/soft/wide_integer.h"

namespace fpu::soft::cosine_sine_series {

struct Deficits {
  Uint128 sine;    // 1 - sin(r)/r
  Uint128 cosine;  // 1 - cos(r)
};

template <Width width>
Deficits series(Uint128 square);

extern template Deficits series<Width::full>(Uint128 square);
extern template Deficits series<Width::short_of_full>(Uint128 square);

// The bound on how far the short width's deficits lie from the full width's, on which its
// vouching rests. Each step's short product differs from the full one by less than 2^34 + 8
// units of 2^-128, and a difference already made is multiplied by r² < 1, so the eight steps of
// the cosine's head (seven of the sine's) differ by less than 2^37 + 64; the tail's five steps
// by less than 20 of its units, below 2^29 once in the head's. In all, for the same square, the
// deficits differ by less than this; a square that differs moves them by less than its
// difference, for they grow at most half as fast as r².
constexpr Uint128 short_width_difference = Uint128{1} << 38;

}  // namespace fpu::soft::cosine_sine_series
