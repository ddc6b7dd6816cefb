// The graphics adapters the PC may have: each one's modes as it shows them, its class, its
// monitor and its video memory, as the graphics library reports them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/screen/screen.h"

namespace host {

enum class Adapter { vga, ega, ega64, cga, none };

struct AdapterMode {
  ScreenMode screen;
  std::int16_t bits_per_pixel;
  std::int16_t pages;
};

// An adapter's row: nothing else spells its name.
struct AdapterDescription {
  Adapter adapter;
  std::string_view name;               // as HYPOTROCHOID_ADAPTER names it
  std::string_view description;        // what it is, in a few words
  std::span<const AdapterMode> modes;  // the modes it accepts
  std::int16_t adapter_class;          // as `videoconfig` reports them
  std::int16_t monitor_class;
  std::int16_t memory_kb;
};

// Every adapter, in the order they are listed.
std::span<const AdapterDescription> adapters();

const AdapterDescription& describe(Adapter adapter);

// The mode with this number as the adapter shows it, or null when it does not accept it.
const AdapterMode* find_mode(const AdapterDescription& adapter, std::int16_t number);

}  // namespace host
