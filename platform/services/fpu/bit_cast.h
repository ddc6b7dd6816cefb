// std::bit_cast, for the C++ libraries that do not have it yet (the WebAssembly build's libc++
// 13 among them); the compilers all have the builtin it is made of.
#pragma once

namespace fpu {

template <typename To, typename From>
requires(sizeof(To) == sizeof(From)) constexpr To bit_cast(const From& from) {
  return __builtin_bit_cast(To, from);
}

}  // namespace fpu
