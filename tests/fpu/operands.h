// Operands for the arithmetic tests: the edges of each format, and random bit patterns drawn
// toward where arithmetic goes wrong (exponents near each other, near the ends of each format's
// range, significands with long runs of equal bits that make ties), with every class of value.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/services/fpu/soft/model.h"

namespace fpu_operands {

using fpu::soft::Extended;

constexpr int bias = 16383;
constexpr std::uint64_t integer_bit = std::uint64_t{1} << 63;

inline Extended extended(int biased_exponent, std::uint64_t significand, bool negative = false) {
  return Extended::from_bits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased_exponent),
                             significand);
}

inline Extended negated(Extended value) {
  return Extended::from_bits(value.sign_exponent() ^ 0x8000, value.significand());
}

inline std::string text(Extended value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04x:%016llx", value.sign_exponent(),
                static_cast<unsigned long long>(value.significand()));
  return buffer;
}

inline std::string text(float value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "single %08x (%.9g)", std::bit_cast<std::uint32_t>(value),
                static_cast<double>(value));
  return buffer;
}

inline std::string text(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "double %016llx (%.17g)",
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)), value);
  return buffer;
}

inline std::string text(std::int16_t value) {
  return "int16 " + std::to_string(value);
}
inline std::string text(int value) {
  return "int32 " + std::to_string(value);
}

inline float single_from_bits(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}
inline double double_from_bits(std::uint64_t bits) {
  return std::bit_cast<double>(bits);
}

// Both signs of each magnitude.
inline std::vector<Extended> extended_edges() {
  const std::vector<Extended> magnitudes = {
      extended(0, 0),                             // zero
      extended(0, 1),                             // the smallest denormal
      extended(0, 0x7FFF'FFFF'FFFF'FFFF),         // the largest denormal
      extended(0, 0x4000'0000'0000'0001),         // a denormal with a low bit
      extended(0, integer_bit),                   // the smallest pseudo-denormal
      extended(0, 0xFFFF'FFFF'FFFF'FFFF),         // the largest pseudo-denormal
      extended(1, integer_bit),                   // the smallest normal
      extended(1, integer_bit | 1),               //
      extended(2, 0xC000'0000'0000'0000),         // a small normal that halves to a tie
      extended(0x7FFE, 0xFFFF'FFFF'FFFF'FFFF),    // the largest normal
      extended(0x7FFE, integer_bit),              //
      extended(0x7FFD, 0xFFFF'FFFF'FFFF'FFFF),    //
      extended(bias, integer_bit),                // 1
      extended(bias, integer_bit | 1),            // 1 + ulp
      extended(bias, 0xFFFF'FFFF'FFFF'FFFF),      // 2 - ulp
      extended(bias - 1, 0xFFFF'FFFF'FFFF'FFFF),  // 1 - ulp/2
      extended(bias + 1, 0xC000'0000'0000'0000),  // 3
      extended(bias - 63, integer_bit),           // one ulp of 1
      extended(bias - 64, integer_bit),           // half an ulp of 1: a tie beside it
      extended(bias - 64, 0xC000'0000'0000'0000),
      extended(bias, 0x8000'0000'8000'0000),  // 1 + 2^-32, whose square is a tie
      extended(bias, 0x8000'0000'8000'0001),
      extended(bias - 4, 0x80AD'F500'0000'0000),  // 0.0628318 as a single
      // 2^63 and its neighbours, and values whose low 16 bits wrap
      extended(bias + 63, integer_bit), extended(bias + 63, integer_bit | 1),
      extended(bias + 62, 0xFFFF'FFFF'FFFF'FFFF), extended(bias + 64, integer_bit),
      extended(bias + 16, 0x8032'4000'0000'0000),  // 65636.5: 100.5 beyond 65536
      extended(bias + 15, 0xFFFF'0000'0000'0000),  // 65535
      extended(bias + 14, 0xFFFF'0000'0000'0000),  // 32767.5
      extended(bias + 15, 0x8000'8000'0000'0000),  // 32768.5
      extended(bias - 1, 0xFFFF'FFFF'FFFF'FFFF),   // just under 1
      extended(bias, 0xC000'0000'0000'0000),       // 1.5
      // the largest single, a tie above it, just under the tie, and 2^128
      extended(bias + 127, 0xFFFF'FF00'0000'0000), extended(bias + 127, 0xFFFF'FF80'0000'0000),
      extended(bias + 127, 0xFFFF'FF7F'FFFF'FFFF), extended(bias + 128, integer_bit),
      // the smallest single denormal, its half (a tie with 0), above it, 1.5 of it (a tie),
      // a tie between the largest single denormal and the smallest normal, which is next
      extended(bias - 149, integer_bit), extended(bias - 150, integer_bit),
      extended(bias - 150, integer_bit | 1), extended(bias - 149, 0xC000'0000'0000'0000),
      extended(bias - 127, 0xFFFF'FF00'0000'0000), extended(bias - 126, integer_bit),
      // the same for doubles
      extended(bias + 1023, 0xFFFF'FFFF'FFFF'F800), extended(bias + 1023, 0xFFFF'FFFF'FFFF'FC00),
      extended(bias + 1023, 0xFFFF'FFFF'FFFF'FBFF), extended(bias + 1024, integer_bit),
      extended(bias - 1074, integer_bit), extended(bias - 1075, integer_bit),
      extended(bias - 1075, integer_bit | 1), extended(bias - 1074, 0xC000'0000'0000'0000),
      extended(bias - 1023, 0xFFFF'FFFF'FFFF'F800), extended(bias - 1022, integer_bit),
      // ties of rounding to a single and to a double, to even downward and upward
      extended(bias, 0x8000'0080'0000'0000), extended(bias, 0x8000'0180'0000'0000),
      extended(bias, 0x8000'0000'0000'0400), extended(bias, 0x8000'0000'0000'0C00),
      // powers of two whose products and quotients overflow or underflow
      extended(bias + 8191, integer_bit), extended(bias - 8192, integer_bit),
      extended(bias + 16000, integer_bit), extended(bias - 16000, integer_bit),
      extended(bias + 64, 0xFFFF'FFFF'FFFF'FFFF),
      // infinity, NaNs quiet and signalling, and the unsupported formats
      extended(0x7FFF, integer_bit), extended(0x7FFF, 0xC000'0000'0000'0000),
      extended(0x7FFF, 0xC000'0000'0000'0001), extended(0x7FFF, 0xFFFF'FFFF'FFFF'FFFF),
      extended(0x7FFF, integer_bit | 1), extended(0x7FFF, 0xBFFF'FFFF'FFFF'FFFF),
      extended(bias, 0x4000'0000'0000'0000),                         // unnormal
      extended(bias, 0),                                             // pseudo-zero
      extended(0x7FFE, 0x7FFF'FFFF'FFFF'FFFF), extended(0x7FFF, 0),  // pseudo-infinity
      extended(0x7FFF, 0x4000'0000'0000'0001),                       // pseudo-NaN
  };
  std::vector<Extended> edges;
  for (const Extended value : magnitudes) {
    edges.push_back(value);
    edges.push_back(negated(value));
  }
  return edges;
}

inline std::vector<float> single_edges() {
  const std::vector<std::uint32_t> magnitudes = {0x0000'0000,
                                                 0x0000'0001,
                                                 0x007F'FFFF,
                                                 0x0080'0000,
                                                 0x0080'0001,
                                                 0x7F7F'FFFF,
                                                 0x3F80'0000,
                                                 0x3F80'0001,
                                                 0x3FC0'0000,
                                                 0x3D80'ADF5 /* 0.0628318 */,
                                                 0x4F00'0000,
                                                 0x5F00'0000 /* 2^63 */,
                                                 0x4780'0000 /* 65536 */,
                                                 0x7F80'0000,
                                                 0x7FC0'0000,
                                                 0x7FC0'0001,
                                                 0x7FFF'FFFF,
                                                 0x7F80'0001,
                                                 0x7FBF'FFFF,
                                                 0x7FA0'0000};
  std::vector<float> edges;
  for (const std::uint32_t bits : magnitudes) {
    edges.push_back(single_from_bits(bits));
    edges.push_back(single_from_bits(bits | 0x8000'0000));
  }
  return edges;
}

inline std::vector<double> double_edges() {
  const std::vector<std::uint64_t> magnitudes = {
      0x0000'0000'0000'0000, 0x0000'0000'0000'0001,
      0x000F'FFFF'FFFF'FFFF, 0x0010'0000'0000'0000,
      0x0010'0000'0000'0001, 0x7FEF'FFFF'FFFF'FFFF,
      0x3FF0'0000'0000'0000, 0x3FF0'0000'0000'0001,
      0x3FF8'0000'0000'0000, 0x3FB0'15BE'AE26'1898 /* 0.0628318 */,
      0x41E0'0000'0000'0000, 0x43E0'0000'0000'0000,
      0x40F0'0000'0000'0000, 0x47EF'FFFF'E000'0000 /* the largest single */,
      0x7FF0'0000'0000'0000, 0x7FF8'0000'0000'0000,
      0x7FF8'0000'0000'0001, 0x7FFF'FFFF'FFFF'FFFF,
      0x7FF0'0000'0000'0001, 0x7FF7'FFFF'FFFF'FFFF};
  std::vector<double> edges;
  for (const std::uint64_t bits : magnitudes) {
    edges.push_back(double_from_bits(bits));
    edges.push_back(double_from_bits(bits | 0x8000'0000'0000'0000));
  }
  return edges;
}

inline std::vector<std::int16_t> int16_edges() {
  return {0, 1, -1, 2, 3, -3, 159, 319, 480, -32768, 32767, 16384, -16385};
}

inline std::vector<int> int32_edges() {
  return {0,
          1,
          -1,
          3,
          65536,
          -65537,
          std::numeric_limits<int>::max(),
          std::numeric_limits<int>::min(),
          0x0100'0001,
          0x7FFF'FFFD};
}

// Random operands of every class, drawn from a fixed seed.
class RandomOperands {
 public:
  explicit RandomOperands(std::uint64_t seed) : engine_(seed) {}

  std::uint64_t bits() { return engine_(); }
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
  bool chance(int percent) { return between(0, 99) < percent; }

  // Either random bits or a pattern that makes ties and carries: a few ones, or long runs.
  std::uint64_t significand_bits() {
    switch (between(0, 5)) {
      case 0:
        return std::uint64_t{1} << between(0, 63) | std::uint64_t{1} << between(0, 63);
      case 1:
        return ~std::uint64_t{0} << between(0, 63);
      case 2:
        return ~std::uint64_t{0} >> between(0, 63);
      case 3:
        return bits() & ~std::uint64_t{0} << between(0, 63);
      default:
        return bits();
    }
  }

  int normal_exponent() {
    const int choice = between(0, 99);
    int exponent;
    if (choice < 40) {
      exponent = bias + between(-80, 80);
    } else if (choice < 60) {
      exponent = between(1, 0x7FFE);
    } else if (choice < 72) {
      exponent = 0x7FFE - between(0, 70);
    } else if (choice < 84) {
      exponent = 1 + between(0, 70);
    } else {
      // near where singles and doubles overflow, underflow and lose their last denormal
      static constexpr int edges[] = {126,  127,  128,   -125,  -126,  -127,  -149,  -150, -151,
                                      1023, 1024, -1021, -1022, -1023, -1074, -1075, -1076};
      exponent = bias + edges[between(0, 16)] + between(-2, 2);
    }
    return exponent;
  }

  Extended extended_value() {
    const bool negative = chance(50);
    const int choice = between(0, 99);
    if (choice < 62) {
      return extended(normal_exponent(), integer_bit | significand_bits(), negative);
    }
    if (choice < 70) {
      return extended(0, significand_bits() >> between(1, 63), negative);  // denormal
    }
    if (choice < 72) {
      return extended(0, integer_bit | significand_bits(), negative);  // pseudo-denormal
    }
    if (choice < 76) {
      return extended(0, 0, negative);
    }
    if (choice < 80) {
      return extended(0x7FFF, integer_bit, negative);
    }
    if (choice < 86) {
      const std::uint64_t payload = significand_bits() & 0x7FFF'FFFF'FFFF'FFFF;
      return extended(0x7FFF, integer_bit | (payload != 0 ? payload : 1), negative);  // NaN
    }
    if (choice < 90) {
      // unnormals, pseudo-zeros, pseudo-infinities and pseudo-NaNs
      const int exponent = chance(70) ? normal_exponent() : 0x7FFF;
      return extended(exponent, significand_bits() & 0x7FFF'FFFF'FFFF'FFFF, negative);
    }
    return extended(normal_exponent(), integer_bit | significand_bits(), negative);
  }

  // A second operand, often close in exponent to the first, where sums cancel and round.
  Extended extended_beside(Extended first) {
    if (!chance(60) || first.exponent() == 0 || first.exponent() == 0x7FFF) {
      return extended_value();
    }
    const int exponent = std::clamp(first.exponent() + between(-66, 66), 1, 0x7FFE);
    return extended(exponent, integer_bit | significand_bits(), chance(50));
  }

  float single_value() {
    const int choice = between(0, 99);
    std::uint32_t exponent;
    if (choice < 45) {
      exponent = static_cast<std::uint32_t>(between(0, 255));
    } else if (choice < 80) {
      exponent = static_cast<std::uint32_t>(127 + between(-30, 30));
    } else if (choice < 92) {
      exponent = 0;
    } else {
      exponent = 255;
    }
    std::uint32_t fraction = static_cast<std::uint32_t>(significand_bits() >> 41);
    if (exponent == 255 && chance(30)) {
      fraction = 0;  // infinity
    }
    return single_from_bits((chance(50) ? 0x8000'0000u : 0u) | exponent << 23 | fraction);
  }

  double double_value() {
    const int choice = between(0, 99);
    std::uint64_t exponent;
    if (choice < 45) {
      exponent = static_cast<std::uint64_t>(between(0, 2047));
    } else if (choice < 80) {
      exponent = static_cast<std::uint64_t>(1023 + between(-70, 70));
    } else if (choice < 92) {
      exponent = 0;
    } else {
      exponent = 2047;
    }
    std::uint64_t fraction = significand_bits() >> 12;
    if (exponent == 2047 && chance(30)) {
      fraction = 0;
    }
    return double_from_bits((chance(50) ? std::uint64_t{1} << 63 : 0) | exponent << 52 | fraction);
  }

  std::int16_t int16_value() {
    return static_cast<std::int16_t>(chance(50) ? between(-1000, 1000) : between(-32768, 32767));
  }

  int int32_value() { return chance(50) ? between(-100000, 100000) : static_cast<int>(bits()); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace fpu_operands
