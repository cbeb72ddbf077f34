// fin_scanner/resolution.hpp: the one rule by which both back ends turn a requested resolution
// into one the device offers.
#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

namespace fin_scanner {

// Every back end first brings the request into 150..600 dpi.
inline std::uint32_t clamp_dpi(std::uint32_t dpi) {
  return std::clamp<std::uint32_t>(dpi, 150, 600);
}

// `wanted` when offered, else the smallest offered value above it, else the largest offered;
// none when nothing is offered. `offered` may be in any order.
template <class T>
std::optional<T> pick_resolution(T wanted, std::span<const T> offered) {
  std::optional<T> above;
  std::optional<T> largest;
  for (const T v : offered) {
    if (v >= wanted && (!above || v < *above)) above = v;
    if (!largest || v > *largest) largest = v;
  }
  return above ? above : largest;
}

}  // namespace fin_scanner
