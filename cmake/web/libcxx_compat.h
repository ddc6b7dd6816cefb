// Forced into every source of the web build: what the C++ library of Debian's Emscripten (libc++
// 13) lacks of C++20 and the program uses. Clang's builtin is what later libc++ versions define
// std::bit_cast with.
#pragma once

#include <version>

#if defined(_LIBCPP_VERSION) && !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
