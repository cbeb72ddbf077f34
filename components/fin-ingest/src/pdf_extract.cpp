// pdf_extract.cpp: the text layer of a PDF through poppler, which only ever runs inside the
// guarded child process, so a crafted file cannot take the program down.
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <unicode/utf8.h>

#include <limits>
#include <memory>

#include "fin_core/text.hpp"
#include "fin_ingest/pdf.hpp"
#include "fin_ingest/run_isolated.hpp"

namespace fin_ingest::pdf {

namespace {

void quiet(const std::string&, void*) {}

// Runs in the child: page texts in physical layout keep a statement's columns on one line.
GuardedAnswer poppler_text(std::string_view bytes) {
  poppler::set_debug_error_function(quiet, nullptr);
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return tl::unexpected(std::string("the file is too large"));
  std::unique_ptr<poppler::document> doc(
      poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
  if (!doc) return tl::unexpected(std::string("the file is not a readable PDF document"));
  if (doc->is_locked()) return tl::unexpected(std::string("the file is protected by a password"));
  std::string text;
  const int pages = doc->pages();
  for (int i = 0; i < pages; ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    if (!page) continue;
    const poppler::byte_array utf8 =
        page->text(poppler::rectf(), poppler::page::physical_layout).to_utf8();
    if (!text.empty() && text.back() != '\n') text.push_back('\n');
    text.append(utf8.data(), utf8.size());
  }
  return text;
}

// Allowances for the child grow with the file; the answer is bounded by the file's size too.
GuardLimits limits_for(std::size_t size) {
  GuardLimits limits;
  limits.memory_bytes = (std::size_t(512) << 20) + 16 * size;
  limits.max_answer_bytes = (std::size_t(16) << 20) + 16 * size;
  return limits;
}

// Letters and digits of any script, counted up to `enough`.
std::size_t alphanumeric_count(std::string_view text, std::size_t enough) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const auto n = static_cast<int64_t>(text.size());
  int64_t i = 0;
  std::size_t count = 0;
  while (i < n && count < enough) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c >= 0 && fin_core::text::is_alphanumeric(static_cast<char32_t>(c))) ++count;
  }
  return count;
}

}  // namespace

tl::expected<std::string, IngestError> extract_text(std::string_view bytes) {
  const auto answer =
      run_isolated([bytes] { return poppler_text(bytes); }, limits_for(bytes.size()));
  if (!answer)
    return tl::unexpected(IngestError::message("Could not read this PDF: the file is damaged."));
  if (!*answer)
    return tl::unexpected(IngestError::message("Could not read this PDF: " + answer->error()));
  std::string text = fin_core::text::valid_utf8(**answer);
  if (alphanumeric_count(text, 20) < 20)
    return tl::unexpected(
        IngestError::message("This PDF has no readable text; it looks scanned. Reading scanned "
                             "pages (OCR) isn't built in yet, so "
                             "download a CSV or OFX file from your bank instead."));
  return text;
}

}  // namespace fin_ingest::pdf
