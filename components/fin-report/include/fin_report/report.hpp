// fin_report/report.hpp: saving a report as a new file under a clean, free name.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace fin_report::report {

// Keeps Unicode letters and digits, the space, "-" and "_", then trims white space;
// "marlow-report" when nothing is left. The result can never name a path outside a folder.
std::string clean_stem(std::string_view stem);

// Writes `bytes` as a new file "{stem}.{extension}" in `folder` (created with its missing parents,
// each private to the owner), taking "{stem} (2).{extension}", "(3)", ... when the name is taken.
// Nothing is ever replaced, and a failed write leaves nothing. Answers the file's path, or the
// operating system's error text.
[[nodiscard]] tl::expected<std::filesystem::path, std::string> save_bytes(
    const std::filesystem::path& folder, std::string_view stem, std::string_view extension,
    std::string_view bytes);

// As `save_bytes`, the extension being `kind`, which must be exactly "html", "csv" or "json";
// any other kind is refused with "Reports can be saved as html, csv, json." and nothing created.
[[nodiscard]] tl::expected<std::filesystem::path, std::string> save_report(
    const std::filesystem::path& folder, std::string_view stem, std::string_view kind,
    std::string_view bytes);

}  // namespace fin_report::report
