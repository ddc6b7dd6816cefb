// MPFR as the referee of the extended format on any host: values moved in and out exactly, the
// exponent ranges of the three formats (MPFR's significands lie in [1/2, 1), so its exponents
// are one above IEEE's), and distances in units in the last place.
#pragma once

#include <gmp.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
// mpfr.h after the C headers whose types it uses.
#include <mpfr.h>

#include "platform/services/fpu/soft/model.h"

namespace mpfr_referee {

using fpu::soft::Extended;

constexpr int bias = 16383;

class Number {
 public:
  explicit Number(mpfr_prec_t precision) { mpfr_init2(value_, precision); }
  ~Number() { mpfr_clear(value_); }
  Number(const Number&) = delete;
  Number& operator=(const Number&) = delete;
  mpfr_ptr get() { return value_; }
  mpfr_srcptr get() const { return value_; }

 private:
  mpfr_t value_;
};

class Integer {
 public:
  Integer() { mpz_init(value_); }
  ~Integer() { mpz_clear(value_); }
  Integer(const Integer&) = delete;
  Integer& operator=(const Integer&) = delete;
  mpz_ptr get() { return value_; }
  mpz_srcptr get() const { return value_; }

 private:
  mpz_t value_;
};

// A format's range of exponents while in scope, with its denormals: the smallest denormal is
// 2^(emin - 1) in MPFR's terms.
class ExponentRange {
 public:
  ExponentRange(mpfr_exp_t emin, mpfr_exp_t emax)
      : saved_emin_(mpfr_get_emin()), saved_emax_(mpfr_get_emax()) {
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
  }
  ~ExponentRange() {
    mpfr_set_emin(saved_emin_);
    mpfr_set_emax(saved_emax_);
  }
  ExponentRange(const ExponentRange&) = delete;
  ExponentRange& operator=(const ExponentRange&) = delete;

  static ExponentRange extended() { return ExponentRange(-16444, 16384); }
  static ExponentRange single() { return ExponentRange(-148, 128); }
  static ExponentRange double_format() { return ExponentRange(-1073, 1024); }

 private:
  mpfr_exp_t saved_emin_;
  mpfr_exp_t saved_emax_;
};

inline void set_unsigned(mpz_ptr integer, std::uint64_t value) {
  mpz_import(integer, 1, 1, sizeof value, 0, 0, &value);
}

inline std::uint64_t get_unsigned(mpz_srcptr integer) {
  std::uint64_t value = 0;
  mpz_export(&value, nullptr, 1, sizeof value, 0, 0, integer);
  return value;
}

// A number of the format (zero, denormal, normal or infinity), exactly.
inline void set_exactly(mpfr_ptr target, Extended value) {
  const bool negative = value.negative();
  if (value.exponent() == 0x7FFF) {
    mpfr_set_inf(target, negative ? -1 : 1);
    return;
  }
  if (value.significand() == 0) {
    mpfr_set_zero(target, negative ? -1 : 1);
    return;
  }
  Integer significand;
  set_unsigned(significand.get(), value.significand());
  if (negative) {
    mpz_neg(significand.get(), significand.get());
  }
  const int exponent = value.exponent() + (value.exponent() == 0 ? 1 : 0);
  mpfr_set_z_2exp(target, significand.get(), exponent - bias - 63, MPFR_RNDN);
}

// A value of at most 64 bits within the extended range, denormals already rounded to theirs.
inline Extended extended_from(mpfr_srcptr value) {
  const std::uint16_t sign = mpfr_signbit(value) ? 0x8000 : 0;
  if (mpfr_nan_p(value)) {
    return Extended::from_bits(0xFFFF, 0xC000'0000'0000'0000);
  }
  if (mpfr_inf_p(value)) {
    return Extended::from_bits(sign | 0x7FFF, std::uint64_t{1} << 63);
  }
  if (mpfr_zero_p(value)) {
    return Extended::from_bits(sign, 0);
  }
  Number rounded(64);
  mpfr_set(rounded.get(), value, MPFR_RNDN);
  Integer significand;
  const mpfr_exp_t scale = mpfr_get_z_2exp(significand.get(), rounded.get());
  mpz_abs(significand.get(), significand.get());
  std::uint64_t bits = get_unsigned(significand.get());
  long exponent = scale + 63 + bias;
  if (exponent < 1) {
    bits >>= 1 - exponent;
    exponent = 0;
  }
  return Extended::from_bits(static_cast<std::uint16_t>(sign | exponent), bits);
}

// The position of a number of the format among all of them, so that neighbours differ by one.
__extension__ typedef __int128 Ordinal;
inline Ordinal ordinal(Extended value) {
  const Ordinal magnitude =
      value.exponent() == 0
          ? Ordinal{value.significand()}
          : (Ordinal{value.exponent()} << 63) + (value.significand() & ~(std::uint64_t{1} << 63));
  return value.negative() ? -magnitude : magnitude;
}

// |value - exact| in units of the last place of the extended numbers around exact.
inline double error_in_ulps(Extended value, mpfr_srcptr exact) {
  Number ours(64);
  set_exactly(ours.get(), value);
  // Close as they are, the difference of the two is exact in this many bits.
  Number difference(mpfr_get_prec(exact) + 80);
  mpfr_sub(difference.get(), ours.get(), exact, MPFR_RNDN);
  if (mpfr_zero_p(difference.get())) {
    return 0;
  }
  // An ulp is 2^(e - 64) for exact in [2^(e-1), 2^e), and never below the smallest denormal.
  mpfr_exp_t exponent = mpfr_zero_p(exact) ? -16444 : mpfr_get_exp(exact);
  if (exponent < -16381) {
    exponent = -16381;
  }
  mpfr_mul_2si(difference.get(), difference.get(), 64 - exponent, MPFR_RNDN);
  return std::fabs(mpfr_get_d(difference.get(), MPFR_RNDN));
}

}  // namespace mpfr_referee
