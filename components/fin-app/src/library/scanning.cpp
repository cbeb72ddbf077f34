// scanning.cpp: scanned and photographed pages into the library, and the remembered scanner.
#include "fin_app/library/scanning.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "fin_app/app.hpp"
#include "fin_app/app_error.hpp"
#include "fin_app/library/filing_log.hpp"
#include "fin_app/library/inbox.hpp"
#include "fin_core/atomic_file.hpp"
#include "fin_core/file_io.hpp"
#include "fin_core/json.hpp"
#include "fin_ingest/scan_pdf.hpp"
#include "fin_scanner/scan_names.hpp"

namespace fin_app::scanning {

namespace {

using inbox::FiledDoc;

bool is_pdf(std::string_view page) {
  return page.size() >= 4 && page.starts_with("%PDF");
}

// A file not filed: the name it would have had and its bytes.
struct Unfiled {
  std::string name;
  std::string_view bytes;
};

// "a.pdf", then "a (2).pdf", "a (3).pdf", ...
std::string numbered(std::string_view name, std::uint64_t n) {
  if (n == 1) return std::string(name);
  const auto dot = std::min(name.rfind('.'), name.size());
  return fmt::format("{} ({}){}", name.substr(0, dot), n, name.substr(dot));
}

// Writes each file into the Inbox's "Couldn't file" under a free name, reached as the Inbox
// scan reaches it (no link followed at any step), and answers a failure entry per file: the name
// it was written as (or would have had) and the reason, with what kept it from being written
// when it could not be.
std::vector<inbox::Failure> keep_aside(const App& app, const std::vector<Unfiled>& files,
                                       const std::string& reason) {
  std::vector<inbox::Failure> out;
  if (!app.library()) {
    for (const auto& file : files) out.emplace_back(file.name, reason);
    return out;
  }
  std::optional<std::string> refused;
  fin_core::file_io::Fd aside;
  if (auto dir = inbox::open_inbox(app); !dir) {
    refused = dir.error().text;
  } else if (auto opened = fin_core::file_io::open_below(dir->get(), "Couldn't file", true);
             !opened) {
    refused = opened.error() == ELOOP ? std::string(inbox::kAsideFolderLink)
                                      : fin_core::file_io::errno_text(opened.error());
  } else {
    aside = std::move(*opened);
  }
  for (const auto& file : files) {
    auto written =
        refused
            ? tl::expected<std::string, std::string>(tl::unexpect, *refused)
            : fin_core::write_new(
                  aside.get(), [&](std::uint64_t n) { return numbered(file.name, n); }, file.bytes);
    if (written)
      out.emplace_back(*written, reason);
    else
      out.emplace_back(file.name, fmt::format("{} (not kept: {})", reason, written.error()));
  }
  return out;
}

}  // namespace

std::optional<std::string> scanner_choice(const App& app) {
  auto text = app.db().get_setting(kChoiceSetting);
  if (!text) return std::nullopt;
  return *text;
}

Result<void> set_scanner_choice(App& app, std::string_view text) {
  if (auto parsed = fin_core::json::parse(text); !parsed) return fail(parsed.error());
  return from_store(app.db().set_setting(kChoiceSetting, text));
}

std::string choice_text(const fin_scanner::Scanner& scanner,
                        const fin_scanner::ScanOptions& options) {
  // The plain map sorts every object's keys.
  const fin_core::json::Json choice{{"scanner", fin_core::json::Json(to_json(scanner))},
                                    {"options", fin_core::json::Json(to_json(options))}};
  return fin_core::json::write(choice);
}

Result<std::vector<FiledDoc>> file_scan(App& app, std::span<const std::string> pages,
                                        std::string_view stamp, std::string_view source) {
  std::vector<std::size_t> pictures;
  std::vector<std::size_t> pdfs;
  for (std::size_t i = 0; i < pages.size(); ++i) (is_pdf(pages[i]) ? pdfs : pictures).push_back(i);

  std::vector<FiledDoc> filed;
  std::size_t number = 1;
  // The PDF pages from the k-th on, under the names they would have had.
  const auto pdfs_from = [&](std::size_t k, std::vector<Unfiled> files) {
    for (; k < pdfs.size(); ++k)
      files.push_back({fin_scanner::scan_name(stamp, number + k), pages[pdfs[k]]});
    return files;
  };
  const auto stop = [&](AppError error,
                        const std::vector<Unfiled>& rest) -> Result<std::vector<FiledDoc>> {
    const auto failed = keep_aside(app, rest, error.text());
    filing_log::log_filing(app, source, filed, failed);
    return tl::unexpected(std::move(error));
  };

  std::string bound;
  if (!pictures.empty() || pdfs.empty()) {
    std::vector<std::string> copies;
    if (!pdfs.empty())
      for (const auto i : pictures) copies.push_back(pages[i]);
    auto pdf = fin_ingest::scan_pdf::jpegs_to_pdf(
        pdfs.empty() ? pages : std::span<const std::string>(copies));
    if (!pdf && pictures.empty()) return fail(pdf.error());
    const auto first = fin_scanner::scan_name(stamp, 1);
    if (!pdf) {
      // The pictures themselves, since they could not be bound.
      std::vector<Unfiled> files;
      const auto stem = std::string_view(first).substr(0, first.size() - 4);
      for (std::size_t k = 0; k < pictures.size(); ++k)
        files.push_back({fmt::format("{} page {}.jpg", stem, k + 1), pages[pictures[k]]});
      number = 2;
      return stop(AppError(pdf.error()), pdfs_from(0, std::move(files)));
    }
    bound = std::move(*pdf);
    auto got = inbox::file_documents(app, first, bound);
    number = 2;
    if (!got) return stop(got.error(), pdfs_from(0, {{first, bound}}));
    for (auto& doc : *got) filed.push_back(std::move(doc));
  }
  for (std::size_t k = 0; k < pdfs.size(); ++k) {
    auto got =
        inbox::file_documents(app, fin_scanner::scan_name(stamp, number + k), pages[pdfs[k]]);
    if (!got) return stop(got.error(), pdfs_from(k, {}));
    for (auto& doc : *got) filed.push_back(std::move(doc));
  }
  filing_log::log_filing(app, source, filed, {});
  return filed;
}

}  // namespace fin_app::scanning
