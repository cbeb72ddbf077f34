// fin_ingest/holdings.hpp: a brokerage's positions export (a header somewhere below a few lines
// of account information, one line per position, total lines) read for the investment checkup.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "fin_ingest/statement.hpp"

namespace fin_ingest::holdings {

// In this order (codes 0 to 3), the same as the planning holding's classes.
enum class AssetClass { Stock, Bond, Cash, Other };

struct ParsedHolding {
  std::string name;             // trimmed
  Money value_cents;            // always above 0
  std::int64_t expense_bp = 0;  // expense ratio in hundredths of a percent; 0 when not usable
  bool single_stock = false;    // the class column names an individual stock
  AssetClass asset_class = AssetClass::Other;
  bool operator==(const ParsedHolding&) const = default;
};

// The positions with a value above 0, in file order (total lines and lines without a name
// skipped). Takes the file's bytes or its decoded text: both are decoded the same way.
[[nodiscard]] tl::expected<std::vector<ParsedHolding>, IngestError> parse(std::string_view text);

// The asset class from the class column's text, else from the position's name.
AssetClass classify(std::string_view class_text, std::string_view name);

}  // namespace fin_ingest::holdings
