// pdf_extract.cpp: the text layer of a PDF statement, its pages joined, refused when it holds
// too little text to be anything but a scan.
#include <unicode/utf8.h>

#include "fin_core/text.hpp"
#include "fin_ingest/pdf.hpp"
#include "poppler_pages.hpp"

namespace fin_ingest::pdf {

namespace {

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
  const auto pages = guarded_page_texts(bytes);
  if (!pages)
    return tl::unexpected(IngestError::message("Could not read this PDF: the file is damaged."));
  if (!*pages)
    return tl::unexpected(IngestError::message("Could not read this PDF: " + pages->error()));
  std::string text;
  for (const std::string& page : **pages) {
    if (!text.empty() && text.back() != '\n') text.push_back('\n');
    text += page;
  }
  if (alphanumeric_count(text, 20) < 20)
    return tl::unexpected(IngestError::message(std::string(kLooksScanned)));
  return text;
}

}  // namespace fin_ingest::pdf
