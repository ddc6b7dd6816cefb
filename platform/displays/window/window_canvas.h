// Where the window's picture is drawn: a graphics card's texture, or the window's own memory
// when the processor draws. Either shows the screen's rows in its 4:3 frame, letterboxed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/screen/screen.h"

namespace host {

// Screen rows first..last, inclusive, whose changes all lie in columns
// first_column..last_column.
struct RowRun {
  int first;
  int last;
  int first_column;
  int last_column;
};

// The text cursor as the window draws it over the picture (never into the screen): a box of
// screen pixels in a colour.
struct CursorMark {
  int x;
  int y;
  int width;
  int height;
  std::uint32_t rgb;
  friend bool operator==(const CursorMark&, const CursorMark&) = default;
};

class WindowCanvas {
 public:
  virtual ~WindowCanvas() = default;

  // A graphics mode of this size is set; false when the canvas cannot show it.
  virtual bool set_size(int width, int height) = 0;
  // Shows the screen in the window. `changed` holds the rows that differ from what was shown,
  // top to bottom; `whole` asks for the whole window drawn afresh (a mode, a palette, an
  // exposed or resized window), whatever `changed` says. `cursor`, when there is one, is drawn
  // over the picture; where the last frame's cursor was, the picture shows again.
  virtual void show(const Screen& screen, std::span<const RowRun> changed, bool whole,
                    const std::optional<CursorMark>& cursor) = 0;
};

}  // namespace host
