// bigrams.hpp: a 256-bit set of the byte pairs in a text, a cheap test that rules
// out most patterns before a substring search. A pattern can occur in a text only
// if every pair of adjacent bytes of the pattern occurs there too.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace fin_ledger {

using Bigrams = std::array<std::uint64_t, 4>;

inline void add_bigrams(Bigrams& set, std::string_view text) {
  for (std::size_t i = 1; i < text.size(); ++i) {
    const auto a = static_cast<unsigned char>(text[i - 1]);
    const auto b = static_cast<unsigned char>(text[i]);
    const std::uint32_t h = ((static_cast<std::uint32_t>(a) << 8 | b) * 40503u) >> 8 & 0xFF;
    set[h >> 6] |= std::uint64_t{1} << (h & 63);
  }
}

inline Bigrams bigrams_of(std::string_view text) {
  Bigrams set{};
  add_bigrams(set, text);
  return set;
}

// True when every pair of `needed` may be in `have`.
inline bool may_contain(const Bigrams& have, const Bigrams& needed) {
  return ((needed[0] & ~have[0]) | (needed[1] & ~have[1]) | (needed[2] & ~have[2]) |
          (needed[3] & ~have[3])) == 0;
}

}  // namespace fin_ledger
