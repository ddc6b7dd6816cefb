// The two evaluations behind the soft model's cosine and sine, for an angle of magnitude at most
// 2^31. The full-width one is the model's definition. The short-width one keeps 96 of the
// series' 128 bits, which costs half the 32 × 32-bit products where a word is 32 bits, and gives
// a result only where it can vouch that the full width would round to the same bits; the model
// takes it there and falls back to the full width otherwise. Both are here so that the tests can
// hold them to each other.
#pragma once

#include <optional>

#include "platform/services/fpu_soft.h"
#include "platform/services/fpu_soft_wide_integer.h"

namespace fpu::soft {

Model::CosineSine cosine_sine_full_width(Extended angle);
std::optional<Model::CosineSine> cosine_sine_short_width(Extended angle);

// The series behind them, for r² a fraction of 2^128 (at most (pi/4)²): how far each falls short
// of 1, in units of 2^-128.
namespace cosine_sine_series {

struct Deficits {
  Uint128 sine;    // 1 - sin(r)/r
  Uint128 cosine;  // 1 - cos(r)
};

Deficits full_width(Uint128 square);
Deficits short_width(Uint128 square);

// The bound on how far the short width's deficits lie from the full width's, on which its
// vouching rests.
constexpr Uint128 short_width_difference = Uint128{1} << 38;

}  // namespace cosine_sine_series

}  // namespace fpu::soft
