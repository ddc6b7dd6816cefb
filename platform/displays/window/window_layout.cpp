#include "platform/displays/window/window_layout.h"

#include <algorithm>

namespace host::window_layout {
namespace {

// A whole multiple is taken when its height is at least this share of the largest frame's:
// the even pixels are worth a narrow border, not a wide one.
constexpr int whole_multiple_least_percent = 90;

// The first destination pixel whose source pixel is `source` or later: the least d with
// (2d + 1) * source_length >= 2 * destination_length * source, rounded up.
int first_destination_from(int source, int source_length, int destination_length) {
  const long long over = 2LL * destination_length * source - source_length;
  const long long by = 2LL * source_length;
  const long long first = over <= 0 ? 0 : (over + by - 1) / by;
  return static_cast<int>(std::min<long long>(first, destination_length));
}

Frame centred(Size output, int width, int height) {
  return Frame{(output.width - width) / 2, (output.height - height) / 2, width, height};
}

}  // namespace

Size first_window_size(Size desktop) {
  const int across = desktop.width / monitor_frame.width;
  const int down = desktop.height / monitor_frame.height;
  const int multiple = std::max(1, std::min(across, down));
  return Size{multiple * monitor_frame.width, multiple * monitor_frame.height};
}

Frame first_window_place(Frame usable, Borders borders) {
  const Size room{usable.width - borders.left - borders.right,
                  usable.height - borders.top - borders.bottom};
  const Size size = first_window_size(room);
  return Frame{usable.x + borders.left + std::max(0, (room.width - size.width) / 2),
               usable.y + borders.top + std::max(0, (room.height - size.height) / 2), size.width,
               size.height};
}

Frame picture_frame(Size output) {
  if (output.width <= 0 || output.height <= 0) {
    return Frame{0, 0, 0, 0};
  }
  // The largest 4:3 frame that fits, by whichever side is shorter for it.
  int width = output.width;
  int height = output.width * monitor_frame.height / monitor_frame.width;
  if (height > output.height) {
    height = output.height;
    width = output.height * monitor_frame.width / monitor_frame.height;
  }
  const int multiple =
      std::min(output.width / monitor_frame.width, output.height / monitor_frame.height);
  if (multiple >= 1 &&
      multiple * monitor_frame.height * 100 >= height * whole_multiple_least_percent) {
    width = multiple * monitor_frame.width;
    height = multiple * monitor_frame.height;
  }
  return centred(output, std::max(width, 1), std::max(height, 1));
}

int source_under(int destination, int source_length, int destination_length) {
  return static_cast<int>((2LL * destination + 1) * source_length / (2LL * destination_length));
}

Span sources_shown(int destination, int source_length, int destination_length) {
  if (destination_length >= source_length) {
    const int source = source_under(destination, source_length, destination_length);
    return Span{source, source + 1};
  }
  // Shrinking is the same map the other way round: source pixel s lies in the destination pixel
  // under its centre.
  return Span{first_destination_from(destination, destination_length, source_length),
              first_destination_from(destination + 1, destination_length, source_length)};
}

Span destinations_showing(int first_source, int last_source, int source_length,
                          int destination_length) {
  if (destination_length >= source_length) {
    return Span{first_destination_from(first_source, source_length, destination_length),
                first_destination_from(last_source + 1, source_length, destination_length)};
  }
  return Span{source_under(first_source, destination_length, source_length),
              source_under(last_source, destination_length, source_length) + 1};
}

}  // namespace host::window_layout
