// The display that shows nothing: the screen exists only in memory, for tests, scripted runs
// and screenshots.
#include "platform/displays/display.h"

namespace host {
namespace {

class NoneDisplay final : public Display {
 public:
  void mode_changed(const Screen& /*screen*/) override {}
  void drawing(const Screen& /*screen*/) override {}
  void line_awaited(const Screen& /*screen*/, bool /*typed_here*/) override {}
  void holding(const Screen& /*screen*/) override {}
  Shows shows() const override { return Shows::nothing; }
};

}  // namespace

std::unique_ptr<Display> open_none_display() {
  return std::make_unique<NoneDisplay>();
}

}  // namespace host
