// Where the window puts the picture: a PC monitor's 4:3 frame, scaled crisply and letterboxed
// in black. Plain integer arithmetic, apart from SDL, so that it can be tested on its own.
#pragma once

namespace host::window_layout {

struct Size {
  int width;
  int height;
};

struct Frame {
  int x;
  int y;
  int width;
  int height;
};

// The frame every mode is stretched to, as a monitor showed it: 640 x 480.
inline constexpr Size monitor_frame{640, 480};

// The window's first size: the largest whole multiple of the monitor frame that fits the
// desktop's usable area, and at least one multiple.
Size first_window_size(Size desktop);

// What a window manager's frame adds on each side of the window.
struct Borders {
  int top;
  int left;
  int bottom;
  int right;
};

// The first window's place (its own area, as x, y, width, height) in the usable area of its
// screen: of the first window size that leaves room for its frame, centred so that window and
// frame lie inside the area; where even one multiple does not fit, at the area's top left.
Frame first_window_place(Frame usable, Borders borders);

// The picture's place in an output of `output` pixels, centred. A whole multiple of the monitor
// frame when one comes close to filling the output, so 640 x 480 pixels stay even squares;
// otherwise the largest 4:3 frame the output holds (nearest scaling keeps it crisp).
Frame picture_frame(Size output);

// Which of `source_length` pixels stretched over `destination_length` the destination pixel
// `destination` shows: the one under its centre, as nearest scaling takes it.
int source_under(int destination, int source_length, int destination_length);

// A run of pixels [first, end) along one side.
struct Span {
  int first;
  int end;
  friend bool operator==(const Span&, const Span&) = default;
};

// The source pixels that destination pixel `destination` stands for. Stretched (the destination
// at least as long as the source), the one under its centre; shrunk, every one whose centre lies
// in it, so that each source pixel is shown by exactly one destination pixel and none is
// dropped.
Span sources_shown(int destination, int source_length, int destination_length);

// The destination pixels that stand for any of the source pixels first_source..last_source:
// those whose sources_shown meet them. Never empty when shrinking.
Span destinations_showing(int first_source, int last_source, int source_length,
                          int destination_length);

}  // namespace host::window_layout
