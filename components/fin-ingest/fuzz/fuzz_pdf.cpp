// The PDF reader: the bytes through the guarded text extraction (only when they look like a
// PDF, since each call starts a child process), and the bytes as statement text through the
// line finder, which is where the reader's own logic lives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fin_core/clock.hpp"
#include "fin_core/text.hpp"
#include "fin_ingest/pdf.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fin_core::FixedClock clock(*fin_core::day::make_day(2024, 6, 15));
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.starts_with("%PDF")) {
    if (auto text = fin_ingest::pdf::extract_text(bytes)) {
      (void)fin_ingest::pdf::parse_text(*text, clock);
      (void)fin_ingest::pdf::closing_balance(*text, clock);
    }
  }
  const std::string text = fin_core::text::valid_utf8(bytes);
  (void)fin_ingest::pdf::parse_text(text, clock);
  (void)fin_ingest::pdf::closing_balance(text, clock);
  return 0;
}
