// The floating-point model on the host's own x87 unit: the extended format is `long double`,
// stores round with the x87's own instructions, and the unit's sticky flags record the faults.
//
// Exceptions stay masked, so an operation that faults raises a sticky flag and goes on with an
// infinity or a NaN. What is pending beyond the flags (a lost angle, a failed conversion) is
// counted here without a branch; the run-time settles all of it at the next service call.
// Nothing on the plot's path through a dot calls out, so the compiler keeps its working values
// in registers.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/services/fpu/contract.h"

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "the x87 model needs long double to be the x87 80-bit extended format");

namespace fpu::x87 {

class Model {
 public:
  using Extended = long double;
  using CosineSine = CosineSineOf<Extended>;

  static void reset() {
    // All six exceptions masked, 64-bit significands, rounding to nearest.
    const std::uint16_t control = 0x037F;
    asm volatile("fldcw %0\n\tfnclex" : : "m"(control));
    counted = Pending{};
  }

  // One read of the status word costs the plot less than testing every stored value would.
  static bool pending() {
    return ((status_word() & fault_flags) | counted.lost_angles | counted.failed_conversions) != 0;
  }

  static Pending take_pending() {
    Pending taken = counted;
    taken.flags = static_cast<std::uint16_t>(status_word() & fault_flags);
    asm volatile("fnclex");
    counted = Pending{};
    return taken;
  }

  // Stored by the x87 itself: a compiler may round an exactly representable double straight to
  // single on the vector unit, where an overflow would raise no flag.
  static float store_single(Extended value) {
    float stored;
    asm volatile("fsts %0" : "=m"(stored) : "t"(value));
    return stored;
  }

  static double store_double(Extended value) {
    double stored;
    asm volatile("fstl %0" : "=m"(stored) : "t"(value));
    return stored;
  }

  // fisttp stores the integer indefinite, -2^63, for a value it cannot convert; -2^63 itself
  // converts to the same bits and raises nothing. Counted without a branch.
  static std::int16_t to_coordinate(Extended value) {
    constexpr std::int64_t indefinite = std::numeric_limits<std::int64_t>::min();
    std::int64_t whole;
    asm volatile("fisttpll %0" : "=m"(whole) : "t"(value) : "st");
    counted.failed_conversions +=
        static_cast<std::uint32_t>((whole == indefinite) & (value != -0x1p63L));
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(whole));
  }

  // The extended overload is off the plot's path: its fields tell the range. A signalling NaN
  // or an unsupported format raises invalid, as any comparison of it in the unit does.
  static CosineSine cosine_sine(Extended angle) {
    struct Fields {
      std::uint64_t significand;
      std::uint16_t sign_exponent;
      std::uint16_t padding[3];
    };
    const Fields fields = fpu::bit_cast<Fields>(angle);
    asm volatile("fucomi %%st(0), %%st" : : "t"(angle) : "cc");
    const AngleRange range = angle_range(fields.sign_exponent, fields.significand);
    return within_range(range.beyond ? 0.0L : angle, range);
  }

  static CosineSine cosine_sine(double angle) {
    const AngleRange range = angle_range(angle);
    return within_range(range.beyond ? 0.0 : angle, range);
  }

  static CosineSine cosine_sine(float angle) {
    const AngleRange range = angle_range(angle);
    return within_range(range.beyond ? 0.0f : angle, range);
  }

 private:
  // The unit holds the flags; the counts are kept here.
  inline static Pending counted;

  static std::uint16_t status_word() {
    std::uint16_t status;
    asm volatile("fnstsw %0" : "=a"(status));
    return status;
  }

  static CosineSine fsincos(Extended angle) {
    CosineSine result;
    asm("fsincos" : "=t"(result.cosine), "=u"(result.sine) : "0"(angle));
    return result;
  }

  // The angle's cosine and sine, or 0 and 0 for an angle beyond range (passed here as 0). Without a
  // branch, so the plot's working values can stay in registers across it.
  static CosineSine within_range(Extended angle, AngleRange range) {
    counted.lost_angles += static_cast<std::uint32_t>(range.lost);
    const CosineSine computed = fsincos(angle);
    return CosineSine{range.beyond ? 0.0L : computed.cosine, range.beyond ? 0.0L : computed.sine};
  }
};

static_assert(ArithmeticModel<Model>);

}  // namespace fpu::x87
