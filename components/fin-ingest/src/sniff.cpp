// sniff.cpp: choosing the reader by the file's content.
#include "fin_ingest/sniff.hpp"

#include <new>

#include "edge.hpp"
#include "fin_core/text.hpp"
#include "fin_ingest/csv_reader.hpp"
#include "fin_ingest/encoding.hpp"
#include "fin_ingest/ofx.hpp"
#include "fin_ingest/pdf.hpp"

namespace fin_ingest {

namespace {

enum class Kind { Pdf, Ofx, Csv };

// The file's kind and its decoded text (empty for a PDF), read in place where it needs no
// decoding: a statement is never copied whole only to be read.
struct Sniffed {
  // The PDF test looks at the very first bytes, while OFXHEADER may follow white space and the OFX
  // tag may stand anywhere, in all capitals or all lower case. Whatever matches nothing stays Csv,
  // even an empty file.
  explicit Sniffed(std::string_view bytes)
      : decoded(bytes.starts_with("%PDF") ? std::string_view() : bytes), text(decoded.text) {
    if (bytes.starts_with("%PDF")) {
      kind = Kind::Pdf;
      return;
    }
    const std::string_view trimmed = fin_core::text::trim_view(text);
    if ((trimmed.size() > 8 && trimmed.starts_with("OFXHEADER")) ||
        text.find("<OFX>") != std::string_view::npos ||
        text.find("<ofx>") != std::string_view::npos)
      kind = Kind::Ofx;
  }
  Kind kind = Kind::Csv;
  // Must be declared before text, which is initialised from it. The view may also point into the
  // caller's bytes, so those have to outlive this object.
  Decoded decoded;
  std::string_view text;
};

}  // namespace

tl::expected<std::vector<ParsedTxn>, IngestError> read_statement(std::string_view bytes,
                                                                 const fin_core::Clock& clock) {
  return read_guarded<std::vector<ParsedTxn>>(
      [&]() -> tl::expected<std::vector<ParsedTxn>, IngestError> {
        const Sniffed s(bytes);
        switch (s.kind) {
          case Kind::Pdf: {
            // The PDF reader gets the original bytes, since the sniffed text is empty for this
            // kind.
            auto text = pdf::extract_text(bytes);
            if (!text) return tl::unexpected(text.error());
            return pdf::parse_text(*text, clock);
          }
          case Kind::Ofx:
            return ofx::parse(s.text);
          case Kind::Csv:
            break;
        }
        return csv_reader::parse(s.text);
      });
}

// False can also mean that memory ran out while decoding, so it does not prove the file is of
// another kind.
bool is_csv(std::string_view bytes) {
  try {
    return Sniffed(bytes).kind == Kind::Csv;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The reader is built on the sniffed text, so sniffed must be declared first. The kind is not
// checked here: PDF bytes would simply give the reader empty text.
struct CsvLines::State {
  explicit State(std::string_view bytes) : sniffed(bytes), reader(sniffed.text) {}
  Sniffed sniffed;
  csv_reader::Reader reader;
};

CsvLines::CsvLines(std::string_view bytes) : bytes_(bytes) {}
// Defined here because State is complete only in this file, and destroying it needs the full type.
CsvLines::~CsvLines() = default;

tl::expected<std::size_t, IngestError> CsvLines::next(std::vector<ParsedTxn>& out,
                                                      std::size_t most) {
  return read_guarded<std::size_t>([&] {
    // Decoding may need memory, so it waits for the first part, under the same guard.
    if (!state_) state_ = std::make_unique<State>(bytes_);
    return state_->reader.next(out, most);
  });
}

std::optional<SignLayout> csv_sign_layout(std::string_view bytes) {
  try {
    const Sniffed s(bytes);
    if (s.kind != Kind::Csv) return std::nullopt;
    return csv_reader::sign_layout(s.text);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

// None covers several cases: a CSV file, a PDF whose text can't be extracted, and running out of
// memory, which drops to the last return.
std::optional<std::pair<Day, Money>> statement_balance(std::string_view bytes,
                                                       const fin_core::Clock& clock) {
  try {
    const Sniffed s(bytes);
    switch (s.kind) {
      case Kind::Pdf: {
        const auto text = pdf::extract_text(bytes);
        if (!text) return std::nullopt;
        return pdf::closing_balance(*text, clock);
      }
      case Kind::Ofx:
        return ofx::ledger_balance(s.text);
      case Kind::Csv:
        return std::nullopt;
    }
  } catch (const std::bad_alloc&) {
  }
  return std::nullopt;
}

// Adds in unsigned arithmetic, where overflow wraps instead of being undefined. Negative amounts
// still come out right: -500 and 200 give -300. No lines give zero.
Money total(std::span<const ParsedTxn> lines) {
  std::uint64_t sum = 0;
  for (const auto& line : lines) sum += static_cast<std::uint64_t>(line.cents.cents());
  return Money(static_cast<std::int64_t>(sum));
}

}  // namespace fin_ingest
