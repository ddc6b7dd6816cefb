// Runs each operation through the software model and through the host's x87 unit on the same
// operands, and counts the cases where they differ in bits or in fault flags; the first few are
// reported in full.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/services/fpu/soft/model.h"
#include "tests/fpu/operands.h"
#include "tests/fpu/x87_unit.h"

namespace fpu_agreement {

using fpu::soft::Extended;
using fpu_operands::text;

// Copies the raw sign-and-exponent word and the significand, with no arithmetic in between, so a
// NaN's payload or an unusual encoding is handed on as it stands.
inline x87_unit::Bits unit_bits(Extended value) {
  return {value.sign_exponent(), value.significand()};
}

// Goes through Extended so that the model's and the unit's results print in one format and can be
// compared by eye.
inline std::string text(x87_unit::Bits bits) {
  return text(Extended::from_bits(bits.sign_exponent, bits.significand));
}
// Prints the unit's whole integer, though only its low 16 bits are compared, so a report also
// shows the bits above them.
inline std::string text(std::int64_t value) {
  return "int64 " + std::to_string(value);
}

inline bool identical(Extended soft, x87_unit::Bits unit) {
  return unit_bits(soft) == unit;
}
// Compares bits because == would call 0.0f and -0.0f equal and would call a NaN different from
// itself.
inline bool identical(float soft, float unit) {
  return std::bit_cast<std::uint32_t>(soft) == std::bit_cast<std::uint32_t>(unit);
}
inline bool identical(double soft, double unit) {
  return std::bit_cast<std::uint64_t>(soft) == std::bit_cast<std::uint64_t>(unit);
}
// A coordinate is the low 16 bits of the unit's 64-bit integer.
inline bool identical(std::int16_t soft, std::int64_t unit) {
  // An integer of 40000 becomes -25536 here, and 65537 becomes 1. The x87's masked invalid result,
  // -2^63, has only zeros in its low 16 bits, so it matches a model result of 0.
  return soft == static_cast<std::int16_t>(static_cast<std::uint16_t>(unit));
}

// The model's result of one operation, with what it raised and counted.
template <typename Operation>
auto run_soft(Operation operation) {
  // What the model raises is held in static state, so anything left by an earlier operation has to
  // go first or it would be charged to this one. The operation must then run before take_pending
  // collects its faults.
  fpu::soft::Model::reset();
  const auto value = operation();
  return std::pair{value, fpu::soft::Model::take_pending()};
}

// Gathers the cases of one test and gives the verdict in its destructor, so it has to go out of
// scope while that test is still running. It can't be copied, since each copy would deliver a
// verdict of its own.
class Tally {
 public:
  explicit Tally(std::string name) : name_(std::move(name)) {}
  Tally(const Tally&) = delete;
  Tally& operator=(const Tally&) = delete;
  ~Tally() {
    EXPECT_EQ(differences_, 0) << name_ << ": " << differences_ << " of " << cases_
                               << " cases differ from the unit";
    // A tally of nothing would pass whatever the model did.
    EXPECT_GT(cases_, 0) << name_ << ": no case was checked";
  }

  // `operation` describes the case; it is called only to report a difference.
  template <typename Describe, typename SoftValue, typename UnitValue>
  void check(const Describe& operation, const std::pair<SoftValue, fpu::Pending>& soft,
             const x87_unit::Outcome<UnitValue>& unit) {
    ++cases_;
    const bool same_value = identical(soft.first, unit.value);
    const bool same_flags = soft.second.flags == unit.flags;
    if (same_value && same_flags) {
      return;
    }
    // The increment comes before the limit is tested, so the eleventh difference is no longer
    // printed but still enters the total that the destructor reports.
    if (++differences_ <= reported) {
      ADD_FAILURE() << name_ << ": " << operation() << "\n  model " << text(soft.first) << " flags "
                    << soft.second.flags << "\n  unit  " << text(unit.value) << " flags "
                    << unit.flags;
    }
  }

  // A conversion to a coordinate counts as failed exactly when the unit raised invalid.
  template <typename Describe>
  void check_failure_count(const Describe& operation,
                           const std::pair<std::int16_t, fpu::Pending>& soft,
                           const x87_unit::Outcome<std::int64_t>& unit) {
    // Compares only the count of failed conversions. It leaves cases_ alone because
    // check_coordinate has already passed the same case to check.
    const std::uint32_t expected = (unit.flags & fpu::invalid_flag) != 0 ? 1 : 0;
    if (soft.second.failed_conversions != expected && ++differences_ <= reported) {
      ADD_FAILURE() << name_ << ": " << operation() << " counted " << soft.second.failed_conversions
                    << " failed conversions, expected " << expected;
    }
  }

  long cases() const { return cases_; }

 private:
  // The limit is shared by check and check_failure_count, as both advance differences_.
  static constexpr long reported = 10;
  std::string name_;
  long cases_ = 0;
  long differences_ = 0;
};

// + - * / of two extended values.
inline void check_extended_pair(Tally& tally, Extended a, Extended b) {
  const x87_unit::Bits x = unit_bits(a);
  const x87_unit::Bits y = unit_bits(b);
  // The inner lambda holds its own copies of the operands and the symbol, because it outlives the
  // call to shown. The text is built only if check calls it, which spares the string work for
  // cases that agree.
  const auto shown = [&](const char* operation) {
    return [=] { return text(a) + operation + text(b); };
  };
  tally.check(shown(" + "), run_soft([&] { return a + b; }), x87_unit::add(x, y));
  tally.check(shown(" - "), run_soft([&] { return a - b; }), x87_unit::subtract(x, y));
  tally.check(shown(" * "), run_soft([&] { return a * b; }), x87_unit::multiply(x, y));
  tally.check(shown(" / "), run_soft([&] { return a / b; }), x87_unit::divide(x, y));
}

// + - * / of an extended value and a memory operand, on either side.
template <typename Operand>
void check_mixed_pair(Tally& tally, Extended a, Operand b) {
  const x87_unit::Bits x = unit_bits(a);
  const auto shown = [&](const char* operation, bool operand_first) {
    return [=] {
      return operand_first ? text(b) + operation + text(a) : text(a) + operation + text(b);
    };
  };
  tally.check(shown(" + ", false), run_soft([&] { return a + b; }), x87_unit::add(x, b));
  // Both orders of a sum or product are held to the same unit result, so the model's two forms
  // must agree in bits and flags, NaN operands included.
  tally.check(shown(" + ", true), run_soft([&] { return b + a; }), x87_unit::add(x, b));
  tally.check(shown(" - ", false), run_soft([&] { return a - b; }), x87_unit::subtract(x, b));
  // Order matters here: with a = 2 and b = 6, a - b is -4 and b - a is 4, so the swapped form
  // needs its own unit operation. The same holds for the quotient below.
  tally.check(shown(" - ", true), run_soft([&] { return b - a; }), x87_unit::subtract_from(x, b));
  tally.check(shown(" * ", false), run_soft([&] { return a * b; }), x87_unit::multiply(x, b));
  tally.check(shown(" * ", true), run_soft([&] { return b * a; }), x87_unit::multiply(x, b));
  tally.check(shown(" / ", false), run_soft([&] { return a / b; }), x87_unit::divide(x, b));
  tally.check(shown(" / ", true), run_soft([&] { return b / a; }), x87_unit::divide_into(x, b));
}

// The two formats are separate cases because they can fail separately: 2^200 overflows a single
// but fits a double.
inline void check_stores(Tally& tally, Extended value) {
  const x87_unit::Bits x = unit_bits(value);
  tally.check([=] { return "store_single " + text(value); },
              run_soft([&] { return fpu::soft::Model::store_single(value); }),
              x87_unit::store_single(x));
  tally.check([=] { return "store_double " + text(value); },
              run_soft([&] { return fpu::soft::Model::store_double(value); }),
              x87_unit::store_double(x));
}

inline void check_coordinate(Tally& tally, Extended value) {
  const auto shown = [=] { return "to_coordinate " + text(value); };
  // One run on each side serves both checks, so the value, the flags and the failure count all
  // belong to the same conversion.
  const auto soft = run_soft([&] { return fpu::soft::Model::to_coordinate(value); });
  const auto unit = x87_unit::truncate_to_integer(unit_bits(value));
  tally.check(shown, soft, unit);
  tally.check_failure_count(shown, soft, unit);
}

template <typename Operand>
void check_load(Tally& tally, Operand operand) {
  // The flags matter for a load too: on the x87, loading a signalling NaN from a float or double
  // raises invalid.
  tally.check([=] { return "load " + text(operand); }, run_soft([&] { return Extended{operand}; }),
              x87_unit::load(operand));
}

// Negation has to flip the sign of zero as well: +0 becomes -0, whereas computing 0 - value would
// give +0.
inline void check_negation(Tally& tally, Extended value) {
  tally.check([=] { return "negation of " + text(value); }, run_soft([&] { return -value; }),
              x87_unit::negate(unit_bits(value)));
}

}  // namespace fpu_agreement
