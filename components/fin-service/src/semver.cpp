// semver.cpp: semantic-version reading and precedence.
#include "fin_service/semver.hpp"

#include <algorithm>

namespace fin_service::semver {

namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An empty identifier fails, which is how "1.0.0-" and "1.0.0-a..b" are refused.
bool identifier_chars(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Refuses leading zeros, so "0" is a number and "01" isn't.
std::optional<std::uint64_t> number(std::string_view s) {
  if (!all_digits(s) || (s.size() > 1 && s.front() == '0')) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : s) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so `n` can't wrap: 18446744073709551615 is accepted and
    // 18446744073709551616 gives none.
    if (n > (UINT64_MAX - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

// `numeric_strict` is set for pre-releases and not for build metadata: "1.0.0-01" is refused,
// "1.0.0+01" is accepted.
std::optional<std::vector<std::string>> identifiers(std::string_view s, bool numeric_strict) {
  std::vector<std::string> out;
  for (;;) {
    const auto dot = s.find('.');
    const std::string_view part = s.substr(0, dot);
    if (!identifier_chars(part)) return std::nullopt;
    if (numeric_strict && all_digits(part) && part.size() > 1 && part.front() == '0')
      return std::nullopt;
    out.emplace_back(part);
    if (dot == std::string_view::npos) return out;
    s.remove_prefix(dot + 1);
  }
}

// Digits-only identifiers compare by value and sort before the others, which compare by ASCII.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool na = all_digits(a);
  const bool nb = all_digits(b);
  if (na && nb) {
    // Comparing digits as text avoids any limit on length. Without leading zeros the longer number
    // is larger, so 9 sorts before 10.
    const auto strip = [](std::string_view s) {
      while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
      return s;
    };
    const auto sa = strip(a);
    const auto sb = strip(b);
    if (sa.size() != sb.size()) return sa.size() <=> sb.size();
    if (const auto c = sa.compare(sb); c != 0) return c <=> 0;
    // Equal values with different zeros still get an order: "1" before "01".
    return a.size() <=> b.size();
  }
  if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

// When the shared items are equal, the shorter list sorts first: "alpha" before "alpha.1".
std::strong_ordering compare_lists(const std::vector<std::string>& a,
                                   const std::vector<std::string>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (const auto c = compare_identifier(a[i], b[i]); c != 0) return c;
  return a.size() <=> b.size();
}

}  // namespace

std::strong_ordering operator<=>(const Version& a, const Version& b) {
  if (const auto c = a.major <=> b.major; c != 0) return c;
  if (const auto c = a.minor <=> b.minor; c != 0) return c;
  if (const auto c = a.patch <=> b.patch; c != 0) return c;
  // A release sorts after its own pre-releases: 1.0.0 is above 1.0.0-rc.1. `compare_lists` alone
  // would put the empty list first.
  if (a.pre.empty() != b.pre.empty())
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (const auto c = compare_lists(a.pre, b.pre); c != 0) return c;
  // Build metadata breaks the last tie, so 1.0.0 sorts before 1.0.0+1.
  return compare_lists(a.build, b.build);
}

std::optional<Version> parse(std::string_view text) {
  Version v;
  // The build part is cut off first because it may hold hyphens: "1.0.0+a-b" has no pre-release.
  const auto plus = text.find('+');
  if (plus != std::string_view::npos) {
    auto build = identifiers(text.substr(plus + 1), false);
    if (!build) return std::nullopt;
    v.build = std::move(*build);
    text = text.substr(0, plus);
  }
  const auto hyphen = text.find('-');
  if (hyphen != std::string_view::npos) {
    auto pre = identifiers(text.substr(hyphen + 1), true);
    if (!pre) return std::nullopt;
    v.pre = std::move(*pre);
    text = text.substr(0, hyphen);
  }
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    const auto dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    const auto n = number(text.substr(0, dot));
    if (!n) return std::nullopt;
    *parts[i] = *n;
    text = i < 2 ? text.substr(dot + 1) : std::string_view();
  }
  return v;
}

}  // namespace fin_service::semver
