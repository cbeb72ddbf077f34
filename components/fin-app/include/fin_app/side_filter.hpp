// fin_app/side_filter.hpp: reading a side of the books from the page's or a rule's text.
#pragma once
#include <optional>
#include <string_view>

#include "fin_app/app_error.hpp"
#include "fin_db/sides.hpp"

namespace fin_app::business {

// Absent, blank or "all" (after trimming) gives no side; "personal" or "business" in any ASCII
// letter case gives that side; any other text gives "Unknown side {}." with the trimmed text in
// double quotes.
Result<std::optional<fin_db::sides::Side>> side_filter(std::optional<std::string_view> text);

}  // namespace fin_app::business
