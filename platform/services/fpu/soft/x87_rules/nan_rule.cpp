/*
 * Classifies both operands once, then settles the result in a fixed order: unsupported formats,
 * operands without a NaN, and last the choice between NaNs.
 */
#include "platform/services/fpu/soft/x87_rules/nan_rule.h"

namespace fpu::soft {
namespace {

bool is_nan(Kind kind) {
  return kind == Kind::quiet_nan || kind == Kind::signalling_nan;
}

Extended quieted(Extended nan) {
  return Extended::from_bits(nan.sign_exponent(), nan.significand() | quiet_bit);
}

}  // namespace

Extended invalid_operation() {
  set_flag(invalid_flag);
  return indefinite;
}

std::optional<Extended> x87_nan_choice(Extended a, Extended b) {
  const Kind a_kind = kind_of(a);
  const Kind b_kind = kind_of(b);
  if (a_kind == Kind::unsupported || b_kind == Kind::unsupported) {
    return invalid_operation();
  }
  if (!is_nan(a_kind) && !is_nan(b_kind)) {
    return std::nullopt;
  }
  // Raised even when the other operand, a quiet NaN, is the one returned.
  if (a_kind == Kind::signalling_nan || b_kind == Kind::signalling_nan) {
    set_flag(invalid_flag);
  }
  if (!is_nan(b_kind)) {
    return quieted(a);
  }
  if (!is_nan(a_kind)) {
    return quieted(b);
  }
  // Compared before quieting: a signalling 0xBFFF'FFFF'FFFF'FFFF loses to a quiet
  // 0xC000'0000'0000'0000, but would win with its quiet bit already set.
  if (a.significand() != b.significand()) {
    return quieted(a.significand() > b.significand() ? a : b);
  }
  // If the signs match too, the operands are identical and either serves.
  return quieted(a.negative() ? b : a);
}

}  // namespace fpu::soft
