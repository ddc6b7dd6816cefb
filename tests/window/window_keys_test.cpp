/*
 * Checks how SDL keyboard input becomes the characters a program reads, along its two paths: key
 * presses through translate_key_down and text input through for_each_typed_character. A key whose
 * text arrives as text input must mean nothing as a press, or its character would be entered
 * twice.
 */
#include "platform/displays/window/window_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::window_keys::Meaning;
using host::window_keys::translate_key_down;

// Builds a press without a keyboard: the scancode is looked up from the keycode, and the fields
// not set here stay zero.
SDL_Keysym key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Keysym k{};
  k.sym = sym;
  k.scancode = SDL_GetScancodeFromKey(sym);
  k.mod = mod;
  return k;
}

// A character of 0 does not tell the cases apart: F1 is a key with character 0, while a lone Shift
// is nothing, also with 0. So the meaning is compared as well.
struct KeyCase {
  const char* name;
  SDL_Keysym key;
  Meaning meaning;
  int character;
};

// Ctrl with a letter gives its place in the alphabet, with or without Shift: D is 4, Z is 26.
// Ctrl+C would be 3 by that rule but breaks the program instead. Num Lock decides which path
// keypad 7 takes.
TEST(WindowKeys, KeyPressesMeanWhatAPcKeyboardGave) {
  const KeyCase cases[] = {
      {"Enter", key(SDLK_RETURN), Meaning::key, '\r'},
      {"keypad Enter", key(SDLK_KP_ENTER), Meaning::key, '\r'},
      {"Ctrl+Enter", key(SDLK_RETURN, KMOD_LCTRL), Meaning::key, '\n'},
      {"Backspace", key(SDLK_BACKSPACE), Meaning::key, 8},
      {"Ctrl+Backspace", key(SDLK_BACKSPACE, KMOD_RCTRL), Meaning::key, 0x7F},
      {"Tab", key(SDLK_TAB), Meaning::key, 9},
      {"Escape", key(SDLK_ESCAPE), Meaning::key, 27},
      {"Ctrl+D", key(SDLK_d, KMOD_LCTRL), Meaning::key, 4},
      {"Ctrl+Z", key(SDLK_z, KMOD_RCTRL), Meaning::key, 26},
      {"Ctrl+Shift+A", key(SDLK_a, KMOD_LCTRL | KMOD_LSHIFT), Meaning::key, 1},
      {"Ctrl+[", key(SDLK_LEFTBRACKET, KMOD_LCTRL), Meaning::key, 27},
      {"F1", key(SDLK_F1), Meaning::key, 0},
      {"F12", key(SDLK_F12), Meaning::key, 0},
      {"F20", key(SDLK_F20), Meaning::key, 0},
      {"Left", key(SDLK_LEFT), Meaning::key, 0},
      {"Page Down", key(SDLK_PAGEDOWN), Meaning::key, 0},
      {"Insert", key(SDLK_INSERT), Meaning::key, 0},
      {"Delete", key(SDLK_DELETE), Meaning::key, 0},
      {"Home", key(SDLK_HOME), Meaning::key, 0},
      {"keypad 7, Num Lock off", key(SDLK_KP_7), Meaning::key, 0},
      {"keypad 7, Num Lock on: its text comes", key(SDLK_KP_7, KMOD_NUM), Meaning::nothing, 0},
      {"letter: its text comes", key(SDLK_a), Meaning::nothing, 0},
      {"Shift+digit: its text comes", key(SDLK_1, KMOD_LSHIFT), Meaning::nothing, 0},
      {"space: its text comes", key(SDLK_SPACE), Meaning::nothing, 0},
      {"Shift alone", key(SDLK_LSHIFT, KMOD_LSHIFT), Meaning::nothing, 0},
      {"Ctrl alone", key(SDLK_RCTRL, KMOD_RCTRL), Meaning::nothing, 0},
      {"Alt alone", key(SDLK_LALT, KMOD_LALT), Meaning::nothing, 0},
      {"Caps Lock", key(SDLK_CAPSLOCK), Meaning::nothing, 0},
      {"Ctrl+1 types nothing", key(SDLK_1, KMOD_LCTRL), Meaning::nothing, 0},
      {"Alt+Enter", key(SDLK_RETURN, KMOD_LALT), Meaning::toggle_fullscreen, 0},
      {"Alt+keypad Enter", key(SDLK_KP_ENTER, KMOD_RALT), Meaning::toggle_fullscreen, 0},
      {"Ctrl+C", key(SDLK_c, KMOD_LCTRL), Meaning::break_program, 0},
      {"Ctrl+Break", key(SDLK_PAUSE, KMOD_RCTRL), Meaning::break_program, 0},
      {"Pause alone", key(SDLK_PAUSE), Meaning::nothing, 0},
  };
  for (const KeyCase& c : cases) {
    const auto press = translate_key_down(c.key);
    EXPECT_EQ(press.meaning, c.meaning) << c.name;
    EXPECT_EQ(press.character, c.character) << c.name;
  }
}

// Keeps the characters in the order of the calls, so a comparison catches an extra or missing one
// too.
std::vector<int> typed(const std::string& utf8) {
  std::vector<int> characters;
  host::window_keys::for_each_typed_character(utf8, [&](int c) { characters.push_back(c); });
  return characters;
}

TEST(WindowKeys, TextInputGivesTheFontsCharacters) {
  EXPECT_EQ(typed("3"), (std::vector<int>{'3'}));
  EXPECT_EQ(typed("1e-5"), (std::vector<int>{'1', 'e', '-', '5'}));
  // The two bytes carry the bits 0x03 and 0x29: 0x03 * 64 + 0x29 = 0xE9.
  EXPECT_EQ(typed("\xC3\xA9"), (std::vector<int>{0xE9}));   // e acute, in ISO 8859-1
  EXPECT_EQ(typed("\xE2\x82\xAC"), (std::vector<int>{0}));  // the euro sign: not in it
  // Four bytes make one character, so one 0 and not four; the x shows that decoding resumes right
  // after it.
  EXPECT_EQ(typed("\xF0\x9F\x98\x80x"), (std::vector<int>{0, 'x'}));
  EXPECT_EQ(typed("\x80z"), (std::vector<int>{0, 'z'}));  // a stray continuation byte
  EXPECT_EQ(typed("\xC3"), (std::vector<int>{0}));        // cut short
}

}  // namespace
