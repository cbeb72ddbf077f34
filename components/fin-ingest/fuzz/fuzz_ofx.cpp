// The OFX reader and its balance over any bytes, through the sniffing entry and directly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fin_core/clock.hpp"
#include "fin_ingest/encoding.hpp"
#include "fin_ingest/ofx.hpp"
#include "fin_ingest/sniff.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fin_core::FixedClock clock(*fin_core::day::make_day(2024, 6, 15));
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = fin_ingest::decode_text(bytes);
  (void)fin_ingest::ofx::parse(text);
  (void)fin_ingest::ofx::ledger_balance(text);
  if (!bytes.starts_with("%PDF")) {
    (void)fin_ingest::read_statement(bytes, clock);
    (void)fin_ingest::statement_balance(bytes, clock);
  }
  return 0;
}
