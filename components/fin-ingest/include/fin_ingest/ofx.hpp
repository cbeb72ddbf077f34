// fin_ingest/ofx.hpp: OFX and QFX statements, in the SGML form (no closing tags) and the XML
// form, read by tag search rather than a markup parser. Element names ignore ASCII case.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "fin_ingest/statement.hpp"

namespace fin_ingest::ofx {

// One line per <STMTTRN> block, in file order; NotOfx without an <OFX> element. Fails at the
// first bad transaction, counting transactions from 1.
[[nodiscard]] tl::expected<std::vector<ParsedTxn>, IngestError> parse(std::string_view text);

// The ledger balance and its as-of day; none when either is missing or unreadable.
std::optional<std::pair<Day, Money>> ledger_balance(std::string_view text);

// The value of the first <NAME> element of the block (`name` in upper case): the text after the
// tag up to the next '<', trimmed; none when absent or empty.
std::optional<std::string> tag(std::string_view block, std::string_view name);

// An amount value; a decimal comma is accepted when the value has no dot.
[[nodiscard]] tl::expected<Money, fin_core::money::MoneyError> amount(std::string_view value);

}  // namespace fin_ingest::ofx
