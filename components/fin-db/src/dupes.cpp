// dupes.cpp: the payee comparison that the statement import, the bank feed and the receipt and
// bill matchers share.
#include "fin_db/dupes.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "fin_core/text.hpp"

namespace fin_db::dupes {
namespace {

using std::string_view_literals::operator""sv;

// These are compared with what words() gives for lower-cased text, so an entry must be lower case,
// at least two bytes long and free of digits, or it can never match. A listed word counts as
// channel only in the leading run; after the first other word it is part of the name.
constexpr std::array kChannelWords = {
    "zelle"sv,     "venmo"sv,      "paypal"sv,    "pp"sv,         "cash"sv,       "app"sv,
    "cashapp"sv,   "sq"sv,         "square"sv,    "tst"sv,        "atm"sv,        "check"sv,
    "chk"sv,       "cheque"sv,     "ach"sv,       "debit"sv,      "credit"sv,     "card"sv,
    "purchase"sv,  "pos"sv,        "checkcard"sv, "visa"sv,       "mastercard"sv, "online"sv,
    "mobile"sv,    "web"sv,        "payment"sv,   "pmt"sv,        "transfer"sv,   "xfer"sv,
    "recurring"sv, "electronic"sv, "inst"sv,      "withdrawal"sv, "deposit"sv,    "to"sv,
    "from"sv,      "sent"sv,       "received"sv};
// Adding or removing a word without changing this count stops the build.
static_assert(kChannelWords.size() == 39);

// direction() sees only the leading channel words, so each word here and in kInWords must be in
// kChannelWords too, or it would have no effect.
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
  // Starting with one empty piece keeps out.back() valid from the first character on. "a--b" gives
  // "a", "" and "b", and the callers drop the empty ones.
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

// Only 0-9 count. A numeral of another script passes is_numeric and stays inside its piece, but
// does not make words() drop that piece.
bool ascii_digit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

// The two lists joined give the words back in order: "zelle to anna from" splits into zelle, to
// and anna, from.
struct Side {
  std::vector<std::string> channel;  // the leading run of channel words
  std::vector<std::string> rest;     // from the first other word on
};

Side split_channel(std::vector<std::string> words) {
  Side side;
  std::size_t i = 0;
  while (i < words.size() && listed(kChannelWords, words[i])) ++i;
  side.channel.assign(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(i));
  side.rest.assign(words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
  return side;
}

enum class Direction { None, Out, In };

// Words for both ways, or for neither, give None, which same_payee never takes as a conflict.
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
  // Four equal characters are enough, or the whole of a shorter word. "star" and "starbucks"
  // agree; "amazon" and "amzn" share only two of the four needed; "bp" and "bpay" agree on two,
  // since "bp" has no more.
  return equal >= std::min<std::size_t>(4, shorter);
}

// ra must not be empty, because its front is read; same_payee checks that before calling. rb may
// be empty, which means a name on one side only.
bool rests_agree(const std::vector<std::string>& ra, const std::vector<std::string>& rb) {
  if (rb.empty()) return false;
  if (first_words_agree(ra.front(), rb.front())) return true;
  // Example: "the coffee house" and "blue coffee house" differ in the first word but share two.
  // The union is 3 + 3 - 2 = 4, and 2 * 2 >= 4, so they agree.
  std::size_t shared = 0;
  for (const auto& w : ra) {
    if (std::find(rb.begin(), rb.end(), w) != rb.end()) ++shared;
  }
  // The shared words make up at least half of the union (shared <= ra.size(), so no wrap).
  return 2 * shared >= ra.size() + rb.size() - shared;
}

// Sorting and then removing repeats makes the result a set, so word order does not matter;
// unique() drops only neighbours and needs the sort first. "zelle payment to" and "zelle" both
// become just zelle.
std::vector<std::string> specific_channel(const std::vector<std::string>& channel) {
  std::vector<std::string> out;
  for (const auto& w : channel) {
    if (!listed(kGenericWords, w)) out.push_back(w);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Decides when neither side has a name, only channel words. Numbers count against a match only
// when both texts have them: "check 1041" and "check 1042" differ, while "check 1041" and "check"
// agree.
bool channels_agree(std::string_view a, std::string_view b, const Side& sa, const Side& sb) {
  // Read from the full texts, since words() has already dropped the pieces with digits from both
  // sides.
  const auto na = numbers(a);
  const auto nb = numbers(b);
  if (!na.empty() && !nb.empty()) {
    const bool shared = std::any_of(na.begin(), na.end(), [&](const std::string& n) {
      return std::find(nb.begin(), nb.end(), n) != nb.end();
    });
    if (!shared) return false;
  }
  return specific_channel(sa.channel) == specific_channel(sb.channel);
}

}  // namespace

// A digit drops the whole piece, so "store42" gives nothing. The length is in bytes: a single
// ASCII letter is dropped, but a single letter outside ASCII takes two or more and stays. Case is
// kept, so callers that compare must lower it first.
std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& piece : pieces(text)) {
    if (std::any_of(piece.begin(), piece.end(), ascii_digit)) continue;
    std::string utf8 = fin_core::text::encode(piece);
    if (utf8.size() >= 2) out.push_back(std::move(utf8));
  }
  return out;
}

// Leading zeros go, so "0012" and "12" compare equal. "000" becomes an empty string that still
// counts as a number.
std::vector<std::string> numbers(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& piece : pieces(text)) {
    // all_of is true for an empty piece, so emptiness has to be tested first.
    if (piece.empty() || !std::all_of(piece.begin(), piece.end(), ascii_digit)) continue;
    const auto first = piece.find_first_not_of(U'0');
    out.push_back(first == std::u32string::npos ? std::string()
                                                : fin_core::text::encode(piece.substr(first)));
  }
  return out;
}

// Opposite directions are settled before the names, so "zelle to anna" and "zelle from anna" are
// different payees. Names are compared next, and the channels only when neither side has a name.
bool same_payee(std::string_view a, std::string_view b) {
  auto wa = words(fin_core::text::to_lower(a));
  auto wb = words(fin_core::text::to_lower(b));
  // Two texts without any words count as the same payee; one with words and one without do not.
  if (wa.empty() || wb.empty()) return wa.empty() && wb.empty();
  const Side sa = split_channel(std::move(wa));
  const Side sb = split_channel(std::move(wb));
  const Direction da = direction(sa.channel);
  const Direction db = direction(sb.channel);
  if ((da == Direction::Out && db == Direction::In) ||
      (da == Direction::In && db == Direction::Out)) {
    return false;
  }
  if (!sa.rest.empty()) return rests_agree(sa.rest, sb.rest);
  if (!sb.rest.empty()) return false;
  return channels_agree(a, b, sa, sb);
}

}  // namespace fin_db::dupes
