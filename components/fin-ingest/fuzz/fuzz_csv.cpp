// Every CSV-side reader over the same bytes: statement rows, sign layout, the mapping table and
// header replacement, and holdings. Any answer is fine; a crash, hang or leak is not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fin_ingest/csv_reader.hpp"
#include "fin_ingest/encoding.hpp"
#include "fin_ingest/holdings.hpp"
#include "fin_ingest/sniff.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = fin_ingest::decode_text(bytes);
  (void)fin_ingest::csv_reader::parse(text);
  (void)fin_ingest::csv_reader::sign_layout(text);
  if (auto table = fin_ingest::csv_reader::table(text, 5)) {
    const std::string mapped = fin_ingest::csv_reader::with_header(text, table->headers);
    (void)fin_ingest::csv_reader::parse(mapped);
  }
  (void)fin_ingest::holdings::parse(bytes);
  (void)fin_ingest::csv_sign_layout(bytes);
  return 0;
}
