#include "platform/machine/console/line_editor.h"

#include <string_view>

#include "platform/machine/console/display_keyboard.h"
#include "platform/machine/monitor.h"
#include "platform/screen/screen.h"
#include "platform/system/first_break.h"

namespace host {
namespace {

constexpr int backspace = 0x08;
constexpr int delete_key = 0x7F;
constexpr int control_d = 0x04;
constexpr char end_of_file_mark = 0x1A;

}  // namespace

std::size_t LineEditor::read_block(std::span<char> block) {
  std::size_t length = 0;
  for (;;) {
    int key = keyboard_.take_pending();
    // A waiting display hands back no key now and then, so that a break is not kept waiting
    // for the user's next key: the run then ends at its next service.
    while (key == no_key && first_break() == 0) {
      monitor_.line_awaited(true);
      key = keyboard_.wait_for_key();
    }
    if (key < 0) {
      return length;
    }
    if (key == '\r' || key == '\n') {
      screen_.put_text("\r\n");
      block[length++] = '\n';
      return length;
    }
    if (key == backspace || key == delete_key) {
      if (length > 0) {
        --length;
        screen_.put_text(block[length] == end_of_file_mark ? "\b\b  \b\b" : "\b \b");
      }
      continue;
    }
    if (key == control_d) {
      block[length++] = end_of_file_mark;
      return length;
    }
    // Room is kept for the line end; a key without a character types nothing.
    if (key == 0 || length + 1 >= block.size()) {
      continue;
    }
    block[length++] = static_cast<char>(key);
    screen_.put_text(key == end_of_file_mark ? std::string_view{"^Z"}
                                             : std::string_view{&block[length - 1], 1});
  }
}

}  // namespace host
