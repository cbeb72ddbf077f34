// dupes.cpp: the payee comparison that the statement import, the bank feed and the receipt and
// bill matchers share.
#include "fin_ledger/dupes.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "fin_core/text.hpp"

namespace fin_ledger::dupes {
namespace {

using std::string_view_literals::operator""sv;

constexpr std::array kChannelWords = {
    "zelle"sv,     "venmo"sv,      "paypal"sv,    "pp"sv,         "cash"sv,       "app"sv,
    "cashapp"sv,   "sq"sv,         "square"sv,    "tst"sv,        "atm"sv,        "check"sv,
    "chk"sv,       "cheque"sv,     "ach"sv,       "debit"sv,      "credit"sv,     "card"sv,
    "purchase"sv,  "pos"sv,        "checkcard"sv, "visa"sv,       "mastercard"sv, "online"sv,
    "mobile"sv,    "web"sv,        "payment"sv,   "pmt"sv,        "transfer"sv,   "xfer"sv,
    "recurring"sv, "electronic"sv, "inst"sv,      "withdrawal"sv, "deposit"sv,    "to"sv,
    "from"sv,      "sent"sv,       "received"sv};
static_assert(kChannelWords.size() == 39);

constexpr std::array kOutWords = {"withdrawal"sv, "sent"sv, "to"sv};
constexpr std::array kInWords = {"received"sv, "deposit"sv, "from"sv};

// Dropped before two channel-word sets are compared; "withdrawal" and "deposit" stay.
constexpr std::array kGenericWords = {
    "to"sv,     "from"sv,   "sent"sv, "received"sv, "payment"sv,    "pmt"sv,       "purchase"sv,
    "online"sv, "mobile"sv, "web"sv,  "card"sv,     "electronic"sv, "recurring"sv, "inst"sv};
static_assert(kGenericWords.size() == 14);

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

// The pieces between characters that are neither letters nor numbers, empty pieces included.
std::vector<std::u32string> pieces(std::string_view text) {
  std::vector<std::u32string> out(1);
  for (char32_t c : fin_core::text::decode(text)) {
    if (fin_core::text::is_alphabetic(c) || fin_core::text::is_numeric(c)) {
      out.back().push_back(c);
    } else {
      out.emplace_back();
    }
  }
  return out;
}

bool ascii_digit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

enum class Direction { None, Out, In };

Direction direction(const std::vector<std::string>& channel) {
  bool out = false;
  bool in = false;
  for (const auto& w : channel) {
    out = out || listed(kOutWords, w);
    in = in || listed(kInWords, w);
  }
  if (out && !in) return Direction::Out;
  if (in && !out) return Direction::In;
  return Direction::None;
}

// Equal leading characters of the two first words, measured in characters on both sides of the
// test so that a word of non-ASCII letters is held to the same bar as an ASCII one.
bool first_words_agree(const std::string& a, const std::string& b) {
  const std::u32string ca = fin_core::text::decode(a);
  const std::u32string cb = fin_core::text::decode(b);
  const std::size_t shorter = std::min(ca.size(), cb.size());
  std::size_t equal = 0;
  while (equal < shorter && ca[equal] == cb[equal]) ++equal;
  return equal >= std::min<std::size_t>(4, shorter);
}

bool rests_agree(const std::vector<std::string>& ra, const std::vector<std::string>& rb) {
  if (rb.empty()) return false;
  if (first_words_agree(ra.front(), rb.front())) return true;
  std::size_t shared = 0;
  for (const auto& w : ra) {
    if (std::find(rb.begin(), rb.end(), w) != rb.end()) ++shared;
  }
  // The shared words make up at least half of the union (shared <= ra.size(), so no wrap).
  return 2 * shared >= ra.size() + rb.size() - shared;
}

std::vector<std::string> specific_channel(const std::vector<std::string>& channel) {
  std::vector<std::string> out;
  for (const auto& w : channel) {
    if (!listed(kGenericWords, w)) out.push_back(w);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool numbers_agree(const std::vector<std::string>& na, const std::vector<std::string>& nb) {
  if (na.empty() || nb.empty()) return true;
  return std::any_of(na.begin(), na.end(), [&](const std::string& n) {
    return std::find(nb.begin(), nb.end(), n) != nb.end();
  });
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

void sort_unique(std::vector<std::string>& keys) {
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

}  // namespace

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& piece : pieces(text)) {
    if (std::any_of(piece.begin(), piece.end(), ascii_digit)) continue;
    std::string utf8 = fin_core::text::encode(piece);
    if (utf8.size() >= 2) out.push_back(std::move(utf8));
  }
  return out;
}

std::vector<std::string> numbers(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& piece : pieces(text)) {
    if (piece.empty() || !std::all_of(piece.begin(), piece.end(), ascii_digit)) continue;
    const auto first = piece.find_first_not_of(U'0');
    out.push_back(first == std::u32string::npos ? std::string()
                                                : fin_core::text::encode(piece.substr(first)));
  }
  return out;
}

Payee::Payee(std::string_view text) : numbers_(numbers(text)) {
  std::vector<std::string> all = words(fin_core::text::to_lower(text));
  no_words_ = all.empty();
  std::size_t i = 0;
  while (i < all.size() && listed(kChannelWords, all[i])) ++i;
  channel_.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(i));
  rest_.assign(all.begin() + static_cast<std::ptrdiff_t>(i), all.end());
}

bool same_payee(const Payee& a, const Payee& b) {
  if (a.no_words_ || b.no_words_) return a.no_words_ && b.no_words_;
  const Direction da = direction(a.channel_);
  const Direction db = direction(b.channel_);
  if ((da == Direction::Out && db == Direction::In) ||
      (da == Direction::In && db == Direction::Out)) {
    return false;
  }
  if (!a.rest_.empty()) return rests_agree(a.rest_, b.rest_);
  if (!b.rest_.empty()) return false;
  return numbers_agree(a.numbers_, b.numbers_) &&
         specific_channel(a.channel_) == specific_channel(b.channel_);
}

bool same_payee(std::string_view a, std::string_view b) {
  return same_payee(Payee(a), Payee(b));
}

// The keys follow the three ways same_payee can hold: no words on either side ("e"); channel
// words only, the same specific ones on both sides ("c:"); or a shared word ("w:") or first words
// that agree. First words agree when their first min(4, shorter) characters are equal: a word is
// filed under its first min(4, length) characters ("f:") and under each shorter start ("s:"), and
// looked up by each of its starts up to 4 characters ("f:") and, when shorter than 4, by itself
// ("s:").
std::vector<std::string> Payee::keys(bool probe) const {
  if (no_words_) return {"e"};
  if (rest_.empty()) return {"c:" + joined(specific_channel(channel_))};
  std::vector<std::string> keys;
  for (const auto& w : rest_) keys.push_back("w:" + w);
  const std::u32string first = fin_core::text::decode(rest_.front());
  const std::size_t head = std::min<std::size_t>(4, first.size());
  const auto start = [&](std::size_t n) {
    return fin_core::text::encode(std::u32string_view(first).substr(0, n));
  };
  if (probe) {
    for (std::size_t k = 1; k <= head; ++k) keys.push_back("f:" + start(k));
    if (first.size() < 4) keys.push_back("s:" + rest_.front());
  } else {
    keys.push_back("f:" + start(head));
    for (std::size_t k = 1; k < head; ++k) keys.push_back("s:" + start(k));
  }
  sort_unique(keys);
  return keys;
}

}  // namespace fin_ledger::dupes
