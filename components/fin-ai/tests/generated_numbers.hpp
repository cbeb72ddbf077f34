// Account and card numbers for the masking tests: every length from 8 to 19 digits, written
// plain and in groups of three or four joined by spaces or hyphens (a short tail joins the last
// group). Seeded, so a failure names the same number every run.
#pragma once
#include <random>
#include <string>
#include <vector>

namespace fin_ai::testing {

struct Number {
  std::string digits;
  std::string written;
  bool grouped = false;
};

inline std::vector<Number> generated_numbers() {
  std::mt19937 rng(20260115);
  std::uniform_int_distribution<int> d(0, 9);
  std::vector<Number> out;
  for (std::size_t len = 8; len <= 19; ++len) {
    std::string digits(1, static_cast<char>('1' + d(rng) % 9));
    while (digits.size() < len) digits += static_cast<char>('0' + d(rng));
    out.push_back({digits, digits, false});
    for (const char sep : {' ', '-'}) {
      for (const std::size_t group : {std::size_t{3}, std::size_t{4}}) {
        // Whole groups with a longer last one, and whole groups with a shorter last one.
        for (const bool short_tail : {false, true}) {
          std::string written;
          for (std::size_t i = 0; i < digits.size(); ++i) {
            if (i > 0 && i % group == 0 && (short_tail || digits.size() - i >= 3)) written += sep;
            written += digits[i];
          }
          if (!short_tail || written != out.back().written) out.push_back({digits, written, true});
        }
      }
    }
  }
  return out;
}

}  // namespace fin_ai::testing
