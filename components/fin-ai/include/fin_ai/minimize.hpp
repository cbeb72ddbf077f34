// fin_ai/minimize.hpp: what leaves this computer for the cloud. Minimising masks e-mail
// addresses and long or phone-like numbers for good, and replaces the household's names with
// "Person A", "Person B", ... which `restore` puts back into the answer. Pure; never fails.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace fin_ai::minimize {

struct Pair {
  std::string placeholder;  // "Person " and one capital letter
  std::string text;         // the exact text it replaced
  bool operator==(const Pair&) const = default;
};

struct Minimized {
  std::string text;
  std::vector<Pair> pairs;  // in the order made; at most 26
};

// White-space-separated words that look like addresses become "[email]"; the punctuation and
// brackets around them stay. An address directly followed by a full stop is left alone.
std::string mask_emails(std::string_view text);

// Grouped numbers of 8+ digits, 10 or 11 digits written with separators, and runs of 12+ digits
// become "[number]". Amounts, dates and bare runs of up to 11 digits stay.
std::string mask_numbers(std::string_view text);

// mask_emails, mask_numbers, then the names: each full name (trimmed), its first word, and then
// each further word of two or more characters, matched as whole words in any letter case.
Minimized minimize(std::string_view prompt, const std::vector<std::string>& names);

// Every placeholder of `pairs` in `reply` replaced by its text.
std::string restore(std::string_view reply, const std::vector<Pair>& pairs);

}  // namespace fin_ai::minimize
