// icons.cpp: finding a company's icon on its own website, and recognising pictures.
#include <algorithm>

#include <fmt/format.h>

#include "bytes.hpp"
#include "fin_core/integer.hpp"
#include "fin_core/text.hpp"
#include "fin_plaid/logos.hpp"

namespace fin_plaid::logos {

namespace {

// How many bytes at the start of a body are searched for an "<svg" tag.
constexpr std::size_t kSniff = 512;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::string home_page(std::string_view domain) {
  return fmt::format("https://{}/", domain);
}

// Compares whole words, so "shortcut icon" matches on its second word while "mask-icon" does not
// match. The comparison is case-sensitive; page_icons passes rel in lower case.
bool is_icon_rel(std::string_view rel) {
  std::size_t pos = 0;
  while (pos < rel.size()) {
    while (pos < rel.size() && is_space(rel[pos])) ++pos;
    std::size_t end = pos;
    while (end < rel.size() && !is_space(rel[end])) ++end;
    const std::string_view word = rel.substr(pos, end - pos);
    if (word == "icon" || word == "apple-touch-icon" || word == "apple-touch-icon-precomposed") {
      return true;
    }
    pos = end;
  }
  return false;
}

// The search goes on after the "&" just written, so each escape is undone once: "&amp;amp;"
// becomes "&amp;" and not "&".
std::string unescape_amp(std::string text) {
  for (std::size_t at = text.find("&amp;"); at != std::string::npos;
       at = text.find("&amp;", at + 1)) {
    text.replace(at, 5, "&");
  }
  return text;
}

}  // namespace

// The leading bytes are checked before the declared type, so a PNG served under another content
// type is still reported as PNG. The result is one of the fixed names here, never the server's own
// string; nullopt means the body is not taken as a picture.
std::optional<std::string> picture_type(std::string_view content_type, std::string_view body) {
  using namespace std::literals;
  if (body.size() >= 4 && body.starts_with("\x89PNG"sv)) return "image/png";
  if (body.starts_with("\xFF\xD8\xFF"sv)) return "image/jpeg";
  // The sv suffix matters here: it keeps the full length of a literal with zero bytes. As a plain
  // C string this prefix would end at its first zero, be empty and match every body.
  if (body.size() >= 4 && body.starts_with("\x00\x00\x01\x00"sv)) return "image/x-icon";
  if (body.size() >= 4 && body.starts_with("GIF8"sv)) return "image/gif";
  // A RIFF file holds its length in bytes 4 to 7 and its format name in bytes 8 to 11, so "RIFF"
  // alone would also match sound and video files.
  if (body.size() > 12 && body.starts_with("RIFF"sv) && body.substr(8, 4) == "WEBP"sv) {
    return "image/webp";
  }
  // SVG is text without fixed leading bytes, so it is tested last, by the declared type or by a
  // tag near the start.
  if (content_type.find("svg") != std::string_view::npos ||
      fin_core::text::valid_utf8(body.substr(0, kSniff)).find("<svg") != std::string::npos) {
    return "image/svg+xml";
  }
  return std::nullopt;
}

// Searches a lower-case copy but cuts the value from the tag itself, because the case of an
// address matters. This relies on ascii_lower keeping the length, so that a position in one string
// fits the other.
std::optional<std::string> attr(std::string_view tag, std::string_view name) {
  const std::string lower = fin_core::text::ascii_lower(tag);
  const std::string wanted = fin_core::text::ascii_lower(name);
  if (wanted.empty()) return std::nullopt;
  for (std::size_t pos = lower.find(wanted); pos != std::string::npos;
       pos = lower.find(wanted, pos + wanted.size())) {
    // The name must stand at the start or after white space, so a search for "href" does not stop
    // inside "data-href".
    if (pos > 0 && !is_space(lower[pos - 1])) continue;
    std::size_t i = pos + wanted.size();
    while (i < lower.size() && is_space(lower[i])) ++i;
    // Only white space may stand between the name and "=". In "hreflang=en" the character after
    // "href" is "l", so the search moves on.
    if (i >= lower.size() || lower[i] != '=') continue;
    ++i;
    while (i < lower.size() && is_space(lower[i])) ++i;
    if (i >= lower.size()) continue;
    const char quote = tag[i];
    if (quote == '"' || quote == '\'') {
      // Without a closing quote, find gives npos and the value runs to the end of the tag.
      const std::size_t close = std::min(tag.find(quote, i + 1), tag.size());
      return std::string(tag.substr(i + 1, close - i - 1));
    }
    std::size_t end = i;
    while (end < tag.size() && !is_space(tag[end]) && tag[end] != '/') ++end;
    return std::string(tag.substr(i, end - i));
  }
  return std::nullopt;
}

// Higher is better. The number before the "x" is the size, and an apple icon gets 50 more: "32x32"
// scores 32, while an apple icon without sizes scores 180 + 50 = 230. A size that is not a number,
// such as "any", falls back to 180 or 16. In a list such as "16x16 32x32" the first size counts.
std::int64_t icon_score(std::string_view rel, const std::optional<std::string>& sizes) {
  const bool apple = rel.find("apple") != std::string_view::npos;
  std::optional<std::int64_t> size;
  if (sizes) {
    const std::string_view text = *sizes;
    size = fin_core::parse_i64(fin_core::text::trim_view(text.substr(0, text.find_first_of("xX"))));
  }
  std::int64_t score = size.value_or(apple ? 180 : 16);
  // Sizes above 512 count as 100, so a very large picture ranks below a plain 192 icon but above a
  // 32 one.
  if (score >= 513) score = 100;
  return score + (apple ? 50 : 0);
}

// Turns the href of a link tag into a full https address: a full one is kept, "//host/x" gets the
// scheme, "/x" is put on the domain, and "x" goes under the home page. Another href with a colon,
// such as an http or data address, gives nullopt.
std::optional<std::string> icon_address(std::string_view domain, std::string_view href) {
  std::string out;
  if (href.starts_with("https://")) {
    out = std::string(href);
  } else if (href.starts_with("//")) {
    out = fmt::format("https://{}", href.substr(2));
  } else if (href.starts_with('/')) {
    // The home page ends in "/" and href begins with one, so the first is removed to avoid a
    // double slash.
    std::string page = home_page(domain);
    while (page.ends_with('/')) page.pop_back();
    out = fmt::format("{}{}", page, href);
  } else if (href.find(':') != std::string_view::npos) {
    return std::nullopt;
  } else {
    out = home_page(domain) + std::string(href);
  }
  if (!out.starts_with("https://")) return std::nullopt;
  return out;
}

// Gathers the icons of the page's link tags, best score first. Tags are found in the lower-case
// copy and cut from text at the same positions, so both strings must keep equal length.
std::vector<std::string> page_icons(std::string_view domain, std::string_view page) {
  const std::string text = fin_core::text::valid_utf8(page);
  const std::string lower = fin_core::text::ascii_lower(text);
  struct Candidate {
    std::int64_t score;
    std::string address;
  };
  std::vector<Candidate> found;
  for (std::size_t pos = lower.find("<link"); pos != std::string::npos;
       pos = lower.find("<link", pos + 1)) {
    // A tag that is never closed runs to the end of the page instead of being dropped.
    const std::size_t end = std::min(lower.find('>', pos), lower.size());
    const std::string_view tag = std::string_view(text).substr(pos, end - pos);
    const auto rel = attr(tag, "rel");
    if (!rel) continue;
    const std::string rel_lower = fin_core::text::ascii_lower(*rel);
    if (!is_icon_rel(rel_lower)) continue;
    const auto href = attr(tag, "href");
    if (!href) continue;
    // An address in HTML writes "&" as "&amp;", so it is unescaped before it is resolved;
    // otherwise its query would reach the server altered.
    auto address = icon_address(domain, unescape_amp(fin_core::text::trim(*href)));
    if (!address) continue;
    found.push_back(Candidate{icon_score(rel_lower, attr(tag, "sizes")), std::move(*address)});
  }
  // The sort is stable, so icons of equal score stay in page order.
  std::stable_sort(found.begin(), found.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  std::vector<std::string> out;
  out.reserve(found.size());
  for (Candidate& c : found) out.push_back(std::move(c.address));
  return out;
}

// Puts the page's own icons first and then two customary paths, so the list is never empty, even
// without a page.
std::vector<std::string> icon_addresses(std::string_view domain,
                                        const std::optional<std::string>& page) {
  std::vector<std::string> out = page ? page_icons(domain, *page) : std::vector<std::string>{};
  out.push_back(fmt::format("https://{}/apple-touch-icon.png", domain));
  out.push_back(fmt::format("https://{}/favicon.ico", domain));
  // Only neighbouring repeats go, for instance when the page's last icon is the same as the first
  // path added here. Sorting to find the others would lose the best-first order.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string data_address(std::string_view type, std::string_view bytes) {
  return fmt::format("data:{};base64,{}", type, bytes::base64(bytes));
}

// Takes the first usable picture for each brand, in the order of pairs. A brand for which none is
// found has no entry in the result. The home page request does not count towards kTries, and many
// page icons can use up the tries before the customary paths are reached.
std::vector<CompanyLogo> fetch_icons(fin_core::ports::IconFetch& fetch,
                                     std::span<const Brand> pairs) {
  std::vector<CompanyLogo> out;
  for (const Brand& brand : pairs) {
    std::optional<std::string> page;
    // A failed home page is not an error: page stays empty and icon_addresses falls back to the
    // customary paths.
    if (auto home = fetch.get(home_page(brand.domain), kPageLimit); home && home->status == 200) {
      page = std::move(home->body);
    }
    const std::vector<std::string> addresses = icon_addresses(brand.domain, page);
    const std::size_t tries = std::min(kTries, addresses.size());
    for (std::size_t i = 0; i < tries; ++i) {
      // One byte more than the limit is requested, so that a picture above it can be recognised
      // and skipped. With exactly the limit, a body cut off there would look like one that fits.
      const auto got = fetch.get(addresses[i], kPictureLimit + 1);
      if (!got || got->status != 200 || got->body.empty() || got->body.size() > kPictureLimit) {
        continue;
      }
      if (const auto type = picture_type(got->content_type, got->body)) {
        out.push_back(CompanyLogo{brand.key, data_address(*type, got->body)});
        break;
      }
    }
  }
  return out;
}

}  // namespace fin_plaid::logos
