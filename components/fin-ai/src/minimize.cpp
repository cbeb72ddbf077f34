// minimize.cpp: the cloud's masking. Names are matched character by character on their
// lower-case mappings, on a decoded copy of the text, so a long prompt costs a few passes.
#include "fin_ai/minimize.hpp"

#include <unicode/uchar.h>

#include <algorithm>

#include "fin_ai/scrub.hpp"
#include "fin_core/text.hpp"

namespace fin_ai::minimize {

namespace {

using fin_core::text::decode;
using fin_core::text::encode;

// Replaces e-mail addresses, phone-like or long numbers and the given names in a prompt, and puts
// the names back into the reply. minimize decodes the prompt once and passes it through the
// e-mail, number and name steps in that order. Each name candidate gets its own pass, and all
// passes share one Placeholders, so the same text keeps the same letter throughout. Only names are
// recorded as pairs; restore therefore leaves [email] and [number] as they are.
constexpr std::u32string_view email_edge = U"\"'(),:;<>[]";

bool digit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

// White_Space, with the common ASCII case answered without a property look-up.
bool white_space(char32_t c) {
  if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
  return fin_core::text::is_white_space(c);
}

bool letter_or_digit(char32_t c) {
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || digit(c);
  return fin_core::text::is_alphanumeric(c);
}

// Two characters are equal when their full lower-case mappings are. Only U+0130 has a full
// mapping (two characters) that no other character's single mapping can equal.
char32_t fold(char32_t c) {
  if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 32 : c;
  if (c == 0x130) return c;
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

std::u32string_view strip_edges(std::u32string_view s) {
  while (!s.empty() && email_edge.find(s.front()) != std::u32string_view::npos) s.remove_prefix(1);
  while (!s.empty() && email_edge.find(s.back()) != std::u32string_view::npos) s.remove_suffix(1);
  return s;
}

bool looks_like_email(std::u32string_view c) {
  const auto at = c.find(U'@');
  if (at == std::u32string_view::npos || at == 0) return false;
  if (c.find(U'.', at + 1) == std::u32string_view::npos) return false;
  // An @ was found above, so c is not empty and back() is valid.
  return c.back() != U'.';
}

void replace_all(std::u32string& s, std::u32string_view from, std::u32string_view to) {
  // An empty `from` would match at every position without moving on, and the loop would not end.
  if (from.empty()) return;
  std::u32string out;
  std::size_t pos = 0;
  while (true) {
    const auto hit = s.find(from, pos);
    if (hit == std::u32string::npos) break;
    out.append(s, pos, hit - pos);
    out += to;
    // Continues behind the match in the old text, so inserted text is never searched again, even
    // if it contains `from`.
    pos = hit + from.size();
  }
  out.append(s, pos, std::u32string::npos);
  s = std::move(out);
}

bool same_ascii_case_insensitive(std::u32string_view a, std::u32string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto la = a[i] < 0x80 ? fold(a[i]) : a[i];
    const auto lb = b[i] < 0x80 ? fold(b[i]) : b[i];
    if (la != lb) return false;
  }
  return true;
}

std::vector<std::u32string> words_of(std::u32string_view s) {
  std::vector<std::u32string> words;
  std::u32string word;
  for (const char32_t c : s) {
    if (white_space(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      // The word may just have been moved from; clear gives it a known empty state.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// The names to mask, in the order they are tried.
std::vector<std::u32string> candidates(const std::vector<std::string>& names) {
  std::vector<std::u32string> primary;
  std::vector<std::u32string> extra;
  const auto add = [&](std::vector<std::u32string>& to, std::u32string c) {
    // A single initial such as "M" would mask each lone M in the prompt.
    if (c.size() < 2) return;
    // Both lists are searched, so a family name equal to another person's first name is not tried
    // twice.
    for (const auto* list : {&primary, &extra}) {
      for (const auto& have : *list) {
        if (same_ascii_case_insensitive(have, c)) return;
      }
    }
    to.push_back(std::move(c));
  };
  std::vector<std::vector<std::u32string>> name_words;
  for (const auto& name : names) {
    const std::u32string full = decode(fin_core::text::trim(name));
    auto words = words_of(full);
    add(primary, full);
    // For a one-word name this equals the full name, and add drops it.
    if (!words.empty()) add(primary, words.front());
    name_words.push_back(std::move(words));
  }
  // Middle and family names too, so a header holding "ANN M SMITH" keeps none of them.
  for (const auto& words : name_words) {
    for (std::size_t i = 1; i < words.size(); ++i) add(extra, words[i]);
  }
  const auto longest_first = [](const std::u32string& a, const std::u32string& b) {
    return a.size() > b.size();
  };
  // Longest first lets "Ann Smith" match before "Ann"; the other way round would leave "Person A
  // Smith". The stable sort keeps the given order among equal lengths.
  std::stable_sort(primary.begin(), primary.end(), longest_first);
  std::stable_sort(extra.begin(), extra.end(), longest_first);
  // Middle and family names come after all full and first names, even when they are longer.
  primary.insert(primary.end(), extra.begin(), extra.end());
  return primary;
}

// The three vectors grow together: one index means the same person text in each.
struct Placeholders {
  std::vector<Pair> pairs;
  std::vector<std::u32string> matched;  // decoded text of each pair
  std::vector<std::u32string> names;    // decoded placeholder of each pair
};

// One pass of one candidate over the whole text.
std::u32string mask_name(std::u32string_view t, std::u32string_view candidate, Placeholders& ph) {
  std::u32string folded_candidate(candidate);
  // fold maps one character to one character, so positions in the folded candidate line up with
  // those in the text.
  for (auto& c : folded_candidate) c = fold(c);
  std::u32string out;
  out.reserve(t.size());
  const std::size_t len = folded_candidate.size();
  std::size_t i = 0;
  while (i < t.size()) {
    // The length test comes first and guards the indexing below. The candidate has at least two
    // characters, as candidates drops shorter ones. A letter or digit just before rules a match
    // out, so "Ann" is not found in "Joann".
    bool match = i + len <= t.size() && fold(t[i]) == folded_candidate[0] &&
                 (i == 0 || !letter_or_digit(t[i - 1]));
    for (std::size_t k = 1; match && k < len; ++k) match = fold(t[i + k]) == folded_candidate[k];
    match = match && (i + len == t.size() || !letter_or_digit(t[i + len]));
    if (!match) {
      out += t[i++];
      continue;
    }
    // The text is kept as written in the prompt. "ANN" and "Ann" get different letters, so restore
    // can bring back each spelling.
    const std::u32string_view text = t.substr(i, len);
    std::size_t index = 0;
    while (index < ph.matched.size() && ph.matched[index] != text) ++index;
    if (index == ph.matched.size()) {
      // The letters end at Z. With 26 pairs in use, only texts that already have a letter are
      // still replaced.
      if (ph.pairs.size() >= 26) {
        out += t[i++];
        continue;
      }
      std::u32string name = U"Person ";
      // With two pairs stored this gives 'A' + 2, so "Person C". It must run before the push_back
      // below changes the size.
      name += static_cast<char32_t>(U'A' + ph.pairs.size());
      ph.pairs.push_back({encode(name), encode(text)});
      ph.matched.emplace_back(text);
      ph.names.push_back(std::move(name));
    }
    out += ph.names[index];
    i += len;
  }
  return out;
}

}  // namespace

namespace {

std::u32string emails_masked(std::u32string_view t) {
  std::u32string out;
  out.reserve(t.size());
  std::size_t start = 0;
  while (start < t.size()) {
    std::size_t end = start;
    while (end < t.size() && !white_space(t[end])) ++end;
    const std::u32string_view core = t.substr(start, end - start);
    const std::u32string_view candidate = strip_edges(core);
    if (core.find(U'@') != std::u32string_view::npos && looks_like_email(candidate)) {
      std::u32string masked(core);
      replace_all(masked, candidate, U"[email]");
      out += masked;
    } else {
      out += core;
    }
    // The white space itself is copied, so line breaks and repeated blanks survive.
    if (end < t.size()) out += t[end++];
    start = end;
  }
  return out;
}

std::u32string numbers_masked(std::u32string_view text) {
  // Chains of separated groups with 12 or more digits go first; the loop below judges what is
  // left.
  const std::u32string t = decode(scrub::mask_grouped_numbers(
      encode(text), [](std::u32string_view) { return std::string("[number]"); }));
  constexpr std::u32string_view separators = U" ()+-.";
  std::u32string out;
  out.reserve(t.size());
  std::size_t i = 0;
  while (i < t.size()) {
    const char32_t c = t[i];
    // A plus or bracket belongs to the number only when a digit follows directly.
    const bool starts =
        digit(c) || ((c == U'+' || c == U'(') && i + 1 < t.size() && digit(t[i + 1]));
    if (!starts) {
      out += c;
      ++i;
      continue;
    }
    std::size_t digits = 0;
    std::size_t separators_seen = 0;
    std::size_t run = 0;
    std::size_t longest = 0;
    std::size_t p = i;
    while (p < t.size()) {
      const char32_t d = t[p];
      if (digit(d)) {
        ++digits;
        longest = std::max(longest, ++run);
      } else if (separators.find(d) != std::u32string_view::npos && p + 1 < t.size() &&
                 (digit(t[p + 1]) || t[p + 1] == U'(')) {
        // Such a separator counts only when a digit or an opening bracket follows, so the full
        // stop after a number stays outside it. The closing bracket has its own branch below
        // because a blank may follow it.
        ++separators_seen;
        run = 0;
      } else if (d == U')' && p > i) {
        ++separators_seen;
        run = 0;
      } else {
        break;
      }
      ++p;
    }
    // "(555) 123-4567" has 10 digits and 4 separators and is masked; "2024-01-15" has 8 digits and
    // stays. An unbroken run needs 12 digits, so a plain 10-digit reference is kept.
    if (((digits == 10 || digits == 11) && separators_seen >= 1) || longest >= 12) {
      out += U"[number]";
      i = p;
    } else {
      const std::size_t to = std::max(p, i + 1);
      out.append(t, i, to - i);
      // The whole scanned stretch is skipped, so its later digits are not tested as a new start.
      i = to;
    }
  }
  return out;
}

}  // namespace

std::string mask_emails(std::string_view text) {
  return encode(emails_masked(decode(text)));
}

std::string mask_numbers(std::string_view text) {
  return encode(numbers_masked(decode(text)));
}

Minimized minimize(std::string_view prompt, const std::vector<std::string>& names) {
  std::u32string t = numbers_masked(emails_masked(decode(prompt)));
  Placeholders ph;
  for (const auto& candidate : candidates(names)) t = mask_name(t, candidate, ph);
  return {encode(t), std::move(ph.pairs)};
}

std::string restore(std::string_view reply, const std::vector<Pair>& pairs) {
  std::u32string t = decode(reply);
  // The placeholder must appear exactly, capitals included, to be turned back.
  for (const auto& pair : pairs) replace_all(t, decode(pair.placeholder), decode(pair.text));
  return encode(t);
}

}  // namespace fin_ai::minimize
