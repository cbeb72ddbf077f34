// ofx.cpp: the searches run over an upper-cased copy whose positions match the text, so each
// block is scanned a bounded number of times and a file is read in linear time.
#include "fin_ingest/ofx.hpp"

#include <algorithm>

#include "fin_core/text.hpp"
#include "fin_ingest/dates.hpp"
#include "words.hpp"

namespace fin_ingest::ofx {

namespace {

// Stands for an absent payee or memo, which ends up as an empty string.
constexpr std::string_view kNone{};

// `tag` over a block and its upper-cased copy.
std::optional<std::string_view> tag_in(std::string_view block, std::string_view upper,
                                       std::string_view name) {
  // The name must be given in upper case, as it is sought in the upper-cased copy. The position
  // found there is then used in the original block, which keeps the value's own case.
  std::string needle;
  needle.reserve(name.size() + 2);
  needle.push_back('<');
  needle.append(name);
  needle.push_back('>');
  const auto at = upper.find(needle);
  if (at == std::string_view::npos) return std::nullopt;
  const auto start = at + needle.size();
  // The value ends at the next "<" of any kind, so closing tags are optional:
  // "<TRNAMT>-5.00<NAME>" and "<TRNAMT>-5.00</TRNAMT>" both give "-5.00".
  const auto end = block.find('<', start);
  const std::string_view value = fin_core::text::trim_view(
      block.substr(start, end == std::string_view::npos ? end : end - start));
  // An empty tag counts as a missing one, so the callers need only one test.
  if (value.empty()) return std::nullopt;
  return value;
}

std::optional<Day> date_value(std::string_view value) {
  // Keeps the day and drops a time behind it: "20240131120000" is parsed as "20240131".
  return dates::parse_date(value.substr(0, 8));
}

}  // namespace

std::optional<std::string> tag(std::string_view block, std::string_view name) {
  const std::string upper = words::ascii_upper(block);
  auto value = tag_in(block, upper, name);
  if (!value) return std::nullopt;
  return std::string(*value);
}

tl::expected<Money, fin_core::money::MoneyError> amount(std::string_view value) {
  // A comma is the decimal sign only when there is no point: "-12,50" becomes "-12.50", while
  // "1,234.56" goes to the parser unchanged.
  if (value.find(',') != std::string_view::npos && value.find('.') == std::string_view::npos) {
    std::string dotted(value);
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    return Money::parse(dotted);
  }
  return Money::parse(value);
}

tl::expected<std::vector<ParsedTxn>, IngestError> parse(std::string_view text) {
  const std::string upper_copy = words::ascii_upper(text);
  const std::string_view upper = upper_copy;
  if (upper.find("<OFX>") == std::string_view::npos) return tl::unexpected(IngestError::not_ofx());

  constexpr std::string_view open = "<STMTTRN>";
  constexpr std::string_view close = "</STMTTRN>";
  std::vector<ParsedTxn> out;
  std::size_t search = 0;
  // The first closing tag at or after the search point, found again only once passed.
  std::size_t next_close = upper.find(close);
  while (true) {
    const auto at = upper.find(open, search);
    if (at == std::string_view::npos) break;
    const std::size_t start = at + open.size();
    // The known closing tag is kept while it still lies ahead, and once none is left the search is
    // not repeated. Searching anew for every block could scan the rest of the file each time.
    if (next_close != std::string_view::npos && next_close < start)
      next_close = upper.find(close, start);
    std::size_t end = next_close;
    // With no closing tag left, the block runs to the next opening tag, or to the end of the text
    // for the last one.
    if (end == std::string_view::npos) end = upper.find(open, start);
    if (end == std::string_view::npos) end = upper.size();
    // The end is never before the start of the block, so each round moves past at least one
    // opening tag and the loop finishes.
    search = end;

    const std::string_view block = text.substr(start, end - start);
    const std::string_view block_upper = upper.substr(start, end - start);
    // Equals the block's place in the file, counted from 1, because every earlier block was either
    // added or ended the parse.
    const std::uint64_t n = out.size() + 1;

    const auto posted = tag_in(block, block_upper, "DTPOSTED");
    // A missing or unreadable date or amount fails the whole file, whereas payee and memo may be
    // absent.
    if (!posted) return tl::unexpected(IngestError::bad_row(n, "missing DTPOSTED"));
    const auto day = date_value(*posted);
    if (!day)
      return tl::unexpected(IngestError::bad_row(n, "bad date '" + std::string(*posted) + "'"));
    const auto value = tag_in(block, block_upper, "TRNAMT");
    if (!value) return tl::unexpected(IngestError::bad_row(n, "missing TRNAMT"));
    const auto cents = amount(*value);
    if (!cents) return tl::unexpected(IngestError::bad_row(n, cents.error().text()));
    auto payee = tag_in(block, block_upper, "NAME");
    if (!payee) payee = tag_in(block, block_upper, "PAYEE");
    const auto memo = tag_in(block, block_upper, "MEMO");
    out.push_back(ParsedTxn{*day, *cents, std::string(payee.value_or(kNone)),
                            std::string(memo.value_or(kNone))});
  }
  return out;
}

// Reads the first ledger balance only. Unlike parse it reports no errors: a missing or unreadable
// amount or date gives none, so a balance never comes without its day.
std::optional<std::pair<Day, Money>> ledger_balance(std::string_view text) {
  const std::string upper_copy = words::ascii_upper(text);
  const std::string_view upper = upper_copy;
  constexpr std::string_view open = "<LEDGERBAL>";
  const auto at = upper.find(open);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t start = at + open.size();
  auto end = upper.find("</LEDGERBAL>", start);
  // Without a closing tag the rest of the text is searched, and tag_in takes the first match after
  // the opening tag.
  if (end == std::string_view::npos) end = upper.size();
  const std::string_view block = text.substr(start, end - start);
  const std::string_view block_upper = upper.substr(start, end - start);
  const auto value = tag_in(block, block_upper, "BALAMT");
  if (!value) return std::nullopt;
  const auto cents = amount(*value);
  if (!cents) return std::nullopt;
  const auto asof = tag_in(block, block_upper, "DTASOF");
  if (!asof) return std::nullopt;
  const auto day = date_value(*asof);
  if (!day) return std::nullopt;
  return std::pair{*day, *cents};
}

}  // namespace fin_ingest::ofx
