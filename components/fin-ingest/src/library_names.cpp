// library_names.cpp: library folders and file names from filing facts. Outside text (bank and
// biller names, file names, extensions) only ever reaches a name through `clean`, so a name can
// neither leave its folder nor hide itself.
#include "fin_ingest/library_names.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "fin_core/text.hpp"

namespace fin_ingest::library {

namespace {

namespace text = fin_core::text;

bool unsafe_in_name(char32_t c) {
  switch (c) {
    case U'"':
    case U'*':
    case U'/':
    case U':':
    case U'<':
    case U'>':
    case U'?':
    case U'\\':
    case U'|':
      return true;
    default:
      return c < 0x20 || (c >= 0x7F && c <= 0x9F);
  }
}

bool dots_only(std::u32string_view word) {
  return word.find_first_not_of(U'.') == std::u32string_view::npos;
}

// Every path component stays well below the file system's 255 bytes, with room for " (n)" and
// the temporary name of a copy in progress, however long the names that outside text gives.
constexpr std::size_t kMaxComponent = 120;
constexpr std::size_t kMaxExtension = 16;

// The text cut to at most `max` bytes at a character boundary, without trailing spaces or dots.
std::string cap(std::string s, std::size_t max) {
  if (s.size() <= max) return s;
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  s.resize(end);
  while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.pop_back();
  return s;
}

// Lower-cased (ASCII letters only), cleaned, "pdf" when nothing is left.
std::string extension_of(std::string_view extension) {
  const std::string e = cap(text::ascii_lower(clean(extension)), kMaxExtension);
  return e.empty() ? "pdf" : e;
}

std::string year_text(int year) {
  return std::to_string(year);
}

// The non-empty parts joined with spaces, then "." and the extension. When that is too long for
// one path component the longest parts are shortened, so the date, kind word and digits stay.
std::string join_name(std::vector<std::string> parts, std::string_view extension) {
  const std::string ext = extension_of(extension);
  const std::size_t budget = kMaxComponent - 1 - ext.size();
  std::erase_if(parts, [](const std::string& p) { return p.empty(); });
  auto joined_size = [&] {
    std::size_t n = parts.empty() ? 0 : parts.size() - 1;
    for (const auto& p : parts) n += p.size();
    return n;
  };
  for (std::size_t size = joined_size(); size > budget; size = joined_size()) {
    auto longest = std::max_element(parts.begin(), parts.end(), [](const auto& a, const auto& b) {
      return a.size() < b.size();
    });
    const std::size_t excess = size - budget;
    if (longest->size() <= excess) {
      parts.erase(longest);
    } else {
      *longest = cap(std::move(*longest), longest->size() - excess);
      if (longest->empty()) parts.erase(longest);
    }
  }
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += ' ';
    out += p;
  }
  // Only a tax form without year, name or label gets here with nothing; never a hidden file.
  if (out.empty()) out = "document";
  out += '.';
  out += ext;
  return out;
}

bool contains_lower(std::string_view haystack, std::string_view needle) {
  return text::to_lower(haystack).find(text::to_lower(needle)) != std::string::npos;
}

// A folder named by outside text, capped like every component.
std::string or_other(std::string name) {
  return name.empty() ? "Other" : cap(std::move(name), kMaxComponent);
}

std::string kind_word(LibraryKind kind) {
  switch (kind) {
    case LibraryKind::Statement:
      return "statement";
    case LibraryKind::Bill:
      return "bill";
    case LibraryKind::Receipt:
      return "receipt";
    case LibraryKind::Paystub:
      return "paystub";
    case LibraryKind::Tax:
      return "tax";  // never used: tax forms carry their label instead
    case LibraryKind::Other:
      return "document";
  }
  return "document";
}

std::optional<int> doc_year(const DocMeta& meta) {
  if (meta.kind == LibraryKind::Tax && meta.tax_year) return *meta.tax_year;
  if (meta.date) return fin_core::day::year_of(*meta.date);
  return std::nullopt;
}

// The candidate's text with forward slashes, ASCII-lower-cased as `taken` is compared.
std::string path_key(const std::filesystem::path& p) {
  std::string s = text::valid_utf8(p.string());
  for (char& c : s)
    if (c == '\\') c = '/';
  return text::ascii_lower(s);
}

}  // namespace

std::string clean(std::string_view input) {
  // Made plain first, so no direction mark can turn the name around ("a\u202Efdp.exe").
  std::u32string chars = text::decode(text::plain_text(input));
  for (char32_t& c : chars)
    if (unsafe_in_name(c)) c = U' ';
  std::u32string joined;
  std::size_t i = 0;
  while (i < chars.size()) {
    while (i < chars.size() && text::is_white_space(chars[i])) ++i;
    const std::size_t start = i;
    while (i < chars.size() && !text::is_white_space(chars[i])) ++i;
    const std::u32string_view word(chars.data() + start, i - start);
    if (word.empty() || dots_only(word)) continue;
    if (!joined.empty()) joined += U' ';
    joined += word;
  }
  const auto first = joined.find_first_not_of(U'.');
  if (first == std::u32string::npos) return {};
  const auto last = joined.find_last_not_of(U'.');
  return text::encode(std::u32string_view(joined).substr(first, last - first + 1));
}

std::filesystem::path folder(const StatementMeta& meta) {
  return std::filesystem::path("Statements") / or_other(clean(meta.institution)) /
         fin_core::day::format_day(meta.date).substr(0, 4);
}

std::string file_name(const StatementMeta& meta) {
  const std::string institution = clean(meta.institution);
  const std::string account = clean(meta.account);
  std::vector<std::string> parts{fin_core::day::format_day(meta.date), institution};
  if (!contains_lower(institution, account)) parts.push_back(account);
  if (meta.last4) parts.push_back(clean(*meta.last4));
  parts.emplace_back("statement");
  return join_name(parts, meta.extension);
}

std::filesystem::path doc_folder(const DocMeta& meta) {
  const auto year = doc_year(meta);
  const std::string year_part = year ? year_text(*year) : "Undated";
  const std::filesystem::path y(year_part);
  switch (meta.kind) {
    case LibraryKind::Statement:
      return std::filesystem::path("Statements") / or_other(clean(meta.name)) / y;
    case LibraryKind::Bill:
      return std::filesystem::path("Bills") / or_other(clean(meta.name)) / y;
    case LibraryKind::Receipt:
      return std::filesystem::path("Receipts") / y;
    case LibraryKind::Paystub:
      return std::filesystem::path("Paystubs") / y;
    case LibraryKind::Tax:
      return std::filesystem::path("Tax") / y;
    case LibraryKind::Other:
      return std::filesystem::path("Other") / y;
  }
  return std::filesystem::path("Other") / y;
}

std::string doc_file_name(const DocMeta& meta) {
  std::string stem = clean(meta.source_name);
  if (const auto dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
  const std::string name = clean(meta.name);
  const std::string date = meta.date ? fin_core::day::format_day(*meta.date) : std::string();

  std::vector<std::string> parts;
  if (meta.kind == LibraryKind::Tax) {
    const auto year = doc_year(meta);
    parts = {year ? year_text(*year) : std::string(), name, clean(meta.form)};
  } else if (meta.kind == LibraryKind::Other && name.empty()) {
    parts = {date, stem.empty() ? std::string("document") : stem};
  } else {
    const std::string detail = clean(meta.detail);
    parts = {date, name};
    if (!contains_lower(name, detail)) parts.push_back(detail);
    parts.push_back(kind_word(meta.kind));
    if (meta.last4 && meta.name.find(*meta.last4) == std::string::npos)
      parts.push_back(clean(*meta.last4));
    if (name.empty() && !stem.empty()) parts.push_back("(" + stem + ")");
  }
  return join_name(parts, meta.extension);
}

std::filesystem::path unique_path(std::filesystem::path candidate,
                                  const std::set<std::string>& taken) {
  std::set<std::string> keys;
  for (const auto& t : taken) keys.insert(text::ascii_lower(t));
  if (!keys.contains(path_key(candidate))) return candidate;

  const std::string last = text::valid_utf8(candidate.filename().string());
  const auto dot = last.rfind('.');
  const bool has_extension = dot != std::string::npos && dot != 0;
  const std::string stem = has_extension ? last.substr(0, dot) : last;
  const std::string extension = has_extension ? last.substr(dot) : std::string();
  const std::filesystem::path parent = candidate.parent_path();
  for (std::uint64_t n = 2;; ++n) {
    std::filesystem::path next = parent / (stem + " (" + std::to_string(n) + ")" + extension);
    if (!keys.contains(path_key(next))) return next;
  }
}

}  // namespace fin_ingest::library
