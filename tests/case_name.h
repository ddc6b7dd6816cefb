// Names for the cases of parameterised tests, made from each case's own data, so that a test's
// name says what it checks, reads the same after every build and can be picked with ctest -R.
// A name holds only letters, digits and underscores, as googletest requires. And the text of a
// case's fields for its PrintTo, which a failure shows: googletest would otherwise print a C
// string's address and a struct's bytes.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace testing_support {

// A signed number as a name: 5, Minus5.
inline std::string number_name(long long value) {
  return value < 0 ? "Minus" + std::to_string(-value) : std::to_string(value);
}

// Text as a name: letters and digits as they are, a space as an underscore, control characters
// and punctuation as short words between underscores ("a\nb" is a_lf_b, "" is empty).
inline std::string text_name(std::string_view text) {
  if (text.empty()) {
    return "empty";
  }
  std::string name;
  bool after_word = false;  // a letter or digit next needs an underscore between
  const auto word = [&](std::string_view spelled) {
    if (!name.empty() && name.back() != '_') {
      name += '_';
    }
    name += spelled;
    after_word = true;
  };
  for (const char c : text) {
    const bool was_after_word = after_word;
    after_word = false;
    switch (c) {
      case ' ':
      case '_':
        name += '_';
        break;
      case '\r':
        word("cr");
        break;
      case '\n':
        word("lf");
        break;
      case '\b':
        word("bs");
        break;
      case '\t':
        word("tab");
        break;
      case '\a':
        word("bell");
        break;
      case '%':
        word("percent");
        break;
      case '.':
        word("point");
        break;
      case '-':
        word("minus");
        break;
      case '+':
        word("plus");
        break;
      case '!':
        word("bang");
        break;
      case '[':
        word("open");
        break;
      case ']':
        word("close");
        break;
      case '(':
        word("paren");
        break;
      case '>':
        word("gt");
        break;
      case '=':
        word("eq");
        break;
      case ':':
        word("colon");
        break;
      default:
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
          if (was_after_word) {
            name += '_';
          }
          name += c;
        } else {
          static constexpr char hex[] = "0123456789abcdef";
          const auto byte = static_cast<unsigned char>(c);
          word(std::string{'x', hex[byte >> 4], hex[byte & 15]});
        }
    }
  }
  return name;
}

// A string as a failure shows it: quoted and escaped, or none for a null pointer.
inline std::string quoted(const std::string& text) {
  return testing::PrintToString(text);
}
inline std::string quoted(const char* text) {
  return text == nullptr ? "none" : quoted(std::string{text});
}

}  // namespace testing_support
