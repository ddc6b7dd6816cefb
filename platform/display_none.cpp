#include "platform/display.h"

namespace host {
namespace {

class NoneDisplay final : public Display {
 public:
  void mode_changed(const Screen& /*screen*/) override {}
  void update(const Screen& /*screen*/) override {}
  // Nothing shows the screen, so console text goes to the streams and into the picture, where
  // a screenshot shows it.
  TextRoute route_text(bool /*stream_is_terminal*/) const override { return {true, true}; }
  bool visible() const override { return false; }
};

}  // namespace

std::unique_ptr<Display> open_none_display() {
  return std::make_unique<NoneDisplay>();
}

}  // namespace host
