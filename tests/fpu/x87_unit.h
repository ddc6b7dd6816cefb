// The host's own x87 unit, one instruction at a time: the referee the software model is held to.
// Each call sets 64-bit precision, rounding to nearest and every exception masked, clears the
// flags, runs exactly the instruction named (a memory operand stays a memory operand, so its
// signalling NaN meets the NaN rules as it does in the unit) and reads the status word back.
#pragma once

#if !defined(__x86_64__)
#error "x87_unit.h drives the x87 unit of an x86-64 host"
#endif

#include <cstdint>
#include <cstring>

namespace x87_unit {

struct Bits {
  std::uint16_t sign_exponent = 0;
  std::uint64_t significand = 0;
  friend bool operator==(const Bits&, const Bits&) = default;
};

template <typename T>
struct Outcome {
  T value;
  std::uint16_t flags;  // invalid 0x01, divide by zero 0x04, overflow 0x08
};

// Faults only: the unit also raises denormal, underflow and inexact, which are no faults here.
constexpr std::uint16_t fault_flags = 0x0D;
inline const std::uint16_t control_word = 0x037F;

inline long double to_long_double(Bits bits) {
  long double value = 0;
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &bits.significand, 8);
  std::memcpy(bytes + 8, &bits.sign_exponent, 2);
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

inline Bits bits_of(long double value) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof value);
  Bits bits;
  std::memcpy(&bits.significand, bytes, 8);
  std::memcpy(&bits.sign_exponent, bytes + 8, 2);
  return bits;
}

inline std::uint16_t faults(std::uint16_t status) {
  return status & fault_flags;
}

// Before each instruction: the control word the program runs with, and no flag raised.
#define X87_UNIT_PREPARE "fldcw %[control]\n\tfnclex\n\t"

// st(0) = a (instruction) b, both extended.
#define X87_UNIT_REGISTER_OPERATION(name, instruction)                             \
  inline Outcome<Bits> name(Bits a, Bits b) {                                      \
    long double value = to_long_double(a);                                         \
    const long double other = to_long_double(b);                                   \
    std::uint16_t status;                                                          \
    asm volatile(X87_UNIT_PREPARE instruction " %%st(1), %%st\n\tfnstsw %[status]" \
                 : "+t"(value), [status] "=a"(status)                              \
                 : "u"(other), [control] "m"(control_word));                       \
    return {bits_of(value), faults(status)};                                       \
  }

X87_UNIT_REGISTER_OPERATION(add, "fadd")
X87_UNIT_REGISTER_OPERATION(subtract, "fsub")
X87_UNIT_REGISTER_OPERATION(multiply, "fmul")
X87_UNIT_REGISTER_OPERATION(divide, "fdiv")
#undef X87_UNIT_REGISTER_OPERATION

// st(0) = a (instruction) the memory operand b; the reversed forms compute b (operation) a.
#define X87_UNIT_MEMORY_OPERATION(name, instruction, Operand)                   \
  inline Outcome<Bits> name(Bits a, Operand b) {                                \
    long double value = to_long_double(a);                                      \
    std::uint16_t status;                                                       \
    asm volatile(X87_UNIT_PREPARE instruction " %[operand]\n\tfnstsw %[status]" \
                 : "+t"(value), [status] "=a"(status)                           \
                 : [operand] "m"(b), [control] "m"(control_word));              \
    return {bits_of(value), faults(status)};                                    \
  }

X87_UNIT_MEMORY_OPERATION(add, "fadds", float)
X87_UNIT_MEMORY_OPERATION(subtract, "fsubs", float)
X87_UNIT_MEMORY_OPERATION(subtract_from, "fsubrs", float)
X87_UNIT_MEMORY_OPERATION(multiply, "fmuls", float)
X87_UNIT_MEMORY_OPERATION(divide, "fdivs", float)
X87_UNIT_MEMORY_OPERATION(divide_into, "fdivrs", float)
X87_UNIT_MEMORY_OPERATION(add, "faddl", double)
X87_UNIT_MEMORY_OPERATION(subtract, "fsubl", double)
X87_UNIT_MEMORY_OPERATION(subtract_from, "fsubrl", double)
X87_UNIT_MEMORY_OPERATION(multiply, "fmull", double)
X87_UNIT_MEMORY_OPERATION(divide, "fdivl", double)
X87_UNIT_MEMORY_OPERATION(divide_into, "fdivrl", double)
X87_UNIT_MEMORY_OPERATION(add, "fiadds", std::int16_t)
X87_UNIT_MEMORY_OPERATION(subtract, "fisubs", std::int16_t)
X87_UNIT_MEMORY_OPERATION(subtract_from, "fisubrs", std::int16_t)
X87_UNIT_MEMORY_OPERATION(multiply, "fimuls", std::int16_t)
X87_UNIT_MEMORY_OPERATION(divide, "fidivs", std::int16_t)
X87_UNIT_MEMORY_OPERATION(divide_into, "fidivrs", std::int16_t)
X87_UNIT_MEMORY_OPERATION(add, "fiaddl", std::int32_t)
X87_UNIT_MEMORY_OPERATION(subtract, "fisubl", std::int32_t)
X87_UNIT_MEMORY_OPERATION(subtract_from, "fisubrl", std::int32_t)
X87_UNIT_MEMORY_OPERATION(multiply, "fimull", std::int32_t)
X87_UNIT_MEMORY_OPERATION(divide, "fidivl", std::int32_t)
X87_UNIT_MEMORY_OPERATION(divide_into, "fidivrl", std::int32_t)
#undef X87_UNIT_MEMORY_OPERATION

// Pushes the memory operand, converted.
#define X87_UNIT_LOAD(instruction, Operand)                                     \
  inline Outcome<Bits> load(Operand operand) {                                  \
    long double value;                                                          \
    std::uint16_t status;                                                       \
    asm volatile(X87_UNIT_PREPARE instruction " %[operand]\n\tfnstsw %[status]" \
                 : "=t"(value), [status] "=a"(status)                           \
                 : [operand] "m"(operand), [control] "m"(control_word));        \
    return {bits_of(value), faults(status)};                                    \
  }

X87_UNIT_LOAD("flds", float)
X87_UNIT_LOAD("fldl", double)
X87_UNIT_LOAD("filds", std::int16_t)
X87_UNIT_LOAD("fildl", std::int32_t)
#undef X87_UNIT_LOAD

// Stores st(0) to memory, rounded to the memory operand's format, and keeps it.
#define X87_UNIT_STORE(name, instruction, Stored)                              \
  inline Outcome<Stored> name(Bits bits) {                                     \
    const long double value = to_long_double(bits);                            \
    Stored stored;                                                             \
    std::uint16_t status;                                                      \
    asm volatile(X87_UNIT_PREPARE instruction " %[stored]\n\tfnstsw %[status]" \
                 : [stored] "=m"(stored), [status] "=a"(status)                \
                 : "t"(value), [control] "m"(control_word));                   \
    return {stored, faults(status)};                                           \
  }

X87_UNIT_STORE(store_single, "fsts", float)
X87_UNIT_STORE(store_double, "fstl", double)
#undef X87_UNIT_STORE

// Truncates toward zero to a 64-bit integer and pops.
inline Outcome<std::int64_t> truncate_to_integer(Bits bits) {
  const long double value = to_long_double(bits);
  std::int64_t whole;
  std::uint16_t status;
  asm volatile(X87_UNIT_PREPARE "fisttpll %[whole]\n\tfnstsw %[status]"
               : [whole] "=m"(whole), [status] "=a"(status)
               : "t"(value), [control] "m"(control_word)
               : "st");
  return {whole, faults(status)};
}

inline Outcome<Bits> negate(Bits bits) {
  long double value = to_long_double(bits);
  std::uint16_t status;
  asm volatile(X87_UNIT_PREPARE "fchs\n\tfnstsw %[status]"
               : "+t"(value), [status] "=a"(status)
               : [control] "m"(control_word));
  return {bits_of(value), faults(status)};
}

#undef X87_UNIT_PREPARE

}  // namespace x87_unit
