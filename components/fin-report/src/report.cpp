// report.cpp: report files under clean, free names.
#include "fin_report/report.hpp"

#include <array>

#include "fin_core/text.hpp"
#include "fin_report/exports.hpp"

namespace fin_report::report {

// Characters other than letters, digits, spaces, "-" and "_" are dropped, not replaced: "Q1/2024:
// cash" becomes "Q12024 cash". Since dots and slashes go too, a stem cannot name another folder or
// bring its own extension. If nothing but blanks remains, a fixed name is used.
std::string clean_stem(std::string_view stem) {
  std::string kept;
  std::size_t pos = 0;
  while (pos < stem.size()) {
    const char32_t c = fin_core::text::next_char(stem, pos);
    if (fin_core::text::is_alphanumeric(c) || c == U' ' || c == U'-' || c == U'_')
      fin_core::text::append_utf8(kept, c);
  }
  std::string out = fin_core::text::trim(kept);
  return out.empty() ? "marlow-report" : out;
}

tl::expected<std::filesystem::path, std::string> save_bytes(const std::filesystem::path& folder,
                                                            std::string_view stem,
                                                            std::string_view extension,
                                                            std::string_view bytes) {
  // The stem is cleaned here, on the path shared by reports and PDFs; the folder and the extension
  // are passed on as given.
  return exports::write_new(folder, clean_stem(stem), extension, bytes);
}

tl::expected<std::filesystem::path, std::string> save_report(const std::filesystem::path& folder,
                                                             std::string_view stem,
                                                             std::string_view kind,
                                                             std::string_view bytes) {
  static constexpr std::array<std::string_view, 3> kinds{"html", "csv", "json"};
  // The match is exact, so "CSV" or ".csv" is refused.
  for (const auto k : kinds)
    if (kind == k) return save_bytes(folder, stem, k, bytes);
  // Built from the same array as the check, so the message reads "html, csv, json" and follows any
  // change to the list.
  std::string accepted;
  for (const auto k : kinds) {
    if (!accepted.empty()) accepted += ", ";
    accepted += k;
  }
  return tl::unexpected("Reports can be saved as " + accepted + ".");
}

}  // namespace fin_report::report
