// What the window's keyboard means to the PC: which key presses are keys to the program and
// which character each gives, and the chords the host keeps for itself.
#pragma once

#include <SDL_keyboard.h>

#include <cstddef>
#include <string_view>

namespace host::window_keys {

enum class Meaning {
  nothing,            // a modifier alone, or a key whose character comes as text input
  key,                // a key to the program, with its character (0 for none)
  toggle_fullscreen,  // Alt+Enter
  break_program,      // Ctrl+C, Ctrl+Break
};

struct Press {
  Meaning meaning;
  int character;
};

// A key press as SDL reports it. Keys that type a printable character give `nothing` here:
// their character comes in the text input that follows, in the keyboard's own layout.
Press translate_key_down(const SDL_Keysym& key);

// Calls `take(character)` for each character of SDL's UTF-8 text input, as the PC's code page
// (ISO 8859-1, the font's) has it, 0 for one it lacks.
template <typename Take>
void for_each_typed_character(std::string_view utf8, Take take);

// Decodes one UTF-8 sequence at the start of `utf8`: its code point, and how many bytes it took
// (at least one, so malformed text still moves on).
struct CodePoint {
  char32_t value;
  std::size_t length;
};
CodePoint decode_utf8(std::string_view utf8);

template <typename Take>
void for_each_typed_character(std::string_view utf8, Take take) {
  while (!utf8.empty()) {
    const CodePoint point = decode_utf8(utf8);
    utf8.remove_prefix(point.length);
    take(point.value <= 0xFF ? static_cast<int>(point.value) : 0);
  }
}

}  // namespace host::window_keys
