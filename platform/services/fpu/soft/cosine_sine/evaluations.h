// The two evaluations behind the soft model's cosine and sine, for an angle of magnitude at most
// 2^31. The full-width one, the model's definition: the angle reduced by the nearest multiple of
// pi/2 (reduction.h), then Taylor series in 128-bit fixed point (series.h). The short-width one
// (short_width.h): the remainder from pi/2 to 2^-128, stepped to a point j/16 of a table, short
// series in what is left and the turn by the point, in products of 96 bits; it gives a result
// only where it can vouch that the full width would round to the same bits. Where a word is 32
// bits the model takes the short one first and falls back to the full width; elsewhere it takes
// the full width. Both are here so that the tests can hold them to each other.
#pragma once

#include <optional>

#include "platform/services/fpu/soft/model.h"

namespace fpu::soft {

Model::CosineSine cosine_sine_full_width(Extended angle);
std::optional<Model::CosineSine> cosine_sine_short_width(Extended angle);

// The model's choice between them. Inline, so that each of the model's entries calls the
// evaluations itself: with one caller each, the WebAssembly build's optimiser merges both into
// one function, which the browser runs about a twentieth slower.
inline Model::CosineSine cosine_sine_within_range(Extended angle) {
  if constexpr (wide_by_halves) {
    if (const auto short_width = cosine_sine_short_width(angle)) [[likely]] {
      return *short_width;
    }
  }
  return cosine_sine_full_width(angle);
}

}  // namespace fpu::soft
