/*
 * Handles the two routes by which SDL reports typing. translate_key_down sorts a key press into a
 * host chord, a character for the program or `nothing`, while decode_utf8 reads one code point at
 * a time from SDL's text input. Printable keys give `nothing` on the first route, so they are not
 * typed twice. Neither route keeps state between calls.
 */
#include "platform/displays/window/window_keys.h"

namespace host::window_keys {
namespace {

constexpr int backspace = 0x08;
constexpr int tab = 0x09;
constexpr int line_feed = 0x0A;
constexpr int carriage_return = 0x0D;
constexpr int escape = 0x1B;
constexpr int delete_character = 0x7F;

constexpr Press nothing{Meaning::nothing, 0};
constexpr Press key(int character) {
  return Press{Meaning::key, character};
}

bool is_function_key(SDL_Keycode sym) {
  // Two ranges, because SDL's codes for arrow, editing and keypad keys lie between F12 and F13.
  return (sym >= SDLK_F1 && sym <= SDLK_F12) || (sym >= SDLK_F13 && sym <= SDLK_F24);
}

bool is_arrow_or_editing_key(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_LEFT:
    case SDLK_RIGHT:
    case SDLK_INSERT:
    case SDLK_DELETE:
    case SDLK_HOME:
    case SDLK_END:
    case SDLK_PAGEUP:
    case SDLK_PAGEDOWN:
      return true;
    default:
      return false;
  }
}

// The keypad's digits and point type text with Num Lock on and are arrow and editing keys
// with it off.
bool is_keypad_digit_or_point(SDL_Keycode sym) {
  // SDL orders the keypad digits 1 to 9, then 0.
  return (sym >= SDLK_KP_1 && sym <= SDLK_KP_0) || sym == SDLK_KP_PERIOD;
}

// Ctrl with a letter or one of [ \ ] gives the control code, as a PC keyboard did.
int control_code(SDL_Keycode sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) {
    // Ctrl+A gives 1 and Ctrl+Z gives 26.
    return static_cast<int>(sym - SDLK_a) + 1;
  }
  switch (sym) {
    case SDLK_LEFTBRACKET:
      return escape;
    case SDLK_BACKSLASH:
      return 0x1C;
    case SDLK_RIGHTBRACKET:
      return 0x1D;
    default:
      return -1;
  }
}

}  // namespace

Press translate_key_down(const SDL_Keysym& key_sym) {
  const SDL_Keycode sym = key_sym.sym;
  const bool alt = (key_sym.mod & KMOD_ALT) != 0;
  const bool ctrl = (key_sym.mod & KMOD_CTRL) != 0;
  const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER || sym == SDLK_RETURN2;

  if (enter && alt) {
    return Press{Meaning::toggle_fullscreen, 0};
  }
  // Must come before control_code, which would turn Ctrl+C into character 3.
  if (ctrl && (sym == SDLK_c || sym == SDLK_PAUSE)) {
    return Press{Meaning::break_program, 0};
  }
  if (enter) {
    return key(ctrl ? line_feed : carriage_return);
  }
  switch (sym) {
    case SDLK_BACKSPACE:
      return key(ctrl ? delete_character : backspace);
    case SDLK_TAB:
      return key(tab);
    case SDLK_ESCAPE:
      return key(escape);
    default:
      break;
  }
  if (is_function_key(sym) || is_arrow_or_editing_key(sym)) {
    return key(0);
  }
  if (is_keypad_digit_or_point(sym)) {
    return (key_sym.mod & KMOD_NUM) != 0 ? nothing : key(0);
  }
  // With Alt also held, the chord is left to text input.
  if (ctrl && !alt) {
    // Other Ctrl chords type nothing; SDL sends no text for them either.
    const int code = control_code(sym);
    return code >= 0 ? key(code) : nothing;
  }
  return nothing;
}

// `utf8` must not be empty, since its first byte is read unchecked. Malformed input gives U+FFFD,
// which for_each_typed_character passes on as 0.
CodePoint decode_utf8(std::string_view utf8) {
  const auto lead = static_cast<unsigned char>(utf8[0]);
  std::size_t length = 1;
  char32_t value = lead;
  if (lead >= 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else if (lead >= 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0x80) {
    return CodePoint{0xFFFD, 1};  // a continuation byte with no lead
  }
  if (length > utf8.size()) {
    return CodePoint{0xFFFD, utf8.size()};
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(utf8[i]);
    if ((next & 0xC0) != 0x80) {
      // The offending byte is not consumed: C3 41 gives U+FFFD with length 1, and the next call
      // reads 41 as "A".
      return CodePoint{0xFFFD, i};
    }
    // For C3 A9, 0x03 shifted left by six, joined with 0x29, makes 0xE9.
    value = (value << 6) | (next & 0x3F);
  }
  return CodePoint{value, length};
}

}  // namespace host::window_keys
