// import_stand_ins.cpp: see import_stand_ins.hpp.
#include "fin_app/import_stand_ins.hpp"

#include <array>

#include "fin_core/text.hpp"

namespace fin_app {

namespace {

// Classifies text against fixed word lists, ignoring ASCII case. is_trade splits a payee into
// words with this helper and compares whole words, while is_investment_kind accepts a mark
// anywhere in the kind.
bool ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// Any other character ends a word, so "Buy-10 shares" matches BUY but "BUYER" doesn't.
bool is_trade(std::string_view payee) {
  static constexpr std::array<std::string_view, 7> kWords{
      "BUY", "SELL", "SOLD", "BOUGHT", "REINVEST", "REINVESTED", "REINVESTMENT"};
  std::size_t i = 0;
  while (i < payee.size()) {
    while (i < payee.size() && !ascii_alnum(payee[i])) ++i;
    std::string word;
    while (i < payee.size() && ascii_alnum(payee[i])) {
      // Upper-cased to match kWords, whose entries must stay in capitals.
      const char c = payee[i++];
      word += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    for (const auto w : kWords)
      if (word == w) return true;
  }
  return false;
}

bool is_investment_kind(std::string_view kind) {
  static constexpr std::array<std::string_view, 7> kMarks{"invest", "retire", "brokerage", "ira",
                                                          "401",    "403",    "hsa"};
  // Substring search on lowered text, so "401(k)" and "Retirement" both match.
  const std::string lower = fin_core::text::ascii_lower(kind);
  for (const auto m : kMarks)
    if (lower.find(m) != std::string::npos) return true;
  return false;
}

namespace ai {

std::string statement_header(std::string_view) { return {}; }

}  // namespace ai

}  // namespace fin_app
