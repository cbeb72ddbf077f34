// poppler_pages.cpp: poppler only ever runs inside the guarded child process, so a crafted file
// cannot take the program down.
#include "poppler_pages.hpp"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <limits>
#include <memory>

#include "fin_core/text.hpp"
#include "fin_ingest/run_isolated.hpp"
#include "frames.hpp"

namespace fin_ingest::pdf {

namespace {

// Swallows poppler's diagnostics; failures are reported through the returned error text instead.
void quiet(const std::string&, void*) {}

// The child's whole job: opens the document, reads its pages and packs them into one answer for
// `guarded_page_texts` to unpack.
GuardedAnswer poppler_pages(std::string_view bytes) {
  poppler::set_debug_error_function(quiet, nullptr);
  // poppler takes the length as an `int`, so the size is checked before the cast below.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return tl::unexpected(std::string("the file is too large"));
  std::unique_ptr<poppler::document> doc(
      poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
  if (!doc) return tl::unexpected(std::string("the file is not a readable PDF document"));
  if (doc->is_locked()) return tl::unexpected(std::string("the file is protected by a password"));
  std::vector<std::string> pages;
  const int count = doc->pages();
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    std::string text;
    if (page) {
      const poppler::byte_array utf8 =
          page->text(poppler::rectf(), poppler::page::physical_layout).to_utf8();
      text.assign(utf8.data(), utf8.size());
    }
    // Pushed even when the page couldn't be created, so positions in the list still match page
    // numbers.
    pages.push_back(std::move(text));
  }
  return frames::pack(pages);
}

// Allowances for the child grow with the file; the answer is bounded by the file's size too.
GuardLimits limits_for(std::size_t size) {
  // A 10 MiB file gets 512 + 160 = 672 MiB of memory and an answer of at most 16 + 160 = 176 MiB.
  GuardLimits limits;
  limits.memory_bytes = (std::size_t(512) << 20) + 16 * size;
  limits.max_answer_bytes = (std::size_t(16) << 20) + 16 * size;
  return limits;
}

}  // namespace

std::optional<tl::expected<std::vector<std::string>, std::string>> guarded_page_texts(
    std::string_view bytes) {
  const auto answer =
      run_isolated([bytes] { return poppler_pages(bytes); }, limits_for(bytes.size()));
  if (!answer) return std::nullopt;
  if (!*answer) return tl::unexpected(answer->error());
  auto pages = frames::unpack(**answer);
  // An answer that doesn't unpack is treated like a crashed child, not like an error from poppler.
  if (!pages) return std::nullopt;
  // Done on this side of the process boundary, so callers get valid UTF-8 whatever the child sent.
  for (auto& p : *pages) p = fin_core::text::valid_utf8(p);
  return std::move(*pages);
}

}  // namespace fin_ingest::pdf
