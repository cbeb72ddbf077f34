// scrub.cpp: the grouped-number rule and the maskers built on it. Text is handled as characters.
#include "fin_ai/scrub.hpp"

#include <algorithm>

#include "fin_ai/minimize.hpp"
#include "fin_core/text.hpp"

namespace fin_ai::scrub {

namespace {

using fin_core::text::decode;
using fin_core::text::encode;

// Masks account numbers, amounts and long digit runs in statement text. grouped finds numbers
// written in several groups and lets the caller choose the replacement, while mask_long_runs
// handles unbroken runs; scrub and mask_account_numbers use both in that order. statement_header
// applies the account and amount maskers line by line until the transactions seem to begin. The
// maskers work on decoded characters, so no replacement or cut splits a UTF-8 sequence.
bool digit(char32_t c) {
  return c >= U'0' && c <= U'9';
}
bool one_of(char32_t c, std::u32string_view set) {
  return set.find(c) != std::u32string_view::npos;
}

// Returns `i` itself when no digit stands there or the text has ended, so callers may pass a
// position at the end.
std::size_t run_end(std::u32string_view t, std::size_t i) {
  while (i < t.size() && digit(t[i])) ++i;
  return i;
}

std::u32string last4(std::u32string_view digits) {
  // "123456789" becomes "…6789"; four digits or fewer would be kept whole, but the callers pass at
  // least five.
  return std::u32string(U"\u2026") +
         std::u32string(digits.substr(digits.size() > 4 ? digits.size() - 4 : 0));
}

// Replaces every run of 5+ digits by `replace(run)`; shorter runs stay.
template <typename F>
std::u32string mask_long_runs(std::u32string_view t, F replace) {
  std::u32string out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size();) {
    if (!digit(t[i])) {
      out += t[i++];
      continue;
    }
    const std::size_t k = run_end(t, i);
    if (k - i >= 5) {
      out += replace(t.substr(i, k - i));
    } else {
      out += t.substr(i, k - i);
    }
    i = k;
  }
  return out;
}

// A chain is an account or card number from 12 digits on; shorter chains are references,
// phone numbers and the like, which the other maskers judge by their own rules.
constexpr std::size_t chain_min_digits = 12;

std::u32string grouped(std::u32string_view t, const Replacement& replacement) {
  std::u32string out;
  out.reserve(t.size());
  std::size_t j = 0;
  while (j < t.size()) {
    if (!digit(t[j])) {
      out += t[j++];
      continue;
    }
    const std::size_t k = run_end(t, j);
    // Digits right after one of these marks continue an amount, a date or a time, so the run is
    // copied and starts no chain.
    if (j > 0 && one_of(t[j - 1], U"$,./:")) {
      out += t.substr(j, k - j);
      j = k;
      continue;
    }
    std::size_t e = j;
    std::size_t groups = 0;
    std::size_t b = j;
    std::u32string store;
    while (true) {
      const std::size_t l = run_end(t, e);
      // After two whole groups a shorter last one still belongs to the number ("952 163 77").
      const bool tail = l - e < 3;
      // A chain needs two groups of at least three digits before a shorter one may join.
      if (tail && groups < 2) break;
      // A group that runs on into an amount or date is not part of the number. In "4111 1111 1111
      // 250.00" the chain ends after the third group, and " 250.00" stays.
      if (l + 1 < t.size() && one_of(t[l], U",./:") && digit(t[l + 1])) break;
      if (tail) {
        store += t.substr(e, l - e);
        b = l;
        break;
      }
      store += t.substr(e, l - e);
      ++groups;
      // Marks the end of the last accepted group, so a separator behind it is not swallowed.
      b = l;
      if (l + 1 < t.size() && (t[l] == U'-' || t[l] == U' ') && digit(t[l + 1])) {
        e = l + 1;
        continue;
      }
      break;
    }
    // "4111 1111 1111 1111" has 16 digits in four groups and is replaced; "555 123 4567" has 10
    // and stays. An unbroken run is a single group and is left to the callers.
    if (groups >= 2 && store.size() >= chain_min_digits) {
      out += decode(replacement(store));
      j = b;
    } else {
      // Only the first run is given up. The scan goes on behind it, so in "12 4111 1111 1111" the
      // chain starting at 4111 is still found.
      out += t.substr(j, k - j);
      j = k;
    }
  }
  return out;
}

std::u32string masked_account_numbers(std::u32string_view t) {
  const auto keep_last4 = [](std::u32string_view d) { return encode(last4(d)); };
  const std::u32string g = grouped(t, keep_last4);
  // The four digits kept by the first pass are below the limit of five, so this pass leaves them
  // alone.
  return mask_long_runs(g, [](std::u32string_view run) { return last4(run); });
}

// An amount's digits from `i`: digits with thousands commas, then an optional fraction.
std::size_t amount_end(std::u32string_view t, std::size_t i, bool* has_cents) {
  // For "1,234.56" the end moves from 1 to 5 over the comma group and then to 8 over the fraction,
  // whose two digits set has_cents. A comma without exactly three digits behind it ends the
  // amount.
  std::size_t p = run_end(t, i);
  while (p < t.size() && t[p] == U',' && run_end(t, p + 1) == p + 4) p += 4;
  *has_cents = false;
  // A point with no digit behind it ends a sentence and stays outside the amount.
  if (p + 1 < t.size() && t[p] == U'.' && digit(t[p + 1])) {
    const std::size_t f = run_end(t, p + 1);
    *has_cents = f - (p + 1) == 2;
    return f;
  }
  return p;
}

}  // namespace

std::string mask_grouped_numbers(std::string_view text, const Replacement& replacement) {
  return encode(grouped(decode(text), replacement));
}

std::string scrub(std::string_view text) {
  // Addresses go before the cut: a cut one would no longer read as an address.
  const std::string unmailed = minimize::mask_emails(text);
  // The view now points into `unmailed`, which lives until the function returns.
  text = unmailed;
  const std::u32string g = grouped(decode(text), [](std::u32string_view) { return "#"; });
  std::u32string t = mask_long_runs(g, [](std::u32string_view) { return std::u32string(U"#"); });
  std::replace(t.begin(), t.end(), U'\r', U' ');
  std::replace(t.begin(), t.end(), U'\n', U' ');
  const std::u32string trimmed = decode(fin_core::text::trim(encode(t)));
  // Cut last and counted in characters: a long number cut to four digits before masking would have
  // stayed readable.
  return encode(std::u32string_view(trimmed).substr(0, 60));
}

std::string mask_account_numbers(std::string_view text) {
  return encode(masked_account_numbers(decode(text)));
}

std::string mask_amounts(std::string_view text) {
  const std::u32string t = decode(text);
  std::u32string out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size();) {
    bool cents = false;
    if (t[i] == U'$') {
      std::size_t j = i + 1;
      if (j < t.size() && t[j] == U' ') ++j;
      // After a dollar sign any number counts, with or without cents, so "$5" is masked.
      if (j < t.size() && digit(t[j])) {
        out += U"[amount]";
        i = amount_end(t, j, &cents);
        continue;
      }
    } else if (digit(t[i]) && (i == 0 || !(digit(t[i - 1]) || t[i - 1] == U'.'))) {
      const std::size_t end = amount_end(t, i, &cents);
      // In "01.02.2024" the part "01.02" looks like an amount with cents, but another point and
      // digit follow, so it is kept as a date.
      const bool date_like = end + 1 < t.size() && t[end] == U'.' && digit(t[end + 1]);
      if (cents && !date_like) {
        out += U"[amount]";
        i = end;
        continue;
      }
    }
    // Copies one character. The digits after it do not start a new amount, because the test above
    // looks at the character before them.
    out += t[i++];
  }
  return encode(out);
}

std::string statement_header(std::string_view file_bytes) {
  // Cut first, then made valid, since byte 4000 can fall inside a character.
  const std::string text = fin_core::text::valid_utf8(file_bytes.substr(0, 4000));
  std::string result;
  std::size_t start = 0;
  for (int line_no = 0; line_no < 25 && start <= text.size(); ++line_no) {
    const std::size_t nl = text.find('\n', start);
    std::string_view line = std::string_view(text).substr(
        start, nl == std::string::npos ? std::string::npos : nl - start);
    // After the last line, start lies past the end, which stops the loop.
    start = nl == std::string::npos ? text.size() + 1 : nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const auto digits =
        std::count_if(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
    const auto dashes = std::count(line.begin(), line.end(), '-');
    // A line with a date such as "01/15/2024" or "2024-01-15" is taken for the first transaction
    // and ends the header.
    if (digits >= 6 && (line.find('/') != std::string_view::npos || dashes >= 2)) break;
    // OFX files mark their transactions with these tags, so a line can be recognised without a
    // date.
    if (line.find("<STMTTRN>") != std::string_view::npos ||
        line.find("<TRNAMT>") != std::string_view::npos) {
      break;
    }
    const std::string trimmed = fin_core::text::trim(line);
    // Blank lines add nothing but still count towards the 25.
    if (trimmed.empty()) continue;
    // "Account 1234 5678 9012 3456" gives "Account …3456", and "Balance 1,250.00" gives "Balance
    // [amount]".
    result += mask_amounts(mask_account_numbers(trimmed));
    const bool full = result.size() > 699;
    result += '\n';
    if (full) break;
  }
  // The loop stops on bytes, while this cut counts characters, so text with accents may end below
  // 700. The decoded temporary lives until encode returns.
  return encode(std::u32string_view(decode(result)).substr(0, 700));
}

}  // namespace fin_ai::scrub
