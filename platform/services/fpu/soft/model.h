// The floating-point model in software, for hosts without an x87 unit: the x87's 80-bit
// extended arithmetic with the same formats, rounding to nearest with ties to even, denormals,
// infinities, NaNs and sticky fault flags, giving the bits the unit gives with 64-bit precision
// control and every exception masked. Cosine and sine are within an ulp of the correctly rounded
// result.
//
// Laid out by job in fpu/soft/: the format and its loads (extended.h), the status word
// (status.h), the wide integers (wide_integer.h) and the steps on their two words
// (two_words.h), rounding and packing (round_and_pack.*), the arithmetic (arithmetic.*), the
// stores and conversions (stores.*), cosine and sine (cosine_sine.cpp, and in cosine_sine/ the
// full width's reduction, series and constants, the short width's steps and table), and what is
// the x87's own, its NaN rule (x87_rules/). The paths the plot takes through a dot are inline;
// the rest is out of line.
#pragma once

#include <cstdint>

#include "platform/services/fpu/contract.h"
#include "platform/services/fpu/soft/arithmetic.h"
#include "platform/services/fpu/soft/extended.h"
#include "platform/services/fpu/soft/status.h"
#include "platform/services/fpu/soft/stores.h"

namespace fpu::soft {

class Model {
 public:
  using Extended = soft::Extended;
  using CosineSine = CosineSineOf<Extended>;

  static void reset() { status = Pending{}; }

  static bool pending() {
    return (status.flags | status.lost_angles | status.failed_conversions) != 0;
  }

  static Pending take_pending() {
    const Pending taken = status;
    status = Pending{};
    return taken;
  }

  static float store_single(Extended value) { return round_to_single(value); }
  static double store_double(Extended value) { return round_to_double(value); }

  // The low 16 bits of the unit's 64-bit integer, so 0 for a failed conversion.
  static std::int16_t to_coordinate(Extended value) {
    const Truncated whole = truncate_to_int64(value);
    status.failed_conversions += whole.invalid ? 1 : 0;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(whole.value));
  }

  // In cosine_sine.cpp.
  static CosineSine cosine_sine(Extended angle);
  static CosineSine cosine_sine(double angle);
  static CosineSine cosine_sine(float angle);
};

static_assert(ArithmeticModel<Model>);

}  // namespace fpu::soft
