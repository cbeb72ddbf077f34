/*
 * Writes byte strings one after another behind their lengths and splits them again, so an item may
 * hold any byte, and an empty list and an empty string stand for each other.
 */
#include "frames.hpp"

#include <cstdint>

namespace fin_ingest::frames {

std::string pack(const std::vector<std::string>& items) {
  std::size_t total = 0;
  for (const auto& item : items) total += 8 + item.size();
  std::string out;
  out.reserve(total);
  for (const auto& item : items) {
    std::uint64_t size = item.size();
    // Shifting gives the same order on every machine: 258 becomes 2, 1 and six zeros.
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(size >> (8 * i)));
    out += item;
  }
  return out;
}

std::optional<std::vector<std::string>> unpack(std::string_view packed) {
  std::vector<std::string> items;
  while (!packed.empty()) {
    if (packed.size() < 8) return std::nullopt;
    std::uint64_t size = 0;
    for (int i = 0; i < 8; ++i)
      size |= static_cast<std::uint64_t>(static_cast<unsigned char>(packed[i])) << (8 * i);
    packed.remove_prefix(8);
    // Checked before the cut, because substr would quietly return a shorter item.
    if (size > packed.size()) return std::nullopt;
    items.emplace_back(packed.substr(0, size));
    packed.remove_prefix(size);
  }
  return items;
}

}  // namespace fin_ingest::frames
